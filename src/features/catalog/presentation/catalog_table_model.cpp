#include "features/catalog/presentation/catalog_table_model.h"

#include <QStringList>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"

namespace marvo {

namespace {
QString price(std::optional<double> v) { return v ? FormatNumber::formatNumber(*v) : QStringLiteral(" - "); }
QString joined(const std::vector<QString>& names) { return QStringList(names.begin(), names.end()).join(QStringLiteral(", ")); }
bool numeric(CatalogColumnType c) {
    using T = CatalogColumnType;
    return c == T::quantity || c == T::supplyPrice || c == T::retailPrice || c == T::discountPrice || c == T::wholesalePrice ||
           c == T::supplyPriceUSD || c == T::retailPriceUSD;
}
}  // namespace

CatalogTableModel::CatalogTableModel(QObject* parent)
    : QAbstractTableModel(parent), _columns(visibleColumns(defaultTableOptions())) {}

void CatalogTableModel::setProducts(const std::vector<CatalogProductEntity>& products) {
    if (products == _products) return;
    beginResetModel();
    _products = products;
    endResetModel();
}

void CatalogTableModel::setShops(const std::vector<CatalogShop>& shops) {
    if (shops == _shops) return;
    _shops = shops;
    if (!_columns.empty()) Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(_columns.size()) - 1);
}

void CatalogTableModel::setSupplyPrices(bool shown) {
    if (shown == _supplyPrices) return;
    beginResetModel();
    _supplyPrices = shown;
    endResetModel();
}

QString CatalogTableModel::titleOf(const CatalogColumn& column, const std::vector<CatalogShop>& shops,
                                   const CatalogCurrency& currency) {
    if (!perShop(column.type)) return l10n(columnTitleKey(column.type));
    const auto shop = std::find_if(shops.begin(), shops.end(), [&](const CatalogShop& s) { return s.id == column.shopId; });
    const QString name = shop == shops.end() ? QString() : shop->name;
    return column.type == CatalogColumnType::shopsInSupply ? QStringLiteral("%1 (%2)").arg(name, currency.supplyCode) : name;
}

void CatalogTableModel::setColumns(const std::vector<CatalogColumn>& columns) {
    if (columns == _columns) return;
    beginResetModel();
    _columns = columns;
    endResetModel();
}

void CatalogTableModel::setCurrency(const CatalogCurrency& currency) {
    if (currency == _currency) return;
    beginResetModel();
    _currency = currency;
    endResetModel();
}

QString CatalogTableModel::amountIn(double value, const QString& code) {
    return FormatNumber::formatNumber(value) + QLatin1Char(' ') + code;
}

QString CatalogTableModel::textOf(const CatalogProductEntity& p, const CatalogColumn& shown, const CatalogCurrency& currency,
                                  bool supplyPrices) {
    using T = CatalogColumnType;
    if (perShop(shown.type)) {
        const CatalogShopFigures f = shopFigures(p, shown, currency);
        const QString code = shown.type == T::shopsInSupply ? currency.supplyCode : currency.retailCode;
        const auto amount = [&code](double v) { return amountIn(v, code); };
        const QString unit = p.unitShortName.value_or(QString());
        const QString stock = f.stock ? FormatNumber::formatNumber(*f.stock) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit)
                                      : QStringLiteral("-");
        const bool service = !f.stock;
        return QStringList{stock, supplyPrices && !service ? amount(f.supply) : QStringLiteral(" - "), amount(f.retail),
                           amount(f.wholesale)}
            .join(QLatin1Char('\n'));
    }
    switch (shown.type) {
        case T::name: return p.name.value_or(QString());
        case T::articule: return p.sku.value_or(QString());
        case T::barcode: return p.barcode.value_or(QString());
        case T::category: return joined(p.categoryNames);
        case T::suppliers: return joined(p.supplierNames);
        case T::quantity: {
            const QString unit = p.unitShortName.value_or(QString());
            return FormatNumber::formatNumber(p.quantity()) + (unit.isEmpty() ? QString() : QStringLiteral(" ") + unit);
        }
        case T::supplyPrice: return price(p.lowestSupplyPrice());
        case T::retailPrice: return price(p.lowestRetailPrice());
        case T::discountPrice: return price(p.lowestPromoPrice());
        case T::brand: return p.brandName.value_or(QString());
        case T::wholesalePrice: return price(p.lowestWholesalePrice());
        case T::description: return p.description.value_or(QString()).simplified();
        case T::supplyPriceUSD: {
            const auto range = p.currencySupplyRange();
            if (!range) return QStringLiteral(" - ");
            const QString amount = range->first == range->second
                                       ? FormatNumber::formatNumber(range->first)
                                       : FormatNumber::formatNumber(range->first) + QStringLiteral(" - ") +
                                             FormatNumber::formatNumber(range->second);
            return amount + QLatin1Char(' ') + currency.supplyCode;
        }
        case T::retailPriceUSD: {
            const auto retail = p.lowestRetailPriceIn(currency.rate);
            return retail ? amountIn(*retail, currency.supplyCode) : QStringLiteral(" - ");
        }
        case T::shopsInRetail:
        case T::shopsInSupply: break;
    }
    return {};
}

int CatalogTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_products.size()); }

int CatalogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_columns.size()); }

QVariant CatalogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const CatalogColumn& column = _columns[std::size_t(index.column())];
    if (role == Qt::TextAlignmentRole)
        return numeric(column.type) || perShop(column.type) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                            : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return textOf(at(index.row()), column, _currency, _supplyPrices);
}

QVariant CatalogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columnCount()) return {};
    return titleOf(_columns[std::size_t(section)], _shops, _currency);
}

}  // namespace marvo
