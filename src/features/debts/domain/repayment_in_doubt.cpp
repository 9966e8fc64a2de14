#include "features/debts/domain/repayment_in_doubt.h"

#include <QHash>
#include <QSet>

#include <cmath>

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
Json timeText(const std::optional<QDateTime>& at) {
    return at ? Json(utf8(at->toUTC().toString(Qt::ISODateWithMs))) : Json(nullptr);
}
std::optional<QDateTime> timeOf(const Json& j, const char* key) {
    const QString text = textOf(j, key);
    if (text.isEmpty()) return std::nullopt;
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    return at.isValid() ? std::optional<QDateTime>(at.toUTC()) : std::nullopt;
}
std::optional<Num> numIn(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it == j.end() ? std::nullopt : numOf(*it);
}

// Money is kept to four places: two amounts are the same when they differ by less than that.
bool sameMoney(const Num& a, const Num& b) { return std::abs(subtractMoney(a, b).toDouble()) < 0.00005; }

QString idOf(const ClientDebtTransactionEntity& t) { return t.id.value_or(QString()); }

// Amounts by company payment type, zero amounts left out.
QHash<QString, double> byType(const std::vector<DebtPaymentEntity>& payments) {
    QHash<QString, double> sums;
    for (const auto& p : payments)
        if (p.amount.toDouble() != 0) sums[p.companyPaymentTypeId] += p.amount.toDouble();
    return sums;
}
QHash<QString, double> byType(const ClientDebtTransactionEntity& t) {
    QHash<QString, double> sums;
    for (const auto& p : t.payments) {
        const double amount = moneyOf(p.amount).toDouble();
        if (amount != 0) sums[p.paymentType ? p.paymentType->id.value_or(QString()) : QString()] += amount;
    }
    return sums;
}
bool sameSums(const QHash<QString, double>& a, const QHash<QString, double>& b) {
    if (a.size() != b.size()) return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend() || std::abs(*other - it.value()) >= 0.00005) return false;
    }
    return true;
}

// A transaction that is surely not this repayment's, told by what the server sends when it can:
// this till's other repayment, another named user, another named shop, other payment types.
bool surelyAnother(const RepaymentInDoubt& r, const ClientDebtTransactionEntity& t) {
    const QString id = idOf(t);
    if (!id.isEmpty())
        for (const auto& own : r.ownOthers)
            if (own.id == id) return true;
    const QString creator = t.createdBy ? t.createdBy->id.value_or(QString()) : QString();
    if (!creator.isEmpty() && !r.userId.isEmpty() && creator != r.userId) return true;
    if (r.payments.empty()) return false;
    const bool listed = std::any_of(t.payments.begin(), t.payments.end(), [](const auto& p) { return moneyOf(p.amount).toDouble() != 0; });
    if (!r.isBulk()) {
        const QString shop = t.shop ? t.shop->id.value_or(QString()) : QString();
        if (!shop.isEmpty() && !r.shopId.isEmpty() && shop != r.shopId) return true;
        return listed && !sameSums(byType(t), byType(r.payments));
    }
    // A bulk repayment's payments are spread over the debts: each part pays with its types.
    if (!listed) return false;
    const QHash<QString, double> ours = byType(r.payments);
    const QHash<QString, double> theirs = byType(t);
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
        if (!it.key().isEmpty() && !ours.contains(it.key())) return true;
    return false;
}

// A transaction that only this repayment can be, once it is the only candidate: made inside its
// flight, by this login, in this shop (a bulk repayment names no shop), as the server names them.
bool surelyThisOne(const RepaymentInDoubt& r, const ClientDebtTransactionEntity& t) {
    const QString creator = t.createdBy ? t.createdBy->id.value_or(QString()) : QString();
    if (creator.isEmpty() || creator != r.userId) return false;
    if (!r.isBulk()) {
        const QString shop = t.shop ? t.shop->id.value_or(QString()) : QString();
        if (shop.isEmpty() || shop != r.shopId) return false;
    }
    return madeInFlight(r.flight, StringDateFormat::parseDateTime(t.createdAt));
}

// Nothing of it on the server: not made only once the back office can no longer be making it.
Settlement nothingOfIt(const RepaymentInDoubt& r, const ReadTime& read, RepaymentAnswer answer) {
    if (answer == RepaymentAnswer::lost && !flightIsOver(r.flight, read)) {
        // Kept by an earlier build, which did not write when it went out: no read can tell, a
        // person answers.
        if (!r.flight.sentAt && !r.flight.sentAtServer) return {SettlementReading::unclear, {}, UnclearWhy::figures};
        return {SettlementReading::inFlight, {}, UnclearWhy::figures};
    }
    return {SettlementReading::notBooked, {}, UnclearWhy::figures};
}

// The transactions of `debt` that the server did not have when the repayment went out. A debt
// that was read then is compared transaction by transaction; one that was not read had no
// transaction since `changedSince` (a time that does not read counts as new).
struct Fresh {
    std::vector<const ClientDebtTransactionEntity*> transactions;
};
Fresh freshOn(const RepaymentInDoubt& r, const ClientDebtEntity& debt, bool read) {
    Fresh out;
    const QString debtId = debt.id.value_or(QString());
    QSet<QString> knownIds;
    std::vector<const KnownTransaction*> unnamed;
    for (const auto& k : r.known) {
        if (!k.id.isEmpty()) knownIds.insert(k.id);
        else if (k.debtId.isEmpty() || k.debtId == debtId) unnamed.push_back(&k);
    }
    if (!debt.transactions) return out;
    // Pointers into the debt itself: the caller keeps it while it weighs them.
    for (const auto& t : *debt.transactions) {
        const QString id = idOf(t);
        if (!id.isEmpty() && knownIds.contains(id)) continue;
        if (read) {
            if (id.isEmpty()) {
                const auto same = std::find_if(unnamed.begin(), unnamed.end(), [&](const KnownTransaction* k) {
                    return k && k->createdAt == t.createdAt.value_or(QString()) && sameMoney(k->amount, moneyOf(t.amount));
                });
                if (same != unnamed.end()) {
                    *same = nullptr;
                    continue;
                }
            }
            out.transactions.push_back(&t);
            continue;
        }
        const auto created = StringDateFormat::parseDateTime(t.createdAt);
        if (r.changedSince && created && created->toUTC() < *r.changedSince) continue;
        out.transactions.push_back(&t);
    }
    return out;
}

struct Evidence {
    std::vector<std::pair<QString, const ClientDebtTransactionEntity*>> candidates;  // by debt
    Num others{0};     // new transactions surely not this one's
    Num candidatesSum{0};
};

void weigh(const RepaymentInDoubt& r, const ClientDebtEntity& debt, bool read, Evidence& e) {
    for (const auto* t : freshOn(r, debt, read).transactions) {
        if (surelyAnother(r, *t)) {
            e.others = addMoney(e.others, moneyOf(t->amount));
        } else {
            e.candidates.emplace_back(debt.id.value_or(QString()), t);
            e.candidatesSum = addMoney(e.candidatesSum, moneyOf(t->amount));
        }
    }
}

Settlement booked(const std::vector<std::pair<QString, const ClientDebtTransactionEntity*>>& made) {
    Settlement s{SettlementReading::booked, {}};
    for (const auto& [debtId, t] : made) s.transactions.push_back({debtId, idOf(*t)});
    return s;
}

}  // namespace

Num RepaymentInDoubt::total() const {
    Num sum(0);
    for (const auto& p : payments) sum = addMoney(sum, p.amount);
    return sum;
}

QString RepaymentInDoubt::keyOfDebt(const QString& debtId) { return QStringLiteral("debt:") + debtId; }
QString RepaymentInDoubt::keyOfCustomer(const QString& customerId) { return QStringLiteral("customer:") + customerId; }
QString RepaymentInDoubt::key() const { return isBulk() ? keyOfCustomer(customerId) : keyOfDebt(debtId); }

bool RepaymentInDoubt::mayHavePaid(const QString& debt, const QString& debtCustomerId) const {
    if (!isBulk()) return debtId == debt;
    return !customerId.isEmpty() && (customerId == debtCustomerId || readDebts.contains(debt));
}

bool RepaymentInDoubt::mayHavePaidFor(const QString& customer) const { return !customer.isEmpty() && customerId == customer; }

QString RepaymentInDoubt::toJsonText() const {
    Json paid = Json::array();
    for (const auto& p : payments) paid.push_back({{"amount", numberOf(p.amount)}, {"company_payment_type_id", utf8(p.companyPaymentTypeId)}});
    Json listed = Json::array();
    for (const auto& k : known)
        listed.push_back({{"debt_id", utf8(k.debtId)}, {"id", utf8(k.id)}, {"amount", numberOf(k.amount)}, {"created_at", utf8(k.createdAt)}});
    Json read = Json::array();
    for (const auto& id : readDebts) read.push_back(utf8(id));
    Json own = Json::array();
    for (const auto& o : ownOthers) own.push_back({{"debt_id", utf8(o.debtId)}, {"id", utf8(o.id)}});
    Json j = {{"debt_id", utf8(debtId)},
              {"customer_id", utf8(customerId)},
              {"user_id", utf8(userId)},
              {"shop_id", utf8(shopId)},
              {"payments", paid},
              {"remaining", remaining ? numberOf(*remaining) : Json(nullptr)},
              {"debt_amount", debtAmount ? numberOf(*debtAmount) : Json(nullptr)},
              {"known_transactions", listed},
              {"read_debts", read},
              {"since", timeText(changedSince)},
              {"sent_at_server", timeText(flight.sentAtServer)},
              {"sent_at", timeText(flight.sentAt)},
              {"own_others", own},
              {"unidentified_own", unidentifiedOwn}};
    return QString::fromStdString(j.dump());
}

std::optional<RepaymentInDoubt> RepaymentInDoubt::fromJsonText(const QString& text) {
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    RepaymentInDoubt r;
    r.debtId = textOf(j, "debt_id");
    r.customerId = textOf(j, "customer_id");
    r.userId = textOf(j, "user_id");
    r.shopId = textOf(j, "shop_id");
    if (r.debtId.isEmpty() && r.customerId.isEmpty()) return std::nullopt;
    if (const auto it = j.find("payments"); it != j.end() && it->is_array()) {
        for (const auto& p : *it) {
            if (!p.is_object()) continue;
            if (const auto amount = numIn(p, "amount")) r.payments.push_back({*amount, textOf(p, "company_payment_type_id")});
        }
    }
    r.remaining = numIn(j, "remaining");
    r.debtAmount = numIn(j, "debt_amount");
    if (const auto it = j.find("known_transactions"); it != j.end() && it->is_array()) {
        for (const auto& k : *it) {
            // Earlier builds kept the ids alone.
            if (k.is_string()) r.known.push_back({QString(), QString::fromStdString(k.get<std::string>()), Num(0), QString()});
            else if (k.is_object())
                r.known.push_back({textOf(k, "debt_id"), textOf(k, "id"), numIn(k, "amount").value_or(Num(0)), textOf(k, "created_at")});
        }
    }
    if (const auto it = j.find("read_debts"); it != j.end() && it->is_array())
        for (const auto& id : *it)
            if (id.is_string()) r.readDebts << QString::fromStdString(id.get<std::string>());
    r.changedSince = timeOf(j, "since");
    r.flight.sentAtServer = timeOf(j, "sent_at_server");
    r.flight.sentAt = timeOf(j, "sent_at");
    if (const auto it = j.find("own_others"); it != j.end() && it->is_array())
        for (const auto& o : *it)
            if (o.is_object()) r.ownOthers.push_back({textOf(o, "debt_id"), textOf(o, "id")});
    if (const auto it = j.find("unidentified_own"); it != j.end() && it->is_number_integer()) r.unidentifiedOwn = it->get<int>();
    return r;
}

bool RepaymentInDoubt::takeNote(const OwnRepaymentNote& note) {
    const bool sameDebt = !note.debtId.isEmpty() && note.debtId == debtId;
    const bool sameCustomer = !note.customerId.isEmpty() && note.customerId == customerId;
    if (!sameDebt && !sameCustomer) return false;
    if (!note.identified) {
        ++unidentifiedOwn;
        return true;
    }
    bool added = false;
    for (const auto& t : note.transactions) {
        if (t.id.isEmpty() || std::find(ownOthers.begin(), ownOthers.end(), t) != ownOthers.end()) continue;
        ownOthers.push_back(t);
        added = true;
    }
    return added;
}

Settlement settleDebtRepayment(const RepaymentInDoubt& repayment, const ClientDebtEntity& serverNow, const ReadTime& read,
                               RepaymentAnswer answer) {
    // Paid off, nothing more can be paid on it, whatever became of this one.
    if (answer == RepaymentAnswer::lost && serverNow.openAmount().toDouble() <= 0) return {SettlementReading::debtClosed, {}};
    Evidence e;
    weigh(repayment, serverNow, true, e);
    // What the server booked on the debt since, by its figures: paid now less paid then.
    bool consistent = true;
    if (repayment.remaining) {
        Num repaid = subtractMoney(*repayment.remaining, serverNow.openAmount());
        if (repayment.debtAmount) repaid = addMoney(repaid, subtractMoney(moneyOf(serverNow.amount), *repayment.debtAmount));
        consistent = sameMoney(repaid, addMoney(e.others, e.candidatesSum));
    }
    std::vector<std::pair<QString, const ClientDebtTransactionEntity*>> ofOurAmount;
    for (const auto& c : e.candidates)
        if (sameMoney(moneyOf(c.second->amount), repayment.total())) ofOurAmount.push_back(c);
    // A repayment of this till's own that could not be told apart may be any of them.
    if (!consistent || (repayment.unidentifiedOwn > 0 && !e.candidates.empty())) return {};
    if (ofOurAmount.empty()) return nothingOfIt(repayment, read, answer);
    // Answered as booked, it is among them: the one of its amount is its own.
    if (answer == RepaymentAnswer::booked && ofOurAmount.size() == 1) return booked(ofOurAmount);
    // Its answer lost, the one transaction of its amount made in its flight by this login in this
    // shop is this one; any other lookalike may be another till's (a shop's tills share one login).
    if (ofOurAmount.size() == 1 && surelyThisOne(repayment, *ofOurAmount.front().second)) return booked(ofOurAmount);
    return {SettlementReading::unclear, {}, UnclearWhy::lookalike};
}

Settlement settleCustomerRepayment(const RepaymentInDoubt& repayment, const std::vector<ClientDebtEntity>& changedDebts,
                                   const std::optional<Num>& remainingNow, const ReadTime& read, RepaymentAnswer answer) {
    if (answer == RepaymentAnswer::lost && remainingNow && remainingNow->toDouble() <= 0) return {SettlementReading::debtClosed, {}};
    Evidence e;
    Num newDebts(0);
    for (const auto& debt : changedDebts) {
        if (!debt.customer || debt.customer->id.value_or(QString()) != repayment.customerId) continue;
        const bool read = repayment.readDebts.contains(debt.id.value_or(QString()));
        if (!read && repayment.changedSince) {
            // A debt made since adds its amount to what the customer owes.
            const auto created = StringDateFormat::parseDateTime(debt.createdAt);
            if (created && created->toUTC() >= *repayment.changedSince) newDebts = addMoney(newDebts, moneyOf(debt.amount));
        }
        weigh(repayment, debt, read, e);
    }
    bool consistent = true;
    if (repayment.remaining) {
        if (!remainingNow) return {};
        const Num repaid = addMoney(subtractMoney(*repayment.remaining, *remainingNow), newDebts);
        consistent = sameMoney(repaid, addMoney(e.others, e.candidatesSum));
    }
    if (!consistent || (repayment.unidentifiedOwn > 0 && !e.candidates.empty())) return {};
    if (e.candidates.empty()) return nothingOfIt(repayment, read, answer);
    // More than it: another repayment like it is among them.
    if (!sameMoney(e.candidatesSum, repayment.total()))
        return {SettlementReading::unclear, {},
                e.candidatesSum.toDouble() > repayment.total().toDouble() ? UnclearWhy::lookalike : UnclearWhy::figures};
    if (answer == RepaymentAnswer::booked) return booked(e.candidates);
    // Its answer lost, the parts that add up to it are this one when each was made in its flight
    // by this login; otherwise they may be another till's repayment of the same login.
    const bool allThisOne = std::all_of(e.candidates.begin(), e.candidates.end(),
                                        [&](const auto& c) { return surelyThisOne(repayment, *c.second); });
    if (allThisOne) return booked(e.candidates);
    return {SettlementReading::unclear, {}, UnclearWhy::lookalike};
}

}  // namespace marvo::debts
