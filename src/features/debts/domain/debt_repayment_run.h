#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "features/debts/domain/client_debt_repository.h"

namespace marvo {
class Clock;
}

namespace marvo::debts {

enum class RepaymentVerdict {
    booked,     // the server has it; the local store holds the server's copy
    refused,    // the server said no (or it never reached the server): nothing was booked
    notBooked,  // its answer was lost, and the server's records show that it was not booked
    inDoubt,    // its answer was lost and the server could not be asked yet: nothing more may go out
    unclear,    // its answer was lost and the server's records fit more than one reading: nothing
                // more may go out until a person who checked with the back office has answered
    closed,     // its answer was lost, and the debt (bulk: every debt of the customer) is paid off
                // or gone from the back office: nothing more can be paid on it
    notSent,    // the server could not be read, or it could not be written down, first: it did not go out
};

struct RepaymentOutcome {
    RepaymentVerdict verdict = RepaymentVerdict::inDoubt;
    std::optional<ClientDebtEntity> debt;                     // one debt: the server's copy, when read
    std::optional<CustomerDebtStatisticsEntity> statistics;  // bulk: the summary read to settle it
    UnclearWhy why = UnclearWhy::figures;                     // unclear: why
    // In doubt while the back office may still be carrying it out: when (the till's clock) the run
    // reads the server's records again by itself.
    std::optional<QDateTime> readAgainAt;
};

// One repayment on its way to the back office and into the local store. Right before it goes
// out the server's figures are read and written down with it as in doubt; the server's acceptance
// records it locally, a refusal forgets it, and a lost answer leaves it in doubt until the
// server's records settle it (RepaymentInDoubt). A run goes on to its end whatever becomes of the
// sheet that started it: once money may have been booked, its record must not hang on a window
// staying open. The runs of this process go one after another, so that no settlement reads the
// server while another repayment of this till is half way.
class DebtRepaymentRun {
public:
    struct Parts {
        std::shared_ptr<ClientDebtRepository> repository;
        Clock& clock;
    };

    // One debt, repaid by `user` (for the local record); the debt as the sheet shows it.
    [[nodiscard]] static std::shared_ptr<DebtRepaymentRun> repayDebt(Parts parts, ClientDebtEntity debt,
                                                                     PaymentForDebtEntity payment,
                                                                     std::optional<UserEntity> user);
    // Every debt of a customer.
    [[nodiscard]] static std::shared_ptr<DebtRepaymentRun> repayCustomer(Parts parts, BulkRepaymentEntity payment);
    // Asks the server whether a repayment in doubt was booked.
    [[nodiscard]] static std::shared_ptr<DebtRepaymentRun> settle(Parts parts, RepaymentInDoubt repayment);
    // Settles every repayment in doubt of the signed-in company (a session's start); answers how
    // many are still in doubt afterwards.
    static QCoro::Task<int> settleAll(Parts parts);
    // The run of this key still under way in this process: a sheet opened meanwhile waits for it
    // rather than asking the server while the request may still be on its way.
    [[nodiscard]] static std::shared_ptr<DebtRepaymentRun> underWay(const QString& key);
    // The runs under way that may pay this debt of this customer (an empty debt id: any of the
    // customer's debts).
    [[nodiscard]] static std::vector<std::shared_ptr<DebtRepaymentRun>> underWayFor(const QString& debtId, const QString& customerId);
    // A person's answer to a repayment the records leave unclear, given after checking with the
    // back office: it ends the doubt for good, logged with who gave it and when.
    static QCoro::Task<> answerDoubt(Parts parts, RepaymentInDoubt repayment, bool booked, UserEntity by);

    // How the server answered the request (booked, refused, or inDoubt when its answer was lost);
    // a settlement has no request, and answers its outcome.
    [[nodiscard]] QCoro::Task<RepaymentVerdict> answered() const { return _answered.future(); }
    [[nodiscard]] QCoro::Task<RepaymentOutcome> outcome() const { return _outcome.future(); }
    // What its first read of the server's records found: the outcome, or that it waits out the
    // request's flight to read again (inDoubt with readAgainAt).
    [[nodiscard]] QCoro::Task<RepaymentOutcome> firstReading() const { return _firstReading.future(); }
    [[nodiscard]] bool isOver() const { return _outcome.isCompleted(); }
    // The repayment as it is kept in doubt.
    [[nodiscard]] const RepaymentInDoubt& repayment() const { return _repayment; }
    // A settlement of one kept in doubt: it sends nothing, and has no answer of its own.
    [[nodiscard]] bool isSettlement() const { return _settlement; }

    // A bulk repayment reads the debts the server changed from this long before its time on.
    static constexpr int changedDebtsMarginSeconds = 300;

private:
    DebtRepaymentRun(Parts parts, QString key) : _p(std::move(parts)), _key(std::move(key)) {}
    using Body = QCoro::Task<RepaymentOutcome> (*)(std::shared_ptr<DebtRepaymentRun>);
    static void start(const std::shared_ptr<DebtRepaymentRun>& run, Body body);
    static QCoro::Task<> drive(std::shared_ptr<DebtRepaymentRun> self, Body body);
    static QCoro::Task<RepaymentOutcome> payDebt(std::shared_ptr<DebtRepaymentRun> self);
    static QCoro::Task<RepaymentOutcome> payCustomer(std::shared_ptr<DebtRepaymentRun> self);
    static QCoro::Task<RepaymentOutcome> settleDoubt(std::shared_ptr<DebtRepaymentRun> self);
    QCoro::Task<RepaymentOutcome> settleDebt();
    QCoro::Task<RepaymentOutcome> settleCustomer();
    // The customer's figures and changed debts into _repayment; false when the server could not
    // be read.
    QCoro::Task<bool> readCustomerBaseline();
    // Tells the company's other repayments in doubt which transactions this one made.
    QCoro::Task<> noteOwn(OwnRepaymentNote note);
    QCoro::Task<bool> othersInDoubt();
    QCoro::Task<> recordLocally(ClientDebtEntity debt, PaymentForDebtEntity payment);
    QCoro::Task<> forget();

    Parts _p;
    QString _key;
    RepaymentInDoubt _repayment;
    PaymentForDebtEntity _payment;
    BulkRepaymentEntity _bulk;
    std::optional<UserEntity> _user;
    Completer<RepaymentVerdict> _answered;
    Completer<RepaymentOutcome> _outcome;
    Completer<RepaymentOutcome> _firstReading;
    bool _settlement = false;
};

}  // namespace marvo::debts
