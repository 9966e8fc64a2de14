#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/database_sqlite/daos/product_dao.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_outbound_local_data_source.h"
#include "outbound_deliveries/delivery_fixture.h"

namespace marvo::test {

// The engine over the real deliveries, with the product conflicts resolved by the product
// repository over the program's database: a card "p-1" made offline, a sale "o-1" that sells it,
// and the back office refusing the card (while `refuse`) as a duplicate of `serverCard`, "srv-9".
struct ProductConflictFixture : ::testing::Test {
    EngineFixture f;
    std::shared_ptr<ProductOutboundLocalDataSource> local = std::make_shared<ProductOutboundLocalDataSource>(*f.d.db);
    std::shared_ptr<ProductOutboundRepositoryImpl> products =
        std::make_shared<ProductOutboundRepositoryImpl>(f.d.db->dao<ProductDao>(), f.importRemote, local, f.time.clock());
    bool refuse = true;
    Json serverCard = {{"id", "srv-9"}};

    void SetUp() override {
        f.engine->setProductConflictResolver(
            [this](OutboundOperation op, ProductConflictDecision d) { return products->resolveConflict(std::move(op), std::move(d)); });
        serveImports(f.api.server, [this](const Json&, int) {
            if (!refuse) return Json();
            return Json{{"error_code", 135}, {"message", "duplicate"}, {"data", {{"existing_product", serverCard}}}};
        });
        f.api.server.route("POST", QStringLiteral("/v2/order-offline"), [](const SeenRequest& r) {
            return FakeReply::json(offlineVerdict(QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>())));
        });
        ASSERT_TRUE(runSync(f.intents.createOfflineProduct(f.session.company, aProduct(QStringLiteral("p-1"), QStringLiteral("A"),
                                                                                       QStringLiteral("111")),
                                                           QStringLiteral("shop-1")))
                        .product);
        f.complete(aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"))}));
        f.pass();
        f.pass();
        ASSERT_TRUE(create().isProductConflict());
        // The sale waits for its product's card.
        ASSERT_EQ(f.api.server.hits(QStringLiteral("/v2/order-offline")), 0);
    }
    OutboundOperation create() { return *f.d.byKey(QStringLiteral("product:create:p-1")); }
};

}  // namespace marvo::test
