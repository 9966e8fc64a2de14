#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "delivery_fixture.h"
#include "outbound/outbound_test_support.h"

namespace marvo::test::lost_answers_test {
namespace {

using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;
using Class = OutboundFailureClass;

const QString offlinePath = QStringLiteral("/v2/order-offline");
const QString orderPath = QStringLiteral("/v2/order/o-1");
const QString eposPath = QStringLiteral("/v1/order/add-e-pos-log");
const QString customerPath = QStringLiteral("/v1/customer");
const QString outcomePath = QStringLiteral("/v2/product-import/outcome");

QString textOf(const Json& value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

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

// One kind of queued work: where its delivery sends it, and where its next attempt asks first.
struct KindCase {
    const char* name;
    Kind kind;
    QByteArray method;
    QString path;
    QByteArray retryMethod;  // the first request of an attempt after one whose answer was lost
    QString retryPath;
};

const KindCase kinds[] = {
    {"order create", Kind::orderCreate, "POST", offlinePath, "POST", offlinePath},
    {"order edit", Kind::orderEdit, "PUT", orderPath, "PUT", orderPath},
    {"order delete", Kind::orderDelete, "DELETE", orderPath, "DELETE", orderPath},
    {"fiscal receipt log", Kind::eposLogUpload, "POST", eposPath, "POST", eposPath},
    {"customer create", Kind::customerCreate, "POST", customerPath, "GET", customerPath},
    {"product create", Kind::productCreate, "POST", importPath, "POST", importPath},
    {"goods receipt", Kind::productImportAccept, "POST", importPath, "GET", outcomePath},
};

// Queues one operation of the kind and returns its key. An edit or a deletion is of a sale the
// back office already holds.
QString queueOne(EngineFixture& f, Kind kind) {
    switch (kind) {
        case Kind::orderCreate: f.complete(aSale(QStringLiteral("o-1"))); return QStringLiteral("order:create:o-1");
        case Kind::orderEdit:
        case Kind::orderDelete: {
            f.complete(aSale(QStringLiteral("o-1")));
            f.pass();
            EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
            if (kind == Kind::orderEdit) {
                runSync(f.intents.enqueueOrderEdit(f.session.company, QStringLiteral("o-1")));
                return QStringLiteral("order:edit:o-1");
            }
            runSync(f.intents.enqueueOrderDelete(f.session.company, QStringLiteral("o-1")));
            return QStringLiteral("order:delete:o-1");
        }
        case Kind::eposLogUpload: {
            OrderSnapshot sale = aSale(QStringLiteral("o-1"));
            sale.eposInfo = OrderEposInfoRecord{QStringLiteral("https://ofd/qr/1"), QStringLiteral("sign"), QStringLiteral("t-1"),
                                                QStringLiteral("7"), QStringLiteral("2026-12-17 14:30:00")};
            f.complete(sale);
            return QStringLiteral("epos:log:o-1");
        }
        case Kind::customerCreate:
            runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("555")})));
            return QStringLiteral("customer:create:c-1");
        case Kind::productCreate:
            EXPECT_TRUE(runSync(f.intents.createOfflineProduct(
                                    f.session.company, aProduct(QStringLiteral("p-1"), QStringLiteral("A"), QStringLiteral("111")),
                                    QStringLiteral("shop-1")))
                            .product);
            return QStringLiteral("product:create:p-1");
        case Kind::productImportAccept: {
            auto& imports = f.d.db->dao<ProductImportDao>();
            runSync(imports.createDraft(header(QStringLiteral("r-1"), f.session.company)));
            EXPECT_TRUE(runSync(imports.addToLine(line(QStringLiteral("r-1"), QStringLiteral("p-a"), 3, 10.0, 15.0), at(1))));
            EXPECT_TRUE(runSync(imports.acceptDraft(QStringLiteral("r-1"), at(2))));
            runSync(f.intents.productImportAccepted(QStringLiteral("r-1")));
            return QStringLiteral("product-import:accept:r-1");
        }
    }
    return {};
}

// What the back office holds of the kind's one operation: 1 when it was carried out once.
int bookings(const KeepingBackOffice& office, Kind kind, const QString& operationId) {
    const QString order = QStringLiteral("o-1");
    switch (kind) {
        case Kind::orderCreate: return office.orders.contains(order) ? office.orders.at(order) : 0;
        case Kind::orderEdit: return office.payments.contains(order) ? int(office.payments.at(order).size()) : 0;
        case Kind::orderDelete: return office.deletions.contains(order) ? office.deletions.at(order) : 0;
        case Kind::eposLogUpload: return int(office.eposLogs.size());
        case Kind::customerCreate: return int(office.customers.size());
        case Kind::productCreate: return office.products.contains(QStringLiteral("p-1")) ? office.products.at(QStringLiteral("p-1")) : 0;
        case Kind::productImportAccept: return office.receipts.contains(operationId) ? office.receipts.at(operationId) : 0;
    }
    return 0;
}

qint64 failedForGood(EngineFixture& f) {
    return f.d.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE status = 'failedPermanent'"));
}

// Passes a couple of minutes apart, so that whatever backs off is due again, until `done`.
void passUntil(EngineFixture& f, const std::function<bool()>& done, int passes = 6) {
    for (int i = 0; i < passes && !done(); ++i) {
        f.time.advance(std::chrono::minutes(2));
        f.pass();
    }
}

// A proxy in front of the back office refuses a customer's creation with its own page. That page
// is no verdict of the back office: the creation is tried again (looked for first, as it may have
// landed), and the sale that waits for the customer follows. Each reaches the back office once.
void customerBehindAProxysPage(int status) {
    EngineFixture f;
    const auto office = KeepingBackOffice::on(f.api.server);
    runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("555")})));
    f.complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-1")));
    office->pageNext("POST", customerPath, status);
    f.pass();
    const auto refused = f.d.byKey(QStringLiteral("customer:create:c-1"));
    EXPECT_EQ(refused->status, Status::retryWait);
    EXPECT_EQ(refused->lastFailureClass, Class::unknownOutcome);
    EXPECT_EQ(refused->lastErrorCode, QString::number(status));

    passUntil(f, [&] { return f.d.byKey(QStringLiteral("order:create:o-1"))->status == Status::succeeded; });
    EXPECT_EQ(f.d.byKey(QStringLiteral("customer:create:c-1"))->status, Status::succeeded);
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
    EXPECT_EQ(office->customers.size(), 1u) << "the customer is booked once";
    EXPECT_EQ(office->orders[QStringLiteral("o-1")], 1) << "the sale is booked once";
    const auto sales = f.api.server.requests(offlinePath);
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales.front().json()["orders"][0]["customer_id"], "c-1");
    EXPECT_EQ(failedForGood(f), 0);
}

TEST(LostAnswers, aProxysPageOnACustomersCreationIsTriedAgainAndItsSaleArrivesOnce) {
    for (const int status : {413, 404, 400}) {
        SCOPED_TRACE(status);
        customerBehindAProxysPage(status);
    }
}

enum class Answer { proxyPage413, proxyPage404, proxyPage400, ownRefusal };

void firstAnswered(const KindCase& k, Answer answer) {
    EngineFixture f;
    const auto office = KeepingBackOffice::on(f.api.server);
    const QString key = queueOne(f, k.kind);
    switch (answer) {
        case Answer::proxyPage413: office->pageNext(k.method, k.path, 413); break;
        case Answer::proxyPage404: office->pageNext(k.method, k.path, 404); break;
        case Answer::proxyPage400: office->pageNext(k.method, k.path, 400); break;
        case Answer::ownRefusal:
            f.api.server.failNext(k.path, 400, 1, R"({"error": {"message": "validation failed", "code": "400"}})");
            break;
    }
    f.pass();
    const auto first = f.d.byKey(key);
    ASSERT_TRUE(first);
    if (answer == Answer::ownRefusal) {
        EXPECT_EQ(first->status, Status::failedPermanent);
        EXPECT_EQ(bookings(*office, k.kind, first->operationId), 0);
        return;
    }
    EXPECT_EQ(first->status, Status::retryWait);
    EXPECT_EQ(first->lastFailureClass, Class::unknownOutcome);
    passUntil(f, [&] { return f.d.byKey(key)->status == Status::succeeded; });
    const auto done = f.d.byKey(key);
    EXPECT_EQ(done->status, Status::succeeded) << done->lastErrorCode.value_or(QString()).toStdString() << " "
                                               << done->lastErrorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(bookings(*office, k.kind, done->operationId), 1);
    EXPECT_EQ(failedForGood(f), 0);
}

// The same rule for every kind the queue sends: an answer that carries no verdict of the back
// office (a proxy's page, whatever its status) is tried again until the work is done once; only
// the back office's own refusal ends it.
TEST(LostAnswers, onlyTheBackOfficesOwnRefusalEndsAnOperationOfAnyKind) {
    const std::pair<Answer, const char*> answers[] = {
        {Answer::proxyPage413, "a proxy's 413 page"},
        {Answer::proxyPage404, "a proxy's 404 page"},
        {Answer::proxyPage400, "a proxy's 400 page"},
        {Answer::ownRefusal, "the back office's own 400"},
    };
    for (const auto& k : kinds) {
        for (const auto& [answer, answerName] : answers) {
            SCOPED_TRACE(std::string(k.name) + ", " + answerName);
            firstAnswered(k, answer);
        }
    }
}

enum class Loss { connectionDrops, gatewayAnswers504, dropsThenBusyOnce, dropsThenProxyPage };

void answerLost(const KindCase& k, Loss loss) {
    EngineFixture f;
    const auto office = KeepingBackOffice::on(f.api.server);
    const QString key = queueOne(f, k.kind);
    if (loss == Loss::gatewayAnswers504)
        f.api.server.loseAnswerNext(k.method, k.path, 504);
    else
        f.api.server.dropAnswerNext(k.path);
    f.pass();
    const auto lost = f.d.byKey(key);
    ASSERT_TRUE(lost);
    EXPECT_EQ(bookings(*office, k.kind, lost->operationId), 1) << "the back office carried the first one out";
    EXPECT_EQ(lost->status, Status::retryWait);
    EXPECT_EQ(lost->lastFailureClass, Class::unknownOutcome);
    if (loss == Loss::dropsThenBusyOnce || loss == Loss::dropsThenProxyPage) {
        if (loss == Loss::dropsThenBusyOnce)
            f.api.server.failNext(k.retryPath, 500, 1, R"({"error": {"message": "internal error"}})");
        else
            office->pageNext(k.retryMethod, k.retryPath, 404);
        f.time.advance(std::chrono::minutes(2));
        f.pass();
        EXPECT_EQ(f.d.byKey(key)->status, Status::retryWait) << "the answer in between settles nothing";
    }
    passUntil(f, [&] { return f.d.byKey(key)->status == Status::succeeded; });
    const auto done = f.d.byKey(key);
    EXPECT_EQ(done->status, Status::succeeded) << done->lastErrorCode.value_or(QString()).toStdString() << " "
                                               << done->lastErrorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(bookings(*office, k.kind, done->operationId), 1);
    EXPECT_EQ(failedForGood(f), 0);
}

// The back office carries the request out and its answer is lost on the way back. The next
// attempt of every kind settles what became of it (a key the back office keeps, or a look-up
// before anything is sent again), also when an attempt in between met a passing refusal of the
// back office's own or a proxy's page: the work is booked once and the operation ends succeeded.
TEST(LostAnswers, workWhoseAnswerIsLostAfterTheBackOfficeBookedItIsBookedOnce) {
    const std::pair<Loss, const char*> losses[] = {
        {Loss::connectionDrops, "the connection drops before the answer"},
        {Loss::gatewayAnswers504, "a gateway answers 504 for it"},
        {Loss::dropsThenBusyOnce, "the connection drops, then the back office answers its own 500 once"},
        {Loss::dropsThenProxyPage, "the connection drops, then a proxy's 404 page answers the next attempt"},
    };
    for (const auto& k : kinds) {
        for (const auto& [loss, lossName] : losses) {
            SCOPED_TRACE(std::string(k.name) + ", " + lossName);
            answerLost(k, loss);
        }
    }
}

}  // namespace
}  // namespace marvo::test::lost_answers_test
