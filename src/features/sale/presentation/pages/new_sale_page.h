#pragma once

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/presentation/route_arguments.h"
#include "core/async/stream.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/sale/presentation/pages/sale_screen_services.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/widgets/unknown_barcode_dialog.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace marvo {

class CartLineWidget;
class CustomButton;
class CustomSwitch;
class CustomTextField;
class DiscountControls;
class ProductSearchOverlay;

// What the cash-shift gate decided, and why.
struct CashboxGate {
    QString reason;
    bool showsShiftPage = false;
};
[[nodiscard]] CashboxGate cashboxGateDecision(const SaleState& state);
[[nodiscard]] bool saleIsLoading(const SaleState& state);

// The sold order and the lines the cashier chose to take back (the return page's answer).
struct SaleReturnPick {
    OrderEntity order;
    std::vector<OrderItemEntity> lines;
};

// Where the return and postponed-orders pages look: the shop (none: every shop) and the user's
// permissions by key (true: active).
struct SalePickRequest {
    std::optional<QString> shopId;
    QHash<QString, bool> permissions;
};

// What the sale page asks of the shift page it shows in its place: the user's shop and bound
// cashbox, and where to report the shift this device joined there.
struct ShiftPageRequest {
    std::optional<QString> userShopId;
    QString userCashboxId;
    // The joined shift's history id and the cashbox it was joined on (either may be absent).
    std::function<void(std::optional<QString> historyId, std::optional<QString> cashboxId)> onShiftJoined;
};

// What the page's host gives it besides the controller.
struct NewSalePageOptions {
    // Makes the shift page shown while the gate asks for a shift; none: a notice that the shift is
    // closed. The page owns what it returns and drops it once the gate lets the sale through.
    std::function<QWidget*(ShiftPageRequest)> shiftPage;
    // Subscribes to the session's cash-shift-changed events for as long as `receiver` lives; each
    // reloads the user from the server and runs the gate again.
    std::function<void(QObject* receiver, std::function<void()> onChanged)> watchShiftChanges;
    // Picks the order and lines of a return or exchange (the return page); none: nothing.
    std::function<QCoro::Task<std::optional<SaleReturnPick>>(QWidget*, SalePickRequest)> pickReturn;
    // Picks a postponed or draft order to continue (the postponed-orders page); none: nothing.
    std::function<QCoro::Task<std::optional<SetPostponeOrder>>(QWidget*, SalePickRequest)> pickPostponedOrder;
    std::function<void()> goToSyncErrors;
    std::function<QDateTime()> now;
    std::chrono::milliseconds cashboxAnswerWait{30000};
    std::chrono::milliseconds exitTick{1000};
    // Opens the payment screen for a hand-over; "success" after a completed payment. None: the
    // hand-over only goes out on handOvers().
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, SaleHandOver, SaleState)> openPayment;
    // The product-card sheets a barcode the catalogue does not know is handed to (link or create);
    // a sheet left empty is not offered in the unknown-barcode dialog.
    ProductCardSheets productCards;
    // The customer form (shop id, first name to start with): the created customer, or nothing when
    // it was closed. None: no "create customer" entries.
    std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget*, QString, QString)> createCustomer;
};

// The page a cashier sells on: the cart with the product search and scanner input on the left,
// customer, receipt discount, note and totals on the right, and the shortcut bar. Everything it
// shows comes from the sale controller's state; every action is an event to it. Until the cash
// shift is usable it shows the shift notice instead; paying hands the order over (handOvers()).
class NewSalePage : public Page<SaleBloc> {
public:
    using Options = NewSalePageOptions;

    NewSalePage(std::shared_ptr<SaleBloc> bloc, SaleScreenServices& services, NewSalePageArgument argument,
                Options options = {}, QWidget* parent = nullptr);
    ~NewSalePage() override;

    // Payment hand-overs and receipt requests the page made (the payment screen's route).
    [[nodiscard]] Stream<SaleHandOver> handOvers() const { return _handOvers; }
    [[nodiscard]] Stream<QString> receiptRequests() const { return _receipts; }

    // Sale-screen shortcuts; false when the key does nothing here.
    bool handleKey(int key);
    [[nodiscard]] bool hotkeysEnabled() const;

    // Views, for tests and screenshots.
    [[nodiscard]] QLineEdit* searchField() const { return _search; }
    [[nodiscard]] ProductSearchOverlay* searchOverlay() const;
    [[nodiscard]] const std::vector<CartLineWidget*>& cartLines() const { return _lines; }
    // The lines of a return or exchange under way, shown above the cart.
    [[nodiscard]] const std::vector<CartLineWidget*>& returnLines() const { return _returnLines; }
    [[nodiscard]] int selectedIndex() const { return _selected; }
    [[nodiscard]] CustomButton* payButton() const { return _pay; }
    [[nodiscard]] CustomButton* postponeButton() const { return _postpone; }
    [[nodiscard]] QLineEdit* customerField() const { return _customerField; }
    [[nodiscard]] QLabel* customerState() const { return _customerState; }
    [[nodiscard]] QWidget* customerTile() const { return _customerTile; }
    [[nodiscard]] DiscountControls* receiptDiscount() const { return _discount; }
    [[nodiscard]] QLineEdit* noteField() const { return _note; }
    [[nodiscard]] CustomButton* noteButton() const { return _noteOpen; }
    [[nodiscard]] CustomButton* noteDelete() const { return _noteDelete; }
    [[nodiscard]] QLabel* totalLabel() const { return _total; }
    [[nodiscard]] QLabel* subtotalLabel() const { return _subtotal; }
    [[nodiscard]] QLabel* discountLabel() const { return _discountTotal; }
    [[nodiscard]] QWidget* sellerRow() const { return _sellers; }
    [[nodiscard]] QWidget* gateView() const { return _gate; }
    [[nodiscard]] QStackedWidget* stack() const { return _stack; }
    [[nodiscard]] QLabel* gateLabel() const { return _gateText; }
    // The shift page shown in the gate (none while the sale is shown or without a maker).
    [[nodiscard]] QWidget* shiftPage() const { return _shiftPage; }
    [[nodiscard]] CustomButton* cashboxButton() const { return _cashbox; }
    [[nodiscard]] CustomButton* postponedButton() const { return _postponed; }
    [[nodiscard]] CustomButton* createCustomerButton() const { return _customerCreate; }

    // Actions the views start (public for the dialogs' tests).
    QCoro::Task<> addProduct(SaleProductEntity product);
    // A product the unknown-barcode flow linked or created, with its marking codes if asked.
    void addCreatedProduct(const SaleProductEntity& product, const std::optional<QStringList>& codes);
    QCoro::Task<> editLineCodes(SaleOrderItemEntity line);
    QCoro::Task<> openLineDiscount(SaleOrderItemEntity line);
    QCoro::Task<> openPostpone();
    QCoro::Task<> openPayment(SaleHandOver handOver);
    QCoro::Task<> restorePostponed();
    QCoro::Task<> startReturn();
    QCoro::Task<> openChangeCashbox();
    QCoro::Task<> openExitCashbox();
    QCoro::Task<> openHotkeySheet();
    QCoro::Task<> addSeller();
    QCoro::Task<> removeSeller(UserEntity seller);
    void scan(const QString& code);
    void pay(bool quickCash);
    // The hand-over itself, once the cart's writes have settled.
    void handOverForPayment(bool quickCash);
    QCoro::Task<> payOnceWritten(bool quickCash);
    void selectCustomer(const CustomerEntity& customer);
    QCoro::Task<> createCustomer(QString firstName);

protected:
    void render(const SaleState& state) override;
    void onEffect(const SaleEffect& effect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildLeft();
    QWidget* buildRight();
    QWidget* buildHotkeyBar();
    // A code the catalogue does not know: the dialog that makes or links a card for it.
    void offerProductCard(const QString& barcode);
    void askForShiftPage();
    void showShiftPage(const SaleState& state);
    void dropShiftPage();
    void onShiftJoined(const std::optional<QString>& historyId, const std::optional<QString>& cashboxId);
    void renderCart(const SaleState& state);
    void renderReturnLines(const SaleState& state);
    void renderSellers(const SaleState& state);
    void renderRight(const SaleState& state);
    void openSearch();
    void moveSelection(int delta);
    void setQuantity(const SaleOrderItemEntity& line, double value);
    void deleteLine(const SaleOrderItemEntity& line);
    QCoro::Task<> confirmClearCart();
    QCoro::Task<> sameBarcodeChoice(std::vector<SaleProductEntity> products, bool wholesale);
    QCoro::Task<> searchCustomers(QString query, bool submitted);
    void notify(const QString& message, bool error, std::optional<int> width = std::nullopt);
    [[nodiscard]] QString currency() const;
    [[nodiscard]] std::vector<double> quickDiscounts(const SaleState& state) const;
    [[nodiscard]] bool somethingToPay(const SaleState& state) const;

    SaleScreenServices& _services;
    NewSalePageArgument _argument;
    Options _options;
    std::shared_ptr<SaleBloc> _bloc;
    Stream<SaleHandOver> _handOvers;
    Stream<QString> _receipts;
    std::optional<QString> _postponeReceipt;  // the parked order whose receipt the cashier asked for
    QString _lastGateReason;
    QString _sellersKey;
    int _selected = -1;
    QString _selectedLineId;  // the highlighted line, which keeps the highlight wherever it moves
    bool _payPending = false;  // a pay waits for the cart's writes
    bool _shiftPageAsked = false;  // the shift page is to be built after this render

    QStackedWidget* _stack;
    QWidget* _gate;
    QLabel* _gateText;
    QWidget* _gateNotice = nullptr;
    QPointer<QWidget> _shiftPage;
    QLineEdit* _search = nullptr;
    QPointer<ProductSearchOverlay> _overlay;
    QTimer* _searchPause = nullptr;
    CustomButton* _returnButton = nullptr;
    CustomButton* _postponed = nullptr;
    CustomButton* _cashbox = nullptr;
    QScrollArea* _cartScroll = nullptr;
    QLabel* _unitCount = nullptr;
    CustomButton* _clearAll = nullptr;
    CustomSwitch* _wholesale = nullptr;
    QLabel* _busy = nullptr;
    QLabel* _orderNumber = nullptr;
    QWidget* _sellers = nullptr;
    QVBoxLayout* _lineBox = nullptr;
    QWidget* _returnBlock = nullptr;
    QVBoxLayout* _returnBox = nullptr;
    std::vector<CartLineWidget*> _returnLines;
    QLabel* _emptyCart = nullptr;
    std::vector<CartLineWidget*> _lines;

    QLineEdit* _customerField = nullptr;
    CustomTextField* _customerBox = nullptr;
    QLabel* _customerState = nullptr;
    QWidget* _customerResults = nullptr;
    QWidget* _customerTile = nullptr;
    QLabel* _customerName = nullptr;
    CustomButton* _customerRemove = nullptr;
    CustomButton* _customerCreate = nullptr;
    QTimer* _customerPause = nullptr;
    quint64 _customerGeneration = 0;
    std::vector<CustomerEntity> _customerMatches;
    QWidget* _discountSection = nullptr;
    DiscountControls* _discount = nullptr;
    CustomButton* _noteOpen = nullptr;
    QWidget* _noteBox = nullptr;
    CustomButton* _noteDelete = nullptr;
    QLineEdit* _note = nullptr;
    QLabel* _subtotal = nullptr;
    QLabel* _discountTotal = nullptr;
    QLabel* _total = nullptr;
    CustomButton* _pay = nullptr;
    CustomButton* _postpone = nullptr;
    TaskScope _tasks;  // the work the page started; it ends with the page
};

}  // namespace marvo
