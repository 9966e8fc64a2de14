/*
 * Lets the user pick a customer who owes and hands that customer on to a repayment sheet. A change
 * of the search text starts a first-page read, while scrolling near the end, or cards too few to
 * scroll, asks for a further page. Both go through fetch to the cubit, whose states come back to
 * render and whose failures come back to onEffect. render compares the new customers with _shown
 * to decide between adding cards and drawing anew, so _shown must match the cards in the layout. A
 * tap on a card runs repayFlow, which closes this sheet with true once the repayment is paid;
 * showMassRedemptionSheet turns that into its result.
 */
#include "features/debts/presentation/mass_redemption_sheet.h"

#include <QLabel>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTransform>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/debts/presentation/payment_for_debt_sheet.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::debts {

namespace {

// Within this many pixels of the list's end the next page is asked for.
constexpr int nearTheEnd = 5;
constexpr int emptyBoxHeight = 355;

QPixmap iconOf(const QString& name, QRgb colour) { return AppIcons::get(name, AppColors::color(colour)); }

// The card's arrow: a chevron turned to point right.
QPixmap arrowOf(QRgb colour) { return iconOf(QStringLiteral("arrowDownIcon"), colour).transformed(QTransform().rotate(-90)); }

QLabel* iconLabel(const QPixmap& pixmap) {
    auto* icon = new PlainLabel;
    icon->setPixmap(pixmap);
    return icon;
}

}  // namespace

MassRedemptionSheet::MassRedemptionSheet(std::shared_ptr<CustomersWithDebtCubit> cubit, RepaymentFactory repayment, QString currency,
                                         QWidget* parent)
    : Page(std::move(cubit), parent), _repayment(std::move(repayment)), _currency(std::move(currency)) {
    setObjectName(QStringLiteral("MassRedemptionSheet"));
    CircularButton::Params back;
    // The sheet is looked up at the tap, and nothing happens when there is none around this
    // widget. It closes without the true that repayFlow passes, so leaving this way does not count
    // as a repayment.
    back.onTap = [this] {
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
    };
    CustomTextField::Params search;
    search.hintText = l10n("DEBT_BULK_SEARCH_HINT");
    search.prefixIcon = layout::Row{iconLabel(iconOf(QStringLiteral("search"), AppColors::disabledGrey))}.margins(Space::l).widget();
    // The new text is ignored here because fetch reads the field itself, which keeps a further
    // page on the same text as the search.
    search.onChanged = [this](const QString&) { fetch(false); };
    _search = new CustomTextField(search);
    _search->setObjectName(QStringLiteral("debtBulkSearch"));

    _empty = new EmptyCart(l10n("DEBT_CLIENTS_NOT_FOUND"), l10n("DEBT_CLIENTS_NOT_FOUND_SUBTITLE"), true);
    _empty->setObjectName(QStringLiteral("debtBulkNobody"));
    _empty->setFixedHeight(emptyBoxHeight);
    // Hidden at first, since nobody has been searched for yet; render shows it only when a
    // finished read brought no customers.
    _empty->hide();
    _paginating = new AppLoadingIndicator(32, AppColors::color(AppColors::primary));
    _paginating->hide();
    auto* content = layout::Column{
        layout::Column{}.spacing(Space::s).into(_cards),
        _empty,
        layout::Row{layout::stretch, _paginating, layout::stretch},
        layout::stretch,
    }.spacing(Space::s).widget();
    _content = content;
    _list = layout::scroll(content);
    _list->setObjectName(QStringLiteral("debtBulkList"));
    _overlay = new LoadingOverlayWidget(_list, false);
    // Paging follows the list: near its end the next page is asked for (the controller drops the
    // ask while a page is being read or once every customer is there). A list that grew without
    // filling the window has no scrolling to wait for.
    QObject::connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { askMoreNearTheEnd(); });
    // A change of scroll value does not tell of a list too short to scroll, so layout requests of
    // the content are watched as well.
    _content->installEventFilter(this);
    layout::Column{
        layout::Row{new CircularButton(back), styledText(l10n("DEBT_BULK_REPAYMENT"), TextStyle::sectionTitle, Tone::strong), layout::stretch}
            .spacing(Space::m),
        new DottedLine,
        styledText(l10n("DEBT_BULK_SELECT_CLIENT"), TextStyle::body, Tone::strong),
        _search,
        layout::Cell{_overlay, 1},
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);
    // These two calls come last because fetch reads the search field and render writes to the
    // cards, the empty box, the paging indicator and the overlay built above.
    start();
    fetch(false);
}

// The tasks end before the controller closes, because they run its reads and go on using this
// sheet's members.
MassRedemptionSheet::~MassRedemptionSheet() {
    _tasks.end();
    controller().close();
}

bool MassRedemptionSheet::eventFilter(QObject* watched, QEvent* event) {
    // Once the cards are laid out, a list they do not fill has nothing to scroll.
    if (watched == _content && event->type() == QEvent::LayoutRequest && !_shown.empty())
        QTimer::singleShot(0, this, [this] {
            // The filter sees the request before the content has handled it, so the scroll range
            // is checked one turn of the event loop later, when the new cards can count. With
            // cards 300 high in a window of 600 the maximum is 0 and the next page is asked for;
            // with cards 900 high it is above 0 and scrolling takes over. A hidden list is
            // skipped.
            if (_list->isVisible() && _list->verticalScrollBar()->maximum() == 0) fetch(true);
        });
    // The request is only watched: swallowing it would keep the content from laying out its cards.
    return Page::eventFilter(watched, event);
}

void MassRedemptionSheet::askMoreNearTheEnd() {
    const auto* bar = _list->verticalScrollBar();
    // With a maximum of 800 the ask starts at 795. A maximum of 0 passes too, as 0 is not below
    // -5.
    if (bar->value() >= bar->maximum() - nearTheEnd) fetch(true);
}

// Returns at once: the read runs in _tasks, and its result arrives through render or onEffect.
void MassRedemptionSheet::fetch(bool isPagination) {
    _tasks.start(controller().fetchCustomersList(_search->lineEdit()->text(), isPagination), QStringLiteral("MassRedemptionSheet: customers"));
}

// Read from the layout and not from _shown, so the order is that on screen; layout items without a
// WidgetButton are skipped.
std::vector<WidgetButton*> MassRedemptionSheet::cards() const {
    std::vector<WidgetButton*> out;
    for (int i = 0; i < _cards->count(); ++i)
        if (auto* card = qobject_cast<WidgetButton*>(_cards->itemAt(i)->widget())) out.push_back(card);
    return out;
}

// A customer who owes: name and first phone on the left, the open debt and an arrow on the right;
// the texts light up under the pointer.
WidgetButton* MassRedemptionSheet::card(const CustomerWithDebtEntity& customer) {
    auto* name = styledText(debtorName(customer), TextStyle::body, Tone::hint);
    auto* phone = styledText(customer.phoneNumbers.isEmpty() ? QString() : customer.phoneNumbers.front(), TextStyle::bodySmall, Tone::hint);
    auto* amount = styledText(l10n("DEBT_AMOUNT") + QStringLiteral(": ") + moneyText(customer.debtAmount, _currency), TextStyle::body, Tone::hint);
    auto* arrow = iconLabel(arrowOf(AppColors::disabledGrey));
    auto* content = layout::Row{layout::Column{name, phone}.spacing(Space::xxs), layout::stretch, amount, arrow}.spacing(Space::m).widget();
    WidgetButton::Params p;
    p.color = AppColors::color(AppColors::panelLightGrey);
    p.hoverColor = AppColors::color(AppColors::panelGrey);
    p.borderRadius = 24;
    p.padding = QMargins(px(Space::xl), px(Space::l), px(Space::xl), px(Space::l));
    // The hover callback is kept by the button and may be called while the labels are being
    // destroyed; the guarded pointers are null then, and the callback does nothing.
    QPointer<QLabel> n(name), ph(phone), a(amount), ar(arrow);
    p.onHover = [n, ph, a, ar](bool over) {
        if (!n || !ph || !a || !ar) return;
        setTone(n, over ? Tone::accent : Tone::hint);
        setTone(ph, over ? Tone::normal : Tone::hint);
        setTone(a, over ? Tone::normal : Tone::hint);
        ar->setPixmap(arrowOf(over ? AppColors::link : AppColors::disabledGrey));
    };
    // The customer is captured by value, because render replaces _shown and a reference into it
    // would dangle.
    p.onTap = [this, customer] { _tasks.start(repayFlow(customer), QStringLiteral("MassRedemptionSheet: repay")); };
    auto* out = new WidgetButton(content, p);
    out->setObjectName(QStringLiteral("clientTotalDebtCard"));
    // A customer without an id gets an empty string here.
    out->setProperty("customerId", customer.id.value_or(QString()));
    return out;
}

void MassRedemptionSheet::render(const CustomersWithDebtState& state) {
    // A further page adds its cards under the shown ones; anything else draws the list again.
    const bool adds = state.customers.size() >= _shown.size() && std::equal(_shown.begin(), _shown.end(), state.customers.begin());
    // Shown A, B and new A, B, C keeps the cards and adds C; new B alone, or A with a changed
    // debt, draws the list again. The size is compared first so that std::equal does not read past
    // the end of a shorter new list.
    if (!adds) {
        _list->verticalScrollBar()->setValue(0);  // a new search starts at the top, not at a page's end
        layout::clear(_cards);
        // Emptying _shown makes the loop below start at 0; otherwise the first customers of the
        // new list would get no card.
        _shown.clear();
    }
    for (std::size_t i = _shown.size(); i < state.customers.size(); ++i) _cards->addWidget(card(state.customers[i]));
    _shown = state.customers;
    // While a read is running an empty list does not yet mean that nobody was found.
    _empty->setVisible(state.customers.empty() && !state.isLoading);
    _paginating->setVisible(state.isPaginating);
    _overlay->setLoading(state.isLoading);
}

void MassRedemptionSheet::onEffect(const CustomersWithDebtEffect& effect) {
    if (const auto* failed = std::get_if<CustomersLoadFailed>(&effect))
        AppFlashBar::show(this, l10n("DEBT_CLIENTS_LOAD_FAILED").replace(QStringLiteral("{error}"), failed->error), FlashBarType::error);
}

// The customer is taken by value, since the coroutine outlives the tap that started it.
QCoro::Task<> MassRedemptionSheet::repayFlow(CustomerWithDebtEntity customer) {
    // Each tap asks the factory for a bloc with this customer's debt as the amount to repay. No
    // single debt is passed, only the customer.
    auto showing = showPaymentForDebtSheet(this, _repayment(moneyOf(customer.debtAmount)), std::nullopt, customer, _currency);
    const bool paid = co_await _tasks.guard(std::move(showing));
    // Unpaid, the picker stays open and another customer can be chosen.
    if (!paid) co_return;
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(QVariant(true));
}

QCoro::Task<bool> showMassRedemptionSheet(QWidget* context, std::shared_ptr<CustomersWithDebtCubit> cubit,
                                          MassRedemptionSheet::RepaymentFactory repayment, QString currency) {
    auto* sheet = new MassRedemptionSheet(std::move(cubit), std::move(repayment), std::move(currency));
    ModalSheetOptions options;
    // A window 600 wide gives 600, one 1200 wide gives 768.
    options.width = std::min(768, context->window()->width());
    options.height = context->window()->height();
    auto shown = showModalSheet(context, sheet, options);
    const auto result = co_await std::move(shown);
    // A sheet closed with no result, or with one that is not true, counts as not repaid.
    co_return result && result->toBool();
}

}  // namespace marvo::debts
