/*
 * Routes the events around a cash shift and keeps the cashbox list with its ePos flag in
 * SaleState. Starting a sale, reading the user, the cashbox status, the device history, and
 * joining or leaving a shift are passed on to _shiftGate. The cashbox list is read here, and
 * cashboxHasEpos is worked out from it, either for the user's current cashbox when the list
 * arrives or for a named cashbox on request.
 */
#include "features/sale/presentation/sale_bloc.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/db_exception.h"
#include "core/local_source/local_storage.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/data/sale_helpers.h"
#include "features/till/public/till_values.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/till/public/till_shift.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "features/sale/presentation/sale_shift_gate.h"

namespace marvo {

using namespace sale_controller;

// The cash-shift gate: the user, the cashbox status, this device, the join and the leave.
void SaleBloc::registerShiftHandlers() {
    handle<StartSaleEvent>([this](StartSaleEvent e, Emit emit) { return _shiftGate->startSale(std::move(e), std::move(emit)); });
    handle<GetUserSelfEvent>([this](GetUserSelfEvent e, Emit emit) { return _shiftGate->getUserSelf(e, std::move(emit)); });
    handle<ExitCashboxShift>([this](ExitCashboxShift e, Emit emit) { return _shiftGate->exitCashboxShift(std::move(e), std::move(emit)); });
    handle<JoinCashboxShift>([this](JoinCashboxShift e, Emit emit) { return _shiftGate->joinCashboxShift(std::move(e), std::move(emit)); });
    handle<GetHistoryDevice>([this](GetHistoryDevice e, Emit emit) { return _shiftGate->getHistoryDevice(std::move(e), std::move(emit)); });
    handle<GetCashboxStatus>([this](GetCashboxStatus e, Emit emit) { return _shiftGate->getCashboxStatus(std::move(e), std::move(emit)); });
    handle<GetCashBoxesEvent>([this](GetCashBoxesEvent e, Emit emit) { return onGetCashBoxes(std::move(e), std::move(emit)); });
    // Answers from the list already in the state and reads nothing, so it gives false for any
    // cashbox until onGetCashBoxes has filled the list.
    handle<GetCashboxIntegration>([](const GetCashboxIntegration& e, Emit emit) {
        auto next = emit.state();
        auto found = std::find_if(next.cashBoxes.begin(), next.cashBoxes.end(),
                                  [&](const CashboxEntity& c) { return c.id == e.cashboxId; });
        // An unknown cashbox gives false, and so does one without ePos, since real turns a missing
        // value into 0.
        next.cashboxHasEpos = found != next.cashBoxes.end() && real(found->ePos) == 1;
        emit(next);
        return finished();
    });
}

QCoro::Task<> SaleBloc::onGetCashBoxes(GetCashBoxesEvent e, Emit emit) {
    try {
        QStringList shopIds;
        // A shop without an id still adds an entry, an empty string.
        for (const auto& shop : emit.state().user.shops) shopIds.push_back(shop.id.value_or(QString()));
        const QString shop = e.shopId.value_or(QString());
        auto cashboxesRead = _shift.getCashBoxes(shopIds, shop);
        auto boxes = co_await emit.guard(std::move(cashboxesRead));
        // Taken after the wait, so the search below uses the cashbox that is current now, not the
        // one from when the read began.
        auto next = emit.state();
        next.cashBoxes = boxes;
        auto current = std::find_if(boxes.begin(), boxes.end(),
                                    [&](const CashboxEntity& c) { return c.id == next.user.currentCashboxId; });
        // Set together with the list so the two agree. If cashbox A has ePos 1, B has none and B
        // is current, the flag is false; a later GetCashboxIntegration for A turns it true.
        next.cashboxHasEpos = current != boxes.end() && real(current->ePos) == 1;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        // The failure is only reported; the earlier list and flag stay in the state.
        report(QStringLiteral("cashboxes"), std::current_exception());
    }
}

}  // namespace marvo
