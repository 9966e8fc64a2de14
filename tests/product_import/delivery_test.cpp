/*
 * Drives goods receipts from the repository through the outbound queue to a fake back office on
 * loopback, then compares what that server was told with what the local database holds. Each test
 * registers a reply for importPath, stores a card, makes a draft, scans the card into it, sets the
 * quantity and accepts. The reply has to be registered before f.pass() runs the queue. Afterwards
 * the recorded requests, the status of the queued operations and the stored rows are checked
 * against each other.
 */
#include <gtest/gtest.h>

#include <map>

#include "features/product_import/data/product_import_repository_impl.h"
#include "outbound_deliveries/delivery_fixture.h"

namespace marvo::test::product_import::delivery_test {
namespace {

// A receipt accepted through the repository reaches the back office over loopback once, with
// the received lines, however often the queue is passed.
TEST(GoodsReceiptDeliveryAfterAcceptance, theAcceptedDocumentIsBookedOnceByTheBackOffice) {
    EngineFixture f;
    // Counts requests per idempotency key. A resend under the same key would raise a count to 2,
    // while a resend under a fresh key would add a second entry, so the checks on size and count
    // below catch both.
    std::map<QString, int> effects;
    f.api.server.route("POST", importPath, [&effects](const SeenRequest& r) {
        ++effects[QString::fromUtf8(r.header("Idempotency-Key"))];
        return FakeReply::json({{"data", {{"products", Json::array()}, {"errors", Json::array()}}}, {"status_code", 200}});
    });
    // The id generator holds this counter by reference, so it is declared before the repository
    // and outlives it. Ids come out as line-1, line-2 and so on.
    int ids = 0;
    ProductImportRepositoryImpl repo({*f.d.db, f.intents, f.time.clock(), [] { return QStringLiteral("company-1"); },
                                      [] { return QStringLiteral("shop-1"); }, [] { return QStringLiteral("user-1"); },
                                      [] { return 2; }, [] { return false; },
                                      [&ids] { return QStringLiteral("line-%1").arg(++ids); }});
    ProductTableData row;
    row.id = QStringLiteral("p-a");
    row.name = QStringLiteral("Tea");
    row.sku = QStringLiteral("T-1");
    row.barcode = QStringLiteral("4780000000011");
    row.productTypeId = QStringLiteral("69e939aa-9b8f-46a9-b605-8b2675475b7b");
    // A value here marks the card as already known to the back office, so this receipt does not
    // have to wait for a creation. The next test stores its card without one.
    row.serverConfirmedAtMs = 1;
    runSync(f.d.db->write(TableNames(ProductDao::tables()), [row](Sql& sql) { ProductDao::put(sql, ProductSnapshot(row)); }));

    const ProductImportEntity document = runSync(repo.createDraft(QStringLiteral("Morning delivery"), QStringLiteral("shop-1")));
    // The scan makes the line; the quantity and price changes after it address that line by
    // document and product id.
    ASSERT_EQ(runSync(repo.addScannedCard(QStringLiteral("4780000000011"), document.id)).outcome,
              ProductImportScanOutcome::added);
    ASSERT_TRUE(runSync(repo.changeLineQuantity(document.id, 10, QStringLiteral("p-a"))));
    ASSERT_TRUE(runSync(repo.changeLineSupplyPrice(document.id, QStringLiteral("p-a"), 12.5)));
    ASSERT_TRUE(runSync(repo.acceptDraft(document.id)));

    // More than one pass runs on purpose: if the accepted document stayed in the queue, the second
    // pass would send it again and the request count below would be 2.
    f.pass();
    f.pass();
    const auto sent = f.api.server.requests(importPath);
    // Asserted and not merely expected, because the lines below read the first request and the
    // first entry of the map.
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects.begin()->second, 1);
    const Json body = sent[0].json();
    EXPECT_EQ(body["shop_id"], "shop-1");
    ASSERT_EQ(body["products"].size(), 1u);
    EXPECT_EQ(body["products"][0]["measurement_value"], 10);
    EXPECT_EQ(body["products"][0]["supply_price"], 12.5);
    EXPECT_EQ(f.d.byKey(QStringLiteral("product-import:accept:") + document.id)->status, OutboundOperationStatus::succeeded);
    // The scalar is a variant whose monostate stands for SQL NULL, so this demands that the reply
    // left a confirmation time on the stored document.
    EXPECT_FALSE(std::holds_alternative<std::monostate>(f.d.scalar(
        QStringLiteral("SELECT server_confirmed_at_ms FROM product_imports WHERE id = '%1'").arg(document.id))));
}

// A card made offline and received by a goods receipt before its creation went out: the back
// office is told of the units the card was made with by the creation and of the received ones by
// the receipt, once each, and holds what the till holds. A card made from the receipt's unknown
// code usually has no stock of its own.
TEST(GoodsReceiptDeliveryAfterAcceptance, anOfflineCardReceivedBeforeItsCreationIsBookedOnce) {
    struct Case {
        const char* name;
        double made;
        double received;
    };
    // Made and received quantities add up to 15, 10 and 2.8. The second case shows that a creation
    // carrying 0 does not swallow the receipt, the third that fractions survive.
    for (const Case c : {Case{"made with 5, received 10", 5, 10}, Case{"made without stock, received 10", 0, 10},
                         Case{"made with 2.5 kg, received 0.3 kg", 2.5, 0.3}}) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        // Sums over all requests, whichever operation a line names. In the first case a creation
        // sent twice would give 5 + 5 + 10 = 20 where 15 is expected.
        std::map<std::string, double> booked;  // units per product, as the back office books them
        f.api.server.route("POST", importPath, [&booked](const SeenRequest& r) {
            Json created = Json::array();
            const Json body = r.json();
            for (const auto& line : body["products"]) {
                booked[line["id"].get<std::string>()] += line["measurement_value"].get<double>();
                // The reply returns the created cards with their ids; lines with another operation
                // are booked but not listed.
                if (line["operation"] == "create")
                    created.push_back({{"id", line["id"]}, {"name", line["name"]}, {"sku", line["sku"]}, {"barcode", line["barcode"]}});
            }
            return FakeReply::json({{"data", {{"products", created}, {"service_products", Json::array()}, {"skipped", Json::array()},
                                              {"errors", Json::array()}}},
                                    {"status_code", 200}});
        });
        int ids = 0;
        ProductImportRepositoryImpl repo({*f.d.db, f.intents, f.time.clock(), [] { return QStringLiteral("company-1"); },
                                          [] { return QStringLiteral("shop-1"); }, [] { return QStringLiteral("user-1"); },
                                          [] { return 2; }, [] { return false; },
                                          [&ids] { return QStringLiteral("line-%1").arg(++ids); }});
        // Made at the till without the back office, stored as the product editor stores a card.
        ProductTableData row;
        row.id = QStringLiteral("p-new");
        row.name = QStringLiteral("Quince jam");
        row.sku = QStringLiteral("JAM-7");
        row.barcode = QStringLiteral("4780000000073");
        row.productTypeId = QStringLiteral("69e939aa-9b8f-46a9-b605-8b2675475b7b");
        row.measurementUnitId = QStringLiteral("unit-pcs");
        ProductShopStockTableData stock;
        stock.productId = row.id;
        stock.shopId = QStringLiteral("shop-1");
        stock.totalMeasurementValue = c.made;
        stock.totalActiveMeasurementValue = c.made;
        // Puts the card and its creation operation in place, the one looked up below as
        // product:create:p-new. No pass runs until the receipt is accepted too, so both wait in
        // the queue together.
        ASSERT_TRUE(runSync(f.intents.createOfflineProduct(QStringLiteral("company-1"), ProductSnapshot(row, {}, {stock}),
                                                           QStringLiteral("shop-1")))
                        .product);

        const ProductImportEntity document = runSync(repo.createDraft(QStringLiteral("Jam delivery"), QStringLiteral("shop-1")));
        ASSERT_EQ(runSync(repo.addScannedCard(QStringLiteral("4780000000073"), document.id)).outcome,
                  ProductImportScanOutcome::added);
        ASSERT_TRUE(runSync(repo.changeLineQuantity(document.id, c.received, QStringLiteral("p-new"))));
        ASSERT_TRUE(runSync(repo.acceptDraft(document.id)));

        // Creation and receipt are separate operations. The test leaves open which pass sends
        // which and asks only that both have succeeded after the third.
        for (int i = 0; i < 3; ++i) f.pass();
        EXPECT_EQ(f.d.byKey(QStringLiteral("product:create:p-new"))->status, OutboundOperationStatus::succeeded);
        EXPECT_EQ(f.d.byKey(QStringLiteral("product-import:accept:") + document.id)->status, OutboundOperationStatus::succeeded);
        // Starts at -1 because 0 is a real quantity here: in the second case the creation must be
        // seen to carry 0.
        double sentWithCreation = -1;
        double sentWithReceipt = -1;
        for (const auto& request : f.api.server.requests(importPath)) {
            const Json body = request.json();
            // The conditional picks the variable to assign. A repeated line would overwrite the
            // same value unnoticed, which is why the sum in booked is checked as well.
            for (const auto& line : body["products"])
                (line["operation"] == "create" ? sentWithCreation : sentWithReceipt) = line["measurement_value"].get<double>();
        }
        EXPECT_EQ(sentWithCreation, c.made) << "the creation carries the stock the card was made with";
        EXPECT_EQ(sentWithReceipt, c.received);
        const auto held = runSync(f.d.db->dao<ProductDao>().get(QStringLiteral("p-new")));
        ASSERT_TRUE(held);
        ASSERT_EQ(held->shopStocks().size(), 1u);
        // Compared with a tolerance for rounding, as 2.5 + 0.3 need not be exact in binary.
        EXPECT_DOUBLE_EQ(held->shopStocks()[0].totalActiveMeasurementValue.value_or(0), c.made + c.received);
        EXPECT_DOUBLE_EQ(booked["p-new"], c.made + c.received) << "the back office books what the till holds";
    }
}

}  // namespace
}  // namespace marvo::test::product_import::delivery_test
