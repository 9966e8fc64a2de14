#include "features/catalog/domain/catalog_workbook.h"

#include <QStringList>

#include <algorithm>

namespace marvo {

namespace {
QString joined(const std::vector<QString>& names) { return QStringList(names.begin(), names.end()).join(QStringLiteral(", ")); }

XlsxCell cellOf(const CatalogProductEntity& p, const CatalogColumn& shown, const CatalogCurrency& currency) {
    using T = CatalogColumnType;
    switch (shown.type) {
        case T::name: return XlsxCell::ofText(p.name.value_or(QString()));
        case T::articule: return XlsxCell::ofText(p.sku.value_or(QString()));
        case T::barcode: return XlsxCell::ofText(p.barcode.value_or(QString()));
        case T::category: return XlsxCell::ofText(joined(p.categoryNames));
        case T::suppliers: return XlsxCell::ofText(joined(p.supplierNames));
        case T::quantity: return XlsxCell::ofNumber(p.quantity());
        case T::supplyPrice: return XlsxCell::ofNumber(p.lowestSupplyPrice());
        case T::retailPrice: return XlsxCell::ofNumber(p.lowestRetailPrice());
        case T::discountPrice: return XlsxCell::ofNumber(p.lowestPromoPrice());
        case T::brand: return XlsxCell::ofText(p.brandName.value_or(QString()));
        case T::wholesalePrice: return XlsxCell::ofNumber(p.lowestWholesalePrice());
        case T::description: return XlsxCell::ofText(p.description.value_or(QString()));
        case T::supplyPriceUSD: {
            const auto range = p.currencySupplyRange();
            return XlsxCell::ofNumber(range ? std::optional(range->first) : std::nullopt);
        }
        case T::retailPriceUSD: return XlsxCell::ofNumber(p.lowestRetailPriceIn(currency.rate));
        // A shop's column: its retail price in the column's currency.
        case T::shopsInRetail:
        case T::shopsInSupply: return XlsxCell::ofNumber(shopFigures(p, shown, currency).retail);
    }
    return XlsxCell::empty();
}
}  // namespace

std::vector<XlsxCell> catalogSheetHeader(const CatalogSheetTitles& titles) {
    std::vector<XlsxCell> header{XlsxCell::headerText(titles.number)};
    for (const auto& title : titles.columns) header.push_back(XlsxCell::headerText(title));
    header.push_back(XlsxCell::headerText(titles.unit));
    return header;
}

std::vector<std::vector<XlsxCell>> catalogSheetRows(const std::vector<CatalogProductEntity>& products, std::size_t first,
                                                    std::size_t count, const std::vector<CatalogColumn>& columns,
                                                    const CatalogCurrency& currency) {
    std::vector<std::vector<XlsxCell>> rows;
    const std::size_t end = std::min(products.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        const CatalogProductEntity& p = products[i];
        std::vector<XlsxCell> row{XlsxCell::ofNumber(double(i + 1))};
        for (const auto& column : columns) row.push_back(cellOf(p, column, currency));
        row.push_back(XlsxCell::ofText(p.unitShortName.value_or(QString())));
        rows.push_back(std::move(row));
    }
    return rows;
}

XlsxWorkbook catalogWorkbook(const std::vector<CatalogProductEntity>& products,
                             const std::vector<CatalogColumn>& columns, const CatalogSheetTitles& titles,
                             const CatalogCurrency& currency) {
    XlsxSheet sheet{QStringLiteral("Catalog"), {}};
    sheet.rows.reserve(products.size() + 1);
    sheet.rows.push_back(catalogSheetHeader(titles));
    for (auto& row : catalogSheetRows(products, 0, products.size(), columns, currency)) sheet.rows.push_back(std::move(row));
    return XlsxWorkbook{{std::move(sheet)}};
}

}  // namespace marvo
