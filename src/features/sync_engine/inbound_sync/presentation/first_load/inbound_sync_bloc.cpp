/*
 * Turns the view's events into passes of the engine and the engine's progress into states for the
 * view. The two directions are separate: a request is started detached and brings back no result
 * here, while progress arrives through the subscription and is queued as an event of its own. A
 * start first has the connection checked, if a check was given, whereas a retry goes straight to
 * the engine. The functions at the end turn a progress into the localised texts the view shows.
 */
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

#include <QHash>

#include "core/async/attempt.h"
#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/public/inbound_sync_engine.h"

namespace marvo {

// The handlers are registered before the subscription is made, so progress published right away
// already finds its handler.
InboundSyncBloc::InboundSyncBloc(std::shared_ptr<InboundSyncEngine> engine, ConnectionCheck checkConnection)
    : Bloc(InboundSyncState{}), _engine(std::move(engine)), _checkConnection(std::move(checkConnection)) {
    on<InboundSyncStarted>([this](InboundSyncStarted, Emit emit) { return onStarted(std::move(emit)); });
    on<InboundSyncRetryRequested>([this](InboundSyncRetryRequested) -> QCoro::Task<> {
        // Works on a copy of the state and emits it before the request, so the view drops the
        // failure and the old stage at once instead of waiting for the engine's first progress.
        InboundSyncState next = state();
        next.progress = next.progress.withoutFailure();
        next.progress.currentRequest.clear();
        next.progress.isAwaitingServer = false;
        emit(next);
        requestInitialSync(true);
        co_return;
    });
    on<InboundSyncProgressReceived>([this](InboundSyncProgressReceived event) -> QCoro::Task<> {
        // Replaces the whole state: nothing of the previous progress is merged in, including what
        // the retry handler cleared.
        emit(InboundSyncState{event.progress});
        co_return;
    });
    // The empty braces initialise the event's base, which the aggregate counts as its first
    // element.
    _progress = _engine->progressStream().listen([this](const InboundSyncProgress& p) { add(InboundSyncProgressReceived{{}, p}); });
}

// Runs again for a bloc that was closed earlier, so the steps of close() must bear being repeated.
InboundSyncBloc::~InboundSyncBloc() { InboundSyncBloc::close(); }

void InboundSyncBloc::close() {
    // Cancelled first, so that no progress is added to a bloc that is already closed.
    _progress.cancel();
    Bloc::close();
}

QCoro::Task<> InboundSyncBloc::onStarted(Emit emit) {
    // The connection state at hand may be of the time before this sign-in (the monitor asked the
    // address the settings gave then), and an offline first load stops before it asks anything.
    if (_checkConnection) {
        auto checking = emit.guard(attempt(_checkConnection()));
        // Only a failure is looked at, and it is merely logged. The answer itself is not used
        // here, and the pass is requested in each of these cases.
        const auto checked = co_await std::move(checking);
        if (checked.failure) Log::e(QStringLiteral("InboundSyncBloc: checking the connection failed"), checked.failure);
    }
    requestInitialSync(false);
}

void InboundSyncBloc::requestInitialSync(bool retry) {
    // Not awaited: the handler ends at once; the pass goes on after the view has gone.
    auto run = [](std::shared_ptr<InboundSyncEngine> engine, bool retry, Stream<QString> errors) -> QCoro::Task<> {
        try {
            auto pass = engine->runInitialSync(retry);
            co_await pass;
        } catch (...) {
            // Nobody awaits the detached task, so a failure ends here, in the log and on the
            // errors stream.
            Log::e(QStringLiteral("InboundSyncBloc: the first load pass failed"), std::current_exception());
            errors.add(QStringLiteral("InboundSyncBloc: the first load pass failed"));
        }
    };
    startDetached(run(_engine, retry, _errors), QStringLiteral("InboundSyncBloc: initial pass"));
}

QString getInboundSyncStageText(const InboundSyncProgress& progress) {
    if (progress.currentRequest.isEmpty()) return {};
    // currentRequest is itself a localisation key and is translated before it goes into the
    // sentence.
    return Localization::text(QStringLiteral("SYNC_STAGE_LOADING"), {{QStringLiteral("name"), l10n(progress.currentRequest)}});
}

QString getInboundSyncAwaitingText(const InboundSyncProgress& progress) {
    if (progress.currentRequest.isEmpty() || !progress.isAwaitingServer) return {};
    return l10n("SYNC_STAGE_AWAITING_SERVER");
}

// Tests the kinds of reason one after the other. A failure without a reason reads as an internal
// one, and only the offline case below yields no text.
std::optional<QString> getInboundSyncFailureText(const InboundSyncProgress& progress) {
    if (!progress.failureReason) return l10n("SYNC_FAILURE_INTERNAL");
    const auto& reason = *progress.failureReason;
    if (const auto* k = std::get_if<InboundSyncKindReason>(&reason)) {
        // Both conditions count: offline under a different message still gets its text, because
        // the view has not said it yet.
        if (k->kind == InboundSyncFailureKind::offline && progress.errorMessage == QStringLiteral("NO_INTERNET_CONNECTION")) {
            return std::nullopt;
        }
        return _getInboundSyncKindText(k->kind);
    }
    if (const auto* s = std::get_if<InboundSyncStaleReason>(&reason)) {
        return Localization::text(QStringLiteral("SYNC_FAILURE_STALE"), {{QStringLiteral("name"), l10n(s->staleKey)}});
    }
    if (const auto* b = std::get_if<InboundSyncBlockedReason>(&reason)) {
        return Localization::text(QStringLiteral("SYNC_FAILURE_BLOCKED_BY"), {{QStringLiteral("name"), l10n(b->blockedByKey)}});
    }
    if (const auto* r = std::get_if<InboundSyncRejectedReason>(&reason)) {
        return Localization::text(QStringLiteral("SYNC_FAILURE_REJECTED"), {{QStringLiteral("code"), QString::number(r->statusCode)}});
    }
    // The one alternative left. A new kind of reason needs a branch above this line, or std::get
    // throws std::bad_variant_access.
    const auto& e = std::get<InboundSyncServerErrorReason>(reason);
    return Localization::text(QStringLiteral("SYNC_FAILURE_SERVER"), {{QStringLiteral("code"), QString::number(e.statusCode)}});
}

// The switch has no default, so a compiler can warn when a new kind is not handled. `internal`
// leaves the switch and shares the final return.
QString _getInboundSyncKindText(InboundSyncFailureKind kind) {
    switch (kind) {
        case InboundSyncFailureKind::offline: return l10n("NO_INTERNET_CONNECTION");
        case InboundSyncFailureKind::noResponse: return l10n("SYNC_FAILURE_NO_RESPONSE");
        case InboundSyncFailureKind::timeout: return l10n("SYNC_FAILURE_TIMEOUT");
        case InboundSyncFailureKind::unauthorized: return l10n("SYNC_FAILURE_UNAUTHORIZED");
        case InboundSyncFailureKind::forbidden: return l10n("SYNC_FAILURE_FORBIDDEN");
        case InboundSyncFailureKind::rateLimited: return l10n("SYNC_FAILURE_RATE_LIMITED");
        case InboundSyncFailureKind::badData: return l10n("SYNC_FAILURE_BAD_DATA");
        case InboundSyncFailureKind::localWrite: return l10n("SYNC_FAILURE_LOCAL_WRITE");
        case InboundSyncFailureKind::stillRunning: return l10n("SYNC_FAILURE_STILL_RUNNING");
        case InboundSyncFailureKind::internal: break;
    }
    return l10n("SYNC_FAILURE_INTERNAL");
}

}  // namespace marvo
