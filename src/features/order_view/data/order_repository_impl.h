#pragma once

#include <QSet>

#include <functional>

#include "features/order_view/domain/order_repository.h"

namespace marvo {
class Clock;
class DebtsApiClient;
class MarvoSqliteDatabase;
class OutboundIntentService;
class Sql;
}  // namespace marvo

namespace marvo::order_view {

// The order view's data side over the local database, the outbound intents and the debts API.
class OrderRepositoryImpl final : public OrderRepository {
public:
    // Removes debts from the legacy store once a deletion committed; its failure is logged there.
    using ForgetLegacyDebts = std::function<QCoro::Task<bool>(QSet<QString>)>;
    // Moves a debt of the legacy store to a new id and debtor; its failure is logged there.
    using MoveLegacyDebt = std::function<QCoro::Task<bool>(QString oldId, QString newId, CustomerEntity debtor)>;
    struct Parts {
        MarvoSqliteDatabase& db;
        OutboundIntentService& intents;
        DebtsApiClient& debts;
        Clock& clock;
        ForgetLegacyDebts forgetLegacyDebts;  // may be empty
        MoveLegacyDebt moveLegacyDebt = {};    // may be empty
    };
    explicit OrderRepositoryImpl(Parts parts) : _p(std::move(parts)) {}

    [[nodiscard]] Stream<std::optional<OrderEntity>> watchOrder(QString orderId) override;
    QCoro::Task<OrderCompany> getCompany(QString companyId) override;
    QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString cashboxId) override;
    QCoro::Task<std::optional<CustomerEntity>> getCustomer(QString customerId) override;
    QCoro::Task<UserEntity> getUser(QString userId) override;
    QCoro::Task<bool> debtHasRepayments(QString debtId) override;
    QCoro::Task<> safeDelete(QString orderId, bool deleteLocal) override;
    QCoro::Task<> cancelDelete(QString orderId) override;
    QCoro::Task<> acceptLocalOrder(QString orderId) override;
    QCoro::Task<> acceptWebOrder(OrderEntity webOrder) override;
    QCoro::Task<> markChanged(QString orderId, std::optional<SkipFieldsEntity> skipFields) override;
    QCoro::Task<> deleteOrder(QString orderId) override;
    QCoro::Task<> changeCustomer(QString orderId, std::optional<CustomerEntity> customer) override;
    QCoro::Task<> replaceCustomer(QString orderId, CustomerEntity customer, QString newDebtId) override;
    QCoro::Task<> acceptServerCustomer(QString orderId) override;
    QCoro::Task<CustomerSearchPage> searchCustomers(QString query, int page) override;
    QCoro::Task<> editOrder(OrderEdit edit) override;
    QCoro::Task<bool> checkCustomerLocked(QString orderId) override;
    QCoro::Task<std::vector<PaymentTypeEntity>> getPaymentTypes() override;
    QCoro::Task<std::vector<UserEntity>> getUsers() override;

    // The tables an order action writes: the order, its stock, its debts and the outbound queue.
    [[nodiscard]] static QStringList actionTables();

private:
    QCoro::Task<> forget(QSet<QString> debtIds);
    Parts _p;
};

}  // namespace marvo::order_view
