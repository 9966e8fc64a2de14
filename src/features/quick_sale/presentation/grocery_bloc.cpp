#include "features/quick_sale/presentation/grocery_bloc.h"

#include <algorithm>
#include <cmath>

#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/domain/sum_input_unit.h"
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

GroceryChequeEntity freshCheque(const SaleOrderEntity& order) {
    GroceryChequeEntity cheque;
    cheque.chequeId = order.orderId.value_or(QString());
    cheque.chequeNumber = order.orderNumber.value_or(QString());
    return cheque;
}

}  // namespace

GroceryBloc::GroceryBloc(QuickSaleOrders& orders, GroceryPriceBases& priceBases, GroceryLookups& lookups,
                         CompanyBookmarkRepository& favourites, KeyValueStore& settings, HydratedStorage* storage,
                         GrocerySaleContext context, TimerSource& timers)
    : Bloc(initialState(context, settings), timers),
      _orders(orders),
      _priceBases(priceBases),
      _lookups(lookups),
      _favourites(favourites),
      _settings(settings) {
    on<GroceryInitialEvent>([this](GroceryInitialEvent, Emit emit) { return _init(std::move(emit)); });
    on<GroceryCreateChequeEvent>([this](GroceryCreateChequeEvent, Emit emit) { return _createCheque(std::move(emit)); });
    registerChequeHandlers();
    registerLineHandlers();
    registerDiscountHandlers();
    registerReturnHandlers();
    registerLookupHandlers();
    registerClientHandlers();
    registerPaymentHandlers();
    registerFavouriteHandlers();
    registerCategoryHandlers();
    registerTapHandlers();
    registerLiveHandlers();

    if (storage) {
        auto saved = std::make_unique<GrocerySavedState>(*storage, state(), [&settings] {
            return settings.getBool(QStringLiteral("wholesale")).value_or(false);
        });
        _saved = saved.get();
        hydrate(std::move(saved));
    }
}

GroceryBloc::~GroceryBloc() = default;

// Cheques: switching, deleting, refreshing, the sale context and settings of the screen.
void GroceryBloc::registerChequeHandlers() {
    on<GrocerySwitchChequeEvent>([this](GrocerySwitchChequeEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        if (e.index < 0 || e.index >= static_cast<int>(next.cheques.size())) {
            Log::w(QStringLiteral("GroceryBloc: no cheque at %1 to switch to").arg(e.index));
            co_return;
        }
        next.activeChequeIndex = e.index;
        next.selectedItemIndex = 0;
        emit(std::move(next));
    });
    on<GroceryDeleteChequeEvent>(
        [this](GroceryDeleteChequeEvent e, Emit emit) { return _deleteCheque(std::move(e), std::move(emit)); });
    on<GroceryRefreshEvent>([](GroceryRefreshEvent, Emit emit) -> QCoro::Task<> {
        const auto& current = emit.state();
        GroceryState next;
        next.user = current.user;
        next.shop = current.shop;
        next.loyaltyProgram = current.loyaltyProgram;
        next.cashBoxes = current.cashBoxes;
        next.users = current.users;
        next.financesEnabled = current.financesEnabled;
        next.eposEnabled = current.eposEnabled;
        next.showScreenKeyboard = true;
        emit(std::move(next));
        co_return;
    });
    on<GrocerySetSaleContextEvent>([](GrocerySetSaleContextEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.user = e.context.user;
        next.shop = e.context.shop;
        next.loyaltyProgram = e.context.loyaltyProgram;
        next.cashBoxes = e.context.cashBoxes;
        next.users = e.context.users;
        next.userId = e.context.userId;
        next.financesEnabled = e.context.financesEnabled;
        emit(std::move(next));
        co_return;
    });
    on<GroceryReplaceChequeEvent>([](GroceryReplaceChequeEvent e, Emit emit) -> QCoro::Task<> {
        withCheque(emit, e.oldChequeId, [&](GroceryChequeEntity& cheque) {
            cheque = std::move(e.cheque);
            return true;
        });
        co_return;
    });
    on<GrocerySetEposEnabledEvent>([](GrocerySetEposEnabledEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.eposEnabled = e.eposEnabled;
        emit(std::move(next));
        co_return;
    });
    on<GroceryRaiseErrorEvent>([this](GroceryRaiseErrorEvent e, Emit emit) -> QCoro::Task<> {
        _raise(emit, e.error);
        co_return;
    });
    on<GroceryScreenKeyboardToggleEvent>([this](GroceryScreenKeyboardToggleEvent, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.showScreenKeyboard = !next.showScreenKeyboard;
        const bool shown = next.showScreenKeyboard;
        emit(std::move(next));
        startDetached(_settings.setBool(QStringLiteral("showScreenKeyboard"), shown),
                      QStringLiteral("GroceryBloc: saving the screen keyboard setting"));
        co_return;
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

bool GroceryBloc::allowNegativeBalance() const {
    return _settings.getBool(QStringLiteral("allowNegativeBalance")).value_or(false);
}

QString GroceryBloc::setting(const char* key) const { return _settings.get(QString::fromLatin1(key)).value_or(QString()); }

void GroceryBloc::_raise(const Emit& emit, GroceryError error, std::optional<SaleProductEntity> product) {
    emit.effect(GroceryErrorRaised{error, ++_errorSequence, std::move(product)});
}

QCoro::Task<> GroceryBloc::_init(Emit emit) {
    ++_running;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{_running};
    if (_live) startDetached(_refreshProductSettings(), QStringLiteral("GroceryBloc: product settings refresh"));
    const auto restored = emit.state().cheques;
    std::vector<GroceryChequeEntity> kept;
    for (const auto& cheque : restored) {
        auto checking = attempt(_orders.chequeOrder(cheque.chequeId));
        const Attempt<QuickSaleOrders::ChequeOrder> order = co_await emit.guard(std::move(checking));
        if (order.failure) {
            Log::e(QStringLiteral("GroceryBloc: checking the cheques' orders failed"), order.failure);
            co_return;
        }
        switch (*order.value) {
        case QuickSaleOrders::ChequeOrder::open:
            kept.push_back(cheque);
            break;
        case QuickSaleOrders::ChequeOrder::gone:
            Log::w(QStringLiteral("GrocceryBloc: dropping cheque %1 — its order %2 is gone")
                       .arg(cheque.chequeNumber, cheque.chequeId));
            break;
        case QuickSaleOrders::ChequeOrder::paid:
            // The program stopped after the payment was stored and before the closed cheque was:
            // the sale is done, and a line added to it would rewrite what was paid.
            Log::w(QStringLiteral("GrocceryBloc: dropping cheque %1 — its order %2 is already paid")
                       .arg(cheque.chequeNumber, cheque.chequeId));
            break;
        }
    }
    auto next = emit.state();
    next.cheques = kept;
    next.activeChequeIndex = 0;
    next.selectedItemIndex = 0;
    emit(std::move(next));
    if (kept.empty()) add(GroceryCreateChequeEvent{});
}

QCoro::Task<> GroceryBloc::_createCheque(Emit emit) {
    ++_running;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{_running};
    const auto& cheques = emit.state().cheques;
    if (!cheques.empty() && cheques.back().isEmptyCart()) {
        auto next = emit.state();
        next.activeChequeIndex = static_cast<int>(cheques.size()) - 1;
        next.selectedItemIndex = 0;
        emit(std::move(next));
        co_return;
    }
    const QString cashboxId = emit.state().user ? emit.state().user->currentCashboxId : QString();
    auto creating = attempt(_orders.createOrder(cashboxId, setting("historyId"), setting("currentShopId")));
    const Attempt<SaleOrderEntity> created = co_await emit.guard(std::move(creating));
    if (created.failure) {
        Log::e(QStringLiteral("GroceryBloc: creating the cheque's order failed"), created.failure);
        _raise(emit, GroceryError::orderCannotCreate);
        co_return;
    }
    auto next = emit.state();
    next.cheques.push_back(freshCheque(*created.value));
    next.activeChequeIndex = static_cast<int>(next.cheques.size()) - 1;
    next.selectedItemIndex = 0;
    emit(std::move(next));
}

QCoro::Task<> GroceryBloc::_deleteCheque(GroceryDeleteChequeEvent event, Emit emit) {
    ++_running;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{_running};
    if (!emit.state().chequeIndexOf(event.chequeId)) {
        Log::w(QStringLiteral("GroceryBloc: no cheque %1 to delete").arg(event.chequeId));
        co_return;
    }
    // A restored draft is the cashier's saved work: its order stays when the cheque closes.
    const bool ownOrder = !emit.state().cheques[*emit.state().chequeIndexOf(event.chequeId)].isDraft;
    if (emit.state().cheques.size() == 1) {
        const auto& user = emit.state().user;
        auto creating = attempt(_orders.createOrder(user ? user->currentCashboxId : QString(), setting("historyId"),
                                                    user ? user->currentShopId.value_or(QString()) : QString()));
        const Attempt<SaleOrderEntity> created = co_await emit.guard(std::move(creating));
        if (created.failure) {
            Log::e(QStringLiteral("GroceryBloc: creating the cheque's order failed"), created.failure);
            _raise(emit, GroceryError::orderCannotCreate);
            co_return;
        }
        auto next = emit.state();
        const auto index = next.chequeIndexOf(event.chequeId);
        if (!index) co_return;  // gone meanwhile
        next.cheques.erase(next.cheques.begin() + static_cast<std::ptrdiff_t>(*index));
        next.cheques.push_back(freshCheque(*created.value));
        next.activeChequeIndex = static_cast<int>(next.cheques.size()) - 1;
        next.selectedItemIndex = 0;
        emit(std::move(next));
    } else {
        auto next = emit.state();
        const int index = static_cast<int>(*next.chequeIndexOf(event.chequeId));
        next.cheques.erase(next.cheques.begin() + index);
        if (index <= next.activeChequeIndex) next.activeChequeIndex = std::max(0, next.activeChequeIndex - 1);
        next.selectedItemIndex = 0;
        emit(std::move(next));
    }
    // A completed sale changes which products sold last.
    if (event.afterSale) _favourites.invalidateLastSoldCache();
    add(GroceryLoadFavouritesEvent{});
    // The cheque's open order goes with it; a paid or postponed one stays.
    if (!ownOrder) co_return;
    auto deleting = attempt(_orders.deleteOpenOrder(event.chequeId));
    const Attempt<void> deleted = co_await emit.guard(std::move(deleting));
    if (deleted.failure) Log::e(QStringLiteral("GroceryBloc: deleting the open order of a closed cheque failed"), deleted.failure);
}

void GroceryBloc::_addProduct(const GroceryAddProductEvent& event, const Emit& emit) {
    const auto& state = emit.state();
    const auto* cheque = state.activeCheque();
    if (!cheque || !event.line.product) return;
    if (cheque->saleType == ChequeSaleType::postponeSale) return _raise(emit, GroceryError::postponeCannotEdit);
    if (cheque->saleType != ChequeSaleType::sale && !cheque->canExchange) {
        return _raise(emit, cheque->parentFullyPaidByMarvoPay ? GroceryError::marvoPayExchangeNotAllowed
                                                               : GroceryError::cannotExchange);
    }
    const SaleProductEntity& product = *event.line.product;
    const QString lineId = event.line.id.value_or(QString());
    const auto existingIndex = cheque->lineIndexOf(lineId);
    const bool negativeAllowed = allowNegativeBalance();
    const double available = grocery_stock::availableAfterCart(state.cheques, product);
    // The stock rule of isStockExceeded, on the count just taken.
    if (!grocery_stock::isUnlimited(product) && !negativeAllowed && available <= 0) {
        _raise(emit, GroceryError::quantityExceeded, product);
        if (event.fromBookmarked && product.id && !product.id->isEmpty()) add(GrocerySetQuantityErrorEvent{*product.id});
        return;
    }

    const std::vector<QString> seedCodes =
        existingIndex ? cheque->items[*existingIndex].markingCodes.value_or(std::vector<QString>{}) : std::vector<QString>{};
    const bool codesGiven = event.markingCodes && !event.markingCodes->empty();
    const bool addAtOnce = (!state.eposEnabled && seedCodes.empty()) || !product.isMarked.value_or(false) || codesGiven;
    if (!addAtOnce) {
        const QString unit = product.measurementUnit ? product.measurementUnit->shortName.value_or(QString()) : QString();
        if (sum_input_unit::isScalableUnit(unit)) return _raise(emit, GroceryError::markingNotSupportedForScalable);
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
                _raise(emit, GroceryError::quantityExceeded, product);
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
    next.searchItems.clear();
    const bool discounted = target.discountType != DiscountType::none;
    const QString chequeId = target.chequeId;
    emit(std::move(next));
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
    if (cheque.saleType == ChequeSaleType::postponeSale) return _raise(emit, GroceryError::postponeCannotEdit);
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

QCoro::Task<std::optional<SaleOrderEntity>> GroceryBloc::currentOrder(QString cashboxId, QString cashboxName,
                                                                      std::optional<QString> chequeId) {
    auto emit = emitter();
    try {
        const auto named = chequeId ? emit.state().chequeIndexOf(*chequeId) : std::nullopt;
        if (chequeId && !named) co_return std::nullopt;
        const auto* active = named ? &emit.state().cheques[*named] : emit.state().activeCheque();
        if (!active) co_return std::nullopt;
        GroceryChequeEntity cheque = *active;
        auto checking = _orders.orderExists(cheque.chequeId);
        const bool exists = co_await emit.guard(std::move(checking));
        if (!exists) {
            const bool plainSale = cheque.saleType == ChequeSaleType::sale && cheque.returnItems.empty() && !cheque.isDraft;
            if (!plainSale) {
                Log::w(QStringLiteral("GrocceryBloc: the order %1 of %2 cheque %3 is gone and cannot be re-created")
                           .arg(cheque.chequeId, QString::fromLatin1(enumName(cheque.saleType)), cheque.chequeNumber));
                add(GroceryRaiseErrorEvent{GroceryError::orderCannotUpdate});
                co_return std::nullopt;
            }
            Log::w(QStringLiteral("GrocceryBloc: the order %1 of cheque %2 is gone — re-creating it")
                       .arg(cheque.chequeId, cheque.chequeNumber));
            const auto& user = emit.state().user;
            auto creating = _orders.createOrder(user ? user->currentCashboxId : QString(), setting("historyId"),
                                                setting("currentShopId"));
            const SaleOrderEntity created = co_await emit.guard(std::move(creating));
            const QString oldId = cheque.chequeId;
            ChequeChange repoint;
            repoint.chequeId = created.orderId.value_or(QString());
            repoint.chequeNumber = created.orderNumber.value_or(QString());
            repoint.updateDiscount = false;
            cheque = applyChequeChange(cheque, std::move(repoint));
            add(GroceryReplaceChequeEvent{oldId, cheque});
        }
        std::vector<SaleOrderItemEntity> lines;
        auto priced = [](SaleOrderItemEntity line) {
            if (line.freePrice.value_or(false) && line.freePriceValue) line.price = line.freePriceValue;
            line.freePrice = line.freePrice.value_or(false);
            return line;
        };
        for (const auto& line : cheque.items) lines.push_back(priced(line));
        for (const auto& line : cheque.returnItems) lines.push_back(priced(line));

        SaleOrderEntity order;
        order.orderId = cheque.chequeId;
        order.orderNumber = cheque.chequeNumber;
        if (cheque.saleType == ChequeSaleType::postponeSale) {
            order.orderType = QStringLiteral("POSTPONE");
        } else if (!cheque.returnItems.empty()) {
            order.orderType = cheque.items.empty() ? QStringLiteral("RETURN") : QStringLiteral("EXCHANGE");
        } else {
            order.orderType = QStringLiteral("SALE");
        }
        order.discountUnit = cheque.discountType == DiscountType::percent  ? QStringLiteral("PERCENTAGE")
                             : cheque.discountType == DiscountType::amount ? QStringLiteral("CURRENCY")
                                                                           : QString();
        order.discountValue = cheque.discountValue;
        order.customer = cheque.customer;
        order.customerId = cheque.customer.id;
        order.totalPrice = Num(grocery_totals::chequeTotal(cheque) - grocery_totals::returnItemsTotal(cheque));
        order.comment = cheque.note;
        auto writing = _orders.updateOrder(order, setting("historyId"), cashboxId, cashboxName, std::move(lines),
                                           setting("currentShopId"), setting("currentShopName"));
        SaleOrderEntity written = co_await emit.guard(std::move(writing));
        co_return written;
    } catch (const HandlerEnded&) {
        co_return std::nullopt;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("currentOrder error"), e);
        add(GroceryRaiseErrorEvent{GroceryError::orderCannotUpdate});
        co_return std::nullopt;
    }
}

}  // namespace marvo
