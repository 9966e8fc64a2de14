/*
 * Shows the debts page: a list of debts or of repayments by day, its filters and pages, and a side
 * column with the bulk repayment button and statistics. User actions become list requests to the
 * bloc, whose new states come back through render, which rebuilds the list and the tiles from
 * scratch. The chosen view, the tab, the open filter and the date label live in the page itself,
 * while the filter, dates and limit live in the bloc's state. The sheets for repaying, editing and
 * details run as coroutines started on _tasks, and the destructor ends these before it closes the
 * bloc.
 */
#include "features/debts/presentation/clients_debt_page.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/debts/presentation/debt_details_sheet.h"
#include "features/debts/presentation/debt_editing_sheet.h"
#include "features/debts/presentation/mass_redemption_sheet.h"
#include "features/debts/presentation/payment_for_debt_sheet.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "features/debts/presentation/widgets/debt_filter_panel.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/date/select_date_range.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/connection_dialog.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::debts {

namespace {

// Indexed by the tab's position, so the order must match the labels given to the tab bar in the
// constructor: index 1 is overdue in both, index 3 is repaid in both. Moving one without the other
// makes a tab filter by the wrong status.
constexpr ClientDebtStatus tabStatuses[] = {ClientDebtStatus::all, ClientDebtStatus::overdue, ClientDebtStatus::notPaid,
                                            ClientDebtStatus::fullyPaid, ClientDebtStatus::partialPaid};

QString number(const Num& n) { return FormatNumber::formatNumber(n.toDouble()); }

}  // namespace

ClientsDebtPage::ClientsDebtPage(std::shared_ptr<ClientDebtsBloc> bloc, ClientsDebtPageParams params, QWidget* parent)
    : Page(std::move(bloc), parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("ClientsDebtPage"));
    CustomSwitch::Params view;
    view.firstLabel = l10n("DEBT_TAB_DEBTS");
    view.secondLabel = l10n("DEBT_TAB_REPAYMENTS");
    view.width = 420;
    view.onTap = [this] { switchView(); };
    _switch = new CustomSwitch(view);
    PageTabSelection::Params tabs;
    tabs.tabs = {l10n("DEBT_TAB_ALL"), l10n("DEBT_OVERDUE"), l10n("DEBT_NOT_REPAID"), l10n("DEBT_REPAID"), l10n("DEBT_PARTIALLY_REPAID")};
    tabs.onTabSelected = [this](int index) { chooseTab(index); };
    _tabs = new PageTabSelection(tabs);
    _tabsBox = layout::Row{_tabs, layout::stretch}.widget();
    PageSearchBar::Params search;
    search.hintText = l10n("DEBT_SEARCH_HINT");
    // Each change of the text asks again from page 1, since a narrower result may not have the
    // page now shown. Only the search text is replaced; the rest of the filter is the one in the
    // state.
    search.onChanged = [this](const QString& text) {
        auto filter = controller().state().filter;
        filter.search = text;
        request(filter, 1, std::nullopt, true);
    };
    search.onFilterTap = [this] { toggleFilter(); };
    _search = new PageSearchBar(search);
    _filterHolder = layout::Column{}.widget();
    _filterHolder->setVisible(false);
    // _list is the layout inside this view, kept so that renderList can empty and refill it while
    // the stack around it stays.
    auto* list = layout::Column{}.spacing(Space::s).into(_list).widget();
    _views = layout::stack({{QStringLiteral("list"), list},
                            {QStringLiteral("loading"), new AppLoadingIndicator(48, QColor::fromRgba(AppColors::primary))},
                            {QStringLiteral("empty"), new EmptyCart(l10n("DEBT_NO_DATA"), l10n("DEBT_NO_DATA_SUBTITLE"), true)}});
    // Turning a page or changing its size asks for no statistics: they cover every matching debt,
    // so they stay the same. A new size goes back to page 1, as the old page number would mean
    // other debts, or none.
    _pages = new PaginationWidget(1, 1, [this](int page) { request(controller().state().filter, page, std::nullopt, false); });
    auto* sizes = new PaginationSortWidget(10, [this](int limit) { request(controller().state().filter, 1, limit, false); });
    _pagesRow = layout::Row{_pages, layout::stretch, sizes}.widget();
    auto* mainColumn = layout::Column{
        titleBar(),
        layout::Row{_switch, layout::stretch},
        _tabsBox,
        _search,
        _filterHolder,
        _views,
        _pagesRow,
        layout::stretch,
    }.spacing(Space::l).widget();
    _bulk = button(l10n("DEBT_BULK_REPAYMENT"), ButtonKind::primary, [this] { repayInBulk(); }, {.height = 56});
    _bulk->setObjectName(QStringLiteral("debtBulkRepayment"));
    // The bulk button has to stay the first item of this column: renderStats removes everything
    // from index 1 on and would otherwise delete it.
    auto* side = layout::Column{_bulk}.spacing(Space::l).into(_side).widget();
    side->setFixedWidth(384);
    _scroll = layout::scroll(mainColumn);
    // The scroll range changes when the page's height does, which is when a newly opened filter
    // panel gets its real size. Scrolling to it only at the moment of opening would use the size
    // from before.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { revealFilter(); });
    layout::Row{layout::Cell{_scroll, 1}, side}.margins(Space::xxl).spacing(Space::xxl).attachTo(this);
    // No limit is given, so the state's default of 10 applies, the same number the page size
    // widget starts with.
    request({}, 1, std::nullopt, true);
    start();
}

ClientsDebtPage::~ClientsDebtPage() {
    // The flows use this page and its controller after they resume, so they are ended while both
    // still exist.
    _tasks.end();
    controller().close();
}

// The two absent values are the dates: the bloc then keeps the range it has, so searching, paging
// and switching tabs stay within the chosen period. Only pickDates sends dates of its own.
void ClientsDebtPage::request(ClientDebtsFilterEntity filter, int page, std::optional<int> limit, bool withStats) {
    controller().add(GetClientDebtsWithFilterEvent{std::move(filter), std::nullopt, std::nullopt, page, limit, withStats});
}

QWidget* ClientsDebtPage::titleBar() {
    // Both lines start empty; render fills them from the state's dates.
    _datesPreset = styledText(QString(), TextStyle::body, Tone::strong);
    _datesPreset->setObjectName(QStringLiteral("debtDatesPreset"));
    _datesRange = styledText(QString(), TextStyle::caption, Tone::normal);
    _datesRange->setObjectName(QStringLiteral("debtDatesRange"));
    for (auto* line : {_datesPreset, _datesRange}) line->setAlignment(Qt::AlignCenter);
    _dates = new WidgetButton(layout::Column{_datesPreset, _datesRange}.spacing(Space::none).widget(),
                              {.onTap = [this] { _tasks.start(pickDates(), QStringLiteral("ClientsDebtPage: dates")); },
                               .width = 300,
                               .height = 56});
    _dates->setObjectName(QStringLiteral("debtDates"));
    return layout::Row{styledText(l10n("MENU_CLIENT_DEBTS"), TextStyle::pageTitle, Tone::strong), layout::stretch, _dates}
        .spacing(Space::m)
        .widget();
}

// The time can be supplied through the parameters. Whatever on this page depends on today (the
// date label, the picker, the filter panel, the editing sheet) asks here, so that all of them
// agree on the day.
QDateTime ClientsDebtPage::now() const { return _p.now ? _p.now() : QDateTime::currentDateTime(); }

QCoro::Task<> ClientsDebtPage::pickDates() {
    // The picker answers once, on Apply; its dialog closes then.
    struct Chosen {
        std::optional<QDateTime> start, end;
        QString label;
    };
    auto chosen = std::make_shared<std::optional<Chosen>>();
    // The picker's callback needs the picker, which does not exist yet while its parameters are
    // being built, so the pointer is put into this shared holder afterwards. As a QPointer it
    // turns null if the widget is destroyed, and the callback then closes nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* picker = new SelectDateRange({.startDate = controller().state().startDate,
                                        .endDate = controller().state().endDate,
                                        .onChanged =
                                            [chosen, holder](std::optional<QDateTime> start, std::optional<QDateTime> end, QString label) {
                                                *chosen = Chosen{start, end, std::move(label)};
                                                if (*holder) closeDialogOf(*holder, 1);
                                            },
                                        .today = now()});
    picker->setObjectName(QStringLiteral("debtDateRange"));
    *holder = picker;
    auto shown = showDialogCustom(this, picker);
    co_await _tasks.guard(std::move(shown));
    // Nothing was chosen if the dialog was closed without Apply; the dates and their label then
    // stay as they were.
    if (!*chosen) co_return;
    // Set before the event is added, so that the render it brings about already shows the new
    // label with the new dates.
    _rangeLabel = (*chosen)->label;
    controller().add(GetClientDebtsWithFilterEvent{controller().state().filter, (*chosen)->start, (*chosen)->end, 1, std::nullopt, true});
}

void ClientsDebtPage::toggleFilter() {
    _filterOpen = !_filterOpen;
    _search->filterButton()->setOpen(_filterOpen);
    // The old panel is dropped on opening as well as on closing, so there is never more than one.
    // It is hidden and taken from its parent at once, but deleted only later, when control is back
    // in the event loop.
    if (_filter) {
        _filter->hide();
        _filter->setParent(nullptr);
        _filter->deleteLater();
        _filter = nullptr;
    }
    if (_filterOpen) {
        // The panel works on a copy of the applied filter, made when it opens.
        _filter = new ClientDebtFilter({.choices = controller().state().choices,
                                        .filter = controller().state().filter,
                                        .customers = _p.customers,
                                        .onApply = [this](ClientDebtsFilterEntity f) { applyFilter(std::move(f)); },
                                        .now = now()});
        _filterHolder->layout()->addWidget(_filter);
    }
    _filterHolder->setVisible(_filterOpen);
    // The opened panel is brought whole into sight, its Apply and Reset buttons included: on a
    // low window it reaches below the page's edge. It is laid out (and the page grows) only later.
    _revealFilter = _filterOpen;
    revealFilter();
}

void ClientsDebtPage::revealFilter() {
    // While it is open the panel is kept in sight as the page's height changes under it (it is
    // laid out later than it is shown); scrolling by hand changes no height.
    if (!_revealFilter || !_filter || !_scroll) return;
    _scroll->ensureWidgetVisible(_filter, 0, 0);
}

void ClientsDebtPage::applyFilter(ClientDebtsFilterEntity filter) {
    // The search text stays what the field shows and the status what the view and tab chose.
    filter.search = controller().state().filter.search;
    filter.status = controller().state().filter.status;
    // Closing is queued because this runs inside the panel's own onApply: closing here would hide
    // and detach the panel while its code is still on the call stack. _filterOpen is checked when
    // the queued call runs, as toggling a panel that was closed in between would open it again.
    QMetaObject::invokeMethod(this, [this] { if (_filterOpen) toggleFilter(); }, Qt::QueuedConnection);
    request(std::move(filter), 1, std::nullopt, true);
}

void ClientsDebtPage::switchView() {
    _view = _view == 0 ? 1 : 0;
    auto filter = controller().state().filter;
    if (_view == 1) {
        // The repayments view has no status tabs, so the view sets the status itself. Going back
        // to the debts does not restore the tab chosen before: both the tab and the status return
        // to the first, all.
        filter = filter.copyWithStatus(ClientDebtStatus::fullyPaid);
    } else {
        _tab = 0;
        _tabs->select(_tab);
        filter = filter.copyWithStatus(ClientDebtStatus::all);
    }
    request(filter, 1, controller().state().limit, true);
}

void ClientsDebtPage::chooseTab(int index) {
    _tab = index;
    _tabs->select(index);
    request(controller().state().filter.copyWithStatus(tabStatuses[index]), 1, controller().state().limit, true);
}

void ClientsDebtPage::render(const ClientDebtsState& state) {
    auto view = _switch->property("shownView");
    CustomSwitch::Params p;
    p.firstLabel = l10n("DEBT_TAB_DEBTS");
    p.secondLabel = l10n("DEBT_TAB_REPAYMENTS");
    p.width = 420;
    p.onTap = [this] { switchView(); };
    p.selectedIndex = _view;
    // The switch is set up again only when the view has changed, not with every state. On the
    // first render the property is missing and toInt() gives 0, the same as the debts view, so
    // isValid() is what lets that first setup through.
    if (view.toInt() != _view || !view.isValid()) {
        _switch->setParams(p);
        _switch->setProperty("shownView", _view);
    }
    _tabsBox->setVisible(_view == 0);
    const auto day = [](const std::optional<QDateTime>& d) { return d ? d->toString(QStringLiteral("dd.MM.yyyy")) : QString(); };
    QString range;
    if (!state.startDate && !state.endDate) range = l10n("DEBT_ALL_TIME");
    else if (!state.endDate || day(state.startDate) == day(state.endDate)) range = day(state.startDate);
    else range = day(state.startDate) + QStringLiteral(" - ") + day(state.endDate);
    // The picker's own label wins once one was chosen; until then the label is worked out from the
    // dates.
    _datesPreset->setText(_rangeLabel.isEmpty() ? l10n(dateRangeKey(state.startDate, state.endDate, now())) : _rangeLabel);
    _datesRange->setText(range);
    auto bulk = _bulk->params();
    bulk.isDisabled = !state.canRepay() || !_p.debtors;
    // The button's parameters are set again only when its disabled state changes, as render runs
    // for every new state.
    if (bulk.isDisabled != _bulk->params().isDisabled) _bulk->setParams(bulk);
    renderList(state);
    renderStats(state);
}

void ClientsDebtPage::renderList(const ClientDebtsState& state) {
    layout::clear(_list);
    const bool empty = controller().isEmptyContent(_view);
    // Only the debts view gives way to the loading indicator. In the repayments view the earlier
    // list stays up during a read, since isEmptyContent also answers false then.
    const bool loading = state.getDebtsStatus == Progress::inProgress && _view == 0;
    _views->showPage(loading ? QStringLiteral("loading") : empty ? QStringLiteral("empty") : QStringLiteral("list"));
    _pagesRow->setVisible(!empty && !loading);
    // Without debts pageCount() is 0, while the page control is given at least one page. With 41
    // debts and a limit of 10 it is (41 + 9) / 10 = 5 pages.
    _pages->setPage(state.page, std::max(1, state.pageCount()));
    const OutboundStatusSnapshot uploads = _p.uploads ? _p.uploads() : OutboundStatusSnapshot{};
    if (_view == 0) {
        for (const auto& debt : state.debtsGroups) {
            // The callbacks hold their own copy of the debt, as the list in the state may be
            // replaced before the card is tapped.
            _list->addWidget(debtCard(debt, _p.retailCurrency, state.canRepay(), debt.resolveOutboundStatus(uploads),
                                      [this, debt] { openDetails(debt); }, [this, debt] { repay(debt); }));
        }
        return;
    }
    for (const auto& [day, repayments] : state.debtWithPayments) {
        _list->addWidget(repaymentDay(day, repayments, _p.retailCurrency, [this](const ClientDebtTransactionEntity& t) {
            // The debt is looked up at the time of the tap, among those on the page by then. A
            // repayment whose debt has left the page opens nothing.
            for (const auto& d : controller().state().debtsGroups)
                if (d.id == t.owningDebtId) openDetails(d);
        }));
    }
}

void ClientsDebtPage::renderStats(const ClientDebtsState& state) {
    while (_side->count() > 1) {
        auto* item = _side->takeAt(1);
        // The stretch at the end is an item without a widget, so only the item is deleted for it.
        // takeAt hands over the item but does not touch its widget, which is why the two are
        // released separately.
        if (auto* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const auto& s = state.statsEntity;
    const auto debts = [](qint64 n) { return l10nPlural("DEBT_DEBTS_COUNT", double(n)); };
    const auto debtors = Localization::pluralAround(QStringLiteral("DEBT_CLIENTS_COUNT"), double(s.totalUniqueClientCount));
    if (_view == 0) {
        _side->addWidget(statTile(l10n("DEBT_TOTAL_AMOUNT"), number(s.totalDebtAmount), u' ' + _p.defaultCurrency,
                                  {{l10n("DEBT_REPAYMENTS_SUM"), moneyText(subtractMoney(s.totalPaidAmount, s.totalSystemRepaymentAmount), _p.retailCurrency)},
                                   {l10n("DEBT_SYSTEM_REPAYMENTS"), moneyText(s.totalSystemRepaymentAmount, _p.retailCurrency)},
                                   {l10n("DEBT_REMAINING"), moneyText(subtractMoney(s.totalDebtAmount, s.totalPaidAmount), _p.retailCurrency)}}));
        _side->addWidget(statTile(l10n("DEBT_DEBTORS_COUNT"), debtors.before + QString::number(s.totalUniqueClientCount), debtors.after,
                                  {{l10n("DEBT_REPAID"), debts(s.totalPaidDebts)},
                                   {l10n("DEBT_NOT_REPAID"), debts(s.notPaidDebtsAmount)},
                                   {l10n("DEBT_OVERDUE"), debts(s.totalOverdueClientsCount)}}));
    } else {
        std::vector<std::pair<QString, QString>> rows;
        for (const auto& [name, amount] : s.totalRepaymentAmountByType) rows.emplace_back(name, moneyText(amount, _p.retailCurrency));
        _side->addWidget(statTile(l10n("DEBT_REPAYMENTS_SUM"), number(s.totalRepaymentAmount), u' ' + _p.defaultCurrency, rows));
    }
    _side->addStretch(1);
}

void ClientsDebtPage::repay(const ClientDebtEntity& debt) {
    // The flow returns a bool that nobody needs here, so a small coroutine wraps it into a task
    // without a result. It takes the flow as a parameter, not a capture: a parameter lives in the
    // coroutine's frame, while the lambda and its captures would be gone after this statement.
    _tasks.start([](QCoro::Task<bool> flow) -> QCoro::Task<> { co_await std::move(flow); }(repayFlow(debt)),
                 QStringLiteral("ClientsDebtPage: repay"));
}
void ClientsDebtPage::openDetails(const ClientDebtEntity& debt) {
    _tasks.start(detailsFlow(debt), QStringLiteral("ClientsDebtPage: details"));
}
void ClientsDebtPage::edit(const ClientDebtEntity& debt) {
    _tasks.start([](QCoro::Task<bool> flow) -> QCoro::Task<> { co_await std::move(flow); }(editFlow(debt)),
                 QStringLiteral("ClientsDebtPage: edit"));
}

void ClientsDebtPage::repayInBulk() { _tasks.start(bulkFlow(), QStringLiteral("ClientsDebtPage: bulk repayment")); }

QCoro::Task<> ClientsDebtPage::bulkFlow() {
    // Checked again although the button is disabled in these cases, so that the flow does not rely
    // on how the button was last drawn.
    if (!controller().state().canRepay() || !_p.debtors) co_return;
    if (!online()) {
        co_await offlineNotice();
        co_return;
    }
    auto showing = showMassRedemptionSheet(this, _p.debtors(), _p.repayment, _p.retailCurrency);
    co_await _tasks.guard(std::move(showing));
    // Whatever happened in the picker, the list shows the store as it is now.
    request(controller().state().filter, 1, std::nullopt, true);
}

QCoro::Task<> ClientsDebtPage::offlineNotice() {
    auto shown = showActionRequiresInternetConnectionDialog(this);
    co_await _tasks.guard(std::move(shown));
}

// The debt is taken by value because the flow goes on after the caller has returned; a reference
// could be left dangling across a co_await. The answer is true only when the sheet reports a
// payment, and only then is the list read again.
QCoro::Task<bool> ClientsDebtPage::repayFlow(ClientDebtEntity debt) {
    if (!controller().state().canRepay()) co_return false;
    if (!online()) {
        co_await offlineNotice();
        co_return false;
    }
    auto showing = showPaymentForDebtSheet(this, _p.repayment(debt.openAmount()), debt, std::nullopt, _p.retailCurrency);
    const bool paid = co_await _tasks.guard(std::move(showing));
    if (paid) request(controller().state().filter, 1, std::nullopt, true);
    co_return paid;
}

QCoro::Task<> ClientsDebtPage::detailsFlow(ClientDebtEntity debt) {
    DebtDetailsActions actions;
    actions.canChange = controller().state().canRepay();
    // The repayment and editing sheets open over the details, which read the debt again after.
    actions.repay = [this](ClientDebtEntity d) { return repayFlow(std::move(d)); };
    actions.edit = [this](ClientDebtEntity d) { return editFlow(std::move(d)); };
    actions.openSale = _p.openSales;
    auto showing = showDebtDetailsSheet(this, _p.details(std::move(debt)), _p.retailCurrency, actions);
    co_await _tasks.guard(std::move(showing));
}

QCoro::Task<bool> ClientsDebtPage::editFlow(ClientDebtEntity debt) {
    if (!controller().state().canRepay()) co_return false;
    // Read once, so that the check below and the sheet work from the same answer even if the
    // connection changes in between.
    const bool connected = online();
    // Without a connection, whether a debt may be edited depends on the debt and on the state of
    // the uploads; the others get the offline notice and count as not saved.
    if (!connected && !editableWithoutConnection(debt, _p.uploads ? _p.uploads() : OutboundStatusSnapshot{})) {
        co_await offlineNotice();
        co_return false;
    }
    auto showing = showDebtEditingSheet(this, _p.editing(debt, connected), now(), _p.retailCurrency);
    const bool saved = co_await _tasks.guard(std::move(showing));
    co_return saved;
}

}  // namespace marvo::debts
