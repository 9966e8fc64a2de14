/*
 * Drives a refused product creation through each way of settling it and checks both what the local
 * database holds and what the back office receives. Each test starts from the fixture's state: the
 * creation of card "p-1" parked as a conflict and sale "o-1" held behind it. A test then decides
 * through the engine, the offline product intents or the gateway, runs further passes, and reads
 * product, order and queue rows again. The fixture's `refuse` flag is read at each import request,
 * so it must be set before the pass whose answer it should shape.
 */
#include <gtest/gtest.h>

#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "product_conflict_fixture.h"

namespace marvo::test {
namespace {

using Status = OutboundOperationStatus;
using Resolution = ProductConflictResolution;

// The helpers read the database again on each call, so an expectation sees the state after the
// latest decision or pass. A value needed for a before-and-after comparison must be copied into a
// local first.
struct ProductConflict : ProductConflictFixture {
    // Dereferences the lookup without a check, so it is only for operations that exist. The queue
    // key is built from the local id and stays valid after the product gets a server id.
    OutboundOperation sale() { return *f.d.byKey(QStringLiteral("order:create:o-1")); }
    // Always decides on the creation of "p-1"; another card's conflict has to go to the engine
    // with its own operation id.
    void resolve(ProductConflictDecision d) { runSync(f.engine->resolveProductConflict(create().operationId, std::move(d))); }
    std::optional<ProductSnapshot> product(const QString& id) { return runSync(f.d.db->dao<ProductDao>().find(id)); }
    // Like `sale()`, this needs an existing row, whereas `product()` returns an optional because
    // some tests expect the card to be gone.
    OrderSnapshot order(const QString& id) { return *runSync(f.d.db->dao<OrderDao>().get(id)); }
    // Sale lines that the back office received, by product id.
    QStringList soldProducts() {
        // Collects over all requests in order and keeps repeats, so comparing with a one-element
        // list also proves that the sale was sent once with one line. Only the first order of a
        // request is read.
        QStringList out;
        for (const auto& r : f.api.server.requests(QStringLiteral("/v2/order-offline"))) {
            // The body gets a name so that it lives through the inner loop; a range-for over a
            // reference into a temporary would dangle.
            const Json body = r.json();
            for (const auto& line : body["orders"][0]["order_items"])
                out << QString::fromStdString(line["product_id"].get<std::string>());
        }
        return out;
    }
};

TEST_F(ProductConflict, theOfferShowsTheLocalCardAndTheServerIdIsOnlyTheExistingProducts) {
    const auto offer = runSync(products->getConflictOffer(create()));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->productId, QStringLiteral("p-1"));
    EXPECT_EQ(offer->sku, QStringLiteral("A"));
    EXPECT_EQ(offer->barcode, QStringLiteral("111"));

    // Only a non-empty "id" inside "existing_product" counts. In the first case "srv-1" wins over
    // the outer "other", and in the second the outer "srv-2" alone gives nothing. An empty id, an
    // array and text that is not JSON all yield no id instead of an error.
    struct Case {
        const char* data;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {R"({"existing_product": {"id": "srv-1"}, "id": "other"})", QStringLiteral("srv-1")},
        {R"({"id": "srv-2"})", std::nullopt},
        {R"({"existing_product": {"id": ""}})", std::nullopt},
        {R"([1, 2])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        OutboundOperation op = create();
        // Changes a copy only; the queued operation keeps the refusal it was stored with.
        op.lastErrorData = QString::fromLatin1(c.data);
        EXPECT_EQ(ProductOutboundRepositoryImpl::conflictingIdOf(op), c.id) << c.data;
    }
}

TEST_F(ProductConflict, aCorrectedCardIsSentAgainWithItsNewRevisionAndTheSaleFollows) {
    refuse = false;
    // The fields are the choice, the new name, sku and barcode, the consent to cancel and, where
    // given, the chosen server id. An absent value keeps what the card has: the barcode stays
    // "111", while " B " is stored trimmed as "B".
    resolve({Resolution::editedLocally, QStringLiteral("Tea"), QStringLiteral(" B "), std::nullopt, false});
    const auto stored = product(QStringLiteral("p-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->product().name, QStringLiteral("Tea"));
    EXPECT_EQ(stored->product().sku, QStringLiteral("B"));
    EXPECT_EQ(stored->product().barcode, QStringLiteral("111"));
    EXPECT_EQ(create().status, Status::pending);
    // The operation must point at the revision the edit has just produced, not at the one that was
    // refused.
    EXPECT_EQ(create().sourceRevision, stored->product().localRevision);
    EXPECT_EQ(create().lastErrorCode, std::nullopt);

    // The limit of six passes turns a sale that never gets through into a failed expectation
    // instead of an endless loop.
    for (int i = 0; i < 6 && sale().status != Status::succeeded; ++i) f.pass();
    EXPECT_EQ(create().status, Status::succeeded);
    EXPECT_EQ(sale().status, Status::succeeded);
    EXPECT_EQ(soldProducts(), QStringList{QStringLiteral("p-1")});
}

TEST_F(ProductConflict, aCorrectionToAPairAnotherCardHoldsChangesNothingAndStaysAConflict) {
    // No pass runs after this, so "p-2" exists only locally and the clash is found without asking
    // the back office.
    ASSERT_TRUE(runSync(f.intents.createOfflineProduct(f.session.company, aProduct(QStringLiteral("p-2"), QStringLiteral("B"),
                                                                                   QStringLiteral("222")),
                                                       QStringLiteral("shop-1")))
                    .product);
    const qint64 revision = product(QStringLiteral("p-1"))->product().localRevision;
    resolve({Resolution::editedLocally, std::nullopt, QStringLiteral("B"), QStringLiteral("222"), false});
    EXPECT_EQ(product(QStringLiteral("p-1"))->product().sku, QStringLiteral("A"));
    EXPECT_EQ(product(QStringLiteral("p-1"))->product().localRevision, revision);
    EXPECT_EQ(create().status, Status::failedPermanent);
    // A parked creation already has the status failedPermanent, so the error code is what shows
    // that the local check refused the edit. The operation still counts as a product conflict and
    // can be decided again.
    EXPECT_EQ(create().lastErrorCode, QStringLiteral("local_duplicate_sku_barcode"));
    EXPECT_TRUE(create().isProductConflict());
}

TEST_F(ProductConflict, acceptingTheServerProductRepointsTheUnsentSaleWhichThenArrivesWithTheServerId) {
    const qint64 orderRevision = order(QStringLiteral("o-1")).localRevision;
    // The user chose another product than the one the stored refusal names: nothing is accepted.
    resolve({Resolution::acceptServerProduct, std::nullopt, std::nullopt, std::nullopt, false, QStringLiteral("srv-other")});
    EXPECT_TRUE(create().isProductConflict());
    EXPECT_TRUE(product(QStringLiteral("p-1")));

    // This time the named id equals the one in the stored refusal, "srv-9", so the acceptance goes
    // through. Tests that leave the id out accept whatever product the refusal names.
    resolve({Resolution::acceptServerProduct, std::nullopt, std::nullopt, std::nullopt, false, QStringLiteral("srv-9")});

    EXPECT_EQ(create().status, Status::succeeded);
    // The finished operation now refers to the server's product, though it is still found under
    // the key made from "p-1".
    EXPECT_EQ(create().entityId, QStringLiteral("srv-9"));
    EXPECT_EQ(create().lastErrorCode, QStringLiteral("duplicate_accepted_by_user"));
    EXPECT_FALSE(product(QStringLiteral("p-1")));
    const auto server = product(QStringLiteral("srv-9"));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->product().sku, QStringLiteral("A"));
    EXPECT_TRUE(server->product().serverConfirmedAtMs);
    const OrderSnapshot sold = order(QStringLiteral("o-1"));
    // Repointing the line is an edit of the order, so its revision goes up by one, and the sale's
    // operation must carry the same number.
    EXPECT_EQ(sold.localRevision, orderRevision + 1);
    EXPECT_EQ((*sold.orderDetail->orderItems)[0].productId, QStringLiteral("srv-9"));
    EXPECT_EQ(sale().sourceRevision, sold.localRevision);

    for (int i = 0; i < 6 && sale().status != Status::succeeded; ++i) f.pass();
    EXPECT_EQ(sale().status, Status::succeeded);
    // `refuse` is still true here: the sale gets through because the card was settled locally, not
    // because a second import succeeded.
    EXPECT_EQ(soldProducts(), QStringList{QStringLiteral("srv-9")});
    EXPECT_EQ(f.api.server.hits(importPath), 1);  // the card itself is never sent again
}

// An unsent sale is never lost because its product card is deleted: the deletion is refused,
// with or without the consent to cancel, and the sale waits for the conflict to be settled.
TEST_F(ProductConflict, aCardThatAnUnsentSaleSellsIsNotDeletedAndTheSaleKeepsItsLines) {
    // Both values run against the same parked card, which works only because a refused deletion
    // leaves everything in place for the next round.
    for (bool consent : {false, true}) {
        resolve({Resolution::deleteLocalProduct, std::nullopt, std::nullopt, std::nullopt, consent});
        EXPECT_TRUE(product(QStringLiteral("p-1"))) << consent;
        EXPECT_TRUE(create().isProductConflict()) << consent;
        EXPECT_EQ(sale().status, Status::blocked) << consent;
        EXPECT_EQ((*order(QStringLiteral("o-1")).orderDetail->orderItems)[0].productId, QStringLiteral("p-1"));
    }
    // Settled by taking the server's product, the sale goes out.
    resolve({Resolution::acceptServerProduct, std::nullopt, std::nullopt, std::nullopt, false});
    for (int i = 0; i < 6 && sale().status != Status::succeeded; ++i) f.pass();
    EXPECT_EQ(sale().status, Status::succeeded);
}

TEST_F(ProductConflict, aCardNothingWaitsForIsDeletedAndItsCreationCancelled) {
    // The sale is settled with the server's product first; then a second refused card is deleted.
    resolve({Resolution::acceptServerProduct, std::nullopt, std::nullopt, std::nullopt, false});
    ASSERT_TRUE(runSync(f.intents.createOfflineProduct(f.session.company, aProduct(QStringLiteral("p-3"), QStringLiteral("C"),
                                                                                   QStringLiteral("333")),
                                                       QStringLiteral("shop-1")))
                    .product);
    // With `refuse` still true, one pass is enough to send "p-3" and have it parked.
    f.pass();
    const auto third = *f.d.byKey(QStringLiteral("product:create:p-3"));
    ASSERT_TRUE(third.isProductConflict());
    // Goes to the engine directly because `resolve()` would pick the creation of "p-1". Consent is
    // false, which suffices when no sale sells the card.
    runSync(f.engine->resolveProductConflict(third.operationId, {Resolution::deleteLocalProduct, {}, {}, {}, false}));
    EXPECT_FALSE(product(QStringLiteral("p-3")));
    // Deleting by a conflict decision keeps the operation as cancelled, unlike
    // `deleteOfflineProduct`, after which the key finds nothing.
    EXPECT_EQ(f.d.byKey(QStringLiteral("product:create:p-3"))->status, Status::cancelled);
}

TEST_F(ProductConflict, retryingUnchangedSendsTheCardAgainAndAResolutionOfASettledOneIsIgnored) {
    refuse = false;
    const qint64 attempts = create().attemptCount;
    resolve({Resolution::retryUnchanged, {}, {}, {}, false});
    EXPECT_EQ(create().status, Status::pending);
    // Going back in line is not an attempt: the total is kept, while the backoff counter is at
    // zero.
    EXPECT_EQ(create().attemptCount, attempts);
    EXPECT_EQ(create().backoffAttempt, 0);
    // A second decision on the now pending operation changes nothing.
    resolve({Resolution::deleteLocalProduct, {}, {}, {}, true});
    EXPECT_EQ(create().status, Status::pending);
    EXPECT_TRUE(product(QStringLiteral("p-1")));
    for (int i = 0; i < 6 && sale().status != Status::succeeded; ++i) f.pass();
    EXPECT_EQ(sale().status, Status::succeeded);
}

// Deleting a parked card from the product screens: never while an unsent sale sells it (the sale,
// its operation and the card stay as they were); a card nothing needs goes with its creation; a
// card whose creation is not parked is not touched.
TEST_F(ProductConflict, anOfflineCardIsDeletedOnlyWhenItIsParkedAndNoUnsentSaleUsesIt) {
    using Outcome = OfflineProductDeletion::Outcome;
    // A full copy, so the comparison after the refused deletion covers the whole operation and not
    // just its status.
    const OutboundOperation saleBefore = sale();
    EXPECT_EQ(runSync(f.intents.getOfflineProductOrderCount(QStringLiteral("p-1"))), 1);
    // The outcome carries the number of unsent sales that still need the card, here 1 for "o-1".
    EXPECT_EQ(runSync(f.intents.deleteOfflineProduct(QStringLiteral("p-1"))), (OfflineProductDeletion{Outcome::stillNeeded, 1}));
    EXPECT_TRUE(product(QStringLiteral("p-1")));
    EXPECT_TRUE(create().isProductConflict());
    EXPECT_EQ(sale(), saleBefore);
    EXPECT_FALSE(order(QStringLiteral("o-1")).deleted.value_or(false));
    EXPECT_EQ((*order(QStringLiteral("o-1")).orderDetail->orderItems)[0].productId, QStringLiteral("p-1"));

    refuse = false;
    ASSERT_TRUE(runSync(f.intents.createOfflineProduct(f.session.company, aProduct(QStringLiteral("p-4"), QStringLiteral("D"),
                                                                                   QStringLiteral("444")),
                                                       QStringLiteral("shop-1")))
                    .product);
    // No sale uses "p-4", so the refusal that follows comes from the state of its creation alone.
    // An unknown id gets the same outcome.
    EXPECT_EQ(runSync(f.intents.getOfflineProductOrderCount(QStringLiteral("p-4"))), 0);
    EXPECT_EQ(runSync(f.intents.deleteOfflineProduct(QStringLiteral("p-4"))).outcome, Outcome::notParked);  // still pending
    EXPECT_TRUE(product(QStringLiteral("p-4")));
    EXPECT_EQ(runSync(f.intents.deleteOfflineProduct(QStringLiteral("no-such"))).outcome, Outcome::notParked);

    // Once the sale is settled on the server's product, a parked card nothing needs is deleted.
    resolve({Resolution::acceptServerProduct, std::nullopt, std::nullopt, std::nullopt, false});
    // Must be set before the passes below, since "p-5" can only be deleted once its creation has
    // been refused and parked.
    refuse = true;
    ASSERT_TRUE(runSync(f.intents.createOfflineProduct(f.session.company, aProduct(QStringLiteral("p-5"), QStringLiteral("E"),
                                                                                   QStringLiteral("555")),
                                                       QStringLiteral("shop-1")))
                    .product);
    for (int i = 0; i < 4 && !f.d.byKey(QStringLiteral("product:create:p-5"))->isProductConflict(); ++i) f.pass();
    EXPECT_EQ(runSync(f.intents.deleteOfflineProduct(QStringLiteral("p-5"))).outcome, Outcome::deleted);
    EXPECT_FALSE(product(QStringLiteral("p-5")));
    EXPECT_FALSE(f.d.byKey(QStringLiteral("product:create:p-5")));
}

// The order view's command: the product conflicts that hold a sale back are found through its
// operations and sent again unchanged.
TEST_F(ProductConflict, theGatewayFindsAndRetriesTheProductConflictsOfASale) {
    OutboundSyncGateway::Parts parts;
    // Sharing with an empty owner gives a pointer that never deletes the queue. The fixture keeps
    // ownership and has to outlive the gateway.
    parts.queue = std::shared_ptr<OutboundOperationDao>(std::shared_ptr<void>(), &f.d.queue());
    parts.engine = f.engine;
    parts.productConflictOffer = [this](OutboundOperation op) { return productConflictOffer(*local, std::move(op)); };
    OutboundSyncGateway gateway(parts);

    const auto offers = runSync(gateway.getProductConflicts(QStringLiteral("o-1")));
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].operationId, create().operationId);
    EXPECT_EQ(offers[0].sku, QStringLiteral("A"));
    // An unknown order and a null id both give an empty list.
    EXPECT_TRUE(runSync(gateway.getProductConflicts(QStringLiteral("no-such-order"))).empty());
    EXPECT_TRUE(runSync(gateway.getProductConflicts(QString())).empty());

    refuse = false;
    // Returns how many conflicts were sent again: 1 now, and 0 at the end, when the sale has gone
    // out and nothing is parked.
    EXPECT_EQ(runSync(gateway.retryProductConflicts(QStringLiteral("o-1"))), 1);
    EXPECT_EQ(create().status, Status::pending);
    for (int i = 0; i < 6 && sale().status != Status::succeeded; ++i) f.pass();
    EXPECT_EQ(sale().status, Status::succeeded);
    EXPECT_EQ(runSync(gateway.retryProductConflicts(QStringLiteral("o-1"))), 0);
    gateway.dispose();
}

// The user edits the parked card from the product form: a pair that another product holds is
// refused with its owner and nothing changes; otherwise the card is stored trimmed one revision
// up, its creation goes back in line and the corrected card reaches the back office.
TEST_F(ProductConflict, anEditedParkedCardGoesBackInLineUnlessItsPairIsTaken) {
    ASSERT_TRUE(runSync(f.intents.createOfflineProduct(f.session.company, aProduct(QStringLiteral("p-2"), QStringLiteral("B"),
                                                                                   QStringLiteral("222")),
                                                       QStringLiteral("shop-1")))
                    .product);
    // Builds an edit that replaces only sku and barcode and leaves the rest of the card as it was.
    // The strings are captured by copy because the edit runs after this call has returned.
    const auto withPair = [](QString sku, QString barcode) {
        return [sku, barcode](ProductSnapshot p) {
            ProductTableData row = p.product();
            row.sku = sku;
            row.barcode = barcode;
            return p.withProduct(row);
        };
    };
    // " B" and "222 " equal the pair of "p-2" only once trimmed, so this also checks that trimming
    // comes before the comparison.
    const auto taken = runSync(f.intents.resubmitOfflineProduct(withPair(QStringLiteral(" B"), QStringLiteral("222 ")), QStringLiteral("p-1")));
    EXPECT_EQ(taken, (OfflineProductResubmission{OfflineProductResubmission::Outcome::pairTaken, QStringLiteral("p-2")}));
    EXPECT_EQ(product(QStringLiteral("p-1"))->product().sku, QStringLiteral("A"));
    EXPECT_EQ(create().status, Status::failedPermanent);
    // p-2's creation is not parked: its card is not edited through the queue.
    EXPECT_EQ(runSync(f.intents.resubmitOfflineProduct(withPair(QStringLiteral("Z"), QStringLiteral("9")), QStringLiteral("p-2"))).outcome,
              OfflineProductResubmission::Outcome::locked);

    const qint64 attempts = create().attemptCount;
    // Keeping its own barcode "111" is no clash, and " A-2 " is stored as "A-2".
    const auto done = runSync(f.intents.resubmitOfflineProduct(withPair(QStringLiteral(" A-2 "), QStringLiteral("111")), QStringLiteral("p-1")));
    EXPECT_EQ(done.outcome, OfflineProductResubmission::Outcome::resubmitted);
    EXPECT_EQ(product(QStringLiteral("p-1"))->product().sku, QStringLiteral("A-2"));
    // The revision is 1 and not 2, which shows that the refused edit above did not use one up.
    EXPECT_EQ(product(QStringLiteral("p-1"))->product().localRevision, 1);
    const auto back = create();
    EXPECT_EQ(back.status, Status::pending);
    EXPECT_EQ(back.sourceRevision, 1);
    EXPECT_EQ(back.attemptCount, attempts);
    EXPECT_FALSE(back.lastErrorCode);

    refuse = false;
    f.pass();
    f.pass();
    EXPECT_EQ(create().status, Status::succeeded);
    const Json last = f.api.server.requests(importPath).back().json();
    QStringList skus;
    // The creation of "p-2" is queued too and may share the request, so only the entries for "p-1"
    // are gathered. The one-element list also proves that the card is not in it twice.
    for (const auto& line : last["products"])
        if (line["id"] == "p-1") skus << QString::fromStdString(line["sku"].get<std::string>());
    EXPECT_EQ(skus, QStringList{QStringLiteral("A-2")});
    EXPECT_EQ(soldProducts(), QStringList{QStringLiteral("p-1")});
}

}  // namespace
}  // namespace marvo::test
