#pragma once

#include <QDateTime>
#include <QHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/presentation/route_arguments.h"
#include "core/async/stream.h"
#include "core/presentation/page.h"
#include "features/till/public/customer_search_cubit.h"
#include "core/presentation/task_scope.h"
#include "features/sale/presentation/pages/sale_keys.h"
#include "features/sale/presentation/pages/sale_screen_services.h"
#include "features/sale/presentation/pages/sale_shift_gate_view.h"
#include "features/sale/presentation/pages/sections/sale_cart_section.h"
#include "features/sale/presentation/pages/sections/sale_customer_section.h"
#include "features/sale/presentation/pages/sections/sale_hotkey_section.h"
#include "features/sale/presentation/pages/sections/sale_receipt_section.h"
#include "features/sale/presentation/pages/sections/sale_totals_section.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_controllers.h"
#include "features/sale/public/sale_host.h"
#include "features/till/public/till_dialogs.h"
#include "features/till/public/presentation/till_checkout_bloc.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;

namespace marvo {

class CartLineWidget;
class NewSalePage;
class CustomButton;
class DiscountControls;
class ProductSearchOverlay;
class PrintReceiptCubit;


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
    // Opens the payment screen for a hand-over and answers how the payment ended. None: the
    // hand-over only goes out on handOvers() and counts as left.
    std::function<QCoro::Task<PaymentOutcome>(QWidget*, SaleHandOver, TillSaleContext)> openPayment;
    // The receipts of paid and parked sales; none: nothing is printed.
    std::shared_ptr<PrintReceiptCubit> receipts;
    // Opens the printer settings, offered with a receipt that did not print; none: not offered.
    std::function<void()> openPrinterSettings;
    // The product-card sheets a barcode the catalogue does not know is handed to (link or create);
    // a sheet left empty is not offered in the unknown-barcode dialog.
    ProductCardSheets productCards;
    // The customer form (shop id, first name to start with): the created customer, or nothing when
    // it was closed. None: no "create customer" entries.
    std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget*, QString, QString)> createCustomer;
    // The view a grocery sale ("/grocerySale") shows in place of the classic sale, made once the
    // shift lets the sale through, over the page as its host; none: the classic sale in both modes.
    std::function<QWidget*(SaleHost&)> quickSale;
};

// The page a cashier sells on: the cart with the product search and scanner input on the left,
// customer, receipt discount, note and totals on the right, and the shortcut bar. Everything it
// shows comes from the sale's controllers' states (the cart's above all); every action is an
// event to the controller that handles it (SaleControllers). Until the cash
// shift is usable it shows the shift notice instead; paying hands the order over (handOvers()).
// It hosts the grocery sale's view (SaleHost).
class NewSalePage : public Page<SaleBloc>, public SaleHost {
public:
    using Options = NewSalePageOptions;

    NewSalePage(SaleControllers controllers, SaleScreenServices& services, NewSalePageArgument argument,
                Options options = {}, QWidget* parent = nullptr);
    ~NewSalePage() override;

    // Payment hand-overs the page made (the payment screen's route).
    [[nodiscard]] Stream<SaleHandOver> handOvers() const { return _handOvers; }
    // The sale's checkout: its phase tells whether a payment is under way.
    [[nodiscard]] TillCheckoutBloc& checkout() const { return *_checkout; }
    // What the grocery sale's view asks of the page it is drawn in: its context, the cashbox
    // dialogs, the return and drafts pickers.
    [[nodiscard]] SaleHostContext saleContext() const override;
    [[nodiscard]] Stream<SaleHostContext> saleContextChanges() const override;
    [[nodiscard]] TillSaleContext paymentContext() const override;
    QCoro::Task<bool> askExitCashbox() override;
    QCoro::Task<bool> askChangeCashbox() override;
    QCoro::Task<std::optional<SaleHostReturn>> pickReturn(QWidget* over, std::optional<QString> shopId) override;
    QCoro::Task<std::optional<SaleHostDraft>> pickDraft(QWidget* over) override;
    void sendAnalytics(QString event) override;
    // The grocery sale's view, once made.
    [[nodiscard]] QWidget* quickSaleView() const { return _quickSale; }

    // Promo codes and gift cards, the cash-shift gate, the customer and sellers, returns and
    // postponing (the cart is controller()).
    [[nodiscard]] SalePromotionsBloc& promotions() const { return *_promotions; }
    [[nodiscard]] SaleShiftGateBloc& shiftGate() const { return *_shiftGate; }
    [[nodiscard]] SaleCustomerBloc& customers() const { return *_customers; }
    [[nodiscard]] SaleReturnsBloc& returns() const { return *_returns; }

    // Sale-screen shortcuts; false when the key does nothing here.
    bool handleKey(int key) { return _keys->handleKey(key); }
    [[nodiscard]] bool hotkeysEnabled() const { return _keys->hotkeysEnabled(); }

    // Views, for tests and screenshots.
    [[nodiscard]] QLineEdit* searchField() const { return _search; }
    [[nodiscard]] ProductSearchOverlay* searchOverlay() const;
    [[nodiscard]] const std::vector<CartLineWidget*>& cartLines() const;
    // The lines of a return or exchange under way, shown above the cart.
    [[nodiscard]] const std::vector<CartLineWidget*>& returnLines() const;
    [[nodiscard]] int selectedIndex() const;
    [[nodiscard]] CustomButton* payButton() const;
    [[nodiscard]] CustomButton* postponeButton() const;
    [[nodiscard]] QLineEdit* customerField() const;
    [[nodiscard]] QLabel* customerState() const;
    [[nodiscard]] QWidget* customerTile() const;
    [[nodiscard]] DiscountControls* receiptDiscount() const;
    [[nodiscard]] QLineEdit* noteField() const;
    [[nodiscard]] CustomButton* noteButton() const;
    [[nodiscard]] CustomButton* noteDelete() const;
    [[nodiscard]] QLabel* totalLabel() const;
    [[nodiscard]] QLabel* subtotalLabel() const;
    [[nodiscard]] QLabel* discountLabel() const;
    [[nodiscard]] QWidget* sellerRow() const;
    [[nodiscard]] QWidget* gateView() const { return _gate; }
    [[nodiscard]] QStackedWidget* stack() const { return _stack; }
    [[nodiscard]] QLabel* gateLabel() const { return _gate->gateText(); }
    // The shift page shown in the gate (none while the sale is shown or without a maker).
    [[nodiscard]] QWidget* shiftPage() const { return _gate->shiftPage(); }
    [[nodiscard]] CustomButton* cashboxButton() const;
    [[nodiscard]] CustomButton* postponedButton() const;
    [[nodiscard]] CustomButton* createCustomerButton() const;
    // The page's sections (tests read how often each drew).
    [[nodiscard]] SaleCartSection* cartSection() const { return _cart; }
    [[nodiscard]] SaleCustomerSection* customerSection() const { return _customer; }
    [[nodiscard]] SaleReceiptSection* receiptSection() const { return _receipt; }
    [[nodiscard]] SaleTotalsSection* totalsSection() const { return _totals; }
    [[nodiscard]] SaleHotkeySection* hotkeySection() const { return _hotkeys; }

    // Actions the views start (public for the dialogs' tests).
    QCoro::Task<> addProduct(SaleProductEntity product);
    // A product the unknown-barcode flow linked or created, with its marking codes if asked.
    void addCreatedProduct(const SaleProductEntity& product, const std::optional<QStringList>& codes);
    QCoro::Task<> cardFlowThenSearch(UnknownBarcodeFlowArgs flow);
    QCoro::Task<> editLineCodes(SaleOrderItemEntity line);
    QCoro::Task<> openLineDiscount(SaleOrderItemEntity line);
    QCoro::Task<> openPostpone();
    QCoro::Task<> restorePostponed();
    QCoro::Task<> startReturn();
    QCoro::Task<> openChangeCashbox();
    QCoro::Task<> openExitCashbox();
    QCoro::Task<> openHotkeySheet();
    QCoro::Task<> addSeller();
    QCoro::Task<> removeSeller(UserEntity seller);
    void scan(const QString& code);
    void pay(bool quickCash);
    void selectCustomer(const CustomerEntity& customer);
    // The payment screen chose a customer (a debt's debtor) or removed the one it was given.
    void takeCustomerFromPayment(const CustomerEntity& customer);
    QCoro::Task<> createCustomer(QString firstName);

protected:
    void render(const SaleState& state) override;
    void onEffect(const SaleEffect& effect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The payment screen over the page, for the checkout.
    QCoro::Task<PaymentOutcome> openPayment(SaleHandOver handOver, TillSaleContext sale);
    void onCheckoutEffect(const TillCheckoutEffect& effect);
    // The keys read the page's views and start its actions.
    friend class SaleKeys;

    QWidget* buildSale();
    QWidget* buildCart();
    QWidget* buildRight();
    // A code the catalogue does not know: the dialog that makes or links a card for it.
    void offerProductCard(const QString& barcode);
    // The controller takes a picked return with its lines' marking codes: the cart starts anew
    // with the return, its customer and the customer's debt.
    void holdReturn(const SaleReturnPick& picked, const std::map<QString, std::vector<QString>>& codes);
    // What each section shows of the state.
    [[nodiscard]] SaleCartSlice cartOf(const SaleState& state) const;
    [[nodiscard]] SaleCustomerSlice customerOf(const SaleState& state) const;
    [[nodiscard]] SaleReceiptSlice receiptOf(const SaleState& state) const;
    [[nodiscard]] SaleTotalsSlice totalsOf(const SaleState& state) const;
    void openSearch();
    void focusSearch() { _keys->focusSearch(); }
    void setQuantity(const SaleOrderItemEntity& line, double value);
    void deleteLine(const SaleOrderItemEntity& line);
    void deleteReturnLine(const QString& productId, const QString& lineId);
    QCoro::Task<> confirmClearCart();
    QCoro::Task<> sameBarcodeChoice(std::vector<SaleProductEntity> products, bool wholesale);
    QCoro::Task<> searchCustomers(QString query, bool submitted);
    void notify(const QString& message, bool error, std::optional<int> width = std::nullopt);
    [[nodiscard]] QString currency() const;
    [[nodiscard]] std::vector<double> quickDiscounts(const SaleState& state) const;
    [[nodiscard]] bool somethingToPay(const SaleState& state) const;
    // A request on the order runs (a cart action or a gift card's).
    [[nodiscard]] bool orderBusy(const SaleState& state) const;

    SaleScreenServices& _services;
    NewSalePageArgument _argument;
    Options _options;
    std::shared_ptr<SaleBloc> _bloc;
    // They change the cart's state: declared after it, they go before it.
    std::shared_ptr<SaleCustomerBloc> _customers;
    std::shared_ptr<SaleReturnsBloc> _returns;
    Stream<SaleHandOver> _handOvers;
    std::shared_ptr<TillCheckoutBloc> _checkout;
    Subscription _checkoutEffects;
    std::optional<QString> _postponeReceipt;  // the parked order whose receipt the cashier asked for
    QString _lastGateReason;

    QStackedWidget* _stack;
    SaleShiftGateView* _gate = nullptr;
    QWidget* _quickSale = nullptr;
    SaleCartSection* _cart = nullptr;
    SaleCustomerSection* _customer = nullptr;
    SaleReceiptSection* _receipt = nullptr;
    SaleTotalsSection* _totals = nullptr;
    SaleHotkeySection* _hotkeys = nullptr;
    QLineEdit* _search = nullptr;  // the cart section's product search
    QPointer<ProductSearchOverlay> _overlay;
    QTimer* _searchPause = nullptr;
    std::unique_ptr<SaleKeys> _keys;
    int _shownView = -1;  // the stack's page drawn last
    std::shared_ptr<CustomerSearchCubit> _customerSearch;  // the search under the customer field
    Subscription _customerSearchWatch;
    std::shared_ptr<SalePromotionsBloc> _promotions;
    Subscription _promotionsWatch;
    Subscription _promotionsEffects;
    std::shared_ptr<SaleShiftGateBloc> _shiftGate;
    Subscription _shiftGateEffects;
    TaskScope _tasks;  // the work the page started; it ends with the page
};

}  // namespace marvo
