#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_engine_values.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

// The queue as the engine, the status reader and the queue monitor read and write it. Every
// write is one transaction; claims and lease releases included, so a lease is a fact of the
// database and survives the process.
class OutboundQueueRepository {
public:
    using Operations = std::vector<OutboundOperation>;
    virtual ~OutboundQueueRepository() = default;

    // pending, blocked, retryWait
    virtual QCoro::Task<Operations> loadSchedulable(QString companyId) = 0;
    // the five open statuses
    virtual QCoro::Task<Operations> loadUnresolved(QString companyId) = 0;
    // succeeded, cancelled
    virtual QCoro::Task<Operations> loadTerminal(QString companyId) = 0;
    virtual QCoro::Task<Operations> loadByIds(QStringList operationIds) = 0;
    virtual QCoro::Task<std::optional<OutboundOperation>> byId(QString operationId) = 0;

    // Running under `owner` until now + lease, or null when it is not claimable.
    virtual QCoro::Task<std::optional<OutboundOperation>> claim(std::chrono::milliseconds lease, QDateTime now,
                                                                QString operationId, QString owner) = 0;
    virtual QCoro::Task<int> releaseExpiredLeases(QString companyId, QDateTime now, bool releaseActive = false) = 0;

    // One operation: a result (commitResult) unless it is in flight.
    virtual QCoro::Task<> save(OutboundOperation operation) = 0;
    // Status changes that are no delivery result, together.
    virtual QCoro::Task<> saveAll(Operations operations) = 0;
    // `next` is written only while the stored operation is still `expected`; false otherwise.
    virtual QCoro::Task<bool> saveIfUnchanged(OutboundOperation expected, OutboundOperation next) = 0;

    virtual QCoro::Task<int> purgeTerminalBefore(QString companyId, QDateTime cutoff) = 0;
    virtual QCoro::Task<std::map<QString, QDateTime>> historyRootBirths(QString companyId) = 0;
    // By entity dependency key ("entity:product:<id>"), one entry per distinct key.
    virtual QCoro::Task<std::map<QString, OutboundEntityConfirmation>> entityConfirmations(
        std::vector<EntityExistsDependency> dependencies) = 0;

    // One event after every committed change of the queue tables.
    [[nodiscard]] virtual Stream<std::monostate> changes() const = 0;
};

}  // namespace marvo
