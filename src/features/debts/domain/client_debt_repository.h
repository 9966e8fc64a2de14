#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/async/stream.h"
#include "features/debts/domain/debt_figures.h"
#include "features/debts/domain/repayment_in_doubt.h"
#include "features/debts/public/client_debt_entities.h"
#include "shared/domain/option.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo::debts {

struct ClientDebtPage {
    std::vector<ClientDebtEntity> debts;
    int maxCount = 0;  // matching debts over all pages
};

struct CustomersWithDebtPage {
    int count = 0;
    std::vector<CustomerWithDebtEntity> customers;
};

// The filter panel's choices: the company's shops, sellers and payment types.
struct DebtFilterChoices {
    std::vector<Option> shops;
    std::vector<Option> sellers;
    std::vector<Option> paymentTypes;
};

// How the back office answered an online edit over the websocket.
enum class DebtUpdateVerdict { confirmed, refused, noConfirmation };
struct DebtUpdateAnswer {
    DebtUpdateVerdict verdict = DebtUpdateVerdict::noConfirmation;
    QString error;  // the server's text when refused
};

// The offline edit was refused because the sale is being sent right now: its answer could
// overwrite the edit, so the cashier tries again once it has gone.
class DebtOrderBeingSentError : public std::runtime_error {
public:
    DebtOrderBeingSentError() : std::runtime_error("the debt's sale is being sent") {}
};

// A repayment went out and no verdict of the back office came back (no answer, a gateway's or a
// proxy's page, an answer that does not read): the server may have taken it. Nothing more is
// sent before the server's records have settled it.
class DebtPaymentOutcomeUnknown : public std::runtime_error {
public:
    DebtPaymentOutcomeUnknown() : std::runtime_error("the repayment got no answer") {}
};

// The back office answered that it has no such debt (any more).
class DebtNotOnServer : public std::runtime_error {
public:
    DebtNotOnServer() : std::runtime_error("the back office has no such debt") {}
};

// A debt as the server has it, with the server's time of its answer (none when it did not say).
struct DatedDebt {
    ClientDebtEntity debt;
    std::optional<QDateTime> serverTime;
};

// Every debt controller reads and writes debts through this. The list, the search and the
// offline edit are local; repayments, online edits and the customer lists go to the back office.
class ClientDebtRepository {
public:
    virtual ~ClientDebtRepository() = default;

    // One signal per write of the debt tables or of orders.
    [[nodiscard]] virtual Stream<QSet<QString>> watchDebtChanges() = 0;
    virtual QCoro::Task<ClientDebtPage> getClientDebts(ClientDebtsFilterEntity filter, std::optional<QDateTime> start,
                                                       std::optional<QDateTime> end, int page, int limit,
                                                       bool withRepayments) = 0;
    // The statistics over every debt of the filter and range, with their repayments, worked out
    // off the user-interface thread.
    virtual QCoro::Task<ClientDebtStatsEntity> getClientDebtStats(ClientDebtsFilterEntity filter, std::optional<QDateTime> start,
                                                                  std::optional<QDateTime> end) = 0;
    virtual QCoro::Task<std::vector<ClientDebtEntity>> getDebtsByIds(QStringList ids) = 0;
    virtual QCoro::Task<std::optional<ClientDebtEntity>> getDebtById(QString id) = 0;
    virtual QCoro::Task<DebtFilterChoices> getFilterChoices() = 0;
    // Slugs of the signed-in user's active permissions.
    virtual QCoro::Task<QSet<QString>> getPermissions() = 0;
    // The company's payment types a debt may be repaid with.
    virtual QCoro::Task<std::vector<PaymentTypeEntity>> getRepaymentTypes() = 0;
    virtual QCoro::Task<std::optional<UserEntity>> getUser(QString id) = 0;
    virtual QCoro::Task<std::vector<UserEntity>> getCompanyUsers() = 0;
    [[nodiscard]] virtual QString currentUserId() const = 0;
    [[nodiscard]] virtual QString currentCompanyId() const = 0;

    // False (logged) when the write failed.
    virtual QCoro::Task<bool> updateCurrentDebt(ClientDebtEntity debt) = 0;
    virtual QCoro::Task<bool> updateLastDebtChanges(std::vector<ClientDebtEntity> debts) = 0;
    // The offline edit: debt, order and the order's upload in one transaction. False when the
    // order is not stored; DebtOrderBeingSentError while its upload is under way.
    virtual QCoro::Task<bool> updateDebtTransaction(ClientDebtEntity debt, QString orderId) = 0;

    virtual QCoro::Task<ClientDebtEntity> getOnlineDebtDetails(QString id) = 0;
    // The same, dated; DebtNotOnServer when the back office answers that it has no such debt.
    virtual QCoro::Task<DatedDebt> getOnlineDebtDetailsDated(QString id) = 0;
    virtual QCoro::Task<std::vector<ClientDebtEntity>> getLastDebts() = 0;
    virtual QCoro::Task<DebtOperationEntity> makePaymentForDebt(QString id, PaymentForDebtEntity payment) = 0;
    virtual QCoro::Task<DebtOperationEntity> bulkRepayDebts(BulkRepaymentEntity payment) = 0;
    virtual QCoro::Task<DebtOperationEntity> updateDebt(QString id, UpdateClientDebtEntity update) = 0;
    // Waits for the websocket answer of an online edit, also one that came before the wait began.
    virtual QCoro::Task<DebtUpdateAnswer> awaitDebtUpdate(QString correlationId, std::chrono::milliseconds limit) = 0;
    virtual QCoro::Task<CustomerDebtStatisticsEntity> getCustomerDebtStatus(QString customerId) = 0;
    // Every debt the server changed since `since` (its clock), with their transactions.
    virtual QCoro::Task<std::vector<ClientDebtEntity>> getOnlineDebtsChangedSince(QDateTime since) = 0;

    // Repayments whose outcome is unknown, each under its company and RepaymentInDoubt::key, kept
    // in the database across sheets, sign-outs, session ends and restarts until they are settled.
    virtual QCoro::Task<std::optional<RepaymentInDoubt>> repaymentInDoubt(QString companyId, QString key) = 0;
    // The company's, oldest first.
    virtual QCoro::Task<std::vector<RepaymentInDoubt>> repaymentsInDoubt(QString companyId) = 0;
    // Written before the request goes out; replaces the company's record of the same key.
    virtual QCoro::Task<> keepRepaymentInDoubt(RepaymentInDoubt repayment) = 0;
    virtual QCoro::Task<> forgetRepaymentInDoubt(QString companyId, QString key) = 0;
    // What an answered repayment of this till made, told to the company's other repayments in
    // doubt (all but `exceptKey`) that it concerns.
    virtual QCoro::Task<> noteOwnRepayment(QString companyId, QString exceptKey, OwnRepaymentNote note) = 0;
    virtual QCoro::Task<CustomersWithDebtPage> getCustomersWithDebtList(int page, QString search) = 0;
};

}  // namespace marvo::debts
