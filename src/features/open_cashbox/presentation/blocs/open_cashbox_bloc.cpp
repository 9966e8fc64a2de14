/*
 * Drives the open-shift screen: it loads the cashboxes and their status, opens a closed shift or
 * joins an open one, and joins this device to a shift it has just opened. A press first makes sure
 * that the held status belongs to the chosen cashbox, which `_statusOf` records, and then goes to
 * the join or to the fiscal step and the opening. An accepted opening leaves its join waiting in
 * `_opening` until the screen sets the opening status back to initial. Results reach the screen as
 * state, and as one-time effects that _settle derives from a change of status.
 */
#include "features/open_cashbox/presentation/blocs/open_cashbox_bloc.h"

#include <utility>

#include "core/async/attempt.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "features/open_cashbox/public/open_cashbox_repository.h"
#include "shared/data/settle_by_looking.h"
#include "core/network/errors/answer_lost.h"

namespace marvo::open_cashbox {
namespace {

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// How often the shift is looked at after an opening whose answer was lost.
constexpr std::chrono::milliseconds kLostOpeningLookEvery{5000};

// Turns a task that may throw into a yes or no. The error is logged here, so the caller only has
// to choose the next state.
QCoro::Task<bool> succeeded(QCoro::Task<> task, QString what) {
    bool ok = true;
    try {
        co_await std::move(task);
    } catch (...) {
        Log::e(what, std::current_exception());
        ok = false;
    }
    co_return ok;
}

}  // namespace

// Both ids are written as JSON null when absent, so their keys are present in either case.
Json DoOpenCashBoxEvent::toJson() const {
    Json out = Json::object();
    out["cashBoxId"] = cashBoxId ? Json(cashBoxId->toStdString()) : Json(nullptr);
    out["comment"] = comment.toStdString();
    out["currencyId"] = currencyId.toStdString();
    out["deviceName"] = deviceName.toStdString();
    out["amount"] = amount;
    out["shopId"] = shopId ? Json(shopId->toStdString()) : Json(nullptr);
    return out;
}

OpenCashboxBloc::OpenCashboxBloc(OpenCashboxRepository& repository, LocalStorage& storage, TimerSource& timers)
    : Bloc(OpenCashboxState{}, timers), _repository(repository), _storage(storage), _timers(timers) {
    // Each event is moved by value into its handler's coroutine, so it lives on in the coroutine
    // after this lambda has returned.
    on<ChangeStatusEvent>([this](ChangeStatusEvent e, Emit emit) { return _onChangeStatus(std::move(e), emit); });
    on<GetCashBoxesEvent>([this](GetCashBoxesEvent e, Emit emit) { return _onGetCashBoxes(std::move(e), emit); });
    on<GetCashBoxStatusEvent>(
        [this](GetCashBoxStatusEvent e, Emit emit) { return _onGetCashBoxStatus(std::move(e), emit); });
    on<DoOpenCashBoxEvent>([this](DoOpenCashBoxEvent e, Emit emit) { return _onOpenCashBox(std::move(e), emit); });
    on<JoinCashboxShift>([this](JoinCashboxShift e, Emit emit) { return _joinCashboxShift(std::move(e), emit); });
    on<JoinOpenedShift>([this](JoinOpenedShift e, Emit emit) { return _joinOpenedShift(std::move(e), emit); });
}

// The waits end before the members they settle go.
OpenCashboxBloc::~OpenCashboxBloc() { close(); }

// Emits the state and tells an effect only for a status that really changed: inProgress to failure
// sends OpeningFailed, failure to failure sends nothing. The old statuses have to be read before
// the emit, or they would be compared with themselves.
void OpenCashboxBloc::_settle(const Emit& emit, OpenCashboxState next, std::optional<QString> messageKey) {
    const Progress opening = emit.state().openCashBoxStatus;
    const Progress joining = emit.state().joinCashboxShiftStatus;
    emit(next);
    if (next.openCashBoxStatus != opening) {
        if (next.openCashBoxStatus == Progress::success) emit.effect(ShiftOpened{});
        if (next.openCashBoxStatus == Progress::failure) emit.effect(OpeningFailed{messageKey});
    }
    if (next.joinCashboxShiftStatus != joining) {
        if (next.joinCashboxShiftStatus == Progress::success) {
            // The id read after this device's own opening comes first, because the held status may
            // date from before the shift was opened. Without it the id in the held status is used,
            // and with neither the effect carries none.
            std::optional<QString> shiftId = _openedShiftId;
            if (!shiftId && next.cashBoxStatus) shiftId = next.cashBoxStatus->history.id;
            emit.effect(ShiftJoined{shiftId});
        }
        if (next.joinCashboxShiftStatus == Progress::failure) emit.effect(JoiningFailed{messageKey});
    }
}

QCoro::Task<> OpenCashboxBloc::_onChangeStatus(ChangeStatusEvent e, Emit emit) {
    auto next = emit.state();
    // An accepted opening, once the screen has shown it (its status back to initial), goes on
    // with the join of this device to the shift it opened.
    const bool openingShown = next.openCashBoxStatus == Progress::success && e.openCashBoxStatus == Progress::initial;
    // The exchange empties `_opening`, so one opening starts one join even if the screen resets
    // the status again.
    if (auto opened = openingShown ? std::exchange(_opening, std::nullopt) : std::nullopt) add(std::move(*opened));
    // An absent field leaves its status alone: {success, nullopt} marks the opening as done and
    // does not touch the join.
    if (e.openCashBoxStatus) next.openCashBoxStatus = *e.openCashBoxStatus;
    if (e.joinCashboxShiftStatus) next.joinCashboxShiftStatus = *e.joinCashboxShiftStatus;
    _settle(emit, std::move(next));
    co_return;
}

QCoro::Task<> OpenCashboxBloc::_onGetCashBoxes(GetCashBoxesEvent e, Emit emit) {
    // Without a shop id the request still goes out, with an empty one.
    const QString shopId = e.shopId.value_or(QString());
    auto cashboxes = _repository.getCashBoxes(shopId);
    // Built before it is awaited: a capturing lambda inside the co_await expression would be destroyed twice.
    auto tracking = emit.track(
        &OpenCashboxState::getCashBoxesStatus, std::move(cashboxes),
        [shopId](OpenCashboxState& s, std::vector<CashboxEntity> boxes) {
            QStringList ids;
            // A cashbox without an id is logged as an empty entry, so the log still shows that it
            // was there.
            for (const auto& b : boxes) ids << b.id.value_or(QString());
            Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: cashboxes of shopId=%1 ok=true ids=[%2]")
                       .arg(shopId, ids.join(QStringLiteral(", "))));
            s.cashBoxes = std::move(boxes);
        },
        {}, QStringLiteral("OpenCashboxBloc: get cashboxes"));
    co_await std::move(tracking);
    emit.effect(ReadFinished{});
}

QCoro::Task<> OpenCashboxBloc::_onGetCashBoxStatus(GetCashBoxStatusEvent e, Emit emit) {
    // With no cashbox chosen, the state starts over from its defaults and only the list of
    // cashboxes is carried across. `_statusOf` is dropped together with the held status, so
    // neither can be taken for a later choice.
    if (!e.cashboxId) {
        OpenCashboxState fresh;
        fresh.getCashBoxesStatus = Progress::initial;
        fresh.cashBoxes = emit.state().cashBoxes;
        _statusOf.reset();
        emit(fresh);
        emit.effect(ReadFinished{});
        co_return;
    }
    auto status = _repository.getCashBoxStatus(*e.cashboxId);
    auto tracking = emit.track(
        &OpenCashboxState::getCashboxStatus, std::move(status),
        [this, id = *e.cashboxId](OpenCashboxState& s, CashBoxStatusEntity read) {
            // Set together with cashBoxStatus: _onOpenCashBox trusts the held status only when
            // `_statusOf` names the cashbox being opened.
            _statusOf = id;
            s.cashBoxStatus = std::move(read);
        },
        // The status still held is no longer known to be this cashbox's: an opening reads it again.
        [this](OpenCashboxState&, const std::exception_ptr&) { _statusOf.reset(); },
        QStringLiteral("OpenCashboxBloc: get cashbox status"));
    co_await std::move(tracking);
    emit.effect(ReadFinished{});
}

void OpenCashboxBloc::_failOpening(const Emit& emit, std::optional<QString> message, std::optional<QString> messageKey) {
    auto next = emit.state();
    next.openCashBoxStatus = Progress::failure;
    // The press put both statuses in progress, so a failed opening has to release the join as
    // well, or it would stay in progress with nothing running.
    next.joinCashboxShiftStatus = Progress::initial;
    // Without a message, errorMessage keeps what it held before.
    if (message) next.errorMessage = std::move(message);
    _settle(emit, std::move(next), std::move(messageKey));
}

// Looks the cashbox up in the loaded list: a flag of 1 counts, while 0, an absent flag, an empty
// id or an id not in the list gives false, and the fiscal step is then skipped.
bool OpenCashboxBloc::_isCashboxEpos(const std::optional<QString>& cashboxId) const {
    if (!cashboxId || cashboxId->isEmpty()) return false;
    for (const auto& box : state().cashBoxes)
        if (box.id == cashboxId) return box.ePos && box.ePos->toDouble() == 1.0;
    return false;
}

QCoro::Task<> OpenCashboxBloc::_onOpenCashBox(DoOpenCashBoxEvent e, Emit emit) {
    auto next = emit.state();
    // Opening and join go in progress together, so each way out has to account for both: the join
    // path sets the opening back to initial, and _failOpening does the same for the join.
    next.openCashBoxStatus = Progress::inProgress;
    next.joinCashboxShiftStatus = Progress::inProgress;
    emit(next);
    const QString cashboxId = e.cashBoxId.value_or(QString());

    // The fiscal step and the choice between opening and joining rest on this cashbox's state:
    // without it, nothing is opened.
    if (!emit.state().cashBoxStatus || _statusOf != cashboxId) {
        // Reached, for example, when the status held is that of cashbox A and the press is for B.
        // A failed read comes back as nothing, and the opening ends there.
        auto statusRead = valueOrNothing(_repository.getCashBoxStatus(cashboxId),
                                         QStringLiteral("OpenCashboxBloc: cashbox status unknown, opening refused"));
        auto status = co_await emit.guard(std::move(statusRead));
        if (!status) {
            _failOpening(emit, QStringLiteral("Cashbox status unknown"));
            co_return;
        }
        _statusOf = cashboxId;
        // The state is taken afresh after the wait, so that a change emitted in the meantime is
        // not overwritten by the older copy.
        next = emit.state();
        next.cashBoxStatus = std::move(status);
        next.getCashboxStatus = Progress::success;
        emit(next);
    }
    // cashBoxStatus has a value here: the block above either filled it or returned.
    if (emit.state().cashBoxStatus->history.actionType == ActionType::open) {
        // An open shift is joined, never opened a second time.
        Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: shift of cashboxId=\"%1\" is open, joining").arg(cashboxId));
        next = emit.state();
        next.openCashBoxStatus = Progress::initial;
        emit(next);
        auto joining = _joinCashboxShift(JoinCashboxShift{e.deviceName, cashboxId}, emit);
        co_await joining;
        co_return;
    }
    auto opening = _openClosedShift(std::move(e), emit);
    co_await opening;
}

// Runs in a fixed order: the fiscal period for a cashbox that needs it, then the server's opening.
// A failure in the first stops before the second, so no shift is requested without its fiscal
// period.
QCoro::Task<> OpenCashboxBloc::_openClosedShift(DoOpenCashBoxEvent e, Emit emit) {
    const QString cashboxId = e.cashBoxId.value_or(QString());
    // Stored before anything is sent, so whichever path later reports success finds the join
    // ready.
    _opening = JoinOpenedShift{e.deviceName, cashboxId};
    if (_isCashboxEpos(e.cashBoxId)) {
        auto fiscalDay = attempt(_repository.openEposCashbox());
        const Attempt<EposCashboxEntity> opened = co_await emit.guard(std::move(fiscalDay));
        if (opened.failure) {
            Log::e(QStringLiteral("OpenCashboxBloc: open Z-report error"), opened.failure);
            // The module may have opened the period although its answer was lost; it offers
            // nothing to read that back. The next press asks it again, which is harmless: the
            // request sets the module's period open and registers no receipt.
            std::optional<QString> key;
            // Only a lost answer gets a message key; a plain refusal is told by the "Epos error:
            // ..." text alone.
            if (isAnswerLost(opened.failure)) key = QStringLiteral("OPEN_CASHBOX_ZREPORT_IN_DOUBT");
            _failOpening(emit, QStringLiteral("Epos error: ") + errorText(opened.failure), std::move(key));
            co_return;
        }
    }
    // `attempt` hands a failure back as a value, so the branches below can tell a lost answer, an
    // error and a refusal apart. The token lets the wait for the confirmation be cancelled.
    auto request = attempt(_repository.cashBoxAction(e.amount, cashboxId, e.comment, _storage.companyId(),
                                                     e.currencyId, _storage.userId(), emit.token()));
    const Attempt<ShiftOpening> answered = co_await emit.guard(std::move(request));
    if (answered.failure && isAnswerLost(answered.failure)) {
        auto settling = _settleLostOpening(cashboxId, emit);
        co_await std::move(settling);
        co_return;
    }
    if (answered.failure) {
        Log::e(QStringLiteral("OpenCashboxBloc: open cashbox error"), answered.failure);
        _failOpening(emit, std::nullopt);
        co_return;
    }
    const ShiftOpening& opening = *answered.value;
    if (!opening.isSuccess) {
        _failOpening(emit, opening.errorMessage);
        co_return;
    }
    // A live confirmation is reported through an event, and the stored closing history id is then
    // cleared by _confirmJoin after the join. An early one clears that id right below, before the
    // success is shown.
    if (!opening.answeredEarly) {
        add(ChangeStatusEvent{Progress::success, std::nullopt});
        co_return;
    }
    auto historyCleared =
        succeeded(_storage.clearClosingRequestedHistoryId(), QStringLiteral("OpenCashboxBloc: open cashbox error"));
    const bool cleared = co_await emit.guard(std::move(historyCleared));
    if (!cleared) {
        _failOpening(emit, std::nullopt);
        co_return;
    }
    auto next = emit.state();
    next.openCashBoxStatus = Progress::success;
    _settle(emit, std::move(next));
}

// A failed read throws instead of returning false, so it is not mistaken for a shift seen closed.
QCoro::Task<bool> OpenCashboxBloc::_shiftIsOpen(QString cashboxId) {
    auto statusRead = _repository.getCashBoxStatus(cashboxId);
    const CashBoxStatusEntity status = co_await std::move(statusRead);
    co_return status.history.actionType == ActionType::open;
}

QCoro::Task<> OpenCashboxBloc::_settleLostOpening(QString cashboxId, Emit emit) {
    // Whatever the look finds, the status held is no longer known: the next press reads it first.
    _statusOf.reset();
    emit.effect(OpeningInDoubt{});
    // Looks at the shift every 5000 ms, within a limit of kAnswerWait, instead of sending the
    // opening a second time.
    auto looking = settleByLooking([this, cashboxId] { return _shiftIsOpen(cashboxId); },
                                   QStringLiteral("OpenCashboxBloc: shift opening"), _timers,
                                   std::chrono::duration_cast<std::chrono::milliseconds>(OpenCashboxRepository::kAnswerWait),
                                   kLostOpeningLookEvery);
    const Settlement settled = co_await emit.guard(std::move(looking));
    switch (settled) {
    case Settlement::landed: {
        // Opened: as after a confirmation over the websocket, the join of this device follows.
        add(ChangeStatusEvent{Progress::success, std::nullopt});
        co_return;
    }
    // Both remaining outcomes fail the opening, but only `unknown` brings a message key, so the
    // screen can tell "not opened" from "could not find out".
    case Settlement::notLanded: _failOpening(emit, std::nullopt); co_return;
    case Settlement::unknown: _failOpening(emit, std::nullopt, QStringLiteral("OPEN_CASHBOX_OPEN_UNKNOWN")); co_return;
    }
}

// Serves both the screen's own join event and the two opening paths, which await it directly; it
// therefore sets its status in progress itself instead of relying on the caller.
QCoro::Task<> OpenCashboxBloc::_joinCashboxShift(JoinCashboxShift e, Emit emit) {
    Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: join requested for cashboxId=\"%1\"").arg(e.cashboxId));
    auto next = emit.state();
    next.joinCashboxShiftStatus = Progress::inProgress;
    emit(next);
    auto request = attempt(_repository.joinCashboxShift(e.cashboxId, e.deviceName, emit.token()));
    const Attempt<ShiftJoining> answered = co_await emit.guard(std::move(request));
    if (answered.failure) {
        Log::e(QStringLiteral("OpenCashboxBloc: join cashbox shift error"), answered.failure);
        next = emit.state();
        next.joinCashboxShiftStatus = Progress::failure;
        // A join whose answer was lost may have gone through. The next press joins again, which
        // is harmless: the request sets this device's membership of the shift, there is one per
        // device, and it books nothing.
        std::optional<QString> key;
        if (isAnswerLost(answered.failure)) key = QStringLiteral("OPEN_CASHBOX_JOIN_IN_DOUBT");
        _settle(emit, std::move(next), std::move(key));
        co_return;
    }
    // Only an accepted join joins: a refusal leaves the settings as they were.
    if (!answered.value->isSuccess) {
        // The opening's status is left out of the event, so a refused join does not undo an
        // opening already shown.
        add(ChangeStatusEvent{std::nullopt, Progress::failure});
        co_return;
    }
    // Success is told only once the stored settings are cleared; if that fails, the join ends as a
    // failure.
    auto settingsCleared = succeeded(_confirmJoin(), QStringLiteral("OpenCashboxBloc: join cashbox shift error"));
    const bool joined = co_await emit.guard(std::move(settingsCleared));
    if (joined) {
        add(ChangeStatusEvent{std::nullopt, Progress::success});
    } else {
        next = emit.state();
        next.joinCashboxShiftStatus = Progress::failure;
        _settle(emit, std::move(next));
    }
}

QCoro::Task<> OpenCashboxBloc::_joinOpenedShift(JoinOpenedShift e, Emit emit) {
    // Reads the status again to learn the id of the shift just opened. A failed read does not stop
    // the join: the id is then empty and _settle falls back on the held status.
    auto statusRead = getCashboxStatus(e.cashboxId);
    const auto status = co_await emit.guard(std::move(statusRead));
    _openedShiftId = status ? status->history.id : std::nullopt;
    auto joining = _joinCashboxShift(JoinCashboxShift{e.deviceName, e.cashboxId}, emit);
    co_await joining;
}

QCoro::Task<> OpenCashboxBloc::_confirmJoin() {
    LocalStorage& storage = _storage;  // outlives the controller; `this` may not
    // The two settings are cleared one after the other: if the first throws, the second is not
    // touched, and the caller's `succeeded` turns the error into a failed join.
    auto historyCleared = storage.clearClosingRequestedHistoryId();
    co_await std::move(historyCleared);
    auto reconnectCleared = storage.setCashboxReconnectRequired(false);
    co_await std::move(reconnectCleared);
}

// A one-off read that leaves the bloc's state and `_statusOf` as they are; a failure gives nullopt
// instead of an exception.
QCoro::Task<std::optional<CashBoxStatusEntity>> OpenCashboxBloc::getCashboxStatus(QString cashboxId) {
    auto statusRead = valueOrNothing(_repository.getCashBoxStatus(cashboxId),
                                     QStringLiteral("OpenCashboxBloc: get cashbox status error"));
    auto status = co_await statusRead;
    co_return status;
}

}  // namespace marvo::open_cashbox
