/*
 * Gathers into one value what the payment screen needs from the sale's state, flattening the
 * nested details of a return on the way.
 */
#include "features/sale/presentation/sale_payment_context.h"

#include "features/sale/presentation/sale_state.h"

namespace marvo {

TillSaleContext tillSaleContextOf(const SaleState& sale) {
    TillSaleContext c;
    // There is no break, so of several matches the last wins; without a match c.cheque keeps its
    // default.
    for (const auto& cheque : sale.cheques)
        if (sale.shop.chequeId && cheque.id == sale.shop.chequeId) c.cheque = cheque;
    c.shop = sale.shop;
    c.cashierName = sale.user.firstName.value_or(QString()) + QLatin1Char(' ') + sale.user.lastName.value_or(QString());
    c.loyaltyProgram = sale.loyaltyProgram;
    c.returnItems = sale.returnItems;
    c.customerDebt = sale.customerDebt;
    if (const auto& detail = sale.returnOrder.orderDetail) {
        // A return whose order carries no loyalty payment counts as 0.
        c.returnLoyaltyPayment = detail->loyaltyPayment ? detail->loyaltyPayment->toDouble() : 0;
        if (detail->orderPayments) c.returnPayments = toParentPayments(*detail->orderPayments);
    }
    // Just the active flag of each permission is passed on, under its slug.
    for (const auto& [slug, permission] : sale.permissions) c.permissions.insert(slug, permission.isActive);
    c.eposInfo = sale.eposInfo;
    c.financesEnabled = sale.financesEnabled;
    c.cashboxId = sale.user.currentCashboxId;
    c.cashPaymentType = sale.cashPaymentType;
    return c;
}

}  // namespace marvo
