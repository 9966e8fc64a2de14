/*
 * Shows how completely the local data matches the back office, as cards with bars, counts and last
 * sync dates. The constructor builds the widgets once, and render() then rewrites their texts from
 * each state without querying anything. Showing the page, the refresh button and the shop menu add
 * events to the controller, whose answers come back through render(). The chosen shop is kept in
 * the page as a row number and narrows only the order counts. A timer refreshes the sync dates and
 * product counts while the page is shown.
 */
#include "features/dashboard/presentation/dashboard_page.h"

#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo::dashboard {
namespace {

QString figure(qint64 n) { return FormatNumber::formatNumber(double(n)); }

// Fills a translated text by placeholder name, so a translation may put the values in any order.
// The names must match the placeholders in the texts.
QString named(const char* key, std::initializer_list<std::pair<const char*, QString>> values) {
    QHash<QString, QString> args;
    for (const auto& [k, v] : values) args.insert(QString::fromLatin1(k), v);
    return Localization::text(QString::fromLatin1(key), args);
}

// The bar carries no text of its own, as the percentage stands in a label beside it. The range
// fits the whole percentages from percentOf and shareSynced.
QProgressBar* bar() {
    auto* b = new QProgressBar;
    b->setRange(0, 100);
    b->setTextVisible(false);
    b->setFixedHeight(8);
    return b;
}

// When a resource last finished downloading, on the shop's clock; empty when it never did.
QString lastDownload(const DashboardState& s, const char* resource, const QString& pattern) {
    // A resource that is absent and one with an invalid date are treated alike: the footer is
    // shown with an empty date.
    const auto found = s.syncDates.lastDownloads.find(QString::fromLatin1(resource));
    if (found == s.syncDates.lastDownloads.end() || !found->second.isValid()) return {};
    return found->second.toString(pattern);
}

const QString shortPattern = QStringLiteral("dd.MM.yyyy HH:mm");

}  // namespace

DashboardPage::DashboardPage(std::shared_ptr<DashboardBloc> bloc, DashboardLinks links, QWidget* parent)
    : Page(std::move(bloc), parent), _links(std::move(links)) {
    setObjectName(QStringLiteral("dashboardPage"));
    // The catalogue downloaded here against the back office's.
    _products = styledText({}, TextStyle::sectionTitle, Tone::primary);
    _products->setObjectName(QStringLiteral("dashboardProducts"));
    _percent = styledText({}, TextStyle::body, Tone::strong);
    _percent->setObjectName(QStringLiteral("dashboardProductsPercent"));
    _productsBar = bar();
    // The customers and the reference stores, with their last downloads.
    _customers = styledText({}, TextStyle::sectionTitle, Tone::primary);
    _customers->setObjectName(QStringLiteral("dashboardCustomers"));
    _customersFooter = styledText({}, TextStyle::bodySmall, Tone::hint);
    _customersFooter->setObjectName(QStringLiteral("dashboardCustomersLastDownload"));
    _settingsBar = bar();
    _settingsPercent = styledText({}, TextStyle::body, Tone::strong);
    _settingsPercent->setObjectName(QStringLiteral("dashboardSettingsPercent"));
    _settingsFooter = styledText({}, TextStyle::bodySmall, Tone::hint);
    _settingsFooter->setObjectName(QStringLiteral("dashboardSettingsLastDownload"));
    // The orders made here: only the refused ones lead somewhere, to the sales history's tab.
    _ordersBar = bar();
    _ordersPercent = styledText({}, TextStyle::body, Tone::strong);
    _ordersFooter = styledText({}, TextStyle::bodySmall, Tone::hint);
    // The order of these rows is fixed by render(), which matches them by index with its counts:
    // total, synced, on their way, refused. The first three get an empty tap action.
    for (const char* label : {"TRANSACTIONS_OFFLINE", "TRANSACTIONS_SYNCED", "TRANSACTIONS_IN_PROGRESS"})
        _orderRows.push_back(countRow(label, "TRANSACTIONS_PIECES", {}));
    _orderRows.push_back(countRow("TRANSACTIONS_SYNC_ERROR", "TRANSACTIONS_PIECES", [this] {
        if (_links.openSyncErrors) _links.openSyncErrors();
    }));
    // The refused row must stay last: both this name and the danger colour in render() are applied
    // through back().
    _orderRows.back().button->setObjectName(QStringLiteral("dashboardSyncErrors"));
    // The products created here: each row opens the catalogue on its delivery states.
    _madeHereBar = bar();
    _madeHerePercent = styledText({}, TextStyle::body, Tone::strong);
    _productsFooter = styledText({}, TextStyle::bodySmall, Tone::hint);
    _productsFooter->setObjectName(QStringLiteral("dashboardProductsLastDownload"));
    using S = CatalogSyncStatus;
    // Each row pairs its label with the catalogue filter it opens. The first stands for the total
    // and so lists all three statuses. The sequence must match productCounts in render().
    const std::pair<const char*, std::vector<CatalogSyncStatus>> productRows[] = {
        {"PRODUCTS_OFFLINE", {S::synced, S::notSynced, S::syncError}},
        {"PRODUCTS_SYNCED", {S::synced}},
        {"PRODUCTS_IN_PROGRESS", {S::notSynced}},
        {"PRODUCTS_SYNC_ERROR", {S::syncError}},
    };
    for (const auto& [label, statuses] : productRows) {
        // The statuses are copied into the closure because the table is local to the constructor,
        // while a tap comes long after it.
        _productRows.push_back(countRow(label, "PRODUCTS_PIECES", [this, statuses = statuses] {
            if (_links.openCatalog) _links.openCatalog(CatalogPageArgument(statuses));
        }));
    }
    // Starts with the text for all shops, which matches row 0; shopChosen() rewrites it later.
    _shopButton = button(l10n("REPORT_ALL_SHOPS") + QStringLiteral("  ▾"), ButtonKind::secondary, [this] { openShopMenu(); });
    _shopButton->setObjectName(QStringLiteral("dashboardShops"));
    auto* refresh = button(l10n("DASHBOARD_REFRESH"), ButtonKind::primary, [this] { loadDashboard(); });
    refresh->setObjectName(QStringLiteral("dashboardRefresh"));

    // Six slots: the bar at 0, the four count rows at 1 to 4 and the footer at 5. Adding a count
    // row means enlarging this array and moving the footer, and the same goes for the products
    // below.
    QWidget* ordersRows[6] = {layout::Row{_ordersBar, _ordersPercent}.spacing(Space::s).widget()};
    for (std::size_t i = 0; i < _orderRows.size(); ++i) ordersRows[i + 1] = _orderRows[i].button;
    ordersRows[5] = _ordersFooter;
    QWidget* madeHereRows[6] = {layout::Row{_madeHereBar, _madeHerePercent}.spacing(Space::s).widget()};
    for (std::size_t i = 0; i < _productRows.size(); ++i) madeHereRows[i + 1] = _productRows[i].button;
    madeHereRows[5] = _productsFooter;
    // Created empty and filled afterwards, since the rows are collected in arrays while card()
    // takes a fixed initializer list.
    auto* orders = card(l10n("TRANSACTIONS"), {});
    auto* madeHere = card(l10n("PRODUCTS"), {});
    for (QWidget* w : ordersRows) orders->layout()->addWidget(w);
    for (QWidget* w : madeHereRows) madeHere->layout()->addWidget(w);
    layout::Column{
        layout::Row{styledText(l10n("DASHBOARD_TITLE"), TextStyle::pageTitle, Tone::strong), _shopButton, layout::stretch, refresh}
            .spacing(Space::l),
        layout::Row{layout::Cell{card(l10n("DASHBOARD_PRODUCTS"), {_products, layout::Row{_productsBar, _percent}.spacing(Space::s).widget()}), 1},
                    layout::Cell{card(l10n("MENU_CLIENTS"), {_customers, _customersFooter}), 1},
                    layout::Cell{card(l10n("SETTINGS"), {layout::Row{_settingsBar, _settingsPercent}.spacing(Space::s).widget(), _settingsFooter}), 1}}
            .spacing(Space::l),
        layout::Row{layout::Cell{orders, 1}, layout::Cell{madeHere, 1}}.spacing(Space::l),
        layout::stretch,
    }
        .margins(Space::xxl)
        .spacing(Space::xl)
        .attachTo(this);
    // Comes last because render() writes to the labels, bars and rows without checking that they
    // exist.
    start();
}

// The controller is the window's (its sync indicator reads it too): it outlives the page.
DashboardPage::~DashboardPage() = default;

void DashboardPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The page was not hidden by the application then, so its timer is still running and
    // no reload is made.
    if (event->spontaneous()) return;
    // Each time the page comes on screen (after the first download's view, too) it reads the
    // counts afresh, and keeps the download times and product counts fresh while it shows.
    loadDashboard();
    // The timer asks only for these two. Server totals and order counts are requested again on
    // showing the page or pressing refresh, not on every tick.
    _refresh = TimerSource::instance().periodic(std::chrono::milliseconds(refreshMs), [this] {
        controller().add(RefreshSyncDates{});
        controller().add(GetProductSyncCounts{});
    });
}

void DashboardPage::hideEvent(QHideEvent* event) {
    Page::hideEvent(event);
    // Mirrors showEvent(): the timer has to survive a spontaneous hide, because the spontaneous
    // show that follows would not start it again.
    if (!event->spontaneous()) _refresh.reset();
}

// Adds the requests one by one instead of using LoadDashboard, which leaves out the reference
// stores, the product delivery counts and the dates.
void DashboardPage::loadDashboard() {
    const auto& s = controller().state();
    std::optional<QString> shop;
    // Row 0 means every shop and row n is shops[n - 1]. With three shops, row 2 gives shops[1],
    // while row 4 is out of range and leaves the filter empty.
    if (_shopRow > 0 && _shopRow <= int(s.shops.size())) shop = s.shops[std::size_t(_shopRow - 1)].id;
    controller().add(GetProducts{});
    controller().add(GetCustomers{});
    controller().add(GetDbProducts{});
    controller().add(GetSettingsData{});
    controller().add(GetOrders{shop});
    controller().add(GetProductSyncCounts{});
    controller().add(RefreshSyncDates{});
}

// Returns the button together with its count label. The label starts empty and lies inside the
// button's content, so render() can change the number without rebuilding the row.
DashboardPage::CountRow DashboardPage::countRow(const char* label, const char* unit, std::function<void()> onTap) {
    auto* text = styledText(l10n(label), TextStyle::body, Tone::normal);
    auto* count = styledText({}, TextStyle::body, Tone::strong);
    count->setProperty("unit", QString::fromLatin1(unit));
    auto* content = layout::Row{layout::Cell{text, 1}, count}.spacing(Space::m).widget();
    auto* row = new WidgetButton(content, {.onTap = std::move(onTap), .padding = {12, 8, 12, 8}});
    return {row, count};
}

// The column pointer is set by into() while the layout is built, so rows can be added only after
// that statement. The heading wraps, which lets long translations fit narrow cards.
QWidget* DashboardPage::card(const QString& title, std::initializer_list<QWidget*> rows) {
    auto* heading = styledText(title, TextStyle::body, Tone::strong);
    heading->setWordWrap(true);
    QBoxLayout* column = nullptr;
    auto* body = layout::Column{heading}.margins(Space::l).spacing(Space::s).into(column).widget();
    for (QWidget* w : rows) column->addWidget(w);
    setSurface(body, Surface::card);
    return body;
}

void DashboardPage::openShopMenu() {
    // Listed from the shops of the moment; the chosen row stays chosen. However it closes, the
    // orders are counted again for the chosen row.
    if (_shopMenu) _shopMenu->close();
    const auto& shops = controller().state().shops;
    // With two shops the valid rows are 0 to 2, so a remembered row 3 falls back to every shop
    // before the menu marks it.
    if (_shopRow > int(shops.size())) _shopRow = 0;
    // Every shop comes first and the others follow in state order; loadDashboard() and
    // shopChosen() rely on this offset of one. A shop without a name keeps its place as an empty
    // row, so later rows do not shift.
    QStringList rows{l10n("REPORT_ALL_SHOPS")};
    for (const auto& shop : shops) rows << shop.name.value_or(QString());
    _shopMenu = new DashboardShopMenu(window(), rows, _shopRow, [this](int row) { shopChosen(row); });
    _shopMenu->show();
}

// Asks for the orders alone, as no other figure on the page depends on the shop. The row is stored
// even when it is unchanged, and the count is requested again.
void DashboardPage::shopChosen(int row) {
    const auto& s = controller().state();
    _shopRow = row;
    std::optional<QString> shop;
    if (_shopRow > 0 && _shopRow <= int(s.shops.size())) shop = s.shops[std::size_t(_shopRow - 1)].id;
    else _shopRow = 0;  // the list grew shorter than the row: every shop
    controller().add(GetOrders{shop});
    // The index is valid here because a row outside the list has already been set to 0 above.
    const QString name = _shopRow == 0 ? l10n("REPORT_ALL_SHOPS") : s.shops[std::size_t(_shopRow - 1)].name.value_or(QString());
    // The button's current parameters are read and written back with only the text changed, which
    // preserves its kind and tap action.
    auto params = _shopButton->params();
    params.text = name + QStringLiteral("  ▾");
    _shopButton->setParams(params);
}

void DashboardPage::render(const DashboardState& s) {
    _products->setText(named("DASHBOARD_PRODUCTS_OF", {{"local", figure(s.dbProductsCount)}, {"server", figure(s.apiProductsCount)}}));
    // Rounded down: 450 local products of 1200 give 37. More local products than the server
    // reports give 100, and a server total still at 0 gives 0.
    const int downloaded = percentOf(s.dbProductsCount, s.apiProductsCount);
    _productsBar->setValue(downloaded);
    // On failure only the text changes; the bar still shows the share computed from the last known
    // total.
    _percent->setText(s.getProductsStatus == Progress::failure ? l10n("DASHBOARD_TOTAL_FAILED")
                                                               : named("DASHBOARD_PERCENT", {{"percent", QString::number(downloaded)}}));
    _customers->setText(s.getCustomersStatus == Progress::failure ? l10n("DASHBOARD_TOTAL_FAILED") : figure(s.apiCustomersCount));
    _customersFooter->setText(named("PRODUCTS_LAST_SYNC", {{"date", lastDownload(s, "customersDelta", shortPattern)}}));
    // Ten reference stores make each one worth 10 percent, so 7 filled stores give 70. The cap
    // keeps the value within the bar's range.
    const int settings = std::min(100, s.settingsCount * 10);
    _settingsBar->setValue(settings);
    _settingsPercent->setText(QString::number(settings) + QStringLiteral(" %"));
    _settingsFooter->setText(named("PRODUCTS_LAST_SYNC", {{"date", lastDownload(s, "productSettings", shortPattern)}}));

    // 2 synced orders of 3 give 66. With no orders at all the result is 100, so an empty till
    // shows a full bar instead of an empty one.
    const int ordersDone = shareSynced(s.successOrders, s.offlineOrders);
    _ordersBar->setValue(ordersDone);
    _ordersPercent->setText(QString::number(ordersDone) + QStringLiteral(" %"));
    // Same order as the rows built in the constructor. The loop runs over the rows, so this array
    // must have at least as many entries.
    const qint64 orderCounts[] = {s.offlineOrders, s.successOrders, s.processOrders, s.failedOrders};
    // The raw number selects the plural form, while the formatted one is what appears in the text.
    for (std::size_t i = 0; i < _orderRows.size(); ++i)
        _orderRows[i].count->setText(l10nPlural("TRANSACTIONS_PIECES", double(orderCounts[i]), {{QStringLiteral("count"), figure(orderCounts[i])}}));
    // Set on each render in both directions, because the label is reused and would otherwise stay
    // red after the last refused order is resolved.
    setTone(_orderRows.back().count, s.failedOrders > 0 ? Tone::danger : Tone::strong);
    // Unlike the other footers, this one shows when the till was last online, not a download. The
    // date is empty if that is unknown.
    _ordersFooter->setText(named("TRANSACTIONS_LAST_SYNC",
                                 {{"date", s.syncDates.lastOnline ? s.syncDates.lastOnline->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()}}));

    // Follows the rule of the orders: no products created here count as 100 percent, since nothing
    // is waiting.
    const int productsDone = shareSynced(s.successProducts, s.offlineProducts);
    _madeHereBar->setValue(productsDone);
    _madeHerePercent->setText(QString::number(productsDone) + QStringLiteral("%"));
    const qint64 productCounts[] = {s.offlineProducts, s.successProducts, s.processProducts, s.failedProducts};
    for (std::size_t i = 0; i < _productRows.size(); ++i)
        _productRows[i].count->setText(l10nPlural("PRODUCTS_PIECES", double(productCounts[i]), {{QStringLiteral("count"), figure(productCounts[i])}}));
    setTone(_productRows.back().count, s.failedProducts > 0 ? Tone::danger : Tone::strong);
    // The products' download date stands here, under the products created locally, and not in the
    // card comparing the catalogue with the server.
    _productsFooter->setText(named("PRODUCTS_LAST_SYNC", {{"date", lastDownload(s, "productsDelta", QStringLiteral("yyyy-MM-dd HH:mm:ss"))}}));
}

}  // namespace marvo::dashboard
