/*
 * Answers queue reads and writes for outbound operations by translating between domain objects and
 * stored records. Reads await records and pass them through decode or decodeOne; writes are mapped
 * to records before they go down, and times cross over as epoch milliseconds. Claims, lease
 * expiry, conditional saves and confirmation lookups go to _leases, while plain saves, listings
 * and purges go to _operations. entityConfirmations is the one method that draws on both and
 * weighs their answers against each other.
 */
#include "features/sync_engine/outbound_sync/data/repositories/outbound_queue_repository_impl.h"

#include <QSet>

#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"

namespace marvo {

namespace {

using Operations = OutboundQueueRepository::Operations;

// A record the mapper cannot turn into an operation is skipped, so the result can be shorter than
// the input: five records with one unmappable give four operations, still in their original order.
Operations decode(const std::vector<OutboundOperationRecord>& records) {
    Operations out;
    out.reserve(records.size());
    for (const auto& r : records)
        if (auto o = StoredOutboundOperationMapper::toDomain(r)) out.push_back(std::move(*o));
    return out;
}

// Empty both when there is no record and when the mapper yields nothing for it; callers cannot
// tell the two apart.
std::optional<OutboundOperation> decodeOne(const std::optional<OutboundOperationRecord>& record) {
    if (!record) return std::nullopt;
    return StoredOutboundOperationMapper::toDomain(*record);
}

std::vector<OutboundOperationStatus> openStatuses() {
    return {openOutboundStatuses.begin(), openOutboundStatuses.end()};
}

}  // namespace

// Common body of the three load methods, which differ only in the statuses they pass. The
// parameters are taken by value because the coroutine needs its own copies after it resumes;
// references to the callers' temporaries could dangle by then.
QCoro::Task<Operations> OutboundQueueRepositoryImpl::byStatuses(QString companyId, std::vector<OutboundOperationStatus> statuses) {
    const auto records = co_await _operations.getByStatuses(companyId, statuses);
    co_return decode(records);
}

// No time is passed down, so operations in retryWait are selected by status alone, whether or not
// their wait is over.
QCoro::Task<Operations> OutboundQueueRepositoryImpl::loadSchedulable(QString companyId) {
    return byStatuses(companyId, {OutboundOperationStatus::pending, OutboundOperationStatus::blocked,
                                  OutboundOperationStatus::retryWait});
}

QCoro::Task<Operations> OutboundQueueRepositoryImpl::loadUnresolved(QString companyId) {
    return byStatuses(companyId, openStatuses());
}

QCoro::Task<Operations> OutboundQueueRepositoryImpl::loadTerminal(QString companyId) {
    return byStatuses(companyId, {terminalOutboundStatuses.begin(), terminalOutboundStatuses.end()});
}

QCoro::Task<Operations> OutboundQueueRepositoryImpl::loadByIds(QStringList operationIds) {
    const auto records = co_await _operations.getByOperationIds(operationIds);
    co_return decode(records);
}

QCoro::Task<std::optional<OutboundOperation>> OutboundQueueRepositoryImpl::byId(QString operationId) {
    const auto record = co_await _operations.getByOperationId(operationId);
    co_return decodeOne(record);
}

QCoro::Task<std::optional<OutboundOperation>> OutboundQueueRepositoryImpl::claim(std::chrono::milliseconds lease, QDateTime now,
                                                                                QString operationId, QString owner) {
    // The store expects the operation id and owner first and plain milliseconds last, so a lease
    // of 30 s goes down as 30000. The caller gets an empty result when no record comes back or
    // when the record cannot be mapped.
    const auto record = co_await _leases.claim(operationId, owner, outboundTimeToMs(now), lease.count());
    co_return decodeOne(record);
}

QCoro::Task<int> OutboundQueueRepositoryImpl::releaseExpiredLeases(QString companyId, QDateTime now, bool releaseActive) {
    return _leases.releaseExpiredLeases(companyId, outboundTimeToMs(now), releaseActive);
}

QCoro::Task<> OutboundQueueRepositoryImpl::save(OutboundOperation operation) {
    const auto record = OutboundOperationRecordMapper::toRecord(operation);
    // The lease owner counts as well as the status: a pending operation that still carries an
    // owner is stored with save, and only one that is neither running nor owned goes through
    // commitResult.
    if (operation.status == OutboundOperationStatus::running || operation.leaseOwner) {
        co_await _operations.save(record);
    } else {
        co_await _operations.commitResult(record);
    }
}

// The whole list goes down in one call, without the choice between save and commitResult that a
// single save makes.
QCoro::Task<> OutboundQueueRepositoryImpl::saveAll(Operations operations) {
    std::vector<OutboundOperationRecord> records;
    records.reserve(operations.size());
    for (const auto& o : operations) records.push_back(OutboundOperationRecordMapper::toRecord(o));
    co_await _operations.saveAll(std::move(records));
}

QCoro::Task<bool> OutboundQueueRepositoryImpl::saveIfUnchanged(OutboundOperation expected, OutboundOperation next) {
    return _leases.saveIfUnchanged(OutboundOperationRecordMapper::toRecord(expected),
                                   OutboundOperationRecordMapper::toRecord(next));
}

QCoro::Task<int> OutboundQueueRepositoryImpl::purgeTerminalBefore(QString companyId, QDateTime cutoff) {
    return _operations.purgeBefore(companyId, outboundTimeToMs(cutoff));
}

QCoro::Task<std::map<QString, QDateTime>> OutboundQueueRepositoryImpl::historyRootBirths(QString companyId) {
    const auto births = co_await _operations.historyRootBirths(companyId);
    std::map<QString, QDateTime> out;
    for (const auto& [root, ms] : births) out.emplace(root, outboundTimeFromMs(ms));
    co_return out;
}

QCoro::Task<std::map<QString, OutboundEntityConfirmation>> OutboundQueueRepositoryImpl::entityConfirmations(
    std::vector<EntityExistsDependency> dependencies) {
    // Ids are split by type because each type has its own table and its own kind of creation
    // operation. Whatever is not a product is handled as a customer.
    QStringList productIds;
    QStringList customerIds;
    QSet<QString> seen;
    for (const auto& d : dependencies) {
        // The same key serves to drop repeated dependencies and to index the result, so a caller
        // finds an answer by calling dependencyKey on its own dependency. An empty input yields an
        // empty map without a query.
        const QString key = dependencyKey(OutboundDependency{d});
        if (seen.contains(key)) continue;
        seen.insert(key);
        (d.entityType == OutboundEntityType::product ? productIds : customerIds) << d.entityId;
    }
    std::map<QString, OutboundEntityConfirmation> out;
    // Settles one id at a time. No row gives missing and a confirmed row gives confirmed;
    // otherwise the open creations decide. An unconfirmed product with two open creations, one of
    // them in conflict, ends as conflict, and with none in conflict it ends as pending.
    const auto resolve = [&](const QStringList& ids, const std::map<QString, bool>& rows, const Operations& creations,
                             OutboundEntityType type) {
        for (const auto& id : ids) {
            const QString key = dependencyKey(OutboundDependency{EntityExistsDependency{type, id}});
            const auto row = rows.find(id);
            if (row == rows.end()) {
                out[key] = OutboundEntityConfirmation::missing;
                continue;
            }
            if (row->second) {
                out[key] = OutboundEntityConfirmation::confirmed;
                continue;
            }
            // A row that is present but unconfirmed is still reported as missing if no open
            // creation is queued for it.
            bool queued = false;
            bool conflict = false;
            for (const auto& c : creations) {
                if (c.entityId != id) continue;
                queued = true;
                // Once set, conflict stays set whatever later creations say. The test differs by
                // type: any permanent failure counts for a customer, while a product creation has
                // to satisfy isProductConflict.
                conflict = conflict || (type == OutboundEntityType::product
                                            ? c.isProductConflict()
                                            : c.status == OutboundOperationStatus::failedPermanent);
            }
            out[key] = !queued ? OutboundEntityConfirmation::missing
                               : (conflict ? OutboundEntityConfirmation::conflict : OutboundEntityConfirmation::pending);
        }
    };
    if (!productIds.isEmpty()) {
        const auto rows = co_await _leases.serverConfirmed(ConfirmableTable::products, productIds);
        const auto records = co_await _operations.getByEntityIds(productIds, openStatuses(), OutboundOperationKind::productCreate);
        resolve(productIds, rows, decode(records), OutboundEntityType::product);
    }
    if (!customerIds.isEmpty()) {
        const auto rows = co_await _leases.serverConfirmed(ConfirmableTable::customers, customerIds);
        const auto records =
            co_await _operations.getByEntityIds(customerIds, openStatuses(), OutboundOperationKind::customerCreate);
        resolve(customerIds, rows, decode(records), OutboundEntityType::customer);
    }
    co_return out;
}

Stream<std::monostate> OutboundQueueRepositoryImpl::changes() const { return _operations.watch(); }

}  // namespace marvo
