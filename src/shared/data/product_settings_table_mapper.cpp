/*
 * Turns the server's discount settings into one settings row and a list of quick discount rows,
 * each stamped with the same company id.
 */
#include "shared/data/product_settings_table_mapper.h"

#include <stdexcept>

#include "core/database_sqlite/models/catalog_snapshots.h"
#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"

namespace marvo {

ProductSettingsSnapshot ProductSettingsTableMapper::toSnapshot(const products::ProductSettingResponse& response,
                                                               const QString& companyId) {
    // Checked before anything is built, so no row can leave here with an empty company id.
    if (companyId.isEmpty()) throw std::logic_error("product settings have no company id");
    ProductSettingsSnapshot snapshot;
    snapshot.settings = ProductSettingsTableData{.companyId = companyId,
                                                 .discountLimitEnabled = response.discountLimitEnabled,
                                                 .productDiscountLimit = response.productDiscountLimit,
                                                 .freePriceLimit = response.freePriceLimit,
                                                 .noDiscountBelowCost = response.noDiscountBelowCost};
    for (const products::ProductSettingDiscountDto& discount : response.discounts) {
        // Both values are dereferenced below, so this test has to come first. A discount value of
        // 0 is present and therefore kept.
        if (!discount.id || !discount.value) continue;
        // A missing sequence becomes 0, so several rows may share that number.
        snapshot.discounts.push_back(ProductSettingDiscountTableData{
            .id = *discount.id, .companyId = companyId, .value = *discount.value, .sequence = discount.sequence.value_or(0)});
    }
    return snapshot;
}

}  // namespace marvo
