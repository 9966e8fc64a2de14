/*
 * Checks how a product settings response becomes the rows to store: one settings row plus a list
 * of discount rows, each carrying the company id passed in. An empty company id must be refused
 * with an exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/database_sqlite/models/catalog_snapshots.h"
#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "shared/data/product_settings_table_mapper.h"

using namespace marvo;

namespace {

TEST(ProductSettingsTableMapper, storesTheSettingsAndTheUsableQuickDiscountsInOrder) {
    products::ProductSettingResponse response;
    response.discountLimitEnabled = true;
    response.productDiscountLimit = 30;
    response.noDiscountBelowCost = true;
    // Only entries with both an id and a value survive: the second has no value and the third no
    // id, so two of four remain.
    response.discounts = {{.id = "d-1", .value = 5, .sequence = 2},
                          {.id = "no-value", .sequence = 1},
                          {.value = 7},
                          {.id = "d-2", .value = 10}};

    const ProductSettingsSnapshot s = ProductSettingsTableMapper::toSnapshot(response, "co-1");
    EXPECT_EQ(s.settings, (ProductSettingsTableData{.companyId = "co-1",
                                                    .discountLimitEnabled = true,
                                                    .productDiscountLimit = 30,
                                                    .freePriceLimit = false,
                                                    .noDiscountBelowCost = true}));
    // Response order is kept, not sorted by sequence: d-1 with 2 stays ahead of d-2, whose absent
    // sequence is stored as 0.
    EXPECT_EQ(s.discounts, (std::vector<ProductSettingDiscountTableData>{
                               {.id = "d-1", .companyId = "co-1", .value = 5, .sequence = 2},
                               {.id = "d-2", .companyId = "co-1", .value = 10, .sequence = 0}}));
}

TEST(ProductSettingsTableMapper, refusesAnEmptyCompanyId) {
    try {
        (void)ProductSettingsTableMapper::toSnapshot(products::ProductSettingResponse{}, QString());
        // Reached only when nothing was thrown.
        FAIL() << "expected a refusal";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "product settings have no company id");
    }
}

}  // namespace
