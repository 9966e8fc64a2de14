#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/async/stream.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_status.h"

namespace marvo {

class Clock;
class OutboundOperationDao;
class OutboundQueueRepository;

// Keeps the delivery state of the session company's entities, rebuilt from the queue after every
// change of it. Rebuilds never overlap; requests during one collapse into one more.
class OutboundStatusReader : public std::enable_shared_from_this<OutboundStatusReader> {
public:
    OutboundStatusReader(std::shared_ptr<OutboundQueueRepository> queue, Clock& clock, std::function<QString()> companyId);

    // Follows queue changes from now on, after one rebuild; once.
    QCoro::Task<> start();
    QCoro::Task<> refresh();
    QCoro::Task<> dispose();

    [[nodiscard]] const outbound::OutboundStatusSnapshot& read() const { return _current; }
    // Every snapshot published from now on.
    [[nodiscard]] Stream<outbound::OutboundStatusSnapshot> snapshots() const { return _snapshots; }
    // The current snapshot at once, then every new one.
    [[nodiscard]] Subscription listen(std::function<void(const outbound::OutboundStatusSnapshot&)> onSnapshot) const;

private:
    QCoro::Task<> rebuild();

    std::shared_ptr<OutboundQueueRepository> _queue;
    Clock& _clock;
    std::function<QString()> _companyId;
    outbound::OutboundStatusSnapshot _current;
    Stream<outbound::OutboundStatusSnapshot> _snapshots;
    Stream<std::monostate> _queueChanges;
    Subscription _changes;
    bool _started = false;
    bool _disposed = false;
    bool _running = false;
    bool _rerun = false;
};

// Which product (customer, order) rows still carry changes the back office has not received:
// what the inbound merge keeps instead of overwriting.
enum class PendingMutationKind { product, customer, order };

class QueuePendingMutationReader {
public:
    explicit QueuePendingMutationReader(OutboundOperationDao& operations) : _operations(operations) {}
    QCoro::Task<QSet<QString>> pendingAmong(PendingMutationKind kind, QStringList entityIds);

private:
    OutboundOperationDao& _operations;
};

}  // namespace marvo
