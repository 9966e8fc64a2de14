/*
 * Builds the argument that opens the sales history on a chosen shop, tab and search, and hands it
 * to the router under the page's route.
 */
#include "features/sales_history/public/sales_history_entry.h"

#include <QVariant>

#include "core/presentation/app_router.h"

namespace marvo {

namespace {
// An index into the page's tabs, so it has to follow any change in their order.
constexpr int refusedTab = 5;
}

AllSalesPageArgument salesHistoryOfDebt(QString userShopId, QString orderNumber, QDateTime debtDate) {
    AllSalesPageArgument argument;
    argument.userShopId = std::move(userShopId);
    argument.tab = 0;
    argument.search = std::move(orderNumber);
    // An invalid date leaves the start of the range as the argument's own default.
    if (debtDate.isValid()) argument.startDate = std::move(debtDate);
    return argument;
}

AllSalesPageArgument salesHistoryOfRefused(QString userShopId) {
    AllSalesPageArgument argument;
    argument.userShopId = std::move(userShopId);
    argument.tab = refusedTab;
    return argument;
}

void openSalesHistory(AppRouter& router, const AllSalesPageArgument& argument) {
    router.go(QStringLiteral("/allSales"), QVariant::fromValue(argument));
}

}  // namespace marvo
