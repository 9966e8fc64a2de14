#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "features/debts/public/client_debt_entities.h"

namespace marvo::debts {

// A repayment that went out and got no answer that says whether the back office booked it. It is
// written before the request goes out and kept until the server's copy of the debt (or of the
// customer's debts) has settled it, so that nothing the server may have booked is sent again as
// new: not from the same sheet, not from a sheet opened later, not after a restart.
//
// The request carries nothing of its own that the server keeps, so it is recognised by what the
// server records of a repayment: a transaction the debt did not have before, made by the same user,
// with the same payments.
struct RepaymentInDoubt {
    QString debtId;      // one debt; empty for a bulk repayment
    QString customerId;  // a bulk repayment of this customer's debts
    QString userId;      // the server names the transaction's creator after the signed-in user
    std::vector<DebtPaymentEntity> payments;
    // One debt: the server's transactions of the debt when it went out.
    QStringList knownTransactions;
    // Bulk: the server's time before it went out; a transaction created since may be its.
    std::optional<QDateTime> since;

    [[nodiscard]] bool isBulk() const { return debtId.isEmpty(); }
    // "debt:<id>" or "customer:<id>": the one repayment in doubt a debt or a customer may have.
    [[nodiscard]] QString key() const;
    [[nodiscard]] static QString keyOfDebt(const QString& debtId);
    [[nodiscard]] static QString keyOfCustomer(const QString& customerId);

    [[nodiscard]] QString toJsonText() const;
    // None for a text that is not such a record.
    [[nodiscard]] static std::optional<RepaymentInDoubt> fromJsonText(const QString& text);
    bool operator==(const RepaymentInDoubt&) const = default;
};

// Whether the server's copy of the debt holds the repayment: one transaction it did not have when
// the repayment went out, by the same user (when the server names one), with the same payments
// type by type.
[[nodiscard]] bool bookedIn(const RepaymentInDoubt& repayment, const ClientDebtEntity& serverCopy);
// Whether the server booked a bulk repayment: the transactions created since it went out on the
// customer's debts, by the same user, add up type by type to what it paid. `changedDebts` are the
// debts the server changed since then.
[[nodiscard]] bool bulkBookedIn(const RepaymentInDoubt& repayment, const std::vector<ClientDebtEntity>& changedDebts);

}  // namespace marvo::debts
