#include "features/sale/presentation/pages/new_sale_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/async/cancellation.h"
#include "core/async/detached.h"
#include "core/local_source/local_storage.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/functions/app_streams.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "features/sale/domain/discount_limit_errors.h"
#include "features/sale/presentation/sale_controller_services.h"
#include "features/sale/presentation/widgets/cart_line_widget.h"
#include "features/sale/presentation/widgets/cashbox_dialogs.h"
#include "features/sale/presentation/widgets/hotkey_sheet.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/short_cut_container_widget.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {

// A one-line label that takes whatever width its row leaves and draws its text scaled down until
// it fits, right-aligned: it never makes the row wider than its column.
class FitToWidthLabel : public QLabel {
public:
    using QLabel::QLabel;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const QRect area = contentsRect();
        if (text().isEmpty() || area.width() <= 0) return;
        QFont f = font();
        const int natural = QFontMetrics(f).horizontalAdvance(text());
        if (natural > area.width()) {
            const double scale = static_cast<double>(area.width()) / natural;
            if (f.pixelSize() > 0)
                f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * scale)));
            else
                f.setPointSizeF(std::max(1.0, f.pointSizeF() * scale));
        }
        QPainter p(this);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, text());
    }
};

constexpr auto kSearchPauseMs = 50;
constexpr int kLineHeight = 104;
const double kUnlimited = std::numeric_limits<double>::infinity();

QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString opt(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

QCoro::Task<> withoutResult(QCoro::Task<std::optional<bool>> task) { co_await std::move(task); }

CustomButton* button(const QString& text, std::function<void()> onPressed, QRgb fill = AppColors::panelGrey,
                     QRgb textColour = AppColors::primary, int height = 56) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.height = height;
    p.color = AppColors::color(fill);
    p.textColor = AppColors::color(textColour);
    return new CustomButton(p);
}

QWidget* keyCap(const QString& label) {
    return new ShortCutContainerWidget({label, AppColors::color(AppColors::borderGrey), std::nullopt});
}

QString sellerLabel(const UserEntity& u) {
    const QString last = u.lastName.value_or(QString());
    return u.firstName.value_or(QString()) + (last.isEmpty() ? QString() : QLatin1Char(' ') + last.left(1) + QLatin1Char('.'));
}

QHash<QString, bool> activeFlags(const SaleState& s) {
    QHash<QString, bool> out;
    for (const auto& [key, permission] : s.permissions) out.insert(key, s.isActive(key));
    return out;
}

// The first page of customers matching `query`; nothing when the search failed (logged).
QCoro::Task<std::optional<SearchResultPage<CustomerEntity>>> firstCustomerPage(SaleScreenServices& services, QString query) {
    try {
        auto search = services.searchCustomers(query, 1);
        SearchResultPage<CustomerEntity> found = co_await std::move(search);
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("NewSalePage: customer search failed"), e);
    }
    co_return std::nullopt;
}

}  // namespace

ProductSearchOverlay* NewSalePage::searchOverlay() const { return _overlay; }

// ---- The gate ---------------------------------------------------------------------------------

CashboxGate cashboxGateDecision(const SaleState& s) {
    if (s.getUserSelfStatus == RequestStatus::inProgress) return {QStringLiteral("getUserSelfInProgress"), false};
    if (s.joinCashboxShift == RequestStatus::inProgress) return {QStringLiteral("joinInProgress"), false};
    if (s.hasClosingRequest) return {QStringLiteral("hasClosingRequest"), true};
    if (!s.financesEnabled) return {QStringLiteral("financesDisabled"), false};
    if (s.user.currentCashboxId.isEmpty()) return {QStringLiteral("noCurrentCashboxId"), true};
    if (s.getCashboxStatus == RequestStatus::inProgress) return {QStringLiteral("cashboxStatusInProgress"), false};
    if (!s.isOnline) return {QStringLiteral("offline"), false};
    if (!s.cashBoxStatus || s.cashBoxStatus->history.actionType != ActionType::open)
        return {QStringLiteral("shiftNotOpen"), true};
    if (s.getHistoryDevice == RequestStatus::inProgress) return {QStringLiteral("historyDeviceInProgress"), false};
    if (s.cashboxReconnectRequired) return {QStringLiteral("cashboxReconnectRequired"), true};
    if (!s.historyDevice || s.historyDevice->isClosable.value_or(false)) return {QStringLiteral("deviceNotJoined"), true};
    return {QStringLiteral("ready"), false};
}

bool saleIsLoading(const SaleState& s) {
    return s.permissions.empty() || s.getUserSelfStatus == RequestStatus::inProgress ||
           s.getCashboxStatus == RequestStatus::inProgress || s.getHistoryDevice == RequestStatus::inProgress ||
           s.joinCashboxShift == RequestStatus::inProgress || s.createOrderStatus == RequestStatus::inProgress ||
           s.createPostponeStatus == RequestStatus::inProgress;
}

// ---- Construction -----------------------------------------------------------------------------

NewSalePage::NewSalePage(std::shared_ptr<SaleBloc> bloc, SaleScreenServices& services, NewSalePageArgument argument,
                         Options options, QWidget* parent)
    : Page(bloc, parent), _services(services), _argument(argument), _options(std::move(options)), _bloc(std::move(bloc)) {
    setObjectName(QStringLiteral("NewSalePage"));
    setFocusPolicy(Qt::StrongFocus);
    if (!_options.now) _options.now = [] { return QDateTime::currentDateTime(); };
    auto& storage = _services.storage();
    Log::i(QStringLiteral("[cashbox-gate] page open: grocery=%1 financeEnabled=%2 getUserFromApi=%3 storedShopId=%4 "
                          "storedCashboxReconnect=%5 storedHistoryId=%6 online=%7")
               .arg(boolText(argument.isGrocerySale), boolText(argument.financeEnabled), boolText(argument.getUserFromApi),
                    opt(storage.currentShopId()), boolText(storage.cashboxReconnectRequired()), opt(storage.historyId()),
                    boolText(storage.internetConnection())));

    _stack = new QStackedWidget;
    _gate = new QWidget;
    _gate->setObjectName(QStringLiteral("saleShiftGate"));
    _gateNotice = new QWidget;
    _gateText = styledText(l10n(msgKey("NEW_SALE_SHIFT_CLOSED")), TextStyle::sectionTitle, Tone::strong);
    _gateText->setAlignment(Qt::AlignCenter);
    _gateText->setWordWrap(true);
    auto* gateHint = styledText(l10n(msgKey("NEW_SALE_SHIFT_CLOSED_HINT")), TextStyle::body, Tone::normal);
    gateHint->setAlignment(Qt::AlignCenter);
    gateHint->setWordWrap(true);
    layout::Column{layout::stretch, _gateText, gateHint, layout::stretch}.margins(Space::xxxl).spacing(Space::l).attachTo(_gateNotice);
    layout::Column{_gateNotice}.margins(Space::none).attachTo(_gate);
    auto* loader = styledText(l10n(msgKey("NEW_SALE_LOADING")), TextStyle::body, Tone::hint);
    loader->setObjectName(QStringLiteral("saleLoader"));
    loader->setAlignment(Qt::AlignCenter);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* leftColumn = new QWidget;
    auto* leftBox = new QVBoxLayout(leftColumn);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(0);
    leftBox->addWidget(buildLeft(), 1);
    auto* bar = buildHotkeyBar();
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(25, 0, 25, 0);
    barRow->addWidget(bar);
    leftBox->addLayout(barRow);
    row->addWidget(leftColumn, 1);
    auto* divider = new QWidget;
    divider->setFixedWidth(2);
    setSurface(divider, Surface::subtle);
    row->addWidget(divider);
    auto* right = buildRight();
    right->setFixedWidth(384);
    row->addWidget(right);
    auto* blocked = styledText(l10n(msgKey("NEW_SALE_WEBKASSA_NO_ACCESS")), TextStyle::sectionTitle, Tone::strong);
    blocked->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_gate);
    _stack->addWidget(loader);
    _stack->addWidget(body);
    _stack->addWidget(blocked);
    layout::Column{_stack}.margins(Space::none).attachTo(this);

    AppStreams::mainFocus() = this;
    qApp->installEventFilter(this);
    if (_options.watchShiftChanges) {
        // A shift opened, joined or closed elsewhere: the gate starts over with the server's data.
        _options.watchShiftChanges(this, [this] { controller().add(StartSaleEvent{true, std::nullopt}); });
    }
    if (!_argument.shopHasWebKassa) {
        controller().add(StartSaleEvent{_argument.getUserFromApi, std::nullopt});
        controller().add(PrefetchMarvoPayShopsEvent{});
        startDetached(controller().refreshProductSettings(), QStringLiteral("NewSalePage: product settings"));
        // The company's finance switch reaches the state through the company stream.
        startDetached(withoutResult(controller().refreshFinancesEnabled()), QStringLiteral("NewSalePage: finances"));
    }
    start();
}

NewSalePage::~NewSalePage() {
    _tasks.end();  // the page's own work ends here, before its widgets go
    qApp->removeEventFilter(this);
    if (AppStreams::mainFocus() == this) AppStreams::mainFocus() = nullptr;
    if (_overlay) delete _overlay.data();
}

QWidget* NewSalePage::buildLeft() {
    auto* column = new QWidget;
    auto* press = styledText(l10n(msgKey("NEW_SALE_PRESS")), TextStyle::bodySmall, Tone::hint);
    auto* pressKey = new QWidget;
    layout::Row{press, keyCap(QStringLiteral("/"))}.spacing(Space::s).attachTo(pressKey);
    auto* fieldBody = saleTextField(l10n(msgKey("SEARCH_PRODUCT_HINT")), QStringLiteral("sale_search_input"), pressKey);
    _search = fieldBody->lineEdit();
    // Letters typed or scanned into the search are text, never the page's hotkeys.
    _search->setProperty("saleTextField", true);
    _searchPause = new QTimer(this);
    _searchPause->setSingleShot(true);
    _searchPause->setInterval(kSearchPauseMs);
    connect(_searchPause, &QTimer::timeout, this, [this] { openSearch(); });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!t.trimmed().isEmpty() && _search->hasFocus()) _searchPause->start();
    });
    connect(_search, &QLineEdit::returnPressed, this, [this] {
        // A scanner types the whole code and Enter before the field has been still for 50 ms.
        _searchPause->stop();
        const QString code = _search->text();
        if (!code.trimmed().isEmpty()) {
            _search->clear();
            scan(code);
        }
        _search->setFocus();
    });
    _returnButton = button(QStringLiteral("⇄"), [this] {
        _tasks.start(startReturn(), QStringLiteral("NewSalePage: return"));
    });
    _returnButton->setObjectName(QStringLiteral("saleReturn"));
    _returnButton->setFixedSize(56, 56);
    _returnButton->setToolTip(l10n(msgKey("NEW_SALE_RETURNS_EXCHANGES_TOOLTIP")));
    _postponed = button(QStringLiteral("◷"), [this] {
        _tasks.start(restorePostponed(), QStringLiteral("NewSalePage: postponed orders"));
    });
    _postponed->setObjectName(QStringLiteral("salePostponedOrders"));
    _postponed->setFixedSize(56, 56);
    _postponed->setToolTip(l10n(msgKey("NEW_SALE_DRAFTS_POSTPONED_TOOLTIP")));
    _cashbox = button(QStringLiteral("▤"), [this] {
        // The small cash-shift menu: leave the shift or move to another cashbox.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(l10n(msgKey("NEW_SALE_EXIT_CASHBOX")), this, [this] {
            _tasks.start(openExitCashbox(), QStringLiteral("NewSalePage: exit cashbox"));
        });
        menu->addAction(l10n(msgKey("ACTION_CHANGE_CASHBOX")), this, [this] {
            _tasks.start(openChangeCashbox(), QStringLiteral("NewSalePage: change cashbox"));
        });
        menu->popup(_cashbox->mapToGlobal(QPoint(0, _cashbox->height() + 8)));
    });
    _cashbox->setToolTip(l10n(msgKey("NEW_SALE_CASHBOX_SHIFTS_TOOLTIP")));
    _cashbox->setObjectName(QStringLiteral("saleCashboxMenu"));
    _cashbox->setFixedSize(56, 56);

    _unitCount = styledText(QStringLiteral("0"), TextStyle::body, Tone::hint);
    _unitCount->setObjectName(QStringLiteral("cartUnitCount"));
    _clearAll = button(QStringLiteral("✕"), [this] {
        _tasks.start(confirmClearCart(), QStringLiteral("NewSalePage: clear cart"));
    }, AppColors::white, AppColors::error, 40);
    _clearAll->setObjectName(QStringLiteral("clearCart"));
    _clearAll->setFixedWidth(40);
    CustomSwitch::Params ws;
    ws.firstLabel = l10n(msgKey("NEW_SALE_RETAIL_PRICES"));
    ws.secondLabel = l10n(msgKey("NEW_SALE_WHOLESALE_PRICES"));
    ws.height = 44;
    ws.onTap = [this] { controller().add(ChangeWholesaleSwitchEvent{!controller().state().wholesaleSwitch}); };
    _wholesale = new CustomSwitch(ws);
    _busy = styledText(QStringLiteral("…"), TextStyle::sectionTitle, Tone::primary);
    _orderNumber = new FitToWidthLabel;
    setTextStyle(_orderNumber, TextStyle::pageTitle, Tone::hint);
    _orderNumber->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _orderNumber->setObjectName(QStringLiteral("orderNumber"));
    _orderNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _sellers = new QWidget;
    _sellers->setObjectName(QStringLiteral("sellerRow"));
    new QHBoxLayout(_sellers);
    _sellers->layout()->setContentsMargins(0, 0, 0, 0);
    _sellers->layout()->setSpacing(8);
    auto* cart = new QWidget;
    _lineBox = new QVBoxLayout;
    _lineBox->setSpacing(8);
    _emptyCart = styledText(l10n(msgKey("NEW_SALE_EMPTY_CART_TITLE")) + QStringLiteral("\n") +
                                l10n(msgKey("NEW_SALE_EMPTY_CART_SUBTITLE")),
                            TextStyle::body, Tone::hint);
    _emptyCart->setAlignment(Qt::AlignCenter);
    _emptyCart->setMinimumHeight(200);
    _emptyCart->setObjectName(QStringLiteral("emptyCart"));
    // The lines of a return or exchange under way, above the cart.
    _returnBlock = new QWidget;
    _returnBlock->setObjectName(QStringLiteral("returnLines"));
    _returnBox = new QVBoxLayout(_returnBlock);
    _returnBox->setContentsMargins(0, 0, 0, 16);
    _returnBox->setSpacing(8);
    _returnBox->addWidget(styledText(l10n(msgKey("NEW_SALE_RETURN_EXCHANGE_ITEMS_TITLE")), TextStyle::sectionTitle, Tone::strong));
    _returnBlock->hide();
    auto* cartColumn = new QVBoxLayout(cart);
    cartColumn->setContentsMargins(0, 0, 0, 16);
    cartColumn->setSpacing(16);
    cartColumn->addWidget(_returnBlock);
    cartColumn->addLayout(layout::Row{styledText(l10n(msgKey("NEW_SALE_CART")), TextStyle::sectionTitle, Tone::strong),
                                      _unitCount, _clearAll, _wholesale, _busy, layout::Cell{_orderNumber, 1}}
                              .spacing(Space::m)
                              .build());
    cartColumn->addWidget(_sellers);
    cartColumn->addWidget(_emptyCart);
    cartColumn->addLayout(_lineBox);
    cartColumn->addStretch(1);
    _cartScroll = new QScrollArea;
    _cartScroll->setObjectName(QStringLiteral("cartScroll"));
    _cartScroll->setWidgetResizable(true);
    _cartScroll->setFrameShape(QFrame::NoFrame);
    _cartScroll->setWidget(cart);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(32, 48, 32, 0);
    box->setSpacing(32);
    box->addLayout(layout::Row{layout::Cell{fieldBody, 1}, _returnButton, _postponed, _cashbox}.spacing(Space::s).build());
    box->addWidget(_cartScroll, 1);
    return column;
}

QWidget* NewSalePage::buildHotkeyBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("HotkeyHeaderWidget"));
    bar->setFixedHeight(72);
    setSurface(bar, Surface::card);
    auto label = [](const char* key) {
        auto* l = styledText(l10n(key), TextStyle::caption, Tone::normal);
        l->setWordWrap(true);
        l->setMaximumWidth(250);
        return l;
    };
    // The round button that opens the sheet of every shortcut.
    auto* sheetButton = button(QStringLiteral("⌃"), [this] { _tasks.start(openHotkeySheet(), QStringLiteral("NewSalePage: shortcuts")); },
                               AppColors::panelGrey, AppColors::primary, 40);
    sheetButton->setObjectName(QStringLiteral("hotkeySheetOpen"));
    sheetButton->setFixedWidth(40);
    layout::Row{label(msgKey("NEW_SALE_HOTKEY_CART_NAVIGATION")), keyCap(QStringLiteral("↑")), keyCap(QStringLiteral("↓")),
                layout::Gap{Space::xxl}, label(msgKey("NEW_SALE_HOTKEY_CHANGE_QUANTITY")), keyCap(QStringLiteral("→")),
                keyCap(QStringLiteral("←")), layout::Gap{Space::xxl}, label(msgKey("NEW_SALE_HOTKEY_PRODUCT_MANUAL_DISCOUNT")),
                keyCap(QStringLiteral("S")), label(msgKey("NEW_SALE_HOTKEY_DELETE_PRODUCT")), keyCap(QStringLiteral("D")),
                layout::stretch, sheetButton}
        .margins(Space::xxl, Space::none)
        .spacing(Space::s)
        .attachTo(bar);
    return bar;
}

QWidget* NewSalePage::buildRight() {
    auto* column = new QWidget;
    // Customer.
    _customerBox = saleTextField(l10n(msgKey("NEW_SALE_CUSTOMER_SEARCH_HINT")), QStringLiteral("customerSearch"));
    _customerField = _customerBox->lineEdit();
    _customerField->setProperty("saleTextField", true);
    _customerState = styledText({}, TextStyle::bodySmall, Tone::hint);
    _customerState->setObjectName(QStringLiteral("customerSearchState"));
    _customerState->setWordWrap(true);
    _customerResults = new QWidget;
    _customerResults->setObjectName(QStringLiteral("customerResults"));
    auto* results = new QVBoxLayout(_customerResults);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(4);
    _customerPause = new QTimer(this);
    _customerPause->setSingleShot(true);
    _customerPause->setInterval(300);
    connect(_customerPause, &QTimer::timeout, this, [this] {
        _tasks.start(searchCustomers(_customerField->text(), false), QStringLiteral("NewSalePage: customers"));
    });
    connect(_customerField, &QLineEdit::textEdited, this, [this] { _customerPause->start(); });
    connect(_customerField, &QLineEdit::returnPressed, this, [this] {
        _customerPause->stop();
        _tasks.start(searchCustomers(_customerField->text(), true), QStringLiteral("NewSalePage: customers"));
    });
    _customerTile = new QWidget;
    _customerTile->setObjectName(QStringLiteral("customerTile"));
    setSurface(_customerTile, Surface::panel);
    _customerName = styledText({}, TextStyle::body, Tone::strong);
    _customerName->setWordWrap(true);
    _customerRemove = button(QStringLiteral("✕"), [this] {
        const auto& s = controller().state();
        if (s.isOrderPostpone) {
            _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
            return;
        }
        controller().add(RemoveCustomerEvent{});
    }, AppColors::panelLightGrey, AppColors::textGrey, 40);
    _customerRemove->setFixedWidth(40);
    _customerRemove->setObjectName(QStringLiteral("customerRemove"));
    layout::Row{layout::Cell{_customerName, 1}, _customerRemove}.margins(Space::l, Space::s).attachTo(_customerTile);

    // Receipt discount.
    _discountSection = new QWidget;
    DiscountControls::Params dp;
    dp.isTotalDiscount = true;
    dp.quickDiscounts = {15, 30, 50, 75};
    dp.currency = currency();
    dp.onChanged = [this](QString unit, double value, bool byHand) {
        if (controller().state().isOrderPostpone) {
            _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
            return;
        }
        controller().services().sendAnalytics(QStringLiteral("new_sale_apply_discount"));
        controller().add(SetTotalDiscountEvent{unit, Num(value), byHand, ChequeDiscountTrigger::manual});
        startDetached(_services.storage().setDiscountUnit(unit), QStringLiteral("NewSalePage: discount unit"));
    };
    _discount = new DiscountControls(dp);
    _discount->input()->setProperty("saleTextField", true);
    layout::Column{layout::Row{styledText(l10n(msgKey("SALE_RECEIPT_DISCOUNT")), TextStyle::body, Tone::strong), keyCap(QStringLiteral("K")),
                               layout::stretch}
                       .spacing(Space::s),
                   _discount}
        .spacing(Space::l)
        .attachTo(_discountSection);

    // Note.
    _noteOpen = button(QStringLiteral("+  ") + l10n(msgKey("NEW_SALE_ADD_NOTE")), [this] {
        _noteOpen->hide();
        _noteBox->show();
        _note->setFocus();
    }, AppColors::panelGrey, AppColors::primary, 56);
    _noteOpen->setObjectName(QStringLiteral("noteOpen"));
    _noteBox = new QWidget;
    auto* noteField = saleTextField(l10n(msgKey("NEW_SALE_ENTER_NOTE_HINT")), QStringLiteral("noteField"));
    _note = noteField->lineEdit();
    _note->setProperty("saleTextField", true);
    connect(_note, &QLineEdit::textEdited, this, [this](const QString& t) {
        controller().services().sendAnalytics(QStringLiteral("new_sale_add_note"));
        controller().add(SetCommentEvent{t});
    });
    _noteDelete = button(l10n(msgKey("DELETE")), [this] {
        controller().services().sendAnalytics(QStringLiteral("new_sale_remove_note"));
        // Deleting the note removes it from the order too, not only from the screen.
        controller().add(SetCommentEvent{QString()});
        _note->clear();
        _noteBox->hide();
        _noteOpen->show();
    }, AppColors::white, AppColors::error, 40);
    _noteDelete->setObjectName(QStringLiteral("noteDelete"));
    layout::Column{layout::Row{styledText(l10n(msgKey("NEW_SALE_NOTE")), TextStyle::body, Tone::strong), layout::stretch, _noteDelete},
                   noteField}
        .spacing(Space::s)
        .attachTo(_noteBox);
    _noteBox->hide();

    // Totals.
    auto* billing = new QWidget;
    billing->setObjectName(QStringLiteral("BillingWidget"));
    setSurface(billing, Surface::card);
    billing->setFixedHeight(258);
    _subtotal = styledText({}, TextStyle::body, Tone::strong);
    _subtotal->setObjectName(QStringLiteral("subtotal"));
    _subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _discountTotal = styledText({}, TextStyle::body, Tone::danger);
    _discountTotal->setObjectName(QStringLiteral("discountTotal"));
    _discountTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _total = styledText({}, TextStyle::sectionTitle, Tone::onPrimary, billing);
    _total->hide();  // its text is on the pay button
    _total->setObjectName(QStringLiteral("total"));
    _pay = button({}, [this] { pay(false); }, AppColors::primary, AppColors::white, 64);
    _pay->setObjectName(QStringLiteral("payButton"));
    _postpone = button(l10n(msgKey("NEW_SALE_POSTPONE")), [this] {
        _tasks.start(openPostpone(), QStringLiteral("NewSalePage: postpone"));
    }, AppColors::white, AppColors::primary, 70);
    _postpone->setObjectName(QStringLiteral("postponeButton"));
    layout::Column{layout::Row{styledText(l10n(msgKey("NEW_SALE_SUBTOTAL")), TextStyle::bodySmall, Tone::normal), layout::stretch, _subtotal},
                   layout::Row{styledText(l10n(msgKey("SALE_RECEIPT_DISCOUNT")), TextStyle::bodySmall, Tone::normal), layout::stretch,
                               _discountTotal},
                   _pay, _postpone}
        .margins(Space::xxl, Space::l)
        .spacing(Space::s)
        .attachTo(billing);

    auto* content = new QWidget;
    // "CREATE" opens the customer form when this program has one.
    _customerCreate = button(l10n(msgKey("CREATE")), [this] {
        _tasks.start(createCustomer(QString()), QStringLiteral("NewSalePage: create customer"));
    }, AppColors::white, AppColors::primary, 40);
    _customerCreate->setObjectName(QStringLiteral("customerCreate"));
    _customerCreate->setVisible(bool(_options.createCustomer));
    layout::Column{layout::Row{styledText(l10n(msgKey("ORDER_CLIENT")), TextStyle::body, Tone::strong), keyCap(QStringLiteral("J")),
                               layout::stretch, _customerCreate}
                       .spacing(Space::s),
                   _customerBox, _customerState, _customerResults, _customerTile, layout::Gap{Space::xxl}, _discountSection,
                   layout::Gap{Space::xxl}, _noteOpen, _noteBox, layout::stretch}
        .margins(Space::xxxl, Space::none)
        .spacing(Space::s)
        .attachTo(content);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 48, 0, 0);
    box->setSpacing(0);
    box->addWidget(scroll, 1);
    auto* billingRow = new QHBoxLayout;
    billingRow->setContentsMargins(0, 0, 32, 0);
    billingRow->addStretch(1);
    billing->setFixedWidth(320);
    billingRow->addWidget(billing);
    box->addLayout(billingRow);
    return column;
}

// ---- Rendering --------------------------------------------------------------------------------

void NewSalePage::render(const SaleState& s) {
    if (_argument.shopHasWebKassa) {
        _stack->setCurrentIndex(3);
        return;
    }
    const CashboxGate gate = cashboxGateDecision(s);
    if (gate.reason != _lastGateReason) {
        _lastGateReason = gate.reason;
        Log::i(QStringLiteral("[cashbox-gate] gate=%1 reason=%2 shopId=%3 cashboxId=\"%4\" finances=%5 online=%6")
                   .arg(gate.showsShiftPage ? QStringLiteral("OPEN_CASHBOX_PAGE") : QStringLiteral("sale"), gate.reason,
                        opt(s.user.currentShopId), s.user.currentCashboxId, boolText(s.financesEnabled), boolText(s.isOnline)));
    }
    if (gate.showsShiftPage) {
        askForShiftPage();
        _stack->setCurrentIndex(0);
        return;
    }
    dropShiftPage();
    if (saleIsLoading(s)) {
        _stack->setCurrentIndex(1);
        return;
    }
    _stack->setCurrentIndex(2);
    renderCart(s);
    renderSellers(s);
    renderRight(s);
}

// The shift page is a page of its own that starts its own work: it is built after the render,
// when the gate still asks for it then.
void NewSalePage::askForShiftPage() {
    if (_shiftPage || _shiftPageAsked || !_options.shiftPage) return;
    _shiftPageAsked = true;
    QTimer::singleShot(0, this, [this] {
        _shiftPageAsked = false;
        const SaleState& s = controller().state();
        if (!_argument.shopHasWebKassa && cashboxGateDecision(s).showsShiftPage) showShiftPage(s);
    });
}

void NewSalePage::showShiftPage(const SaleState& s) {
    if (_shiftPage || !_options.shiftPage) return;
    ShiftPageRequest request;
    request.userShopId = s.user.currentShopId;
    request.userCashboxId = s.user.currentCashboxId;
    request.onShiftJoined = [this, gone = _tasks.token()](std::optional<QString> historyId, std::optional<QString> cashboxId) {
        if (gone.isCancelled()) return;
        // The shift page may answer while it draws: the sale goes on once that is over.
        QTimer::singleShot(0, this, [this, historyId, cashboxId] { onShiftJoined(historyId, cashboxId); });
    };
    QWidget* page = _options.shiftPage(std::move(request));
    if (!page) return;
    _shiftPage = page;
    _gateNotice->hide();
    _gate->layout()->addWidget(page);
    page->show();  // the gate is on screen already: shown now, not on the next turn
}

void NewSalePage::dropShiftPage() {
    if (!_shiftPage) return;
    // Later: the shift page may be inside its own callback.
    _shiftPage->hide();
    _shiftPage->deleteLater();
    _shiftPage = nullptr;
    _gateNotice->show();
}

void NewSalePage::onShiftJoined(const std::optional<QString>& historyId, const std::optional<QString>& cashboxId) {
    const SaleState& s = controller().state();
    Log::i(QStringLiteral("[cashbox-gate] connect screen returned: connectedCashboxId=\"%1\" historyId=%2 boundCashboxId=\"%3\"")
               .arg(cashboxId.value_or(QString()), opt(historyId), s.user.currentCashboxId));
    if (cashboxId && !cashboxId->isEmpty())
        controller().add(StartSaleEvent{false, *cashboxId});
    else
        controller().add(StartSaleEvent{true, std::nullopt});
}

// ---- Effects ----------------------------------------------------------------------------------

void NewSalePage::onEffect(const SaleEffect& effect) {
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
        if (_postponeReceipt && *_postponeReceipt == parked->orderId) _receipts.add(parked->orderId);
        _postponeReceipt.reset();
    }
}

void NewSalePage::offerProductCard(const QString& barcode) {
    auto& storage = _services.storage();
    const SaleState& s = controller().state();
    UnknownBarcodeFlowArgs flow;
    flow.barcode = barcode;
    flow.canCreate = s.isActive(QStringLiteral("product-create"));
    flow.canLink = storage.internetConnection() && s.isActive(QStringLiteral("product-edit")) && s.multipleBarcodesEnabled;
    flow.shopId = storage.currentShopId().value_or(QString());
    flow.eposEnabled = s.eposEnabled;
    flow.onProduct = [this, gone = _tasks.token()](const SaleProductEntity& product, const std::optional<QStringList>& codes) {
        if (gone.isCancelled()) return;
        addCreatedProduct(product, codes);
    };
    _tasks.start(showUnknownBarcodeFlow(this, std::move(flow), _options.productCards),
                  QStringLiteral("NewSalePage: unknown barcode"));
}

void NewSalePage::renderCart(const SaleState& s) {
    const double units = controller().cartProductsCount();
    _unitCount->setText(FormatNumber::formatNumber(units));
    setTone(_unitCount, units > 0 ? Tone::primary : Tone::hint);
    _clearAll->setVisible(units > 0);
    if (_wholesale->secondSelected() != s.wholesaleSwitch) {
        CustomSwitch::Params ws;
        ws.firstLabel = l10n(msgKey("NEW_SALE_RETAIL_PRICES"));
        ws.secondLabel = l10n(msgKey("NEW_SALE_WHOLESALE_PRICES"));
        ws.height = 44;
        ws.selectedIndex = s.wholesaleSwitch ? 1 : 0;
        ws.onTap = [this] { controller().add(ChangeWholesaleSwitchEvent{!controller().state().wholesaleSwitch}); };
        _wholesale->setParams(ws);
    }
    _busy->setVisible(s.orderActionStatus == RequestStatus::inProgress);
    _orderNumber->setText(s.order.orderNumber ? QStringLiteral("#") + *s.order.orderNumber : QString());
    const bool canReturn = s.isActive(QStringLiteral("order-return"));
    _returnButton->setVisible(canReturn);
    const bool noReturns = s.returnItems.empty();
    for (auto* b : {_returnButton, _postponed}) {
        auto p = b->params();
        p.isDisabled = !noReturns;
        b->setParams(p);
    }
    _cashbox->setVisible(s.financesEnabled && !s.user.currentCashboxId.isEmpty() && s.isActive(QStringLiteral("cashbox-shifts")));

    renderReturnLines(s);
    const auto& items = s.order.items;
    _emptyCart->setVisible(items.empty());
    const int count = static_cast<int>(items.size());
    auto idOf = [&items](int i) { return items[static_cast<std::size_t>(i)].id.value_or(QString()); };
    // The highlight belongs to a line, not to a row: a changed line is written back at the end of
    // the cart and the highlight goes with it. A line that left passes it to the one in its place.
    const int wasSelected = _selected;
    if (!_selectedLineId.isEmpty())
        for (int i = 0; i < count; ++i)
            if (idOf(i) == _selectedLineId) _selected = i;
    if (_selected >= count) _selected = count - 1;
    _selectedLineId = _selected >= 0 ? idOf(_selected) : QString();
    if (_selected != wasSelected && _selected >= 0 && _cartScroll)
        _cartScroll->verticalScrollBar()->setValue(_selected * kLineHeight);
    // Each line keeps its own view wherever it moves, so that a quantity still waiting to be
    // reported is reported for the line it was typed or stepped on. A line that left takes its
    // view (and anything it still waited to report) with it.
    std::vector<CartLineWidget*> views(static_cast<std::size_t>(count), nullptr);
    std::vector<CartLineWidget*> left = std::move(_lines);
    _lines.clear();
    for (int i = 0; i < count; ++i) {
        const auto found = std::find_if(left.begin(), left.end(), [&](CartLineWidget* view) {
            return view->params().item.id.value_or(QString()) == idOf(i);
        });
        if (found == left.end()) continue;
        views[static_cast<std::size_t>(i)] = *found;
        left.erase(found);
    }
    for (auto* view : left) delete view;
    const bool priceEditable = s.isActive(QStringLiteral("manual-discount"));
    const QString money = currency();
    for (int i = 0; i < count; ++i) {
        const auto& item = items[static_cast<std::size_t>(i)];
        CartLineWidget::Params p;
        p.item = item;
        p.quantity = item.measurementValue ? item.measurementValue->toDouble() : 0.0;
        p.isSelected = i == _selected;
        const QString sellerId = item.seller ? item.seller->id.value_or(QString()) : QString();
        qint64 colour = 0;
        for (const auto& sc : s.sellers)
            if (sc.user.id.value_or(QString()) == sellerId) colour = sc.colorIndex;
        p.sellerColor = AppColors::sellerColor(static_cast<int>(colour));
        p.isVisible = !s.selectedSeller.id || sellerId == *s.selectedSeller.id;
        p.isOrderPostpone = s.isOrderPostpone;
        p.allowNegativeBalance = s.allowNegativeBalance;
        p.eposEnabled = s.eposEnabled;
        p.currency = money;
        p.onQuantityChanged = [this, item](double v) { setQuantity(item, v); };
        p.onDelete = [this, item] { deleteLine(item); };
        if (priceEditable && !item.isGiftCard)
            p.onPriceTap = [this, item] { _tasks.start(openLineDiscount(item), QStringLiteral("NewSalePage: line discount")); };
        p.onQuantityTap = [this, item] { _tasks.start(editLineCodes(item), QStringLiteral("NewSalePage: line codes")); };
        p.onPostponedEdit = [this] { _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed")); };
        auto*& view = views[static_cast<std::size_t>(i)];
        if (view) view->update(std::move(p));
        else view = new CartLineWidget(std::move(p));
        if (_lineBox->indexOf(view) != i) {
            _lineBox->removeWidget(view);
            _lineBox->insertWidget(i, view);
        }
        _lines.push_back(view);
    }
}

void NewSalePage::renderReturnLines(const SaleState& s) {
    const auto& lines = s.returnItems;
    _returnBlock->setVisible(!lines.empty());
    const int count = static_cast<int>(lines.size());
    while (static_cast<int>(_returnLines.size()) > count) {
        delete _returnLines.back();
        _returnLines.pop_back();
    }
    const QString money = currency();
    for (int i = 0; i < count; ++i) {
        const auto& line = lines[static_cast<std::size_t>(i)];
        const QString productId = line.productId.value_or(QString());
        const QString lineId = line.id.value_or(QString());
        const double available = line.availableMeasurementValue ? line.availableMeasurementValue->toDouble() : 0.0;
        CartLineWidget::Params p;
        p.item = line;
        p.quantity = line.returnedMeasurementValue ? line.returnedMeasurementValue->toDouble() : 0.0;
        p.eposEnabled = s.eposEnabled;
        p.priceEditable = false;
        p.currency = money;
        // No more goes back than this line of the sale holds.
        p.onQuantityChanged = [this, productId, lineId, available](double v) {
            controller().services().sendAnalytics(QStringLiteral("new_sale_change_quantity"));
            controller().add(PutReturnItemEvent{productId, lineId, Num(v > available ? available : v)});
        };
        p.onDelete = [this, productId, lineId] {
            controller().services().sendAnalytics(QStringLiteral("new_sale_remove_from_cart"));
            if (controller().state().returnItems.size() <= 1) {
                // The last line out abandons the return: a fresh sale starts.
                controller().add(ClearStateEvent{});
                controller().add(StartSaleEvent{false, std::nullopt});
            } else {
                controller().add(PutReturnItemEvent{productId, lineId, Num(0)});
            }
        };
        if (i < static_cast<int>(_returnLines.size())) {
            _returnLines[static_cast<std::size_t>(i)]->update(std::move(p));
        } else {
            auto* view = new CartLineWidget(std::move(p));
            view->setObjectName(QStringLiteral("return_item_") + lineId);
            _returnBox->addWidget(view);
            _returnLines.push_back(view);
        }
    }
}

void NewSalePage::renderSellers(const SaleState& s) {
    // Rebuilt only when the sellers or the chosen one change (not on every cart change).
    QString key = s.selectedSeller.id.value_or(QStringLiteral("-"));
    for (const auto& sc : s.sellers) key += QLatin1Char('|') + sc.user.id.value_or(QString()) + sellerLabel(sc.user);
    if (key == _sellersKey) return;
    _sellersKey = key;
    auto* row = static_cast<QHBoxLayout*>(_sellers->layout());
    while (auto* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool all = !s.selectedSeller.id;
    auto* allChip = button(l10n(msgKey("NEW_SALE_ALL_SELLERS")), [this] { controller().add(SetSellerEvent{UserEntity{}}); },
                           all ? AppColors::primary : AppColors::panelGrey, all ? AppColors::white : AppColors::textGrey, 44);
    row->addWidget(allChip);
    for (const auto& sc : s.sellers) {
        const bool selected = s.selectedSeller.id && sc.user.id == s.selectedSeller.id;
        auto* chip = button(QStringLiteral("● ") + sellerLabel(sc.user), [this, u = sc.user] {
            controller().services().sendAnalytics(QStringLiteral("new_sale_assign_cashier"));
            controller().add(SetSellerEvent{u});
        }, selected ? AppColors::primary : AppColors::panelGrey, selected ? AppColors::white : AppColors::textGrey, 44);
        chip->setProperty("sellerId", sc.user.id.value_or(QString()));
        auto* remove = button(QStringLiteral("✕"), [this, u = sc.user] {
            _tasks.start(removeSeller(u), QStringLiteral("NewSalePage: remove seller"));
        }, AppColors::panelGrey, AppColors::error, 44);
        remove->setFixedWidth(44);
        remove->setProperty("removeSellerId", sc.user.id.value_or(QString()));
        row->addWidget(chip);
        row->addWidget(remove);
    }
    auto* add = button(QStringLiteral("+"), [this] { _tasks.start(addSeller(), QStringLiteral("NewSalePage: add seller")); },
                       AppColors::panelGrey, AppColors::primary, 44);
    add->setObjectName(QStringLiteral("addSeller"));
    add->setFixedWidth(44);
    row->addWidget(add);
    row->addStretch(1);
}

void NewSalePage::renderRight(const SaleState& s) {
    const bool editable = s.returnItems.empty();
    const bool hasCustomer = !s.customer.id.value_or(QString()).isEmpty();
    _customerTile->setVisible(hasCustomer);
    _customerBox->setVisible(!hasCustomer);
    _customerResults->setVisible(!hasCustomer);
    _customerState->setVisible(!hasCustomer && !_customerState->text().isEmpty());
    _customerField->setReadOnly(!editable);
    _customerName->setText(personName(s.customer.firstName, s.customer.lastName));
    _customerRemove->setVisible(editable);
    _customerCreate->setVisible(bool(_options.createCustomer) && editable);

    _discountSection->setVisible(s.isActive(QStringLiteral("manual-discount")));
    const double current = s.hasTotalDiscount ? s.totalDiscount : (s.order.discountValue ? s.order.discountValue->toDouble() : 0.0);
    // Without the base an amount of 0 (the switch to amounts, any amount typed) was the whole
    // receipt given away.
    _discount->setBaseAmount(controller().discountBaseSum());
    _discount->sync(current, !s.totalDiscountType.isEmpty(), s.totalDiscountSyncToken);

    const auto places = static_cast<int>(_services.storage().retailPrecision());
    const double subtotal = controller().calculatePriceItems() + controller().calculatePriceReturnItems();
    const double total = s.order.totalPrice ? s.order.totalPrice->toDouble() : 0.0;
    const double discount = std::abs(FormatNumber::roundUp(subtotal, places) - FormatNumber::roundUp(total, places));
    const QString money = currency();
    _subtotal->setText(FormatNumber::formatRetailMoneyWithCurrency(subtotal, money, places));
    _discountTotal->setText(FormatNumber::formatRetailMoneyWithCurrency(discount, money, places));
    _total->setText(FormatNumber::formatRetailMoneyWithCurrency(total, money, places));
    const bool enabled = somethingToPay(s);
    const bool hasReturns = !s.returnItems.empty();
    const char* payKey = hasReturns && !s.order.items.empty() ? msgKey("NEW_SALE_PAY_BUTTON_EXCHANGE")
                         : hasReturns                         ? msgKey("NEW_SALE_PAY_BUTTON_RETURN")
                                                              : msgKey("NEW_SALE_PAY_BUTTON_PAY");
    auto pp = _pay->params();
    pp.text = l10n(payKey) + QStringLiteral("   ") + _total->text();
    pp.shortcut = QStringLiteral("L");
    pp.shortcutBorderColor = AppColors::color(AppColors::primaryLight);
    pp.isDisabled = !enabled;
    pp.isLoading = false;
    _pay->setParams(pp);
    auto po = _postpone->params();
    po.isDisabled = !enabled || controller().calculatePriceReturnItems() != 0;
    po.shortcut = QStringLiteral("O");
    po.shortcutBorderColor = AppColors::color(AppColors::borderGrey);
    _postpone->setParams(po);
}

// ---- Actions ----------------------------------------------------------------------------------

QString NewSalePage::currency() const {
    const QString c = _services.storage().retailCurrency();
    return c.isEmpty() ? QStringLiteral("UZS") : c;
}

std::vector<double> NewSalePage::quickDiscounts(const SaleState& s) const {
    if (s.discountLimitSettings && !s.discountLimitSettings->quickDiscounts.empty()) return s.discountLimitSettings->quickDiscounts;
    return {15, 30, 50, 75};
}

bool NewSalePage::somethingToPay(const SaleState& s) const { return !s.order.items.empty() || !s.returnItems.empty(); }

void NewSalePage::notify(const QString& message, bool error, std::optional<int> width) {
    if (message.isEmpty()) return;
    AppFlashBar::show(this, message, error ? FlashBarType::error : FlashBarType::success, width);
}

void NewSalePage::scan(const QString& code) {
    controller().services().sendAnalytics(QStringLiteral("new_sale_scan_product"));
    if (controller().state().isOrderPostpone) {
        // A continued postponed order is read-only: a scanned line would change what was parked.
        _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
        return;
    }
    // A scanner under the Russian layout types Cyrillic for Latin keys: give back what it scanned.
    const auto repaired = latinFromCyrillicLayout(code);
    controller().add(AddByBarcode{repaired.value_or(code)});
}

void NewSalePage::openSearch() {
    if (_overlay || !_search) return;
    const auto& s = controller().state();
    const QString typed = _search->text();
    QRect field(_search->mapTo(this, QPoint(0, 0)), _search->size());
    _overlay = new ProductSearchOverlay(
        _services, typed, s.user.currentShopId, s.wholesaleSwitch, currency(), field,
        [this, gone = _tasks.token()](ProductSearchOverlay::Outcome outcome) {
            if (gone.isCancelled()) return;
            _overlay = nullptr;
            if (auto* product = std::get_if<SaleProductEntity>(&outcome)) {
                _search->clear();
                _tasks.start(addProduct(*product), QStringLiteral("NewSalePage: add product"));
                _search->setFocus();
            } else if (auto* submit = std::get_if<ProductSearchOverlay::Submit>(&outcome)) {
                _search->clear();
                if (!submit->text.trimmed().isEmpty()) scan(submit->text);
                _search->setFocus();
            } else if (auto* typedBack = std::get_if<ProductSearchOverlay::Typed>(&outcome)) {
                _searchPause->stop();
                _search->blockSignals(true);
                _search->setText(typedBack->text);
                _search->blockSignals(false);
            } else {
                setFocus();
            }
        },
        this);
}

void NewSalePage::addCreatedProduct(const SaleProductEntity& product, const std::optional<QStringList>& codes) {
    const bool service = product.productTypeId.value_or(QString()) == QLatin1String(kServiceProductTypeId);
    const double available =
        service ? kUnlimited : (product.totalActiveMeasurementValue ? product.totalActiveMeasurementValue->toDouble() : 0.0);
    std::optional<std::vector<QString>> sent;
    if (codes) sent = std::vector<QString>(codes->begin(), codes->end());
    const double quantity = codes && !codes->isEmpty() ? static_cast<double>(codes->size()) : 1.0;
    controller().add(AddItemEvent{product.id.value_or(QString()), Num(quantity), Num(available), product.isMarked,
                                  std::nullopt, std::nullopt, true, std::move(sent)});
}

QCoro::Task<> NewSalePage::addProduct(SaleProductEntity product) {
    const QString id = product.id.value_or(QString());
    const SaleState s = controller().state();
    const auto* line = s.order.lastLineOf(id);
    QStringList seed;
    if (line && line->markingCodes)
        for (const auto& c : *line->markingCodes) seed << c;
    std::optional<QStringList> codes;
    if (!seed.isEmpty() || (s.eposEnabled && product.isMarked.value_or(false))) {
        MarkingCodeDialog::Params p;
        p.seedCodes = seed;
        p.product = product;
        auto asked = askMarkingCodes(this, std::move(p));
        codes = co_await _tasks.guard(std::move(asked));
        if (!codes) co_return;
        _search->setFocus();
    }
    controller().services().sendAnalytics(QStringLiteral("new_sale_add_to_cart"));
    if (controller().state().isOrderPostpone) {
        auto shown = showEditDisabledPostpone(this);
        co_await std::move(shown);
        co_return;
    }
    const double q = controller().state().order.quantityOf(id);
    std::optional<std::vector<QString>> sentCodes;
    if (codes) sentCodes = std::vector<QString>(codes->begin(), codes->end());
    if (product.productTypeId.value_or(QString()) == QLatin1String(kServiceProductTypeId)) {
        controller().add(AddItemEvent{id, Num(q + 1), Num(kUnlimited), product.isMarked, std::nullopt, std::nullopt, true,
                                      std::nullopt});
        co_return;
    }
    const double stock = product.totalActiveMeasurementValue ? product.totalActiveMeasurementValue->toDouble() : 0.0;
    const bool allowNegative = _services.storage().allowNegativeBalance();
    double quantity = q + 1;
    if (sentCodes) {
        // Marked goods: one unit per scanned code, whatever the stock says.
        quantity = static_cast<double>(sentCodes->size());
    } else if (!allowNegative && stock > 0 && stock <= 1) {
        // Less than one unit left: sell what is left. No stock at all is the controller's to refuse;
        // a stock rule never takes the line away.
        quantity = std::min(q + 1, stock);
    }
    controller().add(AddItemEvent{id, Num(quantity), Num(stock), product.isMarked, std::nullopt, std::nullopt, true, sentCodes});
}

QCoro::Task<> NewSalePage::editLineCodes(SaleOrderItemEntity line) {
    const SaleState s = controller().state();
    if (!CartLineWidget::isMarkingDriven(line, s.eposEnabled)) co_return;
    MarkingCodeDialog::Params p;
    p.isEdit = true;
    for (const auto& c : line.markingCodes.value_or(std::vector<QString>{})) p.seedCodes << c;
    if (line.product) p.product = *line.product;
    auto asked = askMarkingCodes(this, std::move(p));
    auto codes = co_await _tasks.guard(std::move(asked));
    if (!codes) co_return;
    controller().services().sendAnalytics(QStringLiteral("new_sale_change_quantity"));
    controller().add(AddItemEvent{line.productId.value_or(QString()), Num(static_cast<double>(codes->size())),
                                  Num(line.availableMeasurementValue ? line.availableMeasurementValue->toDouble() : 0.0),
                                  line.product ? line.product->isMarked : std::nullopt, std::nullopt, std::nullopt, false,
                                  std::vector<QString>(codes->begin(), codes->end())});
}

void NewSalePage::setQuantity(const SaleOrderItemEntity& line, double value) {
    controller().services().sendAnalytics(QStringLiteral("new_sale_change_quantity"));
    const QString id = line.productId.value_or(QString());
    // The controller takes the product's total: other lines of the same product count too.
    double others = 0;
    for (const auto* l : controller().state().order.linesOf(id))
        if (l->id != line.id) others += l->measurementValue ? l->measurementValue->toDouble() : 0.0;
    controller().add(AddItemEvent{id, Num(value + others),
                                  Num(line.availableMeasurementValue ? line.availableMeasurementValue->toDouble() : 0.0),
                                  line.product ? line.product->isMarked : std::nullopt, std::nullopt, std::nullopt, false,
                                  std::nullopt});
}

void NewSalePage::deleteLine(const SaleOrderItemEntity& line) {
    controller().services().sendAnalytics(QStringLiteral("new_sale_remove_from_cart"));
    if (controller().state().isOrderPostpone) {
        _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
        return;
    }
    if (line.isGiftCard) {
        controller().add(RemoveGiftCardEvent{line.id.value_or(QString())});
        return;
    }
    controller().add(AddItemEvent{line.productId.value_or(QString()), Num(0), Num(0),
                                  line.product ? line.product->isMarked : std::nullopt, std::nullopt, std::nullopt, false,
                                  std::nullopt});
}

QCoro::Task<> NewSalePage::openLineDiscount(SaleOrderItemEntity line) {
    const SaleState s = controller().state();
    if (s.isOrderPostpone) {
        auto shown = showEditDisabledPostpone(this);
        co_await std::move(shown);
        co_return;
    }
    ModalSheetOptions o;
    o.width = 384;
    o.height = window()->height();
    auto shown = showModalSheet(this, new LineDiscountPage(line, quickDiscounts(s), currency()), o);
    auto result = co_await _tasks.guard(std::move(shown));
    if (!result || !result->canConvert<QVariantMap>()) co_return;
    const QVariantMap r = result->toMap();
    const QString unit = r.value(QStringLiteral("discountUnit")).toString();
    const double value = r.value(QStringLiteral("discountValue")).toDouble();
    const double price = r.value(QStringLiteral("price")).toDouble();
    if (!r.contains(QStringLiteral("price")) || price <= 0) {
        controller().add(SetDiscountEvent{unit, Num(value), line.productId.value_or(QString())});
        co_return;
    }
    controller().services().sendAnalytics(QStringLiteral("new_sale_apply_free_price"));
    controller().add(AddItemEvent{line.productId.value_or(QString()),
                                  Num(line.measurementValue ? line.measurementValue->toDouble() : 0.0),
                                  Num(line.availableMeasurementValue ? line.availableMeasurementValue->toDouble() : 0.0),
                                  line.product ? line.product->isMarked : std::nullopt, true, Num(price), false, std::nullopt});
}

QCoro::Task<> NewSalePage::openPostpone() {
    const QString orderId = controller().state().order.orderId.value_or(QString());
    ModalSheetOptions o;
    o.width = 384;
    o.height = window()->height();
    auto shown = showModalSheet(this, new PostponeSheet(_options.now), o);
    auto result = co_await _tasks.guard(std::move(shown));
    if (!result || !result->canConvert<QVariantMap>()) co_return;
    const QVariantMap r = result->toMap();
    if (r.value(QStringLiteral("print")).toBool()) _postponeReceipt = orderId;
    controller().add(CreatePostponeEvent{r.value(QStringLiteral("comment")).toString(), r.value(QStringLiteral("time")).toString()});
}

QCoro::Task<> NewSalePage::restorePostponed() {
    if (!_options.pickPostponedOrder) co_return;
    const SaleState& s = controller().state();
    auto picking = _options.pickPostponedOrder(this, SalePickRequest{s.user.currentShopId.value_or(QString()), activeFlags(s)});
    auto picked = co_await _tasks.guard(std::move(picking));
    if (!picked) co_return;
    controller().add(std::move(*picked));
}

QCoro::Task<> NewSalePage::startReturn() {
    if (!_options.pickReturn || !controller().state().returnItems.empty()) co_return;
    controller().services().sendAnalytics(QStringLiteral("new_sale_transaction_restored_to_return"));
    const SaleState& s = controller().state();
    // Returns of other shops' sales only with their own permission.
    std::optional<QString> shopId;
    if (!s.isActive(QStringLiteral("return-from-another-store"))) shopId = s.user.currentShopId.value_or(QString());
    auto picking = _options.pickReturn(this, SalePickRequest{shopId, activeFlags(s)});
    auto picked = co_await _tasks.guard(std::move(picking));
    if (!picked) co_return;
    auto collecting = collectReturnMarkingCodes(this, controller().state().eposEnabled, picked->lines);
    auto codes = co_await _tasks.guard(std::move(collecting));
    if (!codes) co_return;  // a line's codes were not given: the return is cancelled
    const auto& detail = picked->order.orderDetail;
    const QString customerId = detail ? detail->customerId.value_or(QString()) : QString();
    controller().add(ClearStateEvent{});
    controller().add(ReturnOrderEvent{detail ? detail->cashboxId.value_or(QString()) : QString(),
                                      controller().state().user.currentShopId.value_or(QString()), picked->lines,
                                      picked->order, *codes});
    controller().add(GetCustomerEvent{customerId});
    controller().add(GetCustomerDebtEvent{customerId});
}

QCoro::Task<> NewSalePage::openHotkeySheet() {
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* sheet = new HotkeySheet([holder] {
        if (*holder)
            if (auto* modal = ModalSheet::of(*holder)) modal->close();
    });
    *holder = sheet;
    ModalSheetOptions o;
    o.side = Side::bottom;
    o.height = std::min(672, window()->height());
    o.padding = QMargins(128, 0, 416, 0);  // beside the collapsed side menu
    o.radius = 20;
    auto shown = showModalSheet(this, sheet, o);
    co_await std::move(shown);
}

QCoro::Task<> NewSalePage::openChangeCashbox() {
    if (!_services.storage().internetConnection()) {
        notify(l10n(msgKey("NO_INTERNET_CONNECTION")), true);
        co_return;
    }
    const SaleState s = controller().state();
    auto* dialog = new ChangeCashBoxDialog(_services, s.user.currentCashboxId, s.user.currentShopId.value_or(QString()),
                                           _options.cashboxAnswerWait);
    auto shown = showDialogCustom(this, dialog);
    const int code = co_await _tasks.guard(std::move(shown));
    if (code != 1) co_return;
    controller().add(ClearStateEvent{});
    controller().add(StartSaleEvent{true, std::nullopt});
}

QCoro::Task<> NewSalePage::openExitCashbox() {
    auto* dialog = new ExitCashboxDialog(controller(), _services, _options.goToSyncErrors, _options.exitTick);
    auto shown = showDialogCustom(this, dialog);
    co_await std::move(shown);
}

QCoro::Task<> NewSalePage::confirmClearCart() {
    controller().services().sendAnalytics(QStringLiteral("new_sale_transaction_deleted"));
    CommonAlertDialog::Params p;
    p.title = l10n(msgKey("NEW_SALE_DELETE_TRANSACTION_TITLE"));
    p.text = l10n(msgKey("NEW_SALE_DELETE_TRANSACTION_DESCRIPTION"));
    p.onConfirm = [](QWidget* dialog) { closeSaleDialog(dialog, 1); };
    auto shown = showDialogCustom(this, new CommonAlertDialog(p));
    const int code = co_await _tasks.guard(std::move(shown));
    if (code != 1) co_return;
    const auto& s = controller().state();
    if (s.isOrderPostpone) {
        controller().add(ClearStateEvent{});
        controller().add(StartSaleEvent{false, std::nullopt});
    } else {
        controller().add(ClearItemsEvent{s.order.orderId});
    }
}

QCoro::Task<> NewSalePage::sameBarcodeChoice(std::vector<SaleProductEntity> products, bool wholesale) {
    auto asked = askSameBarcodeProduct(this, std::move(products), wholesale);
    auto chosen = co_await _tasks.guard(std::move(asked));
    if (!chosen) co_return;
    auto adding = addProduct(*chosen);
    co_await std::move(adding);
}

QCoro::Task<> NewSalePage::addSeller() {
    const SaleState s = controller().state();
    std::vector<UserEntity> onSale;
    for (const auto& sc : s.sellers) onSale.push_back(sc.user);
    auto asked = askSeller(this, s.users, onSale);
    auto choice = co_await _tasks.guard(std::move(asked));
    if (!choice) co_return;
    controller().add(SelectSellerEvent{choice->seller, choice->colorIndex});
    controller().add(SetSellerEvent{choice->seller});
}

QCoro::Task<> NewSalePage::removeSeller(UserEntity seller) {
    const SaleState s = controller().state();
    const QString id = seller.id.value_or(QString());
    // Every line counts, the earlier lines of a product as much as its last one.
    const bool hasLines = std::any_of(s.order.items.begin(), s.order.items.end(), [&](const SaleOrderItemEntity& l) {
        return l.seller && l.seller->id.value_or(QString()) == id;
    });
    if (!hasLines) {
        controller().add(DeleteSellerEvent{seller});
        co_return;
    }
    std::vector<UserEntity> others;
    for (const auto& u : s.users)
        if (u.id != seller.id) others.push_back(u);
    if (others.empty()) {
        controller().add(ChangeSellerEvent{id, s.userId});
        controller().add(DeleteSellerEvent{seller});
        co_return;
    }
    auto asked = askNewSeller(this, others);
    auto chosen = co_await _tasks.guard(std::move(asked));
    if (!chosen) co_return;
    controller().add(ChangeSellerEvent{id, *chosen});
    controller().add(DeleteSellerEvent{seller});
}

QCoro::Task<> NewSalePage::searchCustomers(QString query, bool submitted) {
    const quint64 asked = ++_customerGeneration;
    auto* list = static_cast<QVBoxLayout*>(_customerResults->layout());
    auto clear = [list] {
        while (auto* item = list->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    };
    if (query.trimmed().isEmpty()) {
        clear();
        _customerState->clear();
        _customerState->hide();
        co_return;
    }
    auto search = firstCustomerPage(_services, query);
    const std::optional<SearchResultPage<CustomerEntity>> answer = co_await _tasks.guard(std::move(search));
    if (asked != _customerGeneration) co_return;
    const bool failed = !answer;
    const SearchResultPage<CustomerEntity> found = answer.value_or(SearchResultPage<CustomerEntity>{});
    clear();
    _customerMatches = found.rows;
    if (failed) {
        _customerState->setText(l10n(msgKey("NEW_SALE_CUSTOMER_SEARCH_FAILED")));
        setTone(_customerState, Tone::danger);
    } else if (found.rows.empty()) {
        _customerState->setText(l10n(msgKey("NEW_SALE_SEARCH_NO_RESULTS")));
        setTone(_customerState, Tone::hint);
    } else {
        _customerState->clear();
    }
    _customerState->setVisible(!_customerState->text().isEmpty());
    if (submitted && found.rows.size() == 1) {
        // Enter with exactly one match takes it.
        selectCustomer(found.rows.front());
        co_return;
    }
    if (_options.createCustomer && !submitted) {
        // The first row creates a customer with the typed name (also when the search failed).
        const QString name = query.trimmed();
        auto* create = button(QStringLiteral("+  ") + Localization::text(QString::fromLatin1(msgKey("SEARCH_SUGGEST_ADD_CUSTOMER")),
                                                                       {{QStringLiteral("name"), name}}),
                              [this, name] {
                                  _tasks.start(createCustomer(name), QStringLiteral("NewSalePage: create customer"));
                              },
                              AppColors::panelLightGrey, AppColors::primary, 56);
        create->setObjectName(QStringLiteral("customerCreateRow"));
        list->addWidget(create);
    }
    for (const auto& c : found.rows) {
        QString label = personName(c.firstName, c.lastName);
        if (c.phoneNumbers && !c.phoneNumbers->empty()) label += QStringLiteral("\n") + c.phoneNumbers->front();
        auto* row = button(label, [this, c] { selectCustomer(c); }, AppColors::panelLightGrey, AppColors::black, 56);
        row->setProperty("customerId", c.id.value_or(QString()));
        list->addWidget(row);
    }
}

void NewSalePage::selectCustomer(const CustomerEntity& customer) {
    if (controller().state().isOrderPostpone) {
        _tasks.start(showEditDisabledPostpone(this), QStringLiteral("NewSalePage: postponed"));
        return;
    }
    controller().services().sendAnalytics(QStringLiteral("new_sale_assign_client"));
    _customerField->clear();
    auto* list = _customerResults->layout();
    while (auto* item = list->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    _customerState->clear();
    const QString id = customer.id.value_or(QString());
    controller().add(SetCustomerEvent{customer, false, std::nullopt, std::nullopt, std::nullopt});
    controller().add(GetCustomerEvent{id});
    controller().add(GetCustomerDebtEvent{id});
    setFocus();
}

QCoro::Task<> NewSalePage::createCustomer(QString firstName) {
    if (!_options.createCustomer) co_return;
    const QString shopId = controller().state().user.currentShopId.value_or(QString());
    auto opened = _options.createCustomer(this, shopId, firstName);
    const std::optional<CustomerEntity> created = co_await _tasks.guard(std::move(opened));
    if (!created) co_return;
    controller().services().sendAnalytics(QStringLiteral("new_sale_create_assign_client"));
    selectCustomer(*created);
}

void NewSalePage::pay(bool quickCash) {
    if (_payPending) return;
    // A quantity step still waiting for its debounce belongs to this sale: it is written first, and
    // the order is handed over once every cart write has reached the store, so what is paid is
    // what the cart shows (and the paid write finds its total).
    for (auto* line : _lines)
        if (line && line->quantityField()) line->quantityField()->flush();
    _payPending = true;
    _tasks.start(payOnceWritten(quickCash), QStringLiteral("NewSalePage: pay"));
}

QCoro::Task<> NewSalePage::payOnceWritten(bool quickCash) {
    // However the wait ends, the next pay may start (unless the page went meanwhile).
    struct Clear {
        CancellationToken gone;
        bool* pending;
        ~Clear() {
            if (!gone.isCancelled()) *pending = false;
        }
    } clear{_tasks.token(), &_payPending};
    auto settled = controller().cartWritesSettled();
    co_await _tasks.guard(std::move(settled));
    _payPending = false;
    handOverForPayment(quickCash);
}

void NewSalePage::handOverForPayment(bool quickCash) {
    const SaleState& s = controller().state();
    if (!somethingToPay(s)) return;
    if (quickCash && !s.cashPaymentType) {
        notify(l10n(msgKey("QUICK_CASH_PAY_NO_CASH_TYPE")), true);
        return;
    }
    if (s.financesEnabled) {
        const bool known = std::any_of(s.cashBoxes.begin(), s.cashBoxes.end(), [&](const CashboxEntity& c) {
            return c.id.value_or(QString()) == s.user.currentCashboxId;
        });
        if (!known) {
            notify(l10n(msgKey("CASHBOX_JOIN_FAILED")), true);
            return;
        }
    }
    SaleHandOver h;
    h.route = QStringLiteral("/payment");
    h.order = s.order;
    h.customer = s.customer;
    h.subtotal = controller().calculatePriceItems() + controller().calculatePriceReturnItems();
    h.debtAmount = controller().returnableDebtAmount();
    h.quickCash = quickCash;
    if (quickCash) controller().add(QuickCashPayStartedEvent{});
    _handOvers.add(h);
    if (_options.openPayment) _tasks.start(openPayment(h), QStringLiteral("NewSalePage: payment"));
}

// The payment screen closes with "success" after a completed payment: its receipt is printed.
QCoro::Task<> NewSalePage::openPayment(SaleHandOver handOver) {
    const QString orderId = handOver.order.orderId.value_or(QString());
    auto shown = _options.openPayment(this, std::move(handOver), controller().state());
    const std::optional<QString> result = co_await _tasks.guard(std::move(shown));
    controller().add(QuickCashPayFinishedEvent{});
    setFocus();
    if (result != QStringLiteral("success")) co_return;
    // The paid order prints, and the page starts the next sale.
    _receipts.add(orderId);
    controller().add(ClearStateEvent{});
    controller().add(StartSaleEvent{false, std::nullopt});
}

// ---- Keys -------------------------------------------------------------------------------------

bool NewSalePage::hotkeysEnabled() const {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->property("saleTextField").toBool()) return false;
    return true;
}

void NewSalePage::moveSelection(int delta) {
    const auto& items = controller().state().order.items;
    const int count = static_cast<int>(items.size());
    if (delta > 0 && _selected < count - 1) ++_selected;
    if (delta < 0 && _selected >= 0) --_selected;
    _selectedLineId = _selected >= 0 && _selected < count ? items[static_cast<std::size_t>(_selected)].id.value_or(QString())
                                                          : QString();
    renderCart(controller().state());
    if (_cartScroll) _cartScroll->verticalScrollBar()->setValue(std::max(0, _selected) * kLineHeight);
}

bool NewSalePage::handleKey(int key) {
    const SaleState& s = controller().state();
    if (_stack->currentIndex() != 2) return false;
    if (key == Qt::Key_Down && _search->hasFocus()) {
        setFocus();
        return true;
    }
    if (!hotkeysEnabled()) return false;
    CartLineWidget* selected =
        _selected >= 0 && _selected < static_cast<int>(_lines.size()) ? _lines[static_cast<std::size_t>(_selected)] : nullptr;
    switch (key) {
        case Qt::Key_Slash:
            _search->setFocus();
            return true;
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (!selected || selected->params().item.isGiftCard) return false;
            // Marking codes make such a quantity; a step would reach the controller without them.
            if (selected->markingDriven()) return true;
            if (key == Qt::Key_Right)
                selected->quantityField()->stepUp();
            else
                selected->quantityField()->stepDown();
            return true;
        case Qt::Key_S:
            if (!selected || !selected->params().onPriceTap) return false;
            selected->params().onPriceTap();
            return true;
        case Qt::Key_D:
            if (!selected) return false;
            selected->params().onDelete();
            return true;
        case Qt::Key_J:
            if (_customerField->isVisible()) _customerField->setFocus();
            return true;
        case Qt::Key_K:
            if (!_discountSection->isVisible()) return false;
            _discount->input()->setFocus();
            return true;
        case Qt::Key_L:
            if (!somethingToPay(s)) return false;
            pay(false);
            return true;
        case Qt::Key_F1:
            if (!somethingToPay(s) || s.orderActionStatus == RequestStatus::inProgress || !s.quickCashPayEnabled()) return false;
            pay(true);
            return true;
        default:
            return false;
    }
}

bool NewSalePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool mine = widget && (widget == this || isAncestorOf(widget));
        const bool overlay = _overlay && widget && (_overlay == widget || _overlay->isAncestorOf(widget));
        if (mine && !overlay && !key->isAutoRepeat() && key->modifiers() == Qt::NoModifier && handleKey(key->key()))
            return true;
    }
    if (event->type() == QEvent::FocusIn && watched == _search && _overlay == nullptr) {
        // nothing: the field opens the search once typing pauses
    }
    return Page::eventFilter(watched, event);
}

}  // namespace marvo
