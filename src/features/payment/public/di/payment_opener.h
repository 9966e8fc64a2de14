#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "features/till/public/till_payment_order.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// What a selling screen calls to pay a hand-over: opens the payment screen and gives "success"
// after a completed payment, nothing otherwise.
using PaymentOpener = std::function<QCoro::Task<std::optional<QString>>(QWidget*, TillPaymentOrder, TillSaleContext)>;
[[nodiscard]] PaymentOpener paymentOpener(ServiceLocator& locator);

}  // namespace marvo
