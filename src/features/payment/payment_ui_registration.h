#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace marvo {

class ServiceLocator;
struct SaleHandOver;
struct SaleState;

// The QR payment's data and the payment screen's services in the session scope: the QR payment
// repository, the payment service's shop configurations, the connection as the QR side sees it and
// the QR tile's availability.
void registerPaymentUi(ServiceLocator& locator);

// What the sale page calls to pay a hand-over: opens the payment screen and gives "success" after
// a completed payment, nothing otherwise.
using PaymentOpener = std::function<QCoro::Task<std::optional<QString>>(QWidget*, SaleHandOver, SaleState)>;
[[nodiscard]] PaymentOpener paymentOpener(ServiceLocator& locator);

}  // namespace marvo
