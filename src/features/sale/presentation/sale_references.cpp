/*
 * Brings reference data into the sale's state: the cash payment type of a cashbox, the current
 * shop and the session's settings. Payment types are read through TillReferences and narrowed to a
 * single cash type, which is cleared whenever it can no longer be relied on. Settings arrive as a
 * partial set, and some changes send further events so that the discount or the start of the sale
 * is worked out again. Failures of the two payment reads are reported here, while one in setShop
 * leaves the coroutine.
 */
#include "features/sale/presentation/sale_references.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/async/attempt.h"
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
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo {

using namespace sale_controller;

SaleReferences::SaleReferences(SaleShared& shared)
    : _shared(shared), _references(shared.references()), _storage(shared.storage()) {}

// ---- Payment types --------------------------------------------------------------------------

std::optional<PaymentTypeEntity> SaleReferences::resolveCashPaymentType(const std::vector<PaymentTypeEntity>& types) {
    // A type with no isActive value counts as inactive and is passed over; one with no
    // dontShowInMakePayment value counts as shown.
    auto eligible = [](const PaymentTypeEntity& t) {
        const QString id = t.paymentTypeId.value_or(QString());
        return id != QLatin1String(kHiddenSystemPaymentTypeA) && id != QLatin1String(kHiddenSystemPaymentTypeB) &&
               !t.dontShowInMakePayment.value_or(false) && t.isActive.value_or(false);
    };
    // Two passes make the system cash type win wherever it stands: with a company cash type first
    // and the system one third, the third is returned. The isCashPaymentType flag matters just
    // when the first pass finds nothing.
    for (const auto& t : types)
        if (eligible(t) && t.paymentTypeId == text(kSystemCashPaymentType)) return t;
    for (const auto& t : types)
        if (eligible(t) && t.isCashPaymentType.value_or(false)) return t;
    return std::nullopt;
}

QCoro::Task<> SaleReferences::getPaymentTypes(GetSalePaymentTypesEvent e, Emit emit) {
    auto running = attempt(readPaymentTypes(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    _shared.report(QStringLiteral("payment types"), ran.failure);
    auto next = emit.state();
    // A failed read drops the type, even one read earlier for the same cashbox, so quick payment
    // does not go on with a stale one.
    next.cashPaymentType.reset();
    emit(next);
}

QCoro::Task<> SaleReferences::readPaymentTypes(GetSalePaymentTypesEvent e, Emit emit) {
    // A newer request supersedes this one (restartable): only the latest may set the type.
    if (_paymentTypesCashboxId != e.cashboxId) {
        // On a change of cashbox the old type is cleared before the read starts, because it
        // belongs to the other cashbox. A repeated read for the same cashbox keeps the current
        // type until the answer is in.
        _paymentTypesCashboxId = e.cashboxId;
        auto next = emit.state();
        next.cashPaymentType.reset();
        emit(next);
    }
    auto paymentTypesRead = _references.getCompanyPaymentTypes(e.cashboxId);
    auto types = co_await emit.guard(std::move(paymentTypesRead));
    // The state is taken afresh after the await; a copy made before it would undo what other
    // handlers changed meanwhile.
    auto next = emit.state();
    next.cashPaymentType = resolveCashPaymentType(types);
    emit(next);
}

QCoro::Task<> SaleReferences::prefetchMarvoPayShops(Emit emit) {
    auto prefetching = attempt(_references.prefetchMarvoPayShops());
    const Attempt<void> prefetched = co_await emit.guard(std::move(prefetching));
    // A failed prefetch is reported and changes nothing in the state.
    if (prefetched.failure) _shared.report(QStringLiteral("payment service shops"), prefetched.failure);
}

// ---- Settings and reference data ------------------------------------------------------------

QCoro::Task<> SaleReferences::setShop(ShopEntity shop, Emit emit) {
    const QString name = shop.name.value_or(QString());
    // The name is stored first, so if saving throws, the state keeps its previous shop. A shop
    // without a name is stored with an empty one.
    auto shopNameSaved = _storage.setCurrentShopName(name);
    co_await emit.guard(std::move(shopNameSaved));
    auto next = emit.state();
    next.shop = std::move(shop);
    emit(next);
}

void SaleReferences::setSettings(const SaleSettings& given, const Emit& emit) {
    // The state from before the change is kept, since both follow-ups below depend on what really
    // changed.
    const SaleState before = emit.state();
    auto next = before;
    // A setting that is absent was not given and keeps its present value; it is not a request to
    // clear it.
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
    emit(next);
    const auto& limits = given.discountLimitSettings;
    // A total discount already on the order was set under the old limits, so it is sent again with
    // its own type and amount once new limits apply. Limits that are equal to the old ones, or
    // given as empty, send nothing.
    if (limits && *limits != before.discountLimitSettings && *limits && emit.state().hasTotalDiscount) {
        _shared.send(SetTotalDiscountEvent{emit.state().totalDiscountType, Num(emit.state().totalDiscount), true,
                                  ChequeDiscountTrigger::cartChanged});
    }
    // The shift now matters: the start of the sale runs again with the user from the server.
    if (given.financesEnabled && *given.financesEnabled && !before.financesEnabled) _shared.send(StartSaleEvent{true, std::nullopt});
}

}  // namespace marvo
