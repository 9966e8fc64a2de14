/*
 * Builds the payment screen's arguments in layers: first the selling context, then the values the
 * hand-over carries, which replace the earlier ones where present. The marked refundable sum is
 * computed after the layers are settled, and the settings are read last.
 */
#include "features/payment/di/make_payment_for_sale.h"

#include "core/local_source/local_storage.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/presentation/widgets/marvo_pay_qr_view.h"

namespace marvo {

MakePaymentPageArgs paymentArgsForSale(const TillPaymentOrder& handOver, const TillSaleContext& sale, const LocalStorage& settings,
                                       const PaymentTypeMap<double>& quickCash) {
    MakePaymentPageArgs a;
    a.cheque = sale.cheque;
    a.order = handOver.order;
    a.shop = sale.shop;
    a.cashierName = sale.cashierName;
    a.totalPriceItems = handOver.subtotal;
    a.loyaltyProgram = sale.loyaltyProgram;
    a.returnItems = sale.returnItems;
    a.customer = handOver.customer;
    a.onClientSelected = handOver.onClientSelected.call;
    a.customerDebt = sale.customerDebt;
    if (sale.returnLoyaltyPayment) a.returnLoyaltyPayment = *sale.returnLoyaltyPayment;
    if (sale.returnPayments) a.parentPayments = *sale.returnPayments;
    a.debtAmount = handOver.debtAmount;
    a.permissions = sale.permissions;
    a.eposInfo = sale.eposInfo;
    a.financesEnabled = sale.financesEnabled;
    // A cashbox is passed on only when finances are enabled and its id is not empty; otherwise the
    // field keeps its default.
    if (sale.financesEnabled && !sale.cashboxId.isEmpty()) a.cashboxId = sale.cashboxId;
    a.selectedPaymentTypes = quickCash;
    if (handOver.returnItems) a.returnItems = *handOver.returnItems;
    if (handOver.parentPayments) a.parentPayments = *handOver.parentPayments;
    // A return parent replaces all three values together, even those the selling context had
    // already filled.
    if (handOver.returnParent) {
        a.eposInfo = handOver.returnParent->eposInfo;
        a.returnLoyaltyPayment = handOver.returnParent->loyaltyPayment;
        a.customerDebt = handOver.returnParent->customerDebt;
    }
    // This comes last because the hand-over's own debt wins over both the return parent's and the
    // selling context's.
    if (handOver.customerDebt) a.customerDebt = *handOver.customerDebt;
    // Must follow the last assignment of parentPayments. With parent payments of 30000 and 20000
    // of this type and 10000 of another, the loop adds 50000.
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
