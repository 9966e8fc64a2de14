#pragma once

#include "features/payment/presentation/pages/make_payment_page.h"
#include "features/till/public/till_payment_order.h"

namespace marvo {

class LocalStorage;

// What the payment screen gets when the sale page hands a sale over: the order and customer of the
// hand-over, the shop, its receipt template, the cashier, the cashbox and the return's parent
// payments from the selling screen's context, the money settings from the settings store.
[[nodiscard]] MakePaymentPageArgs paymentArgsForSale(const TillPaymentOrder& handOver, const TillSaleContext& sale,
                                                     const LocalStorage& settings, const PaymentTypeMap<double>& quickCash);

}  // namespace marvo
