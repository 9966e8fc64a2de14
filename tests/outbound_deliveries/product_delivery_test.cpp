/*
 * Follows an offline product card from the local database to the server's verdict on it. The
 * intent tests store cards through createProduct and read back the row and its queued operation.
 * The delivery tests queue cards the same way, script the fake server's answers, run engine
 * passes, then compare the requests seen with the operation states left behind. The classification
 * test uses neither database nor server: it feeds prepared answers to OutboundResponseClassifier
 * and checks the verdict on each line.
 */
#include <gtest/gtest.h>

#include "delivery_fixture.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_response_classifier.h"

namespace marvo::test {
namespace {

using Status = OutboundOperationStatus;
using Verdict = ProductSyncVerdict;

std::optional<ProductSnapshot> storedProduct(DeliveryFixture& f, const QString& id) {
    return runSync(f.d.db->dao<ProductDao>().find(id));
}

OfflineProductCreateResult createProduct(DeliveryFixture& f, const ProductSnapshot& p, const QString& shop = QStringLiteral("shop-1")) {
    return runSync(f.intents.createOfflineProduct(f.session.company, p, shop));
}

TEST(ProductIntents, anOfflineCardIsStoredTrimmedWithItsCreateUnlessThePairIsTaken) {
    DeliveryFixture f;
    const auto made = createProduct(f, aProduct(QStringLiteral("p-1"), QStringLiteral("  SKU-1 "), QStringLiteral("4600001 ")));
    ASSERT_TRUE(made.product);
    const auto stored = storedProduct(f, QStringLiteral("p-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->product().sku, QStringLiteral("SKU-1"));
    EXPECT_TRUE(stored->product().createdOffline.value_or(false));
    EXPECT_FALSE(stored->product().serverConfirmedAtMs);
    EXPECT_EQ(stored->product().outboundShopId, QStringLiteral("shop-1"));
    EXPECT_EQ(f.d.byKey(QStringLiteral("product:create:p-1"))->shopId, QStringLiteral("shop-1"));

    // The blank is in front here and was behind for p-1, so the pair matches only when both sides
    // are trimmed. The refusal is an ordinary result naming the card that holds the pair.
    const auto refused = createProduct(f, aProduct(QStringLiteral("p-2"), QStringLiteral("SKU-1"), QStringLiteral(" 4600001")));
    EXPECT_EQ(refused.existingProductId, QStringLiteral("p-1"));
    EXPECT_FALSE(storedProduct(f, QStringLiteral("p-2")));
    EXPECT_FALSE(f.d.byKey(QStringLiteral("product:create:p-2")));

    // Added after p-1 is queued, since it aborts later inserts into the queue. S3 and B3 are free,
    // so only the queue write fails; p-3 disappears because the card and its operation share one
    // transaction.
    f.d.exec(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON outbound_operations "
                            "BEGIN SELECT RAISE(ABORT, 'queue refused'); END;"));
    EXPECT_THROW(createProduct(f, aProduct(QStringLiteral("p-3"), QStringLiteral("S3"), QStringLiteral("B3"))), std::exception);
    EXPECT_FALSE(storedProduct(f, QStringLiteral("p-3")));
}

// The batch goes out once; local duplicates never reach the server; the sale that uses the new
// product follows it; products are confirmed locally.
TEST(ProductDelivery, aBatchCreatesTheCardsAndHoldsLocalDuplicatesBack) {
    EngineFixture f;
    // The same pair twice in one shop and once in another (the creation check would refuse them;
    // such rows come from an older queue), and one card of its own.
    createProduct(f, aProduct(QStringLiteral("p-1"), QStringLiteral("A"), QStringLiteral("111")));
    createProduct(f, aProduct(QStringLiteral("p-2"), QStringLiteral("B"), QStringLiteral("222")));
    createProduct(f, aProduct(QStringLiteral("p-3"), QStringLiteral("C"), QStringLiteral("333")));
    createProduct(f, aProduct(QStringLiteral("p-4"), QStringLiteral("D"), QStringLiteral("444")), QStringLiteral("shop-2"));
    // After this p-1, p-2 and p-4 all hold A/111, but p-4 belongs to shop-2. Pairs are judged
    // within a shop, so p-1 and p-2 clash while p-4 is still sent.
    f.d.exec(QStringLiteral("UPDATE products SET sku = 'A', barcode = '111' WHERE id IN ('p-2', 'p-4')"), {QStringLiteral("products")});
    f.complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-3"))}));
    serveImports(f.api.server);
    f.api.server.json("POST", QStringLiteral("/v2/order-offline"), offlineVerdict(QStringLiteral("o-1")));
    // More than one pass leaves the sale room to go after p-3 is settled. The count of two imports
    // below then also shows that later passes send no settled card again.
    for (int i = 0; i < 3; ++i) f.pass();

    const auto requests = f.api.server.requests(importPath);
    ASSERT_EQ(requests.size(), 2u);  // one per shop
    QStringList sent;
    for (const auto& r : requests) {
        const Json body = r.json();
        for (const auto& line : body["products"]) sent << QString::fromStdString(line["id"].get<std::string>());
    }
    sent.sort();
    EXPECT_EQ(sent, (QStringList{QStringLiteral("p-3"), QStringLiteral("p-4")}));
    for (const char* id : {"p-1", "p-2"}) {
        const auto op = f.d.byKey(QStringLiteral("product:create:") + QString::fromLatin1(id));
        EXPECT_EQ(op->status, Status::failedPermanent) << id;
        EXPECT_EQ(op->lastErrorCode, QStringLiteral("local_duplicate_sku_barcode")) << id;
        EXPECT_TRUE(op->isProductConflict()) << id;
    }
    EXPECT_TRUE(storedProduct(f, QStringLiteral("p-3"))->product().serverConfirmedAtMs);
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::succeeded);
    EXPECT_EQ(requests.front().query.queryItemValue(QStringLiteral("Marvo-Response-Channel")), QStringLiteral("HTTP"));
}

// More cards than one request holds: a pair repeated by the newest card of a shop is caught
// although the oldest card with it falls in another batch, and each request stays within its shop.
TEST(ProductDelivery, duplicatesAreFoundAcrossBatchesAndEachRequestHoldsOneShop) {
    EngineFixture f;
    // Ids run from p-000 to p-102, padded so that text order is also age order. The clock moves on
    // after each card, so "oldest first" has no ties.
    for (int i = 0; i < 103; ++i) {
        createProduct(f, aProduct(QStringLiteral("p-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("S%1").arg(i),
                                  QStringLiteral("B%1").arg(i)));
        f.time.advance(std::chrono::milliseconds(1));
    }
    createProduct(f, aProduct(QStringLiteral("q-1"), QStringLiteral("Q"), QStringLiteral("777")), QStringLiteral("shop-2"));
    // The newest card takes the pair of p-000, the oldest. With 100 cards to a request the two
    // would not meet in one batch, so a check made batch by batch would miss them.
    f.d.exec(QStringLiteral("UPDATE products SET sku = 'S0', barcode = 'B0' WHERE id = 'p-102'"), {QStringLiteral("products")});
    serveImports(f.api.server);
    const auto report = f.pass();

    std::vector<QStringList> sent;
    for (const auto& r : f.api.server.requests(importPath)) {
        const Json body = r.json();
        QStringList ids;
        for (const auto& line : body["products"]) ids << QString::fromStdString(line["id"].get<std::string>());
        sent.push_back(ids);
    }
    // 103 cards less two duplicates leave 101 for shop-1: p-001 to p-100 fill the first request
    // and p-101 goes alone. q-1 needs a third, although the second has room, because it belongs to
    // shop-2.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].size(), 100);
    EXPECT_EQ(sent[0].front(), QStringLiteral("p-001"));  // oldest first, the duplicate left out
    EXPECT_EQ(sent[1], (QStringList{QStringLiteral("p-101")}));
    EXPECT_EQ(sent[2], (QStringList{QStringLiteral("q-1")}));
    for (const char* id : {"p-000", "p-102"}) {
        const auto op = f.d.byKey(QStringLiteral("product:create:") + QString::fromLatin1(id));
        EXPECT_EQ(op->status, Status::failedPermanent) << id;
        EXPECT_EQ(op->lastErrorCode, QStringLiteral("local_duplicate_sku_barcode")) << id;
    }
    ASSERT_TRUE(report);
    EXPECT_EQ(report->sent, 102);
    EXPECT_EQ(report->succeeded, 102);
}

TEST(ProductDelivery, aServerDuplicateParksTheCardAndItsSaleWaits) {
    EngineFixture f;
    createProduct(f, aProduct(QStringLiteral("p-1"), QStringLiteral("A"), QStringLiteral("111")));
    f.complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"))}));
    // The refusal names srv-9, an id that is not in the request, so this is a clash with a card
    // the server already holds and not one between two lines of the batch.
    serveImports(f.api.server, [](const Json&, int) {
        return Json{{"error_code", 135}, {"message", "duplicate"}, {"data", {{"existing_product", {{"id", "srv-9"}}}}}};
    });
    f.pass();
    f.pass();
    const auto op = f.d.byKey(QStringLiteral("product:create:p-1"));
    EXPECT_EQ(op->status, Status::failedPermanent);
    EXPECT_EQ(op->lastErrorCode, QStringLiteral("135"));
    EXPECT_TRUE(op->isProductConflict());
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/order-offline")), 0);
}

TEST(ProductDelivery, batchesAreHeldBackWhileTheWebsocketIsDown) {
    EngineFixture f;
    createProduct(f, aProduct(QStringLiteral("p-1"), QStringLiteral("A"), QStringLiteral("111")));
    serveImports(f.api.server);
    runSync(f.socket.dispose());  // the socket that would carry the verdict is gone
    f.pass();
    EXPECT_EQ(f.api.server.hits(importPath), 0);
    const auto op = f.d.byKey(QStringLiteral("product:create:p-1"));
    EXPECT_EQ(op->status, Status::pending);
    // Holding back is not an attempt: the operation stays pending with its count at zero, so an
    // outage uses up no retries.
    EXPECT_EQ(op->attemptCount, 0);
}

// --- the verdict on one batch, line by line ---

OutboundProductLine line(const QString& product, const QString& sku, const QString& barcode, const QString& name) {
    OutboundOperation op;
    op.operationId = QStringLiteral("op-") + product;
    op.entityId = product;
    op.kind = OutboundOperationKind::productCreate;
    return OutboundProductLine{op, OutboundProductIdentity{sku, barcode}, name};
}

ProductImportItem item(const char* id, std::optional<QString> name = std::nullopt, std::optional<QString> sku = std::nullopt,
                       std::optional<QString> barcode = std::nullopt) {
    // An absent name, SKU or barcode means the answer did not give that field, which does not
    // count as a difference.
    return ProductImportItem{QString::fromLatin1(id), std::move(name), std::move(sku), std::move(barcode)};
}

// The line counts from zero, so 1 points at the second product of the request. Null data leaves
// the field unset instead of storing a JSON null.
ProductImportLineError lineError(qint64 at, const char* code, Json data = nullptr) {
    ProductImportLineError e;
    e.line = at;
    e.code = QString::fromLatin1(code);
    e.message = QStringLiteral("refused");
    if (!data.is_null()) e.data = data;
    return e;
}

TEST(ProductBatchClassification, eachAnswerGivesEachLineItsVerdict) {
    const std::vector<OutboundProductLine> lines = {line("a", "SA", "BA", "Alpha"), line("b", "SB", "BB", "Beta"),
                                                    line("c", "SC", "BC", "Gamma")};
    struct Case {
        const char* name;
        ProductImportResult answer;
        std::vector<Verdict> verdicts;  // for a, b, c
        std::vector<const char*> codes;
    };
    // b and c are not mentioned, so they are requeued without an error. An answer that names no
    // line at all differs: all three become retry with "unknown_response".
    ProductImportCompleted acceptOne;
    acceptOne.products = {item("a")};
    // zz was not in the request, so the answer is not believed at all, even where it accepts a.
    ProductImportCompleted stranger;
    stranger.products = {item("a"), item("zz")};
    ProductImportCompleted noLine;
    noLine.products = {item("a")};
    noLine.errors = {lineError(7, "1")};
    ProductImportCompleted sameRequest;
    sameRequest.products = {item("c")};
    sameRequest.errors = {lineError(1, "135", {{"id", "a"}})};
    ProductImportCompleted elsewhere;
    // srv-1 is no line of this request, so only b conflicts and keeps the server's 135, while a
    // and c stay synced.
    elsewhere.products = {item("a"), item("c")};
    elsewhere.errors = {lineError(1, "135", {{"existing_product", {{"id", "srv-1"}}}})};
    ProductImportCompleted skipped;
    // A skipped line counts as synced only when the fields given agree with the card. " Alpha "
    // equals "Alpha" once trimmed, "beta" differs from "Beta" because case counts, and c fails on
    // "OTHER" against "BC".
    skipped.skipped = {item("a", QStringLiteral(" Alpha "), QStringLiteral("SA"), QStringLiteral("BA")), item("b", QStringLiteral("beta")),
                       item("c", std::nullopt, QStringLiteral("SC"), QStringLiteral("OTHER"))};
    ProductImportCompleted acceptedAndRefused;
    acceptedAndRefused.products = {item("a"), item("b"), item("c")};
    acceptedAndRefused.errors = {lineError(0, "77")};
    // The verdict follows the failure class: terminal ends all three lines, retryable sends them
    // back for a retry.
    const OutboundError badRequest{OutboundFailureClass::terminal, QStringLiteral("400"), QStringLiteral("bad"), std::nullopt, std::nullopt};
    const OutboundError serverDown{OutboundFailureClass::retryable, QStringLiteral("503"), QStringLiteral("down"), std::nullopt, std::nullopt};

    const std::vector<Case> cases = {
        {"one accepted, the rest unmentioned", acceptOne, {Verdict::synced, Verdict::requeue, Verdict::requeue}, {"", "", ""}},
        {"a product outside the request", stranger, {Verdict::retry, Verdict::retry, Verdict::retry},
         {"unknown_response", "unknown_response", "unknown_response"}},
        {"an error without a usable line", noLine, {Verdict::retry, Verdict::retry, Verdict::retry},
         {"unknown_response", "unknown_response", "unknown_response"}},
        {"a duplicate of another line of the request", sameRequest, {Verdict::conflict, Verdict::conflict, Verdict::requeue},
         {"local_duplicate_sku_barcode", "local_duplicate_sku_barcode", ""}},
        {"a duplicate of a server product", elsewhere, {Verdict::synced, Verdict::conflict, Verdict::synced}, {"", "135", ""}},
        {"skipped: blanks differ, case differs, barcode differs", skipped, {Verdict::synced, Verdict::conflict, Verdict::conflict},
         {"", "152", "152"}},
        {"accepted and refused ends refused", acceptedAndRefused, {Verdict::terminal, Verdict::synced, Verdict::synced}, {"77", "", ""}},
        {"nothing named", ProductImportCompleted{}, {Verdict::retry, Verdict::retry, Verdict::retry},
         {"unknown_response", "unknown_response", "unknown_response"}},
        {"refused for good", ProductImportRejected{badRequest}, {Verdict::terminal, Verdict::terminal, Verdict::terminal}, {"400", "400", "400"}},
        {"refused for now", ProductImportRejected{serverDown}, {Verdict::retry, Verdict::retry, Verdict::retry}, {"503", "503", "503"}},
        {"no verdict", ProductImportUnknown{serverDown}, {Verdict::retry, Verdict::retry, Verdict::retry}, {"503", "503", "503"}},
    };
    for (const auto& c : cases) {
        const auto outcomes = OutboundResponseClassifier::classifyProductBatch(c.answer, lines);
        ASSERT_EQ(outcomes.size(), 3u) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Looked up by operation id, so the classifier may return its outcomes in any order.
            const auto found = std::find_if(outcomes.begin(), outcomes.end(),
                                            [&](const auto& o) { return o.operationId == lines[i].operation.operationId; });
            ASSERT_NE(found, outcomes.end()) << c.name;
            EXPECT_EQ(found->verdict, c.verdicts[i]) << c.name << " line " << i;
            EXPECT_EQ(found->error ? found->error->code.toStdString() : std::string(), std::string(c.codes[i])) << c.name << " line " << i;
        }
    }
    // The skipped item for b gave only a name, so the message lists the name alone and not the
    // absent SKU and barcode.
    const auto divergent = OutboundResponseClassifier::classifyProductBatch(skipped, lines);
    const auto b = std::find_if(divergent.begin(), divergent.end(), [](const auto& o) { return o.operationId == "op-b"; });
    EXPECT_EQ(b->error->message, QStringLiteral("the backend already knows this id with different name"));
}

}  // namespace
}  // namespace marvo::test

namespace marvo::test {
namespace {

// A batch answer that leaves out a row the back office created: the row is looked up and counted
// as sent, instead of being sent again and again; without the look-up's answer it is sent again.
TEST(ProductDelivery, aRowTheAnswerDidNotNameIsLookedUpAndSettled) {
    // With true the search finds p-1; with false it answers with an empty list.
    for (bool held : {true, false}) {
        EngineFixture f;
        createProduct(f, aProduct(QStringLiteral("p-1"), QStringLiteral("A"), QStringLiteral("111")));
        // A success reply with four empty lists says neither that the card was created nor that it
        // was refused.
        f.api.server.route("POST", importPath, [](const SeenRequest&) {
            return FakeReply::json({{"data", {{"products", Json::array()}, {"service_products", Json::array()},
                                              {"skipped", Json::array()}, {"errors", Json::array()}}},
                                    {"status_code", 200}});
        });
        f.api.server.route("POST", QStringLiteral("/v2/product-search-with-filters"), [held](const SeenRequest& r) {
            Json products = Json::array();
            if (held && r.json()["product_ids"][0] == "p-1")
                products.push_back({{"id", "p-1"}, {"name", "Product p-1"}, {"sku", "A"}, {"barcode", "111"}});
            return FakeReply::json({{"products", products}, {"count", products.size()}});
        });
        f.pass();
        const auto op = f.d.byKey(QStringLiteral("product:create:p-1"));
        // The look-up happens in the same pass as the import, and once, whatever it finds.
        EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/product-search-with-filters")), 1) << held;
        if (held) {
            EXPECT_EQ(op->status, OutboundOperationStatus::succeeded);
        } else {
            // A card that was not found stays open to be sent again. The exact state is left free,
            // but it must be neither settled nor parked for good.
            EXPECT_NE(op->status, OutboundOperationStatus::succeeded);
            EXPECT_NE(op->status, OutboundOperationStatus::failedPermanent);
        }
    }
}

}  // namespace
}  // namespace marvo::test
