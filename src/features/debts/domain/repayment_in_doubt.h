#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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
// are new since it went out, by amount. Optional parts of an answer (a transaction's payments, its
// shop, its creator) only ever rule a transaction out, never in. So the records can say that it
// was not booked (nothing new of its amount), never that it was: a new transaction of its amount
// by the same login in the same shop may be another till's, as a shop's tills share one login.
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

    // What this till's other, answered repayments made meanwhile: never this one's.
    std::vector<OwnTransaction> ownOthers;
    int unidentifiedOwn = 0;

    [[nodiscard]] bool isBulk() const { return debtId.isEmpty(); }
    [[nodiscard]] Num total() const;
    // "debt:<id>" or "customer:<id>": the one repayment in doubt a debt or a customer may have.
    [[nodiscard]] QString key() const;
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
    booked,     // exactly one reading fits: the server booked it
    notBooked,  // exactly one reading fits: it did not
    unclear,    // more than one reading fits, or the figures do not add up: nobody may guess
};

// Why the records leave it unclear.
enum class UnclearWhy {
    figures,     // what the server booked since does not add up, or a repayment of this till's own
                 // could not be told among the candidates
    lookalike,   // a repayment that looks like it (its amount, this login, this shop) is on the
                 // server, and may as well be another till's: the request carries nothing that
                 // tells this till's own apart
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

// One debt, from the server's copy now.
[[nodiscard]] Settlement settleDebtRepayment(const RepaymentInDoubt& repayment, const ClientDebtEntity& serverNow,
                                             RepaymentAnswer answer = RepaymentAnswer::lost);
// Bulk, from the debts the server changed since `changedSince` (every customer's; those of others
// are passed over) and the customer's open amount now.
[[nodiscard]] Settlement settleCustomerRepayment(const RepaymentInDoubt& repayment, const std::vector<ClientDebtEntity>& changedDebts,
                                                 const std::optional<Num>& remainingNow,
                                                 RepaymentAnswer answer = RepaymentAnswer::lost);

}  // namespace marvo::debts
