// The return screens offscreen: a number typed on the Cyrillic layout is repaired and found, the
// order opens over the list, a ticked line is confirmed and both sheets hand back the arguments.

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../widgets/widget_test_helpers.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "return_support.h"
#include "screen_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/order/order_item_widget.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/decorations.h"
#include "support/focus_for_typing.h"
#include "support/readable_text.h"
#include "support/readme_keys.h"
#include "support/window_sizes.h"
#include "core/async/detached.h"

namespace return_pages_test {

using namespace marvo;
using namespace marvo::return_exchange;
using namespace marvo::test;

namespace {

// Reads the literal as UTF-8, which the Cyrillic search text below depends on.
QString q(const char* text) { return QString::fromUtf8(text); }

// The return list at the right edge of a window, over three stored orders. `data` is declared
// before `window`, so the window and the pages in it are destroyed while the repository and
// storage they were given still exist.
struct ListRig {
    ReturnRig data;
    QWidget window;
    ReturnExchangePage* page = nullptr;
    std::optional<ReturnOrderArguments> result;
    int closed = 0;

    ListRig() {
        // Stored before the page is built, so the prefix is in the storage when the page receives
        // it.
        runSync(data.f.storage->setOrderPrefix(q("AB")));
        auto first = soldOrder(q("N1"), q("AB-1001"), q("2026-02-10 10:00:00"));
        first.orderDetail->orderItems = std::vector<OrderItemRecord>{lineOf(q("N1-L1"), q("P1"), 3, 12000),
                                                                     lineOf(q("N1-L2"), q("P2"), 1.5, 8000)};
        // 3 x 12000 = 36000 plus 1.5 x 8000 = 12000. soldOrder set a total of 30 for its own
        // single line, so replacing the lines means replacing the total too.
        first.orderDetail->totalPrice = 48000.0;
        data.store(first);
        data.store(soldOrder(q("N2"), q("AB-1002"), q("2026-02-11 11:30:00")));
        // An exchange among the sales: the keyboard test counts three rows, so it has to be listed
        // with them.
        auto exchange = soldOrder(q("N3"), q("AB-1003"), q("2026-02-12 17:45:00"));
        exchange.orderType = q("EXCHANGE");
        data.store(exchange);
        window.resize(1400, 900);
        // Both moments are fixed and the orders' dates, 10 to 12 February, lie between them, so
        // the list does not depend on the day the test runs.
        auto bloc = std::make_shared<ReturnExchangeBloc>(data.repository, QDateTime(QDate(2026, 3, 1), QTime(12, 0)),
                                                         q("S1"), QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
        // The callback counts its calls as well as keeping the result, because an empty `result`
        // alone could mean either closed without a choice or not closed yet.
        page = new ReturnExchangePage(bloc, data.repository, *data.f.storage, nullptr,
                                      [this](std::optional<ReturnOrderArguments> r) {
                                          ++closed;
                                          result = std::move(r);
                                      },
                                      &window);
        // x runs from 1400 - 768 = 632 to 1399, the same rectangle that the order sheet is later
        // expected to fill.
        page->setGeometry(1400 - 768, 0, 768, 900);
        window.show();
        // EXPECT, not ASSERT: a fatal assertion returns from its function with a value and does
        // not compile in a constructor. A failed load is therefore reported and the test goes on.
        EXPECT_TRUE(waitUntil([&] { return page->controller().state().getOrdersStatus == Progress::success; }));
        settle();
    }
    // Runs also when a failed ASSERT leaves the test early, so a sheet left open by a
    // half-finished test is closed before the members go.
    ~ListRig() {
        // An open sheet's awaiting coroutine ends only when the sheet closes.
        for (auto* sheet : window.findChildren<ModalSheet*>()) sheet->close();
        // Keeps the event loop turning after the close, so the waiting coroutines can finish while
        // `data` and `window` are still there.
        settle(400);
    }
};

}  // namespace

TEST(ReturnScreens, cyrillicNumberOpenTickConfirm) {
    Localization::initialize(q("en"));
    ListRig rig;
    auto* edit = rig.page->searchField()->lineEdit();
    edit->setFocus();
    // Ф and И sit on the keys of A and B, so this is what a cashier gets by typing AB-1001 without
    // switching the layout.
    typeText(edit, q("ФИ-1001"));
    EXPECT_EQ(edit->text(), q("AB-1001")) << "repaired to the Latin keys";
    // Success alone is not enough: it already holds from the first load of three orders. The
    // search text and the single result show that the answer belongs to this search.
    const bool found = waitUntil([&] {
        const auto& s = rig.page->controller().state();
        return s.getOrdersStatus == Progress::success && s.search == q("AB-1001") && s.orders.size() == 1;
    });
    ASSERT_TRUE(found) << rig.page->controller().state().search.toStdString() << " "
                       << rig.page->controller().state().orders.size();
    settle();
    // Row widgets are named "return_row_" plus the order's id, not its number.
    auto* row = rig.page->findChild<OrderItemWidget*>(q("return_row_N1"));
    ASSERT_NE(row, nullptr);
    auto* tap = row->findChild<WidgetButton*>();
    ASSERT_NE(tap, nullptr);
    QTest::mouseClick(tap, Qt::LeftButton);
    ReturnOrderPage* order = nullptr;
    // The order page is looked up in the window, not under the list, and polled because opening
    // and loading finish some time after the click.
    ASSERT_TRUE(waitUntil([&] {
        order = rig.window.findChild<ReturnOrderPage*>(q("return_order_page"));
        return order && order->controller().state().getOrderStatus == Progress::success;
    }));
    settle(300);
    // Nothing is ticked yet, so there is nothing to confirm.
    EXPECT_TRUE(order->confirmButton()->params().isDisabled);
    auto* line = order->findChild<QWidget*>(q("return_line_N1-L2"));
    ASSERT_NE(line, nullptr);
    auto* box = line->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    settle();
    ASSERT_EQ(order->controller().state().itemSelection.size(), 1u);
    order = rig.window.findChild<ReturnOrderPage*>(q("return_order_page"));
    QTest::mouseClick(order->confirmButton(), Qt::LeftButton);
    // One click on confirm has to close the order sheet and then reach the list's own callback,
    // exactly once.
    ASSERT_TRUE(waitUntil([&] { return rig.closed == 1; }));
    ASSERT_TRUE(rig.result);
    EXPECT_EQ(rig.result->order.id, q("N1"));
    ASSERT_EQ(rig.result->items.size(), 1u);
    EXPECT_EQ(rig.result->items[0].id, q("N1-L2"));
    // N1-L2 was sold as 1.5 with nothing returned before, so ticking it takes the whole 1.5; the
    // fraction must survive the trip through both pages.
    EXPECT_DOUBLE_EQ(rig.result->items[0].measurementValue->toDouble(), 1.5);
}

// The order whose row has the keys, none when no row has them.
QString rowWithTheKeys() {
    // The focus may be on a widget inside the row, so the search climbs through the parents to the
    // nearest row. Without a focused widget the loop does not run and the name is empty.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* row = dynamic_cast<OrderItemWidget*>(w)) return row->objectName();
    return {};
}

// The list's rows from the top down.
QStringList rowsTopDown(ListRig& rig) {
    std::vector<OrderItemWidget*> rows;
    // Hidden rows are left out, since the keys cannot land on them.
    for (auto* row : rig.page->findChildren<OrderItemWidget*>())
        if (row->isVisible()) rows.push_back(row);
    // findChildren follows the object tree, which need not match the screen. Heights are compared
    // in the page's coordinates because a row's own y is relative to its parent.
    std::sort(rows.begin(), rows.end(), [&](QWidget* a, QWidget* b) { return a->mapTo(rig.page, QPoint()).y() < b->mapTo(rig.page, QPoint()).y(); });
    QStringList names;
    for (auto* row : rows) names << row->objectName();
    return names;
}

// Presses a key where the keyboard focus is now, falling back to the active window. ASSERT leaves
// just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The settle lets
// the focus move before the next key.
void keyAtFocus(int key) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_TRUE(to) << "no window takes the keys";
    QTest::keyClick(to, static_cast<Qt::Key>(key));
    settle();
}

// README's keys of a list of orders, read from the README, pressed in the return list from its
// search field: the keys reach the rows and go from row to row, and Enter or Space opens the row
// that has them (neither opened anything: the keys stayed in the search field).
TEST(ReturnScreens, theOrderListKeysDoWhatTheReadmesTableSays) {
    Localization::initialize(q("en"));
    // Puts the cursor in the search field and requires three rows: the checks below index up to
    // rows[2] and need a middle row with neighbours on both sides.
    const auto start = [](ListRig& rig) {
        ASSERT_TRUE(focusForTyping(*rig.page->searchField()->lineEdit()));
        ASSERT_EQ(rowsTopDown(rig).size(), 3);
    };
    const std::vector<ReadmeKeyCheck> checks{
        {"arrow down, arrow up", "from the search field to the first order, then order to order",
         [&] {
             // A rig of its own for this check, so the focus starts in the search field whatever
             // ran before.
             ListRig rig;
             ASSERT_NO_FATAL_FAILURE(start(rig));
             const QStringList rows = rowsTopDown(rig);
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
             EXPECT_EQ(rowWithTheKeys(), rows[0]);
             // Two more presses go from rows[0] past rows[1] to rows[2]. One further press has
             // nowhere to go and stays there, and Up then leads back to rows[1].
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
             EXPECT_EQ(rowWithTheKeys(), rows[2]);
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
             EXPECT_EQ(rowWithTheKeys(), rows[2]) << "the last row keeps the keys";
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Up));
             EXPECT_EQ(rowWithTheKeys(), rows[1]);
         }},
        {"Enter, Space", "opens the order that has the keys",
         [&] {
             for (const int key : {Qt::Key_Return, Qt::Key_Space}) {
                 SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Space");
                 // Built anew for each key: with a shared window, the order page opened by Enter
                 // would still be found and would satisfy the wait for Space.
                 ListRig rig;
                 ASSERT_NO_FATAL_FAILURE(start(rig));
                 const QStringList rows = rowsTopDown(rig);
                 // Two presses reach the second row. Opening that one shows that the key acts on
                 // the focused row and not simply on the first in the list.
                 ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
                 ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
                 ASSERT_NO_FATAL_FAILURE(keyAtFocus(key));
                 ReturnOrderPage* order = nullptr;
                 ASSERT_TRUE(waitUntil([&] {
                     order = rig.window.findChild<ReturnOrderPage*>(q("return_order_page"));
                     return order && order->controller().state().getOrderStatus == Progress::success;
                 })) << "nothing opened; the keys are at " << rowWithTheKeys().toStdString();
                 // Puts the row's name together from the opened order's id, to compare it with the
                 // row that had the keys.
                 EXPECT_EQ(q("return_row_") + order->controller().state().order.id.value_or(QString()), rows[1]);
             }
         }},
    };
    runReadmeKeyTable(q("In a list of orders"), checks);
}

// The list's wait for its order sheet ends with the list: a choice confirmed in a sheet that
// outlived it is handed to nobody.
TEST(ReturnScreens, aSheetThatOutlivesTheListHandsNothingBack) {
    Localization::initialize(q("en"));
    ListRig rig;
    rig.page->openOrder(q("N1"));
    ReturnOrderPage* order = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        order = rig.window.findChild<ReturnOrderPage*>(q("return_order_page"));
        return order && order->controller().state().getOrderStatus == Progress::success;
    }));
    // Chosen through the bloc, without clicks, since what matters here is the confirmation
    // afterwards.
    order->controller().add(SelectAllEvent{});
    // The choice must be confirmable first; otherwise the count would stay 0 merely because there
    // was nothing to hand back.
    ASSERT_TRUE(waitUntil([&] { return order->controller().state().canReturn(); }));
    // The sheet hangs on the window and not on the list, so `order` stays valid after this and can
    // still be confirmed.
    delete rig.page;
    rig.page = nullptr;
    order->confirm();
    // A call that must not come cannot be waited for, so the event loop gets time in which a late
    // one would show up.
    settle(400);
    EXPECT_EQ(rig.closed, 0);
}

// The order sheet stands over the list from the top of the window to its bottom: every line of a
// short order shows without scrolling and the confirm bar sits below the last block, not over it.
TEST(ReturnScreens, orderSheetFillsTheWindowHeightWithItsConfirmBarBelowTheLines) {
    Localization::initialize(q("en"));
    ListRig rig;
    rig.page->openOrder(q("N1"));
    ReturnOrderPage* order = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        order = rig.window.findChild<ReturnOrderPage*>(q("return_order_page"));
        return order && order->controller().state().getOrderStatus == Progress::success;
    }));
    ModalSheet* sheet = ModalSheet::of(order);
    ASSERT_NE(sheet, nullptr);
    // The panel may still be on its way in; measuring before it reaches its target would give a
    // passing position.
    ASSERT_TRUE(waitUntil([&] { return sheet->panel()->geometry() == sheet->panelTarget(); }));
    settle(200);
    EXPECT_EQ(sheet->panel()->geometry(), QRect(1400 - 768, 0, 768, 900));

    const auto* scroll = order->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "two lines do not need a scrollbar";
    // The button and the lines have different parents, so both are mapped to the order page before
    // their heights are compared.
    const int confirmTop = order->confirmButton()->mapTo(order, QPoint(0, 0)).y();
    for (const char* id : {"return_line_N1-L1", "return_line_N1-L2"}) {
        auto* line = order->findChild<QWidget*>(q(id));
        ASSERT_NE(line, nullptr) << id;
        const QRect shown(line->mapTo(order, QPoint(0, 0)), line->size());
        // A line collapsed to no height would pass the check below without being visible, hence
        // this one first.
        EXPECT_GT(shown.height(), 0) << id;
        EXPECT_LE(shown.bottom(), confirmTop) << id << " lies under the confirm button";
    }
}

// The heading: the back button keeps clear of the scroll area's edges and lines up with the lines
// below it; the cashier's name follows "Cashier:" with the sellers' dot, not a typed bullet.
TEST(ReturnScreens, orderSheetHeadingSitsInsideTheContentAndDotsTheCashier) {
    Localization::initialize(q("en"));
    ListRig rig;
    rig.page->openOrder(q("N1"));
    ReturnOrderPage* order = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        order = rig.window.findChild<ReturnOrderPage*>(q("return_order_page"));
        return order && order->controller().state().getOrderStatus == Progress::success;
    }));
    ModalSheet* sheet = ModalSheet::of(order);
    // The positions below are taken once the panel has arrived, as in the test above.
    ASSERT_TRUE(waitUntil([&] { return sheet->panel()->geometry() == sheet->panelTarget(); }));
    settle(200);

    const auto* scroll = order->findChild<QScrollArea*>();
    auto* back = order->findChild<QWidget*>(q("return_back"));
    auto* line = order->findChild<QWidget*>(q("return_line_N1-L1"));
    ASSERT_TRUE(scroll && back && line);
    // Measured against the viewport, the part of the scroll area that shows: a button cut off at
    // an edge would reach outside its rectangle.
    const QWidget* viewport = scroll->viewport();
    const QRect button(back->mapTo(viewport, QPoint(0, 0)), back->size());
    EXPECT_TRUE(viewport->rect().contains(button)) << "the whole button shows";
    EXPECT_GE(button.top(), 8) << "clear of the scroll area's top edge";
    EXPECT_EQ(button.left(), line->mapTo(viewport, QPoint(0, 0)).x()) << "in line with the order's lines";

    auto* label = order->findChild<QLabel*>(q("return_cashier_label"));
    auto* name = order->findChild<QLabel*>(q("return_cashier"));
    ASSERT_TRUE(label && name);
    EXPECT_EQ(label->text(), l10n("RETURN_EXCHANGE_CASHIER") + u':');
    EXPECT_EQ(name->text(), q("Dilnoza"));
    const Circle* dot = nullptr;
    // The page may hold other circles, such as the sellers' dots, so the one wanted is picked by
    // its place: visible, and starting between the label's left edge and the name's.
    for (auto* c : order->findChildren<Circle*>()) {
        const int x = c->mapTo(order, QPoint(0, 0)).x();
        if (c->isVisible() && x > label->mapTo(order, QPoint(0, 0)).x() && x < name->mapTo(order, QPoint(0, 0)).x()) dot = c;
    }
    ASSERT_NE(dot, nullptr) << "a dot between the label and the name";
    // Centres are whole pixels: a height of 6 has its centre at 2 and a height of 7 at 3, so a
    // difference of one pixel is rounding and not a misplaced dot.
    const int dotMiddle = dot->mapTo(order, dot->rect().center()).y();
    EXPECT_LE(std::abs(dotMiddle - name->mapTo(order, name->rect().center()).y()), 1) << "on the name's line";
}

// Stays suspended until the sheet closes. It holds plain pointers, so the caller has to keep the
// window alive and close the sheet before leaving.
QCoro::Task<> returnListInSheet(QWidget* window, QWidget* page) {
    // As the sale screen opens it.
    auto shown = showModalSheet(window, page, orderListSheet());
    co_await std::move(shown);
}

// The return list as the sale screen opens it, a side sheet 768 wide, at both till sizes: nothing
// reaches past the sheet's right edge.
TEST(Screens, theReturnListInItsSheetAtBothSizes) {
    ScreenShots shots;
    for (const QString& lang : {q("ru"), q("en")}) {
        SCOPED_TRACE(lang.toStdString());
        Localization::setLocale(lang);
        // Used here for its stored orders; the list under test is a second page in a window of its
        // own. That window is declared after the rig and so is destroyed before the repository and
        // storage its page uses.
        ListRig rig;
        QWidget window;
        window.resize(smallWindow);
        window.show();
        auto bloc = std::make_shared<ReturnExchangeBloc>(rig.data.repository, QDateTime(QDate(2026, 3, 1), QTime(12, 0)), q("S1"),
                                                         QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
        auto* page = new ReturnExchangePage(bloc, rig.data.repository, *rig.data.f.storage, nullptr);
        // Started without waiting, because the coroutine ends with the sheet and the test needs
        // the sheet open.
        startDetached(returnListInSheet(&window, page), q("return list test: sheet"));
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().getOrdersStatus == Progress::success; }));
        for (const QSize size : {smallWindow, largeWindow}) {
            window.resize(size);
            // A resize moves the panel, so it has to come to rest at the new size before anything
            // is measured.
            for (auto* sheet : window.findChildren<ModalSheet*>()) ASSERT_TRUE(waitUntil([&] { return sheetSettled(sheet); }));
            settle(100);
            ReadableOptions options;
            // The sheet lies over the window on purpose, so what it covers should not count as a
            // readability problem.
            for (auto* sheet : window.findChildren<ModalSheet*>()) options.mayCover << sheet;
            const QStringList problems = expectReadableAt(window, size, options);
            EXPECT_TRUE(problems.isEmpty()) << size.width();
            const QRect shown(page->mapTo(&window, QPoint(0, 0)), page->size());
            // QRect::right() is left + width - 1, so the last column inside a window 1400 wide is
            // 1399.
            EXPECT_LE(shown.right(), window.width() - 1) << "the list runs past the window's edge at " << size.width();
            for (auto* row : page->findChildren<OrderItemWidget*>()) {
                if (!row->isVisible()) continue;
                const QRect r(row->mapTo(&window, QPoint(0, 0)), row->size());
                EXPECT_LE(r.right(), shown.right()) << "a row cut at the right edge at " << size.width();
            }
            shots.save(window, q("return_list_sheet_") + QString::number(size.width()), lang);
        }
        // The rig's destructor closes sheets in its own window only, so the ones in this window
        // are closed here, ending the detached coroutine.
        for (auto* sheet : window.findChildren<ModalSheet*>()) sheet->close();
        settle(400);
    }
}

TEST(Screens, returnScreens) {
    ScreenShots shots;
    for (const QString& lang : {q("ru"), q("en")}) {
        Localization::setLocale(lang);
        ListRig rig;
        // The filters are opened first so that the picture shows them together with the list.
        rig.page->toggleFilter();
        settle(300);
        shots.save(*rig.page, q("return_list_filters"), lang);
        rig.page->openOrder(q("N1"));
        ReturnOrderPage* order = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            order = rig.window.findChild<ReturnOrderPage*>(q("return_order_page"));
            return order && order->controller().state().getOrderStatus == Progress::success;
        }));
        // 3 is the whole quantity sold on that line, so the picture shows one line chosen and the
        // other not.
        order->controller().add(SelectItemEvent{q("N1-L1"), 3});
        settle(600);
        shots.save(*order, q("return_order_sheet"), lang);
    }
}

}  // namespace return_pages_test
