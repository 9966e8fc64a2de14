#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "features/till/public/payment_outcome.h"
#include "features/till/public/till_payment_order.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// What a selling screen calls to pay a hand-over: opens the payment screen over the widget and
// answers how the payment ended.
using PaymentOpener = std::function<QCoro::Task<PaymentOutcome>(QWidget*, TillPaymentOrder, TillSaleContext)>;
[[nodiscard]] PaymentOpener paymentOpener(ServiceLocator& locator);

}  // namespace marvo
