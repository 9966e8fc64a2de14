/*
 * Applies and limits the cart's discounts: on one line, on the whole receipt, and through a free
 * price. Each setter wraps its apply step so that an exception ends as a reported failure. The
 * step asks a check for a decision, which allows, cuts or rejects the value, then writes through
 * the orders service and merges the answer into the state. A line discount first resets a receipt
 * discount in force. A percentage is the share taken off, while a currency value is the price or
 * total left after the discount.
 */
#include "features/sale/presentation/sale_cart.h"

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

namespace marvo {

using namespace sale_controller;

// ---- Discounts ------------------------------------------------------------------------------

bool SaleCart::limitsBypassed() const { return _shared.state().isActive(QStringLiteral("discount-limit")); }

// Without settings in the state nothing is enforced, and an active bypass wins over enabled
// limits.
bool SaleCart::limitsEnforced() const {
    return _shared.state().discountLimitSettings && _shared.state().discountLimitSettings->discountLimitEnabled && !limitsBypassed();
}

QCoro::Task<DiscountLimitDecision> SaleCart::checkItemDiscount(QString productId, QString unit, double value) {
    if (!limitsEnforced()) co_return DiscountAllowed{};
    // Copied before the wait, so the check uses one set of limits even if the state changes
    // meanwhile.
    const auto settings = *_shared.state().discountLimitSettings;
    const int precision = static_cast<int>(_storage.retailPrecision());
    QStringList ids;
    ids.push_back(productId);
    auto priceBases = _lookups.getPriceBases(ids);
    auto bases = co_await std::move(priceBases);
    // A product without price bases gives nothing to measure against, so its discount passes.
    if (!bases.contains(productId)) co_return DiscountAllowed{};
    auto basis = bases.value(productId);
    const auto* line = lineOf(_shared.state().order, productId);
    // A wholesale line sells from its own base price, so that price replaces the looked-up retail
    // price as the starting point for the limit.
    if (line && line->usedWholesalePrice.value_or(false)) basis.retailPrice = SaleBloc::baseUnitPrice(*line);
    co_return DiscountLimitPolicy::checkItemDiscount(basis, precision, settings, valueKindOf(unit), value);
}

// Judges the receipt discount against the lines together. The lines are copied out of the state
// before the wait, so the prices and quantities checked belong to one moment of the order.
QCoro::Task<DiscountLimitDecision> SaleCart::checkChequeDiscount(QString unit, double value) {
    if (!limitsEnforced()) co_return DiscountAllowed{};
    const auto settings = *_shared.state().discountLimitSettings;
    const int precision = static_cast<int>(_storage.retailPrecision());
    std::vector<SaleOrderItemEntity> considered;
    QStringList ids;
    for (const auto& line : _shared.state().order.items) {
        // Lines with a returned quantity, gift cards and lines with no positive quantity take no
        // part in the limit.
        if (real(line.returnedMeasurementValue) != 0 || line.isGiftCard || real(line.measurementValue) <= 0) continue;
        considered.push_back(line);
        ids.push_back(line.productId.value_or(QString()));
    }
    auto priceBases = _lookups.getPriceBases(ids);
    auto bases = co_await std::move(priceBases);
    std::vector<DiscountLimitLine> lines;
    for (const auto& line : considered) {
        const QString id = line.productId.value_or(QString());
        // A line whose product has no price bases is left out, while the others are still checked.
        if (!bases.contains(id)) continue;
        lines.push_back(DiscountLimitLine{bases.value(id), SaleBloc::baseUnitPrice(line), real(line.measurementValue)});
    }
    co_return DiscountLimitPolicy::checkChequeDiscount(DiscountValueKind::percentage, lines, precision, settings,
                                                       valueKindOf(unit), value);
}

QCoro::Task<DiscountLimitDecision> SaleCart::checkFreePrice(QString productId, double price) {
    const auto& settings = _shared.state().discountLimitSettings;
    // The free price has its own switch: it is checked even when discountLimitEnabled is off, so
    // limitsEnforced() would be the wrong test here. The bypass still applies.
    if (!settings || !settings->freePriceLimit || limitsBypassed()) co_return DiscountAllowed{};
    // `settings` refers into the shared state, which can change during the wait below, so only
    // this copy is used afterwards.
    const auto copy = *settings;
    const int precision = static_cast<int>(_storage.retailPrecision());
    QStringList ids;
    ids.push_back(productId);
    auto priceBases = _lookups.getPriceBases(ids);
    auto bases = co_await std::move(priceBases);
    if (!bases.contains(productId)) co_return DiscountAllowed{};
    co_return DiscountLimitPolicy::checkFreePrice(bases.value(productId), precision, copy, price);
}

QCoro::Task<> SaleCart::setDiscount(SetDiscountEvent e, Emit emit) {
    // attempt() turns an exception from the step into a value, so whatever the checks or the write
    // throw is reported in one place below.
    auto running = attempt(applyDiscount(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    _shared.fail(emit, QStringLiteral("set discount"), &SaleState::orderActionStatus, ran.failure);
}

// Works in stages: refuse a markup, check the limits, drop the receipt discount, then write. A
// rejection returns before anything is written or reset; a cut value goes on to the write with its
// notice held back.
QCoro::Task<> SaleCart::applyDiscount(SetDiscountEvent e, Emit emit) {
    QString unit = e.discountUnit;
    double value = e.discountValue.toDouble();
    const QString productId = e.productId;
    std::optional<DiscountLimitNotice> notice;
    const auto* found = lineOf(emit.state().order, productId);
    // Below zero a discount is a markup the receipt would show as a discount.
    if (DiscountLimitPolicy::isBelowZero(valueKindOf(unit), value, found ? SaleBloc::baseUnitPrice(*found) : 0)) {
        QStringList names;
        if (found && found->product) names << found->product->name.value_or(QString());
        emit.effect(_shared.newNotice(DiscountLimitViolation::negativeDiscount, names));
        co_return;
    }
    // On a wholesale line under limits, a price is turned into the percentage it amounts to: with
    // a base of 80, a price of 60 becomes (1 - 60 / 80) * 100 = 25. The check and the write below
    // then both see a percentage.
    if (found && unit == QLatin1String(kCurrency) && limitsEnforced() && found->usedWholesalePrice.value_or(false)) {
        const double b = SaleBloc::baseUnitPrice(*found);
        if (value > 0 && value <= b) {
            value = b <= 0 ? 0 : (1 - value / b) * 100;
            unit = text(kPercentage);
        }
    }
    if (unit == QLatin1String(kPercentage) || unit == QLatin1String(kCurrency)) {
        auto discountCheck = checkItemDiscount(productId, unit, value);
        auto decision = co_await emit.guard(std::move(discountCheck));
        if (auto* rejected = std::get_if<DiscountRejected>(&decision)) {
            emit.effect(_shared.newNotice(rejected->violation, rejected->productNames));
            co_return;
        }
        if (auto* clamped = std::get_if<DiscountClamped>(&decision)) {
            notice = _shared.newNotice(DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
            if (unit == QLatin1String(kCurrency)) {
                // Looked up again because the order may have changed during the check; if the line
                // has gone, the notice is shown and nothing is written.
                const auto* line = lineOf(emit.state().order, productId);
                if (!line) {
                    emit.effect(*notice);
                    co_return;
                }
                const double b = SaleBloc::baseUnitPrice(*line);
                if (clamped->value < b) {
                    value = clamped->value;
                } else {
                    // The cut price is not below the base price, so it would give no discount as a
                    // price. The requested price is turned into a percentage instead and held to
                    // the product limit: base 100, price 80 and a limit of 10 give 20, cut to 10.
                    // A limit of zero or less does not cap, and a price above the base ends at 0.
                    double percent = b <= 0 ? 0 : (1 - value / b) * 100;
                    const double limit = emit.state().discountLimitSettings
                                             ? emit.state().discountLimitSettings->productDiscountLimit
                                             : 0;
                    if (limit > 0) percent = std::min(percent, limit);
                    value = std::max(0.0, percent);
                    unit = text(kPercentage);
                }
            } else {
                value = clamped->value;
            }
        }
    }
    // The receipt discount is removed before the line's own is written. The reset goes through the
    // public setter, so its failure is reported there and does not stop this write.
    if (emit.state().hasTotalDiscount) {
        SetTotalDiscountEvent reset{text(kPercentage), Num(0), false, ChequeDiscountTrigger::manual};
        auto receiptDiscountReset = setTotalDiscount(std::move(reset), emit);
        co_await std::move(receiptDiscountReset);
        const QString percentage = text(kPercentage);
        auto unitSaved = _storage.setDiscountUnit(percentage);
        co_await emit.guard(std::move(unitSaved));
    }
    auto discountWrite = _orders.setDiscount(unit, value, _shared.orderId(), _availableAmounts, productId);
    auto written = co_await emit.guard(std::move(discountWrite));
    // The state is read again after the write, so changes made during the waits are kept.
    auto next = emit.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    // Reached only when the write succeeded, so a cut is not announced for a discount that was not
    // stored.
    if (notice) emit.effect(*notice);
    emit(next);
}

QCoro::Task<> SaleCart::setTotalDiscount(SetTotalDiscountEvent e, Emit emit) {
    auto running = attempt(applyTotalDiscount(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    _shared.fail(emit, QStringLiteral("set total discount"), &SaleState::orderActionStatus, ran.failure);
}

QCoro::Task<> SaleCart::applyTotalDiscount(SetTotalDiscountEvent e, Emit emit) {
    const QString unit = e.discountUnit;
    double value = e.discountValue.toDouble();
    // For a unit other than a percentage the value is the total to pay, so it is a discount only
    // below the base sum: with a sum of 1000, 900 is a discount and 1000 is none.
    const bool present = unit == QLatin1String(kPercentage) ? value > 0 : value < _shared.screen().discountBaseSum();
    if (unit == QLatin1String(kPercentage) && DiscountLimitPolicy::isBelowZero(DiscountValueKind::percentage, value, 0)) {
        auto next = emit.state();
        emit.effect(_shared.newNotice(DiscountLimitViolation::negativeDiscount, {}));
        next.totalDiscountSyncToken += 1;  // the field shows the discount in force again
        emit(next);
        co_return;
    }
    std::optional<DiscountLimitNotice> notice;
    bool raiseToken = false;
    if (present) {
        // A failed read of the price bases ends in the failure state below, like any other.
        auto discountCheck = checkChequeDiscount(unit, value);
        auto decision = co_await emit.guard(std::move(discountCheck));
        // A cut counts as refused here too, which matters only for a changed cart; a manual entry
        // goes on with the cut value.
        const bool refused = !std::holds_alternative<DiscountAllowed>(decision);
        if (e.trigger == ChequeDiscountTrigger::cartChanged && refused) {
            // A receipt discount that no longer fits the changed cart is dropped, not cut.
            SetTotalDiscountEvent reset{text(kPercentage), Num(0), false, ChequeDiscountTrigger::manual};
            // The nested call cannot come back to this branch: its trigger is manual, and at zero
            // percent no limit check is made.
            auto receiptDiscountReset = setTotalDiscount(std::move(reset), emit);
            co_await std::move(receiptDiscountReset);
            emit.effect(_shared.newNotice(DiscountLimitViolation::chequeDiscountReset, {}));
            co_return;
        }
        if (auto* rejected = std::get_if<DiscountRejected>(&decision)) {
            auto next = emit.state();
            emit.effect(_shared.newNotice(rejected->violation, rejected->productNames));
            // Nothing was written, so the raised token is what makes the field drop the rejected
            // entry.
            next.totalDiscountSyncToken += 1;
            emit(next);
            co_return;
        }
        if (auto* clamped = std::get_if<DiscountClamped>(&decision)) {
            value = clamped->value;
            notice = _shared.newNotice(DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
            // The value written differs from the one entered, so the field has to be refreshed
            // after the write.
            raiseToken = true;
        }
    }
    // A zero the cashier typed still counts as entered by hand and keeps its unit in
    // totalDiscountType; an automatic reset leaves that type empty.
    const bool byHand = present || e.isUserEntered;
    auto discountWrite = _orders.setTotalDiscount(unit, value, present, _shared.orderId(), _availableAmounts, byHand);
    auto written = co_await emit.guard(std::move(discountWrite));
    auto next = emit.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    next.hasTotalDiscount = present;
    next.totalDiscount = present ? value : 0;
    next.totalDiscountType = byHand ? unit : QString();
    next.discountUnit = unit;
    if (raiseToken) next.totalDiscountSyncToken += 1;
    if (notice) emit.effect(*notice);
    emit(next);
}

}  // namespace marvo
