/*
 * Turns the stored outbound queue into per-entity status snapshots and answers which entities
 * still have open operations. A queue change leads to refresh, which serialises calls to rebuild;
 * rebuild loads the unresolved operations, replaces the current snapshot and publishes it. The
 * reader must be owned by a shared_ptr, because start and refresh take weak and shared references
 * to it. The pending lookup shares no state with the reader and queries the DAO directly.
 */
#include "features/sync_engine/outbound_sync/domain/services/outbound_status_reader.h"

#include <QSet>

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_queue_repository.h"

namespace marvo {

using namespace outbound;

namespace {
const QString rebuildFailed = QStringLiteral("OutboundStatusReader: rebuilding the snapshot failed");

// Defined by exclusion, so a new operation kind counts as a creation unless it is added here.
bool isCreation(const OutboundOperation& o) {
    return o.kind != OutboundOperationKind::orderEdit && o.kind != OutboundOperationKind::orderDelete;
}
}  // namespace

OutboundStatusReader::OutboundStatusReader(std::shared_ptr<OutboundQueueRepository> queue, Clock& clock,
                                           std::function<QString()> companyId)
    : _queue(std::move(queue)), _clock(clock), _companyId(std::move(companyId)) {}

// The callback runs synchronously before the subscription exists, so it must be ready to work
// before listen returns.
Subscription OutboundStatusReader::listen(std::function<void(const outbound::OutboundStatusSnapshot&)> onSnapshot) const {
    onSnapshot(_current);
    return _snapshots.listen(std::move(onSnapshot));
}

QCoro::Task<> OutboundStatusReader::start() {
    if (_started || _disposed) co_return;
    _started = true;
    // A weak reference keeps the subscription, which the reader owns, from keeping the reader
    // alive in a cycle.
    std::weak_ptr<OutboundStatusReader> weak = weak_from_this();
    _queueChanges = _queue->changes();  // the stream lives as long as somebody holds it
    _changes = _queueChanges.listen(
        [weak](const std::monostate&) {
            if (auto self = weak.lock()) startDetached(self->refresh(), QStringLiteral("OutboundStatusReader: refresh"));
        },
        [](std::exception_ptr error) { Log::e(rebuildFailed, error); });
    auto first = refresh();
    co_await first;
}

QCoro::Task<> OutboundStatusReader::refresh() {
    if (_disposed) co_return;
    if (_running) {
        _rerun = true;
        co_return;
    }
    // Holds the reader alive across the awaits below, even if its last outside owner lets go.
    auto self = shared_from_this();
    _running = true;
    try {
        do {
            // Cleared before the rebuild, so a request arriving while it runs is seen by the loop
            // condition. Three requests during one rebuild cause one more round.
            _rerun = false;
            auto once = rebuild();
            co_await once;
        } while (_rerun && !_disposed);
    } catch (...) {
        _running = false;
        throw;
    }
    _running = false;
}

QCoro::Task<> OutboundStatusReader::rebuild() {
    try {
        const auto operations = co_await _queue->loadUnresolved(_companyId());
        std::vector<OutboundOperation> creations;
        for (const auto& o : operations)
            if (isCreation(o)) creations.push_back(o);
        OutboundStatusSnapshot next;
        next.entityStatuses = outboundStatusesByEntityId(operations);
        next.builtAtUtc = _clock.nowUtc();
        next.creationStatuses = outboundStatusesByEntityId(creations);
        next.refusalCodes = outboundRefusalCodesByEntityId(operations);
        // Replaced only once everything is built: a failed load leaves the previous snapshot
        // readable.
        _current = std::move(next);
        if (!_disposed) _snapshots.add(_current);
    } catch (...) {
        Log::e(rebuildFailed, std::current_exception());
    }
}

QCoro::Task<> OutboundStatusReader::dispose() {
    if (_disposed) co_return;
    _disposed = true;
    _changes.cancel();
}

QCoro::Task<QSet<QString>> QueuePendingMutationReader::pendingAmong(PendingMutationKind kind, QStringList entityIds) {
    QSet<QString> pending;
    QStringList ids;
    for (const auto& id : entityIds)
        if (!id.isEmpty()) ids << id;
    if (ids.isEmpty()) co_return pending;
    std::vector<OutboundOperationKind> kinds;
    switch (kind) {
        case PendingMutationKind::order:
            kinds = {OutboundOperationKind::orderCreate, OutboundOperationKind::orderEdit, OutboundOperationKind::orderDelete};
            break;
        case PendingMutationKind::customer: kinds = {OutboundOperationKind::customerCreate}; break;
        case PendingMutationKind::product: kinds = {OutboundOperationKind::productCreate}; break;
    }
    // Only operations in an open status count as pending.
    const std::vector<OutboundOperationStatus> open(openOutboundStatuses.begin(), openOutboundStatuses.end());
    for (const auto k : kinds) {
        const auto records = co_await _operations.getByEntityIds(ids, open, k);
        for (const auto& r : records) pending.insert(r.entityId);
    }
    co_return pending;
}

}  // namespace marvo
