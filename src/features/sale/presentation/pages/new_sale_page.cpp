/*
 * Builds the sale screen and ties its widgets to the cart, customer, return, promotion and shift
 * controllers. Actions in the sections become events on a controller or coroutines started in
 * _tasks, and the resulting state comes back through render(), which picks one of the stacked
 * views and, for the classic sale, cuts the state into a slice per section. One-off effects such
 * as notices and questions go to onEffect() instead. Key events from the whole application pass
 * through _keys first, so that scans can be caught, and scans held while a sale loads are replayed
 * once it appears. The constructor has to build the sections and _keys before anything can render
 * or filter, and the destructor ends the page's work before its widgets go.
 */
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/sale/presentation/pages/sale_checkout_cart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPlainTextEdit>
#include <QAbstractSpinBox>
#include <QTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include <cmath>
#include <utility>

#include "core/async/detached.h"
#include "core/local_source/local_storage.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/functions/app_streams.h"
#include "features/till/public/discount_limit_errors.h"
#include "features/sale/presentation/pages/sections/sale_cart_section.h"
#include "features/sale/presentation/pages/sections/sale_customer_section.h"
#include "features/sale/presentation/pages/sections/sale_hotkey_section.h"
#include "features/sale/presentation/pages/sections/sale_receipt_section.h"
#include "features/sale/presentation/pages/sections/sale_section_parts.h"
#include "features/sale/presentation/pages/sections/sale_totals_section.h"
#include "features/sale/presentation/sale_host_context.h"
#include "features/sale/presentation/sale_payment_context.h"
#include "features/till/public/till_references.h"
#include "features/sale/presentation/widgets/cart_line_widget.h"
#include "features/sale/presentation/widgets/discount_controls.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

namespace {

// How long the search text must stay unchanged before the overlay opens. Each non-blank change in
// the focused field restarts the timer: characters 20 ms apart keep putting it off, while a pause
// of 60 ms lets it fire.
constexpr auto kSearchPauseMs = 50;

QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString opt(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

// Adapts a task that answers a value to the plain task startDetached() is given here. The inner
// task is a by-value parameter, so this coroutine's frame owns it until it has finished.
QCoro::Task<> withoutResult(QCoro::Task<std::optional<bool>> task) { co_await std::move(task); }

// `services` is held by reference across the wait, so it must outlive the task; `query` is taken
// by value because the caller's string may be gone by the time the coroutine resumes. The total is
// narrowed to int for the section's page type.
QCoro::Task<CustomerSearchPage> customerPage(SaleScreenServices& services, QString query, int page) {
    auto search = services.searchCustomers(std::move(query), page);
    SearchResultPage<CustomerEntity> found = co_await std::move(search);
    co_return CustomerSearchPage{int(found.total), std::move(found.rows)};
}

}  // namespace

// This and the accessors below read through to the sections, which exist only once the constructor
// has run buildSale(). The overlay is the exception: it may be null, so callers have to check it.
ProductSearchOverlay* NewSalePage::searchOverlay() const { return _overlay; }
QLineEdit* NewSalePage::customerField() const { return _customer->field(); }
QLabel* NewSalePage::customerState() const { return _customer->stateLabel(); }
QWidget* NewSalePage::customerTile() const { return _customer->tile(); }
CustomButton* NewSalePage::createCustomerButton() const { return _customer->createButton(); }
DiscountControls* NewSalePage::receiptDiscount() const { return _receipt->discount(); }
QLineEdit* NewSalePage::noteField() const { return _receipt->noteField(); }
CustomButton* NewSalePage::noteButton() const { return _receipt->noteButton(); }
CustomButton* NewSalePage::noteDelete() const { return _receipt->noteDelete(); }
QLabel* NewSalePage::totalLabel() const { return _totals->totalLabel(); }
QLabel* NewSalePage::subtotalLabel() const { return _totals->subtotalLabel(); }
QLabel* NewSalePage::discountLabel() const { return _totals->discountLabel(); }
CustomButton* NewSalePage::payButton() const { return _totals->payButton(); }
CustomButton* NewSalePage::postponeButton() const { return _totals->postponeButton(); }
const std::vector<CartLineWidget*>& NewSalePage::cartLines() const { return _cart->lines(); }
const std::vector<CartLineWidget*>& NewSalePage::returnLines() const { return _cart->returnLines(); }
int NewSalePage::selectedIndex() const { return _cart->selectedIndex(); }
QWidget* NewSalePage::sellerRow() const { return _cart->sellerRow(); }
CustomButton* NewSalePage::cashboxButton() const { return _cart->cashboxButton(); }
CustomButton* NewSalePage::postponedButton() const { return _cart->postponedButton(); }

namespace {

// The payment of a page already gone: nothing was paid.
QCoro::Task<PaymentOutcome> leftPayment() { co_return PaymentOutcome::cancelled(); }

}  // namespace

// ---- Construction -----------------------------------------------------------------------------

NewSalePage::NewSalePage(SaleControllers controllers, SaleScreenServices& services, NewSalePageArgument argument,
                         Options options, QWidget* parent)
    : Page(controllers.cart, parent),
      _services(services),
      _argument(argument),
      _options(std::move(options)),
      _bloc(std::move(controllers.cart)),
      _customers(std::move(controllers.customers)),
      _returns(std::move(controllers.returns)),
      _promotions(std::move(controllers.promotions)),
      _shiftGate(std::move(controllers.shiftGate)) {
    setObjectName(QStringLiteral("NewSalePage"));
    setFocusPolicy(Qt::StrongFocus);
    // Fills in the system clock when the caller gave none, so later code can call _options.now
    // without testing it.
    if (!_options.now) _options.now = [] { return QDateTime::currentDateTime(); };
    auto& storage = _services.storage();
    Log::i(QStringLiteral("[cashbox-gate] page open: grocery=%1 financeEnabled=%2 getUserFromApi=%3 storedShopId=%4 "
                          "storedCashboxReconnect=%5 storedHistoryId=%6 online=%7")
               .arg(boolText(argument.isGrocerySale), boolText(argument.financeEnabled), boolText(argument.getUserFromApi),
                    opt(storage.currentShopId()), boolText(storage.cashboxReconnectRequired()), opt(storage.historyId()),
                    boolText(storage.internetConnection())));

    // Must exist before the event filter is installed further down, because eventFilter() uses
    // _keys without a null check.
    _keys = std::make_unique<SaleKeys>(*this);
    _stack = new QStackedWidget;
    _gate = new SaleShiftGateView(_bloc, _options.shiftPage, _argument.shopHasWebKassa);
    // The pages' own spinner while the sale is made (a next order after each payment).
    auto* loader = new MainLoader;
    loader->setObjectName(QStringLiteral("saleLoader"));
    auto* blocked = styledText(l10n(msgKey("NEW_SALE_WEBKASSA_NO_ACCESS")), TextStyle::sectionTitle, Tone::strong);
    blocked->setAlignment(Qt::AlignCenter);
    // The order of these four calls fixes the indexes render() uses: 0 the shift gate, 1 the
    // spinner, 2 the classic sale, 3 the no-access text. The quick sale is added later and so
    // lands at 4. A view inserted between them would shift the numbers in render().
    _stack->addWidget(_gate);
    _stack->addWidget(loader);
    _stack->addWidget(buildSale());
    _stack->addWidget(blocked);
    layout::Column{_stack}.margins(Space::none).attachTo(this);

    // The sale's checkout pays over this page and then starts the next sale.
    _checkout = std::make_shared<TillCheckoutBloc>(
        std::make_shared<SaleCheckoutCart>(SaleCheckoutCart::Parts{
            _bloc, [page = QPointer<NewSalePage>(this)](const CustomerEntity& customer) {
                // The checkout is shared and may be held by others after the page is gone, so both
                // callbacks hold the page through a QPointer and test it on each call.
                if (page) page->takeCustomerFromPayment(customer);
            }}),
        [page = QPointer<NewSalePage>(this)](TillPaymentOrder order, TillSaleContext sale) -> QCoro::Task<PaymentOutcome> {
            // The lambda is a plain function that returns a task made elsewhere. Were it a
            // coroutine itself, its captured `page` would live in the closure and not in the
            // coroutine frame, and could be gone when it resumed.
            if (!page) return leftPayment();
            return page->openPayment(std::move(order), std::move(sale));
        },
        _options.receipts);
    // This listener captures a bare `this`, so it relies on the destructor cancelling it before
    // the page's memory goes.
    _checkoutEffects = _checkout->listenEffects([this](const TillCheckoutEffect& e) { onCheckoutEffect(e); });

    AppStreams::mainFocus() = this;
    // Installed on the application, so eventFilter() sees events of every object in the GUI
    // thread, dialogs and the overlay included, and not just those of this page.
    qApp->installEventFilter(this);
    if (_options.watchShiftChanges) {
        // A shift opened, joined or closed elsewhere: the gate starts over with the server's data.
        _options.watchShiftChanges(this, [this] { controller().add(StartSaleEvent{true, std::nullopt}); });
    }
    // A shop with a WebKassa gets no sale at all: nothing is started here, and render() shows the
    // no-access text whatever the state says.
    if (!_argument.shopHasWebKassa) {
        controller().add(StartSaleEvent{_argument.getUserFromApi, std::nullopt});
        controller().add(PrefetchMarvoPayShopsEvent{});
        startDetached(controller().refreshProductSettings(), QStringLiteral("NewSalePage: product settings"));
        // The company's finance switch reaches the state through the company stream.
        startDetached(withoutResult(controller().refreshFinancesEnabled()), QStringLiteral("NewSalePage: finances"));
    }
    // The promotions draw in the cart's sections; their notices are the page's like the cart's.
    _promotionsWatch = _promotions->stream().listen([this](const SalePromotionsState&) { scheduleRender(); });
    // Effects are handed on through a zero timer, so onEffect() runs from the event loop after the
    // emitting call has returned, and a dialog it opens does not run inside that call. The page is
    // the timer's context, so a call still pending when the page is destroyed is dropped.
    _promotionsEffects = _promotions->listenEffects([page = QPointer<NewSalePage>(this)](const SaleEffect& effect) {
        QTimer::singleShot(0, page, [page, effect] {
            if (page) page->onEffect(effect);
        });
    });
    // The shift gate's state reaches the page through the cart's; its notices (a failed join) are
    // the page's too.
    _shiftGateEffects = _shiftGate->listenEffects([page = QPointer<NewSalePage>(this)](const SaleEffect& effect) {
        QTimer::singleShot(0, page, [page, effect] {
            if (page) page->onEffect(effect);
        });
    });
    // Comes last because render() and onEffect() use the sections, _keys and _checkout without
    // checking that they exist.
    start();
}

// The order matters. The listeners go first so no new effect arrives, then _tasks ends so no
// coroutine resumes on a dying page, then the checkout closes. The child widgets are still alive
// throughout this body; Qt deletes them afterwards in the base destructor.
NewSalePage::~NewSalePage() {
    _promotionsWatch.cancel();
    _promotionsEffects.cancel();
    _shiftGateEffects.cancel();
    _tasks.end();  // the page's own work ends here, before its widgets go
    _checkoutEffects.cancel();
    _checkout->close();
    qApp->removeEventFilter(this);
    // Cleared only while it still points here: if a newer sale page registered itself before this
    // one was destroyed, its entry has to stay.
    if (AppStreams::mainFocus() == this) AppStreams::mainFocus() = nullptr;
    if (_overlay) delete _overlay.data();
}

SaleHostContext NewSalePage::saleContext() const { return saleHostContextOf(controller().state()); }

// Most state changes leave the host context as it was; distinct() drops those repeats, so a
// listener hears only of a context that differs from the last one.
Stream<SaleHostContext> NewSalePage::saleContextChanges() const {
    return controller().stream().map(&saleHostContextOf).distinct();
}

TillSaleContext NewSalePage::paymentContext() const { return tillSaleContextOf(controller().state()); }

void NewSalePage::sendAnalytics(QString event) { controller().references().sendAnalytics(std::move(event)); }

// The sale itself: the cart column with the hot-key bar, a divider, and the customer, receipt
// options and totals column.
QWidget* NewSalePage::buildSale() {
    // buildCart() runs inside this expression and sets _cart, _search and the search timer as a
    // side effect; buildRight() below does the same for the customer, receipt and totals sections.
    auto* left = layout::Column{layout::Cell{buildCart(), 1},
                                _hotkeys = new SaleHotkeySection([this] {
                                    _tasks.start(openHotkeySheet(), QStringLiteral("NewSalePage: shortcuts"));
                                })}
                     .spacing(Space::none)
                     .widget();
    auto* divider = new QWidget;
    divider->setFixedWidth(2);
    setSurface(divider, Surface::subtle);
    auto* right = buildRight();
    // The right column keeps this width at every window size. The left cell has the stretch
    // factor, so all extra width goes to the cart.
    right->setFixedWidth(384);
    return layout::Row{layout::Cell{left, 1}, divider, right}.spacing(Space::none).widget();
}

// Actions that wait for a dialog or an answer run as coroutines in _tasks, which the destructor
// ends; this is what lets them capture `this`. Simple changes go straight to a controller as
// events, and the widgets change only when the new state is rendered.
QWidget* NewSalePage::buildCart() {
    auto* pressKey = layout::Row{styledText(l10n(msgKey("NEW_SALE_PRESS")), TextStyle::bodySmall, Tone::hint),
                                 saleKeyCap(QStringLiteral("/"))}
                         .spacing(Space::s)
                         .widget();
    SaleCartSection::Actions a;
    a.openReturn = [this] { _tasks.start(startReturn(), QStringLiteral("NewSalePage: return")); };
    a.openPostponed = [this] { _tasks.start(restorePostponed(), QStringLiteral("NewSalePage: postponed orders")); };
    a.exitCashbox = [this] { _tasks.start(openExitCashbox(), QStringLiteral("NewSalePage: exit cashbox")); };
    a.changeCashbox = [this] { _tasks.start(openChangeCashbox(), QStringLiteral("NewSalePage: change cashbox")); };
    a.clearCart = [this] { _tasks.start(confirmClearCart(), QStringLiteral("NewSalePage: clear cart")); };
    // The switch is read from the state at the moment of the click and its opposite is sent, so
    // the widget keeps no value of its own.
    a.toggleWholesale = [this] { controller().add(ChangeWholesaleSwitchEvent{!controller().state().wholesaleSwitch}); };
    a.setQuantity = [this](const SaleOrderItemEntity& item, double v) { setQuantity(item, v); };
    a.deleteLine = [this](const SaleOrderItemEntity& item) { deleteLine(item); };
    a.lineDiscount = [this](const SaleOrderItemEntity& item) {
        _tasks.start(openLineDiscount(item), QStringLiteral("NewSalePage: line discount"));
    };
    a.lineCodes = [this](const SaleOrderItemEntity& item) { _tasks.start(editLineCodes(item), QStringLiteral("NewSalePage: line codes")); };
    a.postponedEdit = [this] { _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed")); };
    a.returnQuantity = [this](QString productId, QString lineId, double quantity) {
        controller().references().sendAnalytics(QStringLiteral("new_sale_change_quantity"));
        // The quantity is the line's new amount, not a difference: going from 3 to 2 sends 2.
        // deleteReturnLine() uses the same event with 0 to take a line out.
        returns().add(PutReturnItemEvent{productId, lineId, Num(quantity)});
    };
    a.returnDelete = [this](QString productId, QString lineId) { deleteReturnLine(productId, lineId); };
    a.pickSeller = [this](const UserEntity& u) {
        // Analytics counts only a seller with an id, but the event below is sent in either case.
        if (u.id) controller().references().sendAnalytics(QStringLiteral("new_sale_assign_cashier"));
        customers().add(SetSellerEvent{u});
    };
    a.removeSeller = [this](const UserEntity& u) { _tasks.start(removeSeller(u), QStringLiteral("NewSalePage: remove seller")); };
    a.addSeller = [this] { _tasks.start(addSeller(), QStringLiteral("NewSalePage: add seller")); };
    _cart = new SaleCartSection(std::move(a), pressKey);
    _search = _cart->searchField();
    _searchPause = new QTimer(this);
    _searchPause->setSingleShot(true);
    _searchPause->setInterval(kSearchPauseMs);
    connect(_searchPause, &QTimer::timeout, this, [this] { openSearch(); });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The focus test keeps text set by code while the field is not in use from opening the
        // overlay.
        if (!t.trimmed().isEmpty() && _search->hasFocus()) _searchPause->start();
    });
    connect(_search, &QLineEdit::returnPressed, this, [this] {
        // A scanner types the whole code and Enter before the field has been still for 50 ms.
        _searchPause->stop();
        const QString code = _keys->scannedPart(_search->text());
        if (!code.trimmed().isEmpty()) {
            // `code` is a copy, so clearing the field does not lose it. The clear also fires
            // textChanged, but with blank text, which does not start the search pause again.
            _search->clear();
            scan(code);
        }
        // Runs for a blank Enter as well, so the field is ready for the next scan whatever was
        // typed.
        focusSearch();
    });
    return _cart;
}

// A postponed order cannot lose its customer or change its receipt discount: those actions look at
// isOrderPostpone when they are called and show the dialog instead of sending an event.
QWidget* NewSalePage::buildRight() {
    SaleCustomerSection::Actions c;
    c.search = [this](QString query, bool submitted) {
        _tasks.start(searchCustomers(std::move(query), submitted), QStringLiteral("NewSalePage: customers"));
    };
    c.remove = [this] {
        if (controller().state().isOrderPostpone) {
            _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
            return;
        }
        customers().add(RemoveCustomerEvent{});
    };
    c.create = [this] { _tasks.start(createCustomer(QString()), QStringLiteral("NewSalePage: create customer")); };
    c.createNamed = [this](const QString& name) {
        _tasks.start(createCustomer(name), QStringLiteral("NewSalePage: create customer"));
    };
    c.pick = [this](const CustomerEntity& customer) { selectCustomer(customer); };
    c.more = [this] { _tasks.start(_customerSearch->more(), QStringLiteral("NewSalePage: more customers")); };
    // The search callback captures the services and not the page, so a request still running does
    // not reach into the widgets. The second argument is whether a createCustomer callback was
    // supplied, the same test customerOf() uses.
    _customerSearch = std::make_shared<CustomerSearchCubit>(
        [&services = _services](QString query, int page) { return customerPage(services, std::move(query), page); },
        bool(_options.createCustomer));
    // The search results are not part of SaleState, so a change in them would not redraw the page
    // by itself. This schedules a render, in which customerOf() reads the search's current state.
    _customerSearchWatch = _customerSearch->stream().listen([this](const CustomerSearchState&) { scheduleRender(); });
    _customer = new SaleCustomerSection(std::move(c));
    SaleReceiptSection::Actions r;
    r.discountChanged = [this](QString unit, double value, bool byHand) {
        if (controller().state().isOrderPostpone) {
            _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
            return;
        }
        controller().references().sendAnalytics(QStringLiteral("new_sale_apply_discount"));
        controller().add(SetTotalDiscountEvent{unit, Num(value), byHand, ChequeDiscountTrigger::manual});
        // Remembers the chosen unit in storage. It is started detached and not in _tasks, so
        // leaving the page right after a change does not end the write with the page's own work.
        startDetached(_services.storage().setDiscountUnit(unit), QStringLiteral("NewSalePage: discount unit"));
    };
    r.noteEdited = [this](QString text) {
        controller().references().sendAnalytics(QStringLiteral("new_sale_add_note"));
        controller().add(SetCommentEvent{text});
    };
    r.noteDeleted = [this] {
        controller().references().sendAnalytics(QStringLiteral("new_sale_remove_note"));
        controller().add(SetCommentEvent{QString()});
    };
    // A code scanned while the receipt discount has the keys is a scan, as anywhere on the page.
    r.scanned = [this](const QString& code) {
        scan(code);
        focusSearch();
    };
    _receipt = new SaleReceiptSection(std::move(r), currency());
    _totals = new SaleTotalsSection([this] { pay(false); },
                                    [this] { _tasks.start(openPostpone(), QStringLiteral("NewSalePage: postpone")); });
    // Only the customer and receipt options go into the scroll area. The totals are added below it
    // as a separate item, so the pay button stays in view when the window is too low for the
    // options.
    auto* options = layout::Column{_customer, layout::Gap{Space::xxl}, _receipt, layout::stretch}
                        .margins(Space::xxxl, Space::none)
                        .spacing(Space::s)
                        .widget();
    // The column starts 48 below the top, level with the search row.
    return layout::Column{layout::Gap{Space::l}, layout::Cell{layout::scroll(options), 1}, _totals}
        .margins(Space::none, Space::xxxl, Space::none, Space::none)
        .spacing(Space::none)
        .widget();
}

void NewSalePage::deleteReturnLine(const QString& productId, const QString& lineId) {
    controller().references().sendAnalytics(QStringLiteral("new_sale_remove_from_cart"));
    // Counts lines, not pieces: a single line with quantity 3 is still the last one. With two
    // lines, deleting one sends quantity 0 and the return goes on; with one, the whole state is
    // cleared.
    if (controller().state().returnItems.size() <= 1) {
        // The last line out abandons the return: a fresh sale starts.
        controller().add(ClearStateEvent{});
        // Queued after the clear, so the new sale starts from the emptied state; the other way
        // round, the clear would wipe the sale just started.
        controller().add(StartSaleEvent{false, std::nullopt});
    } else {
        returns().add(PutReturnItemEvent{productId, lineId, Num(0)});
    }
}

// ---- Rendering --------------------------------------------------------------------------------

void NewSalePage::render(const SaleState& s) {
    // Checked before everything else, so neither the shift gate nor the spinner can replace this
    // view.
    if (_argument.shopHasWebKassa) {
        _stack->setCurrentIndex(3);
        return;
    }
    const CashboxGate gate = cashboxGateDecision(s);
    // render() runs on every state change, so the decision is logged only when its reason differs
    // from the last one logged; otherwise the same line would be repeated with each scanned item.
    if (gate.reason != _lastGateReason) {
        _lastGateReason = gate.reason;
        Log::i(QStringLiteral("[cashbox-gate] gate=%1 reason=%2 shopId=%3 cashboxId=\"%4\" finances=%5 online=%6")
                   .arg(gate.showsShiftPage ? QStringLiteral("OPEN_CASHBOX_PAGE") : QStringLiteral("sale"), gate.reason,
                        opt(s.user.currentShopId), s.user.currentCashboxId, boolText(s.financesEnabled), boolText(s.isOnline)));
    }
    if (gate.showsShiftPage) {
        // What was scanned while the shift was checked belongs to no sale now.
        _keys->dropHeldScans();
        // Leaves _shownView at 0 below, so that when the shift opens, the sale counts as newly
        // shown and takes the focus.
        _gate->askForShiftPage();
        _stack->setCurrentIndex(0);
        _shownView = 0;
        return;
    }
    _gate->dropShiftPage();
    if (saleIsLoading(s)) {
        // The next sale is being made (after a payment, the shift checked again): the scanner's
        // keys go on coming. The spinner keeps the focus the sale had, so they stay on the page
        // (hiding the search field would hand the focus to the side menu) and are held for the sale.
        QWidget* focused = QApplication::focusWidget();
        // Has to be worked out before the view is switched, since hiding the sale makes Qt move
        // the focus. It is true only on the step from the classic sale to the spinner: on a second
        // loading render _shownView is already 1, so the focus is not pulled back from wherever
        // the cashier has put it.
        const bool saleHadFocus = _shownView == 2 && focused && (focused == this || isAncestorOf(focused));
        _stack->setCurrentIndex(1);
        _shownView = 1;
        if (saleHadFocus) _stack->currentWidget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reached only after the gate and loading checks, so the quick sale too waits for an open
    // shift and a ready sale. Its view is made on first use and kept in the stack for later
    // renders.
    if (_argument.isGrocerySale && _options.quickSale) {
        // The grocery sale draws its own view, the page its host; the classic one stays hidden.
        if (!_quickSale) {
            _quickSale = _options.quickSale(static_cast<SaleHost&>(*this));
            _stack->addWidget(_quickSale);
        }
        _stack->setCurrentWidget(_quickSale);
        _shownView = 4;
        return;
    }
    _stack->setCurrentIndex(2);
    // std::exchange stores 2 and returns the view shown before, so the block runs once per
    // appearance: from the spinner it gives 1 and schedules the focus, while the next render gives
    // 2 and leaves the focus alone. The zero timer lets the switch and the presents below finish
    // first.
    if (std::exchange(_shownView, 2) != 2) {
        // The sale appears (first load, a shift just opened): the scanner's field takes the focus.
        QTimer::singleShot(0, _search, [this] {
            // The focus comes before the replay, so that keys arriving from now on go to the
            // search field while the held scans are being added.
            focusSearch();
            _keys->replayHeldScans();
        });
    }
    _cart->present(cartOf(s));
    _customer->present(customerOf(s));
    _receipt->present(receiptOf(s));
    _totals->present(totalsOf(s));
    _hotkeys->present(SaleHotkeySlice{});
}

// Copies what the cart column draws into a slice, so the section needs no access to the
// controller. A few values, such as the unit count, are worked out by the controller from its own
// current state and not from `s`.
SaleCartSlice NewSalePage::cartOf(const SaleState& s) const {
    SaleCartSlice c;
    c.items = s.order.items;
    c.returnItems = s.returnItems;
    c.sellers = s.sellers;
    c.selectedSeller = s.selectedSeller;
    c.orderNumber = s.order.orderNumber;
    c.currency = currency();
    c.units = controller().cartProductsCount();
    c.wholesale = s.wholesaleSwitch;
    c.busy = orderBusy(s);
    c.canReturn = s.isActive(QStringLiteral("order-return"));
    // The cashbox button needs all three: finances switched on, a cashbox chosen for the user, and
    // the shifts feature active.
    c.cashboxShown = s.financesEnabled && !s.user.currentCashboxId.isEmpty() && s.isActive(QStringLiteral("cashbox-shifts"));
    c.priceEditable = s.isActive(QStringLiteral("manual-discount"));
    c.isOrderPostpone = s.isOrderPostpone;
    c.allowNegativeBalance = s.allowNegativeBalance;
    c.eposEnabled = s.eposEnabled;
    return c;
}

// A customer counts as chosen only with a non-empty id; a missing id and an empty one are treated
// alike, even if a name is present.
SaleCustomerSlice NewSalePage::customerOf(const SaleState& s) const {
    return {!s.customer.id.value_or(QString()).isEmpty(), personName(s.customer.firstName, s.customer.lastName),
            s.returnItems.empty(), bool(_options.createCustomer), _customerSearch->state()};
}

SaleReceiptSlice NewSalePage::receiptOf(const SaleState& s) const {
    SaleReceiptSlice r;
    r.discountShown = s.isActive(QStringLiteral("manual-discount"));
    // A discount set on the whole sale wins over the order's own value, even when it is 0: with
    // hasTotalDiscount set and totalDiscount 0 the field shows 0, although the order may carry 10.
    // Without either, it is 0.
    r.discount = s.hasTotalDiscount ? s.totalDiscount : (s.order.discountValue ? s.order.discountValue->toDouble() : 0.0);
    r.discountApplied = !s.totalDiscountType.isEmpty();
    r.syncToken = s.totalDiscountSyncToken;
    r.discountBase = controller().discountBaseSum();
    return r;
}

SaleTotalsSlice NewSalePage::totalsOf(const SaleState& s) const {
    const auto places = static_cast<int>(_services.storage().retailPrecision());
    const double subtotal = controller().calculatePriceItems() + controller().calculatePriceReturnItems();
    const double total = s.order.totalPrice ? s.order.totalPrice->toDouble() : 0.0;
    // Both amounts are rounded to the shop's precision before subtracting, so the discount agrees
    // with the subtotal and total printed beside it: 1200 and 1080 give 120. The absolute value
    // keeps it from showing as negative when the total is the larger number.
    const double discount = std::abs(FormatNumber::roundUp(subtotal, places) - FormatNumber::roundUp(total, places));
    const QString money = currency();
    const bool hasReturns = !s.returnItems.empty();
    // Goods on both sides make an exchange, returned goods alone a return, and everything else
    // reads as a payment. That includes an empty sale, where payEnabled decides whether the button
    // can be pressed.
    const char* payKey = hasReturns && !s.order.items.empty() ? msgKey("NEW_SALE_PAY_BUTTON_EXCHANGE")
                         : hasReturns                         ? msgKey("NEW_SALE_PAY_BUTTON_RETURN")
                                                              : msgKey("NEW_SALE_PAY_BUTTON_PAY");
    SaleTotalsSlice t;
    t.subtotal = FormatNumber::formatRetailMoneyWithCurrency(subtotal, money, places);
    t.discount = FormatNumber::formatRetailMoneyWithCurrency(discount, money, places);
    t.total = FormatNumber::formatRetailMoneyWithCurrency(total, money, places);
    t.payLabel = l10n(payKey);
    t.payEnabled = somethingToPay(s);
    // Postponing needs something to pay and a return sum of exactly 0, so a returned item worth
    // 500 turns the button off while the pay button stays usable.
    t.postponeEnabled = t.payEnabled && controller().calculatePriceReturnItems() == 0;
    return t;
}

// ---- Effects ----------------------------------------------------------------------------------

void NewSalePage::onEffect(const SaleEffect& effect) {
    // An effect holds one alternative at a time, so at most one branch runs; a kind without a
    // branch here is passed over silently. Branches that have to wait for the cashier start a
    // task, so this method returns at once.
    if (const auto* notice = std::get_if<SaleNotice>(&effect)) {
        notify(notice->text, notice->error, notice->width);
    } else if (const auto* limit = std::get_if<DiscountLimitNotice>(&effect)) {
        QStringList names;
        for (const auto& n : limit->productNames) names << n;
        notify(discountLimitMessage(limit->violation, names), true, 650);
    } else if (const auto* resumed = std::get_if<ResumedPayment>(&effect)) {
        // The sale continues with a payment the program stopped in: the cashier finishes it.
        const char* key = resumed->receiptIssued ? msgKey("NEW_SALE_PAYMENT_RESUMED_RECEIPT") : msgKey("NEW_SALE_PAYMENT_RESUMED");
        notify(Localization::text(QString::fromLatin1(key), {{QStringLiteral("number"), resumed->orderNumber}}), false, 600);
    } else if (const auto* marked = std::get_if<AskMarkingCodes>(&effect)) {
        _tasks.start(addProduct(marked->product), QStringLiteral("NewSalePage: marked product"));
    } else if (const auto* same = std::get_if<ChooseSameBarcodeProduct>(&effect)) {
        _tasks.start(sameBarcodeChoice(same->products, same->wholesale), QStringLiteral("NewSalePage: same barcode"));
    } else if (const auto* unknown = std::get_if<OfferProductCard>(&effect)) {
        offerProductCard(unknown->barcode);
    } else if (const auto* parked = std::get_if<PostponeCreated>(&effect)) {
        // The receipt is of the stored postponed order: asked for only once the store is done.
        if (_postponeReceipt && *_postponeReceipt == parked->orderId) _checkout->add(CheckoutPrintEvent{parked->orderId});
        // Cleared whether or not the ids matched, so one request prints at most once and a
        // leftover one cannot print for a later order.
        _postponeReceipt.reset();
    }
}

// Returning true swallows the event before its target widget sees it. What _keys does not claim
// takes the normal path through the base class.
bool NewSalePage::eventFilter(QObject* watched, QEvent* event) {
    if (_keys->filter(watched, event)) return true;
    return Page::eventFilter(watched, event);
}

void NewSalePage::offerProductCard(const QString& barcode) {
    auto& storage = _services.storage();
    const SaleState& s = controller().state();
    UnknownBarcodeFlowArgs flow;
    flow.barcode = barcode;
    flow.canCreate = s.isActive(QStringLiteral("product-create"));
    // Linking the code to an existing product needs a connection, the edit right and support for
    // several barcodes per product. Creating a product, decided above, depends on its own right
    // alone.
    flow.canLink = storage.internetConnection() && s.isActive(QStringLiteral("product-edit")) && s.multipleBarcodesEnabled;
    flow.shopId = storage.currentShopId().value_or(QString());
    flow.eposEnabled = s.eposEnabled;
    // The flow may call back after the page has gone. The token is captured by value and tested
    // before `this` is touched, and the destructor ends _tasks, which the token belongs to.
    flow.onProduct = [this, gone = _tasks.token()](const SaleProductEntity& product, const std::optional<QStringList>& codes) {
        if (gone.isCancelled()) return;
        addCreatedProduct(product, codes);
    };
    _tasks.start(cardFlowThenSearch(std::move(flow)), QStringLiteral("NewSalePage: unknown barcode"));
}

// Once the code's question and its sheets are closed, whatever was chosen, the sale's search field
// has the keys again for the next scan.
QCoro::Task<> NewSalePage::cardFlowThenSearch(UnknownBarcodeFlowArgs flow) {
    auto asking = showUnknownBarcodeFlow(this, std::move(flow), _options.productCards);
    // Awaited through the guard because focusSearch() below uses the page's widgets, and the page
    // may be closed while the question is still open.
    co_await _tasks.guard(std::move(asking));
    focusSearch();
}

}  // namespace marvo
