/*
 * Builds the quick-sale screen and ties it to its blocs: a stack of left pages above the on-screen
 * keyboard, and on the right the cart, which gives way to the favourite search while favourites
 * are edited. Widgets send events to the controllers, and state changes schedule a render, which
 * presents the screen again from the current states and field texts. Hardware keys come through
 * the gate to handleKey(), on-screen ones go to screenKey(), and both act on what the routing
 * functions return. The payment, the customer form, the picture preview and the favourites editor
 * hold a gate cover meanwhile.
 */
#include "features/quick_sale/presentation/quick_sale_page.h"
#include "features/quick_sale/presentation/quick_sale_checkout_cart.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/confirm_sheets.h"
#include "features/quick_sale/presentation/favourite_search_page.h"
#include "features/quick_sale/presentation/favourites_editor.h"
#include "features/quick_sale/presentation/favourites_panel.h"
#include "features/quick_sale/presentation/grocery_helpers.h"
#include "features/quick_sale/presentation/quick_sale_key_gate.h"
#include "features/quick_sale/presentation/quick_sale_sections.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/text_fields/scanner_keys.h"
#include "shared/presentation/widgets/image_preview.h"
#include "features/quick_sale/presentation/quick_sale_action_menu.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo {

namespace {

// The stack's page key is the enumerator's number as text: products is "0", notes is "5".
// buildLeft() registers the pages under it and showLeftPage() looks them up by it, so both have to
// go through this function.
QString leftPageName(QuickSaleLeftPage page) { return QString::number(static_cast<int>(page)); }

GrocerySearchField* editorField(const char* hint, const char* name) {
    GrocerySearchField::Params p;
    p.hintText = l10n(hint);
    auto* f = new GrocerySearchField(p);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// Stacks a header (back button and title) over the body widgets in the order given. The closing
// stretch takes the spare height, so the body stays at the top instead of spreading over the page.
QWidget* editorPage(const char* title, std::function<void()> back, std::initializer_list<QWidget*> body) {
    auto* content = new QWidget;
    QBoxLayout* column = nullptr;
    layout::Column{layout::Row{new CircularButton({std::move(back)}), layout::Cell{styledText(l10n(title), TextStyle::sectionTitle, Tone::strong), 1}}
                       .spacing(Space::m)}
        .spacing(Space::m)
        .into(column)
        .attachTo(content);
    for (QWidget* w : body) column->addWidget(w);
    column->addStretch();
    return content;
}

// A product's picture over the page; the cart's keys wait while it is open.
QCoro::Task<> previewPicture(QWidget* page, std::shared_ptr<QuickSaleKeyGate> gate, QString address) {
    // Lives in the coroutine's frame, so the cover ends when the preview does, however it ends.
    // The gate and the address are parameters by value for the same reason: references could
    // dangle once the coroutine has suspended.
    const auto covered = gate->cover();
    auto shown = showProductImagePreview(page, QStringList{address});
    co_await std::move(shown);
}

}  // namespace

// The base class is initialised before the members, so Page reads controllers.cheques before the
// struct is moved into _controllers.
QuickSalePage::QuickSalePage(QuickSaleControllers controllers, std::shared_ptr<QuickSaleKeyGate> gate, QuickSaleHost host,
                             QWidget* parent)
    : Page(controllers.cheques, parent), _controllers(std::move(controllers)), _gate(std::move(gate)), _host(std::move(host)) {
    setObjectName(QStringLiteral("QuickSalePage"));
    _gate->setArea(this);
    // The cheques' checkout pays over this page.
    CheckoutPayment pay;
    if (_host.pay)
        pay = [open = _host.pay, over = QPointer<QWidget>(this)](TillPaymentOrder order, TillSaleContext sale) {
            return open(over, std::move(order), std::move(sale));
        };
    _checkout = std::make_shared<TillCheckoutBloc>(
        std::make_shared<QuickSaleCheckoutCart>(QuickSaleCheckoutCart::Parts{_controllers.cheques, _host.cashbox, _host.paymentContext}),
        std::move(pay), _host.receipts);
    // From the payment screen until the till has moved on, the cart's keys wait: the order being
    // written still takes scans, the paid cheque does not.
    _checkoutPhases = _checkout->stream().listen([this](const TillCheckoutState& s) {
        const bool covers = s.busy() && s.phase != CheckoutPhase::writing;
        // One cover serves the whole payment: while it is held, further busy states do not take
        // another. The writing phase counts as uncovered, so a cover held until then is released
        // there.
        if (covers && !_checkoutCover) _checkoutCover = std::make_shared<QuickSaleKeyGate::Cover>(_gate);
        if (!covers) _checkoutCover.reset();
    });
    _checkoutEffects = _checkout->listenEffects([this](const TillCheckoutEffect& e) { onCheckoutEffect(e); });
    CartPanel::Actions cart;
    cart.showSection = [this](int page) {
        if (page == static_cast<int>(QuickSaleLeftPage::chequeDiscount) && !mayGiveDiscount()) return;
        // Tapping the section that is already open does nothing, because showLeftPage() would load
        // the note or the discount from the cheque again and overwrite what is being typed.
        if (page != static_cast<int>(_page)) showLeftPage(static_cast<QuickSaleLeftPage>(page));
    };
    cart.clearCheque = [this] { _tasks.start(clearCheque(), QStringLiteral("QuickSalePage: clear cheque")); };
    cart.newCheque = [this] {
        controller().add(GroceryCreateChequeEvent{});
        showLeftPage(QuickSaleLeftPage::products);
    };
    cart.switchCheque = [this](int index) { controller().add(GrocerySwitchChequeEvent{index}); };
    cart.lineTapped = [this](const QString& lineId) {
        _controllers.lines->add(GrocerySelectLineEvent{lineId});
        const auto* cheque = controller().state().activeCheque();
        // The sheet gets the cheque's id rather than the pointer, which belongs to the
        // controller's state and may not outlast the next change. The last argument tells a sold
        // line (false) from a returned one (true).
        if (cheque) _tasks.start(openLineSheet(cheque->chequeId, lineId, false), QStringLiteral("QuickSalePage: line sheet"));
    };
    cart.returnLineTapped = [this](const QString& lineId) {
        const auto* cheque = controller().state().activeCheque();
        if (cheque) _tasks.start(openLineSheet(cheque->chequeId, lineId, true), QStringLiteral("QuickSalePage: line sheet"));
    };
    cart.paymentTypeChosen = [this](int index) { controller().add(GrocerySelectPaymentTypeEvent{index}); };
    cart.pay = [this] { payActiveCheque(true); };
    cart.payMixed = [this] { payActiveCheque(false); };
    cart.removeNote = [this] { controller().add(GrocerySaveNoteEvent{QString()}); };
    cart.removeDiscount = [this] { _controllers.discounts->add(GroceryRemoveChequeDiscountEvent{}); };
    cart.removeCustomer = [this] {
        if (const auto* cheque = controller().state().activeCheque()) controller().add(GroceryRemoveClientEvent{cheque->chequeId});
    };
    cart.imageTapped = [this](const QString& address) {
        _tasks.start(previewPicture(this, _gate, address), QStringLiteral("QuickSalePage: picture"));
    };
    cart.scaleTapped = [this](const QString& lineId, bool returned) { readLineWeight(lineId, returned); };
    _cart = new CartPanel(std::move(cart));
    // Has to run before the next line: buildEditPage(), called from it, creates _favouriteSearch,
    // which the right-hand stack takes. The gate's caret field, set below, is made there as well.
    QWidget* left = buildLeft();
    _right = layout::stack({{QStringLiteral("cart"), _cart}, {QStringLiteral("favouriteSearch"), _favouriteSearch}});
    layout::Row{layout::Cell{left, 1}, layout::Cell{_right, 1}}.spacing(Space::s).margins(Space::s).attachTo(this);
    _gate->setCaretField(searchEdit());
    // The gate has already applied its cover and focus checks, so handleKey() need not test for
    // open sheets. Left and Right do not arrive here while the search field holds text.
    _keys = _gate->keys().listen([this](int key) { handleKey(key); });
    // The cards' scale buttons follow the reader and the device setting.
    if (_host.scale) _weights = _host.scale->stream().listen([this](const WeightScaleState& s) {
        onWeight(s);
        scheduleRender();
    });
    _favouritesHeard = favourites().stream().listen([this](const GroceryFavouritesState&) { scheduleRender(); });
    _clientsHeard = clients().stream().listen([this](const GroceryClientSearchState&) { scheduleRender(); });
    _searchHeard = productSearch().stream().listen([this](const GroceryProductSearchState&) { scheduleRender(); });
    // A submitted search that found one customer: chosen once the search's handler is over.
    _clientFound = clients().listenEffects([this](const GroceryClientFound& found) {
        // With the page as context, the call is dropped if the page is destroyed first. The
        // customer is copied because the effect's reference is not valid later, and clearing the
        // field sends another search to the same bloc.
        QTimer::singleShot(0, this, [this, client = found.client] {
            controller().add(GroceryAddClientEvent{client});
            clientEdit()->clear();
            showLeftPage(QuickSaleLeftPage::products);
        });
    });
    if (_host.appSettings) _appSettingsHeard = _host.appSettings->stream().listen([this](const AppSettingsState&) { scheduleRender(); });
    start();
}

QuickSalePage::~QuickSalePage() {
    _tasks.end();
    // Both checkout listeners go before close(), so that nothing the closing emits reaches a page
    // that is being destroyed.
    _checkoutEffects.cancel();
    _checkoutPhases.cancel();
    _checkout->close();
    // The gate is shared and may outlive the page, so a cover left held would keep the keys from
    // its other listeners.
    _checkoutCover.reset();
    _editCover.reset();
    _keys.cancel();
    _favouritesHeard.cancel();
    _clientsHeard.cancel();
    _searchHeard.cancel();
    _clientFound.cancel();
    _weights.cancel();
    _appSettingsHeard.cancel();
    _timers.clear();
}

QWidget* QuickSalePage::buildLeft() {
    ProductsPanel::Actions a;
    a.searchEdited = [this](const QString& text) {
        productSearch().add(GrocerySearchProductEvent{text});
        scheduleRender();
    };
    a.clearSearch = [this] { clearSearch(); };
    a.toggleKeyboard = [this] { controller().add(GroceryScreenKeyboardToggleEvent{}); };
    a.wholesaleOff = [this] { controller().add(GroceryWholeSaleToggleEvent{}); };
    a.closeCategory = [this] { favourites().add(GroceryCloseFavoriteCategoryEvent{}); };
    a.editFavourites = [this] {
        showLeftPage(QuickSaleLeftPage::favouritesEdit);
        favourites().add(GroceryRefreshCategoriesEvent{});
    };
    a.tileTapped = [this](const QuickSaleTile& tile) {
        if (tile.category) return favourites().add(GroceryOpenFavoriteCategoryEvent{*tile.category});
        if (!tile.product) return;
        // Read before the product is added, so the answer is the state at the tap. A product
        // tapped inside a category also closes that category; at the top level there is nothing to
        // close.
        const bool inCategory = favourites().state().selectedFavoriteCategory.has_value();
        _controllers.lines->add(GroceryTapProductEvent{*tile.product, std::nullopt});
        if (inCategory) favourites().add(GroceryCloseFavoriteCategoryEvent{});
    };
    a.imageTapped = [this](const QString& address) {
        _tasks.start(previewPicture(this, _gate, address), QStringLiteral("QuickSalePage: picture"));
    };
    _products = new ProductsPanel(std::move(a));
    // The builders called here also create the fields and tiles that render() and the key handling
    // use without null checks, so each page has to be built even if it is never shown.
    _left = layout::stack({{leftPageName(QuickSaleLeftPage::products), _products},
                           {leftPageName(QuickSaleLeftPage::client), buildClientPage()},
                           {leftPageName(QuickSaleLeftPage::chequeDiscount), buildDiscountPage()},
                           {leftPageName(QuickSaleLeftPage::actions), buildActionsPage()},
                           {leftPageName(QuickSaleLeftPage::favouritesEdit), buildEditPage()},
                           {leftPageName(QuickSaleLeftPage::notes), buildNotesPage()}});
    custom_keyboard::CustomKeyboard::Params keys;
    keys.layout = _host.keyboardLayout;
    keys.onKeyPressed = [this](const QString& text) { screenKey(text); };
    keys.onLayoutChanged = [this](const QString& layout) {
        // The pages that force the digits keep the cashier's own layout for the others.
        if (_page != QuickSaleLeftPage::client && _page != QuickSaleLeftPage::chequeDiscount) _host.keyboardLayout = layout;
        if (_host.keyboardLayoutChanged) _host.keyboardLayoutChanged(layout);
    };
    _keyboard = new custom_keyboard::CustomKeyboard(keys);
    _keyboard->setFixedHeight(256);
    return layout::Column{layout::Cell{_left, 1}, _keyboard}.spacing(Space::s).widget();
}

QWidget* QuickSalePage::buildClientPage() {
    _client = editorField("GROCERY_CLIENT_SEARCH_HINT", "grocery_client_field");
    // textChanged also fires for setText() and clear(), which textEdited does not. So routed
    // hardware keys, the on-screen keyboard and the clear button start a search as typing does.
    QObject::connect(_client->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        clients().add(GrocerySearchClientEvent{text});
        scheduleRender();
    });
    // Enter submits the search. If that reports one customer, the GroceryClientFound listener set
    // up in the constructor puts them on the cheque.
    QObject::connect(_client->lineEdit(), &QLineEdit::returnPressed, this,
                     [this] { clients().add(GrocerySubmitClientSearchEvent{_client->lineEdit()->text()}); });
    auto create = [this] { _tasks.start(createClient(), QStringLiteral("QuickSalePage: create client")); };
    _clientResults = new ClientResults([this](const CustomerEntity& c) { chooseClient(c); }, create);
    _clientClear = button(QStringLiteral("✕"), ButtonKind::secondary, [this] { _client->lineEdit()->clear(); }, {.width = 56});
    _clientClear->setObjectName(QStringLiteral("grocery_client_clear"));
    {
        // Takes the params the button was built with and changes one of them; a fresh set would
        // lose the label, the handler and the width.
        auto p = _clientClear->params();
        p.textColor = AppColors::color(AppColors::error);
        _clientClear->setParams(p);
    }
    _clientCreate = button(QStringLiteral("+"), ButtonKind::secondary, create, {.width = 56});
    _clientCreate->setObjectName(QStringLiteral("grocery_client_create"));
    return editorPage("GROCERY_ADD_CLIENT_TITLE", [this] { showLeftPage(QuickSaleLeftPage::products); },
                      {layout::Row{layout::Cell{_client, 1}, _clientClear, _clientCreate}.spacing(Space::s).widget(),
                       _clientResults});
}

void QuickSalePage::chooseClient(const CustomerEntity& client) {
    const auto* cheque = controller().state().activeCheque();
    if (!cheque) return;
    // The cheque's sale type decides whether it takes a customer. On a refusal the reason is
    // shown, and the page and the typed text stay as they are.
    if (const auto refused = clientChoiceRefusal(cheque->saleType)) return notify(l10n(*refused), true);
    controller().add(GroceryAddClientEvent{client});
    _client->lineEdit()->clear();
    showLeftPage(QuickSaleLeftPage::products);
}

// The customer form, started with what the search field holds; the customer made joins the cheque.
QCoro::Task<> QuickSalePage::createClient() {
    if (!_host.createCustomer) co_return;
    // Held until the coroutine ends, so keys pressed while the form is open do not act on the
    // cart.
    const auto covered = _gate->cover();
    const QString shopId = controller().state().shop.id.value_or(QString());
    auto opening = _host.createCustomer(this, shopId, _client->lineEdit()->text());
    const std::optional<CustomerEntity> created = co_await _tasks.guard(std::move(opening));
    if (!created) co_return;
    if (_host.analytics) _host.analytics(QStringLiteral("new_sale_create_assign_client"));
    // chooseClient() looks up the active cheque after the wait, so the customer joins the cheque
    // that is active when the form closes, and may still be refused by its sale type.
    chooseClient(*created);
}

QWidget* QuickSalePage::buildDiscountPage() {
    _discount = editorField("GROCERY_DISCOUNT_HINT", "grocery_discount_field");
    MultiOptionSwitch::Params kind;
    kind.labels = {QStringLiteral("%"), _host.currency};
    _discountKind = new MultiOptionSwitch(kind);
    _discountKind->setObjectName(QStringLiteral("grocery_discount_kind"));
    // Starts on the percentage. The call also installs the switch's change handler, which the
    // params above leave out, so it has to come after the switch is made.
    chooseDiscountKind(0);
    _quickDiscounts = new QuickDiscountRow([this](const QString& text) {
        // setText() raises textChanged, so a quick discount passes the same limit as typed text.
        _discount->lineEdit()->setText(text);
        _discount->lineEdit()->setCursorPosition(static_cast<int>(text.size()));
    });
    // Whatever puts text into the field (keys, the on-screen keypad, a quick button), a
    // percentage stops at 100 and an amount at the cheque's total before discount.
    QObject::connect(_discount->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        // Writes made by writeDiscountText() end here. Without this, the cut text would come back
        // as one that needs no cut and reset _discountCutSaid, and the notice would appear again
        // at each further key.
        if (_discountUpdating) return;
        // A text that reads as no discount stays as typed and says why; it is never applied.
        const FieldNumber typed = ParseExtensions::readFieldNumber(text, 0);
        if (_discountNotice.refuses(_discount, typed)) return scheduleRender();
        const auto* cheque = controller().state().activeCheque();
        const double total = cheque ? grocery_totals::totalWithoutDiscount(*cheque) : 0.0;
        const DiscountType kind = _discountAmount ? DiscountType::amount : DiscountType::percent;
        // As a percentage, 150 comes back as 100: the field is rewritten, and the refusal is
        // worked out from the 150 typed, not from the 100 left. Typing on to 1005 is cut again
        // without a second notice; going down to 10 needs no cut and resets the flag.
        const QString kept = clampedDiscountText(text, kind, total);
        if (kept != text) {
            writeDiscountText(kept);
            // Cut to the kind's limit, and said (once while the keys go on past it): the cashier
            // typed another figure.
            const auto over = discountValueRefusal(typed.value, kind, total);
            if (over && !_discountCutSaid) notify(l10n(*over), true);
            _discountCutSaid = true;
        } else {
            _discountCutSaid = false;
        }
        scheduleRender();
    });
    // A code scanned while the field has the keys is a scan, as anywhere on the page.
    new ScannedCodeNotTyped(_discount->lineEdit(), [this](const QString& code) {
        _controllers.lines->add(GroceryAddByBarcodeEvent{code});
        scheduleRender();
    });
    _discountApply = button(l10n("APPLY"), ButtonKind::primary, [this] { applyChequeDiscount(); });
    _discountApply->setObjectName(QStringLiteral("grocery_discount_apply"));
    return editorPage("GROCERY_APPLY_DISCOUNT_TITLE", [this] { showLeftPage(QuickSaleLeftPage::products); },
                      {layout::Row{layout::Cell{_discount, 1}, _discountKind}.spacing(Space::s).widget(), _quickDiscounts,
                       _discountApply});
}

// Writes the discount field without taking the write for the cashier's typing.
void QuickSalePage::writeDiscountText(const QString& text) {
    // The flag can be lowered right after the write because textChanged is delivered within
    // setText(). A write through here skips the limit and the notices, so it is meant for a value
    // already cut or already on the cheque.
    _discountUpdating = true;
    _discount->lineEdit()->setText(text);
    _discount->lineEdit()->setCursorPosition(static_cast<int>(text.size()));
    _discountUpdating = false;
}

// The section opens on the discount the cheque holds: its kind on the switch, its value in the field.
void QuickSalePage::showChequeDiscount() {
    const auto* cheque = controller().state().activeCheque();
    if (!cheque) return;
    // An amount gives index 1, a percentage index 0. A cheque without a discount leaves the switch
    // where it was last put and empties the field.
    if (cheque->discountType != DiscountType::none) chooseDiscountKind(cheque->discountType == DiscountType::amount ? 1 : 0);
    writeDiscountText(cheque->discountType == DiscountType::none ? QString() : FormatNumber::formatNumber(valueOf(cheque->discountValue)));
}

// The switch between a percentage and an amount: it moves to the kind chosen, and the quick
// discounts are labelled in that kind.
void QuickSalePage::chooseDiscountKind(int index) {
    // Index 0 is the percentage and 1 the amount, in the order of the labels. The text in the
    // field is not checked again here; applyChequeDiscount() holds it against the kind chosen
    // last.
    _discountAmount = index == 1;
    MultiOptionSwitch::Params kind;
    kind.labels = {QStringLiteral("%"), _host.currency};
    kind.selectedIndex = index;
    kind.onChanged = [this](int chosen) { chooseDiscountKind(chosen); };
    _discountKind->setParams(kind);
    scheduleRender();
}

bool QuickSalePage::mayGiveDiscount() {
    // The refusal is reported here, so a caller that gets false has nothing left to say.
    if (controller().state().isActive(QStringLiteral("manual-discount"))) return true;
    notify(l10n("GROCERY_MANUAL_DISCOUNT_NO_ACCESS"), true);
    return false;
}

void QuickSalePage::applyChequeDiscount() {
    const auto* cheque = controller().state().activeCheque();
    if (!cheque) return;
    // The checks go from the cheque to the text to the value, so a cheque that takes no discount
    // is refused before the text is read. Each refusal leaves the page open with the text in
    // place.
    if (const auto refused = chequeDiscountRefusal(*cheque)) return notify(l10n(*refused), true);
    const FieldNumber typed = ParseExtensions::readFieldNumber(_discount->lineEdit()->text(), 0);
    if (_discountNotice.refusesAgain(_discount, typed)) return;
    const double value = typed.value;
    const DiscountType kind = _discountAmount ? DiscountType::amount : DiscountType::percent;
    // The field limits what is typed, yet the value is checked again: the switch may have moved
    // since, so that 5000 entered as an amount now stands for 5000 percent, or the cheque's total
    // may have dropped below the amount.
    if (const auto refused = discountValueRefusal(value, kind, grocery_totals::totalWithoutDiscount(*cheque)))
        return notify(l10n(*refused), true);
    _controllers.discounts->add(GroceryChequeDiscountEvent{value, kind});
    showLeftPage(QuickSaleLeftPage::products);
}

QWidget* QuickSalePage::buildNotesPage() {
    _note = editorField("GROCERY_NOTE_HINT", "grocery_note_field");
    auto* save = button(l10n("SAVE"), ButtonKind::primary, [this] {
        // An empty field saves an empty note, which is the event the cart sends to remove one.
        controller().add(GrocerySaveNoteEvent{_note->lineEdit()->text()});
        notify(l10n("GROCERY_NOTE_SAVED"), false);
        showLeftPage(QuickSaleLeftPage::actions);
    });
    return editorPage("GROCERY_NOTE_TITLE", [this] { showLeftPage(QuickSaleLeftPage::actions); }, {_note, save});
}

QWidget* QuickSalePage::buildEditPage() {
    // One edit is shared by the editor on the left and the favourite search on the right. The
    // search page is created here, but the constructor places it in the right-hand stack.
    auto edit = std::make_shared<BookmarkEditBloc>();
    _editor = new FavouritesEditor(edit, controller(), favourites(), _host.currency,
                                   [this] { showLeftPage(QuickSaleLeftPage::products); });
    _favouriteSearch = new FavouriteSearchPage(edit, controller(), favourites(), productSearch(), _host.currency);
    return _editor;
}

QLineEdit* QuickSalePage::searchEdit() const { return _products->searchField()->lineEdit(); }
QLineEdit* QuickSalePage::clientEdit() const { return _client->lineEdit(); }
QLineEdit* QuickSalePage::discountEdit() const { return _discount->lineEdit(); }

void QuickSalePage::showLeftPage(QuickSaleLeftPage page) {
    // A field of the page being left must not keep the focus. With no focus at all the gate still
    // passes keys, and routing then goes by the page shown. A focus outside this page is left
    // alone.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
    _page = page;
    _left->showPage(leftPageName(page));
    const bool editing = page == QuickSaleLeftPage::favouritesEdit;
    _right->showPage(editing ? QStringLiteral("favouriteSearch") : QStringLiteral("cart"));
    // The cover keeps what is typed in the editor or the favourite search from being routed to the
    // cart. Showing the editor again keeps the cover already held, and leaving for another page
    // drops it.
    if (editing && !_editCover) _editCover = std::make_shared<QuickSaleKeyGate::Cover>(_gate);
    if (!editing) _editCover.reset();
    if (editing) _editor->begin();
    if (page == QuickSaleLeftPage::chequeDiscount) showChequeDiscount();
    if (page == QuickSaleLeftPage::notes) {
        if (const auto* cheque = controller().state().activeCheque()) _note->lineEdit()->setText(cheque->note);
    }
    scheduleRender();
}

void QuickSalePage::render(const GroceryState& state) {
    // The search text is read from the field itself, since the search state may lag behind what
    // was just typed.
    _products->present(
        productsPanelOf(state, favourites().state(), productSearch().state(), searchEdit()->text(), _host.currency));
    CartScale scale;
    scale.reads = readsScaleWeight();
    if (_host.scale) scale.reader = _host.scale->state();
    _cart->present(cartPanelOf(state, _host.currency, scale));
    const QString clientText = _client->lineEdit()->text();
    _clientResults->present(clientSectionOf(clients().state(), clientText, static_cast<bool>(_host.createCustomer), _host.currency));
    _clientClear->setVisible(!clientText.isEmpty());
    _clientCreate->setVisible(!clientText.isEmpty() && _host.createCustomer);
    const auto* cheque = state.activeCheque();
    _quickDiscounts->present(quickDiscountButtons(quickDiscountsOf(state), _discountAmount,
                                                  cheque ? grocery_totals::totalWithoutDiscount(*cheque) : 0.0, _host.currency));
    _discountApply->setVisible(!_discount->lineEdit()->text().isEmpty());
    _returnsTile->setVisible(offersReturns(state));
    _cashboxActions->setVisible(offersCashboxActions(state));
    // Set from the state rather than by the tile's own tap, so wholesale prices turned off from
    // the products panel show here too.
    _wholesaleTile->setOn(state.wholeSaleEnabled);
    _noteTile->setLabel(l10n(cheque && !cheque->note.isEmpty() ? "ACTION_VIEW_NOTE" : "ACTION_MAKE_NOTE"));
    _menuSubtitle->setText(grocery_helpers::actionMenuSubtitle(state.user, state.cashBoxes, state.shop));
    using P = QuickSaleLeftPage;
    // The cashier's keyboard switch counts on the products page alone. The client, discount and
    // note pages show the keyboard regardless of it; the actions menu and the favourites editor
    // hide it.
    const bool keyboard = (state.showScreenKeyboard && _page == P::products) || _page == P::client ||
                          _page == P::chequeDiscount || _page == P::notes;
    _keyboard->setVisible(keyboard);
    const bool numeric = _page == P::client || _page == P::chequeDiscount;
    const QString layout = numeric ? QStringLiteral("numeric") : _host.keyboardLayout;
    // The layout is written in two cases: a numeric page whose keyboard is not numeric yet, and
    // another page still left on numeric. Elsewhere a layout that merely differs from the stored
    // one is left alone, so a render does not undo it.
    if (_keyboard->currentLayout() != layout && (numeric || _keyboard->currentLayout() == QStringLiteral("numeric")))
        _keyboard->setLayout(layout);
}

void QuickSalePage::clearSearch() {
    searchEdit()->clear();
    // With the focus here, the next letters and digits are typed by the field itself: routing
    // returns no action for them while the search is focused.
    searchEdit()->setFocus(Qt::OtherFocusReason);
    productSearch().add(GrocerySearchProductEvent{QString()});
    scheduleRender();
}

void QuickSalePage::submitSearch() {
    // Taken before the clear, which would leave nothing to send. Both callers come here through
    // routing, which has ruled out an empty or blank text.
    const QString text = searchEdit()->text();
    searchEdit()->clear();
    _controllers.lines->add(GroceryAddByBarcodeEvent{text});
    scheduleRender();
}

QuickSaleKeyAction QuickSalePage::handleKey(int key) {
    // Read before the key reaches the field: whether the search held text that the key edits.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        _lineDeleteAsked = _page == QuickSaleLeftPage::products && searchEdit()->text().isEmpty();
    QuickSaleKeyContext c;
    c.key = key;
    c.page = _page;
    c.searchFocused = searchEdit()->hasFocus();
    c.clientFocused = clientEdit()->hasFocus();
    c.discountFocused = discountEdit()->hasFocus();
    c.searchText = searchEdit()->text();
    c.clientText = clientEdit()->text();
    c.discountText = discountEdit()->text();
    const QuickSaleKeyAction action = routeQuickSaleKey(c);
    applyKey(action, key);
    return action;
}

void QuickSalePage::applyKey(QuickSaleKeyAction action, int key) {
    using A = QuickSaleKeyAction;
    // Routing asks for this while the field lacks the focus; once the focus is taken, later keys
    // are the field's own. With 12 in the search, the key 3 leaves 123 and the caret at 3.
    auto typeInto = [&](QLineEdit* edit) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->setText(edit->text() + quickSaleKeyLabel(key));
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
    };
    switch (action) {
    case A::none: return;
    case A::blurSearch: searchEdit()->clearFocus(); return;
    // chopped(1) needs at least one character; routing returns the two trim actions for non-empty
    // text alone.
    case A::trimClient: clientEdit()->setText(clientEdit()->text().chopped(1)); return;
    case A::trimDiscount: discountEdit()->setText(discountEdit()->text().chopped(1)); return;
    case A::submitBarcode: submitSearch(); return;
    case A::openLineSheet: _controllers.lines->add(GroceryOpenLineSheetEvent{}); return;
    case A::typeIntoSearch: typeInto(searchEdit()); return;
    case A::typeIntoClient: typeInto(clientEdit()); return;
    case A::typeIntoDiscount: typeInto(discountEdit()); return;
    }
}

void QuickSalePage::screenKey(const QString& text) {
    using A = QuickSaleScreenKeyAction;
    const QuickSaleScreenKey routed = routeQuickSaleScreenKey(text, _page, searchEdit()->text());
    QLineEdit* target = routed.target == QuickSaleField::client     ? clientEdit()
                        : routed.target == QuickSaleField::discount ? discountEdit()
                                                                    : searchEdit();
    switch (routed.action) {
    case A::toNotes: _note->lineEdit()->insert(text == QStringLiteral("\b") ? QString() : text);
        if (text == QStringLiteral("\b")) _note->lineEdit()->backspace();
        return;
    case A::ignore: return;
    case A::submitBarcode: submitSearch(); return;
    // chopped() must not be asked for more characters than there are, so an empty field chops 0.
    case A::backspace: target->setText(target->text().chopped(target->text().isEmpty() ? 0 : 1)); break;
    case A::append:
        // Goes to the end wherever the caret stands. In the discount field this already runs the
        // textChanged limit, so the number read below is the limited one: 15 percent and a 0 make
        // 150, the limit leaves 100, and 100 is what gets formatted.
        target->setText(target->text() + text);
        // The discount is written again as the number it holds; a text it refuses stays as typed.
        if (target == discountEdit())
            if (const FieldNumber typed = ParseExtensions::readFieldNumber(target->text(), 0); typed.isNumber())
                target->setText(FormatNumber::formatNumber(typed.value));
        break;
    }
    // The client field searches through its own textChanged; for products the search is requested
    // here.
    if (_page == QuickSaleLeftPage::products) productSearch().add(GrocerySearchProductEvent{searchEdit()->text()});
    searchEdit()->setFocus(Qt::OtherFocusReason);
    target->setCursorPosition(static_cast<int>(target->text().size()));
    scheduleRender();
}

// The menu of less frequent actions: wholesale prices, postponing, the note, returns and drafts,
// the cashbox, and the scale and receipt settings of the till.
QWidget* QuickSalePage::buildActionsPage() {
    auto tile = [](const char* key, const char* icon, const char* name, std::function<void()> act) {
        auto* t = new MenuTile(l10n(key), QString::fromLatin1(icon), std::move(act));
        t->setObjectName(QString::fromLatin1(name));
        return t;
    };
    // The wholesale prices hold a setting: the tile shows it as a switch, and the menu stays to show
    // it turned.
    _wholesaleTile = new MenuTile(l10n("ACTION_WHOLESALE_PRICES"), controller().state().wholeSaleEnabled,
                                  [this] { controller().add(GroceryWholeSaleToggleEvent{}); });
    _wholesaleTile->setObjectName(QStringLiteral("grocery_action_wholesale"));
    auto* postpone = tile("ACTION_POSTPONE_SALE", "sandWatch", "grocery_action_postpone",
                          [this] { _tasks.start(postponeActiveCheque(), QStringLiteral("QuickSalePage: postpone")); });
    _noteTile = tile("ACTION_MAKE_NOTE", "noteFilled", "grocery_action_note", [this] { showLeftPage(QuickSaleLeftPage::notes); });
    _returnsTile = tile("ACTION_RETURNS_EXCHANGES", "exchange", "grocery_action_returns",
                        [this] { _tasks.start(startReturn(), QStringLiteral("QuickSalePage: return")); });
    auto* drafts = tile("ACTION_DRAFTS_POSTPONED", "time", "grocery_action_drafts",
                        [this] { _tasks.start(restoreDraft(), QStringLiteral("QuickSalePage: drafts")); });
    auto* cashbox = tile("ACTION_CHANGE_CASHBOX", "cashBox", "grocery_action_change_cashbox",
                         [this] { _tasks.start(changeCashbox(), QStringLiteral("QuickSalePage: change cashbox")); });
    auto* close = tile("ACTION_CLOSE_CASHBOX", "openLock", "grocery_action_close_shift",
                       [this] { _tasks.start(closeShift(), QStringLiteral("QuickSalePage: close shift")); });
    using layout::Cell;
    auto* first = layout::Row{Cell{_wholesaleTile, 1}, Cell{postpone, 1}, Cell{_noteTile, 1}}.spacing(Space::s).margins(Space::none).widget();
    auto* second = layout::Row{Cell{_returnsTile, 1}, Cell{drafts, 1}}.spacing(Space::s).margins(Space::none).widget();
    // Kept as one widget, so render() can hide both cashbox tiles together when the state offers
    // no cashbox actions.
    _cashboxActions = layout::Row{Cell{cashbox, 1}, Cell{close, 1}}.spacing(Space::s).margins(Space::none).widget();
    auto* content = new QWidget;
    QBoxLayout* column = nullptr;
    _menuSubtitle = styledText(QString(), TextStyle::bodySmall, Tone::hint);
    _menuSubtitle->setObjectName(QStringLiteral("grocery_action_subtitle"));
    layout::Column{layout::Row{new CircularButton({[this] { showLeftPage(QuickSaleLeftPage::products); }}),
                               layout::Cell{layout::Column{styledText(l10n("ACTION_MENU"), TextStyle::sectionTitle, Tone::strong),
                                                           _menuSubtitle}
                                                .spacing(Space::xxs)
                                                .margins(Space::none)
                                                .widget(),
                                            1}}
                       .spacing(Space::m)}
        .spacing(Space::m)
        .into(column)
        .attachTo(content);
    // The rows take the height there is, up to the tiles' own; what is left stays below.
    for (QWidget* row : {first, second, _cashboxActions}) {
        // A stretch of 10 for each row against 1 for the closing stretch gives the rows nearly all
        // the spare height until this cap stops them: with three rows shown the shares are
        // 10:10:10:1. A hidden cashbox row takes no room.
        row->setMaximumHeight(MenuTile::kMaxHeight);
        column->addWidget(row, 10);
    }
    column->addWidget(new DottedLine);
    // Both settings are optional: a host that does not provide one leaves its row out.
    if (_host.appSettings) column->addWidget(new ScaleSettingRow(_host.appSettings));
    if (_host.printModeSetting) column->addWidget(_host.printModeSetting());
    column->addStretch(1);
    // In a scroll area, so that the tiles' own height never makes the left panel (and with it the
    // window) taller than the till's screen while another page shows the keyboard.
    return layout::scroll(content);
}

}  // namespace marvo
