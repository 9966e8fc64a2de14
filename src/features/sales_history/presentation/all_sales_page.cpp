/*
 * Draws the sales history from the controller's state and turns what the cashier does into events
 * for it. The constructor builds the widgets once. After that, each render call writes a state
 * into them, and the widgets' callbacks add events such as SetFilter or SetTab rather than
 * changing what is shown themselves. One-off results arrive through onEffect as dialogs, messages
 * or calls to the page's seams. The filter panel and the tab strip are the exceptions to building
 * once: both are thrown away and built anew when they change.
 */
#include "features/sales_history/presentation/all_sales_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollArea>

#include "core/async/clock.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "features/sales_history/presentation/sales_filter_panel.h"
#include "features/sales_history/presentation/sales_stats_section.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/date/select_date_range.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::sales_history {
namespace {

constexpr const char* reportPermission = "report-print";

// A permission counts when its slug is present and active, so before the permissions have loaded
// the map is empty and the answer is no.
bool allowed(const AllSalesState& s, const char* slug) {
    const auto found = s.permissions.find(QString::fromLatin1(slug));
    return found != s.permissions.end() && found->second.isActive;
}

// The position in this list is the tab number that SetTab carries and the state holds, so
// reordering the labels changes what each tab selects. The last one, at index 5, is the one
// showTabs passes as warningIndex.
QStringList tabLabels() {
    return {l10n("ALL_SALES_ALL"),        l10n("ALL_SALES_TAB_MADE_HERE"),        l10n("ALL_SALES_TAB_DELETED"),
            l10n("ALL_SALES_TAB_SYNCED"), l10n("ALL_SALES_TAB_NOT_SYNCED"), QLatin1Char(' ') + l10n("TRANSACTIONS_SYNC_ERROR")};
}

}  // namespace

// The bloc is moved into the base class, so everything here reaches it through controller(). The
// widgets that render touches must all exist before start() is called at the end.
AllSalesPage::AllSalesPage(std::shared_ptr<AllSalesBloc> bloc, QString currency, AllSalesPageSeams seams, QWidget* parent)
    : Page(std::move(bloc), parent),
      _currency(std::move(currency)),
      _seams(std::move(seams)),
      _exportProgress(this, _tasks, l10n("EXPORT_PREPARING_FILE"), [this] { controller().add(CancelOrdersExport{}); }) {
    setObjectName(QStringLiteral("allSalesPage"));
    // The holder stays for the life of the page while the strip inside it is replaced, so _tabsRow
    // has to be set before the first showTabs.
    _tabsHolder = layout::Row{}.spacing(Space::none).margins(Space::none).into(_tabsRow).widget();
    showTabs(controller().state().tab);
    _search = new PageSearchBar({.hintText = l10n("ALL_SALES_SEARCH_HINT"),
                                 .onChanged =
                                     [this](const QString& text) {
                                         // Text equal to the state's search sends nothing, with no
                                         // search counting as empty text. Filling the field below
                                         // from a state whose search is "42" therefore can't start
                                         // a new search, which would go back to page 1.
                                         if (text != controller().state().search.value_or(QString()))
                                             controller().add(SetFilter{.search = text});
                                     },
                                 .onFilterTap = [this] { toggleFilter(); }});
    if (const auto& search = controller().state().search) _search->field()->setText(*search);
    // The open panel scrolls within the room the window leaves it rather than making the page,
    // and with it the window, taller than the screen.
    _filterBox = layout::Column{}.spacing(Space::none).margins(Space::none).widget();
    auto* filterScroll = layout::scroll(_filterBox);
    // With a Maximum vertical policy the size hint is the upper limit: the area may shrink and
    // scroll, but it doesn't take height from the list.
    filterScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    _filterHolder = filterScroll;
    _filterHolder->setVisible(false);
    _model = new RecordListModel<SalesRow>(
        [](const SalesRow& r) { return r.isHeading() ? r.day : orderTitle(*r.order); }, this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("salesList"));
    setUpRecordView(*_list, RecordLayout::list);
    _list->setMouseTracking(true);
    _list->setItemDelegate(new SalesRowDelegate(*_model, _currency, _seams.shopClock, _list));
    _list->setModel(_model);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { openRow(index); });
    // Enter and Space open the row the arrows chose, as a click does; the arrows go from sale to
    // sale over the days' headings, and arrow down in the search reaches the first sale.
    _list->installEventFilter(this);
    _search->field()->lineEdit()->installEventFilter(this);
    auto* empty = new EmptyCart(l10n("ALL_SALES_EMPTY_TITLE"), l10n("ALL_SALES_EMPTY_SUBTITLE"), true);
    // The page names are the keys render passes to showPage, so a name changed here must change
    // there too.
    _views = layout::stack({{QStringLiteral("list"), _list}, {QStringLiteral("loading"), new MainLoader}, {QStringLiteral("empty"), empty}});
    _print = button(l10n("ALL_SALES_PRINT_REPORT"), ButtonKind::primary, [this] { controller().add(PrintReport{}); });
    _print->setObjectName(QStringLiteral("salesPrintReport"));
    _stats = new SalesStatsSection;
    auto* side = layout::Column{_print, _stats}.spacing(Space::l).widget();
    side->setFixedWidth(340);
    layout::Row{
        layout::Column{titleBar(), _tabsHolder, _search, _filterHolder, layout::Cell{_views, 1}, pagingRow()}.spacing(Space::l).grow(1),
        side,
    }
        .margins(Space::xxl)
        .spacing(Space::xxl)
        .attachTo(this);
    controller().add(SalesPageEntered{});
    start();
}

// Shared by the mouse click and the opening keys. The index may be invalid when no row is current,
// and a heading has no order to open, so both are ignored. An order without an id is sent with an
// empty one.
void AllSalesPage::openRow(const QModelIndex& index) {
    if (!index.isValid() || index.row() >= int(_model->records().size())) return;
    const SalesRow& row = _model->at(index.row());
    if (!row.isHeading()) controller().add(OpenOrder{row.order->id.value_or(QString())});
}

// The next sale's row from `from` on, `step` rows at a time (the days' headings are passed over);
// invalid when there is none.
QModelIndex AllSalesPage::saleRowFrom(int from, int step) const {
    // With rows heading, sale, sale, heading, sale (0 to 4), starting at 3 gives row 4 for step 1
    // and row 2 for step -1. Starting at 0 with step -1 runs off the top and gives an invalid
    // index.
    for (int row = from; row >= 0 && row < int(_model->records().size()); row += step)
        if (!_model->at(row).isHeading()) return _model->index(row);
    return {};
}

void AllSalesPage::chooseRow(const QModelIndex& index) {
    // An invalid index leaves the current row as it is, which is how the arrows stop at the first
    // and last sale.
    if (!index.isValid()) return;
    _list->setCurrentIndex(index);
    _list->scrollTo(index);
}

bool AllSalesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list && event->type() == QEvent::FocusIn) {
        const QModelIndex at = _list->currentIndex();
        // Focus arriving with no current row picks the first sale, and with a heading current it
        // picks the next sale below. The event still goes on to the base class, so the view
        // handles its focus as usual.
        if (!at.isValid() || _model->at(at.row()).isHeading()) chooseRow(saleRowFrom(at.isValid() ? at.row() : 0, 1));
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt marks keypad keys, and arrow keys on macOS, with KeypadModifier. Masking it out lets
        // them count as plain keys, while combinations with Shift, Ctrl or Alt pass through
        // untouched.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // The key leaves the search field when the list is the view on screen and holds at least
        // one sale; otherwise the field keeps it. Setting the focus then triggers the FocusIn
        // branch above, which makes a sale current.
        if (watched == _search->field()->lineEdit() && plain && key->key() == Qt::Key_Down && _views->currentWidget() == _list &&
            saleRowFrom(0, 1).isValid()) {
            _list->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (watched == _list && plain) {
            const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
            if (opens) {
                openRow(_list->currentIndex());
                return true;
            }
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                const QModelIndex at = _list->currentIndex();
                // The search starts one row past the current one, so Down from sale 2 with a
                // heading at 3 lands on sale 4. The key is consumed even when no sale is found,
                // otherwise the view's own handling could stop on a heading.
                chooseRow(saleRowFrom(at.isValid() ? at.row() + step : 0, step));
                return true;
            }
        }
    }
    return Page::eventFilter(watched, event);
}

void AllSalesPage::showTabs(int selected) {
    // The strip is drawn for its chosen tab: a tab pressed is marked as the one shown.
    if (_tabs) {
        // Deletion waits for the event loop, so the old strip is hidden at once to keep two strips
        // from showing together.
        _tabs->hide();
        _tabs->deleteLater();  // it may be the strip whose tab was just pressed
    }
    // Render compares the state's tab with this value, so it must be set on every rebuild or the
    // strip would be rebuilt on each render.
    _shownTab = selected;
    _tabs = new PageTabSelection({.tabs = tabLabels(),
                                  .selectedIndex = selected,
                                  .onTabSelected = [this](int tab) { controller().add(SetTab{tab}); },
                                  .warningIndex = 5,
                                  // Beside the statistics the six tabs need more than the
                                  // till's smallest window leaves them: they go on in a line below
                                  // rather than widening the window.
                                  .wrap = true});
    _tabsRow->insertWidget(0, _tabs, 1);
}

// Tasks end before the controller closes, because a task such as pickDates uses both the page and
// the controller when it resumes.
AllSalesPage::~AllSalesPage() {
    _tasks.end();
    controller().close();
}

// The request is taken by value because the coroutine outlives the effect that started it. The
// answer and the picker's pointer sit in shared storage, held by both the coroutine and the
// callback.
QCoro::Task<> AllSalesPage::pickDates(DatePickerRequested request) {
    // The picker answers once, on Apply; its dialog closes then.
    auto chosen = std::make_shared<std::optional<SetFilter>>();
    // The callback has to exist before the picker it closes, so it gets this empty holder, filled
    // once the picker is made. The QPointer turns null if the picker is destroyed first.
    auto holder = std::make_shared<QPointer<QWidget>>();
    std::function<void(std::optional<QDateTime>, std::optional<QDateTime>, QString)> onChanged =
        [chosen, holder](std::optional<QDateTime> start, std::optional<QDateTime> end, QString label) {
            *chosen = SetFilter{.page = 1, .startDate = start, .endDate = end, .rangeLabel = std::move(label)};
            if (*holder) closeDialogOf(*holder, 1);
        };
    auto* picker = new SelectDateRange({.startDate = request.startDate,
                                        .endDate = request.endDate,
                                        .onChanged = std::move(onChanged),
                                        .today = _seams.today ? _seams.today() : Clock::instance().nowLocal()});
    *holder = picker;
    auto shown = showDialogCustom(this, picker);
    co_await _tasks.guard(std::move(shown));
    // A dialog closed without Apply leaves this empty, and the range stays as it was.
    if (*chosen) controller().add(std::move(**chosen));
}

// The count and the dates button start without text; render fills both in.
QWidget* AllSalesPage::titleBar() {
    _count = styledText({}, TextStyle::bodySmall, Tone::onPrimary);
    _count->setObjectName(QStringLiteral("salesCount"));
    _count->setAlignment(Qt::AlignCenter);
    _count->setMinimumWidth(40);
    _count->setFixedHeight(32);
    setFillColour(_count, AppColors::primary);
    _dates = button(QString(), ButtonKind::secondary, [this] { controller().add(OpenDatePicker{}); }, {.width = 300, .height = 56});
    _dates->setObjectName(QStringLiteral("salesDates"));
    return layout::Row{styledText(l10n("MENU_ALL_SALES"), TextStyle::pageTitle, Tone::strong),
                       layout::Cell{_count, 0, Qt::AlignVCenter}, layout::stretch, _dates}
        .spacing(Space::m)
        .widget();
}

QWidget* AllSalesPage::pagingRow() {
    _pages = new PaginationWidget(1, 1, [this](int page) { controller().add(SetFilter{.page = page}); });
    // A new page size also returns to page 1, as the old page may no longer exist: 41 orders fill
    // five pages of 10 but a single page of 50.
    auto* sizes = new PaginationSortWidget(controller().state().limit,
                                           [this](int limit) { controller().add(SetFilter{.limit = limit, .page = 1}); });
    auto* download = button(l10n("ALL_SALES_DOWNLOAD"), ButtonKind::secondary, [this] { controller().add(ExportOrdersInExcel{}); });
    download->setObjectName(QStringLiteral("salesDownload"));
    _paging = layout::Row{_pages, layout::stretch, download, sizes}.spacing(Space::m).widget();
    return _paging;
}

void AllSalesPage::toggleFilter() {
    _filterOpen = !_filterOpen;
    _search->filterButton()->setOpen(_filterOpen);
    if (_filter) {
        // Applying a filter calls this from the panel's own callback, so the panel is deleted
        // later rather than while its code is still running. Reopening builds a fresh panel, which
        // drops choices that weren't applied.
        _filter->deleteLater();
        _filter = nullptr;
    }
    if (_filterOpen) renderFilterPanel(controller().state());
    _filterHolder->setVisible(_filterOpen);
}

void AllSalesPage::renderFilterPanel(const AllSalesState& state) {
    // The panel works on a copy of the applied filter, made when it opens.
    _filter = new SalesFilterPanel({.shops = state.shops,
                                    .chooseShops = allowed(state, otherShopsPermission),
                                    .paymentTypes = state.paymentTypes,
                                    .users = state.users,
                                    .filter = state.filter,
                                    .onApply = [this](FilterModel filter) {
                                        controller().add(SetFilter{.filter = std::move(filter)});
                                        toggleFilter();
                                    }});
    _filterBox->layout()->addWidget(_filter);
    // As high as the panel, no higher: the list below takes the rest.
    _filterHolder->setMaximumHeight(_filter->sizeHint().height());
}

void AllSalesPage::render(const AllSalesState& state) {
    // The flag makes the first render install the formatter even when the prefix is still empty;
    // later ones replace it when the prefix changes.
    if (!_prefixSet || state.orderPrefix != _prefixApplied) {
        _prefixSet = true;
        _prefixApplied = state.orderPrefix;
        _search->field()->lineEdit()->setInputFormatters({std::make_shared<ScannerLayoutFormatter>(state.orderPrefix)});
    }
    if (state.tab != _shownTab) showTabs(state.tab);
    _count->setText(FormatNumber::formatNumber(double(state.maxOrdersCount)));
    QString range = state.startDate.toString(QStringLiteral("dd.MM.yyyy"));
    if (state.endDate != state.startDate) range += QStringLiteral(" - ") + state.endDate.toString(QStringLiteral("dd.MM.yyyy"));
    auto dates = _dates->params();
    // Before a range is applied here, the range the page was opened with names itself.
    const QString label = state.rangeLabel ? *state.rangeLabel
                                           : l10n(dateRangeKey(state.startDate, state.endDate,
                                                               _seams.today ? _seams.today() : Clock::instance().nowLocal()));
    dates.text = label + QLatin1Char('\n') + range;
    _dates->setParams(dates);
    // Render also runs for changes that leave the orders alone, such as the export's share, so the
    // rows are rebuilt only when the days differ.
    if (state.ordersGroups != _shownDays) {
        _shownDays = state.ordersGroups;
        _model->setRecords(rowsOf(state.ordersGroups));
    }
    const bool loading = state.getOrdersStatus == Progress::inProgress;
    // The loader shows while there is nothing to display yet. A reread with orders on screen keeps
    // the list visible, so it doesn't flicker at each change.
    _views->showPage(loading && state.ordersGroups.empty() ? QStringLiteral("loading")
                     : state.ordersGroups.empty()          ? QStringLiteral("empty")
                                                           : QStringLiteral("list"));
    // Rounds up: 41 orders at 10 a page give (41 + 9) / 10 = 5. No orders give 9 / 10 = 0, raised
    // to 1 so there is always a page to show.
    const int pageCount = std::max<int>(1, int((state.maxOrdersCount + state.limit - 1) / std::max(state.limit, 1)));
    _pages->setPage(state.page, pageCount);
    _paging->setVisible(!state.ordersGroups.empty());
    _print->setVisible(allowed(state, reportPermission));
    _stats->present({state.stats, _currency});
    // An absent share means no file is being built, which is different from a share of 0, where
    // building has just begun.
    _exportProgress.render(state.exportShare.has_value(), state.exportShare.value_or(0.0));
}

// An effect holds one alternative at a time, so at most one of these branches runs.
void AllSalesPage::onEffect(const AllSalesEffect& effect) {
    if (const auto* failed = std::get_if<OrdersLoadFailed>(&effect))
        AppFlashBar::show(this, Localization::text(QStringLiteral("ALL_SALES_LOAD_FAILED"), {{QStringLiteral("message"), failed->message}}),
                          FlashBarType::error);
    // The seams are optional: without a handler, picking an order or asking for the report does
    // nothing here.
    if (const auto* opened = std::get_if<OrderOpened>(&effect))
        if (_seams.openOrder) _seams.openOrder(this, opened->orderId);
    if (const auto* report = std::get_if<ReportRequested>(&effect))
        if (_seams.printReport) _seams.printReport(this, *report);
    // The picker runs as a task, so this returns at once while the dialog stays open.
    if (const auto* pick = std::get_if<DatePickerRequested>(&effect))
        _tasks.start(pickDates(*pick), QStringLiteral("AllSalesPage: date range"));
    if (std::holds_alternative<ExportSaved>(effect))
        AppFlashBar::show(this, l10n("ALL_SALES_EXPORT_SUCCESS"), FlashBarType::success);
    // The effect carries a localization key that is translated here, unlike the load failure
    // above, whose message is inserted into a translated sentence as it is.
    if (const auto* failed = std::get_if<ExportFailed>(&effect))
        AppFlashBar::show(this, l10n(failed->reasonKey), FlashBarType::error);
    if (std::holds_alternative<ExportBusy>(effect))
        AppFlashBar::show(this, l10n("CATALOG_EXPORT_IN_PROGRESS"), FlashBarType::warning);
}

}  // namespace marvo::sales_history
