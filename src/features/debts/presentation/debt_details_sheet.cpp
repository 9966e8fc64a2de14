/*
 * Shows one debt in a modal sheet with two tabs, its repayments and its particulars, and offers
 * repaying, editing and a jump to the debt's sale. The constructor builds the fixed frame, asks
 * the controller for a load and starts rendering. After that a state updates title, buttons and
 * loading view, while the tab contents are rebuilt only when the debt differs from the one last
 * drawn. Repaying and editing are callbacks from the opener; when one reports a change, the debt
 * is loaded again.
 */
#include "features/debts/presentation/debt_details_sheet.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/debts/domain/debt_figures.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::debts {

namespace {

// A figure of the repayment history: its title over the amount in its colour.
QWidget* amountTile(const QString& title, const QString& value, Tone tone) {
    auto* out = layout::Column{styledText(title, TextStyle::caption, Tone::hint), styledText(value, TextStyle::body, tone)}
                    .margins(Space::m)
                    .spacing(Space::xxs)
                    .widget();
    setSurface(out, Surface::panel);
    out->setObjectName(QStringLiteral("debtAmountTile"));
    return out;
}

// The text takes the spare width and wraps, so a long value grows downwards beside its dot.
QWidget* dotted(const QString& value, QRgb colour) {
    auto* dot = styledText(QStringLiteral("●"), TextStyle::caption);
    setTextColour(dot, colour);
    auto* text = styledText(value, TextStyle::body, Tone::normal);
    text->setWordWrap(true);
    return layout::Row{dot, layout::Cell{text, 1}}.spacing(Space::xs).widget();
}

}  // namespace

// Describes the debt's sale as a search of the sales history: the shop's id, the order number as
// search text and the debt's creation time as start date. A missing shop or number becomes an
// empty string. Order number 1042 is searched as "1042", without the "#" that the sheet puts
// before it on screen.
AllSalesPageArgument saleOfDebt(const ClientDebtEntity& debt) {
    AllSalesPageArgument sale;
    sale.userShopId = debt.shop ? debt.shop->id.value_or(QString()) : QString();
    sale.tab = 0;
    sale.search = debt.orderNumber.value_or(QString());
    sale.startDate = StringDateFormat::parseDateTime(debt.createdAt);
    return sale;
}

DebtDetailsSheet::DebtDetailsSheet(std::shared_ptr<DebtDetailsBloc> bloc, QString currency, DebtDetailsActions actions, QWidget* parent)
    : Page(std::move(bloc), parent), _currency(std::move(currency)), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("DebtDetailsSheet"));
    CircularButton::Params close;
    close.icon = AppIcons::close(QColor::fromRgba(AppColors::textGrey), 16);
    // The enclosing sheet is looked up at the click, because this page is constructed before it is
    // placed in one.
    close.onTap = [this] {
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
    };
    auto* closeButton = new CircularButton(close);
    closeButton->setObjectName(QStringLiteral("debtDetailsClose"));
    // Both buttons share one coroutine, and the member pointer picks the action. The task scope
    // holds the running flow, since a click handler cannot wait for it.
    _repay = button(l10n("DEBT_REPAY"), ButtonKind::primary,
                    [this] { _tasks.start(changeThenReload(&DebtDetailsActions::repay), QStringLiteral("DebtDetailsSheet: repay")); },
                    {.height = 56});
    _repay->setObjectName(QStringLiteral("debtDetailsRepay"));
    _edit = button(l10n("DEBT_EDIT"), ButtonKind::primary,
                   [this] { _tasks.start(changeThenReload(&DebtDetailsActions::edit), QStringLiteral("DebtDetailsSheet: edit")); },
                   {.height = 56});
    _edit->setObjectName(QStringLiteral("debtDetailsEdit"));
    // Both columns start empty; their layouts are kept so that renderDebt can refill them without
    // rebuilding the frame around them.
    _history = layout::Column{}.spacing(Space::s).into(_historyRows).widget();
    _particulars = layout::Column{}.spacing(Space::l).into(_particularRows).widget();
    _title = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _title->setObjectName(QStringLiteral("debtDetailsCustomer"));
    _title->setWordWrap(true);
    _until = styledText(QString(), TextStyle::body, Tone::normal);
    _until->setObjectName(QStringLiteral("debtDetailsAmountUntil"));
    _until->setWordWrap(true);
    _historyTab = button(l10n("DEBT_REPAYMENT_HISTORY"), ButtonKind::primary, [this] { showTab(0); }, {.height = 48});
    _particularsTab = button(l10n("DEBT_DETAILS"), ButtonKind::secondary, [this] { showTab(1); }, {.height = 48});
    _particularsTab->setObjectName(QStringLiteral("debtDetailsParticulars"));
    // The tabs share one scroll area and are switched by visibility. The stack only swaps that
    // whole area for the loading indicator.
    _views = layout::stack({{QStringLiteral("debt"), layout::scroll(layout::Column{_history, _particulars}.widget())},
                            {QStringLiteral("loading"), new AppLoadingIndicator(48, QColor::fromRgba(AppColors::primary))}});
    layout::Column{
        layout::Row{layout::Cell{layout::Column{_title, _until}.spacing(Space::xxs).widget(), 1}, closeButton}.spacing(Space::m),
        layout::Row{_historyTab, _particularsTab, layout::stretch}.spacing(Space::s),
        layout::Cell{_views, 1},
        layout::Row{layout::Cell{_edit, 1}, layout::Cell{_repay, 1}}.spacing(Space::m),
    }.margins(Space::xxl).spacing(Space::xl).attachTo(this);
    // Must come after both columns and both tab buttons exist, as showTab uses all four.
    showTab(0);
    // The initial state already holds the debt the sheet was opened with, which supplies the id
    // for the first load.
    controller().add(GetCurrentDebtDetailsEvent{controller().state().clientDebt.id.value_or(QString())});
    start();
}

DebtDetailsSheet::~DebtDetailsSheet() {
    // Running flows use this sheet's members, so they are ended before the controller is closed
    // and the members are destroyed.
    _tasks.end();
    controller().close();
}

void DebtDetailsSheet::render(const DebtDetailsState& state) {
    // Any progress but inProgress shows the debt, a failed load included, so the last known
    // figures come back into view.
    _views->showPage(state.getOrderStatus == Progress::inProgress ? QStringLiteral("loading") : QStringLiteral("debt"));
    const ClientDebtEntity& debt = state.clientDebt;
    _title->setText(debt.customer ? debt.customer->name.value_or(QString()) : QString());
    _until->setText(Localization::text(QStringLiteral("DEBT_AMOUNT_UNTIL_DATE"),
                                       {{QStringLiteral("amount"), moneyText(debt.amount, _currency)},
                                        {QStringLiteral("date"), dayTextOf(debt.repaymentDate)}}));
    // Repaying needs the right to change, a callback and a debt not yet fully paid. Editing needs
    // only the first two, so a fully paid debt can still be edited.
    auto repay = _repay->params();
    repay.isDisabled = !_actions.canChange || !_actions.repay || shownStatusOf(debt) == ClientDebtStatus::fullyPaid;
    _repay->setParams(repay);
    auto edit = _edit->params();
    edit.isDisabled = !_actions.canChange || !_actions.edit;
    _edit->setParams(edit);
    // A state that changes only progress or message leaves the rows alone, instead of tearing them
    // down and building them again.
    if (_shown != debt) renderDebt(debt);
}

// Refills both tabs, the hidden one too, so switching tabs never has to draw anything.
void DebtDetailsSheet::renderDebt(const ClientDebtEntity& debt) {
    _shown = debt;
    layout::clear(_historyRows);
    _historyRows->addWidget(layout::Row{amountTile(l10n("DEBT_AMOUNT"), moneyText(debt.amount, _currency), Tone::accent),
                                        amountTile(l10n("DEBT_REPAYMENTS_SUM"), moneyText(debt.paidAmount, _currency), Tone::primary),
                                        amountTile(l10n("DEBT_REMAINING_BALANCE"), moneyText(debt.openAmount(), _currency), Tone::danger)}
                                .spacing(Space::s)
                                .widget());
    // A debt without a transaction list is treated like one with an empty list, and both get the
    // empty notice.
    const auto transactions = debt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{});
    for (const auto& t : transactions) _historyRows->addWidget(repaymentHistoryCard(t, _currency));
    if (transactions.empty()) _historyRows->addWidget(new EmptyCart(l10n("DEBT_HISTORY_EMPTY"), l10n("DEBT_HISTORY_EMPTY_SUBTITLE"), true));
    // The stretch takes up spare height, so a short history stays at the top rather than spreading
    // out.
    _historyRows->addStretch(1);

    layout::clear(_particularRows);
    // Trimmed so that a comment made only of blanks counts as empty and shows as "-".
    const QString comment = debt.comment.value_or(QString()).trimmed();
    auto* arrow = new PlainLabel;
    arrow->setPixmap(AppIcons::get(QStringLiteral("circleRightArrow"), QColor::fromRgba(AppColors::primary), 20));
    // The button carries no copy of the debt; openSale reads the controller's current one when it
    // is clicked.
    auto* sale = new WidgetButton(
        layout::Row{styledText(QStringLiteral("#") + debt.orderNumber.value_or(QString()), TextStyle::body, Tone::accent),
                    arrow, layout::stretch}
            .spacing(Space::xs)
            .widget(),
        {.onTap = [this] { openSale(); }, .color = QColor(Qt::transparent), .padding = QMargins()});
    sale->setObjectName(QStringLiteral("debtDetailsSale"));
    // Equal shares give each line two halves of the same width, so the two columns line up down
    // the tab.
    const auto pair = [](QWidget* left, QWidget* right) {
        return layout::Row{layout::Cell{left, 1}, layout::Cell{right, 1}}.spacing(Space::l).widget();
    };
    const auto titled = [](const QString& title, QWidget* value) {
        return layout::Column{styledText(title, TextStyle::caption, Tone::hint), value}.spacing(Space::xxs).widget();
    };
    const QString shop = debt.shop ? debt.shop->name.value_or(QString()) : QString();
    for (auto* row : {pair(detailOption(l10n("DEBT_ID"), QStringLiteral("#") + debt.externalId.value_or(QString())),
                           detailOption(l10n("DEBT_CLIENT"), debt.customer ? debt.customer->name.value_or(QString()) : QString())),
                      pair(titled(l10n("DEBT_SHOP"), dotted(shop, 0xFF6FCF97)), titled(l10n("DEBT_TRANSACTION"), sale)),
                      pair(detailOption(l10n("DEBT_ISSUE_DATE"), momentTextOf(debt.createdAt)),
                           detailOption(l10n("DEBT_USER"), debt.createdBy ? debt.createdBy->name.value_or(QString()) : QString())),
                      pair(detailOption(l10n("DEBT_STATUS"), l10n(statusLookOf(shownStatusOf(debt)).key)),
                           detailOption(l10n("DEBT_COMMENT"), comment.isEmpty() ? QStringLiteral("-") : comment))})
        _particularRows->addWidget(row);
    _particularRows->addStretch(1);
}

// Runs the chosen action on the debt currently in the state and loads that debt again only when
// the action answers true. An action that was not supplied ends the flow at once.
QCoro::Task<> DebtDetailsSheet::changeThenReload(std::function<QCoro::Task<bool>(ClientDebtEntity)> DebtDetailsActions::*change) {
    const auto& act = _actions.*change;
    if (!act) co_return;
    // Copied because a load that finishes during the wait may replace the debt in the state; the
    // reload then still uses the id of the debt the action was given.
    const ClientDebtEntity debt = controller().state().clientDebt;
    auto changing = act(debt);
    // The sheet can go away while the action is still running, so the wait goes through the task
    // scope that the destructor ends.
    const bool changed = co_await _tasks.guard(std::move(changing));
    if (changed) controller().add(GetCurrentDebtDetailsEvent{debt.id.value_or(QString())});
}

// The sale and the callback are copied to locals before the sheet is closed, because closing may
// destroy this object along with _actions. Nothing after the close may touch a member.
void DebtDetailsSheet::openSale() {
    const AllSalesPageArgument sale = saleOfDebt(controller().state().clientDebt);
    const auto go = _actions.openSale;
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
    if (go) go(sale);
}

void DebtDetailsSheet::onEffect(const DebtDetailsEffect& effect) {
    // The text comes ready for display from the controller, and the debt drawn stays behind the
    // bar.
    if (const auto* failed = std::get_if<DebtDetailsLoadFailed>(&effect)) AppFlashBar::show(this, failed->message, FlashBarType::error);
}

// Index 1 shows the particulars and makes their button primary while the history's turns
// secondary; index 0 does the reverse. Rendering does not call this, so a reload keeps the chosen
// tab.
void DebtDetailsSheet::showTab(int index) {
    _tab = index;
    _history->setVisible(index == 0);
    _particulars->setVisible(index == 1);
    for (auto [b, i] : {std::pair{_historyTab, 0}, std::pair{_particularsTab, 1}}) {
        // The parameters are copied, changed and set again, so caption, height and click handler
        // survive the change of kind.
        auto params = b->params();
        applyButtonKind(params, i == index ? ButtonKind::primary : ButtonKind::secondary);
        b->setParams(params);
    }
}

QCoro::Task<> showDebtDetailsSheet(QWidget* context, std::shared_ptr<DebtDetailsBloc> bloc, QString currency, DebtDetailsActions actions) {
    auto* sheet = new DebtDetailsSheet(std::move(bloc), std::move(currency), std::move(actions));
    ModalSheetOptions options;
    // At most 768 wide: a window of 1280 gives 768, one of 600 gives 600. The height is the
    // window's own, which leaves the scroll area the room between header and buttons.
    options.width = std::min(768, context->window()->width());
    options.height = context->window()->height();
    auto shown = showModalSheet(context, sheet, options);
    co_await std::move(shown);
}

}  // namespace marvo::debts
