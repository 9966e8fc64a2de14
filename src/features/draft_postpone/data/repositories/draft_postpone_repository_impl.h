/*
 * Declares the draft repository that answers the domain interface from the local database client,
 * keeping no state of its own between calls.
 */
#pragma once

#include "features/draft_postpone/domain/repositories/draft_postpone_repository.h"

namespace marvo::draft_postpone {

class DraftPostponeDbClient;

class DraftPostponeRepositoryImpl final : public DraftPostponeRepository {
public:
    explicit DraftPostponeRepositoryImpl(DraftPostponeDbClient& client) : _client(client) {}

    Stream<std::vector<OrderEntity>> watchOrders(std::function<QStringList()> shownIds) override;
    // A call through the base class uses the base's default arguments, not these.
    QCoro::Task<OrdersResponseEntity> getOrders(QString customerId, bool drafts, int limit, QStringList parkStatuses,
                                                int page, std::optional<QString> shopId, QString search = {},
                                                std::optional<QDate> startDate = std::nullopt,
                                                std::optional<QDate> endDate = std::nullopt) override;
    QCoro::Task<OrderEntity> getOrder(QString orderId) override;
    QCoro::Task<CustomerEntity> getCustomer(QString customerId) override;
    QCoro::Task<> deleteOrder(QString orderId) override;
    QCoro::Task<CustomerSearchPage> searchCustomers(QString query, int page) override;

private:
    // Not owned: the client must outlive the repository and its running tasks.
    DraftPostponeDbClient& _client;
};

}  // namespace marvo::draft_postpone
