#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

// The grid's column types; their names are the stored form. The default order puts the two
// second-currency columns after their plain ones. `plu` is never chosen: the grid adds it last on
// the label-scales tab.
enum class CatalogColumnType {
    photo, name, articule, barcode, category, suppliers, quantity, supplyPrice, retailPrice, discountPrice, brand,
    wholesalePrice, description, supplyPriceUSD, retailPriceUSD, shopsInRetail, shopsInSupply, plu
};

// Whether the type has one column per shop (the shop's stock and prices, in the retail or in the
// supply currency), shown only while the catalogue is shown by shops.
[[nodiscard]] bool perShop(CatalogColumnType type);

// One column of the grid: its type and, for a per-shop type, its shop.
struct CatalogColumn {
    CatalogColumnType type = CatalogColumnType::name;
    QString shopId;
    CatalogColumn() = default;
    CatalogColumn(CatalogColumnType t, QString shop = {}) : type(t), shopId(std::move(shop)) {}  // NOLINT
    bool operator==(const CatalogColumn&) const = default;
    bool operator==(CatalogColumnType t) const { return type == t && shopId.isEmpty(); }
};

// The company's second currency: units of the retail currency per unit of the supply currency
// (1 when both are one currency or no rate is kept), and the two codes shown after amounts.
struct CatalogCurrency {
    double rate = 1;
    QString retailCode = QStringLiteral("UZS");
    QString supplyCode = QStringLiteral("USD");
    bool operator==(const CatalogCurrency&) const = default;
    // The second-currency columns exist only for a rate other than 0 and 1.
    [[nodiscard]] bool twoCurrencies() const { return rate != 0 && rate != 1; }
    // Units of the retail currency one unit of a purchase price in `purchaseCurrency` is worth.
    [[nodiscard]] double rateOf(const QString& purchaseCurrency) const;
};

// "name", "articule", ... as stored.
[[nodiscard]] QString columnTypeName(CatalogColumnType type);
[[nodiscard]] std::optional<CatalogColumnType> columnTypeNamed(const QString& name);
// The localisation key of the column's title.
[[nodiscard]] const char* columnTitleKey(CatalogColumnType type);
// The localisation key of the column's header in the spreadsheet; none for the columns the sheet
// does not write (the picture, the PLU).
[[nodiscard]] const char* columnXlsxKey(CatalogColumnType type);
// The sort a header press asks for (none: the column does not sort).
[[nodiscard]] CatalogSortColumn sortOf(CatalogColumnType type);
[[nodiscard]] inline CatalogSortColumn sortOf(const CatalogColumn& column) { return sortOf(column.type); }

// One column of the user's choice: which (with its shop for a per-shop type), and whether it is
// shown.
struct TableSettingOption {
    CatalogColumnType type = CatalogColumnType::name;
    bool isSelected = true;
    QString shopId;
    bool operator==(const TableSettingOption&) const = default;
    [[nodiscard]] CatalogColumn column() const { return {type, shopId}; }
};

// What a per-shop column shows of one product in its shop: stock (none for a service), supply,
// retail and wholesale price, in the retail currency (`shopsInRetail`) or the supply currency
// (`shopsInSupply`: a price kept in that currency, else divided by the rate). A shop without a
// price or stock row counts 0.
struct CatalogShopFigures {
    std::optional<double> stock;
    double supply = 0;
    QString supplyCurrency;  // the purchase price's own currency (a price kept in the supply currency: that one)
    double retail = 0;
    double wholesale = 0;
    bool operator==(const CatalogShopFigures&) const = default;
};
[[nodiscard]] CatalogShopFigures shopFigures(const CatalogProductEntity& product, const CatalogColumn& column,
                                             const CatalogCurrency& currency);

// The choice stored for a company and shop.
struct CatalogTableSettingsEntity {
    std::vector<TableSettingOption> columns;
    bool showByShops = false;
    bool operator==(const CatalogTableSettingsEntity&) const = default;
};

// Every column, shown, in the default order (the second-currency ones only with two currencies;
// the per-shop ones once per shop of `shops`, in their order).
[[nodiscard]] std::vector<TableSettingOption> defaultTableOptions(const CatalogCurrency& currency = {},
                                                                  const std::vector<CatalogShop>& shops = {});
// The stored choice in its order (each type once, a second-currency column only with two
// currencies), then the columns it does not know yet (added to the program since, or the
// second-currency ones once a rate applies) in the default order, shown.
// A stored per-shop column of a shop no longer listed is left out.
[[nodiscard]] std::vector<TableSettingOption> buildTableOptions(const std::optional<CatalogTableSettingsEntity>& stored,
                                                                const CatalogCurrency& currency = {},
                                                                const std::vector<CatalogShop>& shops = {});
// The shown columns, in order: the chosen ones, the per-shop ones only when shown by shops, and
// then only of the shops `shopIds` names when it is given (the shops a user may see).
[[nodiscard]] std::vector<CatalogColumn> visibleColumns(const std::vector<TableSettingOption>& options,
                                                        bool showByShops = false,
                                                        const std::optional<std::vector<QString>>& shopIds = std::nullopt);
// The options after the grid moved the shown column `moved` to `visualIndex` among the shown
// columns (shown as `visibleColumns` tells); hidden columns keep their places among their neighbours.
[[nodiscard]] std::vector<TableSettingOption> reorderVisibleTableOption(
    const CatalogColumn& moved, int visualIndex, std::vector<TableSettingOption> options, bool showByShops = false,
    const std::optional<std::vector<QString>>& shopIds = std::nullopt);

// The stored JSON: an array of {"type", "shop_id", "is_selected"} in order.
[[nodiscard]] QString encodeTableColumns(const std::vector<TableSettingOption>& options);
// Unknown types are left out; a missing or null "is_selected" counts as shown. Throws
// std::runtime_error when the text is no array of objects with a text "type".
[[nodiscard]] std::vector<TableSettingOption> decodeTableColumns(const QString& json);

}  // namespace marvo
