#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/dashboard/domain/dashboard_entities.h"

namespace marvo::dashboard {

// What the home page tells of the local data: the back office's totals against the local ones and
// the delivery of the orders made here.
class DashboardRepository {
public:
    virtual ~DashboardRepository() = default;
    // The back office's number of products / customers; a failed or late answer is raised.
    virtual QCoro::Task<qint64> getProducts() = 0;
    virtual QCoro::Task<qint64> getCustomers() = 0;
    virtual QCoro::Task<qint64> getDbProductCount() = 0;
    // Of the company's paid, not deleted orders (of one shop when given).
    virtual QCoro::Task<OrderSyncCounts> getOrderSyncCounts(std::optional<QString> shopId) = 0;
};

}  // namespace marvo::dashboard
