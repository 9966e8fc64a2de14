/*
 * Shows the order edit as two tabs, details and payments, and turns what the cashier does into
 * events for the controller. The detail fields are filled once when they are built and afterwards
 * report their changes; render then refreshes the customer field, its lock note, the payments and
 * the save button. The payments tab is drawn entirely from the state, so an edit there travels to
 * the controller and comes back through renderPayments. The result of a save arrives in onEffect,
 * which tells the caller through _done. showEditOrderSheet wraps the page in a modal sheet and
 * answers whether the order was saved.
 */
#include "features/order_view/presentation/edit_order_page.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_option.h"

namespace marvo::order_view {

// The widgets are built before start(), because render uses the customer field, the lock note and
// the save button without checking them for null.
EditOrderPage::EditOrderPage(std::shared_ptr<EditOrderBloc> bloc, QString currency, std::function<void(bool)> done,
                             CustomerSearchSource search, QWidget* parent)
    : Page(std::move(bloc), parent), _currency(std::move(currency)), _done(std::move(done)), _search(std::move(search)) {
    setObjectName(QStringLiteral("EditOrderPage"));
    CircularButton::Params back;
    back.onTap = [this] {
        if (_done) _done(false);
    };
    // The two kinds given here match the details page being the first one in the stack; showTab
    // swaps them later.
    _detailsTab = button(l10n("ORDER_TRANSACTION_DETAILS"), ButtonKind::primary, [this] { showTab(0); }, {.height = 48});
    _paymentsTab = button(l10n("ORDER_PAYMENT_TYPES"), ButtonKind::secondary, [this] { showTab(1); }, {.height = 48});
    // showTab looks the pages up by these two keys, so a renamed key has to change in both places.
    _views = layout::stack({{QStringLiteral("details"), detailsTab()}, {QStringLiteral("payments"), paymentsTab()}});
    _save = button(l10n("SAVE"), ButtonKind::primary, [this] { controller().add(EditOrder{}); }, {.height = 56});
    _save->setObjectName(QStringLiteral("editOrderSave"));
    layout::Column{
        layout::Row{new CircularButton(back), styledText(l10n("ORDER_EDIT_TITLE"), TextStyle::sectionTitle, Tone::strong),
                    layout::stretch}
            .spacing(Space::m),
        layout::Row{_detailsTab, _paymentsTab, layout::stretch}.spacing(Space::s),
        layout::Cell{_views, 1},
        _save,
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);
    // Asked each time the page is created. Until the answer arrives the customer counts as not
    // locked, and render closes the field if the answer is yes.
    controller().add(CheckCustomerLocked{});
    start();
}

// The id becomes the option's key, which the cashier and seller pickers send back in their events.
std::vector<Option> EditOrderPage::people() const {
    std::vector<Option> out;
    for (const auto& u : controller().state().users) out.push_back({u.id.value_or(QString()), u.name.value_or(QString()), std::nullopt});
    return out;
}

// The user of the id as the pickers show it; the name stored with the order when the company no
// longer lists the user.
std::optional<Option> EditOrderPage::personOf(const std::optional<QString>& userId, const std::optional<QString>& storedName) const {
    // No id means nobody is preselected. A listed user is shown under the current name; for an
    // unlisted one the stored name is used, or an empty one, and the id is kept either way.
    if (!userId) return std::nullopt;
    for (const auto& u : controller().state().users)
        if (u.id == userId) return Option{*userId, u.name.value_or(QString()), std::nullopt};
    return Option{*userId, storedName.value_or(QString()), std::nullopt};
}

// Fills the fields from the state as it is now. Since render does not write the date, cashier,
// seller or comment back, a later change of these in the state would not appear in the fields by
// itself.
QWidget* EditOrderPage::detailsTab() {
    const auto& state = controller().state();
    const auto& allowed = controller().permissions();
    const auto& detail = controller().order().orderDetail;
    if (allowed.changeDate) {
        // The picker exists only with the right to change the date, so later code that uses _date
        // has to allow for its absence. The latest selectable time is the moment the tab is built
        // and does not move on while the page is open.
        _date = new DateSelectOverlay({.mode = DateSelectMode::single,
                                       .label = l10n("ORDER_EDIT_DATE_LABEL"),
                                       .hint = l10n("ORDER_EDIT_DATE_HINT"),
                                       .date = state.details.soldAt,
                                       .onChanged = [this](std::optional<QDateTime> at) {
                                           if (at) controller().add(SetEditSoldAt{*at});  // a partly typed time changes nothing
                                       },
                                       .format = QStringLiteral("dd.MM.yyyy | HH:mm"),
                                       .maxDate = QDateTime::currentDateTime()});
        _date->setObjectName(QStringLiteral("editOrderDate"));
    }
    std::optional<CustomerEntity> customer;
    // The order keeps the customer's name as one string, so the whole of it goes into firstName
    // just to be displayed. Without an id the field starts empty, even if a name were present.
    if (state.details.customerId) {
        CustomerEntity c;
        c.id = state.details.customerId;
        c.firstName = state.details.customerName;
        customer = c;
    }
    _customerSearch = new CustomerSearch({.initial = customer,
                                          .hint = l10n("ORDER_EDIT_CLIENT_HINT"),
                                          .label = l10n("ORDER_CLIENT"),
                                          .search = _search,
                                          .onSelect = [this](const CustomerEntity& c) {
                                              // The name goes along with the id, because the
                                              // state's customerName is what render compares with
                                              // the field's text when the customer is locked.
                                              controller().add(SetEditCustomer{c.id.value_or(QString()), CustomerSearch::nameOf(c)});
                                          },
                                          .onCleared = {}});
    _customerSearch->setObjectName(QStringLiteral("editOrderCustomer"));
    // Without a search source there is nothing to pick from, so the field is closed even with the
    // right. render repeats this condition and adds the lock.
    _customerSearch->setEnabled(allowed.changeCustomer && static_cast<bool>(_search));
    // Created whatever the rights are; render decides whether it is visible.
    _lockNote = styledText(l10n("ORDER_CUSTOMER_LOCKED"), TextStyle::bodySmall, Tone::hint);
    _lockNote->setWordWrap(true);
    // Not tied to a right, in line with the controller, which accepts a new cashier from everyone
    // who can open the edit.
    _cashier = new SearchOption({.hint = l10n("ORDER_EDIT_CLIENT_HINT"),
                                 .initial = personOf(state.details.cashierId,
                                                     detail && detail->user ? detail->user->name : std::nullopt),
                                 .options = people(),
                                 .onSelect = [this](const Option& o) { controller().add(SetEditCashier{o.key}); },
                                 .label = l10n("ORDER_EDIT_CASHIER_LABEL")});
    _cashier->setObjectName(QStringLiteral("editOrderCashier"));
    if (allowed.changeSeller) {
        std::optional<QString> sellerName;
        // Read from the same place as the seller's id in the controller, the first seller of the
        // first item, so that name and id belong to the same person.
        if (detail && detail->orderItems && !detail->orderItems->empty() && (*detail->orderItems)[0].sellers &&
            !(*detail->orderItems)[0].sellers->empty())
            sellerName = (*(*detail->orderItems)[0].sellers)[0].seller.name;
        _seller = new SearchOption({.hint = l10n("ORDER_EDIT_CLIENT_HINT"),
                                    .initial = personOf(state.details.sellerId, sellerName),
                                    .options = people(),
                                    .onSelect = [this](const Option& o) { controller().add(SetEditSeller{o.key}); },
                                    .label = l10n("ORDER_EDIT_SELLER_LABEL")});
        _seller->setObjectName(QStringLiteral("editOrderSeller"));
    }
    _comment = new CustomTextField({.label = l10n("DEBT_COMMENT"),
                                    .onChanged = [this](const QString& text) { controller().add(SetEditComment{text}); },
                                    .hintText = l10n("ORDER_EDIT_COMMENT_HINT"),
                                    .initialValue = state.details.comment});
    _comment->setObjectName(QStringLiteral("editOrderComment"));
    return layout::scroll(layout::Column{
        _date,
        _customerSearch,
        _lockNote,
        _cashier,
        _seller,
        _comment,
        layout::stretch,
    }.spacing(Space::m).widget());
}

QWidget* EditOrderPage::paymentsTab() {
    // Without the "payment-type" right the tab is empty: the order keeps its payments.
    if (!controller().permissions().changePayments) return new QWidget;
    // Reached only with the right to change payments. Without it _types is not created, which is
    // what renderPayments tests before it touches the tab's widgets.
    const auto& detail = controller().order().orderDetail;
    // The state holds the total without its sign, so whether this is a return is read from the
    // order once and kept for the minus signs and the refund display.
    _isReturn = detail && detail->totalPrice && detail->totalPrice->toDouble() < 0;
    // The labels are created empty; renderPayments writes their text, so the figures have a single
    // source.
    _total = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _total->setObjectName(QStringLiteral("editOrderTotal"));
    _remainingTitle = styledText(QString(), TextStyle::bodySmall, Tone::normal);
    _remainingTitle->setAlignment(Qt::AlignRight);
    _remaining = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _remaining->setObjectName(QStringLiteral("editOrderRemaining"));
    _remaining->setAlignment(Qt::AlignRight);
    // A type is chosen only while the payments leave part of the total open.
    _types = new PaymentTypesWidget([this](const PaymentTypeEntity& type) {
        // The state is read at the moment of the tap, so the test uses the payments as they are
        // then and not as they were when the tab was built.
        const auto& s = controller().state();
        if (s.totalPrice > s.payAmount) controller().add(SelectPaymentEvent{type});
    });
    _types->setObjectName(QStringLiteral("editOrderPaymentTypes"));
    // The tiles do not change the selection themselves: they send events, and the controller may
    // refuse them, for instance for a certificate. The amount is of no use when deleting, as the
    // entry is found by its type.
    _chosen = new SelectedPaymentTypesWidget(
        {[this](const PaymentTypeEntity& type, double) { controller().add(DeletePaymentEvent{type}); },
         [this](const PaymentTypeEntity& type, double amount) { controller().add(UpdatePaymentEvent{type, amount}); },
         {}});
    _chosen->setObjectName(QStringLiteral("editOrderChosenPayments"));
    auto* summary = layout::Row{
        layout::Column{styledText(l10n("ORDER_EDIT_TOTAL"), TextStyle::bodySmall, Tone::normal), _total}.spacing(Space::xxs),
        layout::stretch,
        layout::Column{_remainingTitle, _remaining}.spacing(Space::xxs),
    }.spacing(Space::l).widget();
    return layout::scroll(layout::Column{summary, _types, _chosen, layout::stretch}.spacing(Space::xl).widget());
}

// Draws the payments tab from one state. On a sale of 100 with 130 paid, remaining is -30: the
// title speaks of change and the figure is 30 in red. On a return of 100 with 40 entered it is -60
// in black.
void EditOrderPage::renderPayments(const EditOrderState& state) {
    if (!_types) return;
    const double remaining = state.totalPrice - state.payAmount;
    const QString minus = _isReturn ? QStringLiteral("-") : QString();
    _total->setText(minus + FormatNumber::formatMoneyWithCurrency(std::abs(state.totalPrice), _currency));
    // At exactly the total the title stays the one for paying, with a figure of 0; the change
    // title needs payments above the total.
    _remainingTitle->setText(l10n(state.totalPrice >= state.payAmount ? "ORDER_EDIT_TO_PAY" : "ORDER_EDIT_CHANGE"));
    // Only a return that is not yet covered gets the minus and the black figure. Once covered it
    // uses the same colours as a sale.
    const bool refundOpen = _isReturn && remaining > 0;
    _remaining->setText((refundOpen ? QStringLiteral("-") : QString()) +
                        FormatNumber::formatMoneyWithCurrency(std::abs(remaining), _currency));
    // Still to pay back on a return: grey over black; otherwise green while covered, red once the
    // payments pass the total.
    const QRgb figure = refundOpen ? AppColors::black : remaining >= 0 ? AppColors::success : AppColors::error;
    setTextColour(_remainingTitle, refundOpen ? AppColors::textGrey : figure);
    setTextColour(_remaining, figure);
    PaymentTypeMap<double> chosen;
    for (const auto& [type, amount] : state.selected) chosen.insert({type, amount});
    PaymentTypesData offered;
    offered.paymentTypes = state.paymentTypes;
    // The counterpart of the test in the tap handler: when this is true, a tap on a type adds
    // nothing.
    offered.isAllCovered = state.totalPrice <= state.payAmount;
    offered.showShortcuts = false;
    offered.selectedPaymentTypes = chosen;
    offered.currency = _currency;
    // Both payment widgets are told to lock while a save is running, so that the amounts on screen
    // stay those being sent.
    offered.locked = state.editOrderStatus == Progress::inProgress;
    _types->present(offered);
    ChosenPaymentsData shown;
    shown.paymentTypes = state.paymentTypes;
    // Moved here because this is the last use; the copy for the offered types has to be made
    // before it.
    shown.selectedPaymentTypes = std::move(chosen);
    shown.isRefund = _isReturn;
    shown.currency = _currency;
    shown.locked = offered.locked;
    _chosen->present(shown);
}

// Gives null when the payments tab was not built or the type is not among the chosen ones, so
// callers must check the result.
FormattedLineEdit* EditOrderPage::amountField(const QString& paymentTypeId) const {
    auto* tile = _chosen ? _chosen->tile(paymentTypeId) : nullptr;
    return tile ? tile->field() : nullptr;
}

// Searches the tiles of the offered types, not those of the chosen payments; null means no such
// tile or no payments tab.
PaymentTypeTile* EditOrderPage::typeTile(const QString& paymentTypeId) const {
    if (!_types) return nullptr;
    for (auto* t : _types->tiles())
        if (t->args().id == paymentTypeId) return t;
    return nullptr;
}

// Puts the cursor into the comment when the page appears, unless a field inside the page already
// has the focus, which would otherwise be lost when the page is shown again. With no focused
// widget at all the comment gets it too.
void EditOrderPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (!isAncestorOf(QApplication::focusWidget())) _comment->lineEdit()->setFocus(Qt::OtherFocusReason);
}

// Any index other than 0 opens the payments. The buttons' current parameters are copied and only
// their kind is replaced, so text, height and action stay.
void EditOrderPage::showTab(int index) {
    _views->showPage(index == 0 ? QStringLiteral("details") : QStringLiteral("payments"));
    for (auto [b, i] : {std::pair{_detailsTab, 0}, std::pair{_paymentsTab, 1}}) {
        auto params = b->params();
        applyButtonKind(params, i == index ? ButtonKind::primary : ButtonKind::secondary);
        b->setParams(params);
    }
}

// Runs for the states the controller emits, so it must give the same result when repeated and must
// not send events of its own.
void EditOrderPage::render(const EditOrderState& state) {
    const bool mayChangeCustomer = controller().permissions().changeCustomer;
    // Both the right and the lock matter here, while the note below appears only to someone who
    // could otherwise have changed the customer.
    _customerSearch->setEnabled(mayChangeCustomer && !state.customerLocked && static_cast<bool>(_search));
    _lockNote->setVisible(mayChangeCustomer && state.customerLocked);
    // The text is replaced only if it differs, since setting it would also move the cursor. This
    // brings the old name back after a save was refused because of the lock.
    if (state.customerLocked && _customerSearch->field()->text() != state.details.customerName) {
        const QSignalBlocker quiet(_customerSearch->field()->lineEdit());  // the order's own customer again
        _customerSearch->field()->lineEdit()->setText(state.details.customerName);
    }
    renderPayments(state);
    auto params = _save->params();
    // Disabled during a save as well as for payments that do not add up, and enabled again by the
    // next state once the save has failed.
    params.isDisabled = !state.canSave || state.editOrderStatus == Progress::inProgress;
    _save->setParams(params);
}

// Success is shown on the window, because _done(true) then closes the sheet this page sits in. A
// failure is shown on the page, which stays open with the cashier's changes.
void EditOrderPage::onEffect(const EditOrderEffect& effect) {
    if (std::holds_alternative<OrderEdited>(effect)) {
        AppFlashBar::show(window(), l10n("ORDER_EDIT_SUCCESS"), FlashBarType::success);
        if (_done) _done(true);
    } else if (const auto* failed = std::get_if<OrderEditFailed>(&effect)) {
        AppFlashBar::show(this, failed->message, FlashBarType::error);
    }
}

// Completes when the sheet is gone. The answer is true only if the page reported a save; the back
// button, or closing the sheet in another way, gives false.
QCoro::Task<bool> showEditOrderSheet(QWidget* over, std::shared_ptr<EditOrderBloc> bloc, QString currency,
                                     CustomerSearchSource search) {
    // Shared with the callback, which holds its own references and so does not depend on this
    // coroutine's local variables.
    auto saved = std::make_shared<bool>(false);
    auto page = std::make_shared<QPointer<QWidget>>();
    // The callback has to exist before the page it closes, so it receives an empty holder that is
    // filled right after the construction. The QPointer inside turns null if the page is
    // destroyed, and then there is nothing to close.
    auto* edit = new EditOrderPage(std::move(bloc), std::move(currency), [saved, page](bool done) {
        *saved = done;
        if (*page)
            if (ModalSheet* sheet = ModalSheet::of(*page)) sheet->close();
    }, std::move(search));
    *page = edit;
    ModalSheetOptions options;
    // A window 1024 wide gives a sheet of 768, one 600 wide a sheet of 600. The window is read
    // through over, which therefore must not be null.
    options.width = std::min(768, over->window()->width());
    options.fullHeight = true;
    options.isFirstLayer = false;
    auto shown = showModalSheet(over, edit, options);
    co_await std::move(shown);
    co_return *saved;
}

}  // namespace marvo::order_view
