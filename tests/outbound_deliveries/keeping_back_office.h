#pragma once

#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "delivery_fixture.h"

namespace marvo::test::keeping_back_office {

inline const QString offlinePath = QStringLiteral("/v2/order-offline");
inline const QString orderPath = QStringLiteral("/v2/order/o-1");
inline const QString eposPath = QStringLiteral("/v1/order/add-e-pos-log");
inline const QString customerPath = QStringLiteral("/v1/customer");
inline const QString outcomePath = QStringLiteral("/v2/product-import/outcome");

inline QString textOf(const Json& value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

// The back office as it keeps what the till sends, with what each request carried out: an order
// once per id (a repeat is answered 20029), an edit's payments by their ids, a deletion once (an
// order it does not hold is not found), a fiscal receipt's log once per terminal and receipt
// number, a product once per id (a repeat is skipped). Customers and goods receipts are booked by
// every request carried out: what keeps them single is the till looking before it sends again.
// In front of it, a proxy may answer with its own error page instead (`pageNext`). The routes hold
// it, so that it outlives every request and verdict of the fixture's end.
struct KeepingBackOffice : std::enable_shared_from_this<KeepingBackOffice> {
    FakeBackOffice& server;
    std::set<QString> known;                          // orders ever booked
    std::set<QString> held;                           // orders booked and not deleted
    std::map<QString, int> orders;                    // order id -> bookings
    std::map<QString, std::set<std::string>> payments;  // order id -> payment ids its edits named
    std::map<QString, int> deletions;
    std::set<std::string> eposLogs;                   // "order/terminal/receipt"
    std::vector<Json> customers;                      // every card made
    std::map<QString, int> products;                  // product id -> cards made (a repeat is skipped)
    std::map<QString, int> receipts;                  // idempotency key -> receipts booked
    std::map<QString, Json> receiptVerdicts;
    std::map<QString, std::deque<int>> pages;         // "METHOD path" -> statuses of a proxy's pages
    int nextCorrelation = 0;

    explicit KeepingBackOffice(FakeBackOffice& s) : server(s) {}
    static std::shared_ptr<KeepingBackOffice> on(FakeBackOffice& server) {
        auto office = std::make_shared<KeepingBackOffice>(server);
        office->install();
        return office;
    }

    // The next `method` request to `path` meets a proxy's error page and never reaches the back office.
    void pageNext(const QByteArray& method, const QString& path, int status) {
        pages[QString::fromLatin1(method) + u' ' + path].push_back(status);
    }
    std::optional<FakeReply> page(const QByteArray& method, const QString& path) {
        auto& waiting = pages[QString::fromLatin1(method) + u' ' + path];
        if (waiting.empty()) return std::nullopt;
        const int status = waiting.front();
        waiting.pop_front();
        const QByteArray html = QStringLiteral("<html><head><title>%1</title></head><body><center><h1>%1</h1></center>"
                                               "<hr><center>nginx</center></body></html>")
                                    .arg(status)
                                    .toUtf8();
        return FakeReply{status, html, "text/html"};
    }
    // {"message": <correlation id>} now, the verdict over the websocket a moment later.
    FakeReply overSocket(int statusCode, Json data, Json error = nullptr) {
        const std::string id = "kept-" + std::to_string(++nextCorrelation);
        QTimer::singleShot(0, [self = shared_from_this(), id, statusCode, data, error] {
            self->server.push({{"status_code", statusCode}, {"data", data}, {"error", error}, {"correlation_id", id}});
        });
        return FakeReply::json({{"message", id}});
    }

    FakeReply offline(const SeenRequest& r) {
        if (auto p = page("POST", offlinePath)) return *p;
        const Json body = r.json();
        Json verdicts = Json::array();
        for (const auto& order : body["orders"]) {
            const QString id = textOf(order["order_id"]);
            if (known.insert(id).second) {
                held.insert(id);
                ++orders[id];
                verdicts.push_back({{"order_id", id.toStdString()}, {"type", "success"}});
            } else {
                verdicts.push_back({{"order_id", id.toStdString()},
                                    {"type", "fail"},
                                    {"Errors", Json::array({{{"error_code", 20029}, {"message", "order already exists"}}})}});
            }
        }
        return FakeReply::json({{"data", {{"orders", verdicts}}}, {"status_code", 200}});
    }
    FakeReply edit(const SeenRequest& r) {
        if (auto p = page("PUT", r.path)) return *p;
        const QString id = r.path.mid(QStringLiteral("/v2/order/").size());
        const Json body = r.json();
        for (const auto& payment : body["order_payments"]) payments[id].insert(payment["id"].get<std::string>());
        return overSocket(200, {{"order_id", id.toStdString()}});
    }
    FakeReply remove(const SeenRequest& r) {
        if (auto p = page("DELETE", r.path)) return *p;
        const QString id = r.path.mid(QStringLiteral("/v2/order/").size());
        if (!held.contains(id)) return FakeReply::json({{"error", {{"message", "order not found"}, {"code", "404"}}}}, 404);
        held.erase(id);
        ++deletions[id];
        return overSocket(200, {{"order_id", id.toStdString()}});
    }
    FakeReply eposLog(const SeenRequest& r) {
        if (auto p = page("POST", eposPath)) return *p;
        const Json log = r.json();
        eposLogs.insert(log.value("order_id", Json()).dump() + "/" + log.value("terminal_id", Json()).dump() + "/" +
                        log.value("receipt_seq", Json()).dump());
        return FakeReply::json({{"message", "ok"}});
    }
    FakeReply createCustomer(const SeenRequest& r) {
        if (auto p = page("POST", customerPath)) return *p;
        const Json card = r.json();
        customers.push_back(card);
        return overSocket(200, card);
    }
    FakeReply listCustomers(const SeenRequest&) {
        if (auto p = page("GET", customerPath)) return *p;
        return FakeReply::json({{"count", customers.size()}, {"customers", customers}});
    }
    FakeReply import(const SeenRequest& r) {
        if (auto p = page("POST", importPath)) return *p;
        const QString key = QString::fromUtf8(r.header("Idempotency-Key"));
        if (!key.isEmpty()) {
            ++receipts[key];
            const Json verdict = {{"data", {{"products", Json::array()}, {"errors", Json::array()}}}, {"status_code", 200}};
            receiptVerdicts[key] = verdict;
            return FakeReply::json(verdict);
        }
        Json made = Json::array();
        Json skipped = Json::array();
        const Json body = r.json();
        for (const auto& line : body["products"]) {
            const Json card = {{"id", line["id"]}, {"name", line["name"]}, {"sku", line["sku"]}, {"barcode", line["barcode"]}};
            if (products.try_emplace(textOf(line["id"]), 1).second)
                made.push_back(card);
            else
                skipped.push_back({{"id", line["id"]}, {"existing_product", card}});
        }
        return FakeReply::json({{"data", {{"products", made}, {"service_products", Json::array()}, {"skipped", skipped},
                                          {"errors", Json::array()}}},
                                {"status_code", 200}});
    }
    FakeReply receiptOutcome(const SeenRequest& r) {
        if (auto p = page("GET", outcomePath)) return *p;
        const auto kept = receiptVerdicts.find(r.query.queryItemValue(QStringLiteral("idempotency_key")));
        if (kept == receiptVerdicts.end()) return FakeReply::json({{"error", "unknown key"}}, 404);
        return FakeReply::json(kept->second);
    }

    void install() {
        const auto to = [self = shared_from_this()](FakeReply (KeepingBackOffice::*handler)(const SeenRequest&)) {
            return [self, handler](const SeenRequest& r) { return ((*self).*handler)(r); };
        };
        server.route("POST", offlinePath, to(&KeepingBackOffice::offline));
        server.routeUnder("PUT", QStringLiteral("/v2/order/"), to(&KeepingBackOffice::edit));
        server.routeUnder("DELETE", QStringLiteral("/v2/order/"), to(&KeepingBackOffice::remove));
        server.route("POST", eposPath, to(&KeepingBackOffice::eposLog));
        server.route("POST", customerPath, to(&KeepingBackOffice::createCustomer));
        server.route("GET", customerPath, to(&KeepingBackOffice::listCustomers));
        server.route("POST", importPath, to(&KeepingBackOffice::import));
        server.route("GET", outcomePath, to(&KeepingBackOffice::receiptOutcome));
    }
};

}  // namespace marvo::test::keeping_back_office
