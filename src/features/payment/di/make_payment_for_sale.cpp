#include "features/payment/di/make_payment_for_sale.h"

#include "core/local_source/local_storage.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/presentation/widgets/marvo_pay_qr_view.h"
#include "features/sale/presentation/pages/sale_screen_services.h"
#include "features/sale/presentation/sale_state.h"

namespace marvo {

MakePaymentPageArgs paymentArgsForSale(const SaleHandOver& handOver, const SaleState& sale, const LocalStorage& settings,
                                       const PaymentTypeMap<double>& quickCash) {
    MakePaymentPageArgs a;
    for (const auto& cheque : sale.cheques)
        if (sale.shop.chequeId && cheque.id == sale.shop.chequeId) a.cheque = cheque;
    a.order = handOver.order;
    a.shop = sale.shop;
    a.cashierName = sale.user.firstName.value_or(QString()) + QLatin1Char(' ') + sale.user.lastName.value_or(QString());
    a.totalPriceItems = handOver.subtotal;
    a.loyaltyProgram = sale.loyaltyProgram;
    a.returnItems = sale.returnItems;
    a.customer = handOver.customer;
    a.onClientSelected = handOver.onClientSelected.call;
    a.customerDebt = sale.customerDebt;
    if (sale.returnOrder.orderDetail) {
        a.returnLoyaltyPayment = sale.returnOrder.orderDetail->loyaltyPayment ? sale.returnOrder.orderDetail->loyaltyPayment->toDouble() : 0;
        if (sale.returnOrder.orderDetail->orderPayments)
            a.parentPayments = toParentPayments(*sale.returnOrder.orderDetail->orderPayments);
    }
    a.debtAmount = handOver.debtAmount;
    for (const auto& [slug, permission] : sale.permissions) a.permissions.insert(slug, permission.isActive);
    a.eposInfo = sale.eposInfo;
    a.financesEnabled = sale.financesEnabled;
    if (sale.financesEnabled && !sale.user.currentCashboxId.isEmpty()) a.cashboxId = sale.user.currentCashboxId;
    a.selectedPaymentTypes = quickCash;
    if (handOver.returnItems) a.returnItems = *handOver.returnItems;
    if (handOver.parentPayments) a.parentPayments = *handOver.parentPayments;
    for (const auto& p : a.parentPayments)
        if (p.paymentTypeId == QLatin1String(kMarvoPayPaymentTypeId)) a.marvoPayRefundableAmount += p.paidAmount.toDouble();
    a.retailPrecision = static_cast<int>(settings.retailPrecision());
    a.currency = settings.retailCurrency();
    a.isQaEnvironment = isQaServerType(settings.serverType());
    a.companyName = settings.companyName();
    a.userId = settings.userId();
    a.internetConnection = settings.internetConnection();
    return a;
}

}  // namespace marvo
