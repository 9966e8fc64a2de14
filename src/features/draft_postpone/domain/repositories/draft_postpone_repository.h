#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/draft_postpone/domain/entities/draft_postpone_entities.h"
#include "shared/domain/customer_search_page.h"

namespace marvo::draft_postpone {

class DraftPostponeRepository {
public:
    virtual ~DraftPostponeRepository() = default;
    // The given orders again after each change of the order tables: the shown postponed page is
    // all that a change can alter on screen, so nothing else is read.
    virtual Stream<std::vector<OrderEntity>> watchOrders(std::function<QStringList()> shownIds) = 0;
    virtual QCoro::Task<OrdersResponseEntity> getOrders(QString customerId, bool drafts, int limit,
                                                        QStringList parkStatuses, int page,
                                                        std::optional<QString> shopId, QString search = {},
                                                        std::optional<QDate> startDate = std::nullopt,
                                                        std::optional<QDate> endDate = std::nullopt) = 0;
    virtual QCoro::Task<OrderEntity> getOrder(QString orderId) = 0;
    virtual QCoro::Task<CustomerEntity> getCustomer(QString customerId) = 0;
    virtual QCoro::Task<> deleteOrder(QString orderId) = 0;
    // The filter panel's customer field: a page (first 1) of the local customer search.
    virtual QCoro::Task<CustomerSearchPage> searchCustomers(QString query, int page) = 0;
};

}  // namespace marvo::draft_postpone
