/*
 * Runs the cash-shift check of a sale as a Bloc with its own SaleShiftGateState: user, cashbox
 * status, device record, join, leave and the shop's cashboxes. Its steps can be sent as events or
 * chained by start(), and both ways go through countedRun with the shared _running. What belongs
 * to the sale itself stays outside: facts about the cart are asked through _cart(), and the order
 * is created by the OpenOrder callback given to start(). Loaded users and errors go out through
 * _usersLoaded and _errors. Each step leaves its result in the state for the next one, while the
 * shift id for the order is read from LocalStorage.
 */
#include "features/sale/presentation/sale_shift_gate_bloc.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/async/attempt.h"
#include "core/async/cancellation.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/db_exception.h"
#include "core/local_source/local_storage.h"
#include "core/network/errors/answer_lost.h"
#include "core/network/errors/parse_to_error_object.h"
#include "shared/data/command_answers.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/data/sale_helpers.h"
#include "shared/data/settle_by_looking.h"
#include "features/till/public/till_values.h"
#include "features/till/public/till_shift.h"
#include "features/sale/presentation/counted_run.h"
#include "features/sale/presentation/sale_bloc_support.h"

namespace marvo {

using namespace sale_controller;

namespace {

// The signed-in user, with its shop noted as the current one.
QCoro::Task<UserEntity> loadUser(TillShift& services, LocalStorage& storage, bool fromApi) {
    auto userLoad = services.getUserSelf(fromApi);
    UserEntity user = co_await std::move(userLoad);
    // The shop is saved before the user is handed on, so whoever sees the user in the state can
    // rely on that save being done. A missing shop is written as an empty id.
    auto shopSaved = storage.setCurrentShopId(user.currentShopId.value_or(QString()));
    co_await std::move(shopSaved);
    co_return user;
}

// The cashbox's shift as the back office has it; an open shift's id is kept as the current one.
QCoro::Task<CashBoxStatusEntity> readShiftStatus(TillShift& services, LocalStorage& storage, QString cashboxId) {
    auto statusRead = services.getCashBoxStatus(cashboxId);
    CashBoxStatusEntity status = co_await std::move(statusRead);
    const bool open = status.history.actionType == ActionType::open;
    Log::i(QStringLiteral("[cashbox-gate] GetCashboxStatus: cashboxId=\"%1\" ok=true action=%2 historyId=%3")
               .arg(cashboxId, open ? QStringLiteral("open") : QStringLiteral("close"),
                    status.history.id.value_or(QStringLiteral("null"))));
    // Both parts are needed: a closed shift may still carry an id, and storing that would make a
    // finished shift the current one.
    if (open && status.history.id) {
        // A cashbox that never had a shift has no history id: nothing to store then.
        auto historySaved = storage.setHistoryId(*status.history.id);
        co_await std::move(historySaved);
    }
    co_return status;
}

// This device's membership of the cashbox's open shift as the back office holds it: whether the
// device may close the shift, or none when it is no member (or no shift is open).
QCoro::Task<std::optional<bool>> membershipOf(TillShift& services, qint64 deviceId, QString cashboxId) {
    auto statusRead = services.getCashBoxStatus(cashboxId);
    const CashBoxStatusEntity status = co_await std::move(statusRead);
    // Ends early with no membership, because the device lookup needs the id of an open shift.
    if (status.history.actionType != ActionType::open || !status.history.id) co_return std::nullopt;
    auto lookup = services.getCashboxHistory(deviceId, *status.history.id);
    const std::optional<HistoryDeviceEntity> device = co_await std::move(lookup);
    // No record and a record without the flag are different answers: the first means not a member,
    // the second a member that may not close the shift.
    if (!device) co_return std::nullopt;
    co_return device->isClosable.value_or(false);
}

// An empty optional equals neither true nor false, so a device outside the shift fails both
// questions. For a leave (closable true), only a record with isClosable true gives true; a record
// with false means the leave has not taken effect.
QCoro::Task<bool> hasMembership(TillShift& services, qint64 deviceId, QString cashboxId, bool closable) {
    auto reading = membershipOf(services, deviceId, std::move(cashboxId));
    const std::optional<bool> membership = co_await std::move(reading);
    co_return membership == closable;
}

// After a join or a leave whose answer was lost, the shift's devices tell whether it went through.
// Both requests set this device's one membership of the shift (may it close it or not): a new
// press that sends one again is harmless, so one look settles it.
QCoro::Task<Settlement> settleMembership(TillShift& services, qint64 deviceId, QString cashboxId, bool closable) {
    // The callback copies the pointer and the ids, and hasMembership takes the ids by value. Each
    // look therefore owns its data, and only the service has to outlive it. The closable value
    // also picks the log label, true for the leave and false for the join.
    TillShift* shift = &services;
    auto looking = settleByLooking(
        [shift, deviceId, cashboxId, closable] { return hasMembership(*shift, deviceId, cashboxId, closable); },
        closable ? QStringLiteral("[cashbox-gate] exit request") : QStringLiteral("[cashbox-gate] join request"),
        TimerSource::instance(), std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    const Settlement settled = co_await std::move(looking);
    co_return settled;
}

// Asks the back office to let this device leave the shift, and notes the request.
QCoro::Task<> leaveShift(TillShift& services, LocalStorage& storage, QString cashboxId,
                         std::optional<QString> historyId) {
    // attempt turns an exception into a value, so the lost answer can be followed by a co_await,
    // which C++ does not allow inside a catch block.
    auto leaveRequest = attempt(services.leaveShift(cashboxId));
    const Attempt<void> left = co_await std::move(leaveRequest);
    if (left.failure) {
        if (!isAnswerLost(left.failure)) std::rethrow_exception(left.failure);
        // Asks for membership with closable true, the state a leave should have produced. If it is
        // found, the code goes on below exactly as after a normal answer.
        auto settling = settleMembership(services, storage.deviceIdBack(), cashboxId, true);
        const Settlement settled = co_await std::move(settling);
        if (settled == Settlement::notLanded) throw NotCarriedOut(QStringLiteral("CASHBOX_EXIT_NOT_DONE"));
        if (settled == Settlement::unknown) throw OutcomeUnknown(QStringLiteral("CASHBOX_EXIT_UNKNOWN"));
    }
    // Without a shift id there is nothing to record (and nothing to read the id from).
    if (!historyId) co_return;
    // Reached only when the leave was confirmed or found to have landed, so a failed request
    // leaves no record of a closing.
    auto closingSaved = storage.setClosingRequestedHistoryId(*historyId);
    co_await std::move(closingSaved);
}

}  // namespace

// Registers a handler for the event type E and wraps each run in countedRun, so runs started by
// events and those started by start() use the same _running. The handler is copied into the lambda
// because the registration outlives this call.
template <typename E, typename F>
void SaleShiftGateBloc::handle(F handler, EventMode mode) {
    on<E>([this, handler](E event, Emit emit) { return countedRun(_running, handler(std::move(event), std::move(emit))); },
          mode);
}

// Without a timer source in the inputs the shared TimerSource instance is used. The body then ties
// each event type to its step; start() is not among them, as it is called directly with the
// callback that opens the order.
SaleShiftGateBloc::SaleShiftGateBloc(Inputs inputs)
    : Bloc<SaleShiftGateState, SaleEffect>(SaleShiftGateState{}, inputs.timers ? *inputs.timers : TimerSource::instance()),
      _shift(inputs.shift),
      _storage(inputs.storage),
      _settings(inputs.settings),
      _cart(std::move(inputs.cart)) {
    handle<GetUserSelfEvent>([this](GetUserSelfEvent e, Emit emit) { return getUserSelf(e, std::move(emit)); });
    handle<ExitCashboxShift>([this](ExitCashboxShift e, Emit emit) { return exitCashboxShift(std::move(e), std::move(emit)); });
    handle<JoinCashboxShift>([this](JoinCashboxShift e, Emit emit) { return joinCashboxShift(std::move(e), std::move(emit)); });
    handle<GetHistoryDevice>([this](GetHistoryDevice e, Emit emit) { return getHistoryDevice(std::move(e), std::move(emit)); });
    handle<GetCashboxStatus>([this](GetCashboxStatus e, Emit emit) { return getCashboxStatus(std::move(e), std::move(emit)); });
    handle<GetCashBoxesEvent>([this](GetCashBoxesEvent e, Emit emit) { return getCashBoxes(std::move(e), std::move(emit)); });
}

// The gate is closed in the destructor's body, while its members still exist. Left to the base
// class, closing would come after _running, _errors and the other members were already destroyed.
SaleShiftGateBloc::~SaleShiftGateBloc() {
    _alive.reset();
    close();
}

// A key that is missing gives the fallback. The callers choose it so that an unset
// internetConnection means online and an unset cashboxReconnectRequired means no reconnect.
bool SaleShiftGateBloc::settingsBool(const char* key, bool fallback) const {
    return _settings.getBool(QString::fromLatin1(key)).value_or(fallback);
}

// Only the presence of the key counts, not its value: any stored shift id means that a leave was
// requested.
bool SaleShiftGateBloc::closingRequested() const {
    return _settings.get(QStringLiteral("closingRequestedHistoryId")).has_value();
}

// Logs and publishes the error but leaves the state alone. The log line comes first, because the
// pointer is moved away in the second.
void SaleShiftGateBloc::report(const QString& where, std::exception_ptr error) {
    Log::e(QStringLiteral("SaleShiftGateBloc: ") + where, LogError(error));
    _errors.add(SaleControllerError{where, std::move(error)});
}

// Unlike report, this writes no log line itself and puts the user's text into the state it is
// given. It does not emit: the callers are failure handlers of emit.track, which pass in the state
// being changed.
void SaleShiftGateBloc::noteFailure(const QString& where, const std::exception_ptr& error, SaleShiftGateState& next) {
    _errors.add(SaleControllerError{where, error});
    next.errorMessage = userText(error);
}

// The start of the sale, step by step; each step keeps its own status in the state (the gate
// shows them) and the next step is chosen from what the last one left there.
QCoro::Task<> SaleShiftGateBloc::start(StartSaleEvent e, OpenOrder open) {
    // start() is called directly and not through an event, so it takes an emitter of its own and
    // hands it to every step.
    const Emit emit = emitter();
    // The lambda is a coroutine without captures. A coroutine's captures live in the closure
    // object, which is gone after this statement, while parameters are kept in the coroutine's own
    // frame. That is why the gate, the event, the callback and the emitter are all passed as
    // arguments.
    auto running = countedRun(_running, [](SaleShiftGateBloc* gate, StartSaleEvent e, OpenOrder open, Emit emit) -> QCoro::Task<> {
        // With a cashbox to join, the user load is left out: the join works with the user already
        // in the state and opens the order itself when it succeeds.
        if (e.joinCashboxId) {
            auto joining = gate->joinThenSell(*e.joinCashboxId, open, emit);
            co_await std::move(joining);
            co_return;
        }
        auto user = gate->getUserSelf(GetUserSelfEvent{e.getFromApi}, emit);
        co_await std::move(user);
        const SaleShiftGateState loaded = emit.state();
        // Asked from the cart after the user load has finished, so the answer is the one valid now
        // and not at the start.
        if (!gate->_cart().financesEnabled) {
            // Without finances there is no shift to check: the sale opens its order if it has none.
            auto opening = gate->openOrder(false, open, emit);
            co_await std::move(opening);
            co_return;
        }
        Log::i(QStringLiteral("[cashbox-gate] user loaded (%1)")
                   .arg(loaded.getUserSelfStatus == RequestStatus::success ? QStringLiteral("success") : QStringLiteral("failure")));
        const bool offline = !gate->settingsBool("internetConnection", true);
        if (offline) {
            // Offline the shift cannot be checked: the sale goes on with the shift last known.
            auto opening = gate->openOrder(true, open, emit);
            co_await std::move(opening);
        }
        // Without a bound cashbox there is no shift to ask about. Online, the start then ends
        // without an order.
        if (loaded.user.currentCashboxId.isEmpty()) co_return;
        auto fromStatus = gate->startFromShiftStatus(offline, open, emit);
        co_await std::move(fromStatus);
    }(this, std::move(e), std::move(open), emit));
    // Only HandlerEnded is swallowed, as an expected end of the wait. Any other exception goes on
    // to the caller of start().
    try {
        co_await std::move(running);
    } catch (const HandlerEnded&) {
        // The gate closed while its step waited: the start ends here.
    }
}

// Reads the status and then the device's record, and chooses between stopping, joining and opening
// the order. orderOpened is true when start() has already opened one while offline.
QCoro::Task<> SaleShiftGateBloc::startFromShiftStatus(bool orderOpened, OpenOrder open, Emit emit) {
    auto reading = getCashboxStatus(GetCashboxStatus{emit.state().user.currentCashboxId}, emit);
    co_await std::move(reading);
    const auto& status = emit.state().cashBoxStatus;
    // When the status was dropped after an error, or the shift is closed or has no id, the start
    // stops here and the state tells the screen why. A last known open shift, kept while the back
    // office is out of reach, passes.
    if (!status || status->history.actionType != ActionType::open || !status->history.id) co_return;
    const QString historyId = *status->history.id;
    auto lookingUp = getHistoryDevice(GetHistoryDevice{historyId, _storage.deviceIdBack()}, emit);
    co_await std::move(lookingUp);
    const SaleShiftGateState found = emit.state();
    // Comes before the test of the record, because a device that asked to leave would otherwise
    // match it (isClosable true) and be joined again.
    if (found.hasClosingRequest || found.cashboxReconnectRequired) co_return;  // the shift page decides
    // Three cases: no record means join, isClosable true means join again, and isClosable false or
    // unset means the device is already a member and may sell.
    if (!found.historyDevice || found.historyDevice->isClosable.value_or(false)) {
        auto joining = joinThenSell(found.user.currentCashboxId, open, emit);
        co_await std::move(joining);
        co_return;
    }
    // One start opens one order: one opened offline above is the sale's.
    auto opening = openOrder(!orderOpened, open, emit);
    co_await std::move(opening);
}

QCoro::Task<> SaleShiftGateBloc::joinThenSell(QString cashboxId, OpenOrder open, Emit emit) {
    auto joining = joinCashboxShift(JoinCashboxShift{std::move(cashboxId)}, emit);
    co_await std::move(joining);
    // joinCashboxShift does not throw when the join fails, so the status in the state is the only
    // sign. Checking it keeps an order from being opened in a shift the device is not in.
    if (emit.state().joinCashboxShift != RequestStatus::success) co_return;
    auto opening = openOrder(true, open, emit);
    co_await std::move(opening);
}

// The callback is taken by reference, which holds because each caller keeps its own copy and waits
// for this task to end. Whether to open is decided from the cart's facts: a running creation stops
// it in every case, an existing order id only when always is false.
QCoro::Task<> SaleShiftGateBloc::openOrder(bool always, const OpenOrder& open, Emit emit) {
    const SaleGateFacts cart = _cart();
    if (cart.creatingOrder) co_return;
    if (!cart.orderId.isEmpty() && !always) co_return;
    const SaleShiftGateState current = emit.state();
    const auto shopId = current.user.currentShopId;
    // Queued as a separate event, so the cashbox list is refreshed beside the order and a failure
    // there does not touch it.
    add(GetCashBoxesEvent{shopId});
    // The shift id comes from storage, where readShiftStatus or joinSteps saved it. Offline it is
    // simply the one last stored.
    auto creating = open(CreateOrderEvent{current.user.currentCashboxId, shopId, _storage.historyId()});
    co_await emit.guard(std::move(creating));
}

QCoro::Task<> SaleShiftGateBloc::getUserSelf(GetUserSelfEvent e, Emit emit) {
    Log::i(QStringLiteral("[cashbox-gate] GetUserSelfEvent: getFromApi=%1 online=%2")
               .arg(e.getFromApi ? QStringLiteral("true") : QStringLiteral("false"),
                    settingsBool("internetConnection", true) ? QStringLiteral("true") : QStringLiteral("false")));
    auto userLoad = loadUser(_shift, _storage, e.getFromApi);
    auto tracking = emit.track(
        &SaleShiftGateState::getUserSelfStatus, std::move(userLoad),
        [&](SaleShiftGateState& s, UserEntity user) {
            // Read again when the user arrives, since the connection setting may have changed
            // since the log line above was written.
            const bool online = settingsBool("internetConnection", true);
            // The status read comes next: the gate waits for it rather than showing the shift page.
            if (online && _cart().financesEnabled && !user.currentCashboxId.isEmpty()) s.getCashboxStatus = RequestStatus::inProgress;
            s.user = std::move(user);
            s.hasClosingRequest = closingRequested();
            s.isOnline = online;
            s.cashboxReconnectRequired = settingsBool("cashboxReconnectRequired", false);
            // The fiscal module of the bound cashbox, as the shop's cashboxes last read say.
            auto found = std::find_if(s.cashBoxes.begin(), s.cashBoxes.end(),
                                      [&](const CashboxEntity& c) { return c.id == s.user.currentCashboxId; });
            // The search uses the user already placed in the state, so the flag follows a change
            // of cashbox at once. With no cashboxes read yet the result is false, and
            // readCashBoxes works it out again when the list arrives.
            s.cashboxHasEpos = found != s.cashBoxes.end() && real(found->ePos) == 1;
        },
        [&](SaleShiftGateState& s, const std::exception_ptr& error) {
            // The earlier user stays in place on failure, and start() goes on with it. The two
            // shift flags are still refreshed, because startFromShiftStatus stops on them.
            s.errorMessage = userText(error);
            s.hasClosingRequest = closingRequested();
            s.cashboxReconnectRequired = settingsBool("cashboxReconnectRequired", false);
        },
        QStringLiteral("SaleShiftGateBloc: user"));
    const bool loaded = co_await std::move(tracking);
    if (!loaded) co_return;
    const UserEntity user = emit.state().user;
    // Published only after a successful load, with the user read back from the state. The flag
    // says whether the load was asked to come from the API, so listeners can tell a reload from a
    // plain read.
    _usersLoaded.add(SaleUserLoaded{user, e.getFromApi});
    add(GetCashBoxesEvent{user.currentShopId});
}

QCoro::Task<> SaleShiftGateBloc::getCashboxStatus(GetCashboxStatus e, Emit emit) {
    auto statusRead = readShiftStatus(_shift, _storage, e.cashboxId);
    auto tracking = emit.track(
        &SaleShiftGateState::getCashboxStatus, std::move(statusRead),
        [this](SaleShiftGateState& s, CashBoxStatusEntity status) {
            s.cashBoxStatus = std::move(status);
            s.isOnline = settingsBool("internetConnection", true);
        },
        [this](SaleShiftGateState& s, const std::exception_ptr& error) {
            // Published without a message in the state. The lines below then sort the failure:
            // with the setting offline, or the back office out of reach, the last status is kept;
            // with any other error while online it is dropped, as it can no longer be relied on.
            _errors.add(SaleControllerError{QStringLiteral("cashbox status"), error});
            s.isOnline = settingsBool("internetConnection", true);
            // A back office that does not answer cannot say the shift is closed: the sale goes on
            // offline with the status last known, as it does when the connection is known to be down.
            if (s.isOnline && backOfficeUnreachable(error)) {
                Log::i(QStringLiteral("[cashbox-gate] GetCashboxStatus: the back office did not answer; selling offline"));
                // Affects this state only. The stored connection setting is untouched and is read
                // afresh at the next status read.
                s.isOnline = false;
            }
            if (s.isOnline) s.cashBoxStatus.reset();
        },
        QStringLiteral("SaleShiftGateBloc: cashbox status"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleShiftGateBloc::getHistoryDevice(GetHistoryDevice e, Emit emit) {
    auto deviceLookup = _shift.getCashboxHistory(e.deviceId, e.historyId);
    auto tracking = emit.track(
        &SaleShiftGateState::getHistoryDevice, std::move(deviceLookup),
        [](SaleShiftGateState& s, std::optional<HistoryDeviceEntity> device) {
            if (device) s.historyDevice = std::move(device);  // nothing found keeps the last record
        },
        [this](SaleShiftGateState& s, const std::exception_ptr& error) { noteFailure(QStringLiteral("history device"), error, s); },
        QStringLiteral("SaleShiftGateBloc: history device"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleShiftGateBloc::joinCashboxShift(JoinCashboxShift e, Emit emit) {
    // Shown as in progress before the first request goes out. From here on joinSteps sets success,
    // and joinFailed sets failure for refusals and errors alike.
    auto next = emit.state();
    next.joinCashboxShift = RequestStatus::inProgress;
    emit(next);
    Log::i(QStringLiteral("[cashbox-gate] JoinCashboxShift: requested=\"%1\" bound=\"%2\" joining=\"%1\"")
               .arg(e.cashboxId, emit.state().user.currentCashboxId));
    auto joining = attempt(joinSteps(std::move(e), emit));
    const Attempt<void> joined = co_await emit.guard(std::move(joining));
    // Also true after a refusal, which joinSteps has already shown through joinFailed. Only thrown
    // errors go on to be reported and shown below.
    if (!joined.failure) co_return;
    report(QStringLiteral("join cashbox shift"), joined.failure);
    joinFailed(emit, userText(joined.failure));
}

void SaleShiftGateBloc::joinFailed(const Emit& emit, const QString& message) {
    // Starts from the current state so that only the status and the message change. With an empty
    // message the state keeps the empty text while the notice falls back to CASHBOX_JOIN_FAILED.
    auto failed = emit.state();
    failed.joinCashboxShift = RequestStatus::failure;
    failed.errorMessage = message;
    emit(failed);
    emit.effect(SaleNotice{message.isEmpty() ? l10n(msgKey("CASHBOX_JOIN_FAILED")) : message, true, std::nullopt});
}

QCoro::Task<> SaleShiftGateBloc::joinSteps(JoinCashboxShift e, Emit emit) {
    // The failure is held as a value so that a lost answer can be settled first. Any other failure
    // is thrown on and handled by joinCashboxShift.
    auto joinAnswer = attempt(_shift.joinShift(e.cashboxId, emit.token()));
    Attempt<JoinConfirmation> answered = co_await emit.guard(std::move(joinAnswer));
    JoinConfirmation confirmation;
    if (answered.failure) {
        if (!isAnswerLost(answered.failure)) std::rethrow_exception(answered.failure);
        auto settling = settleMembership(_shift, _storage.deviceIdBack(), e.cashboxId, false);
        const Settlement settled = co_await emit.guard(std::move(settling));
        if (settled == Settlement::unknown) {
            // Neither joined nor refused is known, so the join ends with its own text before
            // anything is rebound or stored. Sending the join again later does no harm.
            joinFailed(emit, l10n(msgKey("CASHBOX_JOIN_UNKNOWN")));
            co_return;
        }
        // Only a landed join counts as success; not landed takes the same path as a refusal by the
        // back office, with no message set here.
        confirmation.isSuccess = settled == Settlement::landed;
    } else {
        confirmation = std::move(*answered.value);
    }
    Log::i(QStringLiteral("[cashbox-gate] join confirmation: success=%1 message=%2")
               .arg(confirmation.isSuccess ? QStringLiteral("true") : QStringLiteral("false"),
                    confirmation.errorMessage));
    if (!confirmation.isSuccess) {
        joinFailed(emit, confirmation.errorMessage);
        co_return;
    }
    auto statusRead = _shift.getCashBoxStatus(e.cashboxId);
    auto status = co_await emit.guard(std::move(statusRead));
    // The shift may have been closed between the join and this read. Without an open shift and its
    // id there is nothing to store or to sell on, so the join counts as failed.
    if (status.history.actionType != ActionType::open || !status.history.id) {
        joinFailed(emit, l10n(msgKey("CASHBOX_OPEN_SHIFT_LOAD_FAILED")));
        co_return;
    }
    // The cashbox is bound before anything is stored: a join whose rebinding fails is no join.
    auto cashboxBinding = bindCurrentCashbox(e.cashboxId, emit);
    co_await std::move(cashboxBinding);
    auto historySaved = _storage.setHistoryId(*status.history.id);
    co_await emit.guard(std::move(historySaved));
    // Both markers belong to the time before this join. If they stayed stored, the next user load
    // would bring them back into the state and the start would stop at the shift page.
    auto closingCleared = _storage.clearClosingRequestedHistoryId();
    co_await emit.guard(std::move(closingCleared));
    auto reconnectCleared = _storage.setCashboxReconnectRequired(false);
    co_await emit.guard(std::move(reconnectCleared));
    // Copied after all the waits, so changes other handlers made during the join are kept. Success
    // is set together with the cashbox, status and device record, so no state shows a finished
    // join with old data.
    auto next = emit.state();
    next.joinCashboxShift = RequestStatus::success;
    next.user.currentCashboxId = e.cashboxId;
    next.cashBoxStatus = status;
    HistoryDeviceEntity device;
    // Matches what settleMembership looks for after a join. A later start that finds this record
    // goes on to the order without joining again.
    device.isClosable = false;
    device.deviceId = _settings.getInt(QStringLiteral("deviceIdBack")).value_or(0);
    next.historyDevice = device;
    next.hasClosingRequest = false;
    next.cashboxReconnectRequired = false;
    emit(next);
}

QCoro::Task<> SaleShiftGateBloc::bindCurrentCashbox(QString cashboxId, Emit emit) {
    if (cashboxId.isEmpty()) co_return;
    // Joining the cashbox already bound skips the request to the back office. For a change from A
    // to B the request comes first and the local save after it, so a failed rebinding leaves A in
    // the local record.
    if (cashboxId != emit.state().user.currentCashboxId) {
        auto rebinding = attempt(_shift.changeCashBox(cashboxId));
        const Attempt<QString> rebound = co_await emit.guard(std::move(rebinding));
        if (rebound.failure) {
            Log::w(QStringLiteral("[cashbox-gate] backend rebind of the current cashbox failed: ") + userText(rebound.failure));
            // Passed on so that joinSteps ends before it stores the shift id, and joinCashboxShift
            // shows the failure.
            std::rethrow_exception(rebound.failure);
        }
        Log::i(QStringLiteral("[cashbox-gate] current cashbox rebound on the backend: cashboxId=\"%1\"").arg(cashboxId));
    }
    auto cashboxSaved = _shift.saveCurrentCashboxId(cashboxId);
    co_await emit.guard(std::move(cashboxSaved));
    Log::i(QStringLiteral("[cashbox-gate] current cashbox saved to the local user record: cashboxId=\"%1\"").arg(cashboxId));
}

QCoro::Task<> SaleShiftGateBloc::exitCashboxShift(ExitCashboxShift e, Emit emit) {
    auto leaving = leaveShift(_shift, _storage, e.cashboxId, e.historyId);
    auto tracking = emit.track(
        &SaleShiftGateState::exitCashboxShift, std::move(leaving),
        [this](SaleShiftGateState& s) { s.hasClosingRequest = closingRequested(); },
        [this](SaleShiftGateState& s, const std::exception_ptr& error) { noteFailure(QStringLiteral("exit cashbox shift"), error, s); },
        QStringLiteral("SaleShiftGateBloc: exit cashbox shift"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleShiftGateBloc::getCashBoxes(GetCashBoxesEvent e, Emit emit) {
    // The read runs beside the sale, so its failure is logged and published but neither thrown on
    // nor shown as a message. The earlier list stays in the state.
    auto running = attempt(readCashBoxes(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    report(QStringLiteral("cashboxes"), ran.failure);
}

QCoro::Task<> SaleShiftGateBloc::readCashBoxes(GetCashBoxesEvent e, Emit emit) {
    QStringList shopIds;
    // Shops without an id are passed as empty strings instead of being skipped, and a missing shop
    // in the event becomes an empty string too.
    for (const auto& shop : emit.state().user.shops) shopIds.push_back(shop.id.value_or(QString()));
    const QString shop = e.shopId.value_or(QString());
    auto cashboxesRead = _shift.getCashBoxes(shopIds, shop);
    auto boxes = co_await emit.guard(std::move(cashboxesRead));
    // Taken after the read so that a user or cashbox changed meanwhile is respected: the new list
    // is matched with the cashbox bound now.
    auto next = emit.state();
    next.cashBoxes = boxes;
    auto current = std::find_if(boxes.begin(), boxes.end(),
                                [&](const CashboxEntity& c) { return c.id == next.user.currentCashboxId; });
    // If the bound cashbox is missing from the list, the first test is false and the iterator is
    // not dereferenced. If it is found, ePos 1 gives true and any other value false.
    next.cashboxHasEpos = current != boxes.end() && real(current->ePos) == 1;
    emit(next);
}

}  // namespace marvo
