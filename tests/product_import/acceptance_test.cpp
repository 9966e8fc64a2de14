#include <gtest/gtest.h>

#include "core/services/logging/log.h"
#include "product_import_fixture.h"

namespace marvo::test::product_import::acceptance_test {
namespace {

const QString kQueueCount = QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE kind = 'productImportAccept'");

// Five cards: with a stock and price row in the shop, with an active quantity absent, without
// rows in the shop (a row of another shop only), a card received twice over, and a card that
// gets a line of 0.
struct AcceptanceCase : ReceiptFixture {
    AcceptanceCase() {
        store({aCard("full", {}, {stockIn(kShop, 10, 6), stockIn(kOtherShop, 3, 3)},
                     {priceIn(kShop, 50, 70), priceIn(kOtherShop, 51, 71)}),
               aCard("noActive", {}, {stockIn(kShop, std::nullopt, std::nullopt)}, {priceIn(kShop, 5, 6)}),
               aCard("elsewhere", {}, {stockIn(kOtherShop, 1, 1)}, {priceIn(kOtherShop, 1, 2)}),
               aCard("zero", {}, {stockIn(kShop, 1, 1)}, {priceIn(kShop, 1, 2)})});
        draft(QStringLiteral("r"));
        addLine("r", "full", 5, 60.0, std::nullopt);     // supply price only
        addLine("r", "noActive", 2.5);                    // no prices
        addLine("r", "elsewhere", 4, 11.0, 15.0);         // both prices, no rows in the shop
        addLine("r", "zero", 0, 99.0, 99.0);              // dropped, never received
        addLine("r", "negative", -1);                     // dropped too (no card needed)
    }
};

TEST(GoodsReceiptAcceptance, receivesStockAndPricesIntoTheShopAndQueuesTheDocument) {
    AcceptanceCase f;
    const auto otherBefore = f.card("full")->shopStocks()[1];
    ASSERT_TRUE(runSync(f.repo->acceptDraft("r")));

    const auto header = f.header("r");
    EXPECT_EQ(header->status, QStringLiteral("accepted"));
    EXPECT_EQ(header->localRevision, 6);  // five lines put, then the acceptance
    std::vector<QString> kept;
    for (const auto& l : f.lines("r")) kept.push_back(l.productId);
    EXPECT_EQ(kept, (std::vector<QString>{"full", "noActive", "elsewhere"}));

    // Total and active both rise; nothing else of the row moves.
    auto full = *f.stockOf("full");
    EXPECT_EQ(full.totalMeasurementValue, 15.0);
    EXPECT_EQ(full.totalActiveMeasurementValue, 11.0);
    EXPECT_EQ(full.smallLeftMeasurementValue, 2.0);
    EXPECT_EQ(full.totalSoldMeasurementValue, 4.0);
    EXPECT_EQ(f.card("full")->shopStocks()[1], otherBefore);
    EXPECT_EQ(f.priceOf("full")->supplyPrice, 60.0);
    EXPECT_EQ(f.priceOf("full")->retailPrice, 70.0);
    EXPECT_EQ(f.priceOf("full", kOtherShop)->supplyPrice, 51.0);

    EXPECT_EQ(f.stockOf("noActive")->totalActiveMeasurementValue, 2.5);
    EXPECT_EQ(f.stockOf("noActive")->totalMeasurementValue, 2.5);
    EXPECT_EQ(f.priceOf("noActive")->supplyPrice, 5.0);
    EXPECT_EQ(f.priceOf("noActive")->retailPrice, 6.0);

    const auto fresh = *f.stockOf("elsewhere");
    EXPECT_EQ(fresh.totalActiveMeasurementValue, 4.0);
    EXPECT_EQ(fresh.totalMeasurementValue, 4.0);
    EXPECT_EQ(fresh.smallLeftMeasurementValue, 0.0);
    EXPECT_EQ(fresh.hasTrigger, false);
    EXPECT_EQ(fresh.totalSoldMeasurementValue, std::nullopt);
    EXPECT_EQ(f.priceOf("elsewhere")->supplyPrice, 11.0);
    EXPECT_EQ(f.priceOf("elsewhere")->retailPrice, 15.0);
    EXPECT_EQ(f.priceOf("elsewhere")->wholesalePrice, std::nullopt);
    EXPECT_EQ(f.stockOf("elsewhere", kOtherShop)->totalActiveMeasurementValue, 1.0);

    EXPECT_EQ(f.stockOf("zero")->totalActiveMeasurementValue, 1.0);
    EXPECT_EQ(f.priceOf("zero")->supplyPrice, 1.0);

    EXPECT_EQ(f.count(kQueueCount), 1);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM outbound_operations WHERE entity_id = 'r'"), 1);
    // Accepted once: every later write and a second acceptance are refused.
    EXPECT_FALSE(runSync(f.repo->acceptDraft("r")));
    EXPECT_FALSE(runSync(f.repo->changeLineQuantity("r", 9, "full")));
    EXPECT_FALSE(runSync(f.repo->deleteDraft("r")));
    EXPECT_EQ(f.stockOf("full")->totalActiveMeasurementValue, 11.0);
}

TEST(GoodsReceiptAcceptance, aCardGoneFromTheCatalogueIsLoggedAndSkipped) {
    ReceiptFixture f;
    f.store({aCard("kept", {}, {stockIn(kShop, 1, 1)})});
    f.draft("r");
    f.addLine("r", "gone", 3);
    f.addLine("r", "kept", 2);
    const auto logged = Log::viewer().history().size();
    ASSERT_TRUE(runSync(f.repo->acceptDraft("r")));
    EXPECT_EQ(f.stockOf("kept")->totalActiveMeasurementValue, 3.0);
    EXPECT_EQ(f.count(kQueueCount), 1);
    int errors = 0;
    const auto& history = Log::viewer().history();
    for (auto it = history.begin() + std::ptrdiff_t(std::min(logged, history.size())); it != history.end(); ++it)
        if (it->level == LogLevel::error &&
            it->message == QStringLiteral("ProductImportRepository: card gone of import r is not in the catalogue"))
            ++errors;
    EXPECT_EQ(errors, 1);
}

TEST(GoodsReceiptAcceptance, isRefusedWithoutALineAboveZeroOrForAMissingDocument) {
    ReceiptFixture f;
    f.store({aCard("p", {}, {stockIn(kShop, 1, 1)})});
    f.draft("r");
    f.addLine("r", "p", 0);
    const auto before = f.header("r");
    EXPECT_FALSE(runSync(f.repo->acceptDraft("r")));
    EXPECT_FALSE(runSync(f.repo->acceptDraft("missing")));
    EXPECT_EQ(f.header("r"), before);
    EXPECT_EQ(f.lines("r").size(), 1u);
    EXPECT_EQ(f.stockOf("p")->totalActiveMeasurementValue, 1.0);
    EXPECT_EQ(f.count(kQueueCount), 0);
}

// A failure at any step of the acceptance (the status change, the stock, the prices, the queue)
// leaves the document a draft with all its lines, the catalogue and the queue as they were.
TEST(GoodsReceiptAcceptance, aFailureAtAnyStepChangesNothing) {
    struct Case {
        const char* step;
        const char* trigger;
    };
    const std::vector<Case> cases{
        {"status", "CREATE TRIGGER fault BEFORE UPDATE OF status ON product_imports BEGIN SELECT RAISE(ABORT, 'disk full'); END;"},
        {"stock update", "CREATE TRIGGER fault BEFORE UPDATE ON product_shop_stocks BEGIN SELECT RAISE(ABORT, 'disk full'); END;"},
        {"stock insert", "CREATE TRIGGER fault BEFORE INSERT ON product_shop_stocks BEGIN SELECT RAISE(ABORT, 'disk full'); END;"},
        {"prices", "CREATE TRIGGER fault BEFORE INSERT ON product_shop_prices BEGIN SELECT RAISE(ABORT, 'disk full'); END;"},
        {"queue", "CREATE TRIGGER fault BEFORE INSERT ON outbound_operations BEGIN SELECT RAISE(ABORT, 'disk full'); END;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        AcceptanceCase f;
        const auto header = f.header("r");
        const auto lines = f.lines("r");
        std::vector<std::optional<ProductSnapshot>> cards;
        for (const char* id : {"full", "noActive", "elsewhere", "zero"}) cards.push_back(f.card(id));
        f.exec(QString::fromLatin1(c.trigger));
        EXPECT_ANY_THROW(runSync(f.repo->acceptDraft("r")));
        EXPECT_EQ(f.header("r"), header);
        EXPECT_EQ(f.lines("r"), lines);
        int i = 0;
        for (const char* id : {"full", "noActive", "elsewhere", "zero"}) EXPECT_EQ(f.card(id), cards[i++]) << id;
        EXPECT_EQ(f.count("SELECT COUNT(*) FROM outbound_operations"), 0);
        // With the fault gone the same document is accepted.
        f.exec(QStringLiteral("DROP TRIGGER fault;"));
        EXPECT_TRUE(runSync(f.repo->acceptDraft("r")));
    }
}

}  // namespace
}  // namespace marvo::test::product_import::acceptance_test
