/*
 * Holds the facts of each catalogue column type and the handling of the user's column choice.
 * Stored JSON is decoded, merged by buildTableOptions with the columns on offer now, filtered for
 * display, reordered and encoded again. Throughout, the choice is one list that includes hidden
 * columns, and its order is the order of the grid. Apart from that, shopFigures works out the
 * values shown in a column that belongs to one shop.
 */
#include "features/catalog/domain/catalog_columns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/models/purchase_price_currency.h"

namespace marvo {

namespace {
struct ColumnFacts {
    CatalogColumnType type;
    // Also the name kept in the stored settings. If it changes, the stored option is skipped on
    // decoding, and the column returns at the end of the list, selected.
    const char* name;
    const char* titleKey;  // the grid's header
    // Null for the photo and `plu`, so users of columnXlsxKey must be ready for null.
    const char* xlsxKey;   // the spreadsheet's header
    CatalogSortColumn sort;
};
using T = CatalogColumnType;
using S = CatalogSortColumn;
// In the default order.
constexpr std::array<ColumnFacts, 18> columns{{
    {T::photo, "photo", "PHOTO", nullptr, S::none},
    {T::name, "name", "NAME", "CATALOG_XLSX_NAME", S::name},
    {T::articule, "articule", "ARTICULE", "CATALOG_XLSX_ARTICULE", S::articule},
    {T::barcode, "barcode", "BARCODE", "CATALOG_XLSX_BARCODE", S::barcode},
    {T::category, "category", "CATEGORY", "CATALOG_XLSX_CATEGORY", S::none},
    {T::suppliers, "suppliers", "SUPPLIERS", "CATALOG_XLSX_SUPPLIER", S::none},
    {T::quantity, "quantity", "QUANTITY", "CATALOG_XLSX_QUANTITY", S::quantity},
    {T::supplyPrice, "supplyPrice", "SUPPLY_PRICE", "CATALOG_XLSX_SUPPLY_PRICE", S::supplyPrice},
    // Sorted by the same prices as the plain column.
    {T::supplyPriceUSD, "supplyPriceUSD", "SUPPLY_PRICE_USD", "CATALOG_XLSX_SUPPLY_PRICE_USD", S::supplyPrice},
    {T::retailPrice, "retailPrice", "RETAIL_PRICE", "CATALOG_XLSX_RETAIL_PRICE", S::retailPrice},
    {T::retailPriceUSD, "retailPriceUSD", "RETAIL_PRICE_USD", "CATALOG_XLSX_RETAIL_PRICE_USD", S::retailPrice},
    // Titled by their shop's name.
    {T::shopsInRetail, "shopsInRetail", "SHOPS_IN_RETAIL", "SHOPS_IN_RETAIL", S::none},
    {T::shopsInSupply, "shopsInSupply", "SHOPS_IN_SUPPLY", "SHOPS_IN_SUPPLY", S::none},
    {T::discountPrice, "discountPrice", "DISCOUNT_PRICE", "CATALOG_XLSX_DISCOUNT_PRICE", S::discountPrice},
    {T::brand, "brand", "BRAND", "CATALOG_XLSX_BRAND", S::brand},
    {T::wholesalePrice, "wholesalePrice", "WHOLESALE_PRICE", "CATALOG_XLSX_WHOLESALE_PRICE", S::wholesalePrice},
    {T::description, "description", "DESCRIPTION", "DESCRIPTION", S::none},
    {T::plu, "plu", "PLU", nullptr, S::none},
}};
// A type without a row gets the facts of the first one, the photo, instead of an error. A new type
// therefore needs its row above, with the array's size raised to match.
const ColumnFacts& factsOf(CatalogColumnType type) {
    for (const auto& c : columns)
        if (c.type == type) return c;
    return columns.front();
}
bool inSecondCurrency(CatalogColumnType type) { return type == T::supplyPriceUSD || type == T::retailPriceUSD; }
// `plu` is never offered, so buildTableOptions drops it from stored settings too. The columns in
// the second currency are offered only while there are two currencies.
bool offered(CatalogColumnType type, const CatalogCurrency& currency) {
    return type != T::plu && (!inSecondCurrency(type) || currency.twoCurrencies());
}
}  // namespace

bool perShop(CatalogColumnType type) { return type == T::shopsInRetail || type == T::shopsInSupply; }

// The result is filled in steps, with an early return when the shop has no price row; the currency
// and the stock are set before that point, so they hold for such a shop too.
CatalogShopFigures shopFigures(const CatalogProductEntity& p, const CatalogColumn& column, const CatalogCurrency& currency) {
    CatalogShopFigures out;
    out.supplyCurrency = purchasePriceCurrency(std::nullopt, currency.supplyCode);
    const auto price = std::find_if(p.shopPrices.begin(), p.shopPrices.end(),
                                    [&](const CatalogProductShopPriceEntity& r) { return r.shopId == column.shopId; });
    const auto stock = std::find_if(p.shopMeasurementValues.begin(), p.shopMeasurementValues.end(),
                                    [&](const CatalogProductShopStockEntity& r) { return r.shopId == column.shopId; });
    // A service keeps the stock of a fresh result, while any other product without a stock row in
    // this shop gets 0.
    if (p.productTypeId.value_or(QString()) != QLatin1String(product_types::service))
        out.stock = stock == p.shopMeasurementValues.end() ? 0 : stock->totalMeasurementValue.value_or(0);
    if (price == p.shopPrices.end()) return out;
    // The rate is the retail currency's amount for one unit of the supply currency, so retail and
    // wholesale prices are divided by it. At a rate of 12500 a retail price of 25000 becomes 2
    // under `shopsInSupply` and stays 25000 under `shopsInRetail`. A rate of 0 is replaced by 1,
    // which leaves the prices undivided.
    const double rate = column.type == T::shopsInSupply && currency.rate != 0 ? currency.rate : 1;
    // A purchase price stays in the currency its row keeps it in.
    out.supply = price->supplyPrice.value_or(0);
    out.supplyCurrency = purchasePriceCurrency(price->supplyCurrency, currency.supplyCode);
    // A purchase price the row keeps in the supply currency is taken as it stands, not converted,
    // and its currency code must change together with the amount.
    if (column.type == T::shopsInSupply && price->currencyMinSupplyPrice) {
        out.supply = *price->currencyMinSupplyPrice;
        out.supplyCurrency = currency.supplyCode;
    }
    out.retail = price->retailPrice.value_or(0) / rate;
    out.wholesale = price->wholesalePrice.value_or(0) / rate;
    return out;
}

// The list holds one rate, from the supply currency to the retail one, so the conversion knows no
// other pair.
double CatalogCurrency::rateOf(const QString& purchaseCurrency) const {
    return purchaseToRetailRate(purchaseCurrency, retailCode, {CurrencyRateSnapshot{supplyCode, retailCode, rate}});
}

QString columnTypeName(CatalogColumnType type) { return QString::fromLatin1(factsOf(type).name); }

// The match is exact, case included. Unlike factsOf, an unknown name gives none, which lets
// decoding tell it from a real column.
std::optional<CatalogColumnType> columnTypeNamed(const QString& name) {
    for (const auto& c : columns)
        if (name == QLatin1String(c.name)) return c.type;
    return std::nullopt;
}

const char* columnTitleKey(CatalogColumnType type) { return factsOf(type).titleKey; }
const char* columnXlsxKey(CatalogColumnType type) { return factsOf(type).xlsxKey; }
CatalogSortColumn sortOf(CatalogColumnType type) { return factsOf(type).sort; }

// All options start selected, and a per-shop type becomes one option for each shop. With one
// currency and two shops that makes 17: 13 plain columns and 2 types times 2 shops. Without shops
// the per-shop types are absent.
std::vector<TableSettingOption> defaultTableOptions(const CatalogCurrency& currency, const std::vector<CatalogShop>& shops) {
    std::vector<TableSettingOption> out;
    for (const auto& c : columns) {
        if (!offered(c.type, currency)) continue;
        if (!perShop(c.type)) {
            out.push_back({c.type, true});
            continue;
        }
        for (const auto& shop : shops) out.push_back({c.type, true, shop.id});
    }
    return out;
}

// `remaining` begins as everything on offer and shrinks as stored options claim their columns. The
// stored list gives the order and the selection, the offer decides what may exist: a stored column
// of a shop no longer in `shops` is dropped.
std::vector<TableSettingOption> buildTableOptions(const std::optional<CatalogTableSettingsEntity>& stored,
                                                  const CatalogCurrency& currency, const std::vector<CatalogShop>& shops) {
    std::vector<TableSettingOption> remaining = defaultTableOptions(currency, shops);
    if (!stored) return remaining;
    std::vector<TableSettingOption> out;
    for (const auto& option : stored->columns) {
        // The same column among those still offered: equal type and, per shop, equal shop.
        const auto same = std::find_if(remaining.begin(), remaining.end(), [&option](const TableSettingOption& o) {
            return o.type == option.type && (!perShop(o.type) || o.shopId == option.shopId);
        });
        if (same == remaining.end()) continue;
        // Copied before the erase below, which ends the iterator's validity. The erase also means
        // that a column stored twice finds no match the second time, so each appears once.
        TableSettingOption kept = *same;
        kept.isSelected = option.isSelected;
        out.push_back(kept);
        remaining.erase(same);
    }
    // Columns the stored choice does not mention, such as those of a new shop, follow at the end,
    // selected. A stored list of brand (hidden) and name gives brand, name, then the photo and the
    // rest in default order.
    out.insert(out.end(), remaining.begin(), remaining.end());
    return out;
}

namespace {
// The one test of what is on screen, shared by visibleColumns and the reordering so that their
// positions agree. A per-shop column needs the view by shops and a shop in `shopIds`; an absent
// list admits every shop, an empty one none.
bool shownOption(const TableSettingOption& o, bool showByShops, const std::optional<std::vector<QString>>& shopIds) {
    if (!o.isSelected) return false;
    if (!perShop(o.type)) return true;
    return showByShops && (!shopIds || std::find(shopIds->begin(), shopIds->end(), o.shopId) != shopIds->end());
}
}  // namespace

std::vector<CatalogColumn> visibleColumns(const std::vector<TableSettingOption>& options, bool showByShops,
                                          const std::optional<std::vector<QString>>& shopIds) {
    std::vector<CatalogColumn> out;
    for (const auto& o : options)
        if (shownOption(o, showByShops, shopIds)) out.push_back(o.column());
    return out;
}

// `visualIndex` counts only the shown columns, with the moved one already taken out, while hidden
// columns keep their order among themselves. With name, brand (hidden), barcode, moving name to 1
// gives brand, barcode, name; moving barcode to 0 gives barcode, name, brand.
std::vector<TableSettingOption> reorderVisibleTableOption(const CatalogColumn& moved, int visualIndex,
                                                          std::vector<TableSettingOption> options, bool showByShops,
                                                          const std::optional<std::vector<QString>>& shopIds) {
    const auto visible = [showByShops, &shopIds](const TableSettingOption& o) { return shownOption(o, showByShops, shopIds); };
    const auto found = std::find_if(options.begin(), options.end(), [&](const TableSettingOption& o) {
        return o.column() == moved && visible(o);
    });
    // A column that is unknown or not shown has no position on screen, so the list is returned
    // unchanged.
    if (found == options.end()) return options;
    const TableSettingOption option = *found;
    options.erase(found);
    // Gathered after the erase, so these positions fit the shortened list the option is put back
    // into.
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (visible(options[i])) shown.push_back(i);
    // Clamped to the number of shown columns, which stands for the place after the last of them.
    const auto index = std::size_t(std::clamp(visualIndex, 0, int(shown.size())));
    // Must be asked first: with nothing else shown, `shown.back()` below would have no element to
    // read.
    if (shown.empty()) {
        options.push_back(option);
    } else if (index < shown.size()) {
        options.insert(options.begin() + std::ptrdiff_t(shown[index]), option);
    } else {
        // Right behind the last shown column, ahead of any hidden ones that trail it.
        options.insert(options.begin() + std::ptrdiff_t(shown.back() + 1), option);
    }
    return options;
}

QString encodeTableColumns(const std::vector<TableSettingOption>& options) {
    // Written by hand to keep the keys in their stored order.
    QStringList objects;
    // The shop id is escaped by writing it as a JSON array of one and cutting off the brackets:
    // ["a\"b"] leaves "a\"b", quotes included. All three values go into one arg call, so a %1
    // inside a shop id is not taken for a placeholder.
    for (const auto& o : options)
        objects << QStringLiteral(R"({"type":"%1","shop_id":%2,"is_selected":%3})")
                       .arg(columnTypeName(o.type),
                            perShop(o.type) ? QString::fromUtf8(QJsonDocument(QJsonArray{o.shopId}).toJson(QJsonDocument::Compact))
                                                  .mid(1)
                                                  .chopped(1)
                                            : QStringLiteral("null"),
                            o.isSelected ? QStringLiteral("true") : QStringLiteral("false"));
    return QStringLiteral("[") + objects.join(QLatin1Char(',')) + QStringLiteral("]");
}

// Reads what encodeTableColumns writes. Broken structure throws and no partial list is returned,
// while a column that cannot be placed is merely skipped.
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
        // A name the table does not know is passed over, so one such column does not cost the user
        // the rest of the choice.
        if (!type) continue;
        const QJsonValue selected = object.value(QStringLiteral("is_selected"));
        const QJsonValue shop = object.value(QStringLiteral("shop_id"));
        // A per-shop column without its shop matches no column and is left out.
        if (perShop(*type) && !shop.isString()) continue;
        // A missing or non-boolean `is_selected` counts as selected, and a shop id given with a
        // plain column is dropped.
        out.push_back({*type, selected.isBool() ? selected.toBool() : true, perShop(*type) ? shop.toString() : QString()});
    }
    return out;
}

}  // namespace marvo
