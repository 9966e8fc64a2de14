#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/return_exchange/domain/entities/return_exchange_entities.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/customer_search_page.h"

namespace marvo::return_exchange {

// The local reads of the return screens: the order list, one order prepared for return, its
// cashbox, the company and the order-number prefix.
class ReturnExchangeRepository {
public:
    virtual ~ReturnExchangeRepository() = default;
    // Dates are "yyyy-MM-dd" texts (creation days, both included).
    virtual QCoro::Task<OrdersResponseEntity> getOrders(std::optional<QString> customerId, QString startDate,
                                                        QString endDate, int limit, int page, QString search,
                                                        std::optional<QString> shopId) = 0;
    virtual QCoro::Task<QString> getOrderPrefix() = 0;
    virtual QCoro::Task<OrderEntity> getOrder(QString orderId) = 0;
    virtual QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString cashboxId) = 0;
    virtual QCoro::Task<CompanyEntity> getCompany(QString companyId) = 0;
    // The filter panel's customer field: a page (first 1) of the local customer search.
    virtual QCoro::Task<CustomerSearchPage> searchCustomers(QString query, int page) = 0;
};

}  // namespace marvo::return_exchange
