#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/sale/presentation/counted_run.h"
#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "core/utils/num.h"
#include "features/till/public/sale_reference_entities.h"
#include "features/sale/presentation/sale_effect.h"
#include "features/sale/presentation/sale_promotions_bloc.h"
#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/sale_shared.h"
#include "features/sale/presentation/sale_shift_gate_bloc.h"
#include "features/sale/presentation/sale_state.h"

namespace marvo {

class KeyValueStore;
class LocalStorage;
class SaleCart;
class SaleReferences;
class TillLookups;
class TillOrders;
class TillReferences;
class TillShift;
class TimerSource;

// What the cart takes of the shift gate: the start of a sale, the gate's state as it changes (from
// `current`) and the users it loads.
struct SaleShiftGateTie {
    std::function<QCoro::Task<>(StartSaleEvent, SaleShiftGateBloc::OpenOrder)> start;
    Stream<SaleShiftGateState> states;
    SaleShiftGateState current;
    Stream<SaleUserLoaded> usersLoaded;
};

// The sale screen's cart controller: the order and its lines, discounts, the note, the start of a
// sale, payment types and quick cash payment, driven by SaleEvent values; what the screen does
// once goes out as SaleEffect values. One per sale page; closed when the page goes. It keeps the
// cart's state, the one the till saves and writes the order from, and hands each event to the part
// of its concern (SaleCart, SaleReferences), which share what SaleShared holds. The sale's other
// parts are controllers of their own, tied to it by the makers in sale_controllers.h. The customer
// and sellers (SaleCustomerBloc) and returns and postponing (SaleReturnsBloc) change the cart's
// state from their handlers, and their order writes count with the cart's (countCartWrite).
// Promo codes and gift cards (SalePromotionsBloc) hand their writes on the order to the cart
// (takePromoCodes); the cash-shift gate (SaleShiftGateBloc) runs the start of a sale and opens
// the order when it lets it, and the cart's state shows what the gate's shows (takeShiftGate).
class SaleBloc : public Bloc<SaleState, SaleEffect> {
public:
    // The scales integration: weighed-goods barcodes are looked up only while it is active.
    static constexpr auto kScalesApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";
    static constexpr std::chrono::seconds kCompanyRefreshLimit{3};
    // The transport's own answer limit: a product-settings refresh never waits longer.
    static constexpr std::chrono::seconds kProductSettingsRefreshLimit{30};
    static constexpr qint64 kSellerColourCount = SaleShared::kSellerColourCount;

    struct Inputs {
        TillLookups& lookups;
        TillOrders& orders;
        TillReferences& references;
        TillShift& shift;
        LocalStorage& storage;
        KeyValueStore& settings;
        bool financeEnabled = false;
        bool isGrocerySale = false;
        TimerSource* timers = nullptr;  // the process's timers when absent
    };

    explicit SaleBloc(Inputs inputs);
    ~SaleBloc() override;

    void watchLocalData();
    void cancelSubscriptions();
    void close() override;
    // The screen goes: an empty receipt it leaves hands its number to the next one.
    void leave();

    // Brings the product settings (discount limits) up to date; the state learns them through its
    // subscription. Bounded in time; on any failure the last settings stay and the error is reported.
    QCoro::Task<> refreshProductSettings();
    // Refreshes the company; its finances flag, or nothing when offline or on any failure.
    QCoro::Task<std::optional<bool>> refreshFinancesEnabled();

    [[nodiscard]] double cartProductsCount() const;
    // The receipt's base: every line at its catalogue unit price (not a typed free price).
    [[nodiscard]] double discountBaseSum() const;
    [[nodiscard]] static double baseUnitPrice(const SaleOrderItemEntity& line);
    QCoro::Task<OrderSyncCounts> getOrderSyncCounts();

    // Returns: the debt of the returned order still returnable, and the sums the payment screen
    // opens with (goods less what the returned lines were sold for).
    [[nodiscard]] double returnableDebtAmount() const { return _shared.returnableDebtAmount(); }
    [[nodiscard]] double calculatePriceItems() const;
    [[nodiscard]] double calculatePriceReturnItems() const;
    [[nodiscard]] static double calculateTotalPriceReturnItems(const std::vector<SaleOrderItemEntity>& lines);

    [[nodiscard]] static std::optional<PaymentTypeEntity> resolveCashPaymentType(
        const std::vector<PaymentTypeEntity>& types);

    [[nodiscard]] Stream<SaleControllerError> errors() const { return _shared.errors(); }
    [[nodiscard]] bool isGrocerySale() const { return _shared.isGrocerySale(); }
    // The session's references the controller follows (the screen sends its analytics events there too).
    [[nodiscard]] TillReferences& references() const { return _references; }
    // Handlers started and not yet finished.
    [[nodiscard]] int runningHandlers() const { return *_running; }
    // Done once no write of the cart (line, quantity, discount, customer, seller, note, return
    // line) is running: what the state shows of the order is then what the store holds.
    QCoro::Task<> cartWritesSettled();
    [[nodiscard]] const QHash<QString, Num>& availableAmounts() const { return _shared.availableAmounts(); }
    // What the promotions, customer and returns controllers write on: the order and the stock its
    // lines may take.
    [[nodiscard]] SaleOrderFacts orderFacts() const;
    // A write of the order another controller runs: counted for cartWritesSettled() until it ends.
    [[nodiscard]] QCoro::Task<> countCartWrite(QCoro::Task<> write) { return countedWrite(_cartWrites, std::move(write)); }
    // A return's lines each go no higher than `limits` says (by line id, or product id).
    void limitLines(const QHash<QString, Num>& limits);
    // The debt of the returned order still returnable (none once the sale starts over).
    void holdReturnableDebt(double amount) { _shared.setReturnableDebtAmount(amount); }
    // The order's lines and codes as a promo code left them, folded into the cart's order.
    void takePromoCodes(Stream<SalePromoCodesWritten> written);
    // What the shift gate reads of the cart when it decides.
    [[nodiscard]] SaleGateFacts gateFacts() const;
    // The shift gate's start, state and loaded users: the state's gate fields follow the gate's,
    // each as it changes there; a loaded user brings its cashbox's payment types (and, read from
    // the server, every local stream again).
    void takeShiftGate(SaleShiftGateTie gate);

private:
    using Emit = Emitter<SaleState, SaleEffect>;

    // Each event goes to the controller of its concern (sale_bloc_handlers.cpp), one function per
    // concern.
    void registerHandlers();
    void registerCartHandlers();
    void registerStartHandlers();
    void registerReferenceHandlers();
    // Registers a handler whose runs are counted in runningHandlers().
    template <typename E, typename F>
    void handle(F handler, EventMode mode = EventMode::concurrent) {
        on<E>(
            [this, handler](E event, Emit emit) {
                return sale_controller::countedRun(_running, handler(std::move(event), std::move(emit)));
            },
            mode);
    }
    // The cart writes running, and who waits for them to end.
    struct CartWrites {
        int running = 0;
        std::vector<Completer<void>> settled;
    };
    // A handler that writes the cart: counted for cartWritesSettled().
    template <typename E, typename F>
    void handleCartWrite(F handler, EventMode mode = EventMode::concurrent) {
        handle<E>(
            [this, handler](E event, Emit emit) {
                return countedWrite(_cartWrites, handler(std::move(event), std::move(emit)));
            },
            mode);
    }
    static QCoro::Task<> countedWrite(std::shared_ptr<CartWrites> writes, QCoro::Task<> handler);
    [[nodiscard]] bool settingsBool(const char* key, bool fallback) const;
    // The session's settings and reference data as their live sources tell them, folded into the
    // state (what a value leaves empty stays), and the shop of the signed-in user.
    void takeSettings(const SaleSettings& settings);
    void takeShop(ShopEntity shop);
    // The company brought up to date and its finances flag read; throws what failed.
    QCoro::Task<std::optional<bool>> readFinancesEnabled(Emit emit);
    // The start of a sale: the shift gate's steps, and the order opened when the gate lets it.
    QCoro::Task<> startSale(StartSaleEvent event, Emit emit);
    void takeGateState(const SaleShiftGateState& gate);

    TillReferences& _references;
    KeyValueStore& _settings;
    TimerSource& _timers;
    SaleShared _shared;
    std::unique_ptr<SaleCart> _cart;
    std::unique_ptr<SaleReferences> _referenceData;
    std::vector<Subscription> _subscriptions;
    std::vector<std::shared_ptr<const void>> _streams;  // the streams of _subscriptions
    Subscription _promoCodesTaken;
    Stream<SalePromoCodesWritten> _promoCodes;  // held while _promoCodesTaken listens
    std::function<QCoro::Task<>(StartSaleEvent, SaleShiftGateBloc::OpenOrder)> _startGate;
    SaleShiftGateState _gateSeen;  // the gate's state the cart's follows
    Subscription _gateStatesTaken;
    Subscription _gateUsersTaken;
    Stream<SaleShiftGateState> _gateStates;  // held while _gateStatesTaken listens
    Stream<SaleUserLoaded> _gateUsers;       // held while _gateUsersTaken listens
    std::shared_ptr<int> _running = std::make_shared<int>(0);
    std::shared_ptr<CartWrites> _cartWrites = std::make_shared<CartWrites>();
};

template <typename E>
void SaleShared::send(E event) {
    _screen.add(std::move(event));
}

}  // namespace marvo
