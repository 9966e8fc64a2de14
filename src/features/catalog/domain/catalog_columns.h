#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

// The grid's column types in their default order; their names are the stored form.
enum class CatalogColumnType {
    name, articule, barcode, category, suppliers, quantity, supplyPrice, retailPrice, discountPrice, brand,
    wholesalePrice, description
};

// "name", "articule", ... as stored.
[[nodiscard]] QString columnTypeName(CatalogColumnType type);
[[nodiscard]] std::optional<CatalogColumnType> columnTypeNamed(const QString& name);
// The localisation key of the column's title.
[[nodiscard]] const char* columnTitleKey(CatalogColumnType type);
// The sort a header press asks for (none: the column does not sort).
[[nodiscard]] CatalogSortColumn sortOf(CatalogColumnType type);

// One column of the user's choice: which, and whether it is shown.
struct TableSettingOption {
    CatalogColumnType type = CatalogColumnType::name;
    bool isSelected = true;
    bool operator==(const TableSettingOption&) const = default;
};

// The choice stored for a company and shop.
struct CatalogTableSettingsEntity {
    std::vector<TableSettingOption> columns;
    bool showByShops = false;
    bool operator==(const CatalogTableSettingsEntity&) const = default;
};

// Every column, shown, in the default order.
[[nodiscard]] std::vector<TableSettingOption> defaultTableOptions();
// The stored choice in its order (each type once), then the columns it does not know yet (added
// to the program since) in the default order, shown.
[[nodiscard]] std::vector<TableSettingOption> buildTableOptions(const std::optional<CatalogTableSettingsEntity>& stored);
// The shown columns, in order.
[[nodiscard]] std::vector<CatalogColumnType> visibleColumns(const std::vector<TableSettingOption>& options);
// The options after the grid moved the shown column `moved` to `visualIndex` among the shown
// columns; hidden columns keep their places among their neighbours.
[[nodiscard]] std::vector<TableSettingOption> reorderVisibleTableOption(CatalogColumnType moved, int visualIndex,
                                                                       std::vector<TableSettingOption> options);

// The stored JSON: an array of {"type", "shop_id", "is_selected"} in order.
[[nodiscard]] QString encodeTableColumns(const std::vector<TableSettingOption>& options);
// Unknown types are left out; a missing or null "is_selected" counts as shown. Throws
// std::runtime_error when the text is no array of objects with a text "type".
[[nodiscard]] std::vector<TableSettingOption> decodeTableColumns(const QString& json);

}  // namespace marvo
