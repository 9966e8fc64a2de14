#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/async/completer.h"
#include "features/debts/domain/client_debt_repository.h"

namespace marvo {
class Clock;
}

namespace marvo::debts {

enum class RepaymentVerdict {
    booked,     // the server has it; the local store holds the server's copy
    refused,    // the server said no: nothing was booked
    notBooked,  // its answer was lost, and the server's copy shows that it was not booked
    inDoubt,    // its answer was lost and the server could not be asked yet: nothing more may go out
    notSent,    // it could not be written down as in doubt first, so it did not go out
};

struct RepaymentOutcome {
    RepaymentVerdict verdict = RepaymentVerdict::inDoubt;
    std::optional<ClientDebtEntity> debt;                     // one debt: the server's copy, when read
    std::optional<CustomerDebtStatisticsEntity> statistics;  // bulk: the summary read to settle it
};

// One repayment on its way to the back office and into the local store. It is written down as in
// doubt before it goes out; the server's acceptance records it locally, a refusal forgets it, and a
// lost answer leaves it in doubt until the server's copy settles it. A run goes on to its end
// whatever becomes of the sheet that started it: once money may have been booked, its record
// must not hang on a window staying open.
class DebtRepaymentRun {
public:
    struct Parts {
        std::shared_ptr<ClientDebtRepository> repository;
        Clock& clock;
    };

    // One debt, as the server last gave it, repaid by `user` (for the local record).
    [[nodiscard]] static std::shared_ptr<DebtRepaymentRun> repayDebt(Parts parts, ClientDebtEntity debt,
                                                                     PaymentForDebtEntity payment,
                                                                     std::optional<UserEntity> user);
    // Every debt of a customer; `since` is the server's time before it goes out.
    [[nodiscard]] static std::shared_ptr<DebtRepaymentRun> repayCustomer(Parts parts, BulkRepaymentEntity payment,
                                                                         QDateTime since);
    // Asks the server whether a repayment in doubt was booked.
    [[nodiscard]] static std::shared_ptr<DebtRepaymentRun> settle(Parts parts, RepaymentInDoubt repayment);
    // The run of this key still under way in this process: a sheet opened meanwhile waits for it
    // rather than asking the server while the request may still be on its way.
    [[nodiscard]] static std::shared_ptr<DebtRepaymentRun> underWay(const QString& key);

    // How the server answered the request (booked, refused, or inDoubt when its answer was lost);
    // a settlement has no request, and answers its outcome.
    [[nodiscard]] QCoro::Task<RepaymentVerdict> answered() const { return _answered.future(); }
    [[nodiscard]] QCoro::Task<RepaymentOutcome> outcome() const { return _outcome.future(); }
    [[nodiscard]] bool isOver() const { return _outcome.isCompleted(); }

private:
    DebtRepaymentRun(Parts parts, QString key) : _p(std::move(parts)), _key(std::move(key)) {}
    using Body = QCoro::Task<RepaymentOutcome> (*)(std::shared_ptr<DebtRepaymentRun>);
    static void start(const std::shared_ptr<DebtRepaymentRun>& run, Body body);
    static QCoro::Task<> drive(std::shared_ptr<DebtRepaymentRun> self, Body body);
    static QCoro::Task<RepaymentOutcome> payDebt(std::shared_ptr<DebtRepaymentRun> self);
    static QCoro::Task<RepaymentOutcome> payCustomer(std::shared_ptr<DebtRepaymentRun> self);
    static QCoro::Task<RepaymentOutcome> settleDoubt(std::shared_ptr<DebtRepaymentRun> self);
    QCoro::Task<RepaymentOutcome> settleDebt(RepaymentInDoubt repayment);
    QCoro::Task<RepaymentOutcome> settleCustomer(RepaymentInDoubt repayment);
    QCoro::Task<> recordLocally(ClientDebtEntity debt, PaymentForDebtEntity payment);
    QCoro::Task<> forget();

    Parts _p;
    QString _key;
    RepaymentInDoubt _repayment;
    std::optional<ClientDebtEntity> _debt;
    PaymentForDebtEntity _payment;
    BulkRepaymentEntity _bulk;
    std::optional<UserEntity> _user;
    Completer<RepaymentVerdict> _answered;
    Completer<RepaymentOutcome> _outcome;
};

}  // namespace marvo::debts
