#include "features/debts/domain/repayment_in_doubt.h"

#include <QSet>

#include <tsl/ordered_map.h>

#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/ordered_json.h"

namespace marvo::debts {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& s) { return s.toStdString(); }
QString textOf(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

Json numberOf(const Num& n) { return n.isInt() ? Json(n.toInt()) : Json(n.toDouble()); }
std::optional<Num> numOf(const Json& j) {
    if (j.is_number_integer()) return Num(static_cast<qint64>(j.get<qint64>()));
    if (j.is_number()) return Num(j.get<double>());
    return std::nullopt;
}

using AmountsByType = tsl::ordered_map<QString, Num>;

void addTo(AmountsByType& sums, const QString& type, const Num& amount) {
    auto it = sums.find(type);
    if (it == sums.end()) sums.insert({type, addMoney(Num(0), amount)});
    else it.value() = addMoney(it->second, amount);
}

AmountsByType sentByType(const RepaymentInDoubt& r) {
    AmountsByType sums;
    for (const auto& p : r.payments) addTo(sums, p.companyPaymentTypeId, p.amount);
    return sums;
}

void addPayments(AmountsByType& sums, const ClientDebtTransactionEntity& t) {
    for (const auto& p : t.payments) {
        const QString type = p.paymentType ? p.paymentType->id.value_or(QString()) : QString();
        addTo(sums, type, moneyOf(p.amount));
    }
}

bool sameSums(const AmountsByType& a, const AmountsByType& b) {
    auto nonZero = [](const AmountsByType& m) {
        int n = 0;
        for (const auto& [type, amount] : m) n += amount.toDouble() != 0;
        return n;
    };
    if (nonZero(a) != nonZero(b)) return false;
    for (const auto& [type, amount] : a) {
        if (amount.toDouble() == 0) continue;
        const auto it = b.find(type);
        if (it == b.end() || !(it->second == amount)) return false;
    }
    return true;
}

bool madeBy(const ClientDebtTransactionEntity& t, const QString& userId) {
    const QString creator = t.createdBy ? t.createdBy->id.value_or(QString()) : QString();
    return creator.isEmpty() || userId.isEmpty() || creator == userId;
}

Num sentTotal(const RepaymentInDoubt& r) {
    Num total(0);
    for (const auto& p : r.payments) total = addMoney(total, p.amount);
    return total;
}

}  // namespace

QString RepaymentInDoubt::keyOfDebt(const QString& debtId) { return QStringLiteral("debt:") + debtId; }
QString RepaymentInDoubt::keyOfCustomer(const QString& customerId) { return QStringLiteral("customer:") + customerId; }
QString RepaymentInDoubt::key() const { return isBulk() ? keyOfCustomer(customerId) : keyOfDebt(debtId); }

QString RepaymentInDoubt::toJsonText() const {
    Json payments = Json::array();
    for (const auto& p : this->payments)
        payments.push_back({{"amount", numberOf(p.amount)}, {"company_payment_type_id", utf8(p.companyPaymentTypeId)}});
    Json known = Json::array();
    for (const auto& id : knownTransactions) known.push_back(utf8(id));
    Json j = {{"debt_id", utf8(debtId)},
              {"customer_id", utf8(customerId)},
              {"user_id", utf8(userId)},
              {"payments", payments},
              {"known_transactions", known},
              {"since", since ? Json(utf8(since->toUTC().toString(Qt::ISODateWithMs))) : Json(nullptr)}};
    return QString::fromStdString(j.dump());
}

std::optional<RepaymentInDoubt> RepaymentInDoubt::fromJsonText(const QString& text) {
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    RepaymentInDoubt r;
    r.debtId = textOf(j, "debt_id");
    r.customerId = textOf(j, "customer_id");
    r.userId = textOf(j, "user_id");
    if (r.debtId.isEmpty() && r.customerId.isEmpty()) return std::nullopt;
    if (const auto it = j.find("payments"); it != j.end() && it->is_array()) {
        for (const auto& p : *it) {
            if (!p.is_object()) continue;
            const auto amount = numOf(p.value("amount", Json()));
            if (amount) r.payments.push_back({*amount, textOf(p, "company_payment_type_id")});
        }
    }
    if (const auto it = j.find("known_transactions"); it != j.end() && it->is_array())
        for (const auto& id : *it)
            if (id.is_string()) r.knownTransactions << QString::fromStdString(id.get<std::string>());
    const QString since = textOf(j, "since");
    if (!since.isEmpty()) r.since = QDateTime::fromString(since, Qt::ISODateWithMs).toUTC();
    return r;
}

bool bookedIn(const RepaymentInDoubt& repayment, const ClientDebtEntity& serverCopy) {
    const QSet<QString> known(repayment.knownTransactions.begin(), repayment.knownTransactions.end());
    const AmountsByType sent = sentByType(repayment);
    const Num total = sentTotal(repayment);
    for (const auto& t : serverCopy.transactions.value_or(std::vector<ClientDebtTransactionEntity>{})) {
        // A transaction without an id cannot be told from one the debt had before.
        const QString id = t.id.value_or(QString());
        if (id.isEmpty() || known.contains(id) || !madeBy(t, repayment.userId)) continue;
        if (!(moneyOf(t.amount) == total)) continue;
        AmountsByType paid;
        addPayments(paid, t);
        if (sameSums(paid, sent)) return true;
    }
    return false;
}

bool bulkBookedIn(const RepaymentInDoubt& repayment, const std::vector<ClientDebtEntity>& changedDebts) {
    if (!repayment.since) return false;
    AmountsByType paid;
    Num total(0);
    bool any = false;
    for (const auto& debt : changedDebts) {
        if (!debt.customer || debt.customer->id.value_or(QString()) != repayment.customerId) continue;
        for (const auto& t : debt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{})) {
            const auto created = StringDateFormat::parseDateTime(t.createdAt);
            if (!created || created->toUTC() < *repayment.since || !madeBy(t, repayment.userId)) continue;
            addPayments(paid, t);
            total = addMoney(total, moneyOf(t.amount));
            any = true;
        }
    }
    return any && total == sentTotal(repayment) && sameSums(paid, sentByType(repayment));
}

}  // namespace marvo::debts
