/*
 * Works out what the debt screens show from debts already loaded: status, totals, counts,
 * repayments by day and date texts. The functions keep no state, and those that depend on the
 * current moment take it as an argument. Money is added up as Num through addMoney but compared as
 * double. A date that cannot be read is no error: it gives "not overdue", the group "0" or a dash.
 */
#include "features/debts/domain/debt_figures.h"

#include <QSet>

#include <algorithm>

#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"

namespace marvo::debts {

namespace {

// Told by the text alone: "2024-05-10" is a day, "2024-05-10T08:00" and "2024-05-10 08:00" are
// moments.
bool isDateOnly(const QString& text) {
    const QString t = text.trimmed();
    return !t.contains(QLatin1Char('T')) && !t.contains(QLatin1Char(':'));
}

// The moment read in local time when the text carries no zone.
std::optional<QDateTime> momentOf(const std::optional<QString>& text) {
    auto moment = StringDateFormat::parseDateTime(text);
    if (!moment) return std::nullopt;
    return moment->toLocalTime();
}

}  // namespace

// A debt paid in full is not overdue whatever its date. Written as !(paid < amount), the test also
// sends a NaN amount down the "not overdue" path.
bool isOverdue(const std::optional<QString>& repaymentDate, double amount, double paid, const QDateTime& nowUtc) {
    if (!(paid < amount)) return false;
    const auto due = momentOf(repaymentDate);
    if (!due) return false;
    if (isDateOnly(*repaymentDate)) {
        // The due day counts in full: for 10 May the limit is local midnight at the start of 11
        // May, and the debt is overdue from that very instant on.
        const QDateTime dayEnds(due->date().addDays(1), QTime(0, 0));
        return nowUtc >= dayEnds.toUTC();
    }
    // With a time of day the moment itself is the limit. QDateTime compares instants, so the local
    // and the UTC side need no conversion.
    return *due < nowUtc;
}

ClientDebtStatus shownStatusOf(const ClientDebtEntity& debt) {
    const double amount = moneyOf(debt.amount).toDouble();
    const double paid = moneyOf(debt.paidAmount).toDouble();
    // The amounts come before the status text: 100 paid of 100 shows as repaid even while the text
    // still says overdue. A debt of 0 with nothing paid counts as repaid too.
    if (paid >= amount) return ClientDebtStatus::fullyPaid;
    if (debt.getStatus() == ClientDebtStatus::overdue) return ClientDebtStatus::overdue;
    return paid == 0 ? ClientDebtStatus::notPaid : ClientDebtStatus::partialPaid;
}

ClientDebtStatsEntity debtStatistics(const std::vector<ClientDebtEntity>& debts, const QDateTime& nowUtc) {
    ClientDebtStatsEntity s;
    // Counted by id, so a debt listed twice counts once here, though its money is added twice.
    // Customers without an id share the empty string and count as one client.
    QSet<QString> clients, paidDebts, unpaidDebts, overdueDebts;
    for (const auto& d : debts) {
        const Num amount = moneyOf(d.amount);
        const Num paid = moneyOf(d.paidAmount);
        s.totalDebtAmount = addMoney(s.totalDebtAmount, amount);
        s.totalPaidAmount = addMoney(s.totalPaidAmount, paid);
        clients.insert(d.customer ? d.customer->id.value_or(QString()) : QString());
        if (paid.toDouble() >= amount.toDouble()) paidDebts.insert(d.id.value_or(QString()));
        if (paid.toDouble() < amount.toDouble()) unpaidDebts.insert(d.id.value_or(QString()));
        if (isOverdue(d.repaymentDate, amount.toDouble(), paid.toDouble(), nowUtc)) overdueDebts.insert(d.id.value_or(QString()));
        if (!d.transactions) continue;
        for (const auto& t : *d.transactions) {
            for (const auto& p : t.payments) {
                const QString name = p.paymentType ? p.paymentType->name.value_or(QString()) : QString();
                const QString typeId = p.paymentType ? p.paymentType->id.value_or(QString()) : QString();
                const Num a = moneyOf(p.amount);
                // Two separate tests: a payment with a name but no type id enters both the system
                // total and the totals by type, one with an id but no name enters neither.
                if (typeId.isEmpty()) s.totalSystemRepaymentAmount = addMoney(s.totalSystemRepaymentAmount, a);
                if (name.isEmpty()) continue;
                s.totalRepaymentAmount = addMoney(s.totalRepaymentAmount, a);
                auto found = s.totalRepaymentAmountByType.find(name);
                // The map keeps the types in the order they were first met. Its iterators show the
                // value as const, so a change has to go through value().
                if (found == s.totalRepaymentAmountByType.end())
                    s.totalRepaymentAmountByType.insert({name, a});
                else
                    found.value() = addMoney(found->second, a);
            }
        }
    }
    s.totalUniqueClientCount = static_cast<int>(clients.size());
    s.totalPaidDebts = static_cast<int>(paidDebts.size());
    s.notPaidDebtsAmount = static_cast<int>(unpaidDebts.size());
    s.totalOverdueClientsCount = static_cast<int>(overdueDebts.size());
    return s;
}

RepaymentsByDay repaymentsByDay(const std::vector<ClientDebtEntity>& debts) {
    RepaymentsByDay groups;
    for (const auto& d : debts) {
        if (!d.transactions) continue;
        for (const auto& t : *d.transactions) {
            const auto moment = StringDateFormat::parseDateTime(t.createdAt);
            const QString key = moment ? DateTimeExtensions::getFormettedDate(*moment) : QStringLiteral("0");
            // Once grouped by day a repayment no longer sits under its debt, so the copy carries
            // the debt's id and the customer's name along.
            auto copy = t;
            copy.owningDebtId = d.id;
            copy.owningDebtCustomerName = d.customer ? d.customer->name : std::nullopt;
            groups[key].push_back(std::move(copy));
        }
    }
    return groups;
}

QString dayTextOf(const std::optional<QString>& text) {
    const auto moment = StringDateFormat::parseDateTime(text);
    if (!moment) return QStringLiteral("—");
    // A bare day is printed as parsed: moving it to another zone could turn it into the day before
    // or after.
    const QDateTime local = isDateOnly(*text) ? *moment : moment->toLocalTime();
    return local.toString(QStringLiteral("dd.MM.yyyy"));
}

QString momentTextOf(const std::optional<QString>& text) {
    const auto moment = StringDateFormat::parseDateTime(text);
    if (!moment) return QStringLiteral("—");
    return moment->toLocalTime().toString(QStringLiteral("dd.MM.yyyy | HH:mm:ss"));
}

}  // namespace marvo::debts
