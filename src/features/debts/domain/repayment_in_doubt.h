#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "shared/domain/request_flight.h"
#include "features/debts/public/client_debt_entities.h"

namespace marvo::debts {

// A transaction of a debt as the server listed it when a repayment went out. One without an id
// is told from a later one by its time and amount.
struct KnownTransaction {
    QString debtId;
    QString id;
    Num amount;
    QString createdAt;
    bool operator==(const KnownTransaction&) const = default;
};

// A transaction that this till's own other repayment made, learnt when that repayment's answer
// came back and the server's copy was read after it.
struct OwnTransaction {
    QString debtId;
    QString id;
    bool operator==(const OwnTransaction&) const = default;
};

// What this till learnt of one of its own repayments the server answered, for the repayments
// still in doubt beside it: its transactions, or, when they could not be told apart, that there
// is one more repayment of its own among what the server lists.
struct OwnRepaymentNote {
    QString debtId;      // one debt; empty for a bulk repayment
    QString customerId;  // whose debts it repaid
    std::vector<OwnTransaction> transactions;
    bool identified = false;
};

// A repayment that went out and got no answer that says whether the back office booked it. It is
// written before the request goes out, with what the server held right then, and kept until the
// server's records have settled it, so that nothing the server may have booked is sent again as
// new: not from the same sheet, not from a sheet opened later, not after a sign-out, a session end
// or a restart.
//
// The request carries nothing the server keeps, so it is recognised by what the server always
// sends: the open amount (of the debt, or of all the customer's debts) and the transactions that
// are new since it went out, by amount, and by time: the server's time of the read right before it
// went out begins its flight (requestFlight). Not booked only by a read made after its flight:
// before that the back office may still book it. Booked when exactly one new transaction of its
// amount was made inside its flight by this login in this shop, and nothing else could be it. A
// lookalike outside the flight, or two, may be another till's (a shop's tills share one login):
// that stays for a person, who has checked with the back office, to answer.
struct RepaymentInDoubt {
    QString companyId;   // whose it is; not part of the record, the store tags it
    QString debtId;      // one debt; empty for a bulk repayment
    QString customerId;  // a bulk repayment of this customer's debts; for one debt, its customer
    QString userId;      // the server names a transaction's creator after the signed-in user
    QString shopId;      // one debt: the shop it was paid in
    std::vector<DebtPaymentEntity> payments;

    // What the server held right before it went out (absent in records of earlier builds):
    // one debt: its open amount and amount; bulk: the customer's total open amount.
    std::optional<Num> remaining;
    std::optional<Num> debtAmount;
    // The transactions listed then: one debt's, or those of the customer's debts changed since
    // `changedSince`, which are named in `readDebts`.
    std::vector<KnownTransaction> known;
    QStringList readDebts;
    // Bulk: the server's time from which the changed debts were read; a debt not among them then
    // had no transaction created since.
    std::optional<QDateTime> changedSince;

    // When it went out (absent in records of earlier builds).
    RequestFlight flight;

    // What this till's other, answered repayments made meanwhile: never this one's.
    std::vector<OwnTransaction> ownOthers;
    int unidentifiedOwn = 0;

    [[nodiscard]] bool isBulk() const { return debtId.isEmpty(); }
    [[nodiscard]] Num total() const;
    // "debt:<id>" or "customer:<id>": the one repayment in doubt a debt or a customer may have.
    [[nodiscard]] QString key() const;
    // Whether it may have paid (some of) this debt of this customer: the debt's own repayment, or
    // a bulk repayment of the customer's debts. While it is in doubt, that debt is not repaid again.
    [[nodiscard]] bool mayHavePaid(const QString& debtId, const QString& debtCustomerId) const;
    // Whether it may have paid any debt of this customer (one of them, or all in bulk).
    [[nodiscard]] bool mayHavePaidFor(const QString& customer) const;
    [[nodiscard]] static QString keyOfDebt(const QString& debtId);
    [[nodiscard]] static QString keyOfCustomer(const QString& customerId);

    [[nodiscard]] QString toJsonText() const;
    // None for a text that is not such a record; reads the records of earlier builds too.
    [[nodiscard]] static std::optional<RepaymentInDoubt> fromJsonText(const QString& text);
    // The record with what this till learnt of another of its repayments, when it concerns it.
    [[nodiscard]] bool takeNote(const OwnRepaymentNote& note);
    bool operator==(const RepaymentInDoubt&) const = default;
};

// How the server's records read for a repayment in doubt.
enum class SettlementReading {
    booked,      // exactly one reading fits: the server booked it
    notBooked,   // exactly one reading fits: it did not, and can no longer
    inFlight,    // nothing of it yet, but the back office may still be carrying it out: read again
                 // once its flight is over
    debtClosed,  // the debt (bulk: every debt of the customer) is paid off: nothing more can be
                 // paid on it, whatever became of this one
    unclear,     // more than one reading fits, or the figures do not add up: nobody may guess
};

// Why the records leave it unclear.
enum class UnclearWhy {
    figures,     // what the server booked since does not add up, or a repayment of this till's own
                 // could not be told among the candidates
    lookalike,   // a repayment that looks like it is on the server, but outside the request's
                 // flight, by nobody named as this login or in no shop named as this one, or
                 // beside another such: it may as well be another till's, as nothing the request
                 // carries tells this till's own apart
};

struct Settlement {
    SettlementReading reading = SettlementReading::unclear;
    std::vector<OwnTransaction> transactions;  // booked: the transactions it made
    UnclearWhy why = UnclearWhy::figures;      // unclear: why
};

// What this till knows of the request itself.
enum class RepaymentAnswer {
    lost,    // its answer was lost: booked or not, the records have to say
    booked,  // the server answered that it booked it: only its transactions are sought
};

// One debt, from the server's copy now, read at `read`. Its answer lost, it is booked when exactly
// one new transaction of its amount is on the debt, made inside its flight by this login in this
// shop; not booked when nothing of its amount is there once its flight is over.
[[nodiscard]] Settlement settleDebtRepayment(const RepaymentInDoubt& repayment, const ClientDebtEntity& serverNow,
                                             const ReadTime& read, RepaymentAnswer answer = RepaymentAnswer::lost);
// Bulk, from the debts the server changed since `changedSince` (every customer's; those of others
// are passed over) and the customer's open amount now, read at `read`.
[[nodiscard]] Settlement settleCustomerRepayment(const RepaymentInDoubt& repayment, const std::vector<ClientDebtEntity>& changedDebts,
                                                 const std::optional<Num>& remainingNow, const ReadTime& read,
                                                 RepaymentAnswer answer = RepaymentAnswer::lost);

}  // namespace marvo::debts
