/*
 * Holds the rules behind the debt entities: money arithmetic, the status read from the server's
 * text, the look of a status, and the filter's copying and comparison. Sums and differences go
 * through addMoney and subtractMoney, which round real results with realMoney; openAmount builds
 * on them. Nothing here keeps state.
 */
#include "features/debts/public/client_debt_entities.h"

#include <cmath>

namespace marvo::debts {

namespace {

// Four places: more than any currency the tills show (UZS none, others up to three).
constexpr double moneyScale = 10000.0;

// Rounds to the nearest 1/10000. A tiny negative such as -0.00001 scales to -0.1 and rounds to
// -0.0; the comparison with 0.0 turns that into a plain 0.
Num realMoney(double value) {
    const double rounded = std::round(value * moneyScale) / moneyScale;
    return Num(rounded == 0.0 ? 0.0 : rounded);
}

bool sameOption(const Option& a, const Option& b) { return a.key == b.key && a.name == b.name && a.subtitle == b.subtitle; }

// Order counts: the same options in another order are not the same.
bool sameOptions(const std::vector<Option>& a, const std::vector<Option>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameOption(a[i], b[i])) return false;
    return true;
}

bool sameOption(const std::optional<Option>& a, const std::optional<Option>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both are present or both absent by now, so checking one is enough before reading the two.
    return !a || sameOption(*a, *b);
}

}  // namespace

Num moneyOf(const std::optional<Num>& value) { return value.value_or(Num(0)); }

// Two integers are added without going through double; one real operand makes the whole sum a
// rounded real.
Num addMoney(const Num& a, const Num& b) {
    if (a.isInt() && b.isInt()) return Num(a.toInt() + b.toInt());
    return realMoney(a.toDouble() + b.toDouble());
}

Num subtractMoney(const Num& a, const Num& b) {
    if (a.isInt() && b.isInt()) return Num(a.toInt() - b.toInt());
    return realMoney(a.toDouble() - b.toDouble());
}

ClientDebtStatus ClientDebtEntity::getStatus() const {
    if (status == QStringLiteral("fully_paid")) return ClientDebtStatus::fullyPaid;
    if (status == QStringLiteral("overdue")) return ClientDebtStatus::overdue;
    if (status == QStringLiteral("unpaid")) return ClientDebtStatus::notPaid;
    return ClientDebtStatus::partialPaid;
}

OutboundEntityStatus ClientDebtEntity::recordedOutboundStatus() const {
    // The namespace is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return marvo::recordedOutboundStatus(orderCreatedOffline.value_or(false), orderServerConfirmedAtMs);
}

OutboundEntityStatus ClientDebtEntity::resolveOutboundStatus(const OutboundStatusSnapshot& snapshot) const {
    return snapshot.of(orderId.value_or(QString()), recordedOutboundStatus(), OutboundEntityKind::order);
}

// Not held at 0: an amount of 100 with 130 paid gives -30.
Num ClientDebtEntity::openAmount() const { return subtractMoney(moneyOf(amount), moneyOf(paidAmount)); }

ClientDebtStatusLook statusLookOf(ClientDebtStatus status) {
    // There is no default, so a compiler that checks enum switches can point out a status added
    // later. Partial repayment and `all` share the look below.
    switch (status) {
    case ClientDebtStatus::fullyPaid: return {0xFF4ADE80, "DEBT_STATUS_REPAID"};
    case ClientDebtStatus::notPaid: return {0xFFEB5757, "DEBT_STATUS_TO_REPAY"};
    case ClientDebtStatus::overdue: return {0xFFEAB308, "DEBT_STATUS_OVERDUE"};
    case ClientDebtStatus::partialPaid:
    case ClientDebtStatus::all: break;
    }
    return {0xFFEB5757, "DEBT_STATUS_PARTIALLY_REPAID"};
}

ClientDebtsFilterEntity ClientDebtsFilterEntity::copyWithStatus(std::optional<ClientDebtStatus> next) const {
    ClientDebtsFilterEntity copy = *this;
    if (!next) return copy;
    // `all` is turned into an absent status, so this method does not store it in the filter.
    copy.status = *next == ClientDebtStatus::all ? std::nullopt : next;
    return copy;
}

// Selected shops and payments compare in order, so picking the same ones in another sequence makes
// a different filter.
bool ClientDebtsFilterEntity::operator==(const ClientDebtsFilterEntity& o) const {
    return sameOptions(selectedShops, o.selectedShops) && sameOptions(selectedPayments, o.selectedPayments) &&
           sameOption(selectedSeller, o.selectedSeller) && sameOption(selectedClient, o.selectedClient) &&
           sumFrom == o.sumFrom && sumTo == o.sumTo && redumptionDate == o.redumptionDate && search == o.search &&
           status == o.status;
}

}  // namespace marvo::debts
