#include <gtest/gtest.h>

#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "inbound_bootstrap/bootstrap_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace {

CacheDownloadResult download(InboundStack& s, SyncResource r, std::vector<SyncBootstrapEvent>* events = nullptr) {
    InboundCacheDataSource::Events onEvent = [events](SyncBootstrapEvent e) {
        if (events) events->push_back(e);
    };
    return runSync(s.caches->download(r, std::make_shared<SyncCancellationToken>(), onEvent));
}

}  // namespace

// Each kind's chunk has its own shape: products and customers are objects holding their list,
// an orders chunk is the list itself. Anything else is a chunk of the wrong shape.
TEST(CacheDownload, eachKindReadsItsOwnChunkShape) {
    struct Case {
        const char* name;
        SyncResource resource;
        const char* cachePath;
        const char* listKey;
        Json chunk;
        qint64 rows;  // -1: the wrong shape
    };
    const Json order = {{"id", "o-1"}, {"company_id", "c-1"}, {"order_number", "7"}};
    const Json customer = {{"id", "k-1"}, {"company_id", "c-1"}, {"first_name", "Ann"}};
    const Case cases[] = {
        {"orders: a list", SyncResource::ordersBootstrap, "/v2/order-by-date-with-items/cache", "order_cache",
         Json::array({order}), 1},
        {"orders: an object", SyncResource::ordersBootstrap, "/v2/order-by-date-with-items/cache", "order_cache",
         Json{{"orders", Json::array({order})}}, -1},
        {"customers: an object with customers", SyncResource::customersBootstrap, "/v1/customer/cache", "customer_cache",
         Json{{"customers", Json::array({customer})}}, 1},
        {"customers: a bare list", SyncResource::customersBootstrap, "/v1/customer/cache", "customer_cache",
         Json::array({customer}), -1},
        {"products: a row that is not a product", SyncResource::productsBootstrap, "/v2/product-search/cache",
         "product_cache", Json{{"products", Json::array({"p-1"})}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootstrapRig rig;
        rig.server.serveFile(QStringLiteral("/files/chunk.json"), c.chunk);
        rig.server.serveCache(QString::fromLatin1(c.cachePath),
                              {{c.listKey, {{{"url", rig.server.fileUrl(QStringLiteral("/files/chunk.json")).toStdString()},
                                             {"updated_at", ""},
                                             {"created_at", "2024-05-01T06:00:00+02:00"}}}}},
                              Announce::afterAnswer);
        auto s = rig.open();
        if (c.rows < 0) {
            EXPECT_THROW(download(s, c.resource), InboundSyncCacheChunkFormatException);
            continue;
        }
        const auto result = download(s, c.resource);
        EXPECT_EQ(result.fetched, c.rows);
        EXPECT_EQ(result.persisted, c.rows);
        EXPECT_EQ(result.snapshotAt, QDateTime(QDate(2024, 5, 1), QTime(4, 0), Qt::UTC)) << "created_at when updated_at is empty";
        EXPECT_EQ(runSync(s.local->count(c.resource)), c.rows);
    }
}

// The same product in two chunks is written twice (the later copy stands) and counted as one
// row in the table; the events bracket the wait for the server and report each chunk.
TEST(CacheDownload, repeatedProductsAcrossChunksEndAsOneRow) {
    BootstrapRig rig;
    auto rows = productRows(1, 4);
    rows.push_back(productRow(2, QStringLiteral("Later copy")));
    rig.serveProductsCache(rows, 3, Announce::beforeAnswer);
    auto s = rig.open();
    std::vector<SyncBootstrapEvent> events;
    const auto result = download(s, SyncResource::productsBootstrap, &events);
    EXPECT_EQ(result.fetched, 5);
    EXPECT_EQ(storedCatalogue(*s.db).rows, 4);
    EXPECT_EQ(runSync(s.db->dao<ProductDao>().get(QStringLiteral("p-0002")))->product().name, QStringLiteral("Later copy"));
    using E = SyncBootstrapEvent;
    EXPECT_EQ(events, (std::vector<E>{E::awaitingServerStarted, E::awaitingServerEnded, E::progress, E::progress, E::progress,
                                      E::progress, E::progress}));
    EXPECT_THROW(download(s, SyncResource::productsDelta), std::invalid_argument);
}

// The server cache fails and the seed folder is missing: the runner hears the server's error,
// not the folder's.
TEST(CacheDownload, withoutSeedFilesTheServersErrorIsReported) {
    BootstrapRig rig;
    rig.server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", Json::array()}}, Announce::afterAnswer);
    auto s = rig.open();
    EXPECT_THROW(download(s, SyncResource::productsBootstrap), InboundSyncCacheEmptyException);
    rig.server.json("GET", QStringLiteral("/v2/product-search/cache"), {{"message", ""}});
    EXPECT_THROW(download(s, SyncResource::productsBootstrap), InboundSyncBadAnswerException);
}
