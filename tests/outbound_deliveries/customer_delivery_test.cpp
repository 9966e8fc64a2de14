#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/database_sqlite/daos/customer_dao.h"
#include "delivery_fixture.h"

namespace marvo::test::customer_delivery_test {
namespace {

using Status = OutboundOperationStatus;
using Class = OutboundFailureClass;
const QString customerPath = QStringLiteral("/v1/customer");

std::optional<CustomerSnapshot> storedCustomer(DeliveryFixture& f, const QString& id) {
    return runSync(f.d.db->dao<CustomerDao>().find(id));
}

TEST(CustomerIntents, aNewCustomerIsStoredWithItsCreateUnlessItsPhoneIsTaken) {
    DeliveryFixture f;
    runSync(f.d.db->dao<CustomerDao>().put(aCustomer(QStringLiteral("c-old"), {QStringLiteral("998 90 123-45-67")}, 1)));
    CustomerSnapshot gone = aCustomer(QStringLiteral("c-gone"), {QStringLiteral("998901112233")}, 1);
    gone.deletedAt = 5;
    runSync(f.d.db->dao<CustomerDao>().put(gone));

    const auto dup = runSync(f.intents.createOfflineCustomer(f.session.company,
                                                             aCustomer(QStringLiteral("c-1"), {QStringLiteral("+998 (90) 1234567")})));
    EXPECT_EQ(dup, QStringLiteral("c-old"));
    EXPECT_FALSE(storedCustomer(f, QStringLiteral("c-1")));
    EXPECT_FALSE(f.d.byKey(QStringLiteral("customer:create:c-1")));

    // A deleted customer's phone is free again; a customer without phones is never a duplicate.
    for (const auto& [id, phones] : std::vector<std::pair<QString, QStringList>>{
             {QStringLiteral("c-2"), {QStringLiteral("998-90-111-22-33")}}, {QStringLiteral("c-3"), {QStringLiteral("n/a")}}}) {
        EXPECT_FALSE(runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(id, phones, 99))));
        const auto stored = storedCustomer(f, id);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->serverConfirmedAtMs);  // the server does not know it yet
        const auto op = f.d.byKey(QStringLiteral("customer:create:") + id);
        ASSERT_TRUE(op);
        EXPECT_EQ(op->shopId, QStringLiteral("shop-1"));
        EXPECT_EQ(op->userId, QStringLiteral("user-1"));
    }
}

TEST(CustomerIntents, aFailingQueueWriteRollsTheCustomerBackToo) {
    DeliveryFixture f;
    f.d.exec(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON outbound_operations "
                            "BEGIN SELECT RAISE(ABORT, 'queue refused'); END;"));
    EXPECT_THROW(runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {}))), std::exception);
    EXPECT_FALSE(storedCustomer(f, QStringLiteral("c-1")));
}

// The websocket verdict on a creation and what it means.
TEST(CustomerDelivery, eachVerdictOfTheCreationGetsItsOutcome) {
    struct Case {
        const char* name;
        int status;
        Json data;
        Json error;
        std::optional<Class> failure;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"confirmed", 200, {{"id", "c-1"}}, nullptr, std::nullopt, ""},
        {"phone conflict as a number", 400, {{"error_code", 1002}, {"id", "c-srv"}}, {{"message", "conflict"}}, Class::terminal, "1002"},
        {"phone conflict as a text", 400, {{"error_code", "1002"}, {"id", "c-srv"}}, {{"message", "conflict"}}, Class::terminal, "1002"},
        {"phone conflict named in the message", 400, nullptr, {{"message", "Phone dup: +998901234567"}}, Class::terminal, "1002"},
        {"other refusal", 400, {{"error_code", 7}}, {{"message", "name too long"}}, Class::terminal, "unknown_response"},
        // The server already holds this very customer (an earlier send landed): the create is done.
        {"phone conflict naming this customer", 400, {{"error_code", 1002}, {"id", "c-1"}}, {{"message", "conflict"}}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        DeliveryFixture f;
        runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("1")})));
        answerOverSocket(f.api.server, "POST", customerPath, c.status, c.data, c.error);
        const auto op = f.d.byKey(QStringLiteral("customer:create:c-1"));
        const auto outcome = runSync(f.customerDelivery->send(*op));
        const auto* failed = std::get_if<OutboundFailed>(&outcome.result);
        EXPECT_EQ(failed != nullptr, c.failure.has_value()) << c.name;
        if (!failed || !c.failure) continue;
        EXPECT_EQ(failed->error.failureClass, *c.failure) << c.name;
        EXPECT_EQ(failed->error.code.toStdString(), std::string(c.code)) << c.name;
    }
}

TEST(CustomerDelivery, theCreationCarriesTheCustomerAndANullShopWhenItHasNone) {
    DeliveryFixture f;
    CustomerSnapshot c = aCustomer(QStringLiteral("c-1"), {QStringLiteral("+998 90 1234567")});
    c.registeredShop.reset();
    runSync(f.intents.createOfflineCustomer(f.session.company, c));
    answerOverSocket(f.api.server, "POST", customerPath, 200);
    runSync(f.customerDelivery->send(*f.d.byKey(QStringLiteral("customer:create:c-1"))));
    const Json body = f.api.server.requests(customerPath).front().json();
    EXPECT_EQ(body["id"], "c-1");
    EXPECT_EQ(body["phone_numbers"], Json::array({"+998 90 1234567"}));
    EXPECT_TRUE(body["shop_id"].is_null());
    EXPECT_TRUE(body["registered_shop"]["id"].is_null());
}

// End to end: the customer goes first, the sale that names it follows, both are confirmed locally.
TEST(CustomerDelivery, aSaleWithANewCustomerIsSentAfterTheCustomer) {
    EngineFixture f;
    runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("555")})));
    f.complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-1")));
    answerOverSocket(f.api.server, "POST", customerPath, 200);
    f.api.server.json("POST", QStringLiteral("/v2/order-offline"), offlineVerdict(QStringLiteral("o-1")));
    for (int i = 0; i < 3; ++i) f.pass();

    QStringList paths;
    for (const auto& r : f.api.server.allRequests())
        if (r.path == customerPath || r.path == QStringLiteral("/v2/order-offline")) paths << r.path;
    EXPECT_EQ(paths, (QStringList{customerPath, QStringLiteral("/v2/order-offline")}));
    EXPECT_TRUE(storedCustomer(f, QStringLiteral("c-1"))->serverConfirmedAtMs);
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
}

// A creation whose outcome the till could not learn is looked for on the server (by its id) before
// it is sent again: a customer the server holds is never posted twice, one it lacks goes out again,
// a look-up that fails sends nothing, and after a definite refusal the creation simply goes again.
TEST(CustomerDelivery, aCreationThatMayHaveLandedIsLookedForBeforeItIsSentAgain) {
    enum class First { answeredWithoutCorrelationId, verdictNeverComes, refusedForSure, timedOutBeforeCarriedOut };
    struct Case {
        const char* name;
        First first;
        int failingLookups;
        int passes;
        int posts;    // POST requests the server saw
        int lookups;  // look-ups it saw
    };
    const Case cases[] = {
        {"accepted without a correlation id", First::answeredWithoutCorrelationId, 0, 2, 1, 1},
        {"accepted, its verdict never comes", First::verdictNeverComes, 0, 2, 1, 1},
        {"the look-up fails once: nothing is sent until it tells", First::answeredWithoutCorrelationId, 1, 3, 1, 2},
        {"refused for sure: sent again without a look-up", First::refusedForSure, 0, 2, 2, 0},
        {"timed out before the server kept it: looked for, then sent again", First::timedOutBeforeCarriedOut, 0, 2, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.customerDelivery->verdictWait = std::chrono::milliseconds(300);
        runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("555")})));
        // The back office's customers: a creation is kept once per id.
        auto held = std::make_shared<std::vector<Json>>();
        auto posts = std::make_shared<int>(0);
        f.api.server.route("POST", customerPath, [&f, held, posts, first = c.first](const SeenRequest& r) {
            const Json body = r.json();
            if (std::none_of(held->begin(), held->end(), [&](const Json& k) { return k["id"] == body["id"]; }))
                held->push_back(body);
            if (++*posts == 1 && first == First::answeredWithoutCorrelationId) return FakeReply::json({{"id", body["id"]}});
            if (*posts == 1 && first == First::verdictNeverComes) return FakeReply::json({{"message", "never-answered"}});
            const std::string id = "customer-" + std::to_string(*posts);
            QTimer::singleShot(0, [&f, id, body] {
                f.api.server.push({{"status_code", 200}, {"data", body}, {"error", nullptr}, {"correlation_id", id}});
            });
            return FakeReply::json({{"message", id}});
        });
        f.api.server.route("GET", customerPath, [held](const SeenRequest&) {
            return FakeReply::json({{"count", held->size()}, {"customers", *held}});
        });
        if (c.first == First::refusedForSure) f.api.server.failNext(customerPath, 500);
        if (c.first == First::timedOutBeforeCarriedOut) f.api.server.failNext(customerPath, 408);
        for (int i = 0; i < c.passes; ++i) {
            if (i == 1 && c.failingLookups > 0) f.api.server.failNext(customerPath, 503, c.failingLookups);
            if (i > 0) f.time.advance(std::chrono::minutes(2));
            f.pass();
        }
        // Every request the server saw, the refused ones too.
        int posted = 0, looked = 0;
        for (const auto& r : f.api.server.requests(customerPath)) (r.method == "POST" ? posted : looked) += 1;
        EXPECT_EQ(posted, c.posts);
        EXPECT_EQ(looked, c.lookups);
        EXPECT_EQ(held->size(), 1u) << "one card on the server";
        const auto op = f.d.byKey(QStringLiteral("customer:create:c-1"));
        EXPECT_EQ(op->status, Status::succeeded) << op->lastErrorCode.value_or(QString()).toStdString() << " "
                                                 << op->lastErrorMessage.value_or(QString()).toStdString();
    }
}

// A large company changes more customers in a day than a few pages hold: the look-up of a creation
// whose answer was lost reads the customers changed since the day before to the end, wherever the
// server lists this one among them, and the sale that names it follows.
TEST(CustomerDelivery, aCreationWhoseAnswerWasLostIsFoundHoweverManyCustomersChangedMeanwhile) {
    struct Case {
        int others;  // customers the back office changed in the window, listed before this one
        int pages;   // pages of the look-up
    };
    const Case cases[] = {{100, 1}, {9'000, 19}, {12'000, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.others);
        EngineFixture f;
        runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("555")})));
        f.complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-1")));
        auto listed = std::make_shared<std::vector<Json>>();
        listed->reserve(std::size_t(c.others) + 1);
        for (int i = 0; i < c.others; ++i) listed->push_back({{"id", "other-" + std::to_string(i)}});
        // The card is kept, but the answer carries no correlation id: the till cannot tell.
        f.api.server.route("POST", customerPath, [listed](const SeenRequest& r) {
            listed->push_back(r.json());
            return FakeReply::json({{"id", r.json()["id"]}});
        });
        f.api.server.route("GET", customerPath, [listed](const SeenRequest& r) {
            const auto page = std::size_t(r.query.queryItemValue(QStringLiteral("page")).toLongLong());
            const auto limit = std::size_t(r.query.queryItemValue(QStringLiteral("limit")).toLongLong());
            const std::size_t from = std::min(listed->size(), (page - 1) * limit);
            const std::size_t to = std::min(listed->size(), from + limit);
            Json slice = Json::array();
            for (std::size_t i = from; i < to; ++i) slice.push_back((*listed)[i]);
            return FakeReply::json({{"count", listed->size()}, {"customers", slice}});
        });
        f.api.server.json("POST", QStringLiteral("/v2/order-offline"), offlineVerdict(QStringLiteral("o-1")));
        f.pass();
        for (int i = 0; i < 3; ++i) {
            f.time.advance(std::chrono::minutes(2));
            f.pass();
        }
        int posted = 0, looked = 0;
        for (const auto& r : f.api.server.requests(customerPath)) (r.method == "POST" ? posted : looked) += 1;
        const auto op = f.d.byKey(QStringLiteral("customer:create:c-1"));
        EXPECT_EQ(op->status, Status::succeeded) << op->lastErrorCode.value_or(QString()).toStdString();
        EXPECT_EQ(posted, 1) << "never a second card";
        EXPECT_EQ(looked, c.pages);
        EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
        EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/order-offline")), 1);
    }
}

// A server that leaves out the page number answers its first page again and again: the look-up
// says it could not finish, and nothing is sent.
TEST(CustomerDelivery, aLookUpThatMakesNoHeadwayEndsWithoutSending) {
    EngineFixture f;
    runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("555")})));
    Json first = Json::array();
    for (int i = 0; i < 500; ++i) first.push_back({{"id", "other-" + std::to_string(i)}});
    f.api.server.route("POST", customerPath, [](const SeenRequest& r) { return FakeReply::json({{"id", r.json()["id"]}}); });
    f.api.server.json("GET", customerPath, {{"customers", first}});
    f.pass();
    f.time.advance(std::chrono::minutes(2));
    f.pass();
    const auto op = f.d.byKey(QStringLiteral("customer:create:c-1"));
    EXPECT_EQ(op->status, Status::retryWait);
    EXPECT_EQ(op->lastErrorCode, QStringLiteral("lookup_incomplete"));
    EXPECT_EQ(op->lastFailureClass, Class::unknownOutcome);
    int posted = 0, looked = 0;
    for (const auto& r : f.api.server.requests(customerPath)) (r.method == "POST" ? posted : looked) += 1;
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(looked, 2);
}

// The back office lists the window in its own way: by fewer customers than asked, under a count
// of something else, the same page for every page number, or pages that overlap because the list
// moves as it is read. The look-up reads a short page as the list's end only when the next page
// is empty, ends within its page bound, and sends a creation again only when it saw the whole
// window without this customer: never a second card.
TEST(CustomerDelivery, theLookUpOfACreationInDoubtReadsTheWholeWindowOrSendsNothing) {
    enum class Listing { pagesOf100, lyingCount, repeating, sliding, endless };
    struct Case {
        const char* name;
        Listing listing;
        int others;    // customers listed before this one; -1: this one is not listed at all
        int maxGets;   // the most pages the look-up may ask for
        Status status;
        const char* code;
    };
    const int bound = CustomerOutboundRepositoryImpl::lookupPageLimit;
    const Case cases[] = {
        {"pages of 100: found on the third", Listing::pagesOf100, 250, 3, Status::succeeded, ""},
        {"pages of 100, not held: read to the empty page, then sent", Listing::pagesOf100, -1, 4, Status::succeeded, ""},
        {"a count of something else: read on past it", Listing::lyingCount, 1'200, 3, Status::succeeded, ""},
        {"the same page for every page number", Listing::repeating, 250, 2, Status::retryWait, "lookup_incomplete"},
        {"pages that overlap as the list moves", Listing::sliding, 1'000, 2, Status::retryWait, "lookup_incomplete"},
        {"more pages than a look-up reads", Listing::endless, -1, bound, Status::retryWait, "lookup_incomplete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {})));
        // The card is kept, but the answer carries no correlation id: the till cannot tell. The
        // first card goes where the case lists this customer; a second one would be posts=2.
        auto posts = std::make_shared<int>(0);
        auto kept = std::make_shared<bool>(false);
        f.api.server.route("POST", customerPath, [&f, posts, kept, listed = c.others >= 0](const SeenRequest& r) {
            const Json body = r.json();
            if (++*posts == 1) {
                *kept = listed;
                return FakeReply::json({{"id", body["id"]}});
            }
            const std::string id = "customer-" + std::to_string(*posts);
            QTimer::singleShot(0, [&f, id, body] {
                f.api.server.push({{"status_code", 200}, {"data", body}, {"error", nullptr}, {"correlation_id", id}});
            });
            return FakeReply::json({{"message", id}});
        });
        f.api.server.route("GET", customerPath, [c, kept](const SeenRequest& r) {
            const auto page = r.query.queryItemValue(QStringLiteral("page")).toLongLong();
            const auto asked = r.query.queryItemValue(QStringLiteral("limit")).toLongLong();
            const qint64 limit = c.listing == Listing::pagesOf100 || c.listing == Listing::repeating ? 100 : asked;
            // The rows of the page by their place in the list: this customer after the others.
            qint64 from = (page - 1) * limit;
            if (c.listing == Listing::repeating) from = 0;
            if (c.listing == Listing::sliding) from = page - 1;  // one new customer a page
            const qint64 length = c.listing == Listing::endless ? qint64(bound + 5) * limit
                                  : c.others >= 0 && *kept  ? c.others + 1
                                                            : std::max(c.others, 0) + 150;
            Json rows = Json::array();
            for (qint64 i = from; i < std::min(length, from + limit); ++i)
                rows.push_back({{"id", c.others >= 0 && *kept && i == c.others ? std::string("c-1") : "other-" + std::to_string(i)}});
            const qint64 count = c.listing == Listing::lyingCount ? 40 : length;
            return FakeReply::json({{"count", count}, {"customers", rows}});
        });
        f.pass();
        f.time.advance(std::chrono::minutes(2));
        f.pass();
        int posted = 0, looked = 0;
        for (const auto& r : f.api.server.requests(customerPath)) (r.method == "POST" ? posted : looked) += 1;
        const auto op = f.d.byKey(QStringLiteral("customer:create:c-1"));
        EXPECT_EQ(op->status, c.status) << op->lastErrorMessage.value_or(QString()).toStdString();
        if (c.status != Status::succeeded) EXPECT_EQ(op->lastErrorCode.value_or(QString()).toStdString(), std::string(c.code));
        // A customer not held is sent once more; one held never is.
        EXPECT_EQ(posted, c.others < 0 && c.listing != Listing::endless ? 2 : 1) << "POSTs the server received";
        EXPECT_LE(looked, c.maxGets);
        EXPECT_GE(looked, 1);
    }
}

struct ConflictCase : EngineFixture {
    ConflictCase() {
        runSync(d.db->dao<CustomerDao>().put(aCustomer(QStringLiteral("c-srv"), {QStringLiteral("998901234567")}, 1000)));
        // Stored before the server copy arrived, so the local check did not see the duplicate.
        runSync(d.db->dao<CustomerDao>().put(aCustomer(QStringLiteral("c-loc"), {QStringLiteral("+998 90 123 45 67")})));
        d.exec(QStringLiteral("UPDATE customers SET server_confirmed_at_ms = NULL WHERE id = 'c-loc'"),
               {QStringLiteral("customers")});
        OutboundOperation op = intents.factory().customerCreate(session.company, QStringLiteral("c-loc"), session.device,
                                                                QStringLiteral("shop-1"), QStringLiteral("user-1"));
        runSync(d.queue().appendAll({OutboundOperationRecordMapper::toRecord(op)}));
        operationId = op.operationId;
        complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-loc")));
        answerOverSocket(api.server, "POST", customerPath, 400, {{"error_code", 1002}}, {{"message", "customer with this phone exists"}});
        api.server.json("POST", QStringLiteral("/v2/order-offline"), offlineVerdict(QStringLiteral("o-1")));
        pass();
    }
    QString operationId;
};

TEST(CustomerConflicts, acceptingTheServersCustomerRepointsTheSaleAndLetsItGo) {
    ConflictCase f;
    const auto parked = f.d.byKey(QStringLiteral("customer:create:c-loc"));
    ASSERT_EQ(parked->status, Status::failedPermanent);
    EXPECT_EQ(parked->lastErrorCode, QStringLiteral("1002"));
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/order-offline")), 0);  // the sale waits for the decision

    const auto offer = runSync(f.customerDelivery->conflictOffer(*parked));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->serverCustomerId, QStringLiteral("c-srv"));  // found by phone
    EXPECT_TRUE(offer->serverCustomerKnownLocally);
    EXPECT_TRUE(offer->canDetach);

    runSync(f.engine->resolveCustomerConflict(f.operationId, CustomerConflictResolution::acceptServerCustomer));
    EXPECT_FALSE(storedCustomer(f, QStringLiteral("c-loc")));
    const auto order = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
    EXPECT_EQ(order->orderDetail->customerId, QStringLiteral("c-srv"));
    f.pass();
    f.pass();
    ASSERT_EQ(f.api.server.hits(QStringLiteral("/v2/order-offline")), 1);
    EXPECT_EQ(f.api.server.requests(QStringLiteral("/v2/order-offline")).front().json()["orders"][0]["customer_id"], "c-srv");
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
}

TEST(CustomerConflicts, detachingIsRefusedForASaleOnCreditAndOtherwiseFreesTheSale) {
    ConflictCase f;
    OrderSnapshot onCredit = *runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
    OrderDebtRecord debt;
    debt.amount = 30;
    onCredit.debt = debt;
    runSync(f.d.db->dao<OrderDao>().put(onCredit));
    runSync(f.engine->resolveCustomerConflict(f.operationId, CustomerConflictResolution::detachFromTransactions));
    EXPECT_EQ(f.d.byKey(QStringLiteral("customer:create:c-loc"))->status, Status::failedPermanent);
    EXPECT_TRUE(storedCustomer(f, QStringLiteral("c-loc")));

    onCredit.debt.reset();
    runSync(f.d.db->dao<OrderDao>().put(onCredit));
    runSync(f.engine->resolveCustomerConflict(f.operationId, CustomerConflictResolution::detachFromTransactions));
    EXPECT_EQ(f.d.byKey(QStringLiteral("customer:create:c-loc"))->status, Status::cancelled);
    const auto order = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
    EXPECT_FALSE(order->orderDetail->customerId);
    const auto create = f.d.byKey(QStringLiteral("order:create:o-1"));
    EXPECT_TRUE(create->dependencies.empty());
    EXPECT_EQ(create->sourceRevision, order->localRevision);  // still passes the revision check
    f.pass();
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
}

}  // namespace
}  // namespace marvo::test::customer_delivery_test
