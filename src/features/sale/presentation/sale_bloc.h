#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "core/utils/num.h"
#include "features/till/public/sale_reference_entities.h"
#include "features/sale/presentation/sale_effect.h"
#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/sale_state.h"

namespace marvo {

class KeyValueStore;
class LocalStorage;
class SaleShiftGate;
class TillLookups;
class TillOrders;
class TillReferences;
class TillShift;
class TimerSource;
struct AddItemRequest;
struct ChangedReturnLines;

// A failure the controller reports besides the state (its error output): logged, and offered to
// whoever watches the controller (the application's state observer, tests).
struct SaleControllerError {
    QString where;
    std::exception_ptr error;
};

// The sale screen's controller: the cart, discounts, sellers and customer, returns and exchange,
// postponing, the cash-shift gate and quick cash payment, driven by SaleEvent values; what the
// screen does once goes out as SaleEffect values. One per sale page; closed when the page goes.
class SaleBloc : public Bloc<SaleState, SaleEffect> {
public:
    // The scales integration: weighed-goods barcodes are looked up only while it is active.
    static constexpr auto kScalesApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";
    static constexpr std::chrono::seconds kCompanyRefreshLimit{3};
    // The transport's own answer limit: a product-settings refresh never waits longer.
    static constexpr std::chrono::seconds kProductSettingsRefreshLimit{30};
    static constexpr qint64 kSellerColourCount = 4;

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
    [[nodiscard]] double returnableDebtAmount() const { return _returnableDebtAmount; }
    [[nodiscard]] double calculatePriceItems() const;
    [[nodiscard]] double calculatePriceReturnItems() const;
    [[nodiscard]] static double calculateTotalPriceReturnItems(const std::vector<SaleOrderItemEntity>& lines);

    [[nodiscard]] static std::optional<PaymentTypeEntity> resolveCashPaymentType(
        const std::vector<PaymentTypeEntity>& types);

    [[nodiscard]] Stream<SaleControllerError> errors() const { return _errors; }
    // The session's references the controller follows (the screen sends its analytics events there too).
    [[nodiscard]] TillReferences& references() const { return _references; }
    // Handlers started and not yet finished.
    [[nodiscard]] int runningHandlers() const { return *_running; }
    // Done once no write of the cart (line, quantity, discount, customer, seller, note, return
    // line) is running: what the state shows of the order is then what the store holds.
    QCoro::Task<> cartWritesSettled();
    [[nodiscard]] const QHash<QString, Num>& availableAmounts() const { return _availableAmounts; }
    [[nodiscard]] const QHash<QString, QString>& awaitedAnswers() const { return _awaitedAnswers; }

private:
    using Emit = Emitter<SaleState, SaleEffect>;

    // One change of a product's line, from the cart (absolute quantity) or a scan (an amount
    // added to the stored line inside the write, so quick scans of one product each count).
    struct LineChange {
        QString productId;
        double quantity = 0;
        bool addToLine = false;
        double availableAmount = 0;
        std::optional<bool> isMarked;
        std::optional<bool> freePrice;
        std::optional<double> price;
        bool sortByLastAdd = false;
        std::optional<std::vector<QString>> codes;
    };

    // Registers every handler, one function per concern (each in the concern's file).
    void registerHandlers();
    void registerCartHandlers();
    void registerDiscountHandlers();
    void registerShiftHandlers();
    void registerCustomerHandlers();
    void registerReturnHandlers();
    void registerReferenceHandlers();
    void registerPromotionHandlers();
    // Registers a handler whose runs are counted in runningHandlers().
    template <typename E, typename F>
    void handle(F handler, EventMode mode = EventMode::concurrent) {
        on<E>(
            [this, handler](E event, Emit emit) {
                return tracked(_running, handler(std::move(event), std::move(emit)));
            },
            mode);
    }
    static QCoro::Task<> tracked(std::shared_ptr<int> running, QCoro::Task<> handler);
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
    QCoro::Task<> onSetComment(SetCommentEvent event, Emit emit);
    void report(const QString& where, std::exception_ptr error);
    // Inside a catch: a handler that no longer counts ends here quietly (HandlerEnded).
    static void stopIfEnded(const Emit& emit);
    // A tracked step failed: offered on the error output, its text shown.
    void noteFailure(const QString& where, const std::exception_ptr& error, SaleState& next);
    // Inside a catch: reports the error, marks `status` failed and shows the error's text.
    void fail(Emit& emit, const QString& where, RequestStatus SaleState::*status);
    // A cart action failed: the state says so and the cashier reads `message` once.
    static void actionFailed(const Emit& emit, SaleState next, const QString& message);
    [[nodiscard]] QString orderId() const;
    [[nodiscard]] QString shopId() const;
    [[nodiscard]] bool settingsBool(const char* key, bool fallback) const;
    [[nodiscard]] static SaleOrderEntity mergeOrder(SaleOrderEntity base, const SaleOrderEntity& written);

    // Cart and scanning.
    QCoro::Task<> onAddByBarcode(AddByBarcode event, Emit emit);
    QCoro::Task<> onAddItem(AddItemEvent event, Emit emit);
    QCoro::Task<> addLine(LineChange change, Emit emit);
    // The price a line is written at: a free price checked against the limits (cut, or refused
    // with the cashier told and nothing answered), and the notice to show once it is written.
    struct LinePrice {
        std::optional<double> price;
        std::optional<DiscountLimitNotice> notice;
        bool freePrice = false;
    };
    QCoro::Task<std::optional<LinePrice>> checkedLinePrice(QString productId, LinePrice asked, Emit emit);
    // The write of `change` (all but the order id): its seller, price and wholesale choice.
    [[nodiscard]] AddItemRequest lineRequest(const LineChange& change, const LinePrice& priced, bool allowNegative,
                                             const SaleState& current) const;
    // The written order into the state; the receipt discount is dropped or applied again.
    QCoro::Task<> showWrittenLine(SaleOrderEntity written, LinePrice priced, Emit emit);
    // Inside a catch: a line that could not be written (stock, a paid order, anything else).
    void lineWriteFailed(Emit& emit);
    // A scan: the lookups of the code, then the line it gives (or what the screen asks instead).
    struct BarcodeMatches;
    QCoro::Task<BarcodeMatches> lookUpBarcode(QString code, Emit emit);
    [[nodiscard]] LineChange lineFromMatch(const std::optional<SaleOrderItemEntity>& item, double added,
                                           const std::vector<SaleProductEntity>& candidates) const;
    std::optional<LineChange> singleMatchLine(const BarcodeMatches& matches, const Emit& emit);
    QCoro::Task<std::optional<LineChange>> lineFromAnyBarcode(QString code, QString shop, Emit emit);
    // Done once the sale has an order (or its creation failed).
    QCoro::Task<> untilAnOrderExists();
    QCoro::Task<> onCreateOrder(CreateOrderEvent event, Emit emit);

    // Discounts.
    QCoro::Task<DiscountLimitDecision> checkItemDiscount(QString productId, QString unit, double value);
    QCoro::Task<DiscountLimitDecision> checkChequeDiscount(QString unit, double value);
    QCoro::Task<DiscountLimitDecision> checkFreePrice(QString productId, double price);
    [[nodiscard]] bool limitsBypassed() const;
    [[nodiscard]] bool limitsEnforced() const;
    DiscountLimitNotice newNotice(DiscountLimitViolation violation, const QStringList& names);
    QCoro::Task<> onSetDiscount(SetDiscountEvent event, Emit emit);
    QCoro::Task<> setTotalDiscount(SetTotalDiscountEvent event, Emit emit);

    // The cash-shift gate (sale_shift_gate.h) works on this controller's state and services.
    friend class SaleShiftGate;
    QCoro::Task<> onGetCashBoxes(GetCashBoxesEvent event, Emit emit);

    // Payment types.
    QCoro::Task<> onGetSalePaymentTypes(GetSalePaymentTypesEvent event, Emit emit);
    QCoro::Task<> onPrefetchMarvoPayShops(Emit emit);

    // Sellers and customer.
    QCoro::Task<> onChangeSeller(ChangeSellerEvent event, Emit emit);
    QCoro::Task<> onSetCustomer(SetCustomerEvent event, Emit emit);
    QCoro::Task<> onRemoveCustomer(Emit emit);
    QCoro::Task<> onGetCustomer(GetCustomerEvent event, Emit emit);
    QCoro::Task<> onGetCustomerDebt(GetCustomerDebtEvent event, Emit emit);
    QCoro::Task<> onClearItems(ClearItemsEvent event, Emit emit);
    void onClearState(const Emit& emit);

    // Returns and postponing.
    QCoro::Task<> onReturnOrder(ReturnOrderEvent event, Emit emit);
    QCoro::Task<> onPutReturnItem(PutReturnItemEvent event, Emit emit);
    [[nodiscard]] bool canExchangeReturnItems(const std::vector<SaleOrderItemEntity>& lines, const OrderEntity& parent);
    QCoro::Task<> onCreatePostpone(CreatePostponeEvent event, Emit emit);
    QCoro::Task<> onSetPostponeOrder(SetPostponeOrder event, Emit emit);
    // `current` with the stored order in the cart: its lines, customer and sellers.
    [[nodiscard]] SaleState withStoredOrder(SaleState current, const OrderEntity& stored,
                                            const std::optional<CustomerEntity>& customer) const;

    // Settings and reference data.
    QCoro::Task<> onSetShop(SetShopEvent event, Emit emit);
    // The given settings into the state, and what follows from their change.
    void onSetSettings(const SetSaleSettingsEvent& event, const Emit& emit);

    // Promo codes and gift cards.
    QCoro::Task<> onPromoCode(QString code, bool adding, Emit emit);
    QCoro::Task<> onSearchGiftCard(SearchGiftCardEvent event, Emit emit);
    QCoro::Task<> onRemoveGiftCard(RemoveGiftCardEvent event, Emit emit);

    TillLookups& _lookups;
    TillOrders& _orders;
    TillReferences& _references;
    TillShift& _shift;
    LocalStorage& _storage;
    KeyValueStore& _settings;
    TimerSource& _timers;
    bool _isGrocerySale;
    qint64 _noticeSequence = 0;
    QHash<QString, Num> _availableAmounts;
    QHash<QString, QString> _awaitedAnswers;
    std::optional<QString> _paymentTypesCashboxId;
    double _returnableDebtAmount = 0;
    std::vector<Subscription> _subscriptions;
    std::vector<std::shared_ptr<const void>> _streams;  // the streams of _subscriptions
    Stream<SaleControllerError> _errors;
    std::shared_ptr<int> _running = std::make_shared<int>(0);
    std::shared_ptr<CartWrites> _cartWrites = std::make_shared<CartWrites>();
    std::unique_ptr<SaleShiftGate> _shiftGate;
};

}  // namespace marvo
