/*
 * Changes the quick sale's state through registered event handlers and through values folded in
 * from live sources. Work on whole cheques goes to the cheque book, while the customer, the note,
 * the payment types and the switches are handled here by copying the newest state, changing the
 * copy and emitting it. Emitted states and effects reach the screen feed with the number of the
 * write they wait for, and the saved state reports finished numbers back to the feed. The live
 * sources have to be followed before the initial event is handled, or that event starts no refresh
 * of the product settings.
 */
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
#include "features/quick_sale/presentation/grocery_saved_state.h"
#include "shared/domain/payment_type_ids.h"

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
    // A switch that was never stored reads as off, here and for wholesale below.
    state.showScreenKeyboard = settings.getBool(QStringLiteral("showScreenKeyboard")).value_or(false);
    state.wholeSaleEnabled = settings.getBool(QStringLiteral("wholesale")).value_or(false);
    state.showCheque = true;
    return state;
}

// The active cheque takes `client` (an empty one: none).
void setClient(const GroceryEmit& emit, const CustomerEntity& client) {
    // The pointer leads into the emitter's current state, not into the copy made below, so it has
    // to be used up before the new state is emitted.
    const auto* cheque = emit.state().activeCheque();
    if (!cheque) return;
    auto next = emit.state();
    ChequeChange change;
    change.customer = client;
    next.cheques[static_cast<std::size_t>(next.activeChequeIndex)] = applyChequeChange(*cheque, std::move(change));
    // The line selection goes back to the first position with a change of customer; saving a note,
    // by contrast, leaves it alone.
    next.selectedItemIndex = 0;
    emit(std::move(next));
}

// Never offered for quick payment.
bool excluded(const std::optional<QString>& type) {
    // A missing type id equals neither constant, so a payment type without an id is not excluded
    // by this test.
    return type == QLatin1String(kHiddenSystemPaymentTypeA) || type == QLatin1String(kHiddenSystemPaymentTypeB);
}
// The comparison is case-sensitive, so an id spelled in capitals would not count as a card; a
// missing id does not either.
bool card(const std::optional<QString>& type) {
    return type == u"a0ed9cff-9576-432f-849b-7bbcc2fed641" || type == u"f0ed9cff-9576-432f-849b-7bbcc2fed646";
}

// Keeps the order of the input, because the selected payment index is a position in this result.
// Missing flags count as false: a type with no active flag is left out, one with no "don't show"
// flag may stay. Given an inactive cash type, an active cash type and an active type that is
// neither cash nor card, the result holds just the second.
std::vector<PaymentTypeEntity> quickPaymentTypes(const std::vector<PaymentTypeEntity>& types) {
    std::vector<PaymentTypeEntity> out;
    for (const auto& t : types) {
        if (excluded(t.paymentTypeId) || t.dontShowInMakePayment.value_or(false) || !t.isActive.value_or(false)) continue;
        if (t.isCashPaymentType.value_or(false) || card(t.paymentTypeId)) out.push_back(t);
    }
    return out;
}

}  // namespace

// The cheque book is handed a reference to the shared part, which therefore has to be declared
// before it in the class: members are built in that order and destroyed in reverse.
GroceryBloc::GroceryBloc(TillOrders& orders, TillLookups& lookups, TillReferences& references,
                         CompanyBookmarkRepository& favourites, KeyValueStore& settings, HydratedStorage* storage,
                         GrocerySaleContext context, TimerSource& timers)
    : Bloc(initialState(context, settings), timers),
      _references(references),
      _settings(settings),
      _shared(*this, settings),
      _chequeBook(std::make_unique<GroceryChequeBook>(orders, lookups, references, favourites, _shared)) {
    registerChequeBookHandlers();
    registerCustomerHandlers();
    registerScreenHandlers();

    if (storage) {
        // The wholesale setting is passed as a function, so it is read from the settings when it
        // is asked for instead of being fixed at this moment.
        auto saved = std::make_unique<GrocerySavedState>(*storage, latestState(), [&settings] {
            return settings.getBool(QStringLiteral("wholesale")).value_or(false);
        });
        // Ownership moves into hydrate() on the next line; the raw pointer is taken first and
        // stays for flushing, counting writes and asking for the wanted number.
        _saved = saved.get();
        hydrate(std::move(saved));
        _saved->setOnStored([this](quint64 number) { _feed.stored(number); });
    }
    // The restored state is what the storage holds: shown from the start.
    _feed = GroceryScreenFeed(Bloc::state());
    // Asked anew for every state and effect, so each is tied to the write wanted at that moment.
    // Without storage the number is 0 and nothing is held back. The listeners are attached after
    // the feed has been replaced with one that starts from the restored state.
    const auto heldBy = [this] { return _saved ? _saved->wanted() : quint64{0}; };
    _toFeed = Bloc::stream().listen([this, heldBy](const GroceryState& next) { _feed.state(next, heldBy()); });
    _effectsToFeed = Bloc::listenEffects([this, heldBy](const GroceryEffect& effect) { _feed.effect(effect, heldBy()); });
}

GroceryBloc::~GroceryBloc() {
    // A running handler may keep the saved state alive after the controller: it tells nobody.
    if (!_saved) return;
    // The callback captures this controller, so it is cleared before the flush; a write finishing
    // now or later then cannot reach a feed that is being destroyed.
    _saved->setOnStored({});
    _saved->flush();
}

// The base is closed first and the flush comes after it, so the last form is written once the
// controller has stopped. The stored callback stays set here, unlike in the destructor.
void GroceryBloc::close() {
    Bloc::close();
    if (_saved) _saved->flush();
}

// The cheque book: making, switching, closing, parking and opening cheques.
void GroceryBloc::registerChequeBookHandlers() {
    on<GroceryInitialEvent>([this](GroceryInitialEvent, Emit emit) {
        // Started detached, so restoring the cheques does not wait for the synchronisation and a
        // failed one cannot stop it.
        if (_shared.live()) startDetached(_refreshProductSettings(), QStringLiteral("GroceryBloc: product settings refresh"));
        return _chequeBook->restore(std::move(emit));
    });
    on<GroceryCreateChequeEvent>([this](GroceryCreateChequeEvent, Emit emit) { return _chequeBook->create(std::move(emit)); });
    // Switching, resetting and replacing finish without waiting, so these handlers are coroutines
    // merely to fit the handler signature; the others return the cheque book's own task.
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
}

// The customer of the active cheque (the client section finds one; see GroceryClientSearchBloc).
void GroceryBloc::registerCustomerHandlers() {
    on<GroceryAddClientEvent>([](GroceryAddClientEvent e, Emit emit) -> QCoro::Task<> {
        setClient(emit, e.client);
        co_return;
    });
    on<GroceryRemoveClientEvent>([](GroceryRemoveClientEvent e, Emit emit) -> QCoro::Task<> {
        const auto index = emit.state().chequeIndexOf(e.chequeId);
        // The event names its cheque, and the customer goes only if that cheque is still the
        // active one. With the cheque at index 1 active, a removal meant for the one at index 0
        // changes nothing, and neither does an unknown id.
        if (!index || static_cast<int>(*index) != emit.state().activeChequeIndex) co_return;
        setClient(emit, CustomerEntity{});
    });
}

int GroceryBloc::savedStateWrites() const { return _saved ? _saved->writes() : 0; }

QCoro::Task<bool> GroceryBloc::openSaleCheque(GroceryEmit emit) { return _chequeBook->openSaleCheque(std::move(emit)); }

QCoro::Task<std::optional<SaleOrderEntity>> GroceryBloc::currentOrder(QString cashboxId, QString cashboxName,
                                                                      std::optional<QString> chequeId) {
    // This is called from outside a handler, so the controller's own emitter is passed, where
    // openSaleCheque() gets the emitter of the handler that asks.
    return _chequeBook->currentOrder(emitter(), std::move(cashboxId), std::move(cashboxName), std::move(chequeId));
}

QCoro::Task<CustomerDebtEntity> GroceryBloc::customerDebt(QString customerId) {
    return _chequeBook->customerDebt(std::move(customerId));
}

void GroceryBloc::follow(GroceryLiveSources& live) {
    // The address is stored, not a copy, so the sources have to live as long as the controller may
    // still use them.
    _shared.setLive(&live);
    // A stream delivers only while someone holds it: the controller keeps each one it listens to.
    auto keep = [this](auto stream, auto... handlers) {
        // Subscribed before the stream is moved into shared storage. The streams carry different
        // value types, so they are kept as untyped shared pointers, which still destroy each one
        // as its real type.
        _subscriptions.push_back(stream.listen(std::move(handlers)...));
        _streams.push_back(std::make_shared<decltype(stream)>(std::move(stream)));
    };
    // What the sources tell is folded into the state as it comes; no event stands for it.
    keep(live.layerOpen(), [this](bool open) { fold([open](GroceryState& s) { s.layerOpen = open; }); });
    keep(live.permissions(), [this](const std::map<QString, PermissionEntity>& permissions) {
        // Capturing by reference is enough, because fold() applies the change before it returns.
        fold([&permissions](GroceryState& s) { s.permissions = permissions; });
    });
    keep(live.gs1Enabled(), [this](bool on) { fold([on](GroceryState& s) { s.gs1Enabled = on; }); });
    keep(live.multipleBarcodesEnabled(), [this](bool on) { fold([on](GroceryState& s) { s.multipleBarcodesEnabled = on; }); });
    keep(live.eposEnabled(), [this](bool on) { fold([on](GroceryState& s) { s.eposEnabled = on; }); });
}

void GroceryBloc::fold(const std::function<void(GroceryState&)>& change) {
    if (isClosed()) return;
    // Starts from the newest state, not the one shown to the screens. If a flag arrives while a
    // cheque edit is still being saved, building on the shown state would drop that edit.
    auto next = latestState();
    change(next);
    emit(std::move(next));
}

void GroceryBloc::followSaleContext(const Stream<GrocerySaleContext>& contexts) {
    // Only the subscription is kept here, not the stream, so the caller has to hold the stream for
    // contexts to go on arriving.
    _subscriptions.push_back(contexts.listen([this](const GrocerySaleContext& context) {
        if (!isClosed()) _chequeBook->setSaleContext(context, emitter());
    }));
}

QCoro::Task<> GroceryBloc::_refreshProductSettings() {
    auto* live = _shared.live();
    // With no live sources, or offline, the refresh ends quietly and nothing is logged.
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


// The screen's switches, the payment types offered and the note of the active cheque.
void GroceryBloc::registerScreenHandlers() {
    on<GroceryScreenKeyboardToggleEvent>([this](GroceryScreenKeyboardToggleEvent, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.showScreenKeyboard = !next.showScreenKeyboard;
        // Copied out before the state is moved away, since the setting is stored afterwards.
        const bool shown = next.showScreenKeyboard;
        emit(std::move(next));
        // The keyboard switches at once and the setting is stored in the background, so a failed
        // write does not undo the switch. The wholesale switch works the other way round.
        startDetached(_settings.setBool(QStringLiteral("showScreenKeyboard"), shown),
                      QStringLiteral("GroceryBloc: saving the screen keyboard setting"));
        co_return;
    });
    on<GroceryGetPaymentTypesEvent>(
        [this](GroceryGetPaymentTypesEvent e, Emit emit) { return _getPaymentTypes(std::move(e), std::move(emit)); });
    on<GrocerySelectPaymentTypeEvent>([](GrocerySelectPaymentTypeEvent e, Emit emit) -> QCoro::Task<> {
        // The chosen position of the quick-payment list; one outside it changes nothing.
        if (e.index < 0 || e.index >= static_cast<int>(emit.state().optionalPaymentTypes.size())) {
            Log::w(QStringLiteral("GroceryBloc: no payment type at %1 to choose").arg(e.index));
            co_return;
        }
        auto next = emit.state();
        next.selectedPaymentIndex = e.index;
        emit(std::move(next));
    });
    on<GrocerySaveNoteEvent>([](GrocerySaveNoteEvent e, Emit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        if (!cheque) co_return;
        auto next = emit.state();
        ChequeChange change;
        change.note = e.note;
        next.cheques[static_cast<std::size_t>(next.activeChequeIndex)] = applyChequeChange(*cheque, std::move(change));
        emit(std::move(next));
    });
    on<GroceryWholeSaleToggleEvent>([this](GroceryWholeSaleToggleEvent, Emit emit) -> QCoro::Task<> {
        // Held until the coroutine ends, and so across the wait for the settings as well.
        const auto running = _shared.running();
        const bool wholesale = !emit.state().wholeSaleEnabled;
        // The setting is stored before the state changes: when storing fails, the state keeps the
        // old value and still agrees with the setting.
        auto storing = attempt(_settings.setBool(QStringLiteral("wholesale"), wholesale));
        const Attempt<void> stored = co_await emit.guard(std::move(storing));
        if (stored.failure) {
            Log::e(QStringLiteral("GroceryBloc: storing the wholesale setting failed"), stored.failure);
            co_return;
        }
        // The state is copied after the wait, not before it, because other handlers may have run
        // meanwhile; an earlier copy would undo, say, a line they added.
        auto next = emit.state();
        next.wholeSaleEnabled = wholesale;
        emit(std::move(next));
    });
}

QCoro::Task<> GroceryBloc::_getPaymentTypes(GroceryGetPaymentTypesEvent event, Emit emit) {
    const auto running = _shared.running();
    auto loading = attempt(_references.getCompanyPaymentTypes(event.cashboxId));
    const Attempt<std::vector<PaymentTypeEntity>> types = co_await emit.guard(std::move(loading));
    if (types.failure) {
        Log::e(QStringLiteral("GroceryBloc: loading the payment types failed"), types.failure);
        // On failure the lists loaded earlier and the selection stay as they were, and the error
        // is raised for the screens.
        _shared.raise(emit, GroceryError::paymentTypesCannotFetch);
        co_return;
    }
    auto next = emit.state();
    next.paymentTypes = *types.value;
    next.optionalPaymentTypes = quickPaymentTypes(*types.value);
    // Both lists are replaced together, so an old position may no longer exist: index 2 of three
    // types would lie outside a new list of one. The index is 0 even when no type is offered, so a
    // reader has to check the list before using it.
    next.selectedPaymentIndex = 0;
    emit(std::move(next));
}


}  // namespace marvo
