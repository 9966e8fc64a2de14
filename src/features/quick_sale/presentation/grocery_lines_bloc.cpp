/*
 * Changes the lines of the quick-sale cheques: events from barcodes, taps, keys, favourites and
 * quantity edits become changed copies of GroceryState, emitted along with effects and errors for
 * the screen. Added products go through _addProduct(), while quantities of existing lines go
 * through _applyStep() or _applyQuantity(), and these apply the stock, marking and cheque-type
 * rules. A stock reading suspends the handler, so cheque and line are looked up again by id
 * afterwards, as earlier indexes and references may no longer hold. Lookups of scanned codes end
 * in an addition, a choice between products or a notice that the code is unknown.
 */
#include "features/quick_sale/presentation/grocery_lines_bloc.h"

#include <Qt>

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/domain/sum_input_unit.h"
#include "features/quick_sale/presentation/grocery_favourites.h"
#include "shared/data/sale_helpers.h"

namespace marvo {

namespace {

// The company's scales integration: while it is active, scale codes are read.
constexpr auto kScalesApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";

// Quantities entered as a count keep 6 decimals, rounded half away from zero.
double roundQuantity(double value) {
    // 0.1234567 becomes 123456.7, rounds to 123457 and comes back as 0.123457. A value that is not
    // finite, or overflows when scaled, gives 0.
    const double scaled = std::round(value * 1e6);
    return std::isfinite(scaled) ? scaled / 1e6 : 0.0;
}

// The line's own id goes before the product's. An empty result means no product is known, and
// callers then skip the stock reading or the error mark.
QString productIdOf(const SaleOrderItemEntity& line) {
    if (line.productId && !line.productId->isEmpty()) return *line.productId;
    if (line.product && line.product->id) return *line.product->id;
    return {};
}

// `line` with its product's stock, and the stock it shows, as read now (when read).
SaleOrderItemEntity holdTo(SaleOrderItemEntity line, const std::optional<double>& stock) {
    // Without a reading the line keeps the stock it already had, so a failed lookup does not block
    // the change.
    if (!stock || !line.product) return line;
    // Both figures are replaced together, so that the limit taken from this line by
    // maxQuantityOf() rests on the fresh stock.
    line.product->totalActiveMeasurementValue = Num(*stock);
    line.availableMeasurementValue = Num(*stock);
    return line;
}

bool active(const GroceryState& state, const char* permission) {
    // A permission missing from the map counts as not granted.
    const auto found = state.permissions.find(QString::fromLatin1(permission));
    return found != state.permissions.end() && found->second.isActive;
}

}  // namespace

GroceryLinesBloc::GroceryLinesBloc(std::shared_ptr<GroceryBloc> cheques, TillLookups& lookups, TillReferences& references,
                                   TimerSource& timers)
    : GroceryChequesPart(std::move(cheques), timers),
      _lookups(lookups),
      _references(references) {
    registerLineHandlers();
    registerLookupHandlers();
}

void GroceryLinesBloc::followKeys(const Stream<int>& keys) {
    // A stream delivers only while someone holds it: the controller keeps the one it listens to.
    _keys = keys;
    // Keys are turned into events rather than handled in the callback, so _key() runs in a handler
    // with an emitter of its own.
    _subscriptions.push_back(_keys.listen([this](int key) { add(GroceryKeyEvent{key}); }));
}

void GroceryLinesBloc::followFavourites(const Stream<GroceryFavouriteChosen>& chosen) {
    _subscriptions.push_back(chosen.listen([this](const GroceryFavouriteChosen& c) { addFavourite(c); }));
}

// Lines of the active cheque: adding, choosing, quantities and deleting.
void GroceryLinesBloc::registerLineHandlers() {
    // _addProduct() does not suspend; the co_return is what makes this lambda the coroutine that
    // onCheques() expects.
    onCheques<GroceryAddProductEvent>([this](GroceryAddProductEvent e, ChequesEmit emit) -> QCoro::Task<> {
        _addProduct(e, emit);
        co_return;
    });
    onCheques<GrocerySelectLineEvent>([](GrocerySelectLineEvent e, ChequesEmit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        if (!cheque) co_return;
        const auto index = cheque->lineIndexOf(e.lineId);
        if (!index) co_return;
        auto next = emit.state();
        next.selectedItemIndex = static_cast<int>(*index);
        emit(std::move(next));
    });
    onCheques<GrocerySelectNextLineEvent>([](GrocerySelectNextLineEvent, ChequesEmit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        // The selection stops at the last line instead of wrapping: with 3 lines, index 2 stays.
        // The size is cast to int so that a negative index is not compared as a huge unsigned
        // number.
        if (!cheque || emit.state().selectedItemIndex + 1 >= static_cast<int>(cheque->items.size())) co_return;
        auto next = emit.state();
        ++next.selectedItemIndex;
        emit(std::move(next));
    });
    onCheques<GrocerySelectPreviousLineEvent>([](GrocerySelectPreviousLineEvent, ChequesEmit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        if (!cheque || cheque->items.empty() || emit.state().selectedItemIndex - 1 < 0) co_return;
        auto next = emit.state();
        --next.selectedItemIndex;
        emit(std::move(next));
    });
    // Both directions share one routine and differ in the sign of the step.
    onCheques<GroceryIncrementQuantityEvent>(
        [this](GroceryIncrementQuantityEvent e, ChequesEmit emit) { return _stepQuantity(std::move(e.lineId), 1, std::move(emit)); });
    onCheques<GroceryDecrementQuantityEvent>(
        [this](GroceryDecrementQuantityEvent e, ChequesEmit emit) { return _stepQuantity(std::move(e.lineId), -1, std::move(emit)); });
    onCheques<GroceryUpdateQuantityEvent>(
        [this](GroceryUpdateQuantityEvent e, ChequesEmit emit) { return _updateQuantity(std::move(e), std::move(emit)); });
    onCheques<GroceryDeleteLinePopupEvent>([](GroceryDeleteLinePopupEvent, ChequesEmit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        const int selected = emit.state().selectedItemIndex;
        if (!cheque || selected < 0 || selected >= static_cast<int>(cheque->items.size())) co_return;
        // Nothing is deleted here; the screen is asked to confirm. The effect carries ids instead
        // of the index, so a selection that moves meanwhile does not change which line is meant.
        emit.effect(GroceryConfirmLineDelete{cheque->chequeId, cheque->items[selected].id.value_or(QString())});
    });
    onCheques<GroceryOpenLineSheetEvent>([](GroceryOpenLineSheetEvent, ChequesEmit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        const int selected = emit.state().selectedItemIndex;
        if (!cheque || selected < 0 || selected >= static_cast<int>(cheque->items.size())) co_return;
        emit.effect(GroceryOpenLineSheet{cheque->chequeId, cheque->items[selected].id.value_or(QString())});
    });
    onCheques<GroceryDeleteLineEvent>([this](GroceryDeleteLineEvent e, ChequesEmit emit) -> QCoro::Task<> {
        _deleteLine(e, emit);
        co_return;
    });
    onCheques<GrocerySetQuantityErrorEvent>([](GrocerySetQuantityErrorEvent e, ChequesEmit emit) -> QCoro::Task<> {
        auto next = emit.state();
        // Marks are kept by product id, so setting one twice changes nothing and clearing an
        // absent one is harmless.
        next.quantityErrorProducts[e.productId] = true;
        emit(std::move(next));
        co_return;
    });
    onCheques<GroceryClearQuantityErrorEvent>([](GroceryClearQuantityErrorEvent e, ChequesEmit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.quantityErrorProducts.erase(e.productId);
        emit(std::move(next));
        co_return;
    });
}

// Adds a product to the active cheque or raises the line with the same id. Refusals come first,
// then the request for marking codes, then the quantity and its limit, and the state is copied
// only once all of these have passed. `heldCode` is empty except for a scan kept from the previous
// sale, and goes into the errors so that the cashier learns which code failed.
void GroceryLinesBloc::_addProduct(const GroceryAddProductEvent& event, const ChequesEmit& emit, const QString& heldCode) {
    const auto& state = emit.state();
    const auto* cheque = state.activeCheque();
    if (!cheque || !event.line.product) return;
    if (cheque->saleType == ChequeSaleType::postponeSale)
        return _shared.raise(emit, GroceryError::postponeCannotEdit, std::nullopt, heldCode);
    // A cheque that is not a plain sale accepts new lines only when it can become an exchange; the
    // reason given depends on how the original was paid.
    if (cheque->saleType != ChequeSaleType::sale && !cheque->canExchange) {
        return _shared.raise(emit,
                             cheque->parentFullyPaidByMarvoPay ? GroceryError::marvoPayExchangeNotAllowed : GroceryError::cannotExchange,
                             std::nullopt, heldCode);
    }
    const SaleProductEntity& product = *event.line.product;
    const QString lineId = event.line.id.value_or(QString());
    const auto existingIndex = cheque->lineIndexOf(lineId);
    const bool negativeAllowed = _shared.allowNegativeBalance();
    const double available = grocery_stock::availableAfterCart(state.cheques, product);
    // The stock rule of isStockExceeded, on the count just taken.
    if (!grocery_stock::isUnlimited(product) && !negativeAllowed && available <= 0) {
        _shared.raise(emit, GroceryError::quantityExceeded, product, heldCode);
        // Besides the message, the product itself is marked, which needs an id to find it by.
        if (event.fromBookmarked && product.id && !product.id->isEmpty()) add(GrocerySetQuantityErrorEvent{*product.id});
        return;
    }

    // The codes already on the line are handed to the code request, so they are not lost when the
    // list is replaced further down.
    const std::vector<QString> seedCodes =
        existingIndex ? cheque->items[*existingIndex].markingCodes.value_or(std::vector<QString>{}) : std::vector<QString>{};
    const bool codesGiven = event.markingCodes && !event.markingCodes->empty();
    // Codes are requested for a marked product when the fiscal module is on or its line already
    // carries some, unless the event brings them. An empty list counts as none brought.
    const bool addAtOnce = (!state.eposEnabled && seedCodes.empty()) || !product.isMarked.value_or(false) || codesGiven;
    if (!addAtOnce) {
        const QString unit = product.measurementUnit ? product.measurementUnit->shortName.value_or(QString()) : QString();
        // Goods sold by a scalable unit have no separate pieces to carry a code, so they are
        // refused instead of asked about.
        if (sum_input_unit::isScalableUnit(unit))
            return _shared.raise(emit, GroceryError::markingNotSupportedForScalable, std::nullopt, heldCode);
        emit.effect(GroceryMarkingRequested{event.line, cheque->chequeId, seedCodes});
        return;
    }

    SaleOrderItemEntity line;
    double held = 0;
    if (existingIndex) {
        line = cheque->items[*existingIndex];
        held = valueOf(line.measurementValue);
        // Unlimited goods go up by one whatever value came with the event. Others take that value,
        // so a line of 2 and a weight of 0.35 give 2.35.
        const double step = grocery_stock::isUnlimited(product) ? 1.0 : event.byValue.value_or(1.0);
        line.measurementValue = Num(held + step);
    } else {
        line = event.line;
        // A new line takes the value of the event, or else the quantity it was built with.
        line.measurementValue = Num(event.byValue.value_or(valueOf(event.line.measurementValue)));
    }
    // The given list replaces the line's codes; it is not appended to them.
    if (codesGiven) line.markingCodes = event.markingCodes;
    // The stock rule holds for the quantity that results, also when a weighed code brought it.
    if (!grocery_stock::isUnlimited(product) && !negativeAllowed) {
        // `available` has this line's own quantity taken off already, so it is added back to get
        // the most the line may hold. With 0.5 left and 2 on the line, that is 2.5.
        const double most = available + held;
        const double wanted = valueOf(line.measurementValue);
        // The small tolerance absorbs floating-point error: 0.1 + 0.2 is slightly above 0.3 and
        // would be refused without it.
        if (wanted > most + 1e-9) {
            // A weighed or new quantity is refused whole, because cutting it would sell something
            // other than what was asked for. A plain tap on an existing line is cut instead: 2
            // plus 1 with 2.5 possible becomes 2.5.
            if (event.byValue || !existingIndex) {
                _shared.raise(emit, GroceryError::quantityExceeded, product, heldCode);
                return;
            }
            line.measurementValue = Num(most);  // less than one unit was left
        }
    }

    // One copy of the state; the cheque's lines are moved out of it, changed and moved back.
    auto next = state;
    // `cheque` points into the old state, so its counterpart in the copy is found by id.
    auto& target = next.cheques[*next.chequeIndexOf(cheque->chequeId)];
    std::vector<SaleOrderItemEntity> lines = std::move(target.items);
    // The raised line is taken out and put in front, so the product touched last is at the top and
    // index 0 selects it.
    if (existingIndex) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*existingIndex));
    lines.insert(lines.begin(), std::move(line));
    ChequeChange change;
    change.items = std::move(lines);
    target = applyChequeChange(std::move(target), std::move(change));
    next.selectedItemIndex = 0;
    // Both values are read before the emit, because `target` refers into `next`, which is moved
    // away there.
    const bool discounted = target.discountType != DiscountType::none;
    const QString chequeId = target.chequeId;
    emit(std::move(next));
    _shared.lineAdded(lineId);
    emit.effect(GroceryProductAdded{lineId});
    if (discounted) _shared.recheckDiscount(chequeId);
}

void GroceryLinesBloc::_deleteLine(const GroceryDeleteLineEvent& event, const ChequesEmit& emit) {
    const auto& state = emit.state();
    const auto chequeIndex = state.chequeIndexOf(event.chequeId);
    if (!chequeIndex) return;
    const auto& cheque = state.cheques[*chequeIndex];
    const auto index = cheque.lineIndexOf(event.lineId);
    if (!index) {
        // The line may have gone between the confirmation and this event, so that is logged and
        // not shown as an error.
        Log::w(QStringLiteral("GroceryBloc: line %1 to delete is gone").arg(event.lineId));
        return;
    }
    if (cheque.saleType == ChequeSaleType::postponeSale) return _shared.raise(emit, GroceryError::postponeCannotEdit);
    auto lines = cheque.items;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*index));
    auto next = state;
    ChequeChange change;
    change.items = std::move(lines);
    next.cheques[*chequeIndex] = applyChequeChange(cheque, std::move(change));
    if (static_cast<int>(*chequeIndex) == state.activeChequeIndex && static_cast<int>(*index) <= state.selectedItemIndex)
        next.selectedItemIndex = std::max(0, state.selectedItemIndex - 1);
    emit(std::move(next));
}

// Steps and entered quantities both go through `_lineChanges`, because each suspends for a stock
// reading between looking at the line and writing it. The lambda captures by value, and `running`
// is held until the change has finished.
QCoro::Task<> GroceryLinesBloc::_stepQuantity(QString lineId, int step, ChequesEmit emit) {
    const auto running = _shared.running();
    auto change = [this, lineId, step, emit] { return _applyStep(lineId, step, emit); };
    auto queued = _lineChanges.run(change);
    co_await std::move(queued);
}

QCoro::Task<> GroceryLinesBloc::_applyStep(QString lineId, int step, ChequesEmit emit) {
    const auto* cheque = emit.state().activeCheque();
    if (!cheque) co_return;
    if (cheque->saleType == ChequeSaleType::postponeSale) co_return _shared.raise(emit, GroceryError::postponeCannotEdit);
    const auto found = cheque->lineIndexOf(lineId);
    if (!found) {
        Log::w(QStringLiteral("GroceryBloc: no line %1 to change in the active cheque").arg(lineId));
        co_return;
    }
    // Copied because the pointer to the cheque must not be used after the suspension below.
    const QString chequeId = cheque->chequeId;
    if (const auto& codes = cheque->items[*found].markingCodes; codes && !codes->empty()) co_return;  // each unit needs its own code
    std::optional<double> stock;
    // Going down cannot exceed the stock, so it needs no reading and does not suspend here.
    if (step > 0) {
        auto reading = stockToHold(cheque->items[*found], emit);
        stock = co_await emit.guard(std::move(reading));
    }
    // The cheque as it is now: other changes may have landed while the stock was read.
    const auto& state = emit.state();
    const auto chequeIndex = state.chequeIndexOf(chequeId);
    if (!chequeIndex) co_return;
    const auto& now = state.cheques[*chequeIndex];
    const auto index = now.lineIndexOf(lineId);
    if (!index) co_return;
    // Tested again, since codes may have been put on the line while the stock was read.
    if (const auto& codes = now.items[*index].markingCodes; codes && !codes->empty()) co_return;
    SaleOrderItemEntity line = holdTo(now.items[*index], stock);
    const double q = valueOf(line.measurementValue);
    double wanted = q + step;
    bool refused = false;
    if (step > 0) {
        const auto most = grocery_stock::maxQuantityOf(state.cheques, line, _shared.allowNegativeBalance());
        // No limit at all is an empty `most`. When the stock has fallen, the line goes down to it
        // even on a plus: a line of 3 with 2 left wants 4 and becomes 2.
        if (most && wanted > *most + 1e-9) {
            wanted = *most;
            refused = true;
        }
    } else if (wanted <= 0) {
        // A minus does not remove the line: 1 stays 1 and 0.5 stays 0.5. Deleting has its own
        // event.
        wanted = q;
    }
    line.measurementValue = Num(wanted);
    // The quantity no longer comes from an entered sum, so the sum is dropped; otherwise the line
    // sheet would open with a figure that does not match.
    line.isSumInput = false;
    line.enteredSum = Num(0);
    auto lines = now.items;
    lines[*index] = line;
    auto next = state;
    ChequeChange change;
    change.items = std::move(lines);
    auto& changed = next.cheques[*chequeIndex];
    changed = applyChequeChange(now, std::move(change));
    // A copy, because `changed` refers into `next`, which the emit moves away.
    const auto after = changed;
    emit(std::move(next));
    if (step > 0) _shared.recheckDiscountOf(after);
    // The cut quantity is already in the cheque when the error is raised, so the message describes
    // what the cashier sees.
    if (refused) {
        _shared.raise(emit, GroceryError::quantityExceeded);
        const QString productId = productIdOf(line);
        if (!productId.isEmpty()) add(GrocerySetQuantityErrorEvent{productId});
    }
}

// Waits in `_lineChanges` like a step, so a typed quantity and the plus button share one path.
QCoro::Task<> GroceryLinesBloc::_updateQuantity(GroceryUpdateQuantityEvent event, ChequesEmit emit) {
    const auto running = _shared.running();
    auto change = [this, event, emit] { return _applyQuantity(event, emit); };
    auto queued = _lineChanges.run(change);
    co_await std::move(queued);
}

// Works on the cheque named by the event, active or not, since the quantity may come from a sheet
// opened for it earlier. A cheque or line that has gone is logged and the quantity dropped.
QCoro::Task<> GroceryLinesBloc::_applyQuantity(GroceryUpdateQuantityEvent event, ChequesEmit emit) {
    {
        // The inner block ends these references before the stock reading, after which they could
        // point into a replaced state.
        const auto& state = emit.state();
        const auto chequeIndex = state.chequeIndexOf(event.chequeId);
        if (!chequeIndex) {
            Log::w(QStringLiteral("GroceryBloc: quantity for cheque %1, which is closed, dropped").arg(event.chequeId));
            co_return;
        }
        if (!state.cheques[*chequeIndex].lineIndexOf(event.lineId)) {
            Log::w(QStringLiteral("GroceryBloc: quantity for line %1, which is gone, dropped").arg(event.lineId));
            co_return;
        }
        if (state.cheques[*chequeIndex].saleType == ChequeSaleType::postponeSale)
            co_return _shared.raise(emit, GroceryError::postponeCannotEdit);
    }
    const auto& before = emit.state().cheques[*emit.state().chequeIndexOf(event.chequeId)];
    // stockToHold() takes its line by value, so the reading does not depend on `before` once it
    // suspends.
    auto reading = stockToHold(before.items[*before.lineIndexOf(event.lineId)], emit);
    const std::optional<double> stock = co_await emit.guard(std::move(reading));
    // The cheque as it is now: other changes may have landed while the stock was read.
    const auto& state = emit.state();
    const auto chequeIndex = state.chequeIndexOf(event.chequeId);
    if (!chequeIndex) co_return;
    const auto& cheque = state.cheques[*chequeIndex];
    const auto index = cheque.lineIndexOf(event.lineId);
    if (!index) co_return;
    SaleOrderItemEntity line = holdTo(cheque.items[*index], stock);
    double quantity = event.quantity;
    const auto most = grocery_stock::maxQuantityOf(state.cheques, line, _shared.allowNegativeBalance());
    if (most && quantity > *most + 1e-9) {
        _shared.raise(emit, GroceryError::quantityExceeded);
        // A quantity that came with codes is refused whole, because cutting it would leave more
        // codes than units. Without codes it is lowered to the limit.
        if (event.markingCodes) co_return;
        quantity = *most;
    }
    // A quantity from a sum keeps its full fraction, so that multiplying by the price gives the
    // sum back: 10000 at 3000 is 3.333..., and six decimals would fall short. A counted one is
    // rounded.
    line.measurementValue = Num(event.isSumInput ? quantity : roundQuantity(quantity));
    // The total of a free-price line is stored on the line and has to follow the quantity: 12000
    // for 2 units makes 24000.
    if (line.freePrice.value_or(false)) line.totalPrice = Num(valueOf(line.freePriceValue) * quantity);
    if (event.markingCodes) line.markingCodes = event.markingCodes;
    line.isSumInput = event.isSumInput;
    // Without a sum in the event the old one is removed, so it cannot outlive the quantity it
    // belonged to.
    line.enteredSum = event.enteredSum ? std::optional<Num>(Num(*event.enteredSum)) : std::nullopt;
    auto lines = cheque.items;
    lines[*index] = line;
    auto next = state;
    ChequeChange change;
    change.items = std::move(lines);
    next.cheques[*chequeIndex] = applyChequeChange(cheque, std::move(change));
    const auto after = next.cheques[*chequeIndex];
    emit(std::move(next));
    // Asked after a lower quantity as well as a higher one, unlike a minus step.
    _shared.recheckDiscountOf(after);
}

// Empty when no stock limit applies to the line, which spares the lookup, and also when the
// reading failed. holdTo() treats both alike and leaves the line's stock as it was.
QCoro::Task<std::optional<double>> GroceryLinesBloc::stockToHold(SaleOrderItemEntity line, ChequesEmit emit) {
    if (!line.product || grocery_stock::isUnlimited(*line.product) || _shared.allowNegativeBalance()) co_return std::nullopt;
    auto reading = currentStock(productIdOf(line));
    const std::optional<double> stock = co_await emit.guard(std::move(reading));
    co_return stock;
}

QCoro::Task<std::optional<double>> GroceryLinesBloc::currentStock(QString productId) {
    if (productId.isEmpty()) co_return std::nullopt;
    auto reading = attempt(_lookups.currentStock(productId, _shared.currentShopId()));
    const Attempt<std::optional<double>> read = co_await std::move(reading);
    // A failed reading is logged and reported as "unknown", so the change goes on with the stock
    // the line already shows.
    if (read.failure) {
        Log::e(QStringLiteral("GroceryBloc: the stock of product %1 could not be read").arg(productId), read.failure);
        co_return std::nullopt;
    }
    // The attempt succeeded, but the value inside may still be empty when the lookup had no stock
    // to give.
    co_return *read.value;
}

void GroceryLinesBloc::registerLookupHandlers() {
    onCheques<GroceryAddByBarcodeEvent>(
        [this](GroceryAddByBarcodeEvent e, ChequesEmit emit) { return _addByBarcode(std::move(e), std::move(emit)); });
    onCheques<GroceryAddHeldScansEvent>(
        [this](GroceryAddHeldScansEvent e, ChequesEmit emit) { return _addHeldScans(std::move(e), std::move(emit)); });
    onCheques<GroceryKeyEvent>([this](GroceryKeyEvent e, ChequesEmit emit) -> QCoro::Task<> {
        _key(e.key, emit);
        co_return;
    });
    onCheques<GroceryTapProductEvent>([this](GroceryTapProductEvent e, ChequesEmit emit) -> QCoro::Task<> {
        _tapProduct(e, emit);
        co_return;
    });
}

void GroceryLinesBloc::_key(int key, const ChequesEmit& emit) {
    // Keys belong to whatever covers the cart while a sheet, dialog or layer is open.
    if (emit.state().layerOpen) return;
    const auto* cheque = emit.state().activeCheque();
    const int selected = emit.state().selectedItemIndex;
    // The index is checked against the lines, as it may be out of range in an empty cheque. An
    // empty id then makes the left and right arrows do nothing.
    const QString selectedId = cheque && selected >= 0 && selected < static_cast<int>(cheque->items.size())
                                   ? cheque->items[static_cast<std::size_t>(selected)].id.value_or(QString())
                                   : QString();
    switch (key) {
    case Qt::Key_Down: return add(GrocerySelectNextLineEvent{});
    case Qt::Key_Up: return add(GrocerySelectPreviousLineEvent{});
    case Qt::Key_Right:
        if (!selectedId.isEmpty()) add(GroceryIncrementQuantityEvent{selectedId});
        return;
    case Qt::Key_Left:
        if (!selectedId.isEmpty()) add(GroceryDecrementQuantityEvent{selectedId});
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Opens the confirmation instead of deleting; the popup's handler checks the selection
        // itself.
        if (cheque && !cheque->items.empty()) add(GroceryDeleteLinePopupEvent{});
        return;
    default:
        return;  // F1 to F12 are the favourites'
    }
}

// An ordinary scan is queued as an event. A held one is added directly, because the event has no
// place for its code and the next held scan should find this line already in the cheque.
void GroceryLinesBloc::addFound(const SaleProductEntity& product, double quantity, double available, const QString& held,
                                const ChequesEmit& emit) {
    const auto line = grocery_stock::toCartLine(product, available, quantity, _cheques->latestState().wholeSaleEnabled);
    GroceryAddProductEvent adding{line, true, quantity, std::nullopt};
    if (held.isEmpty()) return add(std::move(adding));
    _addProduct(adding, emit, held);
}

void GroceryLinesBloc::addFavourite(const GroceryFavouriteChosen& chosen) {
    const auto line = grocery_stock::toCartLine(chosen.product, chosen.stock, chosen.quantity, _cheques->latestState().wholeSaleEnabled);
    // No step value is given, so a product already in the cheque goes up by 1, while a new line
    // takes the chosen quantity.
    add(GroceryAddProductEvent{line, true, std::nullopt, std::nullopt});
}

QCoro::Task<> GroceryLinesBloc::_addByBarcode(GroceryAddByBarcodeEvent event, ChequesEmit emit) {
    const auto running = _shared.running();
    auto scanning = _scan(std::move(event.barcode), false, std::move(emit));
    co_await std::move(scanning);
}

// What was scanned while the last sale closed is the next customer's: it goes into the active
// cheque when that is a sale, else into a new one, never into a return another customer is
// making; a code no cheque takes is told by its code.
QCoro::Task<> GroceryLinesBloc::_addHeldScans(GroceryAddHeldScansEvent event, ChequesEmit emit) {
    const auto running = _shared.running();
    auto opening = _cheques->openSaleCheque(emit);
    // False means no sale cheque could be had; the loop still runs, so that every code that is not
    // blank is reported.
    const bool open = co_await std::move(opening);
    for (const QString& code : event.codes) {
        // Checked on each pass, because the handler may have ended while the previous code was
        // being looked up.
        if (emit.isDone()) co_return;
        if (code.trimmed().isEmpty()) continue;
        if (!open) {
            _shared.raise(emit, GroceryError::orderCannotCreate, std::nullopt, code);
            continue;
        }
        auto scanning = _scan(code, true, emit);
        // Awaited one at a time, which keeps the order of scanning and lets a repeated code raise
        // the line the first one made.
        co_await std::move(scanning);
    }
}

// Looks the code up as a barcode first and as a scale code second, then decides by how many
// products can be sold: one is added, several are offered for choice, none leads to the
// unknown-code notice. `held` sends the code along with errors and additions.
QCoro::Task<> GroceryLinesBloc::_scan(QString barcode, bool held, ChequesEmit emit) {
    if (barcode.trimmed().isEmpty()) co_return;  // an Enter on an empty field is no scan
    const QString heldCode = held ? barcode : QString();
    // Failures are logged in both cases, but only a held scan raises an error here, as the cashier
    // is no longer looking at that code.
    auto failed = [this, &emit, &heldCode](const std::exception_ptr& failure) {
        Log::e(QStringLiteral("GroceryBloc: looking the code up failed"), failure);
        if (!heldCode.isEmpty()) _shared.raise(emit, GroceryError::lookupFailed, std::nullopt, heldCode);
    };
    const auto putFound = [this, &emit, &heldCode](const SaleProductEntity& product, double quantity, double available) {
        GroceryLinesBloc::addFound(product, quantity, available, heldCode, emit);
    };
    auto finding = attempt(_lookups.getByAnyBarcode(barcode, _shared.currentShopId().value_or(QString())));
    const Attempt<std::vector<SaleProductEntity>> found = co_await emit.guard(std::move(finding));
    if (found.failure) co_return failed(found.failure);
    const auto& hits = *found.value;
    const auto scale = SaleHelpers::getScaleInfosFromScaleBarcode(barcode);
    // Whether the scales application is on matters only for a scale code: an ordinary code
    // does not ask.
    bool scales = false;
    if (scale.isScaleBarcode) {
        auto checking = attempt(_lookups.isApplicationActive(QString::fromLatin1(kScalesApplicationId)));
        const Attempt<bool> enabled = co_await emit.guard(std::move(checking));
        if (enabled.failure) co_return failed(enabled.failure);
        scales = *enabled.value;
    }
    const bool negativeAllowed = _shared.allowNegativeBalance();
    std::vector<SaleProductEntity> sellable;
    // Stock decides who counts as sellable, unless negative balances are allowed; services and
    // kits pass without any.
    for (const auto& p : hits)
        if (negativeAllowed || valueOf(p.totalActiveMeasurementValue) > 0 || grocery_stock::isService(p) || grocery_stock::isKit(p))
            sellable.push_back(p);
    // The products are put into the state before the error is raised, so the choice has its list
    // by the time it is announced.
    auto choose = [&](std::vector<SaleProductEntity> products) {
        auto next = emit.state();
        next.productsWithSameBarcode = std::move(products);
        emit(std::move(next));
        _shared.raise(emit, GroceryError::duplicateProducts);
    };
    if (scale.isScaleBarcode && scales) {
        auto weighing = attempt(_lookups.productByScaleCode(scale.scaleCode, _shared.currentShopId()));
        Attempt<std::optional<SaleProductEntity>> weighedFound = co_await emit.guard(std::move(weighing));
        if (weighedFound.failure) co_return failed(weighedFound.failure);
        auto& weighed = *weighedFound.value;
        if (weighed) {
            // The parsed quantity may be held in more than one numeric type, and the visitor
            // brings them to double.
            const double quantity = std::visit([](auto v) { return static_cast<double>(v); }, scale.quantity);
            std::vector<SaleProductEntity> others;
            // The weighed product may also be among the barcode hits, so it is left out here and
            // not offered twice.
            for (const auto& p : sellable)
                if (p.id != weighed->id) others.push_back(p);
            if (!others.empty()) {
                // The weight is written onto the product, so choosing it from the list does not
                // lose what the scale code said.
                weighed->measurementValue = Num(quantity);
                others.push_back(*weighed);
                choose(std::move(others));
            } else {
                putFound(*weighed, quantity, quantity);
            }
            co_return;
        }
    }
    // One product with stock is taken without asking even when others share the code: of three
    // hits with a single one in stock, that one is added. If none has stock, several hits are
    // still offered.
    if (sellable.size() >= 2) co_return choose(std::move(sellable));
    if (sellable.size() == 1) co_return putFound(sellable[0], 1, valueOf(sellable[0].totalActiveMeasurementValue));
    if (hits.size() >= 2) co_return choose(hits);
    // One hit without stock goes to the cart, whose stock rule tells the cashier.
    if (hits.size() == 1) co_return putFound(hits[0], 1, valueOf(hits[0].totalActiveMeasurementValue));
    const auto& state = emit.state();
    const bool canCreate = active(state, "product-create");
    // Linking a code to an existing product needs the edit permission, the setting for several
    // barcodes and a connection.
    const bool canLink = active(state, "product-edit") && state.multipleBarcodesEnabled && _shared.online();
    const bool mayCreate = _references.isSalesQuickCreateProductEnabled() && state.gs1Enabled && (canCreate || canLink);
    _shared.raise(emit, GroceryError::notExistingProduct, std::nullopt, heldCode);
    // A held code that cannot become a card is told as not added; a plain "not found" would
    // cover that notice.
    if (held && !mayCreate) co_return;
    // The code is passed a second time only when a card may be made from it; otherwise the screen
    // gets just the code to show.
    emit.effect(GroceryUnknownBarcode{barcode, mayCreate ? std::optional(barcode) : std::nullopt, canCreate, canLink});
}

void GroceryLinesBloc::_tapProduct(const GroceryTapProductEvent& event, const ChequesEmit& emit) {
    using namespace grocery_helpers;
    // An empty list from the code sheet adds nothing.
    if (event.markingCodes && event.markingCodes->empty()) return;
    const auto outcome = onTapItem(emit.state(), event.product, _shared.allowNegativeBalance(), event.markingCodes);
    if (std::holds_alternative<TapRefused>(outcome)) return _shared.raise(emit, GroceryError::quantityExceeded, event.product);
    if (const auto* asking = std::get_if<TapNeedsCodes>(&outcome)) {
        emit.effect(GroceryTapCodesRequested{event.product, asking->seedCodes});
        return;
    }
    if (const auto* adding = std::get_if<TapAddsLine>(&outcome)) {
        // Sent as an event, so _addProduct() checks the cheque type and the stock again before the
        // line is added.
        add(GroceryAddProductEvent{adding->line, false, std::nullopt, adding->markingCodes});
        return;
    }
    // The last alternative is taken without a test because the three others have returned above; a
    // new kind of outcome needs a branch before this line.
    const auto& raising = std::get<TapRaisesLine>(outcome);
    // The quantity is the new total, not a step, and the sum is reset because a tap counts units.
    // The line keeps its place in the cheque, whereas _addProduct() would move it to the top.
    add(GroceryUpdateQuantityEvent{raising.chequeId, raising.lineId, raising.quantity, false, 0.0, raising.markingCodes});
}

}  // namespace marvo
