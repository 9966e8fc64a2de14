#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/network/json_record.h"
#include "features/sync_engine/inbound_sync/data/cache/chunk_url_policy.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_persist_results.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

class CustomersApiClient;
class HttpService;
class InboundSyncLocalDataSource;
class LocalCustomerCacheDataSource;
class LocalOrderCacheDataSource;
class LocalProductCacheDataSource;
class OrdersApiClient;
class ProductsApiClient;
class SyncCancellationToken;
class WsRpcClient;

// What one bootstrap download gave.
struct CacheDownloadResult {
    qint64 fetched = 0;    // rows received
    qint64 persisted = 0;  // rows handed to the store
    std::optional<QDateTime> snapshotAt;  // UTC time of the cache snapshot
    bool operator==(const CacheDownloadResult&) const = default;
};

// The first full load of products, orders and customers from the back office's caches: the cache
// is requested, announced over the websocket with a list of chunk files, and each chunk is
// downloaded, mapped and written (one transaction) before the next is fetched.
//
// When the server cache fails (for anything but cancellation or a failed local write) and the
// local table of the kind is still empty, the local seed files are written; they never stand in
// for the server: the server cache's error is raised all the same, so no watermark is recorded for
// rows the server did not confirm, and the bootstrap's recovery fetches the server's rows.
class InboundCacheDataSource {
public:
    using Token = std::shared_ptr<SyncCancellationToken>;
    using Events = std::function<void(SyncBootstrapEvent)>;
    static constexpr std::chrono::milliseconds answerWait{240'000};

    struct Services {
        WsRpcClient* ws = nullptr;
        HttpService* chunks = nullptr;
        ProductsApiClient* products = nullptr;
        OrdersApiClient* orders = nullptr;
        CustomersApiClient* customers = nullptr;
        InboundSyncLocalDataSource* local = nullptr;
        LocalProductCacheDataSource* productSeeds = nullptr;  // missing: no local fallback
        LocalOrderCacheDataSource* orderSeeds = nullptr;
        LocalCustomerCacheDataSource* customerSeeds = nullptr;
        ChunkUrlPolicy chunkUrls;
    };

    explicit InboundCacheDataSource(Services services) : _s(std::move(services)) {}

    // Throws std::invalid_argument for a resource that is not a bootstrap resource.
    QCoro::Task<CacheDownloadResult> download(SyncResource resource, Token token, Events onEvent);

private:
    struct Kind;
    template <class Entity>
    QCoro::Task<CacheDownloadResult> _download(const Kind& kind, Token token, Events onEvent);
    template <class Entity>
    QCoro::Task<CacheDownloadResult> _downloadRemote(const Kind& kind, Token token, Events onEvent);
    template <class Entity>
    QCoro::Task<qint64> _writeLocalSeeds(const Kind& kind, Token token, Events onEvent);
    QCoro::Task<QString> _requestCache(const Kind& kind);
    QCoro::Task<Json> _awaitCacheReporting(const Kind& kind, QString correlationId, Events onEvent);
    QCoro::Task<Json> _downloadChunk(SyncResource resource, std::optional<QString> url);

    Services _s;
};

}  // namespace marvo
