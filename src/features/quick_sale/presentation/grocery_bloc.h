#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/quick_sale/presentation/grocery_helpers.h"
#include "features/quick_sale/presentation/grocery_events.h"
#include "features/quick_sale/presentation/grocery_screen_feed.h"
#include "features/quick_sale/presentation/grocery_shared.h"
#include "features/quick_sale/presentation/grocery_state.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"

namespace marvo {

class GroceryLiveSources;
class HydratedStorage;
class KeyValueStore;
class GrocerySavedState;
class GroceryChequeBook;

// The quick sale's cheques: several open cheques, each backed by one open local order, kept
// across restarts; lines share the shop's stock across cheques. This controller owns their state;
// the lines', discounts' and returns' controllers change it from their handlers
// (GroceryChequesPart).
//
// The screens see the controller through state(), stream() and listenEffects(), which let a state
// or effect through only once the saved form that holds it is written (GroceryScreenFeed): what
// the cashier was shown survives the program being killed. The handlers, and the controller's own
// methods, work on latestState(), which also holds what is still being written.
class GroceryBloc : public Bloc<GroceryState, GroceryEffect> {
public:
    // `storage` may be null (nothing saved: every state is shown at once).
    // The till's ports are read in the current shop of `settings`.
    GroceryBloc(TillOrders& orders, TillLookups& lookups, TillReferences& references, CompanyBookmarkRepository& favourites,
                KeyValueStore& settings, HydratedStorage* storage, GrocerySaleContext context,
                TimerSource& timers = TimerSource::instance());
    ~GroceryBloc() override;

    // What the screens draw and act on: the last state whose saved form is written.
    [[nodiscard]] const GroceryState& state() const { return _feed.shown(); }
    [[nodiscard]] Stream<GroceryState> stream() const { return _feed.stream(); }
    [[nodiscard]] Subscription listenEffects(std::function<void(const GroceryEffect&)> onEffect) {
        return _feed.listenEffects(std::move(onEffect));
    }
    // The newest state, also while its saved form is still being written.
    [[nodiscard]] const GroceryState& latestState() const { return Bloc::state(); }
    // The last saved form goes to the storage before the controller stops.
    void close() override;

    // The active cheque (or cheque `chequeId`) written into its order for payment or postponing
    // (its order made again when a plain sale's order vanished). Nothing on failure, told as
    // orderCannotUpdate.
    QCoro::Task<std::optional<SaleOrderEntity>> currentOrder(QString cashboxId, QString cashboxName,
                                                             std::optional<QString> chequeId = std::nullopt);
    // Makes the active cheque one that a sale's goods go into, through `emit` (the emitter of the
    // handler that asks): the active cheque when it is a sale, else a new one (never a return, an
    // exchange or a postponed order's: those are another customer's). False when the new cheque's
    // order could not be made (told as orderCannotCreate).
    QCoro::Task<bool> openSaleCheque(GroceryEmit emit);

    // The debts of the customer `customerId` as the local store holds them now; none for no
    // customer or when they cannot be read (logged).
    QCoro::Task<CustomerDebtEntity> customerDebt(QString customerId);

    // Follows `live` until the controller closes: the permissions, the flags and the layer state
    // are folded into the state as they change; the product settings are synchronised through it.
    void follow(GroceryLiveSources& live);
    // Takes each later context of the sale page `contexts` tells of (a new cashbox has its payment
    // types read).
    void followSaleContext(const Stream<GrocerySaleContext>& contexts);
    // The id of each cheque closed (paid, emptied or given up), as it closes.
    [[nodiscard]] Stream<QString> closedCheques() const { return _shared.closedCheques(); }
    // The id of each line an addition put into a cheque (or raised), as it is added.
    [[nodiscard]] Stream<QString> addedLines() const { return _shared.addedLines(); }
    // What the controllers that change the cheques share with it (GroceryChequesPart).
    [[nodiscard]] GroceryShared& shared() { return _shared; }

    // How many times the saved state was written.
    [[nodiscard]] int savedStateWrites() const;
    // Handlers still running, and states or effects still waiting for their saved form: 0 once
    // the screens have seen all the controller made.
    [[nodiscard]] int runningHandlers() const { return _shared.runningHandlers() + _feed.waiting(); }

private:
    // The cheque book, the cheque's customer and note, the payment types offered and the screen's
    // switches; the lines, the discounts and the returns are controllers of their own
    // (GroceryLinesBloc, GroceryDiscountsBloc, GroceryReturnsBloc), as are the favourites and the
    // searches.
    void registerChequeBookHandlers();
    void registerCustomerHandlers();
    void registerScreenHandlers();
    QCoro::Task<> _refreshProductSettings();
    // A live source's value folded into the newest state, outside any handler.
    void fold(const std::function<void(GroceryState&)>& change);
    QCoro::Task<> _getPaymentTypes(GroceryGetPaymentTypesEvent event, Emit emit);

    TillReferences& _references;
    KeyValueStore& _settings;
    GroceryShared _shared;
    std::unique_ptr<GroceryChequeBook> _chequeBook;
    std::vector<Subscription> _subscriptions;
    std::vector<std::shared_ptr<const void>> _streams;  // the streams of _subscriptions
    GrocerySavedState* _saved = nullptr;
    GroceryScreenFeed _feed{GroceryState{}};
    Subscription _toFeed;
    Subscription _effectsToFeed;
};

template <typename E>
void GroceryShared::send(E event) {
    _cheques.add(std::move(event));
}

// A controller whose handlers change the cheques (the lines, the discounts, the returns). It
// keeps no state of its own: each of its handlers gets an emitter onto the cheques' state for the
// life of its own run (Emitter::onto), so a superseded or closed handler changes nothing there.
// It holds the cheques' controller, which outlives it.
class GroceryChequesPart : public Bloc<NoState> {
protected:
    explicit GroceryChequesPart(std::shared_ptr<GroceryBloc> cheques, TimerSource& timers)
        : Bloc(NoState{}, timers), _cheques(std::move(cheques)), _shared(_cheques->shared()) {}

    using ChequesEmit = GroceryEmit;
    // Registers `run(event, emitter onto the cheques)` for events of type E.
    template <typename E, typename Run>
    void onCheques(Run run, EventMode mode = EventMode::concurrent) {
        on<E>([this, run](E e, Emit own) -> QCoro::Task<> { return run(std::move(e), own.onto(*_cheques)); }, mode);
    }
    // An emitter onto the cheques for the controller's own life (a live source's value).
    [[nodiscard]] ChequesEmit chequesEmitter() const { return emitter().onto(*_cheques); }

    std::shared_ptr<GroceryBloc> _cheques;
    GroceryShared& _shared;
};

}  // namespace marvo
