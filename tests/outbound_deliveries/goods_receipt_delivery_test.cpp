/*
 * Checks that a goods receipt accepted on the till reaches the import endpoint, is booked there
 * under one key, and ends in the right queue state. A small fake of the endpoint keeps one verdict
 * per idempotency key and counts bookings. The fixture writes a two-line draft, accepts it and
 * queues its delivery; each delivery test then runs passes and compares the queue row with what
 * the server saw. Time moves only when a test advances it, so a retry needs an advance before the
 * next pass. The last test covers queueing itself: dependencies, revision and repeated calls.
 */
#include <gtest/gtest.h>

#include <map>

#include "delivery_fixture.h"
#include "outbound/outbound_test_support.h"

namespace marvo::test {
namespace {

using Status = OutboundOperationStatus;
using Class = OutboundFailureClass;

// The import endpoint as the back office runs it for receipts: a key takes effect once (the stock
// is booked), a repeat gets the first verdict back, and the kept verdict can be asked for.
struct ReceiptServer {
    std::map<QString, Json> verdicts;
    std::map<QString, int> effects;
    // Called for each line with its position in the products array. A null result accepts the
    // line, and with no function set all lines are accepted.
    std::function<Json(const Json& line, int index)> refuse;
    bool loseFirstAnswer = false;  // the first effect's answer names no verdict and no correlation id

    void install(FakeBackOffice& server) {
        server.route("POST", importPath, [this](const SeenRequest& r) {
            const QString key = QString::fromUtf8(r.header("Idempotency-Key"));
            if (key.isEmpty()) return FakeReply::json({{"error", {{"message", "idempotency key missing"}}}}, 400);
            // A repeat leaves here, before the counter below, so effects[key] stays at 1 however
            // often the key arrives.
            if (const auto kept = verdicts.find(key); kept != verdicts.end()) return FakeReply::json(kept->second);
            ++effects[key];
            Json errors = Json::array();
            const Json body = r.json();
            int i = 0;
            for (const auto& line : body["products"]) {
                Json error = refuse ? refuse(line, i) : Json();
                if (!error.is_null()) {
                    // The position is filled in here, so a refuse function only supplies the code
                    // and the message.
                    error["line"] = i;
                    errors.push_back(error);
                }
                ++i;
            }
            // One refused line is enough for 422: with two lines and one refusal, errors holds one
            // entry and the whole receipt counts as refused.
            Json verdict = {{"data", {{"products", Json::array()}, {"errors", errors}}}, {"status_code", errors.empty() ? 200 : 422}};
            // Kept before the answer can be lost, otherwise the later look-up would answer 404 for
            // stock that is already booked.
            verdicts[key] = verdict;
            if (loseFirstAnswer) {
                // Clears itself, so only one answer is lost and later requests get the full
                // verdict.
                loseFirstAnswer = false;
                return FakeReply::json({{"status_code", 200}});
            }
            return FakeReply::json(verdict);
        });
        server.route("GET", QStringLiteral("/v2/product-import/outcome"), [this](const SeenRequest& r) {
            const auto kept = verdicts.find(r.query.queryItemValue(QStringLiteral("idempotency_key")));
            // The 404 tells the delivery that the key never took effect, which is what permits
            // sending the receipt again.
            if (kept == verdicts.end()) return FakeReply::json({{"error", "unknown key"}}, 404);
            return FakeReply::json(kept->second);
        });
    }
};

struct ReceiptFixture : EngineFixture {
    ReceiptServer backOffice;
    ReceiptFixture() { backOffice.install(api.server); }

    // An accepted receipt of two lines, its delivery queued.
    OutboundOperation acceptReceipt(const QString& id) {
        // The steps must run in this order: lines go into an open draft, and the intent is queued
        // from the accepted document. The second line is given no prices, which the body check
        // relies on. The returned operation is a copy taken before any pass, so tests read the row
        // again to see its new status.
        auto& imports = d.db->dao<ProductImportDao>();
        runSync(imports.createDraft(header(id, session.company)));
        EXPECT_TRUE(runSync(imports.addToLine(line(id, QStringLiteral("p-a"), 3, 10.0, 15.0), at(1))));
        EXPECT_TRUE(runSync(imports.addToLine(line(id, QStringLiteral("p-b"), 2), at(1))));
        EXPECT_TRUE(runSync(imports.acceptDraft(id, at(2))));
        runSync(intents.productImportAccepted(id));
        return *d.byKey(QStringLiteral("product-import:accept:") + id);
    }
};

TEST(GoodsReceiptDelivery, anAcceptedReceiptIsBookedOnceUnderItsKey) {
    ReceiptFixture f;
    const auto op = f.acceptReceipt(QStringLiteral("r-1"));
    f.pass();
    EXPECT_EQ(f.d.byKey(op.deduplicationKey)->status, Status::succeeded);
    const auto sent = f.api.server.requests(importPath);
    ASSERT_EQ(sent.size(), 1u);
    // The idempotency key is the operation id, not the deduplication key, so each attempt of the
    // same operation carries the same key.
    EXPECT_EQ(sent[0].header("Idempotency-Key"), op.operationId.toUtf8());
    const Json body = sent[0].json();
    EXPECT_EQ(body["shop_id"], "shop-1");
    ASSERT_EQ(body["products"].size(), 2u);
    EXPECT_EQ(body["products"][0]["operation"], "attach");
    EXPECT_EQ(body["products"][0]["measurement_value"], 3);
    EXPECT_EQ(body["products"][0]["sku"], "SKU-p-a");  // the product is not stored here: the line's values
    // The second line was added without prices, so the field is left out instead of being sent as
    // zero or null.
    EXPECT_FALSE(body["products"][1].contains("supply_price"));
    // Success must also stamp the receipt itself; monostate here would mean the column is still
    // NULL.
    EXPECT_FALSE(std::holds_alternative<std::monostate>(
        f.d.scalar(QStringLiteral("SELECT server_confirmed_at_ms FROM product_imports WHERE id = 'r-1'"))));
}

TEST(GoodsReceiptDelivery, refusedLinesParkTheReceiptWithTheFirstRefusal) {
    ReceiptFixture f;
    // Both lines are refused with different codes, 135 and 152, so the test can tell that the
    // first one is kept on the operation.
    f.backOffice.refuse = [](const Json&, int i) {
        return Json{{"error_code", i == 0 ? 135 : 152}, {"message", i == 0 ? "duplicate product" : "differs"}};
    };
    const auto op = f.acceptReceipt(QStringLiteral("r-1"));
    f.pass();
    const auto parked = f.d.byKey(op.deduplicationKey);
    EXPECT_EQ(parked->status, Status::failedPermanent);
    EXPECT_EQ(parked->lastErrorCode, QStringLiteral("135"));
    EXPECT_EQ(parked->lastErrorMessage, QStringLiteral("duplicate product"));
}

// The first answer is lost after the stock was booked: the retry asks what became of the key and
// takes the kept verdict instead of booking the stock a second time.
TEST(GoodsReceiptDelivery, aRetryAfterAnUnknownOutcomeLooksTheVerdictUpInsteadOfBookingAgain) {
    ReceiptFixture f;
    f.backOffice.loseFirstAnswer = true;
    const auto op = f.acceptReceipt(QStringLiteral("r-1"));
    f.pass();
    const auto waiting = f.d.byKey(op.deduplicationKey);
    // A bare status_code of 200 is not taken as success: without a verdict or a correlation id the
    // outcome counts as unknown.
    ASSERT_EQ(waiting->status, Status::retryWait);
    EXPECT_EQ(waiting->lastFailureClass, Class::unknownOutcome);
    // Long enough for the backoff to run out, so that the next pass picks the operation up again.
    f.time.advance(std::chrono::minutes(20));
    f.pass();
    EXPECT_EQ(f.d.byKey(op.deduplicationKey)->status, Status::succeeded);
    EXPECT_EQ(f.backOffice.effects[op.operationId], 1);
    // One POST over both passes and one look-up: the second attempt took the kept verdict and
    // posted nothing.
    EXPECT_EQ(f.api.server.hits(importPath), 1);
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/product-import/outcome")), 1);
}

// The first request never reached the back office: the look-up finds nothing and the receipt goes out.
TEST(GoodsReceiptDelivery, aReceiptThatNeverArrivedIsSentAgainAfterTheLookUp) {
    ReceiptFixture f;
    const auto op = f.acceptReceipt(QStringLiteral("r-1"));
    f.api.server.stopped = true;
    f.pass();
    f.api.server.stopped = false;
    ASSERT_EQ(f.d.byKey(op.deduplicationKey)->status, Status::retryWait);
    f.time.advance(std::chrono::minutes(20));
    f.pass();
    EXPECT_EQ(f.d.byKey(op.deduplicationKey)->status, Status::succeeded);
    // The look-up answered 404, so the same attempt went on to post the receipt, and it was booked
    // once.
    EXPECT_EQ(f.backOffice.effects[op.operationId], 1);
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/product-import/outcome")), 1);
}

TEST(GoodsReceiptDelivery, aReceiptChangedOrEmptiedSinceAcceptanceIsNotSent) {
    ReceiptFixture f;
    const auto moved = f.acceptReceipt(QStringLiteral("r-1"));
    // Moves the document one revision past the one recorded on the operation when it was queued.
    f.d.exec(QStringLiteral("UPDATE product_imports SET local_revision = local_revision + 1 WHERE id = 'r-1'"),
             {QStringLiteral("product_imports")});
    const auto empty = f.acceptReceipt(QStringLiteral("r-2"));
    // With every quantity at zero the receipt has no line left worth sending.
    f.d.exec(QStringLiteral("UPDATE product_import_items SET measurement_value = 0 WHERE import_id = 'r-2'"),
             {QStringLiteral("product_import_items")});
    // Validation is asked directly to see the two separate codes; the pass after it shows that
    // neither receipt is posted.
    EXPECT_EQ(runSync(f.receiptDelivery->validate(moved))->code, QStringLiteral("revision_mismatch"));
    EXPECT_EQ(runSync(f.receiptDelivery->validate(empty))->code, QStringLiteral("local_validation"));
    f.pass();
    EXPECT_EQ(f.api.server.hits(importPath), 0);
}

TEST(GoodsReceiptIntents, aReceiptWaitsForItsUnconfirmedProductsAndIsQueuedOnce) {
    ReceiptFixture f;
    // Only p-a is created on the till and still unconfirmed. p-b is not stored here, so the
    // receipt must wait for p-a alone.
    runSync(f.intents.createOfflineProduct(f.session.company, aProduct(QStringLiteral("p-a"), QStringLiteral("A"), QStringLiteral("1")),
                                           QStringLiteral("shop-1")));
    const auto op = f.acceptReceipt(QStringLiteral("r-1"));
    EXPECT_EQ(op.dependencies, (std::vector<OutboundDependency>{EntityExistsDependency{OutboundEntityType::product, QStringLiteral("p-a")}}));
    // This recorded revision is what a later change of the document is compared with before
    // sending.
    EXPECT_EQ(op.sourceRevision, runSync(f.d.db->dao<ProductImportDao>().readDocument(QStringLiteral("r-1")))->localRevision);
    // Queueing the same receipt again must leave the first operation in place; a new operation id
    // would mean a new idempotency key and a second booking.
    runSync(f.intents.productImportAccepted(QStringLiteral("r-1")));
    EXPECT_EQ(f.d.byKey(op.deduplicationKey)->operationId, op.operationId);
    EXPECT_THROW(runSync(f.intents.productImportAccepted(QStringLiteral("gone"))), std::logic_error);
}

}  // namespace
}  // namespace marvo::test
