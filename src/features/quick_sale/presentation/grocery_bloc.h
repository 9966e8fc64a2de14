#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/async/serial_queue.h"
#include "core/presentation/bloc.h"
#include "features/quick_sale/domain/grocery_lookups.h"
#include "features/quick_sale/domain/grocery_price_bases.h"
#include "features/quick_sale/domain/quick_sale_orders.h"
#include "features/quick_sale/presentation/grocery_helpers.h"
#include "features/quick_sale/presentation/grocery_state.h"

namespace marvo {

class GroceryLiveSources;
class HydratedStorage;
class KeyValueStore;
class GrocerySavedState;

// What the sale page hands the quick sale: its user, shop, cashboxes and users. These win over
// what a restart brings back, and a later change of the sale page's state is sent again.
struct GrocerySaleContext {
    std::optional<UserEntity> user;
    ShopEntity shop;
    LoyaltyProgramEntity loyaltyProgram;
    std::vector<CashboxEntity> cashBoxes;
    std::vector<UserEntity> users;
    QString userId;
    bool financesEnabled = false;
    bool operator==(const GrocerySaleContext&) const = default;
};

// Events. Lines are named by their id (a product's line carries the product's id), never by a
// position: lines move to the top when added, so a position read earlier may name another line.
struct GroceryInitialEvent {};
struct GroceryCreateChequeEvent {};
struct GrocerySwitchChequeEvent { int index = 0; };
// Closes the cheque `chequeId` (its open order goes with it); the last cheque is replaced by a
// fresh one.
struct GroceryDeleteChequeEvent {
    QString chequeId;
    bool afterSale = false;
};
struct GroceryRefreshEvent {};
struct GrocerySetSaleContextEvent { GrocerySaleContext context; };
struct GroceryAddProductEvent {
    SaleOrderItemEntity line;
    bool fromBookmarked = false;
    std::optional<double> byValue;
    std::optional<std::vector<QString>> markingCodes;
};
struct GrocerySelectLineEvent { QString lineId; };
struct GrocerySelectNextLineEvent {};
struct GrocerySelectPreviousLineEvent {};
struct GroceryIncrementQuantityEvent { QString lineId; };
struct GroceryDecrementQuantityEvent { QString lineId; };
struct GroceryUpdateQuantityEvent {
    QString chequeId;
    QString lineId;
    double quantity = 0;
    bool isSumInput = false;
    std::optional<double> enteredSum;
    std::optional<std::vector<QString>> markingCodes;
};
// Asks the page to confirm deleting the selected line / to open its sheet.
struct GroceryDeleteLinePopupEvent {};
struct GroceryOpenLineSheetEvent {};
struct GroceryDeleteLineEvent {
    QString chequeId;
    QString lineId;
};
struct GrocerySetQuantityErrorEvent { QString productId; };
struct GroceryClearQuantityErrorEvent { QString productId; };
struct GroceryScreenKeyboardToggleEvent {};
// Sets or removes (type none) the cheque discount of the active cheque, within the limits.
struct GroceryChequeDiscountEvent {
    double value = 0;
    DiscountType type = DiscountType::none;
};
// The line sheet's discount or free price for one line, within the limits.
struct GroceryLineDiscountEvent {
    QString chequeId;
    QString lineId;
    double discount = 0;
    DiscountType type = DiscountType::none;
};
struct GroceryFreePriceEvent {
    QString chequeId;
    QString lineId;
    double freePrice = 0;
};
// Checks the cheque discount of `chequeId` against the limits again; one that no longer fits is removed.
struct GroceryRevalidateChequeDiscountEvent { QString chequeId; };
struct GrocerySetDiscountLimitSettingsEvent { std::optional<DiscountLimitSettings> settings; };
// Parks the active cheque.
struct GroceryPostponeEvent {
    QString comment;
    QString time;
    QString cashboxId;
    QString cashboxName;
    bool showCheque = true;
};
// Opens a postponed order (isPostpone) or a draft in a cheque.
struct GroceryRestoreOrderEvent {
    OrderEntity order;
    bool isPostpone = true;
};
// Opens a return cheque for lines of `order` (each with the quantity to return as measurementValue).
struct GroceryCreateReturnEvent {
    std::vector<OrderItemEntity> returnItems;
    OrderEntity order;
    std::map<QString, std::vector<QString>> labels;
    bool hasCashboxEpos = false;
};
// How much of the returned line `lineId` goes back; 0 removes it.
struct GroceryReturnQuantityEvent {
    QString chequeId;
    QString lineId;
    double quantity = 0;
};
// A tap on a product tile (the grid, an opened category, the search results): adds the product
// or raises its line. `markingCodes` are the codes the cashier entered when they were asked for.
struct GroceryTapProductEvent {
    SaleProductEntity product;
    std::optional<std::vector<QString>> markingCodes;
};
// A scanned or typed code; a blank one looks nothing up.
struct GroceryAddByBarcodeEvent { QString barcode; };
// A hardware key (Qt::Key) from the application's key stream.
struct GroceryKeyEvent { int key = 0; };
// Whether a sheet, dialog or other layer covers the quick sale.
struct GrocerySetLayerOpenEvent { bool open = false; };
struct GrocerySearchProductEvent { QString query; };
struct GrocerySetFlagsEvent {
    bool gs1Enabled = false;
    bool multipleBarcodesEnabled = false;
};
struct GrocerySetGs1EnabledEvent { bool gs1Enabled = false; };
struct GrocerySetMultipleBarcodesEnabledEvent { bool multipleBarcodesEnabled = false; };
// The back office can be reached again: favourites refused earlier go back for delivery, then the
// grid is read through the server.
struct GroceryConnectedEvent {};
struct GrocerySearchClientEvent { QString query; };
struct GrocerySubmitClientSearchEvent { QString query; };
struct GroceryAddClientEvent { CustomerEntity client; };
struct GroceryRemoveClientEvent { QString chequeId; };
struct GroceryGetPaymentTypesEvent { QString cashboxId; };
struct GrocerySelectPaymentTypeEvent { int index = 0; };
struct GrocerySaveNoteEvent { QString note; };
struct GroceryWholeSaleToggleEvent {};
// Reloads the favourites grid: from the stored rows first when none is loaded, then through the server.
struct GroceryLoadFavouritesEvent {};
struct GroceryAddFavouriteEvent { SaleProductEntity product; };
struct GroceryApplyFavouritesEditEvent {
    std::vector<GroceryFavorite> favorites;
    std::set<QString> deletableKeys;
};
struct GroceryOpenFavoriteCategoryEvent { GroceryCategoryEntity category; };
struct GroceryCloseFavoriteCategoryEvent {};
// Waits 300 ms; a newer one replaces it.
struct GrocerySearchCategoryEvent { QString query; };
// Brings the categories from the back office, then searches the shown query again.
struct GroceryRefreshCategoriesEvent {};
struct GrocerySetPermissionsEvent { std::map<QString, PermissionEntity> permissions; };
struct GroceryRemoveChequeDiscountEvent {};
// A whole cheque worked out outside a handler (the live-order check), put back by its id.
struct GroceryReplaceChequeEvent {
    QString oldChequeId;
    GroceryChequeEntity cheque;
};
struct GroceryRaiseErrorEvent { GroceryError error; };
// The fiscal-module flag of the company's integrations, as its stream delivers it.
struct GrocerySetEposEnabledEvent { bool eposEnabled = false; };

// The quick-sale controller: several open cheques, each backed by one open local order, kept
// across restarts; lines share the shop's stock across cheques.
class GroceryBloc : public Bloc<GroceryState, GroceryEffect> {
public:
    // `storage` may be null (nothing saved).
    GroceryBloc(QuickSaleOrders& orders, GroceryPriceBases& priceBases, GroceryLookups& lookups,
                CompanyBookmarkRepository& favourites, KeyValueStore& settings, HydratedStorage* storage,
                GrocerySaleContext context,
                TimerSource& timers = TimerSource::instance());
    ~GroceryBloc() override;

    // The active cheque (or cheque `chequeId`) written into its order for payment or postponing
    // (its order made again when a plain sale's order vanished). Nothing on failure, told as
    // orderCannotUpdate.
    QCoro::Task<std::optional<SaleOrderEntity>> currentOrder(QString cashboxId, QString cashboxName,
                                                             std::optional<QString> chequeId = std::nullopt);

    // Follows `live` until the controller closes: permissions, flags, discount limits, keys, the
    // layer state and the connection become events; the product settings and categories are
    // synchronised through it.
    void follow(GroceryLiveSources& live);

    // The cart-line sheet's answer for line `lineId` of cheque `chequeId`: its free price or
    // discount first, then its quantity. A line gone meanwhile takes neither.
    void applyProductSheetResult(const ProductSheetResponse& result, const QString& chequeId, const QString& lineId);

    // The product's active stock in the current shop now; none when the catalogue holds no such
    // product or it cannot be read (logged).
    QCoro::Task<std::optional<double>> currentStock(QString productId);

    // How many times the saved state was written.
    [[nodiscard]] int savedStateWrites() const;
    [[nodiscard]] int runningHandlers() const { return _running; }

private:
    QCoro::Task<> _init(Emit emit);
    QCoro::Task<> _createCheque(Emit emit);
    QCoro::Task<> _deleteCheque(GroceryDeleteChequeEvent event, Emit emit);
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
    void registerChequeHandlers();
    void registerLineHandlers();
    void registerPaymentHandlers();
    void registerDiscountHandlers();
    void registerReturnHandlers();
    void registerLookupHandlers();
    void registerClientHandlers();
    void registerFavouriteHandlers();
    void registerCategoryHandlers();
    void registerTapHandlers();
    void registerLiveHandlers();
    QCoro::Task<> _refreshProductSettings();
    void sendAnalytics(const char* event, const char* subEvent);
    void _tapProduct(const GroceryTapProductEvent& event, const Emit& emit);
    // A favourite product (a hot key): one unit, or what is left of it when less than one is.
    void addFavouriteToCart(const SaleProductEntity& product);
    // F1 to F12: the favourite at that position, or the opened category's product there.
    void _favouriteKey(int position, const GroceryState& state);
    QCoro::Task<> _openCategory(GroceryOpenFavoriteCategoryEvent event, Emit emit);
    QCoro::Task<> _searchCategories(GrocerySearchCategoryEvent event, Emit emit);
    QCoro::Task<> _refreshCategories(Emit emit);
    QCoro::Task<> _loadFavourites(Emit emit);
    QCoro::Task<> _refreshFavourites(Emit emit);
    QCoro::Task<> _addByBarcode(GroceryAddByBarcodeEvent event, Emit emit);
    QCoro::Task<> _search(GrocerySearchProductEvent event, Emit emit);
    void _key(int key, const Emit& emit);
    void addFound(const SaleProductEntity& product, double quantity, double available);
    QCoro::Task<> _postpone(GroceryPostponeEvent event, Emit emit);
    QCoro::Task<> _restoreOrder(GroceryRestoreOrderEvent event, Emit emit);
    QCoro::Task<> _createReturn(GroceryCreateReturnEvent event, Emit emit);
    void _returnQuantity(const GroceryReturnQuantityEvent& event, const Emit& emit);
    // Puts `cheque` in place of an empty last cheque, or after the others; it becomes active.
    static void placeCheque(GroceryState& state, GroceryChequeEntity cheque);
    QCoro::Task<> _setChequeDiscount(GroceryChequeDiscountEvent event, Emit emit);
    QCoro::Task<> _setLineDiscount(GroceryLineDiscountEvent event, Emit emit);
    QCoro::Task<> _setFreePrice(GroceryFreePriceEvent event, Emit emit);
    QCoro::Task<> _revalidate(GroceryRevalidateChequeDiscountEvent event, Emit emit);
    QCoro::Task<DiscountLimitDecision> _checkChequeDiscount(GroceryChequeEntity cheque, DiscountType type, double value);
    [[nodiscard]] bool discountLimitBypassed(const GroceryState& state) const;
    [[nodiscard]] bool discountLimitEnforced(const GroceryState& state) const;
    void _notice(const Emit& emit, DiscountLimitViolation violation, QStringList names);
    // The limits' decision: a refusal is told and answers false; a cut keeps the allowed `value`
    // and the names for the notice that follows the change.
    bool takeLimitDecision(const Emit& emit, const DiscountLimitDecision& decision, double& value,
                           std::optional<QStringList>& clampedNames);
    // Asks for a re-check when the cheque carries a cheque discount.
    void revalidateIfDiscounted(const GroceryChequeEntity& cheque);
    void _raise(const Emit& emit, GroceryError error, std::optional<SaleProductEntity> product = std::nullopt);
    // Finds cheque `chequeId` in the current state, lets `change` alter it and emits the state;
    // nothing is emitted when the cheque is gone or `change` answers false. Answers whether it emitted.
    static bool withCheque(const Emit& emit, const QString& chequeId, const std::function<bool(GroceryChequeEntity&)>& change);
    QCoro::Task<CustomerEntity> customerOf(std::optional<QString> customerId, Emit emit);

    [[nodiscard]] bool allowNegativeBalance() const;
    [[nodiscard]] QString setting(const char* key) const;
    QuickSaleOrders& _orders;
    GroceryPriceBases& _priceBases;
    GroceryLookups& _lookups;
    CompanyBookmarkRepository& _favourites;
    KeyValueStore& _settings;
    GroceryLiveSources* _live = nullptr;
    std::vector<Subscription> _subscriptions;
    std::vector<std::shared_ptr<const void>> _streams;  // the streams of _subscriptions
    GrocerySavedState* _saved = nullptr;
    // Counts a handler that waits while it runs (tests wait for none to be left).
    struct Running {
        explicit Running(int& count) : n(count) { ++n; }
        ~Running() { --n; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        int& n;
    };
    SerialQueue _lineChanges;
    int _errorSequence = 0;
    int _noticeSequence = 0;
    int _running = 0;
};

}  // namespace marvo
