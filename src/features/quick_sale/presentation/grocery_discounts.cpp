/*
 * Sets, changes and removes discounts and free prices on cheques, holding them to the cashier's
 * rights and the discount limits. A handler that has to wait copies the cheque or line first, asks
 * for the price bases, takes the limit decision, and then applies the result through withCheque to
 * the cheque as it stands after the wait. A notice about a lowered value follows only once the
 * change is in. The controller at the end routes the events here and starts a recheck of a
 * cheque's discount when the limit settings change or the shared state asks for one.
 */
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_discounts.h"

namespace marvo {

namespace {

// Everything but a percentage counts as an amount, DiscountType::none too, so the callers sort out
// none before a limit check.
DiscountValueKind kindOf(DiscountType type) {
    return type == DiscountType::percent ? DiscountValueKind::percentage : DiscountValueKind::amount;
}

// The line's own id wins over the one of its nested product; with neither the id is empty. The
// same function serves for requesting the price bases and for finding them in the answer, so both
// sides use the same key.
QString productIdOf(const SaleOrderItemEntity& line) {
    if (line.productId && !line.productId->isEmpty()) return *line.productId;
    if (line.product && line.product->id) return *line.product->id;
    return {};
}

// Price times quantity, leaving the lines' discount fields out: 2 at 50 and 1 at 30 give 130.
double chequeSum(const GroceryChequeEntity& cheque) {
    double sum = 0;
    for (const auto& line : cheque.items) sum += valueOf(line.price) * valueOf(line.measurementValue);
    return sum;
}

// Equal at the three decimals a discount is shown with.
bool sameShown(double a, double b) { return std::llround(a * 1000) == std::llround(b * 1000); }

// A line without a discount may carry no unit, an empty one or "none"; these three count as the
// same, since setLineDiscount itself writes an empty unit for none.
bool unitMatches(DiscountType type, const std::optional<QString>& unit) {
    if (type == DiscountType::none) return !unit || unit->isEmpty() || *unit == u"none";
    return unit == discountTypeName(type);
}

// A price below the list price: a positive percentage off, or a target price or sum. A discount
// of none, or of 0 percent, takes nothing off.
bool takesOff(DiscountType type, double value) {
    return type == DiscountType::amount || (type == DiscountType::percent && value > 0);
}

}  // namespace

// A permission that is missing counts as not held, so the limits stay in force.
bool GroceryDiscounts::limitBypassed(const GroceryState& state) {
    const auto found = state.permissions.find(QStringLiteral("discount-limit"));
    return found != state.permissions.end() && found->second.isActive;
}

bool GroceryDiscounts::mayGiveDiscount(const GroceryState& state) {
    return state.isActive(QStringLiteral("manual-discount"));
}

// False until limit settings have arrived. True also means the settings are present, which
// checkChequeDiscount relies on when it dereferences them.
bool GroceryDiscounts::limitEnforced(const GroceryState& state) {
    return state.discountLimitSettings && state.discountLimitSettings->discountLimitEnabled && !limitBypassed(state);
}

// Turns a policy decision into what the caller does next. False means rejected: the cashier has
// been told and the caller must stop. A clamped decision overwrites `value` and fills
// `clampedNames`, which the caller reports after the change is applied; an allowed one leaves both
// untouched.
bool GroceryDiscounts::takeLimitDecision(const GroceryEmit& emit, const DiscountLimitDecision& decision, double& value,
                                    std::optional<QStringList>& clampedNames) {
    if (const auto* rejected = std::get_if<DiscountRejected>(&decision)) {
        _shared.notice(emit, rejected->violation, rejected->productNames);
        return false;
    }
    if (const auto* clamped = std::get_if<DiscountClamped>(&decision)) {
        value = clamped->value;
        clampedNames = clamped->productNames;
    }
    return true;
}


// Needs no discount right, as it only takes a discount away.
void GroceryDiscounts::removeChequeDiscount(const GroceryEmit& emit) {
    const auto* cheque = emit.state().activeCheque();
    if (!cheque) return;
    if (cheque->saleType == ChequeSaleType::postponeSale) return _shared.raise(emit, GroceryError::postponeCannotEdit);
    auto next = emit.state();
    ChequeChange change;
    change.discountType = DiscountType::none;
    change.discountValue = 0;
    // `cheque` points into the current state, so it has to be read before the emit below replaces
    // that state.
    next.cheques[static_cast<std::size_t>(next.activeChequeIndex)] = applyChequeChange(*cheque, std::move(change));
    emit(std::move(next));
}

void GroceryDiscounts::setLimitSettings(const std::optional<DiscountLimitSettings>& settings, const GroceryEmit& emit) {
    // Compared before the emit, because afterwards the state already holds the new settings.
    // Settings that arrive unchanged, or go away, start no recheck.
    const bool changed = settings != emit.state().discountLimitSettings;
    auto next = emit.state();
    next.discountLimitSettings = settings;
    emit(next);
    if (changed && settings)
        for (const auto& cheque : next.cheques) _shared.recheckDiscountOf(cheque);
}

// Number of decimals passed to the limit policy; 0 when the setting is absent.
int GroceryDiscounts::precision() const {
    return static_cast<int>(_shared.settings().getInt(QStringLiteral("retailPrecision")).value_or(0));
}

// Decides whether a discount on the whole cheque keeps to the limits. State and cheque are taken
// by value: the coroutine waits for the price bases, and `eligible` points into the items of its
// own copy meanwhile.
QCoro::Task<DiscountLimitDecision> GroceryDiscounts::checkChequeDiscount(GroceryState state, GroceryChequeEntity cheque,
                                                                     DiscountType type, double value) {
    if (!limitEnforced(state)) co_return DiscountAllowed{};
    std::vector<const SaleOrderItemEntity*> eligible;
    QStringList ids;
    for (const auto& line : cheque.items) {
        // Lines with a returned quantity, gift cards and lines without a positive quantity take no
        // part in the check.
        if (valueOf(line.returnedMeasurementValue) != 0 || line.isGiftCard || valueOf(line.measurementValue) <= 0) continue;
        eligible.push_back(&line);
        ids.push_back(productIdOf(line));
    }
    // Nothing of the controller is read after the wait: the caller's guard ends it if the controller went.
    const int digits = precision();
    auto loading = _priceBases.getPriceBases(ids);
    const auto bases = co_await std::move(loading);
    std::vector<DiscountLimitLine> lines;
    for (const auto* line : eligible) {
        const auto basis = bases.constFind(productIdOf(*line));
        // A product for which no basis came back is left out of the lines the policy sees.
        if (basis == bases.constEnd()) continue;
        lines.push_back(DiscountLimitLine{*basis, valueOf(line->price), valueOf(line->measurementValue)});
    }
    co_return DiscountLimitPolicy::checkChequeDiscount(kindOf(type), lines, digits, *state.discountLimitSettings,
                                                       kindOf(type), value);
}

// Puts a discount on the active cheque. The order is: postponed cheques refused, then the right,
// then the limits, and the change last, so a refusal at any step leaves the cheque as it was.
QCoro::Task<> GroceryDiscounts::setChequeDiscount(GroceryChequeDiscountEvent event, GroceryEmit emit) {
    const auto* active = emit.state().activeCheque();
    if (!active) co_return;
    // A copy, since the state may be replaced while the limit check waits; its id also keeps the
    // discount on this cheque if the cashier switches to another one.
    const GroceryChequeEntity cheque = *active;
    if (cheque.saleType == ChequeSaleType::postponeSale) {
        _shared.raise(emit, GroceryError::postponeCannotEdit);
        co_return;
    }
    // The screens offer the discount only to a cashier with the right; the controller holds to it
    // whoever sends the event.
    if (takesOff(event.type, event.value) && !mayGiveDiscount(emit.state())) {
        _shared.raise(emit, GroceryError::manualDiscountNotAllowed);
        co_return;
    }
    DiscountType type = event.type;
    double value = event.value;
    const double sum = chequeSum(cheque);
    const bool wholesaleLine =
        std::any_of(cheque.items.begin(), cheque.items.end(), [](const auto& l) { return l.usedWholesalePrice.value_or(false); });
    // Wholesale lines are judged against their retail price: a target sum becomes a percentage.
    if (type == DiscountType::amount && limitEnforced(emit.state()) && wholesaleLine && value > 0 && value <= sum) {
        // With a sum of 200 and a target of 150 this gives (1 - 150 / 200) * 100 = 25 percent. A
        // target above the sum does not come here and stays an amount.
        value = sum > 0 ? (1 - value / sum) * 100 : 0;
        type = DiscountType::percent;
    }
    std::optional<QStringList> clampedNames;
    // Ending a discount has no limit to keep, so it skips the wait.
    if (type != DiscountType::none) {
        auto checking = checkChequeDiscount(emit.state(), cheque, type, value);
        const DiscountLimitDecision decision = co_await emit.guard(std::move(checking));
        if (!takeLimitDecision(emit, decision, value, clampedNames)) co_return;
    }
    // The change goes onto the cheque as it is now, not onto the copy from before the wait, so
    // lines added meanwhile are kept.
    const bool changed = withCheque(emit, cheque.chequeId, [&](GroceryChequeEntity& current) {
        ChequeChange change;
        change.discountType = type;
        // None is stored with 0, whatever value the event carried.
        change.discountValue = type == DiscountType::none ? 0 : value;
        current = applyChequeChange(current, std::move(change));
        return true;
    });
    if (changed && clampedNames) _shared.notice(emit, DiscountLimitViolation::maxDiscountExceeded, *clampedNames);
}

// Sets the discount of one line. The cheque and line are found by id before the wait and again
// after it, because indexes taken earlier may no longer fit.
QCoro::Task<> GroceryDiscounts::setLineDiscount(GroceryLineDiscountEvent event, GroceryEmit emit) {
    const auto chequeIndex = emit.state().chequeIndexOf(event.chequeId);
    if (!chequeIndex) co_return;
    const auto& startCheque = emit.state().cheques[*chequeIndex];
    const auto lineIndex = startCheque.lineIndexOf(event.lineId);
    if (!lineIndex) co_return;
    if (startCheque.saleType == ChequeSaleType::postponeSale) {
        _shared.raise(emit, GroceryError::postponeCannotEdit);
        co_return;
    }
    // `startCheque` refers into the state, which another handler may replace during the wait; the
    // later steps read this copy instead.
    const SaleOrderItemEntity line = startCheque.items[*lineIndex];
    // Must come before the check of the right, or closing the sheet unchanged would raise an error
    // for a cashier without it. At three decimals 5.0004 equals a stored 5, while 5.0006 rounds to
    // 5.001 and counts as a change.
    if (unitMatches(event.type, line.discountUnit) && sameShown(event.discount, valueOf(line.discountPercent))) co_return;
    // The line sheet answers with the line's own discount also when it offered none: only a new
    // price off needs the right.
    if (takesOff(event.type, event.discount) && !mayGiveDiscount(emit.state())) {
        _shared.raise(emit, GroceryError::manualDiscountNotAllowed);
        co_return;
    }

    const double price = valueOf(line.price);
    const bool wholesale = line.usedWholesalePrice.value_or(false);
    const bool enforced = limitEnforced(emit.state());
    DiscountType type = event.type;
    double value = event.discount;
    if (type == DiscountType::amount && enforced && wholesale && value > 0 && value <= price) {
        // A price of 80 with a target of 60 becomes 25 percent.
        value = price > 0 ? (1 - value / price) * 100 : 0;
        type = DiscountType::percent;
    }
    std::optional<QStringList> clampedNames;
    // None and 0 percent take nothing off and go through without asking for price bases.
    if (enforced && (type == DiscountType::amount || (type == DiscountType::percent && value > 0))) {
        auto loading = _priceBases.getPriceBases(QStringList{productIdOf(line)});
        const auto bases = co_await emit.guard(std::move(loading));
        const auto found = bases.constFind(productIdOf(line));
        if (found != bases.constEnd()) {
            DiscountPriceBasis basis = *found;
            // For a wholesale line the line's own price stands in as the retail price, so the
            // policy measures against the same price the percentage above was worked out from.
            if (wholesale) basis.retailPrice = price;
            const int digits = precision();
            const auto& settings = *emit.state().discountLimitSettings;
            const auto decision = DiscountLimitPolicy::checkItemDiscount(basis, digits, settings, kindOf(type), value);
            if (!takeLimitDecision(emit, decision, value, clampedNames)) co_return;
            if (clampedNames && type != DiscountType::percent && value >= price) {
                // The lowest allowed price is not below the line's own: keep the asked price as a
                // percentage, within the cap.
                double percent = price > 0 ? (1 - event.discount / price) * 100 : 0;
                // A cap of 0 or less means no cap. With a price of 100 and an asked price of 90
                // the discount is 10 percent, and a cap of 5 lowers it to 5. An asked price above
                // the line's own gives a negative percentage, which the next line raises to 0.
                if (settings.productDiscountLimit > 0) percent = std::min(percent, settings.productDiscountLimit);
                value = std::max(0.0, percent);
                type = DiscountType::percent;
            }
        }
    }
    const bool applied = withCheque(emit, event.chequeId, [&](GroceryChequeEntity& cheque) {
        const auto at = cheque.lineIndexOf(event.lineId);
        // The line was removed during the wait, so there is nothing to discount.
        if (!at) return false;
        auto items = cheque.items;
        SaleOrderItemEntity changed = items[*at];
        changed.discountPercent = Num(value);
        changed.discountUnit = type == DiscountType::none ? QString() : discountTypeName(type);
        // A real discount ends the line's free price, as the two exclude each other; none and 0
        // percent leave the free price fields alone.
        if (type == DiscountType::amount || (type == DiscountType::percent && value > 0)) {
            changed.freePrice = false;
            changed.freePriceValue = Num(0);
        }
        // Has to be worked out before the next line overwrites the old item. The item is reported
        // as discount-changed only when its value or unit really differs.
        const bool differs = changed.discountPercent != items[*at].discountPercent || changed.discountUnit != items[*at].discountUnit;
        items[*at] = changed;
        ChequeChange change;
        change.items = std::move(items);
        if (differs) change.discountChangedItem = changed;
        cheque = applyChequeChange(cheque, std::move(change));
        return true;
    });
    if (applied && clampedNames) _shared.notice(emit, DiscountLimitViolation::maxDiscountExceeded, *clampedNames);
}

// Sells one line at a price the cashier typed. A price of 0 is ignored, not taken as free of
// charge.
QCoro::Task<> GroceryDiscounts::setFreePrice(GroceryFreePriceEvent event, GroceryEmit emit) {
    if (event.freePrice == 0) co_return;
    const auto chequeIndex = emit.state().chequeIndexOf(event.chequeId);
    if (!chequeIndex) co_return;
    const auto& startCheque = emit.state().cheques[*chequeIndex];
    const auto lineIndex = startCheque.lineIndexOf(event.lineId);
    if (!lineIndex) co_return;
    if (startCheque.saleType == ChequeSaleType::postponeSale) {
        _shared.raise(emit, GroceryError::postponeCannotEdit);
        co_return;
    }
    const SaleOrderItemEntity line = startCheque.items[*lineIndex];
    double freePrice = event.freePrice;
    std::optional<QStringList> clampedNames;
    const auto& settings = emit.state().discountLimitSettings;
    // The free price has a switch of its own, so limitEnforced does not fit here: it would also
    // ask for discountLimitEnabled. The bypass permission lifts this limit too.
    if (settings && settings->freePriceLimit && !limitBypassed(emit.state())) {
        auto loading = _priceBases.getPriceBases(QStringList{productIdOf(line)});
        const auto bases = co_await emit.guard(std::move(loading));
        const auto found = bases.constFind(productIdOf(line));
        if (found != bases.constEnd()) {
            const int digits = precision();
            const auto decision = DiscountLimitPolicy::checkFreePrice(*found, digits, *emit.state().discountLimitSettings, freePrice);
            if (!takeLimitDecision(emit, decision, freePrice, clampedNames)) co_return;
        }
    }
    const bool applied = withCheque(emit, event.chequeId, [&](GroceryChequeEntity& cheque) {
        const auto at = cheque.lineIndexOf(event.lineId);
        if (!at) return false;
        auto items = cheque.items;
        auto& changed = items[*at];
        // Uses the price after any clamping and the line's quantity of this moment: 12.5 for a
        // quantity of 3 gives 37.5. The line discount is cleared below, the counterpart of
        // setLineDiscount ending a free price.
        changed.totalPrice = Num(freePrice * valueOf(changed.measurementValue));
        changed.discountPercent = Num(0);
        changed.discountUnit = QString();
        changed.freePrice = true;
        changed.freePriceValue = Num(freePrice);
        ChequeChange change;
        change.items = std::move(items);
        if (cheque.discountType != DiscountType::none) {
            // The cheque discount ends; the other lines keep what it gave them.
            change.discountType = DiscountType::none;
            change.discountValue = 0;
            change.updateDiscount = false;
        }
        cheque = applyChequeChange(cheque, std::move(change));
        return true;
    });
    if (applied && clampedNames) _shared.notice(emit, DiscountLimitViolation::maxDiscountExceeded, *clampedNames);
}

// Checks a cheque's existing discount again and drops it when it no longer keeps to the limits.
// Without enforced limits the check answers allowed and the discount stays.
QCoro::Task<> GroceryDiscounts::revalidate(GroceryRevalidateChequeDiscountEvent event, GroceryEmit emit) {
    const auto index = emit.state().chequeIndexOf(event.chequeId);
    if (!index) co_return;
    // Kept as a copy, because after the wait it is compared with the cheque to see whether the
    // decision still applies.
    const GroceryChequeEntity checked = emit.state().cheques[*index];
    if (checked.discountType == DiscountType::none) co_return;
    auto checking = checkChequeDiscount(emit.state(), checked, checked.discountType, checked.discountValue.toDouble());
    const DiscountLimitDecision decision = co_await emit.guard(std::move(checking));
    // Anything but allowed resets the discount, a clamped decision included: the lower value is
    // not put in its place.
    if (std::holds_alternative<DiscountAllowed>(decision)) co_return;
    const bool reset = withCheque(emit, event.chequeId, [&](GroceryChequeEntity& cheque) {
        // Only the discount that was checked is reset: a cheque changed meanwhile is checked again by its own change.
        if (cheque.discountType != checked.discountType || cheque.discountValue != checked.discountValue || cheque.items != checked.items)
            return false;
        ChequeChange change;
        change.discountType = DiscountType::none;
        change.discountValue = 0;
        cheque = applyChequeChange(cheque, std::move(change));
        return true;
    });
    if (reset) _shared.notice(emit, DiscountLimitViolation::chequeDiscountReset, {});
}

// The three events that set a discount or price are restartable, so a newer entry takes over from
// one whose limit check is still waiting and the older value does not land on top of it.
GroceryDiscountsBloc::GroceryDiscountsBloc(std::shared_ptr<GroceryBloc> cheques, TillLookups& priceBases, TimerSource& timers)
    : GroceryChequesPart(std::move(cheques), timers), _discounts(priceBases, _shared) {
    onCheques<GroceryChequeDiscountEvent>(
        [this](GroceryChequeDiscountEvent e, ChequesEmit emit) { return _discounts.setChequeDiscount(e, std::move(emit)); },
        EventMode::restartable);
    onCheques<GroceryLineDiscountEvent>(
        [this](GroceryLineDiscountEvent e, ChequesEmit emit) { return _discounts.setLineDiscount(std::move(e), std::move(emit)); },
        EventMode::restartable);
    onCheques<GroceryFreePriceEvent>(
        [this](GroceryFreePriceEvent e, ChequesEmit emit) { return _discounts.setFreePrice(std::move(e), std::move(emit)); },
        EventMode::restartable);
    // Not restartable: setLimitSettings asks for a recheck of several cheques in a row, and a
    // restart would drop the check of one cheque when the next one's request comes in.
    onCheques<GroceryRevalidateChequeDiscountEvent>([this](GroceryRevalidateChequeDiscountEvent e, ChequesEmit emit) {
        return _discounts.revalidate(std::move(e), std::move(emit));
    });
    // The removal itself does not wait; the coroutine only gives it the form the handler needs.
    onCheques<GroceryRemoveChequeDiscountEvent>([this](GroceryRemoveChequeDiscountEvent, ChequesEmit emit) -> QCoro::Task<> {
        _discounts.removeChequeDiscount(emit);
        co_return;
    });
    // Recheck requests carry just the cheque id and become ordinary events, so the handler above
    // reads the cheque when it runs; one closed by then is skipped.
    _subscriptions.push_back(
        _shared.discountsToRecheck().listen([this](const QString& chequeId) { add(GroceryRevalidateChequeDiscountEvent{chequeId}); }));
}

// Starts listening to the discount limit settings; until the first delivery reaches the state, no
// limit is enforced.
void GroceryDiscountsBloc::follow(GroceryLiveSources& live) {
    // A stream delivers only while someone holds it: the controller keeps the one it listens to.
    _limits = live.discountLimitSettings();
    _subscriptions.push_back(_limits.listen(
        [this](const std::optional<DiscountLimitSettings>& settings) {
            // Runs outside an event handler, so it takes an emitter of its own, and a delivery
            // after closing is dropped.
            if (!isClosed()) _discounts.setLimitSettings(settings, chequesEmitter());
        },
        [](const std::exception_ptr& error) {
            // An error of the stream is logged and leaves the last known settings in force.
            Log::e(QStringLiteral("GroceryDiscountsBloc: discount limit settings stream"), LogError(error));
        }));
}

}  // namespace marvo
