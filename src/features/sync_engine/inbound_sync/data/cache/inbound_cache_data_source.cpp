/*
 * Fills a local table from the server's cache: an HTTP request yields a correlation id, the
 * websocket answer with that id lists the chunks, and each chunk is downloaded, mapped on the JSON
 * worker and stored before the next is fetched. The public download picks the constants and the
 * entity type, and _download wraps that remote path. If it fails for a reason other than
 * cancellation or a failed local write, seed files may fill an empty table, but the server's
 * failure is still thrown. A result is therefore returned only when every listed chunk was stored;
 * rows written before a failure are not taken back here.
 */
#include "features/sync_engine/inbound_sync/data/cache/inbound_cache_data_source.h"

#include <QSet>

#include <stdexcept>

#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/orders/order_dto.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/products/product_dto.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/http_service.h"
#include "core/network/json_worker.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "features/sync_engine/core/sync_primitives.h"
#include "features/sync_engine/inbound_sync/data/cache/local_seed_caches.h"
#include "features/sync_engine/inbound_sync/data/datasources/inbound_sync_transport_mapper.h"
#include "features/sync_engine/inbound_sync/data/datasources/sync_timestamp_parser.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_customer_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_product_mappers.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_request_retry.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_local_data_source.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"

namespace marvo {

// What differs between the three bootstraps. An empty chunkKey means that a chunk's document is
// itself the array of rows; otherwise the rows sit under that key. The helpers take it by
// reference, so it must outlive their tasks; download keeps it in its own coroutine frame while it
// awaits them.
struct InboundCacheDataSource::Kind {
    SyncResource resource;
    QString word;       // "product"
    QString method;     // the method name of the websocket answer
    std::string listKey;
    std::optional<std::string> chunkKey;
};

namespace {


// Rows of one chunk into entities, on the JSON worker. A row that is not an object or not a
// transfer object of its kind makes the whole chunk one of the wrong shape.
struct BadRow {};

// Declared without a general definition, so only the three entity types below can be used.
template <class Entity>
Entity entityOf(const Json& row);
template <>
SyncProductEntity entityOf<SyncProductEntity>(const Json& row) {
    return SyncProductEntityMapper::toEntity(fromJson<products::ProductDto>(row));
}
template <>
SyncOrderEntity entityOf<SyncOrderEntity>(const Json& row) {
    return SyncOrderEntityMapper::toEntity(fromJson<orders::OrderDto>(row));
}
template <>
SyncCustomerEntity entityOf<SyncCustomerEntity>(const Json& row) {
    return SyncCustomerEntityMapper::toEntity(fromJson<customers::CustomerDto>(row));
}

// All or nothing: one bad row yields nullopt for the whole chunk, so no part of it is stored. An
// empty array is valid and gives an empty vector.
template <class Entity>
std::optional<std::vector<Entity>> entitiesOf(const Json& rows) {
    std::vector<Entity> out;
    out.reserve(rows.size());
    try {
        for (const Json& row : rows) {
            if (!row.is_object()) return std::nullopt;
            out.push_back(entityOf<Entity>(row));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return out;
}

template <class Entity>
QCoro::Task<qint64> upsert(InboundSyncLocalDataSource& local, std::vector<Entity> entities);
template <>
QCoro::Task<qint64> upsert<SyncProductEntity>(InboundSyncLocalDataSource& local, std::vector<SyncProductEntity> e) {
    return local.upsertProducts(std::move(e));
}
template <>
QCoro::Task<qint64> upsert<SyncOrderEntity>(InboundSyncLocalDataSource& local, std::vector<SyncOrderEntity> e) {
    return local.upsertOrders(std::move(e));
}
template <>
QCoro::Task<qint64> upsert<SyncCustomerEntity>(InboundSyncLocalDataSource& local, std::vector<SyncCustomerEntity> e) {
    return local.upsertCustomers(std::move(e));
}

// A null token means that the work cannot be cancelled.
void checkCancelled(const std::shared_ptr<SyncCancellationToken>& token) {
    if (token && token->isCancelled()) throw SyncCancelledException();
}

void send(const InboundCacheDataSource::Events& onEvent, SyncBootstrapEvent event) {
    if (onEvent) onEvent(event);
}

// In _requestCache these three kinds become the cache timeout exception; other failures go through
// the transport mapper.
bool isTimeout(RequestFailure::Kind kind) {
    return kind == RequestFailure::Kind::connectionTimeout || kind == RequestFailure::Kind::sendTimeout ||
           kind == RequestFailure::Kind::receiveTimeout;
}

}  // namespace

// As this is a coroutine, the exception for an unsupported resource reaches the caller when the
// task is awaited.
QCoro::Task<CacheDownloadResult> InboundCacheDataSource::download(SyncResource resource, Token token, Events onEvent) {
    switch (resource) {
    case SyncResource::productsBootstrap: {
        const Kind kind{resource, QStringLiteral("product"), QStringLiteral("getProductsCache"), "product_cache",
                        "products"};
        auto t = _download<SyncProductEntity>(kind, token, onEvent);
        co_return co_await std::move(t);
    }
    case SyncResource::ordersBootstrap: {
        const Kind kind{resource, QStringLiteral("order"), QStringLiteral("getOrdersCache"), "order_cache", std::nullopt};
        auto t = _download<SyncOrderEntity>(kind, token, onEvent);
        co_return co_await std::move(t);
    }
    case SyncResource::customersBootstrap: {
        const Kind kind{resource, QStringLiteral("customer"), QStringLiteral("getCustomersCache"), "customer_cache",
                        "customers"};
        auto t = _download<SyncCustomerEntity>(kind, token, onEvent);
        co_return co_await std::move(t);
    }
    default:
        throw std::invalid_argument(
            ("resource: is not a bootstrap resource: " + QString::fromLatin1(enumName(resource))).toStdString());
    }
}

template <class Entity>
QCoro::Task<CacheDownloadResult> InboundCacheDataSource::_download(const Kind& kind, Token token, Events onEvent) {
    checkCancelled(token);
    std::exception_ptr serverFailure;
    try {
        auto remote = _downloadRemote<Entity>(kind, token, onEvent);
        // Awaited here rather than handed on as a task, so that its failures are raised inside
        // this try.
        co_return co_await std::move(remote);
    } catch (const SyncCancelledException&) {
        throw;
    } catch (const InboundSyncWriteException&) {
        // A failed local write is not answered with seed files, since they would go into the same
        // local store.
        throw;
    } catch (...) {
        // Kept as a pointer because the fallback below has to co_await, which a handler may not
        // do; it is thrown again at the end whatever the seeds achieve.
        serverFailure = std::current_exception();
    }
    // A cancellation that arrived while the remote path was failing must win over the fallback.
    checkCancelled(token);
    Log::e(QStringLiteral("Server %1 cache failed; trying local %1 cache").arg(kind.word),
           LogError(inboundErrorText(serverFailure)));
    std::exception_ptr localFailure;
    qint64 written = 0;
    try {
        auto seeds = _writeLocalSeeds<Entity>(kind, token, onEvent);
        written = co_await std::move(seeds);
    } catch (const SyncCancelledException&) {
        throw;
    } catch (const InboundSyncWriteException&) {
        throw;
    } catch (...) {
        localFailure = std::current_exception();
    }
    checkCancelled(token);
    if (localFailure) {
        // A failure of the seeds is only logged; the caller sees the server's failure.
        Log::w(QStringLiteral("Local %1 cache not used: %2").arg(kind.word, inboundErrorText(localFailure)));
    } else if (written > 0) {
        Log::i(QStringLiteral("Local %1 cache: %2 rows written; they stand until the server's own rows replace them")
                   .arg(kind.word)
                   .arg(written));
    }
    // Seed files confirm nothing: the bootstrap learns of the server's failure and recovers from
    // the server, so no watermark is recorded past what the server delivered.
    std::rethrow_exception(serverFailure);
}

// Returns the number of rows written: 0 when no seed source is set, when the table already holds
// rows, or when the files yield none.
template <class Entity>
QCoro::Task<qint64> InboundCacheDataSource::_writeLocalSeeds(const Kind& kind, Token token, Events onEvent) {
    std::optional<SeedCacheReader<Entity>> reader;
    if constexpr (std::is_same_v<Entity, SyncProductEntity>) {
        if (_s.productSeeds) reader.emplace(_s.productSeeds->readProducts());
    } else if constexpr (std::is_same_v<Entity, SyncOrderEntity>) {
        if (_s.orderSeeds) reader.emplace(_s.orderSeeds->readOrders());
    } else {
        if (_s.customerSeeds) reader.emplace(_s.customerSeeds->readCustomers());
    }
    if (!reader) co_return 0;
    // Seed files are only for a first load into an empty table: written over rows the server
    // already delivered, their older copies would stand until those rows change again.
    auto counting = _s.local->count(kind.resource);
    const qint64 stored = co_await std::move(counting);
    if (stored > 0) {
        Log::i(QStringLiteral("Local %1 cache skipped: %2 rows are already stored").arg(kind.word).arg(stored));
        co_return 0;
    }
    qint64 persisted = 0;
    while (true) {
        auto next = reader->next();
        std::optional<std::vector<Entity>> batch = co_await std::move(next);
        // An empty optional marks the end of the seeds. The cancellation check after it comes
        // before the write, so a batch read after a cancellation is dropped, while batches already
        // written stay.
        if (!batch) break;
        checkCancelled(token);
        auto write = upsert<Entity>(*_s.local, std::move(*batch));
        persisted += co_await std::move(write);
        send(onEvent, SyncBootstrapEvent::progress);
    }
    co_return persisted;
}

QCoro::Task<QString> InboundCacheDataSource::_requestCache(const Kind& kind) {
    // Kept as a callable rather than a started task, so that the retry can issue the request more
    // than once.
    std::function<QCoro::Task<BaseResponse>()> request;
    switch (kind.resource) {
    case SyncResource::productsBootstrap: {
        auto* client = _s.products;
        request = [client] { return client->getProductsCache(); };
        break;
    }
    case SyncResource::ordersBootstrap: {
        auto* client = _s.orders;
        request = [client] { return client->getOrdersCache(); };
        break;
    }
    default: {
        auto* client = _s.customers;
        request = [client] { return client->getCustomersCache(); };
        break;
    }
    }
    std::optional<BaseResponse> answer;
    std::optional<RequestFailure> failure;
    try {
        auto run = InboundRequestRetry::run<BaseResponse>(request);
        answer.emplace(co_await std::move(run));
    } catch (const RequestFailure& f) {
        failure.emplace(f);
    }
    if (failure) {
        if (isTimeout(failure->kind())) throw InboundSyncCacheTimeoutException(kind.resource);
        throw InboundSyncTransportMapper::toInboundSyncTransportException(*failure);
    }
    // The endpoint's message field carries the correlation id. Without one no websocket answer
    // could be matched, so the run fails now instead of waiting out the full time.
    if (!answer->message || answer->message->isEmpty())
        throw InboundSyncBadAnswerException(kind.resource, QStringLiteral("the cache endpoint answered without a correlation id"));
    co_return *answer->message;
}

// Waits for the websocket answer and brackets the wait with a started and an ended event. The
// caller gets the answer's data, whose shape has not been checked yet.
QCoro::Task<Json> InboundCacheDataSource::_awaitCacheReporting(const Kind& kind, QString correlationId, Events onEvent) {
    send(onEvent, SyncBootstrapEvent::awaitingServerStarted);
    std::optional<WsRpcResponse> answer;
    std::exception_ptr failure;
    try {
        auto wait = _s.ws->awaitResponse(correlationId, kind.method, answerWait);
        answer.emplace(co_await std::move(wait));
    } catch (...) {
        failure = std::current_exception();
    }
    // Sent before the failure is looked at, so that the ended event follows the started one on
    // both paths; otherwise the bootstrap runner would go on reporting that it awaits the server.
    send(onEvent, SyncBootstrapEvent::awaitingServerEnded);
    if (failure) {
        try {
            // Rethrown only to sort it by type: an expired wait and a disposed client become the
            // cache timeout exception, and any other exception leaves unchanged.
            std::rethrow_exception(failure);
        } catch (const WsRpcTimeoutException&) {
            throw InboundSyncCacheTimeoutException(kind.resource);
        } catch (const WsRpcDisposedException&) {
            throw InboundSyncCacheTimeoutException(kind.resource);
        }
    }
    // An unsuccessful answer raises the same exception type as an expired wait; its status code
    // appears only in the log.
    if (!answer->isSuccess()) {
        Log::e(QStringLiteral("Cache response failed for %1: %2").arg(kind.method, toString(answer->data.statusCode)));
        throw InboundSyncCacheTimeoutException(kind.resource);
    }
    co_return std::move(answer->data.data);
}

QCoro::Task<Json> InboundCacheDataSource::_downloadChunk(SyncResource resource, std::optional<QString> url) {
    // Must come first, as the lines below dereference the address.
    if (!url || url->isEmpty()) throw InboundSyncCacheChunkFormatException(resource, url);
    // From here on, logs and exceptions carry only this shortened form, so a signature in the
    // query does not reach them.
    const QString shown = ChunkUrlPolicy::forDisplay(*url);
    // Checked before the request, so a refused address is never contacted.
    if (!_s.chunkUrls.allows(*url)) {
        Log::e(QStringLiteral("Cache chunk of %1 refused: the address is not an allowed http(s) host: %2")
                   .arg(QString::fromLatin1(enumName(resource)), shown));
        throw InboundSyncCacheChunkFormatException(resource, shown);
    }
    std::optional<Json> document;
    std::optional<int> status;
    bool connection = false;
    bool format = false;
    try {
        auto fetch = _s.chunks->downloadJson(*url);
        document.emplace(co_await std::move(fetch));
    } catch (const HttpJsonDownloadException& e) {
        status = e.status();
    } catch (const HttpJsonConnectionException&) {
        connection = true;
    } catch (const FormatException&) {
        format = true;
    }
    if (status) {
        Log::e(QStringLiteral("Cache chunk of %1 answered HTTP %2: %3")
                   .arg(QString::fromLatin1(enumName(resource)))
                   .arg(*status)
                   .arg(shown));
        // A client error such as 404 will not pass by waiting, so the chunk counts as gone and the
        // bootstrap runner goes on to its rescue. 408 (timeout) and 429 (too many requests) are
        // temporary and, like a 503, raise the plain chunk exception, which ends the run.
        if (*status >= 400 && *status <= 499 && *status != 408 && *status != 429)
            throw InboundSyncCacheChunkGoneException(resource, shown, *status);
        throw InboundSyncCacheChunkException(resource, shown, *status);
    }
    // A connection failure includes a chunk that stopped arriving (the downloader's idle limit).
    if (connection) throw InboundSyncCacheChunkException(resource, shown, std::nullopt);
    // A document that is a bare JSON null is treated like one that could not be parsed.
    if (format || !document || document->is_null()) throw InboundSyncCacheChunkFormatException(resource, shown);
    co_return std::move(*document);
}

// Handles the chunks strictly one after another, so only one chunk's rows are held at a time. If
// the third chunk fails, the first two stay stored and the exception replaces the result.
template <class Entity>
QCoro::Task<CacheDownloadResult> InboundCacheDataSource::_downloadRemote(const Kind& kind, Token token, Events onEvent) {
    auto requesting = _requestCache(kind);
    const QString correlationId = co_await std::move(requesting);
    auto waiting = _awaitCacheReporting(kind, correlationId, onEvent);
    const Json data = co_await std::move(waiting);
    send(onEvent, SyncBootstrapEvent::progress);

    if (!data.is_object())
        throw InboundSyncBadAnswerException(kind.resource, QStringLiteral("the cache answer is not an object"));
    const auto listIt = data.find(kind.listKey);
    // A missing, null or empty list all mean an empty cache. This test precedes the type check,
    // which would otherwise report a null as a malformed answer.
    if (listIt == data.end() || listIt->is_null() || (listIt->is_array() && listIt->empty()))
        throw InboundSyncCacheEmptyException(kind.resource);
    if (!listIt->is_array())
        throw InboundSyncBadAnswerException(kind.resource, QStringLiteral("the cache answer's chunk list is not a list"));
    const Json descriptors = *listIt;

    CacheDownloadResult result;
    QSet<QString> productIds;
    for (const Json& descriptor : descriptors) {
        checkCancelled(token);
        // Stays empty for an entry that is not an object or has no text under "url";
        // _downloadChunk then throws, so a malformed entry ends the download instead of being
        // skipped.
        std::optional<QString> url;
        if (descriptor.is_object()) {
            const auto u = descriptor.find("url");
            if (u != descriptor.end() && u->is_string()) url = QString::fromStdString(u->get<std::string>());
        }
        auto fetch = _downloadChunk(kind.resource, url);
        Json document = co_await std::move(fetch);
        // Checked again after the download, so a chunk that arrives after a cancellation is
        // neither mapped nor stored.
        checkCancelled(token);
        send(onEvent, SyncBootstrapEvent::progress);

        // Copied into a local so that the worker's lambda owns its key, as it owns the moved
        // document, and does not refer to this coroutine's data from another thread.
        const std::optional<std::string> chunkKey = kind.chunkKey;
        // The rows travel back behind a pointer: the worker's result is copied on the way, and a
        // copy of thousands of rows would hold up the event loop.
        using Rows = std::shared_ptr<std::optional<std::vector<Entity>>>;
        auto mapping = JsonWorker::execute([document = std::move(document), chunkKey]() -> Rows {
            // Points into the lambda's own document, so the rows are read in place rather than
            // copied.
            const Json* rows = &document;
            if (chunkKey) {
                if (!document.is_object()) return std::make_shared<std::optional<std::vector<Entity>>>();
                const auto it = document.find(*chunkKey);
                if (it == document.end()) return std::make_shared<std::optional<std::vector<Entity>>>();
                rows = &*it;
            }
            if (!rows->is_array()) return std::make_shared<std::optional<std::vector<Entity>>>();
            return std::make_shared<std::optional<std::vector<Entity>>>(entitiesOf<Entity>(*rows));
        });
        const Rows mapped = co_await std::move(mapping);
        std::optional<std::vector<Entity>>& entities = *mapped;
        // The pointer is always set; an empty optional behind it means the wrong shape.
        // Dereferencing url is sound here because _downloadChunk has thrown for an empty one.
        if (!entities) throw InboundSyncCacheChunkFormatException(kind.resource, ChunkUrlPolicy::forDisplay(*url));
        if constexpr (std::is_same_v<Entity, SyncProductEntity>) {
            for (const auto& e : *entities)
                if (e.id && !e.id->isEmpty()) productIds.insert(*e.id);
        }
        // Taken before the move below, which leaves the vector's size unspecified.
        const auto rows = static_cast<qint64>(entities->size());
        auto write = upsert<Entity>(*_s.local, std::move(*entities));
        // persisted adds up what the store reports, while fetched adds up the rows in the chunks,
        // so the two may differ.
        result.persisted += co_await std::move(write);
        result.fetched += rows;
        send(onEvent, SyncBootstrapEvent::progress);
    }
    if constexpr (std::is_same_v<Entity, SyncProductEntity>) {
        const qint64 unique = productIds.size();
        // Rows fetched less distinct non-empty ids: 100 rows with 97 ids give 3. The figure is
        // only logged; it neither removes rows nor changes the result.
        const qint64 duplicates = result.fetched - unique;
        Log::i(QStringLiteral("Products cache: total=%1, unique_ids=%2, duplicates=%3").arg(result.fetched).arg(unique).arg(duplicates));
        if (duplicates > 0)
            Log::e(QStringLiteral("WARNING: Product cache contains %1 duplicate products from server!").arg(duplicates));
    }
    // Runs once every chunk is stored. The latest time among the descriptors becomes the snapshot:
    // 10:00 and 10:05 give 10:05. If none can be read, snapshotAt stays empty and the bootstrap
    // runner uses its in-progress watermark.
    for (const Json& descriptor : descriptors) {
        if (!descriptor.is_object()) continue;
        auto textOf = [&descriptor](const char* key) -> std::optional<QString> {
            const auto it = descriptor.find(key);
            if (it == descriptor.end() || !it->is_string()) return std::nullopt;
            return QString::fromStdString(it->get<std::string>());
        };
        std::optional<QString> taken = textOf("updated_at");
        // created_at is used only when updated_at is missing, not text or empty. An updated_at
        // that is present but cannot be parsed does not fall back, and that descriptor adds no
        // time.
        if (!taken || taken->isEmpty()) taken = textOf("created_at");
        const std::optional<QDateTime> at = SyncTimestampParser::parseUtc(taken);
        if (at && (!result.snapshotAt || *at > *result.snapshotAt)) result.snapshotAt = at->toUTC();
    }
    co_return result;
}

}  // namespace marvo
