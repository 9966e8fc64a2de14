/*
 * Keeps customer debts as JSON records in memory and serves them through handlers that the
 * constructor installs on a FakeBackOffice. The reading handlers filter, sort or sum the records
 * and send out copies. The repayment handlers compare the amount with what is still open, book it
 * on the stored debt in place, run the test's hook and only then pick the answer. Repayments from
 * elsewhere share the booking routine but skip that comparison, the hook and the answer. Balances
 * are kept to four decimals, and times are compared as parsed instants, not as text.
 */
#include "support/fake_debt_ledger.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace marvo::test {

namespace {

// Removes the binary noise that sums of doubles leave: 0.1 + 0.2 becomes 0.3, and a paid-off debt
// comes out at exactly 0, which the `open(d) > 0` tests rely on.
double money(double v) { return std::round(v * 10000) / 10000; }
// A missing key and a value of another type both read as 0, even a number sent as text such as
// "5".
double numberIn(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}
std::string textIn(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
QDateTime timeOf(const std::string& text) { return QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs).toUTC(); }
// The C locale keeps day and month names English on any system, as HTTP dates require: noon UTC on
// 1 January 2024 gives "Mon, 01 Jan 2024 12:00:00 GMT".
QByteArray httpDate(const QDateTime& at) {
    return QLocale::c().toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}
FakeReply refused(const char* why) { return FakeReply::json({{"error", {{"message", why}}}}, 422); }

}  // namespace

// The handlers capture `this`, so the ledger must stay at its address for as long as the server
// can call them.
FakeDebtLedger::FakeDebtLedger(FakeBackOffice& server) {
    server.route("GET", QStringLiteral("/v1/debt"), [this](const SeenRequest& r) {
        // A missing or unreadable number converts to 0 and is raised to 1, so a request without a
        // limit gets one debt per page.
        const int limit = std::max(1, r.query.queryItemValue(QStringLiteral("limit")).toInt());
        const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
        const QString since = r.query.queryItemValue(QStringLiteral("last_update"), QUrl::FullyDecoded);
        std::vector<Json> matching;
        for (const auto& d : _debts) {
            if (!since.isEmpty()) {
                QDateTime from = QDateTime::fromString(since, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // The text names no zone and is parsed as local time; this relabels the same clock
                // reading as UTC without shifting it.
                from.setTimeZone(QTimeZone::utc());
                if (timeOf(textIn(d, "updated_at")) < from) continue;
            }
            matching.push_back(d);
        }
        std::stable_sort(matching.begin(), matching.end(),
                         [](const Json& a, const Json& b) { return timeOf(textIn(a, "updated_at")) > timeOf(textIn(b, "updated_at")); });
        Json data = Json::array();
        // With limit 10, page 2 covers indexes 10 to 19, cut at the end of the list. A page past
        // the end is empty, while "count" still gives the total of matching debts.
        for (int i = (page - 1) * limit; i < std::min<int>(int(matching.size()), page * limit); ++i) data.push_back(served(matching[size_t(i)]));
        return dated(FakeReply::json({{"count", matching.size()}, {"data", data}}));
    });
    server.routeUnder("GET", QStringLiteral("/v1/debt/"), [this](const SeenRequest& r) {
        const Json* d = find(r.path.mid(QStringLiteral("/v1/debt/").size()));
        return dated(d ? FakeReply::json(served(*d)) : FakeReply::json({{"error", "not found"}}, 404));
    });
    server.routeUnder("POST", QStringLiteral("/v1/debt/"), [this](const SeenRequest& r) {
        Json* d = find(r.path.mid(QStringLiteral("/v1/debt/").size()));
        if (!d) return FakeReply::json({{"error", "not found"}}, 404);
        const Json body = r.json();
        const double amount = numberIn(body, "amount");
        // A missing amount reads as 0 and is refused here too. The 1e-9 lets a payment of the full
        // balance pass despite rounding noise.
        if (!(amount > 0) || amount > open(*d) + 1e-9) return refused("INVALID_AMOUNT");
        const Json sent = body.value("payments", Json::array());
        std::vector<Json> payments(sent.begin(), sent.end());
        book(*d, amount, payments, QString::fromStdString(textIn(body, "shop_id")), cashier);
        ++_bookings;
        // The hook runs before the answer is picked, so it can still set `nextBookingAnswer` for
        // this very repayment.
        if (onBooked) onBooked();
        return bookedAnswer({{"message", "Payment made successfully"}});
    });
    server.route("POST", QStringLiteral("/v1/bulk-repay-debts"), [this](const SeenRequest& r) {
        const Json body = r.json();
        const std::string customer = textIn(body, "customer_id");
        const Json sent = body.value("payments", Json::array());
        std::vector<Json> payments(sent.begin(), sent.end());
        double total = 0;
        for (const auto& p : payments) total += numberIn(p, "amount");
        std::vector<Json*> owing;
        double owed = 0;
        for (auto& d : _debts)
            if (textIn(d.value("customer", Json::object()), "id") == customer && open(d) > 0) {
                // These pointers lead into `_debts`, so no debt may be added or removed until the
                // loop below has finished booking.
                owing.push_back(&d);
                owed += open(d);
            }
        if (!(total > 0) || total > owed + 1e-9) return refused("INVALID_AMOUNT");
        std::stable_sort(owing.begin(), owing.end(),
                         [](const Json* a, const Json* b) { return timeOf(textIn(*a, "created_at")) < timeOf(textIn(*b, "created_at")); });
        double left = total;
        // Debts open for 30 and 50, repaid with payments of 40 and 10: the first debt takes 30
        // from the 40, the second takes the remaining 10 and then the other 10. `payments` is
        // passed on from debt to debt, already reduced by what the earlier ones used.
        for (Json* d : owing) {
            if (left <= 1e-9) break;
            const double share = money(std::min(left, open(*d)));
            book(*d, share, payments, {}, cashier);
            left = money(left - share);
        }
        ++_bookings;
        if (onBooked) onBooked();
        return bookedAnswer({{"message", "ok"}});
    });
    server.routeUnder("GET", QStringLiteral("/v1/customer-debt/"), [this](const SeenRequest& r) {
        const std::string customer = r.path.mid(QStringLiteral("/v1/customer-debt/").size()).toStdString();
        int unpaid = 0;
        double active = 0;
        Json lastDebt = 0;
        Json lastRepayment = nullptr;
        QDateTime newest;
        for (const auto& d : _debts) {
            if (textIn(d.value("customer", Json::object()), "id") != customer) continue;
            if (open(d) > 0) {
                ++unpaid;
                active = money(active + open(d));
            }
            const QDateTime created = timeOf(textIn(d, "created_at"));
            // Only a strictly later time replaces the newest, so of debts created at the same
            // instant the one added first counts.
            if (!newest.isValid() || created > newest) {
                newest = created;
                lastDebt = d.value("amount", Json(0));
            }
            // Fully paid debts take part here as well; without any transaction the date stays
            // null.
            for (const auto& t : d.value("transactions", Json::array()))
                if (lastRepayment.is_null() || timeOf(textIn(t, "created_at")) > timeOf(lastRepayment.get<std::string>()))
                    lastRepayment = textIn(t, "created_at");
        }
        FakeReply reply = FakeReply::json({{"total_unpaid_debts_count", unpaid}, {"total_active_debt_amount", active},
                                           {"last_debt_amount", lastDebt}, {"last_repayment_date", lastRepayment}});
        return dated(reply);
    });
}

void FakeDebtLedger::add(Json debt) { _debts.push_back(std::move(debt)); }

// An unknown id changes nothing and is not counted. The amount is not held against the open
// balance.
void FakeDebtLedger::bookElsewhere(const QString& debtId, double amount, const QString& companyPaymentTypeId, Json by,
                                   const QString& shopId) {
    Json* d = find(debtId);
    if (!d) return;
    std::vector<Json> payments{{{"amount", amount}, {"company_payment_type_id", companyPaymentTypeId.toStdString()}}};
    book(*d, amount, payments, shopId, by);
    ++_bookings;
}

// The payments are emptied on a copy, so the stored debt keeps them and `debt()` still shows them.
Json FakeDebtLedger::served(const Json& debt) const {
    if (listsPayments) return debt;
    Json out = debt;
    for (auto& t : out["transactions"]) t["payments"] = Json::array();
    return out;
}

// The replacement is used up by one repayment; the next one gets its own answer again.
FakeReply FakeDebtLedger::bookedAnswer(Json own) {
    if (!nextBookingAnswer) return FakeReply::json(own);
    FakeReply reply = *nextBookingAnswer;
    nextBookingAnswer.reset();
    return reply;
}

Json FakeDebtLedger::debt(const QString& id) const {
    for (const auto& d : _debts)
        if (textIn(d, "id") == id.toStdString()) return d;
    return nullptr;
}

// The pointer leads into `_debts` and is valid only until a debt is added or removed.
Json* FakeDebtLedger::find(const QString& id) {
    for (auto& d : _debts)
        if (textIn(d, "id") == id.toStdString()) return &d;
    return nullptr;
}

double FakeDebtLedger::open(const Json& debt) { return money(numberIn(debt, "amount") - numberIn(debt, "paid_amount")); }

QString FakeDebtLedger::now() const { return clock().toUTC().toString(Qt::ISODateWithMs); }

FakeReply FakeDebtLedger::dated(FakeReply reply) const {
    reply.headers.append({"Date", httpDate(clock())});
    return reply;
}

void FakeDebtLedger::remove(const QString& id) {
    std::erase_if(_debts, [&](const Json& d) { return textIn(d, "id") == id.toStdString(); });
}

// Checks no limits itself: callers decide whether the amount is acceptable. The debt's paid amount
// grows by `amount`, whatever the payments add up to.
void FakeDebtLedger::book(Json& debt, double amount, std::vector<Json>& payments, const QString& shopId, const Json& by) {
    const std::string transactionId = "srv-tr-" + std::to_string(_nextTransaction++);
    Json paid = Json::array();
    double left = amount;
    for (auto& p : payments) {
        if (left <= 1e-9) break;
        const double has = numberIn(p, "amount");
        // In a bulk repayment, payments used up by earlier debts arrive here with 0 left and must
        // not show as empty lines.
        if (has <= 1e-9) continue;
        const double take = money(std::min(has, left));
        paid.push_back({{"id", transactionId + "-p" + std::to_string(paid.size() + 1)},
                        {"amount", take},
                        {"payment_type", {{"id", textIn(p, "company_payment_type_id")}, {"name", nullptr}, {"payment_type_id", nullptr}}}});
        p["amount"] = money(has - take);
        left = money(left - take);
    }
    // Read once, so the transaction and the debt's update time carry the same instant even if the
    // clock moves on.
    const std::string at = now().toStdString();
    debt["transactions"].push_back({{"id", transactionId},
                                    {"external_id", std::to_string(_nextTransaction)},
                                    {"debt_id", textIn(debt, "id")},
                                    {"comment", nullptr},
                                    {"shop", {{"id", shopId.toStdString()}, {"name", nullptr}}},
                                    {"created_by", by},
                                    {"created_at", at},
                                    {"payments", paid},
                                    {"amount", amount},
                                    {"customer", nullptr},
                                    {"source_type", "cashbox"},
                                    {"source_id", nullptr},
                                    {"cashbox_id", nullptr}});
    const double total = money(numberIn(debt, "paid_amount") + amount);
    debt["paid_amount"] = total;
    // On a debt of 100 with 60 paid, a repayment of 40 gives "fully_paid" and one of 30
    // "partially_paid".
    debt["status"] = total >= numberIn(debt, "amount") - 1e-9 ? "fully_paid" : "partially_paid";
    debt["updated_at"] = at;
}

}  // namespace marvo::test
