/*
 * Exercises the product card repository for cards created without the back office: create, load,
 * edit, delete, and the drawing of SKUs and PLUs. Tests share no state, since each builds its own
 * CardFixture with its own database and fake server. A card starts in createOffline, which stores
 * it together with a queued creation. While that creation waits, the card is locked, so tests that
 * edit or delete successfully call f.park first. Refusals arrive as typed exceptions, after which
 * the tests read the database again to see that nothing was changed.
 */
#include "../outbound_deliveries/delivery_fixture.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "product_card_fixture.h"

namespace marvo::test::offline_cards_test {
namespace {

using namespace product_card;

// Creates the card for shop S1 with the offline flag set and no photos. Exceptions from the
// repository pass through to the caller, which the refusal tests rely on. A result without an id
// becomes an empty string, which would then fail the later look-up by id.
QString createOffline(CardFixture& f, CreateProductEntity card = aCard()) {
    const SaleProductEntity made = runSync(f.repo->createProduct(card, QStringLiteral("S1"), true, {}, false)).product;
    return made.id.value_or(QString());
}

TEST(ProductCardOffline, storesTheCardWithItsQueuedCreationAndRefusesASecondWithTheSameCodes) {
    CardFixture f;
    auto card = aCard();
    card.sku = QStringLiteral("  TEA-10001 ");
    // The value of ch-2 is blank, so that field is dropped and one custom field is stored. The
    // spaces around the SKU above are trimmed in the same way.
    card.customFields = {{QStringLiteral("ch-1"), QStringLiteral("green")}, {QStringLiteral("ch-2"), QStringLiteral("  ")}};
    card.categoryIds = {QStringLiteral("cat-1")};
    const QString id = createOffline(f, card);
    const auto stored = f.stored(id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->product().createdOffline.value_or(false));
    EXPECT_EQ(stored->product().sku, QStringLiteral("TEA-10001"));
    EXPECT_EQ(stored->product().outboundProfitMargin, 25);
    EXPECT_EQ(stored->customFields().size(), 1u);
    ASSERT_EQ(stored->categories().size(), 1u);
    // The deduplication key contains the card's id, so this counts the queued creations of this
    // very card.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE deduplication_key = 'product:create:%1'").arg(id)), 1);
    EXPECT_EQ(f.api.server.allRequests().size(), 0u);

    try {
        // The default card has the SKU TEA-10001 without spaces. It collides with the first card
        // because that one was stored trimmed. The exception hands back the id of the card already
        // stored.
        createOffline(f);
        ADD_FAILURE() << "a second card with the same SKU and barcode was stored";
    } catch (const LocalDuplicateProductException& e) {
        EXPECT_EQ(e.existingProductId(), id);
    }
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 1);
}

TEST(ProductCardOffline, aCardWithoutCodesOrUnitIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(CreateProductEntity&)> change;
        LocalProductValidationException::Reason reason;
    };
    // A barcode of spaces counts as missing, and one missing code is enough for refusal. The
    // second case lacks a SKU and a unit but expects the reason about codes, so codes are checked
    // before the unit. A unit that is set but empty is refused too.
    const std::vector<Case> cases{
        {"blank barcode", [](auto& c) { c.barcode = QStringLiteral("  "); }, LocalProductValidationException::Reason::skuAndBarcodeRequired},
        {"no SKU and no unit", [](auto& c) { c.sku.clear(); c.measurementUnitId.reset(); },
         LocalProductValidationException::Reason::skuAndBarcodeRequired},
        {"empty unit", [](auto& c) { c.measurementUnitId = QString(); }, LocalProductValidationException::Reason::measurementUnitRequired},
    };
    for (const auto& c : cases) {
        CardFixture f;
        auto card = aCard();
        c.change(card);
        try {
            createOffline(f, card);
            ADD_FAILURE() << c.name;
        } catch (const LocalProductValidationException& e) {
            EXPECT_EQ(e.reason(), c.reason) << c.name;
        }
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 0) << c.name;
    }
}

// Stock of the card's shop through load and save: the sold part (total - active) is kept, and
// never read below 0.
TEST(ProductCardOffline, anEditKeepsWhatWasSoldOfTheShopsStock) {
    struct Case {
        const char* name;
        // The outer optional is empty when the shop has no stock row at all; the inner one is
        // empty when the row exists but has no active figure.
        std::optional<std::pair<double, std::optional<double>>> stock;  // total, active
        double shownQuantity, shownSold;
        double saved;
        double storedTotal, storedActive;
    };
    // First case: 10 total less 7 active is 3 sold; saving 12 stores active 12 and total 12 + 3 =
    // 15. Without an active figure the total counts as active, so nothing is sold. In the last
    // case 4 - 9 would be -5, which is raised to 0; otherwise saving 3 would store a total of -2.
    const std::vector<Case> cases{
        {"three sold", std::pair{10.0, std::optional<double>(7)}, 7, 3, 12, 15, 12},
        {"no stock row", std::nullopt, 0, 0, 5, 5, 5},
        {"no active figure", std::pair{6.0, std::optional<double>()}, 6, 0, 2, 2, 2},
        {"a goods receipt raised the active stock past the total", std::pair{4.0, std::optional<double>(9)}, 9, 0, 3, 3, 3},
    };
    for (const auto& c : cases) {
        CardFixture f;
        const QString id = createOffline(f);
        // Without this the update below would throw OfflineProductLockedException, because the
        // creation would still be waiting to be sent.
        f.park(id);
        // Put the case's stock in place of the one the creation wrote.
        const auto made = *f.stored(id);
        std::vector<ProductShopStockTableData> rows;
        if (c.stock) {
            ProductShopStockTableData row;
            row.productId = id;
            row.shopId = QStringLiteral("S1");
            row.totalMeasurementValue = c.stock->first;
            row.totalActiveMeasurementValue = c.stock->second;
            rows.push_back(row);
        }
        ASSERT_TRUE(runSync(f.t.db->dao<ProductDao>().addUpdate(made.withShopStocks(rows)))) << c.name;

        auto loaded = runSync(f.repo->loadOfflineProduct(id));
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->quantity, c.shownQuantity) << c.name;
        EXPECT_EQ(loaded->soldQuantity, c.shownSold) << c.name;
        loaded->quantity = c.saved;
        runSync(f.repo->updateOfflineProduct(*loaded));
        const auto after = *f.stored(id);
        // The case without a stock row must gain one through the edit. The size is asserted first
        // because the next lines index into the list.
        ASSERT_EQ(after.shopStocks().size(), 1u) << c.name;
        EXPECT_EQ(after.shopStocks()[0].totalMeasurementValue, c.storedTotal) << c.name;
        EXPECT_EQ(after.shopStocks()[0].totalActiveMeasurementValue, c.storedActive) << c.name;
        // The base is the revision read before the stock was replaced, so the edit has to raise it
        // by exactly one and the direct write through the DAO must not raise it.
        EXPECT_EQ(after.product().localRevision, made.product().localRevision + 1) << c.name;
    }
}

TEST(ProductCardOffline, anEditChangesTheCardAndPutsItsCreationBackInLine) {
    CardFixture f;
    const QString id = createOffline(f);
    f.park(id);
    auto loaded = *runSync(f.repo->loadOfflineProduct(id));
    EXPECT_EQ(loaded.profitMargin, 25);
    loaded.name = QStringLiteral("Black tea");
    loaded.retailPrice = 18000;
    loaded.measurementUnitId = QStringLiteral("unit-gone");  // no longer stored: no names
    runSync(f.repo->updateOfflineProduct(loaded));
    const auto after = *f.stored(id);
    EXPECT_EQ(after.product().name, QStringLiteral("Black tea"));
    EXPECT_EQ(after.product().measurementUnitId, QStringLiteral("unit-gone"));
    // The name of the former unit must not stay beside the new unit id, or the card would show a
    // unit it no longer has.
    EXPECT_FALSE(after.product().measurementUnitName.has_value());
    EXPECT_EQ(after.shopPrices().at(0).retailPrice, 18000);
    // Counts pending operations alone: the parked creation is pending again, and the edit has not
    // queued another one next to it.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE status = 'pending'")), 1);
}

TEST(ProductCardOffline, aCardWaitingToBeSentIsLocked) {
    CardFixture f;
    const QString id = createOffline(f);
    // Loading still works on a locked card; the lock applies to saving and deleting.
    auto loaded = runSync(f.repo->loadOfflineProduct(id));
    ASSERT_TRUE(loaded);
    EXPECT_THROW(runSync(f.repo->updateOfflineProduct(*loaded)), OfflineProductLockedException);
    EXPECT_THROW(runSync(f.repo->deleteOfflineProduct(id)), OfflineProductLockedException);
    EXPECT_EQ(runSync(f.repo->loadOfflineProductOrderCount(id)), 0);
    EXPECT_TRUE(f.stored(id));
}

TEST(ProductCardOffline, anEditOntoAnotherCardsCodesIsRefusedAndChangesNothing) {
    CardFixture f;
    const QString first = createOffline(f);
    auto other = aCard(QStringLiteral("4780001000024"));
    other.sku = QStringLiteral("TEA-20002");
    const QString second = createOffline(f, other);
    // Parking the second card removes the lock, so the refusal below can come from the duplicate
    // codes alone.
    f.park(second);
    auto loaded = *runSync(f.repo->loadOfflineProduct(second));
    loaded.sku = QStringLiteral("TEA-10001");
    loaded.barcode = QStringLiteral("4780001000017");
    try {
        runSync(f.repo->updateOfflineProduct(loaded));
        ADD_FAILURE() << "the pair of another card was taken";
    } catch (const LocalDuplicateProductException& e) {
        EXPECT_EQ(e.existingProductId(), first);
    }
    EXPECT_EQ(f.stored(second)->product().sku, QStringLiteral("TEA-20002"));
}

TEST(ProductCardOffline, aRefusedCardAnUnsentSaleNeedsIsNeverDeletedWithTheSale) {
    CardFixture f;
    const QString needed = createOffline(f);
    auto other = aCard(QStringLiteral("4780001000024"));
    other.sku = QStringLiteral("TEA-20002");
    const QString free = createOffline(f, other);
    // Both cards are parked, so the lock cannot explain the refusal. The difference left between
    // them is the sale that names the first one.
    f.park(needed);
    f.park(free);
    OrderSnapshot sale = aSale(QStringLiteral("o-1"), {saleLine(needed)});
    sale.companyId = QStringLiteral("C1");
    runSync(f.intents.completeOrder(QStringLiteral("C1"), sale));

    EXPECT_EQ(runSync(f.repo->loadOfflineProductOrderCount(needed)), 1);
    try {
        runSync(f.repo->deleteOfflineProduct(needed));
        ADD_FAILURE() << "a card an unsent sale needs was deleted";
    } catch (const OfflineProductStillNeededException& e) {
        EXPECT_EQ(e.unsentOrders(), 1);
    }
    EXPECT_TRUE(f.stored(needed));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE id = 'o-1'")), 1);

    // The counterpart: a parked card that no unsent sale names can be deleted, and loading it
    // afterwards gives an empty result instead of an exception.
    runSync(f.repo->deleteOfflineProduct(free));
    EXPECT_FALSE(f.stored(free));
    EXPECT_FALSE(runSync(f.repo->loadOfflineProduct(free)));
}

TEST(ProductCardOffline, aSkuAlreadyStoredIsDrawnAgainAndPluComesFromTheHighestStored) {
    CardFixture f;
    runSync(f.storage->setInternetConnection(false));
    // The first draw "AAA-10000" is taken by a stored card; the second "BBB-10001" is free.
    auto taken = aCard();
    taken.sku = QStringLiteral("AAA-10000");
    createOffline(f, taken);
    // One SKU uses four draws, three for the letters and one added to 10000. So 0,0,0,0 gives
    // AAA-10000, which is taken, and 1,1,1,1 gives BBB-10001.
    f.draws = {0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(runSync(f.repo->generateSku()), QStringLiteral("BBB-10001"));

    // No stored card has a scale PLU yet, so numbering starts at 1. After a card with PLU 41 is
    // stored, the next draw is 41 + 1 = 42.
    EXPECT_EQ(runSync(f.repo->generatePlu()), (GeneratedPlu{QStringLiteral("1"), true}));
    auto scaled = aCard(QStringLiteral("2000041000007"));
    scaled.sku = QStringLiteral("W-41");
    scaled.isScalable = true;
    scaled.scalePlu = 41;
    createOffline(f, scaled);
    EXPECT_EQ(runSync(f.repo->generatePlu()), (GeneratedPlu{QStringLiteral("42"), true}));
}

}  // namespace
}  // namespace marvo::test::offline_cards_test
