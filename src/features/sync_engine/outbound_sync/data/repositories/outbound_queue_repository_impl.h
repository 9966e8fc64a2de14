/*
 * Puts the domain's outbound queue interface on top of two stores that it refers to but does not
 * own. It keeps no queue state of its own, so each call goes to a store. The coroutine methods
 * take their arguments by value, which keeps them valid across suspension.
 */
#pragma once

#include "features/sync_engine/outbound_sync/domain/repositories/outbound_queue_repository.h"

namespace marvo {

// Forward declarations are enough here because the class holds only references.
class OutboundOperationDao;
class OutboundLeaseDao;

// The queue repository over the operation store; records mapped to operations, times to and from
// epoch milliseconds.
class OutboundQueueRepositoryImpl : public OutboundQueueRepository {
public:
    OutboundQueueRepositoryImpl(OutboundOperationDao& operations, OutboundLeaseDao& leases)
        : _operations(operations), _leases(leases) {}

    QCoro::Task<Operations> loadSchedulable(QString companyId) override;
    QCoro::Task<Operations> loadUnresolved(QString companyId) override;
    QCoro::Task<Operations> loadTerminal(QString companyId) override;
    QCoro::Task<Operations> loadByIds(QStringList operationIds) override;
    QCoro::Task<std::optional<OutboundOperation>> byId(QString operationId) override;
    QCoro::Task<std::optional<OutboundOperation>> claim(std::chrono::milliseconds lease, QDateTime now, QString operationId,
                                                        QString owner) override;
    QCoro::Task<int> releaseExpiredLeases(QString companyId, QDateTime now, bool releaseActive) override;
    QCoro::Task<> save(OutboundOperation operation) override;
    QCoro::Task<> saveAll(Operations operations) override;
    QCoro::Task<bool> saveIfUnchanged(OutboundOperation expected, OutboundOperation next) override;
    QCoro::Task<int> purgeTerminalBefore(QString companyId, QDateTime cutoff) override;
    QCoro::Task<std::map<QString, QDateTime>> historyRootBirths(QString companyId) override;
    QCoro::Task<std::map<QString, OutboundEntityConfirmation>> entityConfirmations(
        std::vector<EntityExistsDependency> dependencies) override;
    // The stream carries no data, only the fact that something changed, so a listener has to load
    // again to see what.
    [[nodiscard]] Stream<std::monostate> changes() const override;

private:
    QCoro::Task<Operations> byStatuses(QString companyId, std::vector<OutboundOperationStatus> statuses);

    // Both must outlive this object and the tasks it has started, since a resumed coroutine
    // reaches them through this.
    OutboundOperationDao& _operations;
    OutboundLeaseDao& _leases;
};

}  // namespace marvo
