#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "features/payment/presentation/pages/new_debt_page.h"
#include "features/payment/public/di/payment_opener.h"

class QWidget;

namespace marvo {

class MarvoSqliteDatabase;
class ServiceLocator;

// The QR payment's data and the payment screen's services in the session scope: the QR payment
// repository, the payment service's shop configurations, the connection as the QR side sees it and
// the QR tile's availability.
void registerPaymentUi(ServiceLocator& locator);

// The debt sheet's customer search over the local customers (the first page of matches).
[[nodiscard]] DebtCustomerSearch localCustomerSearch(std::shared_ptr<MarvoSqliteDatabase> db);

}  // namespace marvo
