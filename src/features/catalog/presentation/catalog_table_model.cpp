#include "features/catalog/presentation/catalog_table_model.h"

#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"

namespace marvo {

const std::vector<CatalogGridColumn>& catalogGridColumns() {
    using C = CatalogSortColumn;
    static const std::vector<CatalogGridColumn> columns{
        {"CATALOG_XLSX_NAME", C::name},         {"CATALOG_XLSX_ARTICULE", C::articule},
        {"CATALOG_XLSX_BARCODE", C::barcode},   {"CATALOG_XLSX_QUANTITY", C::quantity},
        {"CATALOG_XLSX_MEASUREMENT_UNIT", C::none}, {"CATALOG_XLSX_SUPPLY_PRICE", C::supplyPrice},
        {"CATALOG_XLSX_RETAIL_PRICE", C::retailPrice}, {"CATALOG_XLSX_BRAND", C::brand},
    };
    return columns;
}

CatalogTableModel::CatalogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CatalogTableModel::setProducts(const std::vector<CatalogProductEntity>& products) {
    if (products == _products) return;
    beginResetModel();
    _products = products;
    endResetModel();
}

int CatalogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_products.size());
}

int CatalogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(catalogGridColumns().size());
}

QVariant CatalogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CatalogProductEntity& p = at(index.row());
    const int numeric = 3;
    if (role == Qt::TextAlignmentRole)
        return index.column() >= numeric && index.column() != 4 && index.column() != 7
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    auto price = [](std::optional<double> v) { return v ? FormatNumber::formatNumber(*v) : QStringLiteral(" - "); };
    switch (index.column()) {
        case 0: return p.name.value_or(QString());
        case 1: return p.sku.value_or(QString());
        case 2: return p.barcode.value_or(QString());
        case 3: return FormatNumber::formatNumber(p.quantity());
        case 4: return p.unitShortName.value_or(QString());
        case 5: return price(p.lowestSupplyPrice());
        case 6: return price(p.lowestRetailPrice());
        case 7: return p.brandName.value_or(QString());
        default: return {};
    }
}

QVariant CatalogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columnCount()) return {};
    return l10n(catalogGridColumns()[std::size_t(section)].headerKey);
}

}  // namespace marvo
