#pragma once

#include <cstddef>

#include <vector>

#include <QString>

#include "shared/data/xlsx/xlsx_workbook.h"
#include "shared/domain/order_entity.h"

namespace marvo::sales_history {

// The sales spreadsheet, built a part at a time: one sheet "Sheet1", a header row, then one row
// per order line of the orders in their order; `salesSheetRows` gives the rows of the orders
// [first, first + count) (fewer at the end). Quantities and money are number cells: revenue is
// price x sold, returns price x returned, net revenue their difference. The date is the sale's
// time, the one the history lists and the receipt prints (`displaySoldAt`), read on the shop's
// clock of `shopZone` (`ShopClock::zone`) and written as the receipt writes it
// ("yyyy-MM-dd HH:mm:ss"); empty for an order not sold.
inline const char* const salesSheetName = "Sheet1";
[[nodiscard]] std::vector<XlsxCell> salesSheetHeader();
[[nodiscard]] std::vector<std::vector<XlsxCell>> salesSheetRows(const std::vector<OrderEntity>& orders, std::size_t first,
                                                                std::size_t count, const QString& shopZone = QString());

}  // namespace marvo::sales_history
