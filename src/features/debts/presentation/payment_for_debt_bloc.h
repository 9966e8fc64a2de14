#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/debts/domain/client_debt_repository.h"
#include "features/debts/domain/debt_repayment_run.h"
#include "shared/domain/request_progress.h"

namespace marvo {
class Clock;
}

namespace marvo::debts {

struct ChosenRepaymentType {
    PaymentTypeEntity type;
    Num amount;
    bool operator==(const ChosenRepaymentType& o) const;
};

struct PaymentForDebtState {
    Num totalPrice;  // what may be repaid now
    Num payAmount;   // the sum of the chosen amounts
    std::vector<PaymentTypeEntity> paymentTypes;
    std::vector<ChosenRepaymentType> selectedPaymentTypes;  // in the order chosen
    Progress status = Progress::initial;
    std::optional<ClientDebtEntity> debt;
    std::optional<UserEntity> currentUser;
    std::optional<CustomerDebtStatisticsEntity> customerDebtStatistics;
    // A repayment got no answer and the server has not yet said whether it booked it: nothing more
    // is sent until its copy of the debt (bulk: of the customer's debts) has settled it, or a
    // person has answered.
    bool awaitingServerCopy = false;
    // The repayment in doubt that locks the sheet, when it is known: its amount, when it went out,
    // which debt (or customer) it paid.
    std::optional<RepaymentInDoubt> doubt;
    // The server's records leave it unclear: a person who checked with the back office answers.
    bool doubtUnclear = false;
    // While the back office may still be carrying it out: when the till reads again by itself.
    std::optional<QDateTime> readAgainAt;
    // The signed-in user may answer a doubt (the right to take repayments).
    bool mayAnswerDoubt = false;
    // A repayment, or the asking after one, is under way: the sheet is covered and stays open.
    bool repaying = false;
    // The repayment is booked: the sheet closes and nothing more is sent from it.
    bool repaid = false;

    // The most one chosen type may take while the others keep theirs.
    [[nodiscard]] Num limitOf(const QString& typeId) const;
    [[nodiscard]] bool canPay() const;
    bool operator==(const PaymentForDebtState& o) const;
};

// The repayment is done: the sheet closes with true.
struct DebtRepaid {};
// A message key the sheet shows once as an error notice.
struct DebtRepaymentNotice {
    QString key;
};
using PaymentForDebtEffect = std::variant<DebtRepaid, DebtRepaymentNotice>;

struct FetchDebtDetailsEvent {
    QString debtId;
};
struct FetchCustomerDebtStatisticsEvent {
    QString customerId;
};
struct FetchCurrentUserDetailsEvent {};
struct FetchPaymentTypesEvent {};
struct SelectPaymentTypeForDebtEvent {
    PaymentTypeEntity paymentType;
};
struct ChangeDebtPayAmountEvent {
    Num payAmount;
    QString paymentTypeId;
};
struct RemoveDebtPaymentTypeEvent {
    QString paymentTypeId;
};
struct MakePaymentForDebtEvent {};
struct BulkRepaymentEvent {
    QString customerId;
};
// A person's answer to the repayment in doubt that the records leave unclear.
struct AnswerDoubtEvent {
    bool booked = false;
};

// The repayment sheet's controller: one debt, or every debt of one customer, repaid over the
// company's payment types. The repayment itself is a DebtRepaymentRun, which goes on when the
// sheet goes; once the server has taken it the sheet closes whatever the local refresh does. A
// repayment whose answer was lost is never sent again as new: Pay stays locked, in this sheet and
// in any opened later, until the server's copy has said whether it was booked.
class PaymentForClientDebtBloc : public Bloc<PaymentForDebtState, PaymentForDebtEffect> {
public:
    PaymentForClientDebtBloc(std::shared_ptr<ClientDebtRepository> repository, Num totalPrice, Clock& clock);

    // The last repayment (or settlement) of the sheet's own this controller followed, over or not: the sheet's opener
    // learns from it how a repayment ended whose sheet went before it did.
    [[nodiscard]] std::shared_ptr<DebtRepaymentRun> lastRepayment() const { return _lastRun; }

private:
    QCoro::Task<> onFetchDebt(QString debtId, Emit emit);
    QCoro::Task<> onCustomerStatistics(QString customerId, Emit emit);
    QCoro::Task<> onPay(Emit emit);
    QCoro::Task<> onBulk(QString customerId, Emit emit);
    // Settles every repayment in doubt that may have paid this debt of this customer (an empty
    // debt id: any of the customer's debts), or follows the runs of them still under way; true
    // when the sheet has nothing more to load (its own booked, or one still in doubt).
    QCoro::Task<bool> settleFirst(QString debtId, QString customerId, Emit emit);
    // Follows `run` to its end: the cashier is told as soon as its answer is lost, and its outcome
    // goes into the state. `own`: the sheet's own repayment (booked, the sheet is done).
    QCoro::Task<> follow(std::shared_ptr<DebtRepaymentRun> run, bool own, Emit emit);
    void apply(const RepaymentOutcome& outcome, const RepaymentInDoubt& doubt, bool own, Emit& emit);
    QCoro::Task<> onAnswerDoubt(bool booked, Emit emit);
    // The sheet's own key: its debt's, or in bulk its customer's.
    [[nodiscard]] QString ownKey() const;
    void choose(Emit& emit, const std::function<void(std::vector<ChosenRepaymentType>&)>& change);
    [[nodiscard]] DebtRepaymentRun::Parts runParts() const { return {_repository, _clock}; }

    std::shared_ptr<ClientDebtRepository> _repository;
    Clock& _clock;
    std::shared_ptr<DebtRepaymentRun> _lastRun;
    int _followed = 0;    // runs followed: a press that met one only settles it
    QString _debtId;      // one debt
    QString _customerId;  // the customer, of the debt or in bulk
    bool _bulk = false;
};

}  // namespace marvo::debts
