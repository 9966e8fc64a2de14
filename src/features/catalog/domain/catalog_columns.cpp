#include "features/catalog/domain/catalog_columns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace marvo {

namespace {
struct ColumnFacts {
    CatalogColumnType type;
    const char* name;
    const char* titleKey;
    CatalogSortColumn sort;
};
using T = CatalogColumnType;
using S = CatalogSortColumn;
// In the default order.
constexpr std::array<ColumnFacts, 14> columns{{
    {T::name, "name", "CATALOG_XLSX_NAME", S::name},
    {T::articule, "articule", "CATALOG_XLSX_ARTICULE", S::articule},
    {T::barcode, "barcode", "CATALOG_XLSX_BARCODE", S::barcode},
    {T::category, "category", "CATEGORY", S::none},
    {T::suppliers, "suppliers", "SUPPLIERS", S::none},
    {T::quantity, "quantity", "CATALOG_XLSX_QUANTITY", S::quantity},
    {T::supplyPrice, "supplyPrice", "CATALOG_XLSX_SUPPLY_PRICE", S::supplyPrice},
    // Sorted by the same prices as the plain column.
    {T::supplyPriceUSD, "supplyPriceUSD", "CATALOG_SUPPLY_PRICE_CURRENCY", S::supplyPrice},
    {T::retailPrice, "retailPrice", "CATALOG_XLSX_RETAIL_PRICE", S::retailPrice},
    {T::retailPriceUSD, "retailPriceUSD", "CATALOG_RETAIL_PRICE_CURRENCY", S::retailPrice},
    {T::discountPrice, "discountPrice", "CATALOG_DISCOUNT_PRICE", S::discountPrice},
    {T::brand, "brand", "CATALOG_XLSX_BRAND", S::brand},
    {T::wholesalePrice, "wholesalePrice", "FILTER_WHOLESALE_PRICE", S::wholesalePrice},
    {T::description, "description", "CATALOG_DESCRIPTION", S::none},
}};
const ColumnFacts& factsOf(CatalogColumnType type) {
    for (const auto& c : columns)
        if (c.type == type) return c;
    return columns.front();
}
bool inSecondCurrency(CatalogColumnType type) { return type == T::supplyPriceUSD || type == T::retailPriceUSD; }
bool offered(CatalogColumnType type, const CatalogCurrency& currency) {
    return !inSecondCurrency(type) || currency.twoCurrencies();
}
}  // namespace

QString columnTypeName(CatalogColumnType type) { return QString::fromLatin1(factsOf(type).name); }

std::optional<CatalogColumnType> columnTypeNamed(const QString& name) {
    for (const auto& c : columns)
        if (name == QLatin1String(c.name)) return c.type;
    return std::nullopt;
}

const char* columnTitleKey(CatalogColumnType type) { return factsOf(type).titleKey; }
CatalogSortColumn sortOf(CatalogColumnType type) { return factsOf(type).sort; }

std::vector<TableSettingOption> defaultTableOptions(const CatalogCurrency& currency) {
    std::vector<TableSettingOption> out;
    for (const auto& c : columns)
        if (offered(c.type, currency)) out.push_back({c.type, true});
    return out;
}

std::vector<TableSettingOption> buildTableOptions(const std::optional<CatalogTableSettingsEntity>& stored,
                                                  const CatalogCurrency& currency) {
    if (!stored) return defaultTableOptions(currency);
    std::vector<TableSettingOption> out;
    auto known = [&out](CatalogColumnType type) {
        return std::any_of(out.begin(), out.end(), [type](const TableSettingOption& o) { return o.type == type; });
    };
    for (const auto& option : stored->columns)
        if (!known(option.type) && offered(option.type, currency)) out.push_back(option);
    for (const auto& c : columns)
        if (!known(c.type) && offered(c.type, currency)) out.push_back({c.type, true});
    return out;
}

std::vector<CatalogColumnType> visibleColumns(const std::vector<TableSettingOption>& options) {
    std::vector<CatalogColumnType> out;
    for (const auto& o : options)
        if (o.isSelected) out.push_back(o.type);
    return out;
}

std::vector<TableSettingOption> reorderVisibleTableOption(CatalogColumnType moved, int visualIndex,
                                                          std::vector<TableSettingOption> options) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [moved](const TableSettingOption& o) { return o.type == moved && o.isSelected; });
    if (found == options.end()) return options;
    const TableSettingOption option = *found;
    options.erase(found);
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].isSelected) shown.push_back(i);
    const auto index = std::size_t(std::clamp(visualIndex, 0, int(shown.size())));
    if (shown.empty()) {
        options.push_back(option);
    } else if (index < shown.size()) {
        options.insert(options.begin() + std::ptrdiff_t(shown[index]), option);
    } else {
        options.insert(options.begin() + std::ptrdiff_t(shown.back() + 1), option);
    }
    return options;
}

QString encodeTableColumns(const std::vector<TableSettingOption>& options) {
    // Written by hand to keep the keys in their stored order.
    QStringList objects;
    for (const auto& o : options)
        objects << QStringLiteral(R"({"type":"%1","shop_id":null,"is_selected":%2})")
                       .arg(columnTypeName(o.type), o.isSelected ? QStringLiteral("true") : QStringLiteral("false"));
    return QStringLiteral("[") + objects.join(QLatin1Char(',')) + QStringLiteral("]");
}

std::vector<TableSettingOption> decodeTableColumns(const QString& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw std::runtime_error("catalogue columns: not a JSON array");
    std::vector<TableSettingOption> out;
    for (const auto& element : document.array()) {
        if (!element.isObject() || !element.toObject().value(QStringLiteral("type")).isString())
            throw std::runtime_error("catalogue columns: an element without a text type");
        const QJsonObject object = element.toObject();
        const auto type = columnTypeNamed(object.value(QStringLiteral("type")).toString());
        if (!type) continue;
        const QJsonValue selected = object.value(QStringLiteral("is_selected"));
        out.push_back({*type, selected.isBool() ? selected.toBool() : true});
    }
    return out;
}

}  // namespace marvo
