/*
 * Loads payment types and the payment service's shops, and takes the current shop and the sale
 * settings into SaleState. Payment types are read per cashbox and reduced to the one cash type the
 * sale may use. Settings arrive as a partial set: what is given replaces the state, the rest
 * stays. New settings can post further events, which apply the receipt discount again or restart
 * the sale, so the state is emitted before they are posted.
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
#include "features/sale/presentation/sale_bloc_support.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo {

using namespace sale_controller;

// Reference data and settings from the session, payment types.
void SaleBloc::registerReferenceHandlers() {
    handle<PrefetchMarvoPayShopsEvent>(
        [this](const PrefetchMarvoPayShopsEvent&, Emit emit) { return onPrefetchMarvoPayShops(std::move(emit)); },
        EventMode::droppable);
    handle<GetSalePaymentTypesEvent>(
        [this](GetSalePaymentTypesEvent e, Emit emit) { return onGetSalePaymentTypes(std::move(e), std::move(emit)); },
        EventMode::restartable);
    handle<SetShopEvent>([this](SetShopEvent e, Emit emit) { return onSetShop(std::move(e), std::move(emit)); });
    handle<SetSaleSettingsEvent>([this](const SetSaleSettingsEvent& e, Emit emit) {
        onSetSettings(e, emit);
        return finished();
    });
}

// ---- Payment types --------------------------------------------------------------------------

std::optional<PaymentTypeEntity> SaleBloc::resolveCashPaymentType(const std::vector<PaymentTypeEntity>& types) {
    // A type without isActive counts as inactive, while one without dontShowInMakePayment counts
    // as shown. The two hidden system types are excluded whatever their flags say.
    auto eligible = [](const PaymentTypeEntity& t) {
        const QString id = t.paymentTypeId.value_or(QString());
        return id != QLatin1String(kHiddenSystemPaymentTypeA) && id != QLatin1String(kHiddenSystemPaymentTypeB) &&
               !t.dontShowInMakePayment.value_or(false) && t.isActive.value_or(false);
    };
    // The system cash type wins wherever it stands in the list. With a shop's own cash type first
    // and the system one second, the second is returned; if the system one is inactive, the loop
    // below returns the first. With neither, the result is empty.
    for (const auto& t : types)
        if (eligible(t) && t.paymentTypeId == text(kSystemCashPaymentType)) return t;
    for (const auto& t : types)
        if (eligible(t) && t.isCashPaymentType.value_or(false)) return t;
    return std::nullopt;
}

QCoro::Task<> SaleBloc::onGetSalePaymentTypes(GetSalePaymentTypesEvent e, Emit emit) {
    // A newer request supersedes this one (restartable): only the latest may set the type.
    if (_paymentTypesCashboxId != e.cashboxId) {
        // Another cashbox may have other payment types, so the old cash type is dropped before the
        // read starts. A repeated request for the same cashbox keeps the known type while it
        // waits.
        _paymentTypesCashboxId = e.cashboxId;
        auto next = emit.state();
        next.cashPaymentType.reset();
        emit(next);
    }
    try {
        auto paymentTypesRead = _references.getCompanyPaymentTypes(e.cashboxId);
        auto types = co_await emit.guard(std::move(paymentTypesRead));
        // The state is taken again after the wait, because other handlers may have changed it
        // meanwhile; emitting a copy from before the read would undo their changes.
        auto next = emit.state();
        next.cashPaymentType = resolveCashPaymentType(types);
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("payment types"), std::current_exception());
        auto next = emit.state();
        // After a failed read there is no cash type, even for an unchanged cashbox, so a type that
        // could not be confirmed is not used.
        next.cashPaymentType.reset();
        emit(next);
    }
}

QCoro::Task<> SaleBloc::onPrefetchMarvoPayShops(Emit emit) {
    try {
        // No result is taken into the state here, and a failure is reported without a status or
        // message for the cashier.
        auto shopsPrefetch = _references.prefetchMarvoPayShops();
        co_await emit.guard(std::move(shopsPrefetch));
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("payment service shops"), std::current_exception());
    }
}

// ---- Settings and reference data ------------------------------------------------------------

QCoro::Task<> SaleBloc::onSetShop(SetShopEvent e, Emit emit) {
    const QString name = e.shop.name.value_or(QString());
    // The name is saved first and the state follows once the save has completed. A shop without a
    // name is saved as an empty string.
    auto shopNameSaved = _storage.setCurrentShopName(name);
    co_await emit.guard(std::move(shopNameSaved));
    auto next = emit.state();
    next.shop = e.shop;
    emit(next);
}

void SaleBloc::onSetSettings(const SetSaleSettingsEvent& e, const Emit& emit) {
    const SaleSettings& given = e.settings;
    // Kept because the checks after the emit compare the given settings with the values that were
    // in force before them.
    const SaleState before = emit.state();
    auto next = before;
    // Each field is optional and an absent one means no change, so a caller may send a single
    // setting without resetting the others.
    if (given.permissions) next.permissions = *given.permissions;
    if (given.cheques) next.cheques = *given.cheques;
    if (given.loyaltyProgram) next.loyaltyProgram = *given.loyaltyProgram;
    if (given.users) next.users = *given.users;
    if (given.allowNegativeBalance) next.allowNegativeBalance = *given.allowNegativeBalance;
    if (given.gs1Enabled) next.gs1Enabled = *given.gs1Enabled;
    if (given.multipleBarcodesEnabled) next.multipleBarcodesEnabled = *given.multipleBarcodesEnabled;
    if (given.eposEnabled) next.eposEnabled = *given.eposEnabled;
    if (given.discountLimitSettings) next.discountLimitSettings = *given.discountLimitSettings;
    if (given.financesEnabled) next.financesEnabled = *given.financesEnabled;
    // Must come before the add calls below, so that the handlers they start find the new settings
    // in the state.
    emit(next);
    const auto& limits = given.discountLimitSettings;
    // Runs when limits were given, differ from the earlier ones, are not empty, and the receipt
    // has a total discount. The same type and value are sent again: a discount of 20 goes out as
    // 20 and is handled under the new limits.
    if (limits && *limits != before.discountLimitSettings && *limits && emit.state().hasTotalDiscount) {
        add(SetTotalDiscountEvent{emit.state().totalDiscountType, Num(emit.state().totalDiscount), true,
                                  ChequeDiscountTrigger::cartChanged});
    }
    // The shift now matters: the start of the sale runs again with the user from the server.
    if (given.financesEnabled && *given.financesEnabled && !before.financesEnabled) add(StartSaleEvent{true, std::nullopt});
}

}  // namespace marvo
