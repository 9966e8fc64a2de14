#pragma once

#include <optional>
#include <vector>

#include "core/database_sqlite/tables/shop_cash_box_table.h"
#include "core/database_sqlite/tables/shop_phone_number_table.h"
#include "core/database_sqlite/tables/shop_table.h"
#include "core/database_sqlite/tables/shop_working_hour_table.h"

namespace marvo {

// One shop with its details. That every detail row belongs to the shop is checked when the
// snapshot is written, not when it is built.
struct ShopSnapshot {
    ShopTableData shop;
    std::vector<ShopPhoneNumberTableData> phoneNumbers;
    std::vector<ShopWorkingHourTableData> workingHours;
    std::vector<ShopCashBoxTableData> cashBoxes;

    [[nodiscard]] const std::optional<QString>& name() const { return shop.name; }
    bool operator==(const ShopSnapshot&) const = default;
};

}  // namespace marvo
