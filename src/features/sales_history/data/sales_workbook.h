#pragma once

#include <vector>

#include "shared/data/xlsx/xlsx_workbook.h"
#include "shared/domain/order_entity.h"

namespace marvo::sales_history {

// The sales spreadsheet: one sheet "Sheet1", a header row, then one row per order line of the
// given orders in their order. Quantities and money are number cells: revenue is price x sold,
// returns price x returned, net revenue their difference.
[[nodiscard]] XlsxWorkbook salesWorkbook(const std::vector<OrderEntity>& orders);

}  // namespace marvo::sales_history
