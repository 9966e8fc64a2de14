// The sales history page over a real database file, driven through its widgets: the search, a
// tab, the filter panel, the pages, a pressed row; and its pictures, readable in both languages at
// both till sizes.

#include <gtest/gtest.h>

#include <QListView>
#include <QTest>

#include "../shifts_returns/screen_support.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "features/sales_history/presentation/all_sales_page.h"
#include "features/sales_history/presentation/sales_filter_panel.h"
#include "sales_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "support/readable_text.h"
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

// The page in a window over a week of stored sales (12 of them, two a day, one a return).
struct PageRig {
    SalesRig data;
    QWidget window;
    AllSalesPage* page = nullptr;
    std::vector<QString> opened;
    std::vector<ReportRequested> reports;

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
        auto bloc = std::make_shared<AllSalesBloc>(data.repository, QStringLiteral("S1"),
                                                   QDateTime(QDate(2026, 2, 10), QTime(9, 0)),
                                                   QDateTime(QDate(2026, 2, 16), QTime(18, 0)));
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
};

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

    // The deleted tab has none of them.
    rig.click(rig.page->tabs()->tabWidgets().at(2));
    ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().tab == 2; }));
    rig.loaded();
    EXPECT_TRUE(rig.listedIds().isEmpty());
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
