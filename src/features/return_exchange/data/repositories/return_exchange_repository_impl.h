/*
 * Declares the database-backed repository of the return screens, which forwards its calls to a
 * client it does not own.
 */
#pragma once

#include "features/return_exchange/domain/repositories/return_exchange_repository.h"

namespace marvo::return_exchange {

// A forward declaration is enough for the reference member and keeps the client's header out of
// this one.
class ReturnExchangeDbClient;

class ReturnExchangeRepositoryImpl final : public ReturnExchangeRepository {
public:
    explicit ReturnExchangeRepositoryImpl(ReturnExchangeDbClient& client) : _client(client) {}

    QCoro::Task<OrdersResponseEntity> getOrders(std::optional<QString> customerId, QString startDate, QString endDate,
                                                int limit, int page, QString search,
                                                std::optional<QString> shopId) override;
    QCoro::Task<QString> getOrderPrefix() override;
    QCoro::Task<OrderEntity> getOrder(QString orderId) override;
    QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString cashboxId) override;
    QCoro::Task<CompanyEntity> getCompany(QString companyId) override;
    QCoro::Task<CustomerSearchPage> searchCustomers(QString query, int page) override;

private:
    // Must outlive the repository and any task it has started, since the coroutines read through
    // it after resuming.
    ReturnExchangeDbClient& _client;
};

}  // namespace marvo::return_exchange
