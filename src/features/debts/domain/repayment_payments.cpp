/*
 * Keeps the payments inside one repayment within that repayment's own amount while they are
 * edited. Sums and differences go through the shared money helpers, and the two with... functions
 * build on them. These return a changed copy of the payments and leave the repayment they were
 * given as it was.
 */
#include "features/debts/domain/repayment_payments.h"

#include <algorithm>
#include <cmath>

namespace marvo::debts {

namespace {

// A whole amount is kept as an integer, as the back office sends it.
Num money(const Num& value) {
    const double v = value.toDouble();
    // The bound lies just under 2^53, up to which a double holds every whole number exactly.
    // Fractions, larger values, infinities and NaN come back as they were.
    if (!value.isInt() && std::trunc(v) == v && std::abs(v) < 9e15) return Num(static_cast<qint64>(v));
    return value;
}

bool less(const Num& a, const Num& b) { return a.toDouble() < b.toDouble(); }

}  // namespace

Num paymentsTotal(const ClientDebtTransactionEntity& repayment) {
    Num total(0);
    for (const auto& p : repayment.payments) total = addMoney(total, moneyOf(p.amount));
    return total;
}

Num leftToCover(const ClientDebtTransactionEntity& repayment) {
    return subtractMoney(moneyOf(repayment.amount), paymentsTotal(repayment));
}

bool mayAddPaymentType(const ClientDebtTransactionEntity& repayment) {
    const bool anyAtZero = std::any_of(repayment.payments.begin(), repayment.payments.end(),
                                       [](const ClientDebtPaymentEntity& p) { return moneyOf(p.amount).toDouble() == 0; });
    // With an amount of 100, payments of 60 and 0 refuse another type; 60 alone allows one.
    return !anyAtZero && less(paymentsTotal(repayment), moneyOf(repayment.amount));
}

std::vector<ClientDebtPaymentEntity> withPaymentType(const ClientDebtTransactionEntity& repayment, const PaymentTypeEntity& type) {
    std::vector<ClientDebtPaymentEntity> payments = repayment.payments;
    const bool held = std::any_of(payments.begin(), payments.end(), [&](const ClientDebtPaymentEntity& p) {
        return p.paymentType && p.paymentType->id && *p.paymentType->id == type.id.value_or(QString());
    });
    if (held || !type.id || !mayAddPaymentType(repayment)) return payments;
    // The new payment takes the whole rest: 60 paid of 100 adds one of 40. The amount is then
    // covered, so no further type fits until a payment is lowered.
    payments.push_back({QString(), money(leftToCover(repayment)), ClientDebtPaymentEntityType{type.id, type.name, type.id}});
    return payments;
}

std::optional<std::vector<ClientDebtPaymentEntity>> withPaymentAmount(const ClientDebtTransactionEntity& repayment, int index,
                                                                      const Num& amount) {
    if (index < 0 || index >= static_cast<int>(repayment.payments.size()) || amount.toDouble() < 0) return std::nullopt;
    std::vector<ClientDebtPaymentEntity> payments = repayment.payments;
    const Num others = subtractMoney(paymentsTotal(repayment), moneyOf(payments[std::size_t(index)].amount));
    // What the others leave: with an amount of 100 and payments of 60 and 30, setting the second
    // to 50 finds room for 40 and stores 40.
    Num room = subtractMoney(moneyOf(repayment.amount), others);
    if (less(room, Num(0))) room = Num(0);
    payments[std::size_t(index)].amount = money(less(room, amount) ? room : amount);
    return payments;
}

}  // namespace marvo::debts
