#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/async/serial_queue.h"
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
class GroceryDiscounts;
struct GroceryFavouriteChosen;
class GroceryReturns;

// The quick-sale controller: several open cheques, each backed by one open local order, kept
// across restarts; lines share the shop's stock across cheques.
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

    // The debts of the customer `customerId` as the local store holds them now; none for no
    // customer or when they cannot be read (logged).
    QCoro::Task<CustomerDebtEntity> customerDebt(QString customerId);

    // Follows `live` until the controller closes: the permissions, the flags, the discount limits
    // and the layer state are folded into the state as they change; keys become events; the
    // product settings are synchronised through it.
    void follow(GroceryLiveSources& live);
    // Takes each later context of the sale page `contexts` tells of (a new cashbox has its payment
    // types read).
    void followSaleContext(const Stream<GrocerySaleContext>& contexts);
    // Puts each favourite product `chosen` tells of into the active cheque.
    void followFavourites(const Stream<GroceryFavouriteChosen>& chosen);
    // The id of each cheque closed (paid, emptied or given up), as it closes.
    [[nodiscard]] Stream<QString> closedCheques() const { return _shared.closedCheques(); }
    // The id of each line an addition put into a cheque (or raised), as it is added.
    [[nodiscard]] Stream<QString> addedLines() const { return _shared.addedLines(); }

    // The cart-line sheet's answer for line `lineId` of cheque `chequeId`: its free price or
    // discount first, then its quantity. A line gone meanwhile takes neither.
    void applyProductSheetResult(const ProductSheetResponse& result, const QString& chequeId, const QString& lineId);

    // The product's active stock in the current shop now; none when the catalogue holds no such
    // product or it cannot be read (logged).
    QCoro::Task<std::optional<double>> currentStock(QString productId);

    // How many times the saved state was written.
    [[nodiscard]] int savedStateWrites() const;
    // Handlers still running, and states or effects still waiting for their saved form: 0 once
    // the screens have seen all the controller made.
    [[nodiscard]] int runningHandlers() const { return _shared.runningHandlers() + _feed.waiting(); }

private:
    // Each event goes to the part of its concern; the lines of the active cheque, what is looked
    // up for them and the screen's switches stay here. The favourites and the client search are
    // controllers of their own (GroceryFavouritesBloc, GroceryClientSearchBloc).
    void registerConcernHandlers();
    void registerCustomerHandlers();
    void registerLineHandlers();
    void registerLookupHandlers();
    void registerScreenHandlers();
    void _addProduct(const GroceryAddProductEvent& event, const Emit& emit);
    // Quantity changes run one after another in the order they came (_lineChanges): a raise reads
    // the product's stock first, and a change that came later must not land before it.
    QCoro::Task<> _stepQuantity(QString lineId, int step, Emit emit);
    QCoro::Task<> _applyStep(QString lineId, int step, Emit emit);
    QCoro::Task<> _updateQuantity(GroceryUpdateQuantityEvent event, Emit emit);
    QCoro::Task<> _applyQuantity(GroceryUpdateQuantityEvent event, Emit emit);
    // The stock the shop holds now of `line`'s product, when the line's quantity is held to the
    // stock (the line itself carries the figure of its first scan); none otherwise.
    QCoro::Task<std::optional<double>> stockToHold(SaleOrderItemEntity line, Emit emit);
    void _deleteLine(const GroceryDeleteLineEvent& event, const Emit& emit);
    QCoro::Task<> _refreshProductSettings();
    void _tapProduct(const GroceryTapProductEvent& event, const Emit& emit);
    QCoro::Task<> _addByBarcode(GroceryAddByBarcodeEvent event, Emit emit);
    void _key(int key, const Emit& emit);
    void addFound(const SaleProductEntity& product, double quantity, double available);
    void addFavourite(const GroceryFavouriteChosen& chosen);
    // A live source's value folded into the newest state, outside any handler.
    void fold(const std::function<void(GroceryState&)>& change);
    QCoro::Task<> _getPaymentTypes(GroceryGetPaymentTypesEvent event, Emit emit);

    TillLookups& _lookups;
    TillReferences& _references;
    KeyValueStore& _settings;
    GroceryShared _shared;
    std::unique_ptr<GroceryChequeBook> _chequeBook;
    std::unique_ptr<GroceryReturns> _returns;
    std::unique_ptr<GroceryDiscounts> _discounts;
    std::vector<Subscription> _subscriptions;
    std::vector<std::shared_ptr<const void>> _streams;  // the streams of _subscriptions
    GrocerySavedState* _saved = nullptr;
    SerialQueue _lineChanges;
    GroceryScreenFeed _feed{GroceryState{}};
    Subscription _toFeed;
    Subscription _effectsToFeed;
};

template <typename E>
void GroceryShared::send(E event) {
    _screen.add(std::move(event));
}

}  // namespace marvo
