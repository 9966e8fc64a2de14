/*
 * Sets up a fake back office with the program's network clients on top of it and, on request, a
 * whole inbound sync stack over a SQLite file in a temporary folder. BootstrapRig owns what
 * outlasts one run of the program (clients, socket, session, folders); open() returns an
 * InboundStack that borrows these by pointer, so the rig must outlive its stacks. A test usually
 * serves data through the rig, opens a stack, calls runBootstrap and checks the result with
 * storedCatalogue. Opening the same file name again plays a restart: stored rows remain while the
 * runners start afresh.
 */
#pragma once

// A session's inbound persistence against the fake back office: the REST clients, the websocket,
// the chunk downloader, a real database file, and the bootstrap runner over all of it.

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

#include "core/async/timer_source.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/http_service.h"
#include "core/network/websocket/websocket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "features/sync_engine/core/sync_primitives.h"
#include "features/sync_engine/inbound_sync/data/bootstrap/bootstrap_resource_runner.h"
#include "features/sync_engine/inbound_sync/data/cache/inbound_cache_data_source.h"
#include "features/sync_engine/inbound_sync/data/cache/local_seed_caches.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_local_data_source.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_persistence_coordinator.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_repository_impl.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_metadata_repository_impl.h"
#include "features/sync_engine/inbound_sync/domain/engine/resource_runners.h"
#include "support/back_office_api.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

namespace marvo::test {

using Announce = FakeBackOffice::CacheAnnouncement;

// The company can be changed after a stack is built, since companyId() and the seed cache's
// callback read the field at the moment of the call. Its default equals the company_id that
// productRow writes.
struct FixedSession : SyncSessionContext {
    QString company = QStringLiteral("c-1");
    [[nodiscard]] QString companyId() const override { return company; }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("dev-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return {}; }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

// The catalogue the fake back office holds: products "p-0001"... with a name and an update time.
inline Json productRow(int i, const QString& name = {}) {
    // Padding to four digits makes text order equal number order up to 9999 (7 gives p-0007),
    // which the ORDER BY id in storedCatalogue relies on.
    const std::string id = QStringLiteral("p-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
    const std::string n = name.isEmpty() ? "Product " + std::to_string(i) : name.toStdString();
    // The row time is older than the default time serveProductsCache gives its first chunk, so a
    // watermark taken from chunk times can be told from one taken from row times.
    return {{"id", id},          {"company_id", "c-1"}, {"name", n}, {"sku", "SKU" + std::to_string(i)},
            {"retail_price", i}, {"updated_at", "2024-04-30T12:00:00"}};
}
// Both ends are included: 21 to 30 gives ten rows. A start above the end gives an empty list.
inline std::vector<Json> productRows(int from, int to) {
    std::vector<Json> rows;
    for (int i = from; i <= to; ++i) rows.push_back(productRow(i));
    return rows;
}

// The wiring of one run of the program over one database file.
struct InboundStack {
    // Members are destroyed in reverse order, so the runners go first and the database last; put a
    // new member below whatever it is built from. Because the objects live on the heap, returning
    // the struct by value moves only the pointers, and addresses taken in open() stay valid.
    std::unique_ptr<MarvoSqliteDatabase> db;
    std::unique_ptr<InboundSyncLocalDataSource> local;
    std::unique_ptr<LocalProductCacheDataSource> productSeeds;
    std::unique_ptr<InboundCacheDataSource> caches;
    std::unique_ptr<InboundSyncPersistenceCoordinator> coordinator;
    std::shared_ptr<InboundSyncRepositoryImpl> facade;
    std::shared_ptr<SyncMetadataRepositoryImpl> metadata;
    std::shared_ptr<BootstrapResourceRunner> runner;
    std::shared_ptr<DeltaResourceRunner> delta;
};

// The base is constructed before the members, so the initializers below can already use what it
// provides. Among the members order matters too: reachability must stand above the socket that is
// built with it.
struct BootstrapRig : BackOfficeApi {
    TempFolders folders;
    FixedSession session;
    FakeReachability reachability;
    WebSocketService socket{credentials, urls, reachability, nullptr};
    std::unique_ptr<WsRpcClient> rpc;
    ProductsApiClient products{*client, urls.baseUrlFor()};
    OrdersApiClient orders{*client, urls.baseUrlFor()};
    CustomersApiClient customers{*client, urls.baseUrlFor()};
    std::unique_ptr<HttpService> chunks;
    std::vector<SyncBootstrapEvent> events;
    // The sequence of reportAwaitingServer calls made through context(); one wait that starts and
    // ends leaves {true, false}.
    std::vector<bool> awaiting;

    // A test that lets a chunk hang passes a short idle limit, such as 400 ms, to reach the retry
    // quickly. Passing wsTimers lets virtual time drive the websocket calls' timeouts.
    explicit BootstrapRig(int chunkIdleMs = 10'000, TimerSource* wsTimers = nullptr) {
        rpc = makeWsRpcClient(socket, wsTimers);
        chunks = std::make_unique<HttpService>(factory, chunkIdleMs);
        socket.connect();
        waitUntil([this] { return socket.isConnected(); });
    }
    // Runs in the destructor body, while the socket and the other members still exist.
    ~BootstrapRig() { disposeWsRpcClient(*rpc); }

    [[nodiscard]] QString seedFolder() const { return folders.appData(); }

    // Each file name is its own database in the same folder, so one rig can hold a clean run and
    // an interrupted one side by side. The server and its request counts carry on across calls.
    InboundStack open(const QString& fileName = QStringLiteral("marvo.sqlite")) {
        InboundStack s;
        DatabaseOpenOptions options;
        options.path = folders.documents() + u'/' + fileName;
        s.db = runSync(MarvoSqliteDatabase::open(true, options));
        connectOutboundQueueToStores(*s.db);
        s.local = std::make_unique<InboundSyncLocalDataSource>(s.db->dao<ProductDao>(), s.db->dao<OrderDao>(),
                                                               s.db->dao<CustomerDao>());
        // Both callbacks capture the rig and are evaluated when called, so they follow a later
        // change of company.
        s.productSeeds = std::make_unique<LocalProductCacheDataSource>([this] { return session.company; },
                                                                       [this] { return seedFolder(); });
        InboundCacheDataSource::Services cacheServices;
        cacheServices.ws = rpc.get();
        cacheServices.chunks = chunks.get();
        cacheServices.products = &products;
        cacheServices.orders = &orders;
        cacheServices.customers = &customers;
        cacheServices.local = s.local.get();
        cacheServices.productSeeds = s.productSeeds.get();
        // Tying the policy to the fake server's own address lets through the chunk addresses made
        // by serveProductsCache, while a test can offer a foreign one and expect a refusal.
        cacheServices.chunkUrls = ChunkUrlPolicy(server.apiBase());
        s.caches = std::make_unique<InboundCacheDataSource>(cacheServices);
        InboundSyncPersistenceCoordinator::Services services;
        services.session = &session;
        services.products = &products;
        services.orders = &orders;
        services.customers = &customers;
        services.productDao = &s.db->dao<ProductDao>();
        s.coordinator = std::make_unique<InboundSyncPersistenceCoordinator>(services);
        s.facade = std::make_shared<InboundSyncRepositoryImpl>(*s.coordinator, *s.local, *s.caches);
        s.metadata = std::make_shared<SyncMetadataRepositoryImpl>(s.db->dao<SyncMetadataDao>(), Clock::instance());
        // Zero delay for any attempt number, so a test that runs through three attempts does not
        // sleep between them.
        const auto noWait = [](int) { return std::chrono::milliseconds(0); };
        s.runner = std::make_shared<BootstrapResourceRunner>(s.facade, s.metadata, Clock::instance(),
                                                             TimerSource::instance(), noWait);
        // Shares facade and metadata with the bootstrap runner, so the delta starts from the
        // watermark that a bootstrap has just recorded.
        s.delta = std::make_shared<DeltaResourceRunner>(s.facade, s.metadata, Clock::instance(), TimerSource::instance(),
                                                        noWait);
        return s;
    }

    static SyncResourceDescriptor descriptor(SyncResource resource) {
        for (const auto& d : InboundSyncResourceRegistry::build())
            if (d.resource == resource) return d;
        // A resource missing from the registry yields a default descriptor, not an error.
        return {};
    }

    // The default argument is evaluated per call, so each context gets a fresh token. Pass your
    // own to cancel a run midway.
    SyncRunContext context(std::shared_ptr<SyncCancellationToken> token = std::make_shared<SyncCancellationToken>()) {
        SyncRunContext c;
        c.passId = QStringLiteral("pass-1");
        c.cancellationToken = std::move(token);
        c.reportAwaitingServer = [this](bool on) { awaiting.push_back(on); };
        return c;
    }

    InboundSyncResult runBootstrap(InboundStack& s, SyncResource resource = SyncResource::productsBootstrap,
                                   SyncRunContext c = {}) {
        // A context without a token is replaced as a whole, so limits or callbacks set on it are
        // lost; start from context() and adjust that.
        if (!c.cancellationToken) c = context();
        return runSync(s.runner->run(descriptor(resource), c));
    }

    // The products cache: chunk files /files/products-<n>.json of `perChunk` rows each.
    void serveProductsCache(const std::vector<Json>& rows, int perChunk, Announce when,
                            const char* updatedAt = "2024-05-01T08:00:00") {
        Json list = Json::array();
        // With 25 rows and perChunk 10, first takes 0, 10 and 20, giving files 1 to 3 with 10, 10
        // and 5 rows. perChunk must be above zero or the loop never ends; no rows means an
        // announcement that names no chunks.
        for (std::size_t first = 0, n = 1; first < rows.size(); first += static_cast<std::size_t>(perChunk), ++n) {
            Json chunkRows = Json::array();
            for (std::size_t i = first; i < std::min(rows.size(), first + static_cast<std::size_t>(perChunk)); ++i)
                chunkRows.push_back(rows[i]);
            const QString path = QStringLiteral("/files/products-%1.json").arg(n);
            server.serveFile(path, Json{{"products", chunkRows}});
            // Only the first chunk carries updatedAt and later ones are older, so a watermark
            // taken from the last chunk instead of the newest would show up as wrong.
            list.push_back({{"url", server.fileUrl(path).toStdString()},
                            {"created_at", "2024-04-01T00:00:00"},
                            {"updated_at", n == 1 ? updatedAt : "2024-04-30T00:00:00"},
                            {"id", n}});
        }
        server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", list}, {"total_records", rows.size()}},
                          when);
    }

    // GET /v2/product-search pages through `rows` by "page" and "limit".
    void serveProductPages(std::vector<Json> rows) {
        // The handler keeps its own copy of the rows and ignores other query values such as
        // last_update_date, so a delta test must serve just the changed rows.
        server.route("GET", QStringLiteral("/v2/product-search"), [rows](const SeenRequest& r) {
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            const int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt();
            Json out = Json::array();
            // Pages count from 1: page 3 with limit 10 over 25 rows gives indexes 20 to 24, and a
            // page past the end gives an empty list.
            for (int i = (page - 1) * limit; i < page * limit && i < static_cast<int>(rows.size()); ++i)
                out.push_back(rows[static_cast<std::size_t>(i)]);
            // The count is the total over all pages, not the size of this one.
            return FakeReply::json({{"products", out}, {"count", rows.size()}});
        });
    }
};

// The stored catalogue, for comparing two runs: row count and a digest of every stored row's
// server-given columns in id order.
struct StoredCatalogue {
    qint64 rows = 0;
    QString digest;
    bool operator==(const StoredCatalogue&) const = default;
};
inline StoredCatalogue storedCatalogue(MarvoSqliteDatabase& db) {
    return runSync(db.read([](Sql& sql) {
        StoredCatalogue out;
        const auto n = sql.scalar(QStringLiteral("SELECT count(*) FROM products"));
        if (n && std::holds_alternative<qint64>(*n)) out.rows = std::get<qint64>(*n);
        // Joining NULL with || gives NULL, and group_concat skips NULL lines, so without ifnull a
        // row with one missing column would vanish from the digest. A missing value and an empty
        // text therefore look the same here. On an empty table the result is NULL and the digest
        // stays empty.
        const auto text = sql.scalar(QStringLiteral(
            "SELECT group_concat(line, char(10)) FROM (SELECT id || '|' || ifnull(name,'') || '|' || ifnull(sku,'') || '|' "
            "|| ifnull(retail_price,'') || '|' || ifnull(updated_at,'') AS line FROM products ORDER BY id)"));
        if (text && std::holds_alternative<QString>(*text)) out.digest = std::get<QString>(*text);
        return out;
    }));
}

}  // namespace marvo::test
