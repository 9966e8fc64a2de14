/*
 * Takes a sale from its start to an order that can be sold on: it loads the signed-in user, reads
 * the shift of the bound cashbox, looks this device up in it, joins the shift where needed and
 * then has SaleCart create the order. The steps return nothing to each other: each writes its
 * result and status into SaleState through the emitter, and the next one reads them back from
 * emit.state(). The shift id goes through LocalStorage, so when a shift is checked online the
 * status read or the join comes before the order. A join or leave whose answer got lost is settled
 * by looking the device up in the shift.
 */
#include "features/sale/presentation/sale_shift_gate.h"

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
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "features/sale/presentation/sale_cart.h"
#include "features/sale/presentation/sale_references.h"

namespace marvo {

using namespace sale_controller;

namespace {

// The signed-in user, with its shop noted as the current one.
QCoro::Task<UserEntity> loadUser(TillShift& services, LocalStorage& storage, bool fromApi) {
    auto userLoad = services.getUserSelf(fromApi);
    UserEntity user = co_await std::move(userLoad);
    // A user without a shop is stored as an empty shop id, which replaces the id of an earlier
    // user. The save is awaited before the user is returned, so a failed save fails the whole
    // load.
    auto shopSaved = storage.setCurrentShopId(user.currentShopId.value_or(QString()));
    co_await std::move(shopSaved);
    co_return user;
}

// The cashbox's shift as the back office has it; an open shift's id is kept as the current one.
QCoro::Task<CashBoxStatusEntity> readShiftStatus(TillShift& services, LocalStorage& storage, QString cashboxId) {
    auto statusRead = services.getCashBoxStatus(cashboxId);
    CashBoxStatusEntity status = co_await std::move(statusRead);
    // Any action other than open counts as closed here, and the log line below prints it as
    // "close".
    const bool open = status.history.actionType == ActionType::open;
    Log::i(QStringLiteral("[cashbox-gate] GetCashboxStatus: cashboxId=\"%1\" ok=true action=%2 historyId=%3")
               .arg(cashboxId, open ? QStringLiteral("open") : QStringLiteral("close"),
                    status.history.id.value_or(QStringLiteral("null"))));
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
    // An open shift without an id cannot be looked up, so it gives the same answer as a closed
    // one: no membership.
    if (status.history.actionType != ActionType::open || !status.history.id) co_return std::nullopt;
    auto lookup = services.getCashboxHistory(deviceId, *status.history.id);
    const std::optional<HistoryDeviceEntity> device = co_await std::move(lookup);
    if (!device) co_return std::nullopt;
    // A device record without the flag counts as a member that may not close the shift, which is
    // what a join is expected to leave behind.
    co_return device->isClosable.value_or(false);
}

// Compares an optional with a plain bool, so a missing membership matches neither value. After a
// join (closable false), a member with false gives true, while a member with true or no member at
// all gives false.
QCoro::Task<bool> hasMembership(TillShift& services, qint64 deviceId, QString cashboxId, bool closable) {
    auto reading = membershipOf(services, deviceId, std::move(cashboxId));
    const std::optional<bool> membership = co_await std::move(reading);
    co_return membership == closable;
}

// After a join or a leave whose answer was lost, the shift's devices tell whether it went through.
// Both requests set this device's one membership of the shift (may it close it or not): a new
// press that sends one again is harmless, so one look settles it.
QCoro::Task<Settlement> settleMembership(TillShift& services, qint64 deviceId, QString cashboxId, bool closable) {
    // The look is a callback that starts a fresh hasMembership task when called. It holds copies
    // of the ids and a pointer to the service, so it does not depend on references to this
    // coroutine's parameters. The closable value is the state the request should have produced:
    // true after a leave, false after a join.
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
    // The failure is caught as a value because it has to be sorted first: a plain refusal or error
    // is thrown on unchanged, and only a lost answer leads to a look at the shift.
    auto leaveRequest = attempt(services.leaveShift(cashboxId));
    const Attempt<void> left = co_await std::move(leaveRequest);
    if (left.failure) {
        if (!isAnswerLost(left.failure)) std::rethrow_exception(left.failure);
        auto settling = settleMembership(services, storage.deviceIdBack(), cashboxId, true);
        const Settlement settled = co_await std::move(settling);
        // Only a landed leave passes both checks and goes on to be recorded. The other two
        // outcomes throw different errors, so that "not done" and "not known" stay apart for the
        // caller.
        if (settled == Settlement::notLanded) throw NotCarriedOut(QStringLiteral("CASHBOX_EXIT_NOT_DONE"));
        if (settled == Settlement::unknown) throw OutcomeUnknown(QStringLiteral("CASHBOX_EXIT_UNKNOWN"));
    }
    // Without a shift id there is nothing to record (and nothing to read the id from).
    if (!historyId) co_return;
    auto closingSaved = storage.setClosingRequestedHistoryId(*historyId);
    co_await std::move(closingSaved);
}

}  // namespace

SaleShiftGate::SaleShiftGate(SaleShared& shared, SaleCart& cart) : _shared(shared), _cart(cart) {}

// The start of the sale, step by step; each step keeps its own status in the state (the gate
// shows them) and the next step is chosen from what the last one left there.
QCoro::Task<> SaleShiftGate::startSale(StartSaleEvent e, Emit emit) {
    // A start that names a cashbox to join skips the user load and the status read. It works with
    // the user already in the state and opens an order only if the join succeeds.
    if (e.joinCashboxId) {
        auto joining = joinThenSell(*e.joinCashboxId, emit);
        co_await std::move(joining);
        co_return;
    }
    auto user = getUserSelf(GetUserSelfEvent{e.getFromApi}, emit);
    co_await std::move(user);
    // A failed user load does not stop the start: the failure handler leaves the earlier user in
    // the state, and the steps below go on with that one.
    const SaleState loaded = emit.state();
    if (!loaded.financesEnabled) {
        // Without finances there is no shift to check: the sale opens its order if it has none.
        auto opening = openOrder(false, emit);
        co_await std::move(opening);
        co_return;
    }
    Log::i(QStringLiteral("[cashbox-gate] user loaded (%1)")
               .arg(loaded.getUserSelfStatus == RequestStatus::success ? QStringLiteral("success") : QStringLiteral("failure")));
    const bool offline = !_shared.settingsBool("internetConnection", true);
    if (offline) {
        // Offline the shift cannot be checked: the sale goes on with the shift last known.
        auto opening = openOrder(true, emit);
        co_await std::move(opening);
    }
    // With no cashbox bound there is no shift to read, so the start ends here and online no order
    // is opened.
    if (loaded.user.currentCashboxId.isEmpty()) co_return;
    auto fromStatus = startFromShiftStatus(offline, emit);
    co_await std::move(fromStatus);
}

// Goes from the status to the device's record and then either joins or opens the order. It stops
// without an order when the shift is not open, has no id or could not be read while online.
// orderOpened tells whether this same start has already opened one.
QCoro::Task<> SaleShiftGate::startFromShiftStatus(bool orderOpened, Emit emit) {
    auto reading = getCashboxStatus(GetCashboxStatus{emit.state().user.currentCashboxId}, emit);
    co_await std::move(reading);
    const auto& status = emit.state().cashBoxStatus;
    // A failed read keeps the last known status when the back office is out of reach and drops it
    // for other errors while online. The first case can therefore still pass this check, the
    // second cannot.
    if (!status || status->history.actionType != ActionType::open || !status->history.id) co_return;
    const QString historyId = *status->history.id;
    auto lookingUp = getHistoryDevice(GetHistoryDevice{historyId, _shared.storage().deviceIdBack()}, emit);
    co_await std::move(lookingUp);
    const SaleState found = emit.state();
    // Tested before the join below. A device that asked to leave has a closable record, so without
    // this stop the start would join it to the shift it is leaving.
    if (found.hasClosingRequest || found.cashboxReconnectRequired) co_return;  // the shift page decides
    // A member with isClosable false goes straight on to the order. No record, or one with
    // isClosable true, means the device has to join first.
    if (!found.historyDevice || found.historyDevice->isClosable.value_or(false)) {
        auto joining = joinThenSell(found.user.currentCashboxId, emit);
        co_await std::move(joining);
        co_return;
    }
    // One start opens one order: one opened offline above is the sale's.
    auto opening = openOrder(!orderOpened, emit);
    co_await std::move(opening);
}

// The join returns normally even when it was refused, so its outcome is read from the status in
// the state. Without success no order is opened.
QCoro::Task<> SaleShiftGate::joinThenSell(QString cashboxId, Emit emit) {
    auto joining = joinCashboxShift(JoinCashboxShift{std::move(cashboxId)}, emit);
    co_await std::move(joining);
    if (emit.state().joinCashboxShift != RequestStatus::success) co_return;
    auto opening = openOrder(true, emit);
    co_await std::move(opening);
}

QCoro::Task<> SaleShiftGate::openOrder(bool always, Emit emit) {
    const SaleState current = emit.state();
    // This holds even when always is true: a creation already running is not doubled by a second
    // one.
    if (current.createOrderStatus == RequestStatus::inProgress) co_return;
    if (current.order.orderId && !always) co_return;
    const auto shopId = current.user.currentShopId;
    // The cashbox list is refreshed through an event of its own, so the order does not wait for it
    // and a failed read does not stop the sale.
    _shared.send(GetCashBoxesEvent{shopId});
    auto creating = _cart.createOrder(CreateOrderEvent{current.user.currentCashboxId, shopId, _shared.storage().historyId()}, emit);
    co_await std::move(creating);
}

QCoro::Task<> SaleShiftGate::getUserSelf(GetUserSelfEvent e, Emit emit) {
    Log::i(QStringLiteral("[cashbox-gate] GetUserSelfEvent: getFromApi=%1 online=%2")
               .arg(e.getFromApi ? QStringLiteral("true") : QStringLiteral("false"),
                    _shared.settingsBool("internetConnection", true) ? QStringLiteral("true") : QStringLiteral("false")));
    // Read from the settings at the moment a handler runs, not once at the start, because the
    // value may change while the user is loading.
    auto closingRequested = [this] { return _shared.settings().get(QStringLiteral("closingRequestedHistoryId")).has_value(); };
    auto userLoad = loadUser(_shared.shift(), _shared.storage(), e.getFromApi);
    auto tracking = emit.track(
        &SaleState::getUserSelfStatus, std::move(userLoad),
        [&](SaleState& s, UserEntity user) {
            const bool online = _shared.settingsBool("internetConnection", true);
            // The status read comes next: the gate waits for it rather than showing the shift page.
            if (online && s.financesEnabled && !user.currentCashboxId.isEmpty()) s.getCashboxStatus = RequestStatus::inProgress;
            s.user = std::move(user);
            s.hasClosingRequest = closingRequested();
            s.isOnline = online;
            s.cashboxReconnectRequired = _shared.settingsBool("cashboxReconnectRequired", false);
        },
        [&](SaleState& s, const std::exception_ptr& error) {
            // The user already in the state is left alone. Only the message and the two stored
            // shift flags are refreshed, so the start can still see a pending leave or reconnect.
            s.errorMessage = userText(error);
            s.hasClosingRequest = closingRequested();
            s.cashboxReconnectRequired = _shared.settingsBool("cashboxReconnectRequired", false);
        },
        QStringLiteral("SaleBloc: user"));
    const bool loaded = co_await std::move(tracking);
    if (!loaded) co_return;
    // The loaded user was moved into the state by the success handler, so it is read back from
    // there. The calls below depend on its cashbox and shop, which is why a failed load returns
    // before them.
    const UserEntity user = emit.state().user;
    SaleReferences::setCashboxIntegration(user.currentCashboxId, emit);
    _shared.send(GetSalePaymentTypesEvent{user.currentCashboxId});
    _shared.send(GetCashBoxesEvent{user.currentShopId});
    if (e.getFromApi) {
        // Every stream delivers its value again, now filtered by the loaded user.
        _shared.screen().cancelSubscriptions();
        _shared.screen().watchLocalData();
    }
}

QCoro::Task<> SaleShiftGate::getCashboxStatus(GetCashboxStatus e, Emit emit) {
    auto statusRead = readShiftStatus(_shared.shift(), _shared.storage(), e.cashboxId);
    auto tracking = emit.track(
        &SaleState::getCashboxStatus, std::move(statusRead),
        [this](SaleState& s, CashBoxStatusEntity status) {
            s.cashBoxStatus = std::move(status);
            s.isOnline = _shared.settingsBool("internetConnection", true);
        },
        [this](SaleState& s, const std::exception_ptr& error) {
            // The error is offered without writing errorMessage into the state, and what happens
            // to the status depends on the connection. Setting offline: status kept. Setting
            // online but back office out of reach: isOnline becomes false, status kept. Online
            // with another error: status dropped, so startFromShiftStatus stops.
            _shared.offerError(QStringLiteral("cashbox status"), error);
            s.isOnline = _shared.settingsBool("internetConnection", true);
            // A back office that does not answer cannot say the shift is closed: the sale goes on
            // offline with the status last known, as it does when the connection is known to be down.
            if (s.isOnline && backOfficeUnreachable(error)) {
                Log::i(QStringLiteral("[cashbox-gate] GetCashboxStatus: the back office did not answer; selling offline"));
                // Changes only the flag in the sale's state. The internetConnection setting stays
                // as it was, so the next read tries the back office again.
                s.isOnline = false;
            }
            if (s.isOnline) s.cashBoxStatus.reset();
        },
        QStringLiteral("SaleBloc: cashbox status"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleShiftGate::getHistoryDevice(GetHistoryDevice e, Emit emit) {
    auto deviceLookup = _shared.shift().getCashboxHistory(e.deviceId, e.historyId);
    auto tracking = emit.track(
        &SaleState::getHistoryDevice, std::move(deviceLookup),
        [](SaleState& s, std::optional<HistoryDeviceEntity> device) {
            if (device) s.historyDevice = std::move(device);  // nothing found keeps the last record
        },
        [this](SaleState& s, const std::exception_ptr& error) { _shared.noteFailure(QStringLiteral("history device"), error, s); },
        QStringLiteral("SaleBloc: history device"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleShiftGate::joinCashboxShift(JoinCashboxShift e, Emit emit) {
    // The status is set by hand here and not by emit.track, because success is decided in the
    // middle of joinSteps and a refusal ends without an exception.
    auto next = emit.state();
    next.joinCashboxShift = RequestStatus::inProgress;
    emit(next);
    Log::i(QStringLiteral("[cashbox-gate] JoinCashboxShift: requested=\"%1\" bound=\"%2\" joining=\"%1\"")
               .arg(e.cashboxId, emit.state().user.currentCashboxId));
    auto joining = attempt(joinSteps(std::move(e), emit));
    const Attempt<void> joined = co_await emit.guard(std::move(joining));
    // No exception means either a join that succeeded or a refusal that joinSteps has already
    // shown. In both cases the final status is in the state, so nothing is left to do.
    if (!joined.failure) co_return;
    _shared.report(QStringLiteral("join cashbox shift"), joined.failure);
    joinFailed(emit, userText(joined.failure));
}

void SaleShiftGate::joinFailed(const Emit& emit, const QString& message) {
    // Sets the status, which stops joinThenSell, and shows a notice. An empty message stays empty
    // in errorMessage, but the notice then uses the CASHBOX_JOIN_FAILED text; any other message
    // appears in both places.
    auto failed = emit.state();
    failed.joinCashboxShift = RequestStatus::failure;
    failed.errorMessage = message;
    emit(failed);
    emit.effect(SaleNotice{message.isEmpty() ? l10n(msgKey("CASHBOX_JOIN_FAILED")) : message, true, std::nullopt});
}

QCoro::Task<> SaleShiftGate::joinSteps(JoinCashboxShift e, Emit emit) {
    auto joinAnswer = attempt(_shared.shift().joinShift(e.cashboxId, emit.token()));
    Attempt<JoinConfirmation> answered = co_await emit.guard(std::move(joinAnswer));
    JoinConfirmation confirmation;
    if (answered.failure) {
        if (!isAnswerLost(answered.failure)) std::rethrow_exception(answered.failure);
        // False is the membership a join should give: a device that is in the shift and may not
        // close it.
        auto settling = settleMembership(_shared.shift(), _shared.storage().deviceIdBack(), e.cashboxId, false);
        const Settlement settled = co_await emit.guard(std::move(settling));
        if (settled == Settlement::unknown) {
            // An unknown outcome is told with its own text and ends the join. Nothing has been
            // stored or rebound yet, so the user can press again from the same state.
            joinFailed(emit, l10n(msgKey("CASHBOX_JOIN_UNKNOWN")));
            co_return;
        }
        // The look stands in for the lost answer: landed counts as a confirmed join, not landed as
        // a refused one. No message is set here.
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
    // A confirmed join is not enough: the shift's id is needed for storage, and it is taken from a
    // new status read. If the shift is no longer open by then, the join is shown as failed.
    auto statusRead = _shared.shift().getCashBoxStatus(e.cashboxId);
    auto status = co_await emit.guard(std::move(statusRead));
    if (status.history.actionType != ActionType::open || !status.history.id) {
        joinFailed(emit, l10n(msgKey("CASHBOX_OPEN_SHIFT_LOAD_FAILED")));
        co_return;
    }
    // The cashbox is bound before anything is stored: a join whose rebinding fails is no join.
    auto cashboxBinding = bindCurrentCashbox(e.cashboxId, emit);
    co_await std::move(cashboxBinding);
    auto historySaved = _shared.storage().setHistoryId(*status.history.id);
    co_await emit.guard(std::move(historySaved));
    // The join replaces any earlier request to leave and any need to reconnect. Both stored flags
    // are cleared, because getUserSelf reads them again on the next start and startFromShiftStatus
    // would stop on either.
    auto closingCleared = _shared.storage().clearClosingRequestedHistoryId();
    co_await emit.guard(std::move(closingCleared));
    auto reconnectCleared = _shared.storage().setCashboxReconnectRequired(false);
    co_await emit.guard(std::move(reconnectCleared));
    // The state is copied only after the last wait. A copy taken earlier would overwrite whatever
    // other handlers wrote in the meantime.
    auto next = emit.state();
    next.joinCashboxShift = RequestStatus::success;
    next.user.currentCashboxId = e.cashboxId;
    next.cashBoxStatus = status;
    // The device's record is built here instead of being looked up again. With isClosable false it
    // is the record that lets a later start skip the join. A missing device id in the settings
    // becomes 0.
    HistoryDeviceEntity device;
    device.isClosable = false;
    device.deviceId = _shared.settings().getInt(QStringLiteral("deviceIdBack")).value_or(0);
    next.historyDevice = device;
    next.hasClosingRequest = false;
    next.cashboxReconnectRequired = false;
    emit(next);
}

QCoro::Task<> SaleShiftGate::bindCurrentCashbox(QString cashboxId, Emit emit) {
    if (cashboxId.isEmpty()) co_return;
    // The back office is asked only when the cashbox changes. The local save below runs either
    // way, so joining the cashbox already bound still writes its id to the local record.
    if (cashboxId != emit.state().user.currentCashboxId) {
        auto rebinding = attempt(_shared.shift().changeCashBox(cashboxId));
        const Attempt<QString> rebound = co_await emit.guard(std::move(rebinding));
        if (rebound.failure) {
            Log::w(QStringLiteral("[cashbox-gate] backend rebind of the current cashbox failed: ") + userText(rebound.failure));
            // Thrown on after logging, so that joinCashboxShift reports it and marks the join as
            // failed, and the steps that store the shift id are not reached.
            std::rethrow_exception(rebound.failure);
        }
        Log::i(QStringLiteral("[cashbox-gate] current cashbox rebound on the backend: cashboxId=\"%1\"").arg(cashboxId));
    }
    auto cashboxSaved = _shared.shift().saveCurrentCashboxId(cashboxId);
    co_await emit.guard(std::move(cashboxSaved));
    Log::i(QStringLiteral("[cashbox-gate] current cashbox saved to the local user record: cashboxId=\"%1\"").arg(cashboxId));
}

QCoro::Task<> SaleShiftGate::exitCashboxShift(ExitCashboxShift e, Emit emit) {
    auto leaving = leaveShift(_shared.shift(), _shared.storage(), e.cashboxId, e.historyId);
    auto tracking = emit.track(
        &SaleState::exitCashboxShift, std::move(leaving),
        [this](SaleState& s) { s.hasClosingRequest = _shared.settings().get(QStringLiteral("closingRequestedHistoryId")).has_value(); },
        [this](SaleState& s, const std::exception_ptr& error) { _shared.noteFailure(QStringLiteral("exit cashbox shift"), error, s); },
        QStringLiteral("SaleBloc: exit cashbox shift"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleShiftGate::getCashBoxes(GetCashBoxesEvent e, Emit emit) {
    // A failed read is only reported. The list and the ePos flag in the state keep their earlier
    // values, and no message is put in the state.
    auto running = attempt(readCashBoxes(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    _shared.report(QStringLiteral("cashboxes"), ran.failure);
}

QCoro::Task<> SaleShiftGate::readCashBoxes(GetCashBoxesEvent e, Emit emit) {
    QStringList shopIds;
    // A shop without an id adds an empty string, so the list has as many entries as the user has
    // shops.
    for (const auto& shop : emit.state().user.shops) shopIds.push_back(shop.id.value_or(QString()));
    const QString shop = e.shopId.value_or(QString());
    auto cashboxesRead = _shared.shift().getCashBoxes(shopIds, shop);
    auto boxes = co_await emit.guard(std::move(cashboxesRead));
    // The state is taken after the wait, so the search below uses the cashbox bound now. If a join
    // changed it from A to B during the read, the flag is worked out for B.
    auto next = emit.state();
    next.cashBoxes = boxes;
    auto current = std::find_if(boxes.begin(), boxes.end(),
                                [&](const CashboxEntity& c) { return c.id == next.user.currentCashboxId; });
    // The end check comes first because current may not be dereferenced when the bound cashbox is
    // not in the list. In that case, as with any ePos other than 1, the flag is false.
    next.cashboxHasEpos = current != boxes.end() && real(current->ePos) == 1;
    emit(next);
}

}  // namespace marvo
