#pragma once

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/timer_source.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/till/public/parent_payment_entity.h"
#include "features/till/public/till_payment_order.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/quick_sale_controllers.h"
#include "features/quick_sale/presentation/quick_sale_action_menu.h"
#include "features/quick_sale/presentation/quick_sale_keys.h"
#include "features/quick_sale/presentation/weight_scale_cubit.h"
#include "features/till/public/presentation/till_checkout_bloc.h"
#include "shared/presentation/text_fields/number_field_notice.h"

class QLabel;
class QLineEdit;

namespace custom_keyboard {
class CustomKeyboard;
}

namespace marvo {

class CartPanel;
class MenuTile;
class ClientResults;
class CustomButton;
class FavouriteSearchPage;
class QuickDiscountRow;
class MultiOptionSwitch;
class FavouritesEditor;
class GrocerySearchField;
class ProductsPanel;
class QuickSaleKeyGate;
class KeyValueStore;
class PrintReceiptCubit;
namespace layout {
class NamedStack;
}

// What the page's host (the sale page) lends it.
struct QuickSaleHost {
    // Opens the payment screen over the widget and answers how the payment ended.
    std::function<QCoro::Task<PaymentOutcome>(QWidget*, TillPaymentOrder, TillSaleContext)> pay;
    // What the payment screen reads of the selling screen beside the cheque; none: nothing.
    std::function<TillSaleContext()> paymentContext;
    // The receipts of paid and parked cheques; none: nothing is printed.
    std::shared_ptr<PrintReceiptCubit> receipts;
    // Opens the printer settings, offered with a receipt that did not print; none: not offered.
    std::function<void()> openPrinterSettings;
    // The cashier's current cashbox: id and name.
    std::function<std::pair<QString, QString>()> cashbox;
    // The marking-code sheet for `product` seeded with `codes`; the codes, or none when closed.
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget*, SaleProductEntity, QStringList codes, bool edit)>
        markingCodes;
    // The unknown-barcode dialog, offering to create a card and to link the barcode to one as
    // allowed; `onProduct` gets the product linked or created for it.
    std::function<QCoro::Task<>(QWidget*, QString barcode, bool canCreate, bool canLink,
                                std::function<void(SaleProductEntity, std::optional<QStringList>)> onProduct)>
        unknownBarcode;
    // The checkout scale's reader and whether the line sheet offers it; none: no scale button.
    WeightScaleCubit* scale = nullptr;
    std::function<QCoro::Task<bool>()> readScaleWeight;
    // The settings the line sheet reads (discount unit, negative balances); required for the sheet.
    KeyValueStore* settings = nullptr;
    // The postpone sheet: a note, until when, whether to print; none when dismissed.
    struct Postpone {
        QString comment;
        QString time;
        bool print = true;
    };
    std::function<QCoro::Task<std::optional<Postpone>>(QWidget*)> postpone;
    // The sale screen's cashbox dialogs: change the cashbox, close the cash shift; each answers
    // whether it was done.
    std::function<QCoro::Task<bool>(QWidget*)> changeCashbox;
    std::function<QCoro::Task<bool>(QWidget*)> closeShift;
    // The sale screen's return list (limited to `shopId` when one is given) with the returned
    // lines' marking codes; the sale screen's controller knows of the return once it answers.
    // None: cancelled.
    std::function<QCoro::Task<std::optional<QuickSaleReturn>>(QWidget*, std::optional<QString> shopId)> pickReturn;
    // The sale screen's drafts and postponed orders; none when it was closed.
    std::function<QCoro::Task<std::optional<QuickSaleDraft>>(QWidget*)> pickDraft;
    // The device settings behind the menu's scale switch; none: no switch.
    std::shared_ptr<AppSettingsCubit> appSettings;
    // Makes the receipt print mode chooser of the menu; none: not offered.
    std::function<QWidget*()> printModeSetting;
    QString currency = QStringLiteral("UZS");
    QString keyboardLayout = QStringLiteral("cyrillic");
    std::function<void(QString)> keyboardLayoutChanged;
    // The customer form (shop id, first name to start with): the created customer, or nothing
    // when it was closed. None: the client section offers no creation.
    std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget*, QString, QString)> createCustomer;
    // Tells analytics of an event by its name.
    std::function<void(QString)> analytics;
    // Starts the controller for selling: its cheques checked against their orders (a fresh one
    // made when none is left), the current cashbox's payment types and the favourites read. The
    // page calls it again when it comes back after the cash shift it closed.
    std::function<void()> startSelling;
};

// The grocery sale: the products panel (or one of its editors) on the left, the cheques on the
// right. It composes the quick sale's controllers (the cheques, the favourites, the client
// search): it draws their states and turns their effects into notices, sheets and the next events; hardware keys reach it through the key gate, so that nothing acts behind an
// open sheet or dialog.
class QuickSalePage : public Page<GroceryBloc> {
public:
    QuickSalePage(QuickSaleControllers controllers, std::shared_ptr<QuickSaleKeyGate> gate, QuickSaleHost host,
                  QWidget* parent = nullptr);
    ~QuickSalePage() override;

    [[nodiscard]] QuickSaleLeftPage leftPage() const { return _page; }
    void showLeftPage(QuickSaleLeftPage page);
    // Handles a hardware key as the gate passed it; answers what the page did.
    QuickSaleKeyAction handleKey(int key);
    // A key of the on-screen keyboard.
    void screenKey(const QString& text);

    // Views, for tests and screenshots.
    [[nodiscard]] ProductsPanel* products() const { return _products; }
    [[nodiscard]] CartPanel* cart() const { return _cart; }
    [[nodiscard]] FavouritesEditor* favouritesEditor() const { return _editor; }
    [[nodiscard]] FavouriteSearchPage* favouriteSearch() const { return _favouriteSearch; }
    [[nodiscard]] QLineEdit* searchEdit() const;
    [[nodiscard]] QLineEdit* clientEdit() const;
    [[nodiscard]] QLineEdit* discountEdit() const;
    [[nodiscard]] custom_keyboard::CustomKeyboard* keyboard() const { return _keyboard; }
    [[nodiscard]] QuickSaleKeyGate& gate() const { return *_gate; }
    [[nodiscard]] GroceryFavouritesBloc& favourites() const { return *_controllers.favourites; }
    [[nodiscard]] GroceryClientSearchBloc& clients() const { return *_controllers.clients; }
    [[nodiscard]] GroceryProductSearchBloc& productSearch() const { return *_controllers.search; }
    // The checkout of the cheques: its phase tells whether a payment is under way.
    [[nodiscard]] TillCheckoutBloc& checkout() const { return *_checkout; }

protected:
    void render(const GroceryState& state) override;
    void onEffect(const GroceryEffect& effect) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildLeft();
    QWidget* buildClientPage();
    QWidget* buildDiscountPage();
    QWidget* buildActionsPage();
    QWidget* buildNotesPage();
    QWidget* buildEditPage();
    void clearSearch();
    void chooseClient(const CustomerEntity& client);
    QCoro::Task<> createClient();
    void applyChequeDiscount();
    // The cashier may give a cheque discount ("manual-discount"); told when not.
    bool mayGiveDiscount();
    void showChequeDiscount();
    void writeDiscountText(const QString& text);
    void chooseDiscountKind(int index);
    void submitSearch();
    void applyKey(QuickSaleKeyAction action, int key);
    void notify(const QString& text, bool error, std::optional<int> width = std::nullopt);
    void onError(const GroceryErrorRaised& raised);
    void notAdded(const GroceryErrorRaised& raised);
    void clearQuantityErrorLater(const QString& productId);
    QCoro::Task<> confirmLineDelete(GroceryConfirmLineDelete ask);
    QCoro::Task<> clearCheque();
    QCoro::Task<> askCodes(GroceryMarkingRequested request);
    QCoro::Task<> askTapCodes(GroceryTapCodesRequested request);
    QCoro::Task<> unknownBarcode(GroceryUnknownBarcode unknown);
    // The products that share the scanned code, to choose one for the cart.
    QCoro::Task<> chooseSameBarcode();
    // `preselect`: the cart's chosen payment type takes a sale's whole amount; otherwise the
    // payment screen opens with nothing chosen (a mixed payment).
    void payActiveCheque(bool preselect);
    void onCheckoutEffect(const TillCheckoutEffect& effect);
    QCoro::Task<> openLineSheet(QString chequeId, QString lineId, bool returned);
    QCoro::Task<> editMarkings(QString chequeId, SaleOrderItemEntity line, bool returned);
    QCoro::Task<> postponeActiveCheque();
    QCoro::Task<> changeCashbox();
    QCoro::Task<> startReturn();
    QCoro::Task<> restoreDraft();

public:
    // Writes every open cheque that has lines into its order row, then closes the cash shift.
    // Once it is closed, the sales go to the drafts and postponed list and the quick sale keeps
    // only what that list cannot hold (returns, exchanges, a cheque whose write failed); the
    // cashier is told of both. The next shift starts the controller again.
    QCoro::Task<> closeShift();

private:
    void afterPostponed(const GroceryPostponed& postponed);
    void onWeight(const WeightScaleState& state);
    // A line card's scale button: the line is selected and its weight read for it.
    void readLineWeight(const QString& lineId, bool returned);
    // Whether the till reads weights from the scale, as the device settings say now.
    [[nodiscard]] bool readsScaleWeight() const;

    QuickSaleControllers _controllers;
    std::shared_ptr<QuickSaleKeyGate> _gate;
    QuickSaleHost _host;
    QuickSaleLeftPage _page = QuickSaleLeftPage::products;
    // The last Delete or Backspace came with the products shown and the search empty: the
    // controller's question to delete the line may be put.
    bool _lineDeleteAsked = false;
    layout::NamedStack* _left = nullptr;
    ProductsPanel* _products = nullptr;
    CartPanel* _cart = nullptr;
    FavouritesEditor* _editor = nullptr;
    FavouriteSearchPage* _favouriteSearch = nullptr;
    // The cart on the right, or the favourite search while the favourites are edited.
    layout::NamedStack* _right = nullptr;
    // Held while the favourites are edited: the cart's keys wait behind the editor.
    std::shared_ptr<const void> _editCover;
    GrocerySearchField* _client = nullptr;
    GrocerySearchField* _discount = nullptr;
    ClientResults* _clientResults = nullptr;
    CustomButton* _clientClear = nullptr;
    CustomButton* _clientCreate = nullptr;
    QuickDiscountRow* _quickDiscounts = nullptr;
    MultiOptionSwitch* _discountKind = nullptr;
    bool _discountAmount = false;
    bool _discountUpdating = false;  // the page itself writes the discount field
    NumberFieldNotice _discountNotice;
    bool _discountCutSaid = false;  // the cut to the discount's limit was said
    CustomButton* _discountApply = nullptr;
    GrocerySearchField* _note = nullptr;
    MenuTile* _returnsTile = nullptr;  // only for a cashier with "order-return"
    QWidget* _cashboxActions = nullptr;  // the menu's cashbox row: see offersCashboxActions
    MenuTile* _wholesaleTile = nullptr;
    MenuTile* _noteTile = nullptr;  // reads "view" while the cheque has a note
    QLabel* _menuSubtitle = nullptr;  // the cashbox, shop and cashier under the menu's title
    custom_keyboard::CustomKeyboard* _keyboard = nullptr;
    Subscription _keys;
    Subscription _favouritesHeard;
    Subscription _clientsHeard;
    Subscription _searchHeard;
    Subscription _clientFound;
    Subscription _weights;
    Subscription _appSettingsHeard;
    std::vector<std::unique_ptr<Timer>> _timers;
    bool _markingOpen = false;
    std::shared_ptr<TillCheckoutBloc> _checkout;
    Subscription _checkoutPhases;
    Subscription _checkoutEffects;
    // Held from a checkout's payment screen until the till moved on: the cart's keys wait.
    std::shared_ptr<const void> _checkoutCover;
    // Codes scanned while the print question stood: scanned once the paid cheque is closed.
    QStringList _heldScans;
    // The shift was closed from the menu: the controller starts again when the page comes back.
    bool _startWhenShown = false;
    TaskScope _tasks;
};

}  // namespace marvo
