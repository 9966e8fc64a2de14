#pragma once

#include <memory>

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "features/debts/domain/client_debt_repository.h"

namespace marvo {
class Clock;
class DebtsApiClient;
class LocalStorage;
class ClientDebtKeptColumns;
class MarvoSqliteDatabase;
class OutboundIntentService;
class Sql;
class WsRpcClient;
}  // namespace marvo

namespace marvo::debts {

// The debt data side over the local database and the debts API. Searches filter, sort, count and
// sum on the database's worker, over the copy of the debts' listed columns that the repository
// holds while it lives (ClientDebtKeptColumns), and read whole debts only for the page asked for.
class ClientDebtRepositoryImpl final : public ClientDebtRepository {
public:
    struct Parts {
        MarvoSqliteDatabase& db;
        DebtsApiClient& api;
        WsRpcClient* rpc;  // absent: online edits get no confirmation
        LocalStorage& storage;
        OutboundIntentService& intents;
        Clock& clock;
    };
    explicit ClientDebtRepositoryImpl(Parts parts);

    [[nodiscard]] Stream<QSet<QString>> watchDebtChanges() override;
    QCoro::Task<ClientDebtPage> getClientDebts(ClientDebtsFilterEntity filter, std::optional<QDateTime> start,
                                               std::optional<QDateTime> end, int page, int limit,
                                               bool withRepayments) override;
    QCoro::Task<ClientDebtStatsEntity> getClientDebtStats(ClientDebtsFilterEntity filter, std::optional<QDateTime> start,
                                                          std::optional<QDateTime> end) override;
    QCoro::Task<std::vector<ClientDebtEntity>> getDebtsByIds(QStringList ids) override;
    QCoro::Task<std::optional<ClientDebtEntity>> getDebtById(QString id) override;
    QCoro::Task<DebtFilterChoices> getFilterChoices() override;
    QCoro::Task<QSet<QString>> getPermissions() override;
    QCoro::Task<std::vector<PaymentTypeEntity>> getRepaymentTypes() override;
    QCoro::Task<std::optional<UserEntity>> getUser(QString id) override;
    QCoro::Task<std::vector<UserEntity>> getCompanyUsers() override;
    [[nodiscard]] QString currentUserId() const override;
    [[nodiscard]] QString currentCompanyId() const override;
    QCoro::Task<bool> updateCurrentDebt(ClientDebtEntity debt) override;
    QCoro::Task<bool> updateLastDebtChanges(std::vector<ClientDebtEntity> debts) override;
    QCoro::Task<bool> updateDebtTransaction(ClientDebtEntity debt, QString orderId) override;
    QCoro::Task<ClientDebtEntity> getOnlineDebtDetails(QString id) override;
    QCoro::Task<DatedDebt> getOnlineDebtDetailsDated(QString id) override;
    QCoro::Task<std::vector<ClientDebtEntity>> getLastDebts() override;
    QCoro::Task<DebtOperationEntity> makePaymentForDebt(QString id, PaymentForDebtEntity payment) override;
    QCoro::Task<DebtOperationEntity> bulkRepayDebts(BulkRepaymentEntity payment) override;
    QCoro::Task<DebtOperationEntity> updateDebt(QString id, UpdateClientDebtEntity update) override;
    QCoro::Task<DebtUpdateAnswer> awaitDebtUpdate(QString correlationId, std::chrono::milliseconds limit) override;
    QCoro::Task<CustomerDebtStatisticsEntity> getCustomerDebtStatus(QString customerId) override;
    QCoro::Task<CustomersWithDebtPage> getCustomersWithDebtList(int page, QString search) override;
    QCoro::Task<std::vector<ClientDebtEntity>> getOnlineDebtsChangedSince(QDateTime since) override;
    QCoro::Task<std::optional<RepaymentInDoubt>> repaymentInDoubt(QString companyId, QString key) override;
    QCoro::Task<std::vector<RepaymentInDoubt>> repaymentsInDoubt(QString companyId) override;
    QCoro::Task<> keepRepaymentInDoubt(RepaymentInDoubt repayment) override;
    QCoro::Task<> forgetRepaymentInDoubt(QString companyId, QString key) override;
    QCoro::Task<> noteOwnRepayment(QString companyId, QString exceptKey, OwnRepaymentNote note) override;

private:
    // The store's filter of the debt list; dates are read here, in the local time zone.
    [[nodiscard]] ClientDebtSearchFilter searchOf(const ClientDebtsFilterEntity& filter, const std::optional<QDateTime>& start,
                                                  const std::optional<QDateTime>& end) const;
    QCoro::Task<std::vector<ClientDebtEntity>> withSales(std::vector<ClientDebtSnapshot> snapshots);
    // The connection's copy of the debts, taken on the database's thread at the first list read.
    struct KeptHolder {
        std::shared_ptr<ClientDebtKeptColumns> copy;
        ClientDebtKeptColumns* of(Sql& sql);
    };
    Parts _p;
    std::shared_ptr<KeptHolder> _kept;
};

}  // namespace marvo::debts
