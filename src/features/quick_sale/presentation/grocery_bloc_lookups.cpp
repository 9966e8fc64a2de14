/*
 * Turns scanned codes, hardware keys and typed product searches into cart events or search
 * results. Keys and found products do not change the cart here: they are added as further events,
 * whose handlers apply their own rules. A scan gathers the products for the code, prefers a
 * weighed product for a scale code, and then adds one product, offers a choice or reports the code
 * as unknown. Where a wait lies between reading and writing the state, the state is read again
 * afterwards.
 */
#include <Qt>

#include <algorithm>
#include <variant>

#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "shared/data/sale_helpers.h"

namespace marvo {

namespace {

// A permission missing from the map counts as not granted, the same as an inactive one.
bool active(const GroceryState& state, const char* permission) {
    const auto found = state.permissions.find(QString::fromLatin1(permission));
    return found != state.permissions.end() && found->second.isActive;
}

}  // namespace

void GroceryBloc::registerLookupHandlers() {
    on<GroceryAddByBarcodeEvent>(
        [this](GroceryAddByBarcodeEvent e, Emit emit) { return _addByBarcode(std::move(e), std::move(emit)); });
    on<GroceryKeyEvent>([this](GroceryKeyEvent e, Emit emit) -> QCoro::Task<> {
        _key(e.key, emit);
        co_return;
    });
    on<GrocerySetLayerOpenEvent>([](GrocerySetLayerOpenEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.layerOpen = e.open;
        emit(std::move(next));
        co_return;
    });
    // Sets both barcode flags in one emit, where the live streams set them one at a time.
    on<GrocerySetFlagsEvent>([](GrocerySetFlagsEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.gs1Enabled = e.gs1Enabled;
        next.multipleBarcodesEnabled = e.multipleBarcodesEnabled;
        emit(std::move(next));
        co_return;
    });
    on<GrocerySearchProductEvent>(
        [this](GrocerySearchProductEvent e, Emit emit) { return _search(std::move(e), std::move(emit)); },
        EventMode::restartableAfterDebounce(std::chrono::milliseconds(300)));
}

void GroceryBloc::_key(int key, const Emit& emit) {
    // Keys belong to whatever covers the cart while a sheet, dialog or layer is open.
    if (emit.state().layerOpen) return;
    const auto* cheque = emit.state().activeCheque();
    const int selected = emit.state().selectedItemIndex;
    // The id stays empty without a cheque, with a selection outside its lines or with a line that
    // has no id; the left and right keys then do nothing.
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
        // The keys only ask for the delete popup, and an empty cart does not open it.
        if (cheque && !cheque->items.empty()) add(GroceryDeleteLinePopupEvent{});
        return;
    default:
        // Function keys become positions from zero: F1 gives 0 and F12 gives 11.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12) _favouriteKey(key - Qt::Key_F1, emit.state());
        return;
    }
}

// The line is priced by the wholesale switch as it stands now. `available` is the stock the line
// starts with, which for a weighed product is the weighed quantity itself.
void GroceryBloc::addFound(const SaleProductEntity& product, double quantity, double available) {
    const auto line = grocery_stock::toCartLine(product, available, quantity, state().wholeSaleEnabled);
    add(GroceryAddProductEvent{line, true, quantity, std::nullopt});
}

QCoro::Task<> GroceryBloc::_addByBarcode(GroceryAddByBarcodeEvent event, Emit emit) {
    ++_running;
    // Lowers the count on every way out, including the early returns and an exception rethrown
    // below.
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{_running};
    const QString barcode = event.barcode;
    if (barcode.trimmed().isEmpty()) co_return;  // an Enter on an empty field is no scan
    try {
        auto finding = _lookups.productsByBarcode(barcode);
        const auto hits = co_await emit.guard(std::move(finding));
        const auto scale = SaleHelpers::getScaleInfosFromScaleBarcode(barcode);
        // Whether the scales application is on matters only for a scale code: an ordinary code
        // does not ask.
        bool scales = false;
        if (scale.isScaleBarcode) {
            auto checking = _lookups.scalesEnabled();
            scales = co_await emit.guard(std::move(checking));
        }
        const bool negativeAllowed = allowNegativeBalance();
        // Products that may be sold now: with stock, or a service or kit, or any product when
        // negative balances are allowed. Of two goods with stock 0 and 5, only the second is kept.
        std::vector<SaleProductEntity> sellable;
        for (const auto& p : hits)
            if (negativeAllowed || valueOf(p.totalActiveMeasurementValue) > 0 || grocery_stock::isService(p) || grocery_stock::isKit(p))
                sellable.push_back(p);
        // The list enters the state before the error is raised, so whoever reacts to
        // duplicateProducts finds the products to choose from.
        auto choose = [&](std::vector<SaleProductEntity> products) {
            auto next = emit.state();
            next.productsWithSameBarcode = std::move(products);
            emit(std::move(next));
            _raise(emit, GroceryError::duplicateProducts);
        };
        // If no product answers to the scale code, control falls through and the scan is treated
        // as an ordinary code.
        if (scale.isScaleBarcode && scales) {
            auto weighing = _lookups.productByScaleCode(scale.scaleCode);
            auto weighed = co_await emit.guard(std::move(weighing));
            if (weighed) {
                const double quantity = std::visit([](auto v) { return static_cast<double>(v); }, scale.quantity);
                // The weighed product may also be among the ordinary hits; it is left out here so
                // the choice does not list it twice.
                std::vector<SaleProductEntity> others;
                for (const auto& p : sellable)
                    if (p.id != weighed->id) others.push_back(p);
                if (!others.empty()) {
                    // The quantity is written into the product because the choice list carries
                    // products only, and the weight read from the code would otherwise be lost.
                    weighed->measurementValue = Num(quantity);
                    others.push_back(*weighed);
                    choose(std::move(others));
                } else {
                    // The weighed quantity serves as both amount and available stock, so a code
                    // for 1.25 makes a line of 1.25 with 1.25 available.
                    addFound(*weighed, quantity, quantity);
                }
                co_return;
            }
        }
        if (sellable.size() >= 2) co_return choose(std::move(sellable));
        // One sellable product is taken without asking, even among several hits. With stocks 0, 4
        // and 0 the second is added with quantity 1 and 4 available.
        if (sellable.size() == 1) co_return addFound(sellable[0], 1, valueOf(sellable[0].totalActiveMeasurementValue));
        // None of the hits is sellable here, so the cashier chooses among all of them.
        if (hits.size() >= 2) co_return choose(hits);
        // One hit without stock goes to the cart, whose stock rule tells the cashier.
        if (hits.size() == 1) co_return addFound(hits[0], 1, valueOf(hits[0].totalActiveMeasurementValue));
        const auto& state = emit.state();
        const bool online = _settings.getBool(QStringLiteral("internetConnection")).value_or(true);
        const bool canCreate = active(state, "product-create");
        // Linking the code to an existing product needs the edit permission, the multiple-barcodes
        // flag and a connection; creating a product needs only its permission.
        const bool canLink = active(state, "product-edit") && state.multipleBarcodesEnabled && online;
        const bool mayCreate = _lookups.quickCreateEnabled() && state.gs1Enabled && (canCreate || canLink);
        _raise(emit, GroceryError::notExistingProduct);
        // The code is always reported, but it is offered for quick creation only when mayCreate
        // holds.
        emit.effect(GroceryUnknownBarcode{barcode, mayCreate ? std::optional(barcode) : std::nullopt, canCreate, canLink});
    } catch (const HandlerEnded&) {
        throw;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("GroceryBloc: looking the code up failed"), e);
    }
}

// Emits twice around one lookup: first the query with the progress status, then the result. An
// empty query resets the search without a lookup.
QCoro::Task<> GroceryBloc::_search(GrocerySearchProductEvent event, Emit emit) {
    ++_running;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{_running};
    auto next = emit.state();
    if (event.query.isEmpty()) {
        next.searchItems.clear();
        next.searchStatus = GroceryRequestStatus::initial;
        next.searchedQuery.clear();
        emit(std::move(next));
        co_return;
    }
    next.searchStatus = GroceryRequestStatus::inProgress;
    next.searchedQuery = event.query;
    emit(std::move(next));
    auto searching = attempt(_lookups.search(100, event.query));
    const Attempt<std::pair<qint64, std::vector<SaleProductEntity>>> found = co_await emit.guard(std::move(searching));
    // A fresh copy, because the cart or other fields may have changed while the search ran.
    auto done2 = emit.state();
    if (found.failure) {
        Log::e(QStringLiteral("GroceryBloc: product search failed"), found.failure);
        // Items of an earlier query must not stand under the new one, so a failure empties the
        // list.
        done2.searchItems.clear();
    } else {
        done2.searchItems = found.value->second;
    }
    done2.searchStatus = GroceryRequestStatus::success;
    done2.searchedQuery = event.query;
    emit(std::move(done2));
}

}  // namespace marvo
