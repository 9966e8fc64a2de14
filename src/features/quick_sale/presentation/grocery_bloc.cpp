#include "features/quick_sale/presentation/grocery_bloc.h"

#include <algorithm>
#include <cmath>

#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/domain/sum_input_unit.h"
#include "features/quick_sale/presentation/grocery_cheque_book.h"
#include "features/quick_sale/presentation/grocery_discounts.h"
#include "features/quick_sale/presentation/grocery_favourites.h"
#include "features/quick_sale/presentation/grocery_returns.h"
#include "features/quick_sale/presentation/grocery_saved_state.h"

namespace marvo {

namespace {

GroceryState initialState(const GrocerySaleContext& context, const KeyValueStore& settings) {
    GroceryState state;
    state.user = context.user;
    state.shop = context.shop;
    state.loyaltyProgram = context.loyaltyProgram;
    state.cashBoxes = context.cashBoxes;
    state.users = context.users;
    state.userId = context.userId;
    state.financesEnabled = context.financesEnabled;
    state.showScreenKeyboard = settings.getBool(QStringLiteral("showScreenKeyboard")).value_or(false);
    state.wholeSaleEnabled = settings.getBool(QStringLiteral("wholesale")).value_or(false);
    state.showCheque = true;
    return state;
}

// The active cheque takes `client` (an empty one: none).
void setClient(const GroceryEmit& emit, const CustomerEntity& client) {
    const auto* cheque = emit.state().activeCheque();
    if (!cheque) return;
    auto next = emit.state();
    ChequeChange change;
    change.customer = client;
    next.cheques[static_cast<std::size_t>(next.activeChequeIndex)] = applyChequeChange(*cheque, std::move(change));
    next.selectedItemIndex = 0;
    emit(std::move(next));
}

}  // namespace

GroceryBloc::GroceryBloc(TillOrders& orders, TillLookups& lookups, TillReferences& references,
                         CompanyBookmarkRepository& favourites, KeyValueStore& settings, HydratedStorage* storage,
                         GrocerySaleContext context, TimerSource& timers)
    : Bloc(initialState(context, settings), timers),
      _lookups(lookups),
      _references(references),
      _settings(settings),
      _shared(*this, settings),
      _chequeBook(std::make_unique<GroceryChequeBook>(orders, lookups, references, favourites, _shared)),
      _returns(std::make_unique<GroceryReturns>(orders, references, *_chequeBook, _shared)),
      _discounts(std::make_unique<GroceryDiscounts>(lookups, _shared)) {
    registerConcernHandlers();
    registerCustomerHandlers();
    registerLineHandlers();
    registerLookupHandlers();
    registerScreenHandlers();

    if (storage) {
        auto saved = std::make_unique<GrocerySavedState>(*storage, latestState(), [&settings] {
            return settings.getBool(QStringLiteral("wholesale")).value_or(false);
        });
        _saved = saved.get();
        hydrate(std::move(saved));
        _saved->setOnStored([this](quint64 number) { _feed.stored(number); });
    }
    // The restored state is what the storage holds: shown from the start.
    _feed = GroceryScreenFeed(Bloc::state());
    const auto heldBy = [this] { return _saved ? _saved->wanted() : quint64{0}; };
    _toFeed = Bloc::stream().listen([this, heldBy](const GroceryState& next) { _feed.state(next, heldBy()); });
    _effectsToFeed = Bloc::listenEffects([this, heldBy](const GroceryEffect& effect) { _feed.effect(effect, heldBy()); });
}

GroceryBloc::~GroceryBloc() {
    // A running handler may keep the saved state alive after the controller: it tells nobody.
    if (!_saved) return;
    _saved->setOnStored({});
    _saved->flush();
}

void GroceryBloc::close() {
    Bloc::close();
    if (_saved) _saved->flush();
}

// The events of the concerns that have a controller of their own.
void GroceryBloc::registerConcernHandlers() {
    // The cheque book.
    on<GroceryInitialEvent>([this](GroceryInitialEvent, Emit emit) {
        if (_shared.live()) startDetached(_refreshProductSettings(), QStringLiteral("GroceryBloc: product settings refresh"));
        return _chequeBook->restore(std::move(emit));
    });
    on<GroceryCreateChequeEvent>([this](GroceryCreateChequeEvent, Emit emit) { return _chequeBook->create(std::move(emit)); });
    on<GrocerySwitchChequeEvent>([this](GrocerySwitchChequeEvent e, Emit emit) -> QCoro::Task<> {
        _chequeBook->switchTo(e, emit);
        co_return;
    });
    on<GroceryDeleteChequeEvent>(
        [this](GroceryDeleteChequeEvent e, Emit emit) { return _chequeBook->remove(std::move(e), std::move(emit)); });
    on<GroceryRefreshEvent>([](GroceryRefreshEvent e, Emit emit) -> QCoro::Task<> {
        GroceryChequeBook::reset(e, emit);
        co_return;
    });
    on<GroceryReplaceChequeEvent>([](GroceryReplaceChequeEvent e, Emit emit) -> QCoro::Task<> {
        GroceryChequeBook::replace(std::move(e), emit);
        co_return;
    });
    on<GroceryPostponeEvent>([this](GroceryPostponeEvent e, Emit emit) { return _chequeBook->postpone(std::move(e), std::move(emit)); });
    on<GroceryRestoreOrderEvent>(
        [this](GroceryRestoreOrderEvent e, Emit emit) { return _chequeBook->restoreOrder(std::move(e), std::move(emit)); });

    // Returns.
    on<GroceryCreateReturnEvent>(
        [this](GroceryCreateReturnEvent e, Emit emit) { return _returns->createReturn(std::move(e), std::move(emit)); });
    on<GroceryReturnQuantityEvent>(
        [this](GroceryReturnQuantityEvent e, Emit emit) { return _returns->setQuantity(std::move(e), std::move(emit)); });

    // Discounts.
    on<GroceryChequeDiscountEvent>(
        [this](GroceryChequeDiscountEvent e, Emit emit) { return _discounts->setChequeDiscount(e, std::move(emit)); },
        EventMode::restartable);
    on<GroceryLineDiscountEvent>(
        [this](GroceryLineDiscountEvent e, Emit emit) { return _discounts->setLineDiscount(std::move(e), std::move(emit)); },
        EventMode::restartable);
    on<GroceryFreePriceEvent>(
        [this](GroceryFreePriceEvent e, Emit emit) { return _discounts->setFreePrice(std::move(e), std::move(emit)); },
        EventMode::restartable);
    on<GroceryRevalidateChequeDiscountEvent>([this](GroceryRevalidateChequeDiscountEvent e, Emit emit) {
        return _discounts->revalidate(std::move(e), std::move(emit));
    });
    on<GroceryRemoveChequeDiscountEvent>([this](GroceryRemoveChequeDiscountEvent, Emit emit) -> QCoro::Task<> {
        _discounts->removeChequeDiscount(emit);
        co_return;
    });
}

// The customer of the active cheque (the client section finds one; see GroceryClientSearchBloc).
void GroceryBloc::registerCustomerHandlers() {
    on<GroceryAddClientEvent>([](GroceryAddClientEvent e, Emit emit) -> QCoro::Task<> {
        setClient(emit, e.client);
        co_return;
    });
    on<GroceryRemoveClientEvent>([](GroceryRemoveClientEvent e, Emit emit) -> QCoro::Task<> {
        const auto index = emit.state().chequeIndexOf(e.chequeId);
        if (!index || static_cast<int>(*index) != emit.state().activeChequeIndex) co_return;
        setClient(emit, CustomerEntity{});
    });
}

// Lines of the active cheque: adding, choosing, quantities and deleting.
void GroceryBloc::registerLineHandlers() {
    on<GroceryAddProductEvent>([this](GroceryAddProductEvent e, Emit emit) -> QCoro::Task<> {
        _addProduct(e, emit);
        co_return;
    });
    on<GrocerySelectLineEvent>([](GrocerySelectLineEvent e, Emit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        if (!cheque) co_return;
        const auto index = cheque->lineIndexOf(e.lineId);
        if (!index) co_return;
        auto next = emit.state();
        next.selectedItemIndex = static_cast<int>(*index);
        emit(std::move(next));
    });
    on<GrocerySelectNextLineEvent>([](GrocerySelectNextLineEvent, Emit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        if (!cheque || emit.state().selectedItemIndex + 1 >= static_cast<int>(cheque->items.size())) co_return;
        auto next = emit.state();
        ++next.selectedItemIndex;
        emit(std::move(next));
    });
    on<GrocerySelectPreviousLineEvent>([](GrocerySelectPreviousLineEvent, Emit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        if (!cheque || cheque->items.empty() || emit.state().selectedItemIndex - 1 < 0) co_return;
        auto next = emit.state();
        --next.selectedItemIndex;
        emit(std::move(next));
    });
    on<GroceryIncrementQuantityEvent>(
        [this](GroceryIncrementQuantityEvent e, Emit emit) { return _stepQuantity(std::move(e.lineId), 1, std::move(emit)); });
    on<GroceryDecrementQuantityEvent>(
        [this](GroceryDecrementQuantityEvent e, Emit emit) { return _stepQuantity(std::move(e.lineId), -1, std::move(emit)); });
    on<GroceryUpdateQuantityEvent>(
        [this](GroceryUpdateQuantityEvent e, Emit emit) { return _updateQuantity(std::move(e), std::move(emit)); });
    on<GroceryDeleteLinePopupEvent>([](GroceryDeleteLinePopupEvent, Emit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        const int selected = emit.state().selectedItemIndex;
        if (!cheque || selected < 0 || selected >= static_cast<int>(cheque->items.size())) co_return;
        emit.effect(GroceryConfirmLineDelete{cheque->chequeId, cheque->items[selected].id.value_or(QString())});
    });
    on<GroceryOpenLineSheetEvent>([](GroceryOpenLineSheetEvent, Emit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        const int selected = emit.state().selectedItemIndex;
        if (!cheque || selected < 0 || selected >= static_cast<int>(cheque->items.size())) co_return;
        emit.effect(GroceryOpenLineSheet{cheque->chequeId, cheque->items[selected].id.value_or(QString())});
    });
    on<GroceryDeleteLineEvent>([this](GroceryDeleteLineEvent e, Emit emit) -> QCoro::Task<> {
        _deleteLine(e, emit);
        co_return;
    });
    on<GrocerySetQuantityErrorEvent>([](GrocerySetQuantityErrorEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.quantityErrorProducts[e.productId] = true;
        emit(std::move(next));
        co_return;
    });
    on<GroceryClearQuantityErrorEvent>([](GroceryClearQuantityErrorEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.quantityErrorProducts.erase(e.productId);
        emit(std::move(next));
        co_return;
    });
}

int GroceryBloc::savedStateWrites() const { return _saved ? _saved->writes() : 0; }

QCoro::Task<std::optional<SaleOrderEntity>> GroceryBloc::currentOrder(QString cashboxId, QString cashboxName,
                                                                      std::optional<QString> chequeId) {
    return _chequeBook->currentOrder(emitter(), std::move(cashboxId), std::move(cashboxName), std::move(chequeId));
}

QCoro::Task<CustomerDebtEntity> GroceryBloc::customerDebt(QString customerId) {
    return _chequeBook->customerDebt(std::move(customerId));
}

void GroceryBloc::_addProduct(const GroceryAddProductEvent& event, const Emit& emit) {
    const auto& state = emit.state();
    const auto* cheque = state.activeCheque();
    if (!cheque || !event.line.product) return;
    if (cheque->saleType == ChequeSaleType::postponeSale) return _shared.raise(emit, GroceryError::postponeCannotEdit);
    if (cheque->saleType != ChequeSaleType::sale && !cheque->canExchange) {
        return _shared.raise(emit, cheque->parentFullyPaidByMarvoPay ? GroceryError::marvoPayExchangeNotAllowed
                                                               : GroceryError::cannotExchange);
    }
    const SaleProductEntity& product = *event.line.product;
    const QString lineId = event.line.id.value_or(QString());
    const auto existingIndex = cheque->lineIndexOf(lineId);
    const bool negativeAllowed = _shared.allowNegativeBalance();
    const double available = grocery_stock::availableAfterCart(state.cheques, product);
    // The stock rule of isStockExceeded, on the count just taken.
    if (!grocery_stock::isUnlimited(product) && !negativeAllowed && available <= 0) {
        _shared.raise(emit, GroceryError::quantityExceeded, product);
        if (event.fromBookmarked && product.id && !product.id->isEmpty()) add(GrocerySetQuantityErrorEvent{*product.id});
        return;
    }

    const std::vector<QString> seedCodes =
        existingIndex ? cheque->items[*existingIndex].markingCodes.value_or(std::vector<QString>{}) : std::vector<QString>{};
    const bool codesGiven = event.markingCodes && !event.markingCodes->empty();
    const bool addAtOnce = (!state.eposEnabled && seedCodes.empty()) || !product.isMarked.value_or(false) || codesGiven;
    if (!addAtOnce) {
        const QString unit = product.measurementUnit ? product.measurementUnit->shortName.value_or(QString()) : QString();
        if (sum_input_unit::isScalableUnit(unit)) return _shared.raise(emit, GroceryError::markingNotSupportedForScalable);
        emit.effect(GroceryMarkingRequested{event.line, cheque->chequeId, seedCodes});
        return;
    }

    SaleOrderItemEntity line;
    double held = 0;
    if (existingIndex) {
        line = cheque->items[*existingIndex];
        held = valueOf(line.measurementValue);
        const double step = grocery_stock::isUnlimited(product) ? 1.0 : event.byValue.value_or(1.0);
        line.measurementValue = Num(held + step);
    } else {
        line = event.line;
        line.measurementValue = Num(event.byValue.value_or(valueOf(event.line.measurementValue)));
    }
    if (codesGiven) line.markingCodes = event.markingCodes;
    // The stock rule holds for the quantity that results, also when a weighed code brought it.
    if (!grocery_stock::isUnlimited(product) && !negativeAllowed) {
        const double most = available + held;
        const double wanted = valueOf(line.measurementValue);
        if (wanted > most + 1e-9) {
            if (event.byValue || !existingIndex) {
                _shared.raise(emit, GroceryError::quantityExceeded, product);
                return;
            }
            line.measurementValue = Num(most);  // less than one unit was left
        }
    }

    // One copy of the state; the cheque's lines are moved out of it, changed and moved back.
    auto next = state;
    auto& target = next.cheques[*next.chequeIndexOf(cheque->chequeId)];
    std::vector<SaleOrderItemEntity> lines = std::move(target.items);
    if (existingIndex) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*existingIndex));
    lines.insert(lines.begin(), std::move(line));
    ChequeChange change;
    change.items = std::move(lines);
    target = applyChequeChange(std::move(target), std::move(change));
    next.selectedItemIndex = 0;
    const bool discounted = target.discountType != DiscountType::none;
    const QString chequeId = target.chequeId;
    emit(std::move(next));
    _shared.lineAdded(lineId);
    emit.effect(GroceryProductAdded{lineId});
    if (discounted) add(GroceryRevalidateChequeDiscountEvent{chequeId});
}

void GroceryBloc::_deleteLine(const GroceryDeleteLineEvent& event, const Emit& emit) {
    const auto& state = emit.state();
    const auto chequeIndex = state.chequeIndexOf(event.chequeId);
    if (!chequeIndex) return;
    const auto& cheque = state.cheques[*chequeIndex];
    const auto index = cheque.lineIndexOf(event.lineId);
    if (!index) {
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

void GroceryBloc::follow(GroceryLiveSources& live) {
    _shared.setLive(&live);
    // A stream delivers only while someone holds it: the controller keeps each one it listens to.
    auto keep = [this](auto stream, auto... handlers) {
        _subscriptions.push_back(stream.listen(std::move(handlers)...));
        _streams.push_back(std::make_shared<decltype(stream)>(std::move(stream)));
    };
    keep(live.keys(), [this](int key) { add(GroceryKeyEvent{key}); });
    // What the sources tell is folded into the state as it comes; no event stands for it.
    keep(live.layerOpen(), [this](bool open) { fold([open](GroceryState& s) { s.layerOpen = open; }); });
    keep(live.permissions(), [this](const std::map<QString, PermissionEntity>& permissions) {
        fold([&permissions](GroceryState& s) { s.permissions = permissions; });
    });
    keep(live.gs1Enabled(), [this](bool on) { fold([on](GroceryState& s) { s.gs1Enabled = on; }); });
    keep(live.multipleBarcodesEnabled(), [this](bool on) { fold([on](GroceryState& s) { s.multipleBarcodesEnabled = on; }); });
    keep(live.eposEnabled(), [this](bool on) { fold([on](GroceryState& s) { s.eposEnabled = on; }); });
    keep(
        live.discountLimitSettings(),
        [this](const std::optional<DiscountLimitSettings>& settings) {
            if (!isClosed()) _discounts->setLimitSettings(settings, emitter());
        },
        [](const std::exception_ptr& error) { Log::e(QStringLiteral("GroceryBloc: discount limit settings stream"), LogError(error)); });
}

void GroceryBloc::fold(const std::function<void(GroceryState&)>& change) {
    if (isClosed()) return;
    auto next = latestState();
    change(next);
    emit(std::move(next));
}

void GroceryBloc::followSaleContext(const Stream<GrocerySaleContext>& contexts) {
    _subscriptions.push_back(contexts.listen([this](const GrocerySaleContext& context) {
        if (!isClosed()) _chequeBook->setSaleContext(context, emitter());
    }));
}

void GroceryBloc::followFavourites(const Stream<GroceryFavouriteChosen>& chosen) {
    _subscriptions.push_back(chosen.listen([this](const GroceryFavouriteChosen& c) { addFavourite(c); }));
}

QCoro::Task<> GroceryBloc::_refreshProductSettings() {
    auto* live = _shared.live();
    if (!live || !_shared.online()) co_return;
    const Emit emit = emitter();
    auto syncing = attempt(live->runInboundSync(QStringLiteral("productSettings")));
    const Attempt<GrocerySyncOutcome> synced = co_await emit.guard(std::move(syncing));
    // New settings reach the state through their stream; a failure is only reported.
    if (synced.failure) {
        Log::e(QStringLiteral("GroceryBloc: product settings refresh"), synced.failure);
    } else if (!synced.value->success) {
        const auto& outcome = *synced.value;
        Log::e(QStringLiteral("GroceryBloc: product settings refresh"), outcome.error ? LogError(outcome.error) : LogError(outcome.text));
    }
}


}  // namespace marvo
