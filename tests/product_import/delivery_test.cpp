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
    std::map<QString, int> effects;
    f.api.server.route("POST", importPath, [&effects](const SeenRequest& r) {
        ++effects[QString::fromUtf8(r.header("Idempotency-Key"))];
        return FakeReply::json({{"data", {{"products", Json::array()}, {"errors", Json::array()}}}, {"status_code", 200}});
    });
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
    row.serverConfirmedAtMs = 1;
    runSync(f.d.db->write(TableNames(ProductDao::tables()), [row](Sql& sql) { ProductDao::put(sql, ProductSnapshot(row)); }));

    const ProductImportEntity document = runSync(repo.createDraft(QStringLiteral("Morning delivery"), QStringLiteral("shop-1")));
    ASSERT_EQ(runSync(repo.addScannedCard(QStringLiteral("4780000000011"), document.id)).outcome,
              ProductImportScanOutcome::added);
    ASSERT_TRUE(runSync(repo.changeLineQuantity(document.id, 10, QStringLiteral("p-a"))));
    ASSERT_TRUE(runSync(repo.changeLineSupplyPrice(document.id, QStringLiteral("p-a"), 12.5)));
    ASSERT_TRUE(runSync(repo.acceptDraft(document.id)));

    f.pass();
    f.pass();
    const auto sent = f.api.server.requests(importPath);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects.begin()->second, 1);
    const Json body = sent[0].json();
    EXPECT_EQ(body["shop_id"], "shop-1");
    ASSERT_EQ(body["products"].size(), 1u);
    EXPECT_EQ(body["products"][0]["measurement_value"], 10);
    EXPECT_EQ(body["products"][0]["supply_price"], 12.5);
    EXPECT_EQ(f.d.byKey(QStringLiteral("product-import:accept:") + document.id)->status, OutboundOperationStatus::succeeded);
    EXPECT_FALSE(std::holds_alternative<std::monostate>(f.d.scalar(
        QStringLiteral("SELECT server_confirmed_at_ms FROM product_imports WHERE id = '%1'").arg(document.id))));
}

}  // namespace
}  // namespace marvo::test::product_import::delivery_test
