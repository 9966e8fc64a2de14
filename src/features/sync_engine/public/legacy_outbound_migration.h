#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace marvo {

class LegacySyncState;
class MarvoSqliteDatabase;
class OutboundIntentFactory;
class SyncSessionContext;

// One order the legacy store still holds as unsent, with its three legacy statuses.
struct LegacyUnsentOrder {
    QString orderId;
    std::optional<QString> syncStatus, editStatus, deleteStatus;
};

// What the synchronisation asks of the legacy object store.
class LegacyIsarStore {
public:
    virtual ~LegacyIsarStore() = default;
    virtual QCoro::Task<bool> hasLegacyBacklog() = 0;
    virtual QCoro::Task<std::vector<LegacyUnsentOrder>> getLegacyUnsentOrders(QString companyId) = 0;
    virtual QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString companyId) = 0;
    virtual QCoro::Task<> markLegacyOrdersQueued(QSet<QString> orderIds) = 0;
    virtual QCoro::Task<> markLegacyCustomersQueued(QSet<QString> customerIds) = 0;
    // Deletes the legacy client debts of these ids; false (logged there) when they stayed.
    virtual QCoro::Task<bool> forgetLegacyClientDebts(QSet<QString> debtIds) = 0;
};

// Until the legacy store is wired in, its queue reads as empty: nothing to hand over, which the
// log says once per run.
class EmptyLegacyIsarStore final : public LegacyIsarStore {
public:
    QCoro::Task<bool> hasLegacyBacklog() override;
    QCoro::Task<std::vector<LegacyUnsentOrder>> getLegacyUnsentOrders(QString companyId) override;
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString companyId) override;
    QCoro::Task<> markLegacyOrdersQueued(QSet<QString> orderIds) override;
    QCoro::Task<> markLegacyCustomersQueued(QSet<QString> customerIds) override;
    QCoro::Task<bool> forgetLegacyClientDebts(QSet<QString> debtIds) override;
};

// Turns the unsent work of the legacy store for the signed-in company into queued operations,
// once per company (the marker "outbound_migration_v2:<company id>"), and releases the orders that
// the old retry limit parked. Runs at session start before the engine's first pass.
class LegacyOutboundMigration {
public:
    LegacyOutboundMigration(MarvoSqliteDatabase& db, LegacyIsarStore& legacy, LegacySyncState& state,
                            const SyncSessionContext& session, const OutboundIntentFactory& factory,
                            std::function<QString()> userId);

    // The number of operations built and handed to the queue; 0 when nothing was due, the run
    // was postponed or it failed (logged; the marker stays unset so the next session tries again).
    QCoro::Task<int> run(QString companyId);

    [[nodiscard]] static QString markerOf(const QString& companyId) {
        return QStringLiteral("outbound_migration_v2:") + companyId;
    }

private:
    QCoro::Task<int> migrate(QString companyId);

    MarvoSqliteDatabase& _db;
    LegacyIsarStore& _legacy;
    LegacySyncState& _state;
    const SyncSessionContext& _session;
    const OutboundIntentFactory& _factory;
    std::function<QString()> _userId;
};

}  // namespace marvo
