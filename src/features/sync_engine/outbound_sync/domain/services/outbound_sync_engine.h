#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/elapsed_clock.h"
#include "core/async/serial_queue.h"
#include "core/async/stream.h"
#include "core/services/session/session_engine.h"
#include "features/sync_engine/public/customer_conflict.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_delivery_values.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_engine_values.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_deliveries.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_retry_policy.h"

namespace marvo {

class Clock;
class OutboundQueueRepository;
class RandomSource;
class Timer;
class TimerSource;

// What a send needs to reach the back office: plain HTTP, or the websocket besides (for the
// verdicts it carries, or because the request waits for the socket before it goes).
enum class OutboundTransport { http, websocket };
[[nodiscard]] OutboundTransport outboundTransportOf(OutboundOperationKind kind);

// The user's choice for a product creation the server refused as a duplicate.
enum class ProductConflictResolution { retryUnchanged, editedLocally, acceptServerProduct, deleteLocalProduct };

struct ProductConflictDecision {
    ProductConflictResolution resolution = ProductConflictResolution::retryUnchanged;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    bool cancelDependentTransactions = false;
    // Accepting the server's product: the product the user saw and chose. The acceptance is
    // refused when the refusal stored with the operation names another one by then.
    std::optional<QString> serverProductId;
    bool operator==(const ProductConflictDecision&) const = default;
};

// Delivers the queue of the session's company: one pass at a time, woken by its own triggers
// (start, heartbeat, queue changes, returning connectivity, the next retry deadline) and by the
// user's commands; wakes during a pass are served by one follow-up pass. Every claim is a lease in
// the database, so a pass that dies (or a process that is killed) leaves nothing that the first
// pass after the lease's end cannot take back.
class OutboundSyncEngine final : public OutboundSyncStarter, public std::enable_shared_from_this<OutboundSyncEngine> {
public:
    struct Settings {
        std::chrono::milliseconds heartbeat{30'000};
        // The shortest lease; a lane whose worst send is longer gets that plus the margin.
        std::chrono::milliseconds minimumLease{240'000};
        std::chrono::milliseconds leaseMargin{60'000};
        // After a send found its transport down, nothing that needs that transport is sent until
        // connectivity comes back, or this long has passed (a socket that recovers without a
        // connectivity change). Work over the other transport goes on meanwhile.
        std::chrono::milliseconds offlineProbe{300'000};
        std::chrono::milliseconds retention{std::chrono::hours(24 * 30)};
        std::chrono::milliseconds retentionEvery{std::chrono::hours(6)};
        int extraTransactionRounds = 8;
    };
    // The next part's product-conflict handling: the operation as it is to be saved.
    using ProductConflictResolver =
        std::function<QCoro::Task<OutboundOperation>(OutboundOperation, ProductConflictDecision)>;

    // The customer delivery's conflict handling: the operation as it is to be saved.
    using CustomerConflictResolver =
        std::function<QCoro::Task<OutboundOperation>(OutboundOperation, CustomerConflictResolution)>;

    // `elapsed` times the retry waits and the offline holds (the wall clock may be set meanwhile).
    OutboundSyncEngine(std::shared_ptr<OutboundQueueRepository> queue, OutboundDeliveries deliveries,
                       std::shared_ptr<OutboundConnectivity> connectivity, std::function<QString()> companyId,
                       Clock& clock, TimerSource& timers, RandomSource& random, Settings settings,
                       const ElapsedClock& elapsed = ElapsedClock::instance());
    ~OutboundSyncEngine() override;

    static std::shared_ptr<OutboundSyncEngine> create(std::shared_ptr<OutboundQueueRepository> queue,
                                                      OutboundDeliveries deliveries,
                                                      std::shared_ptr<OutboundConnectivity> connectivity,
                                                      std::function<QString()> companyId);

    // Starts the triggers and runs the first pass; once.
    QCoro::Task<> start() override;
    // Asks for a pass and returns at once.
    void wake(const QString& reason);
    // One pass under the engine's permit; none when disposed, without a company, or when it failed.
    QCoro::Task<std::optional<OutboundPassReport>> runPass(QString reason = QStringLiteral("manual"));
    QCoro::Task<> retry(QString operationId);
    QCoro::Task<> cancel(QString operationId);
    QCoro::Task<> resolveProductConflict(QString operationId, ProductConflictDecision decision);
    // Stops everything and gives back every claim of the company.
    QCoro::Task<> dispose() override;

    void setProductConflictResolver(ProductConflictResolver resolver) { _resolveProductConflict = std::move(resolver); }
    // Applies the user's decision on a customer refused over its phone, saves the operation and wakes.
    QCoro::Task<> resolveCustomerConflict(QString operationId, CustomerConflictResolution resolution);
    void setCustomerConflictResolver(CustomerConflictResolver resolver) { _resolveCustomerConflict = std::move(resolver); }

    [[nodiscard]] Stream<OutboundEngineNotice> notices() const { return _notices; }
    [[nodiscard]] Stream<OutboundQueueSummary> summaries() const { return _summaries; }
    [[nodiscard]] Stream<OutboundDependencyGraphSnapshot> dependencyGraphs() const { return _graphs; }
    [[nodiscard]] Stream<OutboundPassReport> reports() const { return _reports; }
    [[nodiscard]] const OutboundQueueSummary& lastSummary() const { return _lastSummary; }
    [[nodiscard]] const OutboundDependencyGraphSnapshot& lastDependencyGraph() const { return _lastGraph; }

    // The lease that covers a send of a lane whose worst send takes `worstCase`.
    [[nodiscard]] std::chrono::milliseconds leaseFor(std::chrono::milliseconds worstCase) const;
    // Some work waits for a transport that was found down.
    [[nodiscard]] bool isHeldOffline() const { return !_heldSince.empty(); }
    [[nodiscard]] bool isDisposed() const { return _disposed; }
    // No pass runs or waits for the permit.
    [[nodiscard]] bool isIdle() const { return !_running && _permit.isIdle(); }

private:
    struct Evaluation {
        std::map<QString, OutboundReadiness> readiness;
        std::vector<OutboundOperation> ready;
        int blockedCount = 0;
        std::map<QString, OutboundEntityConfirmation> confirmations;
    };
    using NextState = std::function<OutboundOperation(const OutboundOperation&)>;

    QCoro::Task<std::optional<OutboundPassReport>> runPassLocked(QString reason);
    QCoro::Task<std::vector<OutboundOperation>> parkCycles(std::vector<OutboundOperation> operations, QDateTime now);
    QCoro::Task<Evaluation> evaluateAndPersist(std::vector<OutboundOperation> operations, QDateTime now);
    QCoro::Task<std::map<QString, OutboundOperation>> resolveHistoryParents(std::vector<OutboundOperation> operations);
    QCoro::Task<OutboundLaneOutcome> runSingleLane(QString passId, std::vector<OutboundOperation> operations,
                                                   std::shared_ptr<OutboundDelivery> delivery, CancellationToken token);
    QCoro::Task<OutboundLaneOutcome> runProductLane(QString passId, std::vector<OutboundOperation> operations,
                                                    std::shared_ptr<OutboundBatchDelivery> delivery, CancellationToken token);
    QCoro::Task<> recordOutcome(OutboundOperation claimed, OutboundSendOutcome outcome, OutboundLaneOutcome& counts);
    QCoro::Task<> failWithTransport(OutboundOperation claimed, QString message, OutboundLaneOutcome& counts);
    QCoro::Task<> settle(OutboundOperation claimed, NextState next);
    QCoro::Task<> failUnclaimed(std::vector<OutboundOperation> operations, OutboundError error, OutboundLaneOutcome& counts);
    QCoro::Task<> runRetention(QString companyId, QDateTime now);
    QCoro::Task<> onBackOnline();
    QCoro::Task<std::vector<OutboundOperation>> unresolvedDependentsOf(OutboundOperation operation);
    OutboundPassReport buildReport(const QString& passId, const QDateTime& startedAt, const QDateTime& finishedAt,
                                   const std::vector<OutboundOperation>& unresolved, int considered, int blocked,
                                   const OutboundLaneOutcome& totals,
                                   const std::map<QString, OutboundReadiness>& readiness) const;
    void publish(const OutboundPassReport& report, const std::vector<OutboundOperation>& unresolved,
                 const Evaluation& evaluation, const QDateTime& finishedAt);
    void scheduleNextDeadline(const std::vector<OutboundOperation>& unresolved, const QDateTime& now);
    void followUp();
    void startGuarded(QString reason);
    void onConnectivityChanged(bool online);
    void holdOffline(OutboundOperationKind kind);
    [[nodiscard]] bool isHeld(OutboundOperationKind kind) const;
    [[nodiscard]] bool mayDeliver();
    [[nodiscard]] OutboundOperation requeued(const OutboundOperation& stored) const;

    std::shared_ptr<OutboundQueueRepository> _queue;
    OutboundDeliveries _deliveries;
    std::shared_ptr<OutboundConnectivity> _connectivity;
    std::function<QString()> _companyId;
    Clock& _clock;
    TimerSource& _timers;
    const ElapsedClock& _elapsed;
    Settings _settings;
    OutboundRetryPolicy _policy;
    ProductConflictResolver _resolveProductConflict;
    CustomerConflictResolver _resolveCustomerConflict;

    SerialQueue _permit;
    CancellationSource _pass;
    Stream<OutboundQueueSummary> _summaries;
    Stream<OutboundDependencyGraphSnapshot> _graphs;
    Stream<OutboundPassReport> _reports;
    Stream<OutboundEngineNotice> _notices;
    OutboundQueueSummary _lastSummary;
    OutboundDependencyGraphSnapshot _lastGraph;
    bool _started = false;
    bool _disposed = false;
    bool _running = false;
    bool _rerunRequested = false;
    qint64 _passNumber = 0;
    std::optional<QDateTime> _lastRetention;
    // Since when (on `_elapsed`) each transport found down holds its work back.
    std::map<OutboundTransport, std::chrono::milliseconds> _heldSince;
    Subscription _connectivitySubscription;
    Stream<std::monostate> _queueChanges;
    Subscription _queueSubscription;
    std::unique_ptr<Timer> _heartbeat;
    std::unique_ptr<Timer> _deadline;
};

}  // namespace marvo
