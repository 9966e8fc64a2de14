#pragma once

// What one inbound pass hands out: the result of each resource and the pass report.

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_cursor.h"

namespace marvo {

// An initial pass loads what the cashier needs before the first sale; periodic passes keep it fresh.
enum class SyncPhase { initial, periodic };
template <>
struct EnumDescription<SyncPhase> {
    static constexpr auto name = "SyncPhase";
    static constexpr std::array values{std::pair{SyncPhase::initial, "initial"},
                                       std::pair{SyncPhase::periodic, "periodic"}};
};

struct InboundSyncSuccess {
    SyncResource resource = SyncResource::serverUtcTime;
    std::optional<QDateTime> watermark;  // the watermark the runner stored
    qint64 fetched = 0;
    qint64 persisted = 0;
};

struct InboundSyncFailure {
    SyncResource resource = SyncResource::serverUtcTime;
    QString message;  // the error's text, cut to 1000 units
    int attempts = 1;
    std::exception_ptr error;
    QString stackTrace;  // where known; often empty
};

struct InboundSyncSkipped {
    SyncResource resource = SyncResource::serverUtcTime;
    SyncSkipReason reason = SyncSkipReason::prerequisiteMissing;
};

// `blockedBy` equals `resource` when the resource blocks itself (an earlier attempt still runs,
// the engine was cancelled or is offline).
struct InboundSyncBlocked {
    SyncResource resource = SyncResource::serverUtcTime;
    SyncResource blockedBy = SyncResource::serverUtcTime;
};

// The outcome of one resource. A value of one of the four kinds; no value equality.
class InboundSyncResult {
public:
    using Kind = std::variant<InboundSyncSuccess, InboundSyncFailure, InboundSyncSkipped, InboundSyncBlocked>;

    InboundSyncResult(InboundSyncSuccess v) : _kind(std::move(v)) {}  // NOLINT(google-explicit-constructor)
    InboundSyncResult(InboundSyncFailure v) : _kind(std::move(v)) {}  // NOLINT(google-explicit-constructor)
    InboundSyncResult(InboundSyncSkipped v) : _kind(std::move(v)) {}  // NOLINT(google-explicit-constructor)
    InboundSyncResult(InboundSyncBlocked v) : _kind(std::move(v)) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] SyncResource resource() const;
    [[nodiscard]] const Kind& kind() const { return _kind; }

    [[nodiscard]] const InboundSyncSuccess* success() const { return std::get_if<InboundSyncSuccess>(&_kind); }
    [[nodiscard]] const InboundSyncFailure* failure() const { return std::get_if<InboundSyncFailure>(&_kind); }
    [[nodiscard]] const InboundSyncSkipped* skipped() const { return std::get_if<InboundSyncSkipped>(&_kind); }
    [[nodiscard]] const InboundSyncBlocked* blocked() const { return std::get_if<InboundSyncBlocked>(&_kind); }

    // "InboundSyncSuccess(productsDelta, fetched: 3, persisted: 3)" and the like.
    [[nodiscard]] QString toString() const;

private:
    Kind _kind;
};

using SyncResults = tsl::ordered_map<SyncResource, InboundSyncResult>;

// One finished pass (or an offline pass, or the empty report of a pass that failed as a whole).
struct SyncPassReport {
    QString passId = QStringLiteral("pass-0");
    SyncPhase phase = SyncPhase::periodic;
    SyncResults results;  // in the order the results were recorded
    bool offline = false;
    bool initialSyncFinished = false;  // this pass wrote the first-load flag

    static SyncPassReport empty(SyncPhase phase);
    [[nodiscard]] std::vector<InboundSyncFailure> failures() const;
    // "SyncPassReport(SyncPhase.initial, pass-3, 12 resources, failures: 1, offline: false)".
    [[nodiscard]] QString toString() const;
};

}  // namespace marvo
