/*
 * Follows an order from the local queue to the back office: what completing, editing and deleting
 * a sale puts in the queue, what the upload body holds, and how an answer changes the queued
 * operation. Tests on the smaller fixture send one operation by hand and often write the queue row
 * with SQL, which gives them a state such as an unknown outcome at once. Tests on the engine
 * fixture run passes and move the clock between them. An upload gets its verdict in the HTTP
 * answer; edits and deletes get a correlation id there and the verdict over the websocket.
 */
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/network/errors/api_exception.h"
#include "delivery_fixture.h"
#include "features/sync_engine/public/offline_order_request_mapper.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/domain/order_debt_without_customer.h"

namespace marvo::test {
namespace {

using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;
using Class = OutboundFailureClass;

const QString offlinePath = QStringLiteral("/v2/order-offline");

// Gives nullopt for a result that is not OutboundFailed, which the tests below read as delivered;
// the error is copied out, so it outlives the outcome.
std::optional<OutboundError> errorOf(const OutboundSendOutcome& outcome) {
    if (const auto* f = std::get_if<OutboundFailed>(&outcome.result)) return f->error;
    return std::nullopt;
}

// --- completing a sale: the order and its operations in one transaction ---

TEST(OrderIntents, completeOrderWritesTheOrderAndItsOperationsTogether) {
    DeliveryFixture f;
    OrderSnapshot sale = aSale(QStringLiteral("o-1"));
    // The fiscal data is what makes completing this sale queue two operations, the fiscal log and
    // the create; a sale without it queues the create alone.
    sale.eposInfo = OrderEposInfoRecord{QStringLiteral("https://ofd/qr/1"), QStringLiteral("sign"), QStringLiteral("t-1"),
                                        QStringLiteral("7"), QStringLiteral("2026-12-17 14:30:00")};
    const auto create = f.complete(sale);

    const auto stored = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->createdOffline);
    const auto log = f.d.byKey(QStringLiteral("epos:log:o-1"));
    const auto queued = f.d.byKey(QStringLiteral("order:create:o-1"));
    ASSERT_TRUE(log && queued);
    EXPECT_EQ(queued->operationId, create.operationId);
    EXPECT_EQ(queued->flags.skipOfd, false);  // a fiscalised sale is not fiscalised again
    // The whole list is compared: the create waits for the log by its operation id and for nothing
    // else, and the log itself waits for nothing, so the two can go out in just one order.
    EXPECT_EQ(queued->dependencies, (std::vector<OutboundDependency>{OperationSucceededDependency{log->operationId}}));
    EXPECT_TRUE(log->dependencies.empty());
    EXPECT_EQ(queued->companyId, QStringLiteral("company-1"));
    EXPECT_EQ(queued->deviceId, QStringLiteral("device-1"));
}

TEST(OrderIntents, aFailingQueueWriteRollsTheOrderBackToo) {
    DeliveryFixture f;
    // RAISE(ABORT) undoes the failing statement but leaves earlier writes of an open transaction
    // in place. The order's absence afterwards therefore shows that the whole transaction is
    // rolled back, not just the insert into the queue.
    f.d.exec(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON outbound_operations "
                            "BEGIN SELECT RAISE(ABORT, 'queue refused'); END;"));
    EXPECT_THROW(f.complete(aSale(QStringLiteral("o-1"))), std::exception);
    EXPECT_FALSE(runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1"))));
    EXPECT_EQ(f.d.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")), 0);
}

TEST(OrderIntents, completingAgainReturnsTheStoredCreateNotANewOne) {
    DeliveryFixture f;
    const auto first = f.complete(aSale(QStringLiteral("o-1")));
    // The second call finds the deduplication key `order:create:o-1` taken and hands back the
    // stored row, so a repeated completion does not queue the sale under a second operation.
    const auto second = f.complete(aSale(QStringLiteral("o-1")));
    EXPECT_EQ(second.operationId, first.operationId);
    EXPECT_EQ(f.d.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")), 1);
}

TEST(OrderIntents, aSaleWaitsForItsUnconfirmedProductsCustomerAndParent) {
    DeliveryFixture f;
    // Three states of a product: `p-new` is stored but unconfirmed, `p-old` is confirmed, and
    // `p-gone`, used in a line below, has no local row.
    f.d.exec(QStringLiteral("INSERT INTO products (id, server_confirmed_at_ms) VALUES ('p-new', NULL), ('p-old', 1);"
                            "INSERT INTO customers (id, server_confirmed_at_ms) VALUES ('c-new', NULL);"),
             {QStringLiteral("products"), QStringLiteral("customers")});
    const auto sale = f.complete(aSale(QStringLiteral("o-1"),
                                       {saleLine(QStringLiteral("p-new")), saleLine(QStringLiteral("p-old")),
                                        saleLine(QStringLiteral("p-new"), QStringLiteral("s-2")), saleLine(QStringLiteral("p-gone"))},
                                       QStringLiteral("c-new")));
    // Four lines yield one product dependency: `p-new` occurs twice but is listed once, `p-old` is
    // already known to the server, and `p-gone` is skipped, since there is no local row whose
    // confirmation could end the wait.
    EXPECT_EQ(sale.dependencies, (std::vector<OutboundDependency>{
                                     EntityExistsDependency{OutboundEntityType::product, QStringLiteral("p-new")},
                                     EntityExistsDependency{OutboundEntityType::customer, QStringLiteral("c-new")}}));

    // A return names its sale as parent and waits for that sale's create as an operation, besides
    // what its own lines may need. It joins the sale's history under the sale's id, with sequence
    // 1.
    OrderSnapshot ret = aSale(QStringLiteral("r-1"));
    ret.orderType = QStringLiteral("RETURN");
    ret.parentId = QStringLiteral("o-1");
    const auto back = f.complete(ret);
    EXPECT_EQ(back.historyRootId, QStringLiteral("o-1"));
    EXPECT_EQ(back.sequence, 1);
    EXPECT_EQ(back.dependencies.back(), OutboundDependency(OperationSucceededDependency{sale.operationId}));
}

// --- the upload body ---

TEST(OfflineOrderRequest, linesCarryTheirRoundingRemainderAndReturnsTheirNetQuantity) {
    // `discount` is a percentage or, for a currency discount, the discounted unit price itself.
    // `delta` is what the total differs by from unit price times net quantity, and an empty
    // `sentReturned` means that the field must be absent from the request.
    struct Case {
        const char* name;
        const char* type;
        const char* unit;
        double price, discount, quantity, total, returned;
        double delta;
        std::optional<double> sentReturned;
    };
    // Worked through: 100 less 10% is 90, times 2 is 180, remainder 0. A currency value of 90 is
    // taken as the unit price, so 180.00000001 leaves 1e-8. A zero discount keeps 100, so 190
    // against 200 leaves -10. In the return, 1.0000004 is rounded to 1, and 3 minus 1 at 100 gives
    // 200 with nothing left over.
    const Case cases[] = {
        {"percentage discount", "SALE", "PERCENTAGE", 100, 10, 2, 180, 0, 0, std::nullopt},
        {"currency discount holds the unit price", "SALE", "CURRENCY", 100, 90, 2, 180.00000001, 0, 1e-8, std::nullopt},
        {"zero percentage keeps the price", "SALE", "PERCENTAGE", 100, 0, 2, 190, 0, -10, std::nullopt},
        {"a return sends the rounded returned part", "RETURN", "", 100, 0, 3, 200, 1.0000004, 0, 1.0},
    };
    for (const auto& c : cases) {
        OrderItemRecord line;
        line.price = c.price;
        line.discountUnit = QString::fromLatin1(c.unit);
        line.discountValue = c.discount;
        line.measurementValue = c.quantity;
        line.totalPrice = c.total;
        line.returnedMeasurementValue = c.returned;
        OrderSnapshot order = aSale(QStringLiteral("o-1"), {line});
        order.orderType = QString::fromLatin1(c.type);
        const auto request = offlineOrderRequest(dbOrderToEntity(order), true, QStringLiteral("dev"));
        const auto& sent = request.orders.front().orderItems->front();
        // The tolerance is far below 1e-8, so a remainder dropped as noise would fail the second
        // case. The return would fail too if its net quantity used the unrounded 1.0000004, which
        // leaves about 0.00004.
        EXPECT_NEAR(sent.delta->toDouble(), c.delta, 1e-12) << c.name;
        EXPECT_EQ(sent.returnedMeasurementValue.has_value(), c.sentReturned.has_value()) << c.name;
        if (c.sentReturned) {
            EXPECT_DOUBLE_EQ(sent.returnedMeasurementValue->toDouble(), *c.sentReturned) << c.name;
        }
        EXPECT_EQ(*sent.isReturned, c.returned > 0) << c.name;
    }
}

TEST(OfflineOrderRequest, aDebtNeedsACustomerAndTravelsWithItsAuthor) {
    OrderSnapshot order = aSale(QStringLiteral("o-1"));
    OrderDebtRecord debt;
    debt.amount = 40;
    debt.id = QStringLiteral("debt-1");
    order.debt = debt;
    EXPECT_THROW(offlineOrderRequest(dbOrderToEntity(order), true, QStringLiteral("dev")), OrderDebtWithoutCustomer);

    order.orderDetail->customerId = QStringLiteral("c-1");
    const Json body = toJson(offlineOrderRequest(dbOrderToEntity(order), true, QStringLiteral("dev")));
    const Json& sent = body["orders"][0];
    EXPECT_EQ(sent["debt"]["created_by"]["id"], "user-1");
    EXPECT_EQ(sent["return_order_id"], sent["parent_id"]);
    EXPECT_EQ(body["mac_address"], "dev");
    EXPECT_EQ(sent["created_at"], "2026-12-17T09:30:00.000Z");
}

TEST(OfflineOrderRequest, aDebtWithoutAmountStaysHomeWhileSellersAndSkippedChecksTravel) {
    OrderSnapshot order = aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"), QStringLiteral("s-1"))});
    (*order.orderDetail->orderItems)[0].sellers->front().seller = OrderSellerRecord{QStringLiteral("Dilnoza"), {}, {}, {}, {}};
    OrderDebtRecord debt;
    debt.id = QStringLiteral("debt-1");
    order.debt = debt;  // no amount
    OrderSkipFieldsRecord skip;
    skip.price = std::vector<QString>{QStringLiteral("line-p-1s-1")};
    skip.deletedCustomer = true;
    order.skipFields = skip;
    // Both rounds must map. Without an amount the debt is left out whether or not there is a
    // customer, so the round without one does not throw as the debt of 40 does above.
    for (const auto& customer : {std::optional<QString>{}, std::optional<QString>{QStringLiteral("c-1")}}) {
        order.orderDetail->customerId = customer;
        Json body;
        ASSERT_NO_THROW(body = toJson(offlineOrderRequest(dbOrderToEntity(order), false, QStringLiteral("dev"))));
        const Json& sent = body["orders"][0];
        EXPECT_FALSE(sent.contains("debt"));
        EXPECT_EQ(sent["skip_ofd"], false);
        EXPECT_EQ(sent["order_items"][0]["sellers"], Json::array({{{"seller_id", "s-1"}, {"name", "Dilnoza"}}}));
        EXPECT_EQ(sent["skip_fields_validation"]["price"], Json::array({"line-p-1s-1"}));
        EXPECT_EQ(sent["skip_fields_validation"]["deleted_customer"], true);
    }
}

// --- answers of the order-offline endpoint and what they mean for the queue ---

struct AnswerCase {
    const char* name;
    std::function<void(FakeBackOffice&)> arrange;
    std::optional<Class> failure;  // none: success
    const char* code;
    std::optional<qint64> retryAfterMs = std::nullopt;
};

// The class tells the queue what it may assume. Terminal means that the order was refused for
// good, retryable that this attempt was refused but a later one may pass, and an unknown outcome
// that the server may have taken the order although no usable verdict came back.
TEST(OrderDelivery, eachAnswerOfTheUploadGetsItsOutcomeClass) {
    const QString id = QStringLiteral("o-1");
    // Close pairs mark the borders between the classes. The back office's own 500 is a definite
    // refusal, while a gateway's 503 says nothing about what happened behind it. A plain 400 is
    // terminal, but a 400 whose body is an HTML page comes from a proxy and leaves the outcome
    // open. A `fail` verdict without errors is still a refusal, while an answer that lists no
    // order is no verdict at all.
    const std::vector<AnswerCase> cases = {
        {"accepted", [&](FakeBackOffice& s) { s.json("POST", offlinePath, offlineVerdict(id)); }, std::nullopt, ""},
        {"already stored counts as delivered",
         [&](FakeBackOffice& s) {
             // A `fail` verdict with code 20029 counts as success, because the order is already on
             // the server, as after an upload whose answer was lost; parking it would leave a
             // delivered sale marked as refused.
             s.json("POST", offlinePath, offlineVerdict(id, "fail", Json::array({{{"error_code", 20029}, {"message", "dup"}}})));
         },
         std::nullopt, ""},
        {"refused with a product error",
         [&](FakeBackOffice& s) {
             // Of the two errors the second gives the code: 20036 wins over the 1 listed first, so
             // the choice is not simply the first entry.
             s.json("POST", offlinePath,
                    offlineVerdict(id, "fail",
                                   Json::array({{{"error_code", 1}, {"message", "first"}},
                                                {{"error_code", 20036}, {"message", "archived"}, {"data", Json::array({{{"product_id", "p-1"}}})}}})));
         },
         Class::terminal, "20036"},
        {"refused without errors",
         [&](FakeBackOffice& s) { s.json("POST", offlinePath, offlineVerdict(id, "fail")); }, Class::terminal, "unknown_response"},
        {"verdict stated in the body of a 422",
         [&](FakeBackOffice& s) {
             // A verdict found in the body goes before the HTTP status: it is about this order, so
             // its own code 20036 is reported. In the next case the verdict names `o-9`, so it is
             // ignored and the status 422 becomes the code.
             s.failNext(offlinePath, 422, 1,
                        QByteArray::fromStdString(
                            offlineVerdict(id, "fail", Json::array({{{"error_code", 20036}, {"message", "x"}}})).dump()));
         },
         Class::terminal, "20036"},
        {"a 422 about another order", [&](FakeBackOffice& s) {
             s.failNext(offlinePath, 422, 1, QByteArray::fromStdString(offlineVerdict(QStringLiteral("o-9"), "fail").dump()));
         },
         Class::terminal, "422"},
        {"the back office's own server error", [&](FakeBackOffice& s) { s.failNext(offlinePath, 500); }, Class::retryable, "500"},
        {"a gateway's 503", [&](FakeBackOffice& s) { s.failNext(offlinePath, 503); }, Class::unknownOutcome, "503"},
        {"a proxy's 400 page", [&](FakeBackOffice& s) { s.failNext(offlinePath, 400, 1, "<html><h1>400 Bad Request</h1></html>"); },
         Class::unknownOutcome, "400"},
        {"too many requests honours retry-after",
         [&](FakeBackOffice& s) {
             s.route("POST", offlinePath, [](const SeenRequest&) {
                 FakeReply r = FakeReply::json({{"error", "slow down"}}, 429);
                 // The header is in seconds, the expected wait in milliseconds: 17 becomes 17'000.
                 r.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("17")));
                 return r;
             });
         },
         Class::retryable, "429", 17'000},
        {"request timeout is an unknown outcome", [&](FakeBackOffice& s) { s.failNext(offlinePath, 408); },
         Class::unknownOutcome, "408"},
        {"forbidden waits for a new sign-in", [&](FakeBackOffice& s) { s.failNext(offlinePath, 403); }, Class::retryable, "403"},
        {"unauthorized after a refused refresh",
         [&](FakeBackOffice& s) {
             // A 401 leads to a token refresh, so the refresh has to fail too for the 401 to reach
             // the outcome. It stays retryable, as a new sign-in can cure it.
             s.refreshStatus = 401;
             s.failNext(offlinePath, 401);
         },
         Class::retryable, "401"},
        {"plain client error", [&](FakeBackOffice& s) { s.failNext(offlinePath, 400); }, Class::terminal, "400"},
        {"bad JSON", [&](FakeBackOffice& s) { s.badJsonNext(offlinePath); }, Class::unknownOutcome, "unknown_response"},
        {"empty body", [&](FakeBackOffice& s) { s.route("POST", offlinePath, [](const SeenRequest&) { return FakeReply{200, {}}; }); },
         Class::unknownOutcome, "unknown_response"},
        {"answer without an order", [&](FakeBackOffice& s) { s.json("POST", offlinePath, Json{{"data", {{"orders", Json::array()}}}}); },
         Class::unknownOutcome, "unknown_response"},
        {"connection dropped after the request was sent", [&](FakeBackOffice& s) { s.dropNext(offlinePath, 5); },
         Class::unknownOutcome, "transport"},
    };
    for (const auto& c : cases) {
        DeliveryFixture f;
        const auto create = f.complete(aSale(id));
        c.arrange(f.api.server);
        const auto outcome = f.send(create);
        const auto error = errorOf(outcome);
        EXPECT_EQ(error.has_value(), c.failure.has_value()) << c.name;
        if (!error || !c.failure) continue;
        EXPECT_EQ(error->failureClass, *c.failure) << c.name << " " << error->code.toStdString();
        EXPECT_EQ(error->code.toStdString(), std::string(c.code)) << c.name;
        if (c.retryAfterMs) {
            EXPECT_EQ(error->retryAfter, std::chrono::milliseconds(*c.retryAfterMs)) << c.name;
        }
    }
}

TEST(OrderDelivery, anAnswerThatNeverComesIsAnUnknownOutcome) {
    DeliveryFixture f;
    // A client of its own with 300 ms limits keeps the test short. It bypasses the fixture's
    // client and therefore brings its own Authorization header.
    HttpClientOptions quick;
    quick.connectTimeoutMs = 300;
    quick.receiveTimeoutMs = 300;
    quick.defaultHeaders = {{"Authorization", "Bearer access-1"}};
    HttpClient client(quick);
    OrdersApiClient orders(client, f.api.urls.baseUrlFor());
    OrderOutboundRemoteDataSource remote(orders, f.logs, *f.rpc, f.session);
    const auto create = f.complete(aSale(QStringLiteral("o-1")));
    f.api.server.hangNext(offlinePath);
    const auto stored = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
    // Calls the data source directly, without the queue. A hanging server is reported as
    // `timeout`, apart from the `transport` of a dropped connection, but in the same class: in
    // both cases the order may have been stored.
    const auto result = runSync(remote.createOffline(*stored, true));
    const auto* unknown = std::get_if<OrderOfflineUnknown>(&result);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->error.failureClass, Class::unknownOutcome);
    EXPECT_EQ(unknown->error.code, QStringLiteral("timeout"));
}

TEST(OrderDelivery, aClosedCashShiftIsAnnouncedWithTheOrdersShift) {
    EngineFixture f;
    const auto create = f.complete(aSale(QStringLiteral("o-1")));
    // The verdict says `success` and still carries error 20048; the error decides, so the
    // operation ends as permanently failed instead of delivered.
    f.api.server.json("POST", offlinePath,
                      offlineVerdict(QStringLiteral("o-1"), "success", Json::array({{{"error_code", 20048}, {"message", "closed"}}})));
    f.pass();
    const auto stored = f.d.byKey(create.deduplicationKey);
    EXPECT_EQ(stored->status, Status::failedPermanent);
    EXPECT_EQ(stored->lastErrorCode, QStringLiteral("20048"));
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0].kind, OutboundEngineNotice::Kind::historyClosed);
    EXPECT_EQ(f.notices[0].cashboxHistoryId, QStringLiteral("hist-1"));
}

// --- end to end through the engine ---

TEST(OrderDelivery, aFiscalisedSaleGoesOutLogFirstAndIsConfirmedLocally) {
    EngineFixture f;
    OrderSnapshot sale = aSale(QStringLiteral("o-1"));
    sale.eposInfo = OrderEposInfoRecord{QStringLiteral("https://ofd/qr/1"), QStringLiteral("sign"), QStringLiteral("t-1"),
                                        QStringLiteral("7"), QStringLiteral("2026-12-17 14:30:00")};
    f.complete(sale);
    f.api.server.json("POST", QStringLiteral("/v1/order/add-e-pos-log"), Json{{"message", "ok"}});
    f.api.server.json("POST", offlinePath, offlineVerdict(QStringLiteral("o-1")));
    for (int i = 0; i < 3; ++i) f.pass();

    const auto& seen = f.api.server.allRequests();
    QStringList order;
    for (const auto& r : seen)
        if (r.path == offlinePath || r.path == QStringLiteral("/v1/order/add-e-pos-log")) order << r.path;
    EXPECT_EQ(order, (QStringList{QStringLiteral("/v1/order/add-e-pos-log"), offlinePath}));
    const Json body = f.api.server.requests(offlinePath).front().json();
    EXPECT_EQ(body["orders"][0]["order_id"], "o-1");
    EXPECT_EQ(body["orders"][0]["skip_ofd"], false);
    // The query asks for the verdict in the HTTP answer, which is why an upload does not depend on
    // the websocket.
    EXPECT_EQ(f.api.server.requests(offlinePath).front().query.queryItemValue(QStringLiteral("Marvo-Response-Channel")),
              QStringLiteral("HTTP"));
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
    EXPECT_FALSE(std::holds_alternative<std::monostate>(
        f.d.scalar(QStringLiteral("SELECT server_confirmed_at_ms FROM orders WHERE id = 'o-1'"))));
}

// One pass sends each operation once: a fiscalised sale is two (its fiscal log, then its order),
// a plain sale one; the back office sees every order once, and the pass says what it sent.
TEST(OrderDelivery, aPassSendsEachOperationOnceAndCountsThemByKind) {
    EngineFixture f;
    OrderSnapshot fiscalised = aSale(QStringLiteral("o-1"));
    fiscalised.eposInfo = OrderEposInfoRecord{QStringLiteral("https://ofd/qr/1"), QStringLiteral("sign"), QStringLiteral("t-1"),
                                              QStringLiteral("7"), QStringLiteral("2026-12-17 14:30:00")};
    f.complete(fiscalised);
    f.complete(aSale(QStringLiteral("o-2")));
    f.api.server.json("POST", QStringLiteral("/v1/order/add-e-pos-log"), Json{{"message", "ok"}});
    // Answers for the order named in the request, because a fixed verdict would be about the wrong
    // order for one of the two uploads.
    f.api.server.route("POST", offlinePath, [](const SeenRequest& r) {
        return FakeReply::json(offlineVerdict(QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>())));
    });

    const auto report = f.pass();
    ASSERT_TRUE(report);
    // Two operations of `o-1` and one of `o-2`. That all three are sent shows that the create of
    // `o-1`, which waits for its log to succeed, is picked up within the same pass.
    EXPECT_EQ(report->considered, 3);
    EXPECT_EQ(report->sent, 3);
    EXPECT_EQ(report->succeeded, 3);
    EXPECT_EQ(report->blocked, 0);
    EXPECT_EQ(report->sentByKind, (std::map<OutboundOperationKind, int>{{OutboundOperationKind::orderCreate, 2},
                                                                      {OutboundOperationKind::eposLogUpload, 1}}));
    EXPECT_TRUE(toString(*report).contains(QStringLiteral("considered=3 sent=3 [orderCreate=2, eposLogUpload=1] ok=3")))
        << toString(*report).toStdString();

    const auto again = f.pass();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sent, 0);
    EXPECT_TRUE(again->sentByKind.empty());

    std::map<std::string, int> received;
    for (const auto& r : f.api.server.requests(offlinePath)) {
        const Json body = r.json();
        for (const auto& order : body["orders"]) ++received[order["order_id"].get<std::string>()];
    }
    EXPECT_EQ(received, (std::map<std::string, int>{{"o-1", 1}, {"o-2", 1}}));
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v1/order/add-e-pos-log")), 1);
}

// The server changed the order since this device last saw it: the edit is refused with the server's
// order, parked, and taking the server's version settles everything the order had queued.
TEST(OrderDelivery, anEditOfAnOrderUpdatedOnlineIsParkedUntilTheServersVersionIsTaken) {
    EngineFixture f;
    f.complete(aSale(QStringLiteral("o-1"),
                     {saleLine(QStringLiteral("p-1"), QStringLiteral("seller-a")), saleLine(QStringLiteral("p-2"), QStringLiteral("seller-b"))}));
    f.api.server.json("POST", offlinePath, offlineVerdict(QStringLiteral("o-1")));
    f.pass();
    ASSERT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);

    runSync(f.intents.enqueueOrderEdit(f.session.company, QStringLiteral("o-1")));
    const Json serverOrder = {{"id", "o-1"}, {"total_price", 250}};
    auto& server = f.api.server;
    int next = 0;
    server.route("PUT", QStringLiteral("/v2/order/o-1"), [&server, &next, serverOrder](const SeenRequest&) {
        const std::string id = "edit-" + std::to_string(++next);
        // The verdict follows from the event loop after the answer with the id has been returned.
        // The timer's lambda copies `id`, because the handler's call is over when it runs.
        QTimer::singleShot(0, [&server, id, serverOrder] {
            server.push({{"status_code", 409}, {"data", serverOrder}, {"error", {{"message", "the order was updated online"}}},
                         {"correlation_id", id}});
        });
        return FakeReply::json({{"message", id}});
    });
    f.pass();

    const auto edit = f.d.byKey(QStringLiteral("order:edit:o-1"));
    EXPECT_EQ(edit->status, Status::failedPermanent);
    EXPECT_EQ(edit->lastErrorMessage, QStringLiteral("the order was updated online"));
    const Json data = Json::parse(edit->lastErrorData.value_or(QString()).toStdString());
    EXPECT_EQ(data["errors"][0]["data"], serverOrder);

    const Json sent = server.requests(QStringLiteral("/v2/order/o-1")).front().json();
    EXPECT_EQ(sent["sellers"], Json::array({"seller-a", "seller-b"}));
    EXPECT_EQ(sent["last_update"], "2026-12-17T09:00:00.000Z");
    // Compared as a point in time rather than as text, so the body may state `created_at` with
    // another offset.
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(sent["created_at"].get<std::string>()), Qt::ISODateWithMs)
                    .toUTC() == QDateTime::fromString(QStringLiteral("2026-12-17T09:30:00.000Z"), Qt::ISODateWithMs));

    runSync(f.intents.acceptServerOrder(QStringLiteral("o-1")));
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:edit:o-1"))->status, Status::cancelled);
}

// A retry of an edit whose first answer never came names the same payments.
TEST(OrderDelivery, anEditRetriedAfterAnUnknownOutcomeSendsTheSamePaymentIds) {
    DeliveryFixture f;
    // A short wait keeps the test quick: the PUT is answered with an id for which no verdict is
    // ever pushed, so both sends run into this limit.
    f.remote->verdictWait = std::chrono::milliseconds(200);
    f.complete(aSale(QStringLiteral("o-1")));
    runSync(f.intents.enqueueOrderEdit(f.session.company, QStringLiteral("o-1")));
    const auto edit = f.d.byKey(QStringLiteral("order:edit:o-1"));
    f.api.server.json("PUT", QStringLiteral("/v2/order/o-1"), {{"message", "never-answered"}});
    const auto first = errorOf(f.send(*edit));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->failureClass, Class::unknownOutcome);
    EXPECT_EQ(first->code, QStringLiteral("timeout"));
    // Sends the same queued operation again. Had the payment ids been made at sending time, the
    // second body would differ from the first, and an edit that landed unseen would be followed by
    // a seemingly new payment.
    f.send(*edit);
    const auto sent = f.api.server.requests(QStringLiteral("/v2/order/o-1"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].json()["order_payments"][0]["id"], sent[1].json()["order_payments"][0]["id"]);
}

// A delete whose earlier attempt may have landed: the server no longer knowing the order is what
// the delete was for. On a first try the same answer stays a refusal.
TEST(OrderDelivery, aDeleteRetriedAfterAnUnknownOutcomeTakesNotFoundAsDone) {
    enum class Answer { http404, verdictNotFound };
    struct Case {
        const char* name;
        bool earlierAttemptUnknown;
        Answer answer;
        bool succeeds;
    };
    const Case cases[] = {
        {"HTTP 404 after an unknown outcome", true, Answer::http404, true},
        {"a verdict of not found after an unknown outcome", true, Answer::verdictNotFound, true},
        {"HTTP 404 on the first try", false, Answer::http404, false},
    };
    const QString path = QStringLiteral("/v2/order/o-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryFixture f;
        f.complete(aSale(QStringLiteral("o-1")));
        // With the create delivered, the deletion is queued as an operation of its own; for an
        // unsent sale it would just drop the queued create.
        f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'succeeded' WHERE entity_id = 'o-1'"));
        runSync(f.intents.enqueueOrderDelete(f.session.company, QStringLiteral("o-1")));
        // Writes the row that an unanswered attempt leaves behind. The operation is read from the
        // queue again for the send below, so the delivery sees this history, on which the meaning
        // of not found depends.
        if (c.earlierAttemptUnknown)
            f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'retryWait', attempt_count = 1, backoff_attempt = 1, "
                                    "last_failure_class = 'unknownOutcome', last_error_code = 'timeout' "
                                    "WHERE deduplication_key = 'order:delete:o-1'"));
        if (c.answer == Answer::http404)
            f.api.server.failNext(path, 404, 1, R"({"error": {"message": "order not found"}})");
        else
            answerOverSocket(f.api.server, "DELETE", path, 404, nullptr, {{"message", "Order not found"}});
        const auto error = errorOf(f.send(*f.d.byKey(QStringLiteral("order:delete:o-1"))));
        EXPECT_EQ(f.api.server.hits(path), 1);
        // The same 404 is read in two ways. After an unknown outcome the earlier delete may have
        // removed the order, so the work counts as done; on a first try nothing explains the
        // absence, so it is a terminal refusal.
        EXPECT_EQ(!error, c.succeeds);
        if (error) {
            EXPECT_EQ(error->failureClass, Class::terminal);
        }
    }
}

// The back office deletes the order, but the connection drops before its answer is out. The next
// attempt learns that the server no longer knows the order, over HTTP or in its websocket verdict,
// also when an attempt in between met a passing refusal of the back office's own: the deletion is
// done, through the real engine and transport.
TEST(OrderDelivery, aDeletionWhoseAnswerIsLostIsDoneWhenTheServerNoLongerKnowsTheOrder) {
    struct Case {
        const char* name;
        int answersLost;          // DELETEs carried out whose answer never comes back (in the first pass)
        bool notFoundOverSocket;  // the back office says so in its websocket verdict, not in an HTTP 404
        bool busyOnce;            // the second attempt meets the back office's own 500
        int passes;
    };
    const Case cases[] = {
        {"the one DELETE's answer is lost, the next attempt asks again", 1, false, false, 2},
        {"every answer of the attempt is lost, the next attempt asks again", 8, false, false, 2},
        {"the answer is lost, the next attempt's verdict over the websocket says not found", 1, true, false, 2},
        {"the answer is lost, the back office is busy once, then not found over HTTP", 1, false, true, 3},
        {"the answer is lost, the back office is busy once, then not found over the websocket", 1, true, true, 3},
    };
    const QString path = QStringLiteral("/v2/order/o-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.complete(aSale(QStringLiteral("o-1")));
        f.api.server.json("POST", offlinePath, offlineVerdict(QStringLiteral("o-1")));
        f.pass();
        ASSERT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
        auto held = std::make_shared<bool>(true);  // the server holds the order
        auto corr = std::make_shared<int>(0);
        f.api.server.route("DELETE", path, [&f, held, corr, overSocket = c.notFoundOverSocket](const SeenRequest&) {
            const std::string id = "delete-" + std::to_string(++*corr);
            // Once the order is gone, the HTTP form refuses at once and gives no id to wait for.
            // The websocket form first answers the request normally with an id and then pushes the
            // 404 under it.
            if (!*held && !overSocket)
                return FakeReply::json({{"error", {{"message", "order not found"}, {"code", "404"}}}}, 404);
            Json verdict = {{"status_code", 200}, {"data", nullptr}, {"error", nullptr}, {"correlation_id", id}};
            if (!*held) {
                verdict["status_code"] = 404;
                verdict["error"] = {{"message", "Order not found"}};
            }
            *held = false;
            QTimer::singleShot(0, [&f, verdict] { f.api.server.push(verdict); });
            return FakeReply::json({{"message", id}});
        });
        // The handler still runs and the deletion takes effect, but the client never learns the id
        // it would need to match the verdict.
        f.api.server.dropAnswerNext(path, c.answersLost);
        runSync(f.intents.enqueueOrderDelete(f.session.company, QStringLiteral("o-1")));
        for (int i = 0; i < c.passes; ++i) {
            // The first pass meets the lost answers. Before each later one the remaining faults
            // are cleared, so that with eight ordered the leftover ones cannot hit the retry, and
            // the clock moves two minutes to make the retry due.
            if (i > 0) {
                f.api.server.clearFaults(path);
                // The 500 is a definite, retryable refusal that comes after the unknown outcome.
                // The third pass must still take not found as done, so the memory of the earlier
                // unknown outcome has to outlast this newer failure.
                if (i == 1 && c.busyOnce) f.api.server.failNext(path, 500, 1, R"({"error": {"message": "internal error"}})");
                f.time.advance(std::chrono::minutes(2));
            }
            f.pass();
        }
        const auto deletion = f.d.byKey(QStringLiteral("order:delete:o-1"));
        ASSERT_TRUE(deletion);
        EXPECT_EQ(deletion->status, Status::succeeded)
            << deletion->lastErrorCode.value_or(QString()).toStdString() << " "
            << deletion->lastErrorMessage.value_or(QString()).toStdString();
        // Two passes must mean two hits even with eight dropped answers in store: the transport
        // may not repeat a DELETE by itself within an attempt.
        EXPECT_EQ(f.api.server.hits(path), c.passes) << "one DELETE an attempt";
        EXPECT_FALSE(*held);
    }
}

// The websocket is refused while the REST side answers. An older edit, which needs the socket,
// waits; the sales made meanwhile, plain HTTP, all reach the server within one probe interval.
TEST(OrderDelivery, salesGoOutOverHttpWhileAnOlderEditWaitsForTheWebsocket) {
    EngineFixture f;
    f.api.server.route("POST", offlinePath, [](const SeenRequest& r) {
        return FakeReply::json(offlineVerdict(QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>())));
    });
    f.complete(aSale(QStringLiteral("o-old")));
    f.pass();
    ASSERT_EQ(f.d.byKey(QStringLiteral("order:create:o-old"))->status, Status::succeeded);
    runSync(f.intents.enqueueOrderEdit(f.session.company, QStringLiteral("o-old")));

    // About a billion refusals, more than the test can use up, so the socket stays down after the
    // drop.
    f.api.server.rejectWebsocket = 1 << 30;
    f.api.server.dropWebsocketClients();
    f.reachability.online = false;  // the socket's service stops waiting for a connection at once
    ASSERT_TRUE(waitUntil([&] { return !f.socket.isConnected(); }));
    QStringList sales;
    for (int i = 1; i <= 5; ++i) {
        sales << QStringLiteral("o-%1").arg(i);
        f.complete(aSale(sales.back()));
    }
    auto received = [&] {
        QStringList ids;
        for (const auto& r : f.api.server.requests(offlinePath)) {
            const Json body = r.json();
            for (const auto& order : body.at("orders")) ids << QString::fromStdString(order.at("order_id").get<std::string>());
        }
        return ids;
    };
    // The engine's work can continue from the event loop, so one idle reading may fall between two
    // steps. Idle has to be seen three times in a row with a 10 ms wait before each reading; a
    // busy reading starts the count again.
    auto settle = [&] {
        for (int quiet = 0; quiet < 3;) {
            f.time.flush();
            waitUntil([&] { return f.engine->isIdle(); }, 20'000);
            waitUntil([] { return false; }, 10);
            quiet = f.engine->isIdle() ? quiet + 1 : 0;
        }
    };

    runSync(f.engine->start());
    settle();
    const OutboundSyncEngine::Settings settings;
    // Steps by heartbeats for at most about one probe interval. The target is 6 uploads, the 5
    // sales plus the earlier `o-old`; if the waiting edit held up the sales, the time would run
    // out and the checks below would fail.
    for (qint64 waited = 0; waited < settings.offlineProbe.count() && received().size() < 1 + sales.size();
         waited += settings.heartbeat.count()) {
        f.time.advance(settings.heartbeat);
        settle();
    }

    for (const auto& sale : sales) {
        EXPECT_TRUE(received().contains(sale)) << sale.toStdString();
        EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:") + sale)->status, Status::succeeded) << sale.toStdString();
    }
    const auto edit = f.d.byKey(QStringLiteral("order:edit:o-old"));
    // Waiting for the socket costs the edit nothing: no attempt is counted and no PUT reached the
    // server.
    EXPECT_EQ(edit->status, Status::pending);
    EXPECT_EQ(edit->attemptCount, 0);
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/order/o-old")), 0);
}

TEST(OrderDelivery, aCreateWhoseOrderMovedOnIsRefusedUnlessAnEditCarriesTheChange) {
    DeliveryFixture f;
    const auto create = f.complete(aSale(QStringLiteral("o-1")));
    // Moves the order on without telling the queue: the create was filed at another revision, and
    // no edit exists to carry the difference.
    f.d.exec(QStringLiteral("UPDATE orders SET local_revision = 5 WHERE id = 'o-1'"), {QStringLiteral("orders")});
    const auto refused = runSync(f.orderDelivery->validate(create));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, QStringLiteral("revision_mismatch"));

    // With an edit queued the mismatch is acceptable, since the edit brings the later state after
    // the create, so validation gives no error.
    runSync(f.intents.enqueueOrderEdit(f.session.company, QStringLiteral("o-1")));
    EXPECT_FALSE(runSync(f.orderDelivery->validate(create)));

    // The edit is still queued here, yet a missing order is refused: there is nothing left to
    // build the body from.
    f.d.exec(QStringLiteral("DELETE FROM orders WHERE id = 'o-1'"), {QStringLiteral("orders")});
    EXPECT_EQ(runSync(f.orderDelivery->validate(create))->code, QStringLiteral("dangling_source"));
}

TEST(OrderIntents, deletingAnUnsentSaleDropsItsOperationsAndARefusedOneIsAbandoned) {
    DeliveryFixture f;
    f.complete(aSale(QStringLiteral("o-1")));
    // The server never saw `o-1`, so its create is removed from the table, not just cancelled, and
    // no delete is queued: the count is 0.
    runSync(f.intents.enqueueOrderDelete(f.session.company, QStringLiteral("o-1")));
    EXPECT_EQ(f.d.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")), 0);

    f.complete(aSale(QStringLiteral("o-2")));
    // After a terminal refusal the server has no order to delete either, but the attempted create
    // stays in the table as cancelled.
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'failedPermanent', attempt_count = 1, "
                            "last_failure_class = 'terminal' WHERE entity_id = 'o-2'"));
    runSync(f.intents.enqueueOrderDelete(f.session.company, QStringLiteral("o-2")));
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-2"))->status, Status::cancelled);
    EXPECT_FALSE(f.d.byKey(QStringLiteral("order:delete:o-2")));

    f.complete(aSale(QStringLiteral("o-3")));
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'succeeded' WHERE entity_id = 'o-3'"));
    runSync(f.intents.enqueueOrderDelete(f.session.company, QStringLiteral("o-3")));
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:delete:o-3"))->status, Status::pending);
}

TEST(OrderIntents, takingTheServersOrderIsRefusedWhileARequestMayBeInFlight) {
    DeliveryFixture f;
    f.complete(aSale(QStringLiteral("o-1")));
    // An attempt with an unknown outcome may yet prove to have stored the order. Taking the
    // server's version would settle the create regardless, so the call throws and leaves its row
    // as it was.
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'retryWait', attempt_count = 1, "
                            "last_failure_class = 'unknownOutcome' WHERE entity_id = 'o-1'"));
    EXPECT_THROW(runSync(f.intents.acceptServerOrder(QStringLiteral("o-1"))), std::logic_error);
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::retryWait);
}

}  // namespace
}  // namespace marvo::test
