#pragma once

#include <QDateTime>
#include <QString>

#include "core/presentation/route_arguments.h"

namespace marvo {

class AppRouter;

// How other screens open the sales history ("/allSales").

// The sale of a debt: the first tab (every sale), the sale's number as the search text and the
// debt's date as the start of the range, which ends today.
[[nodiscard]] AllSalesPageArgument salesHistoryOfDebt(QString userShopId, QString orderNumber, QDateTime debtDate);

// The sales the back office refused: the sync-error tab.
[[nodiscard]] AllSalesPageArgument salesHistoryOfRefused(QString userShopId);

// Goes to the sales history opened on `argument`.
void openSalesHistory(AppRouter& router, const AllSalesPageArgument& argument);

}  // namespace marvo
