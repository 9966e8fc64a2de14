// The sales history page over a real database file, driven through its widgets: the search, a
// tab, the filter panel, the pages, a pressed row; and its pictures, readable in both languages at
// both till sizes.

#include <gtest/gtest.h>

#include <QDir>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include "../shifts_returns/screen_support.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "features/sales_history/presentation/all_sales_page.h"
#include "features/sales_history/presentation/sales_filter_panel.h"
#include "features/sales_history/presentation/sales_stats_section.h"
#include "sales_support.h"
#include "support/number_field_cases.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/export_progress.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "support/focus_for_typing.h"
#include "support/readable_text.h"
#include "support/readme_keys.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::sales_history;
using namespace marvo::test;

namespace {

UserPermissionsSnapshot permissionsOf(std::initializer_list<const char*> slugs) {
    PermissionNodeSnapshot top;
    top.id = QStringLiteral("P0");
    top.slug = QStringLiteral("sales");
    top.isActive = true;
    for (const char* slug : slugs) {
        PermissionNodeSnapshot p;
        p.id = QStringLiteral("P-") + QString::fromLatin1(slug);
        p.slug = QString::fromLatin1(slug);
        p.isActive = true;
        top.children.push_back(p);
    }
    PermissionSectionSnapshot section;
    section.id = QStringLiteral("SEC1");
    section.key = QStringLiteral("orders");
    section.permissions = {top};
    UserPermissionsSnapshot all;
    all.sections = {section};
    all.userId = QStringLiteral("U1");
    return all;
}

// The store's sales history, but while it is held each part of an export waits before it is read:
// the export stays in progress, its dialog shown, until the test lets go.
class HeldSheetParts final : public AllSalesRepository {
public:
    explicit HeldSheetParts(AllSalesRepository& real) : _real(real) {}

    // Holds the parts read from now on until the answer is dropped.
    std::shared_ptr<void> hold() {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        _gate = gate;
        return std::shared_ptr<void>(nullptr, [gate](void*) { gate->finish(); });
    }

    QCoro::Task<OrderByDateEntity> getOrdersByDate(SalesQuery query) override { return _real.getOrdersByDate(std::move(query)); }
    QCoro::Task<SalesStatsEntity> getOrdersStats(SalesQuery query) override { return _real.getOrdersStats(std::move(query)); }
    QCoro::Task<SalesSheetReader> readSalesSheet(SalesQuery query, std::size_t part) override {
        auto reading = _real.readSalesSheet(std::move(query), part);
        SalesSheetReader reader = co_await std::move(reading);
        reader.next = [next = reader.next, gate = _gate]() -> QCoro::Task<std::optional<SalesSheetPart>> {
            if (const auto held = gate.lock()) {
                QFuture<void> released = held->future();
                co_await released;
            }
            auto reading = next();
            co_return co_await std::move(reading);
        };
        co_return reader;
    }
    QCoro::Task<QString> getOrderPrefix() override { return _real.getOrderPrefix(); }
    Stream<std::vector<OrderEntity>> watchOrders(std::function<QStringList()> shownIds) override {
        return _real.watchOrders(std::move(shownIds));
    }
    Stream<std::vector<ShopEntity>> watchShops() override { return _real.watchShops(); }
    Stream<std::vector<UserEntity>> getUsers() override { return _real.getUsers(); }
    Stream<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes() override { return _real.getCompanyPaymentTypes(); }
    Stream<PermissionsBySlug> getUserPermissions() override { return _real.getUserPermissions(); }

private:
    AllSalesRepository& _real;
    std::weak_ptr<QPromise<void>> _gate;
};

// The page in a window over a week of stored sales (12 of them, two a day, one a return).
struct PageRig {
    SalesRig data;
    HeldSheetParts parts{data.repository};
    QWidget window;
    AllSalesPage* page = nullptr;
    std::vector<QString> opened;
    std::vector<ReportRequested> reports;
    std::vector<QString> analytics;  // the events sent, in order

    explicit PageRig(std::initializer_list<const char*> permissions = {"report-print", "orders"}) {
        qputenv("TZ", "Asia/Tashkent");
        runSync(data.f.t.db->dao<UserPermissionsDao>().replace(permissionsOf(permissions)));
        for (int day = 0; day < 6; ++day) {
            for (int n = 0; n < 2; ++n) {
                const QString id = QStringLiteral("O%1%2").arg(day).arg(n);
                auto order = soldOrder(id, QStringLiteral("AB-%1%2").arg(day).arg(n),
                                       QStringLiteral("2026-02-%1 1%2:15:00").arg(10 + day).arg(n));
                if (day == 2 && n == 1) order.orderType = QStringLiteral("RETURN");
                data.store(paidWith(order, QStringLiteral("CASH"), QStringLiteral("Cash"), 30));
            }
        }
        auto bloc = std::make_shared<AllSalesBloc>(parts, QStringLiteral("S1"),
                                                   QDateTime(QDate(2026, 2, 10), QTime(9, 0)),
                                                   QDateTime(QDate(2026, 2, 16), QTime(18, 0)), nullptr, std::nullopt,
                                                   std::nullopt, [this](QString event) { analytics.push_back(event); });
        AllSalesPageSeams seams;
        seams.openOrder = [this](QWidget*, const QString& id) { opened.push_back(id); };
        seams.printReport = [this](QWidget*, const ReportRequested& r) { reports.push_back(r); };
        page = new AllSalesPage(std::move(bloc), QStringLiteral("UZS"), std::move(seams), &window);
        layout::Column{page}.attachTo(&window);
        window.resize(smallWindow);
        window.show();
        loaded();
    }
    ~PageRig() { qunsetenv("TZ"); }
    void loaded() {
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = page->controller().state();
            return s.getOrdersStatus == Progress::success && s.getStatsStatus == Progress::success;
        }));
        settle(50);
    }
    [[nodiscard]] QStringList listedIds() const {
        QStringList ids;
        for (const auto& row : page->rows().records())
            if (!row.isHeading()) ids << row.order->id.value_or(QString());
        return ids;
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // The download button, with the cashier choosing `path` (`onChosen` runs as the choice is made).
    void download(const QString& path, std::function<void()> onChosen = {}) {
        page->controller().setSaveFileChooser([path, onChosen](SaveFileRequest) -> QCoro::Task<std::optional<QString>> {
            if (onChosen) onChosen();
            co_return path;
        });
        click(page->findChild<CustomButton*>(QStringLiteral("salesDownload")));
    }
};

// Holds the export's reads of its orders, so that the export stays in progress, its dialog
// shown, until the test lets go.
std::shared_ptr<void> holdTheExportsReads(PageRig& rig) { return rig.parts.hold(); }

// Whether the export has ended and its pool work is over, so a file it would write is there.
bool exportOver(PageRig& rig) {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return rig.page->controller().state().exportOrdersStatus == Progress::initial && !rig.page->exportProgress();
}

}  // namespace

TEST(AllSalesPage, searchTabPagesAndARowThroughTheWidgets) {
    Localization::initialize(QStringLiteral("en"));
    PageRig rig;
    EXPECT_EQ(rig.page->controller().state().maxOrdersCount, 12);
    EXPECT_EQ(rig.listedIds().size(), 10) << "ten a page";
    EXPECT_EQ(rig.page->rows().at(0).day, QStringLiteral("15.02.2026")) << "newest day first";

    // The next page through the page bar.
    auto* pages = rig.page->findChild<PaginationWidget*>();
    ASSERT_NE(pages, nullptr);
    auto* next = pages->findChild<QWidget*>(QStringLiteral("next_page"));
    ASSERT_NE(next, nullptr);
    rig.click(next);
    ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().page == 2; }));
    rig.loaded();
    EXPECT_EQ(rig.listedIds().size(), 2);

    // Typing an order number goes back to the first page and finds it.
    auto* edit = rig.page->searchBar()->field()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("AB-21"));
    ASSERT_TRUE(waitUntil([&] { return rig.listedIds() == QStringList{QStringLiteral("O21")}; }));
    EXPECT_EQ(rig.page->controller().state().page, 1);

    // A row press hands its order on.
    const QModelIndex row = rig.page->list()->model()->index(1, 0);
    QTest::mouseClick(rig.page->list()->viewport(), Qt::LeftButton, {}, rig.page->list()->visualRect(row).center());
    ASSERT_TRUE(waitUntil([&] { return !rig.opened.empty(); }));
    EXPECT_EQ(rig.opened.front(), QStringLiteral("O21"));

    // The deleted tab has none of them, and the strip marks it as the tab shown.
    const auto marked = [&] {
        QList<int> out;
        const auto tabs = rig.page->tabs()->tabWidgets();
        for (int i = 0; i < tabs.size(); ++i)
            if (!static_cast<WidgetButton*>(tabs[i])->params().color) out << i;
        return out;
    };
    EXPECT_EQ(marked(), QList<int>{0});
    rig.click(rig.page->tabs()->tabWidgets().at(2));
    ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().tab == 2; }));
    rig.loaded();
    EXPECT_TRUE(rig.listedIds().isEmpty());
    EXPECT_EQ(marked(), QList<int>{2});
}

// A cashier at the keyboard: the arrows choose a row and Enter or Space opens it as a click does;
// a day's heading opens nothing.
TEST(AllSalesPage, enterAndSpaceOpenTheRowTheArrowsChose) {
    Localization::initialize(QStringLiteral("en"));
    PageRig rig;
    QListView* list = rig.page->list();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    ASSERT_TRUE(rig.page->rows().at(0).isHeading());
    QTest::keyClick(list, Qt::Key_Return);
    settle(50);
    EXPECT_TRUE(rig.opened.empty()) << "a heading opens nothing";
    const auto idAt = [&](int row) { return rig.page->rows().at(std::size_t(row)).order->id.value_or(QString()); };
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return rig.opened.size() == 1; }));
    EXPECT_EQ(rig.opened.back(), idAt(1));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return rig.opened.size() == 2; }));
    EXPECT_EQ(rig.opened.back(), idAt(2));
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([&] { return rig.opened.size() == 3; }));
    EXPECT_EQ(rig.opened.back(), idAt(2));
}

// README's keys of a list of orders, read from the README, pressed in the sales history from its
// search field: arrow down reaches the first sale (past its day's heading), the arrows go from sale
// to sale over the headings, and Enter or Space opens the sale chosen. Arrow down in the search
// field did nothing, and a list reached by Tab stood on a heading, which Enter does not open.
TEST(AllSalesPage, theOrderListKeysDoWhatTheReadmesTableSays) {
    Localization::initialize(QStringLiteral("en"));
    const auto chosen = [](PageRig& rig) -> QString {
        const QModelIndex at = rig.page->list()->currentIndex();
        if (!rig.page->list()->hasFocus() || !at.isValid()) return QStringLiteral("nothing");
        const SalesRow& row = rig.page->rows().at(std::size_t(at.row()));
        return row.isHeading() ? QStringLiteral("a heading") : row.order->id.value_or(QString());
    };
    const auto key = [](int k) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_TRUE(to) << "no window takes the keys";
        QTest::keyClick(to, static_cast<Qt::Key>(k));
        settle(20);
    };
    const std::vector<ReadmeKeyCheck> checks{
        {"arrow down, arrow up", "from the search field to the first order, then order to order",
         [&] {
             PageRig rig;
             const QStringList ids = rig.listedIds();
             ASSERT_GE(ids.size(), 3);
             ASSERT_TRUE(focusForTyping(*rig.page->searchBar()->field()->lineEdit()));
             ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Down));
             EXPECT_EQ(chosen(rig), ids[0]);
             ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Down));
             ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Down));
             EXPECT_EQ(chosen(rig), ids[2]) << "over the next day's heading";
             ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Up));
             EXPECT_EQ(chosen(rig), ids[1]);
             // Reached by Tab, the list stands on a sale.
             ASSERT_TRUE(focusForTyping(*rig.page->searchBar()->field()->lineEdit()));
             rig.page->list()->setCurrentIndex(QModelIndex());
             rig.page->list()->setFocus(Qt::TabFocusReason);
             EXPECT_EQ(chosen(rig), ids[0]);
         }},
        {"Enter, Space", "opens the order that has the keys",
         [&] {
             for (const int k : {Qt::Key_Return, Qt::Key_Space}) {
                 SCOPED_TRACE(k == Qt::Key_Return ? "Enter" : "Space");
                 PageRig rig;
                 const QStringList ids = rig.listedIds();
                 ASSERT_TRUE(focusForTyping(*rig.page->searchBar()->field()->lineEdit()));
                 ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Down));
                 ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Down));
                 ASSERT_NO_FATAL_FAILURE(key(k));
                 ASSERT_TRUE(waitUntil([&] { return rig.opened.size() == 1; })) << "nothing opened; " << chosen(rig).toStdString();
                 EXPECT_EQ(rig.opened.back(), ids[1]);
             }
         }},
    };
    runReadmeKeyTable(QStringLiteral("In a list of orders"), checks);
}

// The open filter panel never makes the page taller than the till's window, nor does it leave
// it so once closed: the window keeps its height, and with it the side menu's help button and
// the sale page's hotkey bar stay on screen on every page after.
TEST(AllSalesPage, theOpenFilterKeepsThePageWithinTheWindow) {
    Localization::initialize(QStringLiteral("ru"));
    PageRig rig({"report-print", "orders", otherShopsPermission});
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed again");
        rig.page->toggleFilter();
        settle(100);
        // A 1366 x 768 screen leaves a window's content some 700 px, the main window's own rows
        // included.
        EXPECT_LE(rig.page->minimumSizeHint().height(), 600) << rig.page->minimumSizeHint().height();
        EXPECT_LE(rig.window.minimumSizeHint().height(), smallWindow.height());
        EXPECT_EQ(rig.window.height(), smallWindow.height());
    }
}

TEST(AllSalesPage, filterPanelAppliesAReceiptTotalAndTheStatisticsFollow) {
    Localization::initialize(QStringLiteral("en"));
    PageRig rig;
    EXPECT_EQ(rig.page->controller().state().stats.count, 12);
    rig.page->toggleFilter();
    ASSERT_NE(rig.page->filterPanel(), nullptr);
    auto* from = rig.page->filterPanel()->findChild<CustomTextField*>(QStringLiteral("salesFilterSumFrom"));
    ASSERT_NE(from, nullptr);
    from->lineEdit()->setFocus();
    QTest::keyClicks(from->lineEdit(), QStringLiteral("1 000"));
    EXPECT_EQ(rig.page->filterPanel()->edited().sumFrom, 1000.0) << "spaces between digit groups are no part of the number";
    rig.click(rig.page->filterPanel()->findChild<CustomButton*>(QStringLiteral("salesFilterApply")));
    ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().filter.sumFrom == 1000.0; }));
    rig.loaded();
    EXPECT_EQ(rig.page->controller().state().maxOrdersCount, 0);
    EXPECT_EQ(rig.page->controller().state().stats.count, 0);
    EXPECT_EQ(rig.page->filterPanel(), nullptr) << "applying closes the panel";
}

// The receipt total's bound typed with the table of texts an amount field meets: Apply hands over
// the number typed; any other text stays as typed, is said, and Apply hands nothing over (an
// unread text was no bound, and QString's reader took "1e308" and the like).
TEST(AllSalesPage, aReceiptTotalBoundIsTheNumberTypedOrSaysWhyNot) {
    Localization::initialize(QStringLiteral("en"));
    const double min = -ParseExtensions::maxFieldNumber;
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        rig.page->toggleFilter();
        ASSERT_NE(rig.page->filterPanel(), nullptr);
        auto* from = rig.page->filterPanel()->findChild<CustomTextField*>(QStringLiteral("salesFilterSumFrom"));
        ASSERT_NE(from, nullptr);
        typeCase(from->lineEdit(), c.text);
        rig.click(rig.page->filterPanel()->findChild<CustomButton*>(QStringLiteral("salesFilterApply")));
        if (const auto taken = takenFrom(c, min)) {
            ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().filter.sumFrom == taken; }));
            continue;
        }
        const QString refusal = refusalTextFrom(c, min);
        ASSERT_TRUE(waitUntil([&] {
            for (auto* bar : rig.window.findChildren<AppFlashBar*>())
                if (bar->message() == refusal) return true;
            return false;
        }));
        EXPECT_NE(rig.page->filterPanel(), nullptr) << "the panel stays open";
        EXPECT_FALSE(rig.page->controller().state().filter.sumFrom) << "nothing applied";
    }
}

// What the cashier does on the page goes to analytics by the events' names: entering, a search
// keystroke, an applied filter, a row pressed; paging and tabs send nothing.
TEST(AllSalesPage, theCashiersStepsAreToldToAnalytics) {
    Localization::initialize(QStringLiteral("en"));
    PageRig rig;
    EXPECT_EQ(rig.analytics, (std::vector<QString>{QStringLiteral("searchOrder: processOrdersCacheResponse()"),
                                                   QStringLiteral("all_sales_page_enter")}));
    rig.analytics.clear();
    rig.click(rig.page->findChild<PaginationWidget*>()->findChild<QWidget*>(QStringLiteral("next_page")));
    rig.click(rig.page->tabs()->tabWidgets().at(1));
    rig.loaded();
    EXPECT_TRUE(rig.analytics.empty());

    auto* edit = rig.page->searchBar()->field()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("AB"));
    ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().search == QStringLiteral("AB"); }));
    const auto searches = std::count(rig.analytics.begin(), rig.analytics.end(), QStringLiteral("all_sales_search_sales"));
    EXPECT_GE(searches, 1);
    EXPECT_EQ(searches, long(rig.analytics.size())) << "a search is no other event";
    rig.analytics.clear();

    rig.page->toggleFilter();
    ASSERT_NE(rig.page->filterPanel(), nullptr);
    rig.click(rig.page->filterPanel()->findChild<CustomButton*>(QStringLiteral("salesFilterApply")));
    ASSERT_TRUE(waitUntil([&] { return !rig.analytics.empty(); }));
    EXPECT_EQ(rig.analytics, std::vector<QString>{QStringLiteral("all_sales_set_filter")});
    rig.loaded();
    rig.analytics.clear();

    rig.click(rig.page->tabs()->tabWidgets().at(0));
    ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().tab == 0; }));
    rig.loaded();
    const QModelIndex row = rig.page->list()->model()->index(1, 0);
    QTest::mouseClick(rig.page->list()->viewport(), Qt::LeftButton, {}, rig.page->list()->visualRect(row).center());
    ASSERT_TRUE(waitUntil([&] { return !rig.opened.empty(); }));
    EXPECT_EQ(rig.analytics, std::vector<QString>{QStringLiteral("all_sales_enter_single_order")});
    rig.analytics.clear();

    // A range the picker hands back.
    rig.page->controller().add(SetFilter{.page = 1, .startDate = QDateTime(QDate(2026, 2, 11), QTime()),
                                         .endDate = QDateTime(QDate(2026, 2, 12), QTime(23, 59))});
    ASSERT_TRUE(waitUntil([&] { return !rig.analytics.empty(); }));
    EXPECT_EQ(rig.analytics, std::vector<QString>{QStringLiteral("all_sales_change_calendar_date")});
    rig.loaded();
}

// Each figure of the statistics takes the unit in the form its own count needs.
TEST(SalesStatistics, eachCountTakesItsUnitInTheFormOfItsNumber) {
    SalesStatsEntity s;
    s.count = 1;
    s.madeHere = 1;
    s.success = 2;
    s.madeElsewhere = 0;
    s.fail = 0;
    s.productCount = 2.5;
    s.returnOrderCount = 1;
    s.exchangeOrderCount = 5;
    Localization::initialize(QStringLiteral("en"));
    auto tiles = statisticsOf(s, QStringLiteral("UZS"));
    EXPECT_EQ(tiles[0].value.toStdString(), "1 pc");
    EXPECT_EQ(tiles[1].value.toStdString(), "2 pcs");
    EXPECT_EQ(tiles[0].children[0].value.toStdString(), "1 pc");
    EXPECT_EQ(tiles[0].children[1].value.toStdString(), "0 pcs");
    EXPECT_EQ(tiles[1].children[0].value.toStdString(), "2.5 pcs");
    EXPECT_EQ(tiles[1].children[4].value.toStdString(), "5 pcs");
}

// A row's units: a return shows what it took back, however its receipt was written (the till's
// return and the back office's copy count them apart, the quick sale's rewrite as its products).
TEST(AllSalesRows, aReturnShowsTheUnitsItTookBack) {
    struct Case {
        const char* name;
        const char* type;
        double products;
        double returned;
        double shown;
    };
    const Case cases[] = {
        {"a sale", "SALE", 3, 0, 3},
        {"a return written by the till", "RETURN", 0, 2, 2},
        {"a return rewritten by the quick sale", "RETURN", 2, 0, 2},
        {"an exchange shows the goods it sold", "EXCHANGE", 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderEntity order;
        order.orderType = QString::fromLatin1(c.type);
        OrderDetailEntity detail;
        detail.totalProductsMeasurementValue = Num(c.products);
        detail.totalReturnedMeasurementValue = Num(c.returned);
        order.orderDetail = detail;
        EXPECT_EQ(shownQuantity(order), c.shown);
    }
    EXPECT_EQ(shownQuantity(OrderEntity{}), 0.0);
}

TEST(AllSalesPage, printButtonNeedsThePermissionAndCarriesThePeriodsFigures) {
    Localization::initialize(QStringLiteral("en"));
    {
        PageRig without({"orders"});
        EXPECT_FALSE(without.page->printButton()->isVisible());
    }
    PageRig rig;
    ASSERT_TRUE(rig.page->printButton()->isVisible());
    rig.click(rig.page->printButton());
    ASSERT_TRUE(waitUntil([&] { return !rig.reports.empty(); }));
    EXPECT_EQ(rig.reports.front().stats.report.count, 11);
    EXPECT_EQ(rig.reports.front().stats.report.returnOrderCount, 1);
    EXPECT_EQ(rig.reports.front().startDate.date(), QDate(2026, 2, 10));

    // The report names the period and its shops, not what the list is narrowed to: a search that
    // finds one sale, then the offline tab, print the whole period all the same.
    auto* edit = rig.page->searchBar()->field()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("AB-21"));
    ASSERT_TRUE(waitUntil([&] { return rig.listedIds() == QStringList{QStringLiteral("O21")}; }));
    ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().stats.report.count == 0; }))
        << "the statistics beside the list follow the search (the one order found is the return)";
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        rig.click(rig.page->tabs()->tabWidgets().at(tab));
        rig.loaded();
        rig.reports.clear();
        rig.click(rig.page->printButton());
        ASSERT_TRUE(waitUntil([&] { return !rig.reports.empty(); }));
        EXPECT_EQ(rig.reports.front().stats.report.count, 11);
        EXPECT_EQ(rig.reports.front().stats.report.returnOrderCount, 1);
    }
}

TEST(AllSalesScreens, readableInBothLanguagesAtBothSizes) {
    ScreenShots shots;
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(lang.toStdString());
        Localization::initialize(lang);
        PageRig rig;
        for (const QSize size : {smallWindow, largeWindow}) {
            const QString tag = QStringLiteral("_") + lang + (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920"));
            const QStringList problems = expectReadableAt(rig.window, size);
            EXPECT_TRUE(problems.isEmpty()) << "list at " << size.width();
            saveScreen(rig.window, QStringLiteral("sales_history") + tag);
        }
        rig.page->toggleFilter();
        settle(100);
        for (const QSize size : {smallWindow, largeWindow}) {
            const QString tag = QStringLiteral("_") + lang + (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920"));
            const QStringList problems = expectReadableAt(rig.window, size);
            EXPECT_TRUE(problems.isEmpty()) << "filter at " << size.width();
            saveScreen(rig.window, QStringLiteral("sales_history_filter") + tag);
        }
        // A cashier who may see other shops has a fourth picker, the shops.
        PageRig shops({"report-print", "orders", otherShopsPermission});
        shops.page->toggleFilter();
        settle(100);
        for (const QSize size : {smallWindow, largeWindow}) {
            const QString tag = QStringLiteral("_") + lang + (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920"));
            const QStringList problems = expectReadableAt(shops.window, size);
            EXPECT_TRUE(problems.isEmpty()) << "filter with shops at " << size.width();
            saveScreen(shops.window, QStringLiteral("sales_history_filter_shops") + tag);
        }
    }
}

// The progress dialog while the file is built, in both languages at both sizes; its cancel button
// stops the export and no file is left.
TEST(AllSalesExport, progressShowsWhileTheFileIsBuiltAndCancelLeavesNoFile) {
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(lang.toStdString());
        Localization::initialize(lang);
        PageRig rig;
        auto held = holdTheExportsReads(rig);
        QTemporaryDir dir;
        rig.download(dir.filePath(QStringLiteral("sales")));
        ASSERT_TRUE(waitUntil([&] { return rig.page->exportProgress() && rig.page->exportProgress()->isVisible(); }));
        ExportProgress* progress = rig.page->exportProgress();
        for (const QSize size : {smallWindow, largeWindow}) {
            rig.window.resize(size);
            QCoreApplication::processEvents();
            expectReadable(*progress->window());
            saveScreen(*progress->window(), QStringLiteral("sales_history_export_progress_") + lang +
                                                (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
        ASSERT_EQ(rig.page->controller().state().exportOrdersStatus, Progress::inProgress)
            << "the export ran out before the cancel";
        QPointer<ExportProgress> closing(progress);
        rig.click(progress->findChild<CustomButton*>(QStringLiteral("exportCancel")));
        ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
        EXPECT_EQ(rig.page->controller().state().exportOrdersStatus, Progress::initial);
        held.reset();  // the stopped export's read comes back now
        // A new export after it: by the time this one is written, the stopped one (ahead of it at
        // every step) would have written too.
        int saved = 0;
        auto effects = rig.page->controller().listenEffects([&](const AllSalesEffect& e) {
            saved += std::holds_alternative<ExportSaved>(e);
        });
        rig.download(dir.filePath(QStringLiteral("again")));
        ASSERT_TRUE(waitUntil([&] { return saved == 1; }, 20000));
        ASSERT_TRUE(waitUntil([&] { return exportOver(rig); }));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("again.xlsx")})
            << "the stopped export left no file";
    }
    Localization::initialize(QStringLiteral("en"));
}

// How an export ends: the dialog goes every time, the cashier is told, and a file is there only
// when it was written whole. The dialog stops the export only through its button: a stray Escape
// does not lose the work.
TEST(AllSalesExport, theDialogGoesWhicheverWayTheExportEnds) {
    Localization::initialize(QStringLiteral("en"));
    enum class End { escape, written, unwritable };
    struct Case {
        const char* name;
        End end;
        bool saved;
        bool failed;
    };
    for (const Case& c : {Case{"Escape does not stop it", End::escape, true, false}, Case{"written", End::written, true, false},
                          Case{"a folder that is not there", End::unwritable, false, true}}) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        int saved = 0;
        int failed = 0;
        auto effects = rig.page->controller().listenEffects([&](const AllSalesEffect& e) {
            saved += std::holds_alternative<ExportSaved>(e);
            failed += std::holds_alternative<ExportFailed>(e);
        });
        QTemporaryDir dir;
        const QString target = c.end == End::unwritable ? dir.filePath(QStringLiteral("gone/sales.xlsx"))
                                                        : dir.filePath(QStringLiteral("sales.xlsx"));
        std::shared_ptr<void> held;
        if (c.end == End::escape) held = holdTheExportsReads(rig);
        rig.download(target);
        if (c.end == End::escape) {
            ASSERT_TRUE(waitUntil([&] { return rig.page->exportProgress() && rig.page->exportProgress()->isVisible(); }));
            ASSERT_EQ(rig.page->controller().state().exportOrdersStatus, Progress::inProgress);
            QTest::keyClick(rig.page->exportProgress()->window(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            ASSERT_TRUE(rig.page->exportProgress() && rig.page->exportProgress()->isVisible()) << "Escape closed the dialog";
            held.reset();
        }
        ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().exportOrdersStatus != Progress::initial || saved + failed > 0; }, 20000));
        ASSERT_TRUE(waitUntil([&] { return exportOver(rig); }, 30000));
        EXPECT_EQ(saved, int(c.saved));
        EXPECT_EQ(failed, int(c.failed));
        EXPECT_EQ(QFile::exists(target), c.saved);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.saved ? 1 : 0)
            << "no temporary file is left beside it";
    }
}
