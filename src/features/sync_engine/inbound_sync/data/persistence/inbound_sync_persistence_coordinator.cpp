/*
 * Fetches inbound pages from the back office, maps them on the JSON worker and writes them to the
 * local stores. persistDeltaPage picks a page method by resource; that method sends its request
 * through `_call`, maps the rows while collecting their keys and newest update time, then writes
 * and fills a PagePersistResult. Products, orders and customers are written through
 * InboundSyncLocalDataSource, debts through their own store. reconcileDeletedProducts works the
 * other way round: it starts from the local ids and asks the server which are deleted. A failed
 * write throws, so a returned page result means the write was reported as done.
 */
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_persistence_coordinator.h"

#include <QSet>

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/json_worker.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/inbound_sync/data/datasources/sync_timestamp_parser.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_customer_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_product_mappers.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_local_data_source.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_configuration_source.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/public/legacy_outbound_migration.h"
#include "shared/data/customer_debt_dto_mappers.h"

namespace marvo {

namespace {

// The members of Services are plain pointers that may be null, and this turns a missing one into a
// std::logic_error naming it. The page methods look up their client before building the request,
// so a missing client fails without network traffic. The reconcile does its lookups outside the
// chunk loop, so there it ends the run instead of counting as a failed chunk.
template <class T>
T& need(T* service, const char* what) {
    if (service == nullptr) throw std::logic_error(std::string("inbound sync: no ") + what + " in this session");
    return *service;
}

// Running maximum of the update times of a page. A row without a time changes nothing, so a page
// without any times leaves `latest` empty. The comparison is by instant, not by clock text: 12:00
// at +03:00 is 09:00 UTC and loses to 10:00 UTC.
void keepLatest(std::optional<QDateTime>& latest, const std::optional<QDateTime>& candidate) {
    if (!candidate) return;
    if (!latest || *candidate > *latest) latest = candidate->toUTC();
}

// A page of the server turned into inbound entities. Built in the JSON worker: an answer may hold
// far more rows than were asked for, and mapping (or merely freeing) them on the event loop would
// freeze the till.
template <typename Entity>
struct MappedPage {
    std::vector<Entity> entities;
    // May be shorter than `entities`, because keepKey skips rows whose id is missing or empty; an
    // index into one list must not be used for the other.
    std::vector<quint64> rowKeys;
    std::optional<QDateTime> latestUpdatedAt;
};

void keepKey(std::vector<quint64>& keys, const std::optional<QString>& id) {
    if (id && !id->isEmpty()) keys.push_back(rowKey(*id));
}

}  // namespace

void _requireWritten(bool written, SyncResource resource) {
    if (!written) throw InboundSyncWriteException(resource);
}

void _requireWithinPage(std::size_t rows, qint64 pageSize, SyncResource resource) {
    // The limit itself is allowed: 500 rows for a request of 500 pass, 501 throw. A page size of
    // zero or less turns the check off, and testing that first keeps a negative size from being
    // cast to a huge unsigned number.
    if (pageSize > 0 && rows > static_cast<std::size_t>(pageSize))
        throw InboundSyncBadAnswerException(resource, QStringLiteral("a page of %1 rows answered a request for %2")
                                                          .arg(static_cast<qint64>(rows))
                                                          .arg(pageSize));
}

SyncLimits InboundSyncPersistenceCoordinator::limits() const {
    return _s.configuration != nullptr ? _s.configuration->limits() : SyncLimits::defaults();
}

std::optional<QString> InboundSyncPersistenceCoordinator::_formatCursor(const std::optional<QDateTime>& since) {
    if (!since) return std::nullopt;
    // The text carries no zone, so the conversion to UTC has to happen before formatting:
    // 12:00:00.700 at +03:00 ends in "09:00:00". The fraction is cut and not rounded, so the
    // cursor does not lie later than the time given.
    return since->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString InboundSyncPersistenceCoordinator::_formatWindowDate(const QDateTime& time) {
    // Unlike the cursor, the day is taken in the time's own zone: 00:30 at +03:00 keeps its date,
    // while a conversion to UTC would move it to the day before. Month and day are padded to two
    // digits, so March 7 ends in "-03-07".
    const QDate d = time.date();
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::persistDeltaPage(
    SyncResource resource, Token token, qint64 pageSize, InboundSyncLocalDataSource& local, qint64 page,
    std::optional<QDateTime> since, std::optional<SyncDateWindow> window) {
    const std::optional<QString> sinceText = _formatCursor(since);
    // `window` goes to the orders branch and has no effect on the other resources. The debts
    // branch does not take `local`, since it writes through the client debt store.
    switch (resource) {
    case SyncResource::productsDelta: {
        auto t = _productsPage(token, pageSize, local, page, sinceText);
        co_return co_await std::move(t);
    }
    case SyncResource::ordersDelta: {
        auto t = _ordersPage(token, pageSize, local, page, sinceText, window);
        co_return co_await std::move(t);
    }
    case SyncResource::customersDelta: {
        auto t = _customersPage(token, pageSize, local, page, sinceText);
        co_return co_await std::move(t);
    }
    case SyncResource::clientDebts: {
        auto t = _debtsPage(token, pageSize, page, sinceText);
        co_return co_await std::move(t);
    }
    default:
        throw std::invalid_argument(("resource: is not a delta resource: " + QString::fromLatin1(enumName(resource))).toStdString());
    }
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::_productsPage(Token token, qint64 pageSize,
                                                                                InboundSyncLocalDataSource& local,
                                                                                qint64 page, std::optional<QString> since) {
    auto& client = need(_s.products, "products client");
    using Answer = Dated<products::ProductsResponse>;
    // The retry in `_call` may run this closure more than once, so the arguments are held by value
    // and are the same for each attempt. The client is held by reference and must outlive the
    // call.
    std::function<QCoro::Task<Answer>()> request = [&client, page, pageSize, since] {
        return client.getProductsDated(page, pageSize, since, true);
    };
    auto call = _call<Answer>(token, request, SyncResource::productsDelta);
    Answer answer = co_await std::move(call);
    PagePersistResult result;
    result.total = answer.body.count;
    result.serverTime = answer.serverDate;
    auto mapping = JsonWorker::execute([products = std::move(answer.body.products)] {
        MappedPage<SyncProductEntity> out;
        // An answer without a product list counts as an empty page: `fetched` is 0 and
        // upsertProducts returns without touching the store.
        if (!products) return out;
        out.entities.reserve(products->size());
        for (const auto& dto : *products) {
            SyncProductEntity entity = SyncProductEntityMapper::toEntity(dto);
            keepLatest(out.latestUpdatedAt, SyncTimestampParser::parseUtc(entity.updatedAt));
            keepKey(out.rowKeys, entity.id);
            out.entities.push_back(std::move(entity));
        }
        return out;
    });
    MappedPage<SyncProductEntity> mapped = co_await std::move(mapping);
    // Read before the entities are moved into the upsert. `fetched` counts the rows of this page,
    // while `total` is the count the server put in its answer. With 20 rows of which 3 lack an id,
    // `fetched` and `persisted` are both 20 and `rowKeys` holds 17.
    result.fetched = static_cast<qint64>(mapped.entities.size());
    result.latestUpdatedAt = mapped.latestUpdatedAt;
    result.rowKeys = std::move(mapped.rowKeys);
    auto upsert = local.upsertProducts(std::move(mapped.entities));
    result.persisted = co_await std::move(upsert);
    co_return result;
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::_ordersPage(Token token, qint64 pageSize,
                                                                              InboundSyncLocalDataSource& local,
                                                                              qint64 page, std::optional<QString> since,
                                                                              std::optional<SyncDateWindow> window) {
    // Checked before the request is built, because the order search takes the company id as an
    // argument. The exception names SyncResource::company, the resource whose data is lacking, and
    // not ordersDelta.
    const QString companyId = need(_s.session, "session").companyId();
    if (companyId.isEmpty())
        throw InboundSyncPreconditionException(SyncResource::company, QStringLiteral("companyId is empty"));
    auto& client = need(_s.orders, "orders client");
    // Both bounds are set together or both stay empty, so the search does not get a window with
    // one open end.
    std::optional<QString> start;
    std::optional<QString> end;
    if (window) {
        start = _formatWindowDate(window->start);
        end = _formatWindowDate(window->end);
    }
    using Answer = Dated<orders::OrderSearchResponse>;
    std::function<QCoro::Task<Answer>()> request = [&client, companyId, page, pageSize, start, end, since] {
        return client.searchOrdersDated(companyId, page, pageSize, start, end, since, QStringLiteral("true"));
    };
    auto call = _call<Answer>(token, request, SyncResource::ordersDelta);
    Answer answer = co_await std::move(call);
    PagePersistResult result;
    result.total = answer.body.count;
    result.serverTime = answer.serverDate;
    auto mapping = JsonWorker::execute([groups = std::move(answer.body.ordersSortedByDateList)] {
        MappedPage<SyncOrderEntity> out;
        if (!groups) return out;
        // The answer groups orders by date; here they are flattened into one list, so `fetched`
        // counts orders and not groups: groups of 3 and 2 orders give 5. A group without a list is
        // skipped and the others are still read.
        for (const auto& group : *groups) {
            if (!group.orders) continue;
            for (const auto& dto : *group.orders) {
                SyncOrderEntity entity = SyncOrderEntityMapper::toEntity(dto);
                // Order entities already carry a time, so it is compared directly; product and
                // customer entities go through SyncTimestampParser first.
                keepLatest(out.latestUpdatedAt, entity.updatedAt);
                keepKey(out.rowKeys, entity.id);
                out.entities.push_back(std::move(entity));
            }
        }
        return out;
    });
    MappedPage<SyncOrderEntity> mapped = co_await std::move(mapping);
    result.fetched = static_cast<qint64>(mapped.entities.size());
    result.latestUpdatedAt = mapped.latestUpdatedAt;
    result.rowKeys = std::move(mapped.rowKeys);
    auto upsert = local.upsertOrders(std::move(mapped.entities));
    result.persisted = co_await std::move(upsert);
    co_return result;
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::_customersPage(Token token, qint64 pageSize,
                                                                                 InboundSyncLocalDataSource& local,
                                                                                 qint64 page,
                                                                                 std::optional<QString> since) {
    auto& client = need(_s.customers, "customers client");
    using Answer = Dated<customers::CustomersResponse>;
    std::function<QCoro::Task<Answer>()> request = [&client, page, pageSize, since] {
        return client.getCustomersDated(page, pageSize, since);
    };
    auto call = _call<Answer>(token, request, SyncResource::customersDelta);
    Answer answer = co_await std::move(call);
    PagePersistResult result;
    result.total = answer.body.count;
    result.serverTime = answer.serverDate;
    auto mapping = JsonWorker::execute([customers = std::move(answer.body.customers)] {
        MappedPage<SyncCustomerEntity> out;
        // This list is a plain container and not an optional, so there is no absent case to
        // handle. An empty one gives `fetched` 0, and upsertCustomers returns before it reaches
        // the store.
        out.entities.reserve(customers.size());
        for (const auto& dto : customers) {
            SyncCustomerEntity entity = SyncCustomerEntityMapper::toEntity(dto);
            keepLatest(out.latestUpdatedAt, SyncTimestampParser::parseUtc(entity.lastUpdateDate));
            keepKey(out.rowKeys, entity.id);
            out.entities.push_back(std::move(entity));
        }
        return out;
    });
    MappedPage<SyncCustomerEntity> mapped = co_await std::move(mapping);
    result.fetched = static_cast<qint64>(mapped.entities.size());
    result.latestUpdatedAt = mapped.latestUpdatedAt;
    result.rowKeys = std::move(mapped.rowKeys);
    auto upsert = local.upsertCustomers(std::move(mapped.entities));
    result.persisted = co_await std::move(upsert);
    co_return result;
}

QCoro::Task<PagePersistResult> InboundSyncPersistenceCoordinator::_debtsPage(Token token, qint64 pageSize, qint64 page,
                                                                             std::optional<QString> since) {
    auto& client = need(_s.debts, "debts client");
    using Answer = Dated<debts::ClientDebtsResponse>;
    std::function<QCoro::Task<Answer>()> request = [&client, page, pageSize, since] {
        // This call passes the page size before the page number, the reverse of the other three
        // page requests. Both are qint64 here, so a swap would be easy to miss.
        return client.getDebtsDated(pageSize, page, true, since);
    };
    auto call = _call<Answer>(token, request, SyncResource::clientDebts);
    Answer answer = co_await std::move(call);
    PagePersistResult result;
    result.total = answer.body.count;
    result.serverTime = answer.serverDate;
    // `fetched` is the size of `live` plus `removed`. `removed` also counts deleted rows without a
    // usable id, so it can exceed the length of `removedIds`: 10 rows with 3 deleted, one of them
    // without an id, give 7 live, 3 removed and 2 removed ids.
    struct MappedDebts {
        std::vector<ClientDebtSnapshot> live;
        QStringList removedIds;
        qint64 fetched = 0;
        qint64 removed = 0;
        std::vector<quint64> rowKeys;
        std::optional<QDateTime> latestUpdatedAt;
    };
    // Read here and copied into the closure, so the worker does not touch the session. The session
    // is needed just for pages with rows; an empty page gets by without one.
    const QString companyId = answer.body.data.empty() ? QString() : need(_s.session, "session").companyId();
    auto mapping = JsonWorker::execute([data = std::move(answer.body.data), companyId] {
        MappedDebts out;
        out.fetched = static_cast<qint64>(data.size());
        for (const auto& debt : data) {
            keepLatest(out.latestUpdatedAt, SyncTimestampParser::parseUtc(debt.updatedAt));
            keepKey(out.rowKeys, debt.id);
            // An empty `deletedAt` text means the same as a missing one: the debt is live.
            if (debt.deletedAt && !debt.deletedAt->isEmpty()) {
                if (debt.id && !debt.id->isEmpty()) out.removedIds.append(*debt.id);
                ++out.removed;
            } else {
                out.live.push_back(ClientDebtItemDtoTableMapper::toSqliteSnapshot(debt, companyId));
            }
        }
        return out;
    });
    MappedDebts mapped = co_await std::move(mapping);
    result.fetched = mapped.fetched;
    result.removed = mapped.removed;
    // Taken before `live` is moved into the store call below. It counts live debts and leaves out
    // removals; should the write fail, the exception keeps this number from reaching the caller.
    result.persisted = static_cast<qint64>(mapped.live.size());
    result.latestUpdatedAt = mapped.latestUpdatedAt;
    result.rowKeys = std::move(mapped.rowKeys);
    if (mapped.fetched > 0) {
        const QStringList& removedIds = mapped.removedIds;
        auto write = need(_s.clientDebts, "client debt store").applyDeltaPage(std::move(mapped.live), removedIds);
        const bool written = co_await std::move(write);
        _requireWritten(written, SyncResource::clientDebts);
        // A debt the back office removed must not come back from the copy an earlier release kept.
        if (_s.legacy) {
            // Runs after the store has accepted the page. A false here fails the page in the same
            // way as a failed store write.
            auto forget = _s.legacy->forgetLegacyClientDebts(QSet<QString>(removedIds.begin(), removedIds.end()));
            const bool forgotten = co_await std::move(forget);
            _requireWritten(forgotten, SyncResource::clientDebts);
        }
    }
    co_return result;
}

// Asks the server about the local product ids chunk by chunk and flags those it reports as
// deleted. An id the answer leaves out is not touched, so silence from the server does not delete
// anything. A chunk that fails is logged and counted and the loop goes on; a cancel ends the run.
QCoro::Task<ReconcilePersistResult> InboundSyncPersistenceCoordinator::reconcileDeletedProducts(
    Token token, qint64 chunkSize, InboundSyncLocalDataSource& local) {
    auto read = local.readReconcilableProductIds();
    const std::vector<QString> ids = co_await std::move(read);
    ReconcilePersistResult result;
    result.checked = static_cast<qint64>(ids.size());
    if (ids.empty()) co_return result;
    auto& client = need(_s.products, "products client");
    auto& store = need(_s.productDao, "product store");
    // A chunk size below 1 would keep `offset` from moving forward, so it is raised to 1. With
    // 1050 ids and a size of 500 the chunks start at 0, 500 and 1000, and the last one holds 50
    // ids.
    const qint64 size = std::max<qint64>(chunkSize, 1);
    for (qint64 offset = 0; offset < result.checked; offset += size) {
        if (token && token->isCancelled()) throw SyncCancelledException();
        bool cancelled = false;
        try {
            products::ProductsByIdsRequest body;
            const auto first = ids.begin() + offset;
            body.productIds.assign(first, first + std::min<qint64>(size, result.checked - offset));
            // The first page is enough, since the limit is at least the number of ids in the
            // chunk.
            body.page = 1;
            body.limit = size;
            std::function<QCoro::Task<products::ProductsResponse>()> request = [&client, body] {
                return client.getProductsByIds(body);
            };
            auto call = _call<products::ProductsResponse>(token, request, SyncResource::deletedProductsReconcile);
            products::ProductsResponse answer = co_await std::move(call);
            std::vector<QString> deleted;
            if (answer.products) {
                // A product without a `deleted` value counts as not deleted, and one without an id
                // cannot be matched to a local row.
                for (const auto& p : *answer.products)
                    if (p.deleted.value_or(false) && p.id && !p.id->isEmpty()) deleted.push_back(*p.id);
            }
            if (!deleted.empty()) {
                auto mark = store.markDeleted(deleted);
                // Adds what the store returns and not the size of `deleted`, so the two may
                // differ.
                result.flagged += co_await std::move(mark);
            }
        } catch (const SyncCancelledException&) {
            // This handler stands before the general one so that a cancel is not taken for a
            // failed chunk. The flag carries it past the try block, where the exception is thrown
            // anew; products flagged by earlier chunks stay flagged, but no result is returned.
            cancelled = true;
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("reconcileDeletedProducts: chunk at %1 failed").arg(offset), e);
            ++result.failedChunks;
        }
        if (cancelled) throw SyncCancelledException();
    }
    Log::i(QStringLiteral("reconcileDeletedProducts: checked %1, flagged %2, failed chunks %3")
               .arg(result.checked)
               .arg(result.flagged)
               .arg(result.failedChunks));
    co_return result;
}

}  // namespace marvo
