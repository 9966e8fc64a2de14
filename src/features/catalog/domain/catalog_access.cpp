/*
 * Turns the permission map into the flags the catalogue asks for, and narrows the chosen grid
 * columns by them.
 */
#include "features/catalog/domain/catalog_access.h"

#include <algorithm>

namespace marvo {

namespace {
bool granted(const PermissionsBySlug& permissions, const char* slug) {
    const auto it = permissions.find(QString::fromLatin1(slug));
    return it != permissions.end() && it->second.isActive;
}
}  // namespace

CatalogAccess CatalogAccess::of(const PermissionsBySlug& permissions) {
    // The values go by position in the order of the struct's fields. All of them are bool, so a
    // swapped pair would still compile and grant the wrong right.
    return {true, granted(permissions, "catalog-operations"), granted(permissions, "product-supply-price"),
            granted(permissions, "catalog-statistics"), granted(permissions, "product-excel-export"),
            granted(permissions, "product-list"),       granted(permissions, "product-edit")};
}

std::vector<CatalogColumn> shownColumns(const std::vector<TableSettingOption>& options, const CatalogAccess& access,
                                        bool showByShops, const std::optional<std::vector<QString>>& shopIds) {
    std::vector<CatalogColumn> columns = visibleColumns(options, showByShops, shopIds);
    if (!access.supplyPrice) {
        // Whole columns are compared, shop included; these two match because columns that are not
        // per shop carry no shop id.
        std::erase(columns, CatalogColumn{CatalogColumnType::supplyPrice});
        std::erase(columns, CatalogColumn{CatalogColumnType::supplyPriceUSD});
    }
    return columns;
}

}  // namespace marvo
