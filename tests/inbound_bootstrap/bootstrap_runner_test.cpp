#include <gtest/gtest.h>

#include <QTimer>

#include <numeric>

#include "inbound_bootstrap/bootstrap_fixture.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC(); }

InboundSyncCursor cursorOf(InboundStack& s, SyncResource r) { return runSync(s.metadata->read(r)); }

}  // namespace

// The cache is announced over the websocket before the HTTP answer reaches the program (held as
// an early answer) or after the program started waiting: either way every chunk is written, the
// newest chunk time becomes the watermark and the first watermark of the products delta, which
// then asks for changes from 15 minutes before it.
TEST(BootstrapAgainstBackOffice, announcedCacheIsDownloadedAndTheDeltaStartsWhereItEnded) {
    for (const Announce when : {Announce::beforeAnswer, Announce::afterAnswer}) {
        SCOPED_TRACE(when == Announce::beforeAnswer ? "before" : "after");
        BootstrapRig rig;
        rig.serveProductsCache(productRows(1, 25), 10, when);
        auto s = rig.open();
        const auto result = rig.runBootstrap(s);
        ASSERT_TRUE(result.success()) << result.toString().toStdString();
        EXPECT_EQ(result.success()->fetched, 25);
        EXPECT_EQ(result.success()->persisted, 25);
        EXPECT_EQ(cursorOf(s, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc, utc("2024-05-01T08:00:00Z"));
        EXPECT_EQ(cursorOf(s, SyncResource::productsDelta).lastSuccessfulWatermarkUtc, utc("2024-05-01T08:00:00Z"));
        EXPECT_EQ(rig.awaiting, (std::vector<bool>{true, false}));
        EXPECT_EQ(storedCatalogue(*s.db).rows, 25);

        std::vector<Json> changed = {productRow(3, QStringLiteral("Renamed")), productRow(26)};
        rig.serveProductPages(changed);
        const auto delta = runSync(s.delta->run(BootstrapRig::descriptor(SyncResource::productsDelta), rig.context()));
        ASSERT_TRUE(delta.success()) << delta.toString().toStdString();
        const auto pages = rig.server.requests(QStringLiteral("/v2/product-search"));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].query.queryItemValue(QStringLiteral("last_update_date"), QUrl::FullyDecoded),
                  QStringLiteral("2024-05-01 07:45:00"));
        EXPECT_EQ(storedCatalogue(*s.db).rows, 26);
    }
}

// No announcement within 240 s: the cache counts as unavailable; with nothing stored the rows are
// fetched page by page from the delta endpoint, and the run's own start becomes the watermark.
TEST(BootstrapAgainstBackOffice, noAnnouncementWithinTheWaitRecoversThroughThePages) {
    VirtualTime wsTime(false);
    BootstrapRig rig(10'000, &wsTime);
    rig.serveProductsCache(productRows(1, 25), 10, Announce::never);
    rig.serveProductPages(productRows(1, 25));
    auto s = rig.open();
    auto context = rig.context();
    context.limits.products = 10;
    context.reportAwaitingServer = [&rig, &wsTime](bool on) {
        rig.awaiting.push_back(on);
        if (on) QTimer::singleShot(0, [&wsTime] { wsTime.advance(240s); });
    };
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto result = rig.runBootstrap(s, SyncResource::productsBootstrap, context);
    ASSERT_TRUE(result.success()) << result.toString().toStdString();
    EXPECT_EQ(rig.awaiting, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/product-search")), 3);
    EXPECT_EQ(storedCatalogue(*s.db).rows, 25);
    const auto mark = cursorOf(s, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc;
    ASSERT_TRUE(mark.has_value());
    EXPECT_GE(*mark, before.addSecs(-1));
    EXPECT_EQ(cursorOf(s, SyncResource::productsDelta).lastSuccessfulWatermarkUtc, mark);
}

// What each kind of chunk failure leads to.
TEST(BootstrapAgainstBackOffice, chunkFailuresAreRecoveredRetriedOrRefusedByKind) {
    enum class Then { downloadedOnRetry, rescued, failed };
    struct Case {
        const char* name;
        std::function<void(BootstrapRig&)> fault;
        Then then;
        const char* error = "";
    };
    const Case cases[] = {
        {"gone from storage (404)", [](BootstrapRig& r) { r.server.failNext(QStringLiteral("/files/products-2.json"), 404); },
         Then::rescued},
        {"gone from storage (410)", [](BootstrapRig& r) { r.server.failNext(QStringLiteral("/files/products-2.json"), 410); },
         Then::rescued},
        {"busy (503), then served", [](BootstrapRig& r) { r.server.failNext(QStringLiteral("/files/products-2.json"), 503); },
         Then::downloadedOnRetry},
        {"rate limited (429), then served",
         [](BootstrapRig& r) { r.server.failNext(QStringLiteral("/files/products-2.json"), 429); }, Then::downloadedOnRetry},
        {"broken JSON, then served", [](BootstrapRig& r) { r.server.badJsonNext(QStringLiteral("/files/products-2.json")); },
         Then::downloadedOnRetry},
        {"hangs past the idle limit, then served",
         [](BootstrapRig& r) { r.server.hangNext(QStringLiteral("/files/products-2.json")); }, Then::downloadedOnRetry},
        {"a bare list instead of an object with products",
         [](BootstrapRig& r) { r.server.serveFile(QStringLiteral("/files/products-2.json"), Json::array({productRow(11)})); },
         Then::failed, "InboundSyncCacheChunkFormatException"},
        {"names no chunks at all",
         [](BootstrapRig& r) {
             r.server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", Json::array()}},
                                 Announce::afterAnswer);
         },
         Then::rescued},
        {"an answer that is not a success",
         [](BootstrapRig& r) {
             r.server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", Json::array()}},
                                 Announce::afterAnswer, 500);
         },
         Then::rescued},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootstrapRig rig(400);
        rig.serveProductsCache(productRows(1, 25), 10, Announce::afterAnswer);
        rig.serveProductPages(productRows(1, 25));
        c.fault(rig);
        auto s = rig.open();
        const auto result = rig.runBootstrap(s);
        const auto bootstrap = cursorOf(s, SyncResource::productsBootstrap);
        switch (c.then) {
        case Then::downloadedOnRetry:
            ASSERT_TRUE(result.success()) << result.toString().toStdString();
            EXPECT_EQ(bootstrap.lastSuccessfulWatermarkUtc, utc("2024-05-01T08:00:00Z"));
            EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/product-search/cache")), 2) << "the whole cache again";
            EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/product-search")), 0);
            EXPECT_FALSE(s.runner->isFragmented(SyncResource::productsBootstrap));
            break;
        case Then::rescued:
            ASSERT_TRUE(result.success()) << result.toString().toStdString();
            EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/product-search")), 1) << "the rescue pages";
            EXPECT_NE(bootstrap.lastSuccessfulWatermarkUtc, utc("2024-05-01T08:00:00Z"));
            EXPECT_FALSE(s.runner->isFragmented(SyncResource::productsBootstrap));
            break;
        case Then::failed:
            ASSERT_TRUE(result.failure()) << result.toString().toStdString();
            EXPECT_EQ(result.failure()->attempts, 3);
            EXPECT_TRUE(result.failure()->message.startsWith(QString::fromLatin1(c.error))) << result.failure()->message.toStdString();
            EXPECT_FALSE(bootstrap.lastSuccessfulWatermarkUtc.has_value());
            EXPECT_TRUE(s.runner->isFragmented(SyncResource::productsBootstrap));
            EXPECT_EQ(storedCatalogue(*s.db).rows, 10) << "the chunk before the bad one stays written";
            continue;
        }
        EXPECT_EQ(storedCatalogue(*s.db).rows, 25);
    }
}

// A chunk address must be http(s) on the back office's own host; any other address is refused
// without a request, and the error text carries no query (a signed address would leak its key).
TEST(BootstrapAgainstBackOffice, chunkAddressesOutsideTheBackOfficeAreRefused) {
    for (const char* url : {"http://example.invalid/files/products-1.json?X-Signature=secret", "file:///etc/passwd",
                            "ftp://127.0.0.1/files/products-1.json", "http://user:pw@127.0.0.1/files/products-1.json"}) {
        SCOPED_TRACE(url);
        BootstrapRig rig;
        rig.server.serveCache(QStringLiteral("/v2/product-search/cache"),
                              {{"product_cache", Json::array({{{"url", url}, {"updated_at", "2024-05-01T08:00:00"}}})}},
                              Announce::afterAnswer);
        auto s = rig.open();
        const auto result = rig.runBootstrap(s);
        ASSERT_TRUE(result.failure()) << result.toString().toStdString();
        EXPECT_TRUE(result.failure()->message.startsWith(QStringLiteral("InboundSyncCacheChunkFormatException")));
        EXPECT_FALSE(result.failure()->message.contains(QStringLiteral("secret")));
        EXPECT_FALSE(result.failure()->message.contains(QStringLiteral("pw@")));
        EXPECT_EQ(storedCatalogue(*s.db).rows, 0);
    }
}

// A bootstrap cut off midway (here after its second chunk, and the database closed as by a killed
// process) resumes on the next start: the stored rows equal a clean run's, row for row, whether the
// cache is there again or the rows come through the rescue.
TEST(BootstrapAgainstBackOffice, anInterruptedBootstrapResumesWithoutDuplicatesOrHoles) {
    for (const bool cacheOnResume : {true, false}) {
        SCOPED_TRACE(cacheOnResume ? "cache again" : "rescue");
        BootstrapRig rig;
        const auto rows = productRows(1, 47);
        rig.serveProductsCache(rows, 10, Announce::afterAnswer);
        rig.serveProductPages(rows);

        StoredCatalogue clean;
        {
            auto s = rig.open(QStringLiteral("clean.sqlite"));
            ASSERT_TRUE(rig.runBootstrap(s).success());
            clean = storedCatalogue(*s.db);
        }
        ASSERT_EQ(clean.rows, 47);

        {
            auto s = rig.open(QStringLiteral("cut.sqlite"));
            auto token = std::make_shared<SyncCancellationToken>();
            Json third = Json::array();
            for (int i = 21; i <= 30; ++i) third.push_back(productRow(i));
            rig.server.route("GET", QStringLiteral("/files/products-3.json"), [token, third](const SeenRequest&) {
                token->cancel();  // the program stops while the third chunk is on its way
                return FakeReply::json({{"products", third}});
            });
            EXPECT_THROW(rig.runBootstrap(s, SyncResource::productsBootstrap, rig.context(token)), SyncCancelledException);
            rig.serveProductsCache(rows, 10, Announce::afterAnswer);
            const auto partial = storedCatalogue(*s.db);
            EXPECT_GT(partial.rows, 0);
            EXPECT_LT(partial.rows, 47);
        }
        if (!cacheOnResume)
            rig.server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", Json::array()}},
                                  Announce::afterAnswer);
        auto resumed = rig.open(QStringLiteral("cut.sqlite"));
        auto context = rig.context();
        context.limits.products = 10;
        const auto result = rig.runBootstrap(resumed, SyncResource::productsBootstrap, context);
        ASSERT_TRUE(result.success()) << result.toString().toStdString();
        EXPECT_EQ(storedCatalogue(*resumed.db), clean);
        EXPECT_TRUE(cursorOf(resumed, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc.has_value());
    }
}

// A rescue that cannot reach the end within its 20 pages is not a success: no watermark, no seed
// for the delta; the next run continues with page 21, and only the finished rescue records the
// time it began.
TEST(BootstrapAgainstBackOffice, anIncompleteRescueFailsAndTheNextRunContinuesWhereItStopped) {
    BootstrapRig rig;
    rig.server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", Json::array()}}, Announce::afterAnswer);
    rig.serveProductPages(productRows(1, 50));
    auto s = rig.open();
    auto context = rig.context();
    context.limits.products = 2;

    const QDateTime firstStart = QDateTime::currentDateTimeUtc();
    const auto first = rig.runBootstrap(s, SyncResource::productsBootstrap, context);
    ASSERT_TRUE(first.failure()) << first.toString().toStdString();
    EXPECT_TRUE(first.failure()->message.startsWith(QStringLiteral("InboundSyncPaginationCeilingException")));
    EXPECT_EQ(first.failure()->attempts, 1);
    EXPECT_EQ(storedCatalogue(*s.db).rows, 40);
    EXPECT_FALSE(cursorOf(s, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc.has_value());
    EXPECT_FALSE(cursorOf(s, SyncResource::productsDelta).lastSuccessfulWatermarkUtc.has_value());

    const auto second = rig.runBootstrap(s, SyncResource::productsBootstrap, context);
    ASSERT_TRUE(second.success()) << second.toString().toStdString();
    EXPECT_EQ(storedCatalogue(*s.db).rows, 50);
    std::vector<int> pages;
    for (const auto& r : rig.server.requests(QStringLiteral("/v2/product-search")))
        pages.push_back(r.query.queryItemValue(QStringLiteral("page")).toInt());
    std::vector<int> expected(25);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(pages, expected) << "every page once, in order";
    const auto mark = cursorOf(s, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc;
    ASSERT_TRUE(mark.has_value());
    EXPECT_LE(*mark, cursorOf(s, SyncResource::productsBootstrap).lastStartedAt.value()) << "the first run's start";
    EXPECT_GE(*mark, firstStart.addSecs(-1));
    EXPECT_EQ(cursorOf(s, SyncResource::productsDelta).lastSuccessfulWatermarkUtc, mark);
}

// Seed files fill an empty catalogue while the server's cache is unavailable, but they confirm
// nothing: the server's rows replace them through the rescue, and a row time far in the future in
// a seed file never becomes a watermark. Over rows already stored, seed files are not used.
TEST(BootstrapAgainstBackOffice, seedFilesNeverMoveTheWatermarkNorOverwriteStoredRows) {
    BootstrapRig rig;
    QDir().mkpath(rig.seedFolder() + QStringLiteral("/marvo/product-cache"));
    {
        QFile seed(rig.seedFolder() + QStringLiteral("/marvo/product-cache/seed.json"));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        Json rows = Json::array();
        for (int i = 1; i <= 8; ++i) {
            Json row = productRow(i, QStringLiteral("Seed"));
            row["updated_at"] = "2099-01-01T00:00:00";
            rows.push_back(row);
        }
        seed.write(QByteArray::fromStdString(Json{{"products", rows}}.dump()));
    }
    rig.server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", Json::array()}}, Announce::afterAnswer);
    rig.serveProductPages(productRows(1, 5));
    auto s = rig.open();
    const auto result = rig.runBootstrap(s);
    ASSERT_TRUE(result.success()) << result.toString().toStdString();
    const auto mark = cursorOf(s, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc;
    ASSERT_TRUE(mark.has_value());
    EXPECT_LT(*mark, utc("2030-01-01T00:00:00Z"));
    const auto product = runSync(s.db->dao<ProductDao>().get(QStringLiteral("p-0001")));
    ASSERT_TRUE(product.has_value());
    EXPECT_EQ(product->product().name, QStringLiteral("Product 1")) << "the server's row replaced the seed";
    EXPECT_EQ(storedCatalogue(*s.db).rows, 8) << "seed-only rows stay";

    // Run again over the stored rows (the bootstrap made due again) with a changed seed file: the
    // seed is left alone.
    {
        QFile seed(rig.seedFolder() + QStringLiteral("/marvo/product-cache/seed.json"));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        seed.write(QByteArray::fromStdString(Json{{"products", Json::array({productRow(7, QStringLiteral("Seed again"))})}}.dump()));
    }
    auto cursor = cursorOf(s, SyncResource::productsBootstrap).withoutSuccessfulWatermark();
    runSync(s.metadata->write(cursor));
    ASSERT_TRUE(rig.runBootstrap(s).success());
    const auto p7 = runSync(s.db->dao<ProductDao>().get(QStringLiteral("p-0007")));
    ASSERT_TRUE(p7.has_value());
    EXPECT_EQ(p7->product().name, QStringLiteral("Seed"));
}

// Without a cache, rows that a watermark vouches for stand as they are (no paging); once a chunk
// of this session's download went missing they no longer do, and the rescue runs.
TEST(BootstrapAgainstBackOffice, storedRowsStandWithoutACacheUnlessADownloadWasCutShort) {
    BootstrapRig rig;
    rig.serveProductsCache(productRows(1, 25), 10, Announce::afterAnswer);
    rig.serveProductPages(productRows(1, 25));
    auto s = rig.open();
    ASSERT_TRUE(rig.runBootstrap(s).success());
    const auto mark = cursorOf(s, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc;

    rig.server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", Json::array()}}, Announce::afterAnswer);
    const auto stands = rig.runBootstrap(s);
    ASSERT_TRUE(stands.success()) << stands.toString().toStdString();
    EXPECT_EQ(stands.success()->persisted, 25);
    EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/product-search")), 0);
    EXPECT_EQ(cursorOf(s, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc, mark);

    rig.serveProductsCache(productRows(1, 25), 10, Announce::afterAnswer);
    rig.server.failNext(QStringLiteral("/files/products-3.json"), 410);
    const auto rescued = rig.runBootstrap(s);
    ASSERT_TRUE(rescued.success()) << rescued.toString().toStdString();
    EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/product-search")), 1);
    EXPECT_GT(cursorOf(s, SyncResource::productsBootstrap).lastSuccessfulWatermarkUtc.value(), *mark);
}
