#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_progress.h"

namespace marvo {

class InboundSyncEngine;

struct InboundSyncState {
    InboundSyncProgress progress;
    bool operator==(const InboundSyncState&) const = default;
};

struct InboundSyncEvent {};
// The first-load view was shown.
struct InboundSyncStarted : InboundSyncEvent {};
// The cashier asked to try again.
struct InboundSyncRetryRequested : InboundSyncEvent {};
// The engine published progress.
struct InboundSyncProgressReceived : InboundSyncEvent {
    InboundSyncProgress progress;
};

// The first-load view's controller: asks the engine for the initial pass and mirrors the
// progress the engine publishes (initial passes only).
class InboundSyncBloc final : public Bloc<InboundSyncState> {
public:
    // Asks whether the back office can be reached now and has the answer published before the
    // first pass reads it; none means the connection state as it stands.
    using ConnectionCheck = std::function<QCoro::Task<bool>()>;

    explicit InboundSyncBloc(std::shared_ptr<InboundSyncEngine> engine, ConnectionCheck checkConnection = {});
    ~InboundSyncBloc() override;

    void close() override;
    // A requested pass that failed (the engine's own guard keeps this from happening).
    [[nodiscard]] Stream<QString> errors() const { return _errors; }

private:
    QCoro::Task<> onStarted(Emit emit);
    void requestInitialSync(bool retry);

    std::shared_ptr<InboundSyncEngine> _engine;
    ConnectionCheck _checkConnection;
    Subscription _progress;
    Stream<QString> _errors;
};

// Texts of the first-load view, each a localised text (empty when there is none to show).
QString getInboundSyncStageText(const InboundSyncProgress& progress);
QString getInboundSyncAwaitingText(const InboundSyncProgress& progress);
// None when the view already says it (offline with "NO_INTERNET_CONNECTION" as message).
std::optional<QString> getInboundSyncFailureText(const InboundSyncProgress& progress);
QString _getInboundSyncKindText(InboundSyncFailureKind kind);

}  // namespace marvo
