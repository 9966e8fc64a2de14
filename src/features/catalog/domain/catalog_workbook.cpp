/*
 * Turns catalogue products into spreadsheet cells, rows and a one-sheet workbook. The header and
 * the rows are built separately, so an export can write the header once and add rows part by part,
 * while catalogWorkbook joins both for a list held whole. Both put the row number first and the
 * unit last, with the chosen columns between them.
 */
#include "features/catalog/domain/catalog_workbook.h"

#include <QStringList>

#include <algorithm>

namespace marvo {

namespace {
QString joined(const std::vector<QString>& names) { return QStringList(names.begin(), names.end()).join(QStringLiteral(", ")); }

// A product's price may span a range over the shops counted; the sheet takes its low end, and no
// span gives no number.
std::optional<double> lowest(const CatalogProductEntity& p, CatalogPriceKind kind, const CatalogCounting& counting,
                             const CatalogCurrency& currency) {
    const auto span = priceSpan(p, kind, counting, currency);
    return span ? std::optional(span->low) : std::nullopt;
}

XlsxCell cellOf(const CatalogProductEntity& p, const CatalogColumn& shown, const CatalogCurrency& currency,
                const CatalogCounting& counting) {
    using T = CatalogColumnType;
    using K = CatalogPriceKind;
    const auto price = [&](K kind) { return XlsxCell::ofNumber(lowest(p, kind, counting, currency)); };
    switch (shown.type) {
        case T::name: return XlsxCell::ofText(p.name.value_or(QString()));
        case T::articule: return XlsxCell::ofText(p.sku.value_or(QString()));
        case T::barcode: return XlsxCell::ofText(p.barcode.value_or(QString()));
        case T::category: return XlsxCell::ofText(joined(p.categoryNames));
        case T::suppliers: return XlsxCell::ofText(joined(p.supplierNames));
        case T::quantity: return XlsxCell::ofNumber(shownQuantity(p, counting));
        case T::supplyPrice: return price(K::supply);
        case T::retailPrice: return price(K::retail);
        case T::discountPrice: return price(K::promo);
        case T::brand: return XlsxCell::ofText(p.brandName.value_or(QString()));
        case T::wholesalePrice: return price(K::wholesale);
        case T::description: return XlsxCell::ofText(p.description.value_or(QString()));
        case T::supplyPriceUSD: return price(K::currencySupply);
        // Derived from the plain retail price: 126000 at a rate of 12600 gives 10. A rate of 0
        // gives no number instead of a division by zero.
        case T::retailPriceUSD: {
            const auto retail = lowest(p, K::retail, counting, currency);
            return XlsxCell::ofNumber(retail && currency.rate != 0 ? std::optional(*retail / currency.rate) : std::nullopt);
        }
        // A shop's column: its retail price in the column's currency.
        case T::shopsInRetail:
        // The whole column is passed on, since its type picks the currency and its shopId the
        // shop. Only the retail figure is written, not the stock or the other prices.
        case T::shopsInSupply: return XlsxCell::ofNumber(shopFigures(p, shown, currency).retail);
        // These two hold no sheet value, but still yield an empty cell, so later cells in the row
        // do not shift left.
        case T::photo:
        case T::plu: break;
    }
    return XlsxCell::empty();
}
}  // namespace

// The titles in `titles.columns` must match, in number and order, the columns given to
// catalogSheetRows; nothing here checks it.
std::vector<XlsxCell> catalogSheetHeader(const CatalogSheetTitles& titles) {
    std::vector<XlsxCell> header{XlsxCell::headerText(titles.number)};
    for (const auto& title : titles.columns) header.push_back(XlsxCell::headerText(title));
    header.push_back(XlsxCell::headerText(titles.unit));
    return header;
}

std::vector<std::vector<XlsxCell>> catalogSheetRows(const std::vector<CatalogProductEntity>& products, std::size_t first,
                                                    std::size_t count, const std::vector<CatalogColumn>& columns,
                                                    const CatalogCurrency& currency, const CatalogCounting& counting,
                                                    std::size_t numberedAfter) {
    std::vector<std::vector<XlsxCell>> rows;
    // Stops at the end of the list, so a last part shorter than `count` is fine and a `first` past
    // the end gives no rows.
    const std::size_t end = std::min(products.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        const CatalogProductEntity& p = products[i];
        // Numbers run on across parts: after 200 rows already written, index 0 of the next part
        // becomes 201.
        std::vector<XlsxCell> row{XlsxCell::ofNumber(double(numberedAfter + i + 1))};
        for (const auto& column : columns) row.push_back(cellOf(p, column, currency, counting));
        row.push_back(XlsxCell::ofText(p.unitShortName.value_or(QString())));
        rows.push_back(std::move(row));
    }
    return rows;
}

XlsxWorkbook catalogWorkbook(const std::vector<CatalogProductEntity>& products,
                             const std::vector<CatalogColumn>& columns, const CatalogSheetTitles& titles,
                             const CatalogCurrency& currency, const CatalogCounting& counting) {
    XlsxSheet sheet{QStringLiteral("Catalog"), {}};
    sheet.rows.reserve(products.size() + 1);
    sheet.rows.push_back(catalogSheetHeader(titles));
    // The returned rows live until the loop ends, so each can be moved into the sheet instead of
    // copied.
    for (auto& row : catalogSheetRows(products, 0, products.size(), columns, currency, counting))
        sheet.rows.push_back(std::move(row));
    return XlsxWorkbook{{std::move(sheet)}};
}

}  // namespace marvo
