#pragma once

#include <optional>
#include <vector>

#include "features/catalog/domain/catalog_columns.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

namespace marvo {

// What the signed-in user may do in the catalogue, read from the permission map (a slug counts
// when the map holds it and it is active). Until the permissions are read nothing is allowed.
struct CatalogAccess {
    bool known = false;        // the permissions have been read
    bool catalog = false;      // "catalog-operations": the screen itself
    bool supplyPrice = false;  // "product-supply-price": supply prices and the markup over them
    bool statistics = false;   // "catalog-statistics"
    bool excelExport = false;  // "product-excel-export"
    bool productList = false;  // "product-list": the stock and prices of every shop, not only the user's
    bool productEdit = false;  // "product-edit": a refused card's correction
    bool operator==(const CatalogAccess&) const = default;

    [[nodiscard]] static CatalogAccess of(const PermissionsBySlug& permissions);
};

// The grid's columns for this user: the shown ones of the choice, without the supply price when
// supply prices are not allowed, and by shops only the columns of `shopIds` when it is given (the
// shops of a user without "product-list"). The export writes the same columns.
[[nodiscard]] std::vector<CatalogColumn> shownColumns(const std::vector<TableSettingOption>& options,
                                                      const CatalogAccess& access, bool showByShops = false,
                                                      const std::optional<std::vector<QString>>& shopIds = std::nullopt);

}  // namespace marvo
