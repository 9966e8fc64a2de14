/*
 * Changes the quantity of one cart line, by a step or to a given value. Both ways queue their work
 * on _lineChanges, because a change waits for the product's stock and must not mix with the next
 * one. The work checks the cheque, reads the stock, finds cheque and line again by id, limits the
 * quantity and emits the new cheque. Errors about a limited step are raised after that emit, while
 * a set quantity raises them before it.
 */
#include <cmath>

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

// A line's quantity: raised or lowered a unit, or set; each change in the order it was asked for,
// against the stock its product has now.

namespace marvo {

namespace {

// Quantities entered as a count keep 6 decimals, rounded half away from zero.
double roundQuantity(double value) {
    // 0.12345678 becomes 123456.78, rounds to 123457 and returns as 0.123457.
    const double scaled = std::round(value * 1e6);
    // A value too large to scale, or one that is not a number, gives 0 instead of spreading
    // through the totals.
    return std::isfinite(scaled) ? scaled / 1e6 : 0.0;
}

// The line's own product id wins; an empty one falls back to the product's. An empty answer means
// no product is known, which the callers check for.
QString productIdOf(const SaleOrderItemEntity& line) {
    if (line.productId && !line.productId->isEmpty()) return *line.productId;
    if (line.product && line.product->id) return *line.product->id;
    return {};
}

// `line` with its product's stock, and the stock it shows, as read now (when read).
SaleOrderItemEntity holdTo(SaleOrderItemEntity line, const std::optional<double>& stock) {
    // No stock means it was not read or not needed; the line then keeps the figures it already
    // carries.
    if (!stock || !line.product) return line;
    line.product->totalActiveMeasurementValue = Num(*stock);
    line.availableMeasurementValue = Num(*stock);
    return line;
}

}  // namespace

QCoro::Task<> GroceryBloc::_stepQuantity(QString lineId, int step, Emit emit) {
    const Running running(_running);
    // The arguments are captured by value because the change may wait in the queue behind earlier
    // ones.
    auto change = [this, lineId, step, emit] { return _applyStep(lineId, step, emit); };
    auto queued = _lineChanges.run(change);
    co_await std::move(queued);
}

QCoro::Task<> GroceryBloc::_applyStep(QString lineId, int step, Emit emit) {
    const auto* cheque = emit.state().activeCheque();
    if (!cheque) co_return;
    if (cheque->saleType == ChequeSaleType::postponeSale) co_return _raise(emit, GroceryError::postponeCannotEdit);
    const auto found = cheque->lineIndexOf(lineId);
    if (!found) {
        Log::w(QStringLiteral("GroceryBloc: no line %1 to change in the active cheque").arg(lineId));
        co_return;
    }
    // Copied before the await: afterwards the pointer may be stale, and another cheque may be the
    // active one.
    const QString chequeId = cheque->chequeId;
    if (const auto& codes = cheque->items[*found].markingCodes; codes && !codes->empty()) co_return;  // each unit needs its own code
    std::optional<double> stock;
    // Lowering cannot exceed the stock, so it skips the read.
    if (step > 0) {
        auto reading = stockToHold(cheque->items[*found], emit);
        stock = co_await emit.guard(std::move(reading));
    }
    // The cheque as it is now: other changes may have landed while the stock was read.
    const auto& state = emit.state();
    // Found by id and not through the active cheque, so a step asked for before the cashier
    // switched cheques still lands where it belongs.
    const auto chequeIndex = state.chequeIndexOf(chequeId);
    if (!chequeIndex) co_return;
    const auto& now = state.cheques[*chequeIndex];
    const auto index = now.lineIndexOf(lineId);
    if (!index) co_return;
    // Codes may have been added during the wait, so the earlier check is repeated on the current
    // line.
    if (const auto& codes = now.items[*index].markingCodes; codes && !codes->empty()) co_return;
    SaleOrderItemEntity line = holdTo(now.items[*index], stock);
    const double q = valueOf(line.measurementValue);
    double wanted = q + step;
    bool refused = false;
    if (step > 0) {
        const auto most = grocery_stock::maxQuantityOf(state.cheques, line, allowNegativeBalance());
        if (most && wanted > *most + 1e-9) {
            // With 2.5 on the line and 3 at most, a step of 1 asks for 3.5 and gives 3. If the
            // stock has fallen below the line's quantity, raising it can even lower it.
            wanted = *most;
            refused = true;
        }
    } else if (wanted <= 0) {
        // A step down never empties or removes a line: 1 less 1 would be 0, so it stays 1, and 0.5
        // stays 0.5.
        wanted = q;
    }
    line.measurementValue = Num(wanted);
    // A stepped quantity no longer comes from an entered sum, so that mark and the sum are cleared
    // together.
    line.isSumInput = false;
    line.enteredSum = Num(0);
    auto lines = now.items;
    lines[*index] = line;
    auto next = state;
    ChequeChange change;
    change.items = std::move(lines);
    auto& changed = next.cheques[*chequeIndex];
    changed = applyChequeChange(now, std::move(change));
    // Copied before the state is moved into the emit, since the discount check below still needs
    // the changed cheque.
    const auto after = changed;
    emit(std::move(next));
    if (step > 0) revalidateIfDiscounted(after);
    if (refused) {
        _raise(emit, GroceryError::quantityExceeded);
        const QString productId = productIdOf(line);
        // The error is marked by product, so a line without a product id gets the general message
        // alone.
        if (!productId.isEmpty()) add(GrocerySetQuantityErrorEvent{productId});
    }
}

QCoro::Task<> GroceryBloc::_updateQuantity(GroceryUpdateQuantityEvent event, Emit emit) {
    const Running running(_running);
    auto change = [this, event, emit] { return _applyQuantity(event, emit); };
    auto queued = _lineChanges.run(change);
    co_await std::move(queued);
}

QCoro::Task<> GroceryBloc::_applyQuantity(GroceryUpdateQuantityEvent event, Emit emit) {
    {
        // The references taken in this block end with it, so none of them is used across the await
        // below.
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
            co_return _raise(emit, GroceryError::postponeCannotEdit);
    }
    // Both lookups are dereferenced unchecked because the block above has just confirmed them and
    // nothing has suspended since.
    const auto& before = emit.state().cheques[*emit.state().chequeIndexOf(event.chequeId)];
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
    const auto most = grocery_stock::maxQuantityOf(state.cheques, line, allowNegativeBalance());
    // The small margin lets binary rounding pass: 0.1 + 0.2 is slightly above 0.3 and would
    // otherwise be refused at a limit of 0.3.
    if (most && quantity > *most + 1e-9) {
        _raise(emit, GroceryError::quantityExceeded);
        // Marking codes belong to single units, so a coded quantity is refused whole; cutting it
        // down would leave more codes than units.
        if (event.markingCodes) co_return;
        quantity = *most;
    }
    // A quantity worked out from a sum keeps its full precision. For 100 at a price of 3, rounding
    // to 33.333333 would bring the total back as 99.999999.
    line.measurementValue = Num(event.isSumInput ? quantity : roundQuantity(quantity));
    // A free-price line carries its own total, which must follow the limited quantity: a price of
    // 2.5 for 4 units gives 10.
    if (line.freePrice.value_or(false)) line.totalPrice = Num(valueOf(line.freePriceValue) * quantity);
    // An event without codes leaves those already on the line.
    if (event.markingCodes) line.markingCodes = event.markingCodes;
    line.isSumInput = event.isSumInput;
    line.enteredSum = event.enteredSum ? std::optional<Num>(Num(*event.enteredSum)) : std::nullopt;
    auto lines = cheque.items;
    lines[*index] = line;
    auto next = state;
    ChequeChange change;
    change.items = std::move(lines);
    next.cheques[*chequeIndex] = applyChequeChange(cheque, std::move(change));
    const auto after = next.cheques[*chequeIndex];
    emit(std::move(next));
    revalidateIfDiscounted(after);
}

// Answers nothing when stock sets no limit: no product, an unlimited one, or negative balances
// allowed. The line is taken by value, so it stays valid while the cheque changes.
QCoro::Task<std::optional<double>> GroceryBloc::stockToHold(SaleOrderItemEntity line, Emit emit) {
    if (!line.product || grocery_stock::isUnlimited(*line.product) || allowNegativeBalance()) co_return std::nullopt;
    auto reading = currentStock(productIdOf(line));
    const std::optional<double> stock = co_await emit.guard(std::move(reading));
    co_return stock;
}

QCoro::Task<std::optional<double>> GroceryBloc::currentStock(QString productId) {
    if (productId.isEmpty()) co_return std::nullopt;
    auto reading = attempt(_lookups.currentStock(productId));
    // Awaited without a guard because stockToHold guards the whole call.
    const Attempt<std::optional<double>> read = co_await std::move(reading);
    if (read.failure) {
        Log::e(QStringLiteral("GroceryBloc: the stock of product %1 could not be read").arg(productId), read.failure);
        // A failed read does not block the sale: the caller goes on with the stock the line
        // already shows.
        co_return std::nullopt;
    }
    co_return *read.value;
}

}  // namespace marvo
