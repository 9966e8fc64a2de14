// The drafts sheets offscreen: opening a draft and completing it hands back the order with its
// customer; deleting asks first, then closes both sheets with "deleted".

#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include "draft_support.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "screen_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/order/order_item_widget.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "support/readable_text.h"
#include "support/window_sizes.h"
#include "core/async/detached.h"

namespace draft_pages_test {

using namespace marvo;
using namespace marvo::draft_postpone;
using namespace marvo::test;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// Holds the drafts page over stored orders and records what the page reports when it closes. The
// counter tells a page that closed without a result from one that has not closed yet, and it would
// show a second report.
struct SheetRig {
    DraftRig data;
    QWidget window;
    std::shared_ptr<DraftPostponeBloc> bloc;
    DraftPostponePage* page = nullptr;
    std::optional<DraftPostponeResult> result;
    int closed = 0;

    SheetRig() {
        CustomerSnapshot c;
        c.id = q("CU1");
        c.companyId = q("C1");
        c.firstName = q("Ali");
        c.lastName = q("Valiyev");
        c.phoneNumbers = QStringList{q("+998901234567")};
        // The customer has to be in the store beforehand: the completion test expects Ali to be
        // handed back together with D1.
        runSync(data.f.t.db->dao<CustomerDao>().put(c));
        auto draft = draftOrder(q("D1"));
        // The lines agree with the total set below: 2 × 12000 + 1 × 35000 = 59000. Change them
        // together.
        draft.orderDetail->orderItems = std::vector<OrderItemRecord>{lineOf(q("D1-L1"), q("P1"), 2, 12000),
                                                                     lineOf(q("D1-L2"), q("P2"), 1, 35000)};
        draft.orderDetail->totalPrice = 59000.0;
        draft.orderDetail->comment = q("");
        data.store(draft);
        data.store(draftOrder(q("D2"), q("2026-02-21 15:20:00")));
        data.store(postponedOrder(q("P1"), q("2026-03-05 10:00:00")));
        data.store(postponedOrder(q("P2"), q("2026-02-25 18:00:00")));
        window.resize(1400, 900);
        bloc = std::make_shared<DraftPostponeBloc>(data.repository, q("S1"));
        // This rig grants "delay-finish". The test for a missing permission builds its own detail
        // page without it.
        page = new DraftPostponePage(bloc, *data.f.storage, {{q("delay-finish"), true}},
                                     [this](std::optional<DraftPostponeResult> r) {
                                         ++closed;
                                         result = std::move(r);
                                     },
                                     &window);
        page->setGeometry(1400 - 768, 0, 768, 900);
        window.show();
        // Drafts and postponed orders load separately, and the tests use both, so the rig is ready
        // when both have succeeded.
        EXPECT_TRUE(waitUntil([&] {
            return bloc->state().getDraftsStatus == Progress::success && bloc->state().getPostponesStatus == Progress::success;
        }));
        settle();
    }
    // The order matters: the sheets close first and get time to finish, and the bloc is closed
    // last, because the pages in them work on it.
    ~SheetRig() {
        for (auto* sheet : window.findChildren<ModalSheet*>()) sheet->close();
        settle(400);
        bloc->close();
    }
    // Opens an order by its id, whichever tab is chosen, and waits for the detail page and for its
    // order to load, since the page may appear before the data. The result is null if the page
    // never appears, so callers check it.
    SingleDraftPostponePage* open(const char* id) {
        page->openOrder(q(id));
        SingleDraftPostponePage* detail = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            detail = window.findChild<SingleDraftPostponePage*>(q("draft_detail"));
            return detail && bloc->state().getOrderStatus == Progress::success;
        }));
        settle(300);
        return detail;
    }
};

}  // namespace

TEST(DraftScreens, completeHandsBackTheDraftWithItsCustomer) {
    Localization::initialize(q("en"));
    SheetRig rig;
    rig.page->selectTab(0);  // the drafts, where D1 is listed
    auto* detail = rig.open("D1");
    ASSERT_NE(detail, nullptr);
    auto* complete = detail->findChild<CustomButton*>(q("draft_complete"));
    ASSERT_NE(complete, nullptr);
    QTest::mouseClick(complete, Qt::LeftButton);
    // Completing is not immediate, so the test waits for the report instead of reading the result
    // right after the click.
    ASSERT_TRUE(waitUntil([&] { return rig.closed == 1; }));
    ASSERT_TRUE(rig.result && rig.result->arguments);
    EXPECT_EQ(rig.result->arguments->order.id, q("D1"));
    ASSERT_TRUE(rig.result->arguments->customer) << "completing waits for the customer";
    EXPECT_EQ(rig.result->arguments->customer->firstName, q("Ali"));
    // D1 is a draft, so it must not come back marked as a postponed order.
    EXPECT_FALSE(rig.result->arguments->isPostpone);
}

TEST(DraftScreens, deleteAfterConfirming) {
    Localization::initialize(q("en"));
    SheetRig rig;
    auto* detail = rig.open("D1");
    ASSERT_NE(detail, nullptr);
    QTest::mouseClick(detail->findChild<CustomButton*>(q("draft_delete")), Qt::LeftButton);
    CommonAlertDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        confirm = rig.window.findChild<CommonAlertDialog*>(q("draft_delete_dialog"));
        return confirm != nullptr;
    }));
    // Deleting marks the stored order and does not remove it, so it can still be read by its id
    // afterwards. A flag that was never set counts as not deleted.
    EXPECT_FALSE(runSync(rig.data.orders.get(q("D1")))->deleted.value_or(false)) << "nothing before confirming";
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    // Two sheets close, but the page must report once, with a result that says "deleted".
    ASSERT_TRUE(waitUntil([&] { return rig.closed == 1; }));
    ASSERT_TRUE(rig.result);
    EXPECT_TRUE(rig.result->deleted);
    EXPECT_TRUE(runSync(rig.data.orders.get(q("D1")))->deleted.value_or(false));
}

TEST(DraftScreens, postponedWithoutPermissionCannotBeCompleted) {
    Localization::initialize(q("en"));
    SheetRig rig;
    rig.page->selectTab(1);
    // The page is made directly, without the list that would pass "delay-finish" on. The test
    // created it, so the test also deletes it, before the rig closes the bloc it uses.
    auto* detail = new SingleDraftPostponePage(rig.bloc, *rig.data.f.storage, q("P1"), true, {}, {});
    detail->resize(768, 900);
    detail->show();
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().getOrderStatus == Progress::success; }));
    settle();
    // The delete button serves as proof that the buttons have been built, so the missing complete
    // button is not just a page that is still loading.
    EXPECT_NE(detail->findChild<CustomButton*>(q("draft_delete")), nullptr);
    EXPECT_EQ(detail->findChild<CustomButton*>(q("draft_complete")), nullptr);
    delete detail;
}

// Switching tabs shows only the chosen tab's rows: the rows it replaced leave sight at once, not
// whenever their deletion comes round (here, outside a running event loop, it never does).
TEST(DraftScreens, aTabShowsOnlyItsOwnRowsTheMomentItIsChosen) {
    Localization::initialize(q("en"));
    SheetRig rig;
    struct Case {
        int tab;
        QStringList rows;
    };
    // The tabs go 1, 0, 1, so the rows of either list have to give way to the other's at least
    // once, and the postponed orders must come back after having been replaced.
    const Case cases[] = {{1, {q("draft_row_P1"), q("draft_row_P2")}},
                          {0, {q("draft_row_D1"), q("draft_row_D2")}},
                          {1, {q("draft_row_P1"), q("draft_row_P2")}}};
    // The sheet opens on the postponed orders, the ones a cashier comes to continue.
    settle();
    EXPECT_EQ(rig.page->tab(), 1);
    const auto shownRows = [&] {
        QStringList shown;
        for (auto* w : rig.page->findChildren<QWidget*>())
            if (dynamic_cast<OrderItemWidget*>(w) && w->isVisible()) shown << w->objectName();
        shown.sort();
        return shown;
    };
    for (const auto& c : cases) {
        rig.page->selectTab(c.tab);
        // The outcome of the wait is not used: the comparison below repeats the check and prints
        // both lists when they differ.
        waitUntil([&] { return shownRows() == c.rows; });
        EXPECT_EQ(shownRows(), c.rows) << "tab " << c.tab;
    }
}

// A coroutine of its own, because a test body cannot co_await. The test starts it detached and
// carries on while it waits for the sheet. It takes plain pointers, so the window must still exist
// for as long as the sheet is open.
QCoro::Task<> draftListInSheet(QWidget* window, QWidget* page) {
    // As the sale screen opens it.
    auto shown = showModalSheet(window, page, orderListSheet());
    co_await std::move(shown);
}

// The drafts and postponed orders as the sale screen opens them, a side sheet 768 wide, at both
// till sizes: nothing reaches past the sheet's right edge, on either tab.
TEST(Screens, theDraftsListInItsSheetAtBothSizes) {
    ScreenShots shots;
    for (const QString& lang : {q("ru"), q("en")}) {
        SCOPED_TRACE(lang.toStdString());
        Localization::setLocale(lang);
        SheetRig rig;
        // A second window beside the rig's own: from the rig, this test takes the stored orders
        // and the storage, while the sheet, the page and the bloc are made here.
        QWidget window;
        window.resize(smallWindow);
        window.show();
        auto bloc = std::make_shared<DraftPostponeBloc>(rig.data.repository, q("S1"));
        auto* page = new DraftPostponePage(bloc, *rig.data.f.storage, {{q("delay-finish"), true}}, [](std::optional<DraftPostponeResult>) {});
        startDetached(draftListInSheet(&window, page), q("drafts test: sheet"));
        ASSERT_TRUE(waitUntil([&] {
            return bloc->state().getDraftsStatus == Progress::success && bloc->state().getPostponesStatus == Progress::success;
        }));
        for (const int tab : {0, 1}) {
            page->selectTab(tab);
            for (const QSize size : {smallWindow, largeWindow}) {
                SCOPED_TRACE(tab);
                window.resize(size);
                // After a resize the sheet may still be moving, and positions measured on the way
                // would say nothing about where it ends up.
                for (auto* sheet : window.findChildren<ModalSheet*>()) ASSERT_TRUE(waitUntil([&] { return sheetSettled(sheet); }));
                settle(100);
                ReadableOptions options;
                // The sheet is meant to lie over the window, so its covering what is below is not
                // counted as a problem.
                for (auto* sheet : window.findChildren<ModalSheet*>()) options.mayCover << sheet;
                const QStringList problems = expectReadableAt(window, size, options);
                EXPECT_TRUE(problems.isEmpty()) << size.width();
                const QRect shown(page->mapTo(&window, QPoint(0, 0)), page->size());
                // QRect::right() is the last column inside the rectangle, not the one after it. A
                // page 768 wide at x = 632 has right() = 1399, which just fits a window 1400 wide;
                // hence the - 1.
                EXPECT_LE(shown.right(), window.width() - 1) << "the list runs past the window's edge at " << size.width();
                for (auto* row : page->findChildren<OrderItemWidget*>()) {
                    if (!row->isVisible()) continue;
                    // Mapped to the window, as the page's rectangle is, so that the two right
                    // edges can be compared.
                    const QRect r(row->mapTo(&window, QPoint(0, 0)), row->size());
                    EXPECT_LE(r.right(), shown.right()) << "a row cut at the right edge at " << size.width();
                }
                shots.save(window, (tab == 0 ? q("drafts_sheet_") : q("postponed_sheet_")) + QString::number(size.width()), lang);
            }
        }
        for (auto* sheet : window.findChildren<ModalSheet*>()) sheet->close();
        settle(400);
        // This bloc belongs to the test, so the rig's destructor does not close it. It has to
        // happen after the sheet is gone and before the rig's repository is destroyed.
        bloc->close();
    }
}

TEST(Screens, draftScreens) {
    ScreenShots shots;
    for (const QString& lang : {q("ru"), q("en")}) {
        Localization::setLocale(lang);
        // The rig is built after the locale is set, so its widgets get their texts in that
        // language from the start.
        SheetRig rig;
        rig.page->selectTab(0);
        settle(300);
        shots.save(*rig.page, q("drafts_tab_drafts"), lang);
        rig.page->selectTab(1);
        settle(300);
        shots.save(*rig.page, q("drafts_tab_postponed"), lang);
        rig.page->selectTab(0);
        auto* detail = rig.open("D1");
        ASSERT_NE(detail, nullptr);
        detail->resize(768, 900);
        settle(300);
        shots.save(*detail, q("draft_detail"), lang);
    }
}

TEST(DraftScreens, pageChangeKeepsTheAppliedFilter) {
    Localization::initialize(q("en"));
    SheetRig rig;
    // One page of 10 must not be enough. The padded numbers run from X00 to X22, and with P1 and
    // P2 there are 25 postponed orders.
    for (int i = 0; i < 23; ++i)
        rig.data.store(postponedOrder(QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0')), q("2026-03-05 10:00:00")));
    const std::vector<Option> active{{q("active"), q("Active"), {}}};
    const QDateTime start(QDate(2026, 2, 1), QTime(0, 0));
    const QDateTime end(QDate(2026, 3, 1), QTime(0, 0));
    rig.bloc->add(GetPostpones{1, 10, start, end, std::nullopt, std::nullopt, active});
    // The status is already a success from the rig's first load, so it proves nothing alone. The
    // start date was not set before, and its presence shows that the filtered request has been
    // handled.
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().getPostponesStatus == Progress::success && rig.bloc->state().startDate; }));
    rig.page->selectTab(1);
    settle(300);
    auto* second = rig.page->findChild<QWidget*>(q("2_button"));
    ASSERT_NE(second, nullptr);
    // The widget with this name may be the button itself or a wrapper around it; the click has to
    // land on the button.
    auto* tap = qobject_cast<WidgetButton*>(second) ? second : second->findChild<WidgetButton*>();
    ASSERT_NE(tap, nullptr);
    QTest::mouseClick(tap, Qt::LeftButton);
    // The page number is part of the condition because the status was a success before the click
    // too.
    ASSERT_TRUE(waitUntil([&] {
        return rig.bloc->state().getPostponesStatus == Progress::success && rig.bloc->state().postponePage == 2;
    }));
    EXPECT_EQ(rig.bloc->state().startDate, start) << "the dates stay applied";
    // Stops the test when the count is wrong, because the next line reads the first element.
    ASSERT_EQ(rig.bloc->state().statuses.size(), 1u);
    EXPECT_EQ(rig.bloc->state().statuses[0].key, q("active"));
}

// The comparison needs no page or store: it sets the panel's choices against the applied state.
// Statuses count as a set, so another order is no change, while replacing expired by completed is
// one even though both lists have two entries.
TEST(DraftScreens, applyIsHighlightedWhenTheChosenStatusesDiffer) {
    DraftPostponeState applied;
    applied.statuses = {{q("active"), q("Active"), {}}, {q("expired"), q("Expired"), {}}};
    const std::optional<QDateTime> none;
    struct Case {
        const char* name;
        std::vector<Option> chosen;
        std::optional<QDateTime> start;
        bool changed;
    };
    const Case cases[] = {
        {"the same, in another order", {{q("expired"), q("Expired"), {}}, {q("active"), q("Active"), {}}}, none, false},
        {"expired replaced by completed", {{q("active"), q("Active"), {}}, {q("completed"), q("Completed"), {}}}, none, true},
        {"one removed", {{q("active"), q("Active"), {}}}, none, true},
        {"a start date", applied.statuses, QDateTime(QDate(2026, 2, 1), QTime(0, 0)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DraftPostponePage::selectionChanged(c.start, none, std::nullopt, c.chosen, applied), c.changed);
    }
}

}  // namespace draft_pages_test
