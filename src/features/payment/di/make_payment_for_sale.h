#pragma once

#include "features/payment/presentation/pages/make_payment_page.h"

namespace marvo {

class LocalStorage;
struct SaleHandOver;
struct SaleState;

// What the payment screen gets when the sale page hands a sale over: the order and customer of the
// hand-over, the shop, its receipt template, the cashier, the cashbox and the return's parent
// payments from the sale's state, the money settings from the settings store.
[[nodiscard]] MakePaymentPageArgs paymentArgsForSale(const SaleHandOver& handOver, const SaleState& sale,
                                                     const LocalStorage& settings, const PaymentTypeMap<double>& quickCash);

}  // namespace marvo
