/*
 * Tests the sheet that gives a customer a debt for part of an order, from its fields to the row
 * stored with the payment. One fixture opens it from the payment screen over a real database file,
 * so a debt can be followed through the controller's state, the card payment for the rest and the
 * saved order. Another puts the sheet straight on a controller with fakes, to go through many
 * amounts and dates quickly. Lookups and closing finish on later event loop turns, so helpers wait
 * for a state and then settle before the next key or click. Some tests also switch the
 * application's locale and style sheet, which are global and are put back at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/utils/extensions/format_number.h"
#include "features/payment/di/payment_ui_registration.h"
#include "features/payment/presentation/pages/make_payment_page.h"
#include "features/payment/presentation/pages/new_debt_page.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "features/payment/qr/marvo_pay_gate.h"
#include "payment/payment_fakes.h"
#include "payment/payment_store_fixture.h"
#include "payment_ui_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/number_field_cases.h"
#include "support/readme_keys.h"
#include "support/screen_files.h"

namespace marvo::test::new_debt_page_test {
namespace {

// Reports a connection and hands out an empty subscription, so the screen never hears of a change.
class AlwaysOnline final : public MarvoPayConnectivity {
public:
    [[nodiscard]] bool isOnline() const override { return true; }
    [[nodiscard]] Subscription onChange(std::function<void(bool)>) override { return {}; }
};

// Events only: a closed sheet is deleted later, after it has handed its result over (forcing the
// deletion first would drop the queued result).
void settle() {
    // Several rounds, because handling one queued event can post the next.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The assertion leaves this helper and not the calling test, so a null widget is reported as a
// failure while the caller runs on.
void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

// Goes through key events, since setText would not emit textEdited and would skip what the field
// does for a typing user. Backspace clears the selected text first, so an empty text leaves the
// field empty.
void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    settle();
}

// Reads the same clock as the expected dates in the tests; dayText(0) is today and dayText(1)
// tomorrow, in the form the date field takes.
QString dayText(int daysFromToday) {
    return Clock::instance().nowLocal().date().addDays(daysFromToday).toString(QStringLiteral("dd.MM.yyyy"));
}

// The payment screen over the real payment store: the order, the customer and an earlier debt of
// that customer in a real database file; the debt sheet is the real one with the real search.
struct DebtOnPaymentScreen : ::testing::Test, QrFixture {
    PaymentStore store;
    FakeTypes types;
    FakeCashboxes cashboxes;
    AlwaysOnline connectivity;
    FakeMarvoPay availability;
    // Declared after the services it gets pointers to, so it is destroyed before them.
    std::unique_ptr<MakePaymentPage> page;
    // The outer optional tells whether the page has closed, the inner one holds what it closed
    // with; a close without a result is therefore not mistaken for a page still open.
    std::optional<std::optional<QString>> closedWith;

    DebtOnPaymentScreen() {
        types.types = {cashType(), cardType()};
        store.put(stockedProduct("p-1", 10));
        // 3 pieces at 50 000 make 150 000, the total args() passes to the page; the two have to
        // stay in step.
        store.put(openOrder("o-1", {orderLine("p-1", 3, 50000)}));
        CustomerSnapshot ali;
        ali.id = QStringLiteral("cust-1");
        ali.companyId = QStringLiteral("company-1");
        ali.firstName = QStringLiteral("Ali");
        ali.lastName = QStringLiteral("Valiyev");
        ali.phoneNumbers = QStringList{QStringLiteral("+998901112233")};
        ali.balance = 5000;
        runSync(store.db->dao<CustomerDao>().put(ali));
        // An earlier debt of Ali: 40 000, of which 10 000 is repaid.
        ClientDebtSnapshot earlier;
        earlier.id = QStringLiteral("debt-old");
        earlier.companyId = QStringLiteral("company-1");
        earlier.orderId = QStringLiteral("o-old");
        earlier.amount = 40000;
        earlier.paidAmount = 10000;
        earlier.status = QStringLiteral("unpaid");
        earlier.createdAt = QStringLiteral("2026-11-01 10:00:00");
        earlier.customer = ClientDebtCustomerRecord{QStringLiteral("cust-1"), QStringLiteral("Ali Valiyev"),
                                                    QStringLiteral("Ali"), QStringLiteral("Valiyev")};
        runSync(store.db->dao<ClientDebtDao>().put(earlier));
    }

    // Another order id gives the page an order the store does not hold, while its lines and total
    // stay the same.
    MakePaymentPageArgs args(const QString& orderId = QStringLiteral("o-1")) {
        MakePaymentPageArgs a;
        a.order.orderId = orderId;
        a.order.orderNumber = QStringLiteral("N-") + orderId;
        a.order.orderType = QStringLiteral("SALE");
        a.order.totalPrice = 150000;
        SaleOrderItemEntity l;
        l.id = QStringLiteral("line-p-13");
        l.productId = QStringLiteral("p-1");
        l.price = 50000;
        l.measurementValue = 3;
        l.totalPrice = 150000;
        a.order.items = {l};
        a.shop.id = QStringLiteral("shop-1");
        a.shop.name = QStringLiteral("Main");
        a.cashierName = QStringLiteral("Anna Karimova");
        a.totalPriceItems = 150000;
        // The permission the debt payment type goes with.
        a.permissions = {{QStringLiteral("order-debt"), true}};
        a.userId = QStringLiteral("user-1");
        return a;
    }
    MakePaymentPageServices services() {
        MakePaymentPageServices s;
        s.payments = store.repo.get();
        s.paymentTypes = &types;
        s.cashboxes = &cashboxes;
        s.marvoPay = repository.get();
        s.onboarding = &onboarding;
        s.connectivity = &connectivity;
        s.availability = &availability;
        // The deleter does nothing because the store keeps ownership of the database. The search
        // must therefore not be used after the store is gone.
        s.searchCustomers = localCustomerSearch(std::shared_ptr<MarvoSqliteDatabase>(store.db.get(), [](auto*) {}));
        return s;
    }
    void open(MakePaymentPageArgs a) {
        page = std::make_unique<MakePaymentPage>(std::move(a), services());
        page->onClose = [this](std::optional<QString> r) { closedWith = r; };
        page->resize(1152, 900);
        page->show();
        // The fake supplies two types, cash and card; the third is the debt type. F3 has nothing
        // to open before it is in the list.
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().paymentTypes.size() == 3; }));
        settle();
    }
    // A closed sheet stays a child of the page until its deferred deletion, so finding one by name
    // is not enough: the closed ones are skipped and null means no sheet is open.
    NewDebtPage* sheet() const {
        for (auto* w : page->findChildren<QWidget*>(QStringLiteral("newDebtPage")))
            if (auto* d = dynamic_cast<NewDebtPage*>(w); d && !d->isClosed()) return d;
        return nullptr;
    }
    // Gives null if the sheet does not appear in time, so each test has to check the result before
    // using it.
    NewDebtPage* openSheet() {
        QTest::keyClick(page.get(), Qt::Key_F3);  // cash, card, then the debt type
        if (!waitUntil([&] { return sheet() && sheet()->isVisible(); })) return nullptr;
        settle();
        return sheet();
    }
    // Picks Ali through the sheet's search.
    static void chooseAli(NewDebtPage* debt) {
        retype(debt->customerSearchField()->lineEdit(), QStringLiteral("Ali"));
        // The results come from an asynchronous search. Ali is the one customer the fixture
        // stores, so the first button found is his.
        ASSERT_TRUE(waitUntil([&] { return debt->customerResults() && debt->customerResults()->findChild<CustomButton*>(); }));
        click(debt->customerResults()->findChild<CustomButton*>());
        // The tile shows that the choice has reached the sheet; later steps rely on the debtor
        // being set.
        ASSERT_TRUE(waitUntil([&] { return debt->customerTile() != nullptr; }));
        settle();
    }
    // An unchosen type gives -1, which cannot be confused with a type chosen with the amount 0.
    double chosen(const QString& id) const {
        for (const auto& [type, amount] : page->controller().state().selectedPaymentTypes)
            if (type.id == id) return amount;
        return -1;
    }
};

// Follows one debt all the way: given, edited, then paid with the order. Until the payment it
// lives in the controller's state and not in the database.
TEST_F(DebtOnPaymentScreen, aDebtGivenInTheSheetIsPaidWithTheOrderAndNotStoredBefore) {
    open(args());
    NewDebtPage* debt = openSheet();
    ASSERT_TRUE(debt);
    EXPECT_EQ(debt->amountField()->text(), QStringLiteral("150 000")) << "nothing paid yet: the whole total";
    EXPECT_TRUE(debt->giveButton()->params().isDisabled);

    chooseAli(debt);
    EXPECT_EQ(page->controller().state().customer.id, QStringLiteral("cust-1"));
    // Ali's earlier debt of 40 000 less the 10 000 repaid leaves 30 000. The figures are loaded
    // after he is chosen, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return debt->figures().value(0) == QStringLiteral("30 000 UZS"); }));
    EXPECT_EQ(debt->figures(), (QStringList{QStringLiteral("30 000 UZS"), QStringLiteral("40 000 UZS"), QString()}));

    retype(debt->amountField()->lineEdit(), QStringLiteral("200000"));
    EXPECT_EQ(debt->amountField()->text(), QStringLiteral("150 000")) << "more than is left turns into what is left";
    retype(debt->amountField()->lineEdit(), QStringLiteral("30000"));
    retype(debt->dateField()->field()->lineEdit(), dayText(3));
    debt->commentField()->setPlainText(QStringLiteral("until Friday"));
    settle();
    // The button was disabled at the start; customer, amount and date are now all in place.
    ASSERT_FALSE(debt->giveButton()->params().isDisabled);
    click(debt->giveButton());

    ASSERT_TRUE(waitUntil([&] { return chosen(QStringLiteral("debt")) == 30000; }));
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; })) << "the sheet closes with the amount";
    // Kept so that the id can be compared after the edit further down.
    const auto given = page->controller().state().createdDebt;
    ASSERT_TRUE(given);
    EXPECT_EQ(given->customerId, QStringLiteral("cust-1"));
    // The field shows dd.MM.yyyy, while the debt carries the date as yyyy-MM-dd.
    EXPECT_EQ(given->repaymentDate, Clock::instance().nowLocal().date().addDays(3).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(given->comment, QStringLiteral("until Friday"));
    EXPECT_EQ(given->orderNumber, QStringLiteral("N-o-1"));
    EXPECT_EQ(given->createdById, QStringLiteral("user-1"));
    // Read from the database and not from the page, which already has the debt in its state.
    const OrderSnapshot before = store.order("o-1");
    EXPECT_FALSE(before.debt && before.debt->amount) << "nothing is stored before the payment";

    // Editing through the debt tile's mark: the sheet opens with the current amount and date.
    auto* tile = page->chosen()->tile(QStringLiteral("debt"));
    ASSERT_TRUE(tile);
    click(tile->findChild<QWidget*>(QStringLiteral("editDebt")));
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }));
    debt = sheet();
    EXPECT_EQ(debt->amountField()->text(), QStringLiteral("30 000"));
    ASSERT_TRUE(debt->repaymentDate());
    EXPECT_EQ(*debt->repaymentDate(), Clock::instance().nowLocal().date().addDays(3));
    EXPECT_EQ(debt->commentField()->toPlainText(), QStringLiteral("until Friday")) << "an edit keeps the comment";
    // An edit replaces the 30 000 and does not add to it: the debt becomes 50 000, not 80 000.
    retype(debt->amountField()->lineEdit(), QStringLiteral("50000"));
    click(debt->giveButton());
    ASSERT_TRUE(waitUntil([&] { return chosen(QStringLiteral("debt")) == 50000; }));
    // The sheet closes on the controller's answer, delivered on the turn after it: the screen's
    // keys are the sheet's until then.
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; })) << "the sheet closes with the edited amount";
    ASSERT_TRUE(page->controller().state().createdDebt);
    EXPECT_EQ(page->controller().state().createdDebt->id, given->id) << "an edit keeps the debt's id";

    // The card takes the rest; paying stores the debt with the order, once. The keys are the
    // screen's again once the sheet's answer has been taken, a turn or more after it closed.
    ASSERT_TRUE(waitUntil([&] { return page->takesKeys(); }));
    // F2 is the second type, the card. It takes what the debt leaves open: 150 000 - 50 000 = 100
    // 000.
    QTest::keyClick(page.get(), Qt::Key_F2);
    settle();
    ASSERT_EQ(chosen(QStringLiteral("pt-card")), 100000);
    // Pays the order; the page then closes with its result.
    QTest::keyClick(page.get(), Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(*closedWith, QStringLiteral("success"));
    const OrderSnapshot paid = store.order("o-1");
    EXPECT_EQ(paid.isPaid, true);
    ASSERT_TRUE(paid.debt);
    EXPECT_EQ(paid.debt->amount, 50000.0);
    ASSERT_TRUE(paid.orderDetail);
    EXPECT_EQ(paid.orderDetail->customerId, QStringLiteral("cust-1"));
    // Looks for the edited amount together with customer and comment. A count of 1 shows that the
    // debt was stored and was not stored twice.
    EXPECT_EQ(store.count("SELECT count(*) FROM client_debts WHERE order_id = 'o-1' AND amount = 50000 AND "
                          "customer_id = 'cust-1' AND comment = 'until Friday'"),
              1);
}

TEST_F(DebtOnPaymentScreen, aDebtForAnOrderThatIsNotStoredClosesTheSheetWithoutADebtPayment) {
    // The page works from the order in its arguments, so the sheet opens as usual and the missing
    // order matters first when the debt is given.
    open(args(QStringLiteral("o-gone")));
    // A QPointer turns null when the sheet is deleted, so the wait below can ask about a sheet
    // that may already be gone.
    QPointer<NewDebtPage> debt = openSheet();
    ASSERT_TRUE(debt);
    chooseAli(debt);
    retype(debt->dateField()->field()->lineEdit(), dayText(1));
    ASSERT_FALSE(debt->giveButton()->params().isDisabled);
    click(debt->giveButton());
    ASSERT_TRUE(waitUntil([&] { return !debt || debt->isClosed(); }));
    settle();
    EXPECT_EQ(chosen(QStringLiteral("debt")), -1) << "no debt payment after a failed debt";
    // The amount and the debt itself are separate parts of the state; neither may be left behind
    // after the failure.
    EXPECT_FALSE(page->controller().state().createdDebt);
    EXPECT_EQ(page->controller().state().debtActionStatus, Progress::initial) << "the screen put the status back";
}

TEST_F(DebtOnPaymentScreen, cancelAndTheCloseMarkChooseNothing) {
    open(args());
    // Both ways out are tried on the same page, so the second round also shows that the sheet
    // opens again after a cancel.
    for (const char* control : {"debtCancel", "title_close"}) {
        QPointer<NewDebtPage> debt = openSheet();
        ASSERT_TRUE(debt) << control;
        click(debt->findChild<QWidget*>(QString::fromLatin1(control)));
        ASSERT_TRUE(waitUntil([&] { return !debt || debt->isClosed(); })) << control;
        settle();
        EXPECT_TRUE(page->controller().state().selectedPaymentTypes.empty()) << control;
    }
}

// The keys a cashier presses to the widget holding the focus, or to the active window when none does.
void keyAtFocus(int key) {
    // The focus is read at the moment of each press, so a sequence of keys follows it from the
    // field into the calendar and back.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_TRUE(target) << "no window takes the keys";
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    settle();
}

// The due date from the keyboard at the till's smallest window: the calendar opens inside the
// window (above the field when there is no room below), arrow down hands it the keys, the arrows
// move the day and Enter picks it; the field has the keys again and shows the day.
TEST_F(DebtOnPaymentScreen, theDueDateIsChosenWithTheKeysInACalendarThatStaysInTheWindow) {
    open(args());
    // Set after open(), which gives the page its own size.
    page->resize(1366, 768);
    // Without an active window the application has no focus widget, and the key presses below
    // would have no target.
    QApplication::setActiveWindow(page.get());
    settle();
    NewDebtPage* debt = openSheet();
    ASSERT_TRUE(debt);
    chooseAli(debt);
    QLineEdit* date = debt->dateField()->field()->lineEdit();
    date->setFocus(Qt::TabFocusReason);
    settle();
    QWidget* box = debt->dateField()->box();
    ASSERT_TRUE(box) << "the calendar opens with the focus";
    // The box is placed relative to its parent, so its corner is mapped to the window before the
    // two rectangles are compared.
    const QRect inWindow(box->mapTo(box->window(), QPoint()), box->size());
    EXPECT_TRUE(QRect(QPoint(), box->window()->size()).contains(inWindow))
        << "the calendar at " << inWindow.y() << ".." << inWindow.bottom() << " in a window " << box->window()->height() << " high";

    // The helper's own assertion ends just the helper; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
    ASSERT_TRUE(debt->dateField()->calendar());
    EXPECT_TRUE(debt->dateField()->calendar()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == debt->dateField()->calendar());
    // Today is not allowed: the ring starts on tomorrow, and three days on from there.
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Right));
    ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Return));
    ASSERT_TRUE(debt->repaymentDate());
    // Tomorrow is day 1 and three steps to the right make it day 4.
    EXPECT_EQ(*debt->repaymentDate(), Clock::instance().nowLocal().date().addDays(4));
    EXPECT_EQ(date->text(), dayText(4));
    EXPECT_EQ(QApplication::focusWidget(), date) << "the field takes the keys back";
    EXPECT_EQ(debt->dateField()->box(), nullptr);
}

// A day picked in the calendar by keys leaves nothing over the fields under the date: right after
// Enter the window shows the comment field and the buttons themselves (the calendar's box stayed
// drawn over them, a white panel, until something deleted it). The sheet as it is then goes to
// MARVO_SCREENS_DIR (payment_debt_day_picked_ru, _en).
TEST_F(DebtOnPaymentScreen, aDayPickedByKeysLeavesNothingOverTheCommentAndTheButtons) {
    // The style sheet belongs to the whole application, so the old one is kept for the tests that
    // run after this one.
    const QString plainSheet = qApp->styleSheet();
    qApp->setStyleSheet(AppStyle::styleSheet());
    // A new page is built in each round after the locale is set, so its texts are created in that
    // language.
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(locale.toStdString());
        Localization::setLocale(locale);
        open(args());
        page->resize(1366, 768);
        QApplication::setActiveWindow(page.get());
        settle();
        NewDebtPage* debt = openSheet();
        ASSERT_TRUE(debt);
        // The panel moves into place when the sheet opens. Positions taken before it reaches its
        // target would not match those read later.
        ASSERT_TRUE(waitUntil([&] { return ModalSheet::of(debt)->panel()->geometry() == ModalSheet::of(debt)->panelTarget(); }));
        chooseAli(debt);
        debt->dateField()->field()->lineEdit()->setFocus(Qt::TabFocusReason);
        settle();
        // Down enters the calendar on tomorrow and Right goes one day on, so a day is marked but
        // not yet picked.
        for (int key : {Qt::Key_Down, Qt::Key_Right})
            ASSERT_NO_FATAL_FAILURE(keyAtFocus(key));
        QWidget* box = debt->dateField()->box();
        ASSERT_TRUE(box && box->isVisible());
        // Taken while the box is still there, in the page's coordinates: it is the area to look at
        // once Enter has closed it.
        const QRect boxArea(box->mapTo(page.get(), QPoint()), box->size());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        ASSERT_TRUE(debt->repaymentDate());
        for (auto* popup : page->findChildren<QWidget*>(QStringLiteral("DateSelectPopup")))
            EXPECT_FALSE(popup->isVisible()) << "the calendar's box is still shown";
        // What the window shows where the box stood: the comment field and the buttons themselves.
        for (QWidget* w : {static_cast<QWidget*>(debt->commentField()), static_cast<QWidget*>(debt->giveButton()),
                           static_cast<QWidget*>(debt->cancelButton())}) {
            // A field can be partly or wholly clipped by the sheet, so just the part that shows is
            // compared with the box's area.
            const QRect seen = w->visibleRegion().boundingRect();
            if (seen.isEmpty()) continue;
            const QRect area(w->mapTo(page.get(), seen.topLeft()), seen.size());
            // A widget that did not lie under the box proves nothing about it.
            if (!area.intersects(boxArea)) continue;
            // childAt gives the topmost visible child at that point, so a leftover panel would be
            // returned in place of the field. A descendant of the field counts as the field, since
            // a text edit is covered by its own viewport.
            QWidget* top = page->childAt(area.intersected(boxArea).center());
            EXPECT_TRUE(top && (top == w || w->isAncestorOf(top)))
                << w->metaObject()->className() << " is covered by " << (top ? top->metaObject()->className() : "nothing") << " "
                << (top ? top->objectName().toStdString() : std::string());
        }
        const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
        if (!dir.isEmpty()) saveScreen(*ModalSheet::of(debt)->panel(), QStringLiteral("payment_debt_day_picked_") + locale);
        // Cancelling leaves the stored order unpaid and without a debt, so the next locale starts
        // from the same data.
        click(debt->cancelButton());
        settle();
        page.reset();
    }
    Localization::setLocale(QStringLiteral("ru"));
    qApp->setStyleSheet(plainSheet);
}

// The debt sheet's keys table of README.md, read from the README itself, pressed in the sheet.
TEST_F(DebtOnPaymentScreen, theDueDateKeysDoWhatTheReadmesTableSays) {
    // The sheet of the check before is closed: a screen closed over its sheet leaves the wait
    // for the sheet behind.
    const auto closeSheet = [this] {
        // The first check comes here before any page has been opened.
        if (!page) return;
        for (auto* open : page->findChildren<ModalSheet*>()) open->close();
        // Closing is not instant, so this waits until no sheet is visible any more.
        waitUntil([&] {
            for (auto* open : page->findChildren<ModalSheet*>())
                if (open->isVisible()) return false;
            return true;
        });
        settle();
    };
    // A fresh sheet for Ali, the keys in its date field.
    const auto start = [this, closeSheet]() -> NewDebtPage* {
        // Has to come before open(), which destroys the old page together with its sheets.
        closeSheet();
        open(args());
        QApplication::setActiveWindow(page.get());
        settle();
        NewDebtPage* debt = openSheet();
        if (!debt) return nullptr;
        chooseAli(debt);
        // Focus alone opens the calendar but leaves the keys with the field, so each check begins
        // with arrow down.
        debt->dateField()->field()->lineEdit()->setFocus(Qt::TabFocusReason);
        settle();
        return debt;
    };
    // The focus may be on the calendar itself or on a widget inside it; both count.
    const auto inCalendar = [](NewDebtPage* debt) {
        QWidget* calendar = debt->dateField()->calendar();
        return calendar && (calendar == QApplication::focusWidget() || calendar->isAncestorOf(QApplication::focusWidget()));
    };
    // Each check begins with its own sheet, so none depends on the keys pressed in the one before.
    const std::vector<ReadmeKeyCheck> checks{
        {"arrow down", "in the date field: hands the calendar the keys",
         [&] {
             NewDebtPage* debt = start();
             ASSERT_TRUE(debt);
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
             EXPECT_TRUE(inCalendar(debt));
         }},
        {"arrow right, arrow left, arrow down, arrow up", "in the calendar: the day",
         [&] {
             NewDebtPage* debt = start();
             ASSERT_TRUE(debt);
             // The ring starts on tomorrow: two on, one back, a week on and back, one day past it.
             for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up})
                 ASSERT_NO_FATAL_FAILURE(keyAtFocus(key));
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Return));
             ASSERT_TRUE(debt->repaymentDate());
             // Counted from today: 1 for tomorrow, + 1 + 1 - 1 for right, right, left and + 7 - 7
             // for down and up, which makes 2.
             EXPECT_EQ(*debt->repaymentDate(), Clock::instance().nowLocal().date().addDays(2));
         }},
        {"Enter", "in the calendar: picks the day",
         [&] {
             NewDebtPage* debt = start();
             ASSERT_TRUE(debt);
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Return));
             ASSERT_TRUE(debt->repaymentDate());
             // Enter without moving picks the day the ring starts on, tomorrow.
             EXPECT_EQ(*debt->repaymentDate(), Clock::instance().nowLocal().date().addDays(1));
             EXPECT_EQ(debt->dateField()->field()->lineEdit()->text(), dayText(1));
             EXPECT_EQ(QApplication::focusWidget(), debt->dateField()->field()->lineEdit());
         }},
        {"Escape", "in the calendar: back to the date field",
         [&] {
             NewDebtPage* debt = start();
             ASSERT_TRUE(debt);
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Down));
             // Moves the ring first, so that Escape has a marked day to drop.
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Right));
             ASSERT_NO_FATAL_FAILURE(keyAtFocus(Qt::Key_Escape));
             EXPECT_EQ(QApplication::focusWidget(), debt->dateField()->field()->lineEdit());
             EXPECT_EQ(debt->dateField()->box(), nullptr);
             EXPECT_FALSE(debt->repaymentDate()) << "Escape picked a day";
             EXPECT_TRUE(debt->isVisible()) << "Escape closed the sheet";
         }},
    };
    runReadmeKeyTable(QStringLiteral("In the debt sheet"), checks);
    // The last check leaves its sheet open, and nothing else would close it before the fixture
    // goes.
    closeSheet();
}

// The sheet alone over the payment controller: when Give can be pressed.
struct DebtSheetAlone : ::testing::Test {
    FakePayments payments;
    FakeTypes types;
    FakeCashboxes cashboxes;
    // Shared, because the sheet is handed the controller as a shared pointer and the test reads
    // the state beside it.
    std::shared_ptr<MakePaymentBloc> bloc;
    std::unique_ptr<NewDebtPage> debt;

    // With a customer the sheet starts on the debtor's tile, without one on the search field.
    void open(bool withCustomer) {
        MakePaymentInputs in;
        in.totalPrice = 150000;
        if (withCustomer) {
            in.customer.id = QStringLiteral("cust-1");
            in.customer.firstName = QStringLiteral("Ali");
        }
        bloc = std::make_shared<MakePaymentBloc>(std::move(in), MakePaymentServices{payments, types, cashboxes});
        NewDebtPageArgs a;
        // The same as the order's total, so the whole order may become a debt.
        a.maxAmount = 150000;
        a.orderId = QStringLiteral("o-1");
        debt = std::make_unique<NewDebtPage>(std::move(a), bloc);
        debt->show();
        settle();
    }
    // Also called by hand between the cases of a loop, and once more by the test framework at the
    // end, so every step must cope with members that are already empty. The sheet goes before the
    // controller it works on.
    void TearDown() override {
        debt.reset();
        if (bloc) bloc->close();
        bloc.reset();
    }
};

// Changes one condition at a time from a case that is allowed, so a wrong result points at the
// condition concerned.
TEST_F(DebtSheetAlone, giveNeedsADateInRangeAnAmountAboveZeroAndADebtor) {
    struct Case {
        const char* name;
        bool customer;
        QString amount;
        std::optional<int> day;  // days from today, typed into the date field
        bool enabled;
    };
    // The allowed days run from 1 to 1000, both included; 0 and 1001 are the nearest days outside.
    const Case cases[] = {
        {"everything given", true, QStringLiteral("30000"), 1, true},
        {"the last allowed day", true, QStringLiteral("30000"), 1000, true},
        {"no date", true, QStringLiteral("30000"), std::nullopt, false},
        {"today is too early", true, QStringLiteral("30000"), 0, false},
        {"after 1000 days", true, QStringLiteral("30000"), 1001, false},
        {"amount 0", true, QStringLiteral("0"), 1, false},
        {"a negative amount", true, QStringLiteral("-5000"), 1, false},
        {"no debtor", false, QStringLiteral("30000"), 1, false},
    };
    for (const Case& c : cases) {
        open(c.customer);
        // The tile and the search field exclude each other: exactly one of them exists.
        EXPECT_EQ(debt->customerTile() != nullptr, c.customer) << c.name;
        EXPECT_EQ(debt->customerSearchField() != nullptr, !c.customer) << c.name;
        retype(debt->amountField()->lineEdit(), c.amount);
        // Without a day the date field is left untouched, which is not the same as typing an empty
        // text.
        if (c.day) retype(debt->dateField()->field()->lineEdit(), dayText(*c.day));
        EXPECT_EQ(debt->canGive(), c.enabled) << c.name;
        EXPECT_EQ(!debt->giveButton()->params().isDisabled, c.enabled) << c.name;
        // Clicked even when disabled, to see that the button really does nothing and does not
        // merely look disabled.
        click(debt->giveButton());
        EXPECT_EQ(bloc->state().createdDebt != nullptr, c.enabled) << c.name;
        // The next case needs a new controller, since this one may now hold a debt.
        TearDown();
    }
}

// The debt's amount typed with the table of texts an amount field meets: the number typed is the
// debt, more than the sheet may give is cut to it and said; any other text (a minus among them)
// stays as typed, is said, and gives no debt.
TEST_F(DebtSheetAlone, theDebtAmountTakesTheNumberTypedOrSaysWhyNot) {
    // The messages are compared as whole texts, so the language has to be fixed before the
    // expected one is built.
    Localization::initialize(QStringLiteral("en"));
    const QString cut = Localization::text(QStringLiteral("NEW_DEBT_AMOUNT_AT_MOST"),
                                           {{QStringLiteral("amount"), FormatNumber::formatWithCurrency(150000, QStringLiteral("UZS"))}});
    // Flash bars need not be children of the sheet, so all the application's widgets are searched
    // for one with exactly this message.
    const auto told = [](const QString& message) {
        for (auto* w : QApplication::allWidgets())
            if (auto* bar = qobject_cast<AppFlashBar*>(w); bar && bar->message() == message) return true;
        return false;
    };
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        open(true);
        typeCase(debt->amountField()->lineEdit(), c.text);
        // A valid date and a debtor are given in each case, so the amount alone decides whether
        // the debt can be given.
        retype(debt->dateField()->field()->lineEdit(), dayText(1));
        settle();
        // Holds the number the text stands for, or nothing when the text is to be refused. For
        // example 30 000 goes to the first branch and 200 000 to the second, where it becomes 150
        // 000.
        const auto taken = takenFrom(c, 0);
        if (taken && *taken <= 150000) {
            EXPECT_EQ(debt->amount(), *taken);
            // Zero is a valid number for the field but no debt.
            EXPECT_EQ(debt->canGive(), *taken > 0);
        } else if (taken || !told(refusalTextFrom(c, 0))) {
            // Past what may be given as the digits came: cut to it, and said.
            EXPECT_TRUE(told(cut));
            EXPECT_EQ(debt->amount(), 150000);
        } else {
            EXPECT_EQ(separatorBlind(debt->amountField()->text()), separatorBlind(c.text)) << "as typed";
            // The text stays visible for correction, yet the sheet counts it as 0, so a refused
            // text cannot be given as a debt.
            EXPECT_EQ(debt->amount(), 0);
            EXPECT_FALSE(debt->canGive());
            click(debt->giveButton());
            EXPECT_EQ(bloc->state().createdDebt, nullptr);
        }
        // A bar left on screen would let told() find this case's message in the next one.
        for (auto* w : QApplication::allWidgets())
            if (auto* bar = qobject_cast<AppFlashBar*>(w)) bar->dismiss();
        TearDown();
    }
}

TEST_F(DebtSheetAlone, removingTheDebtorBringsTheSearchBack) {
    open(true);
    ASSERT_TRUE(debt->customerTile());
    click(debt->findChild<QWidget*>(QStringLiteral("debtCustomerRemove")));
    ASSERT_TRUE(waitUntil([&] { return debt->customerSearchField() != nullptr; }));
    // The customer is cleared in the controller too, not just taken off the sheet.
    EXPECT_FALSE(bloc->state().customer.id);
    EXPECT_FALSE(debt->isClosed());
}

}  // namespace
}  // namespace marvo::test::new_debt_page_test

// Renders of the debt sheet with a debtor chosen, in ru and en:
// MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_payment_ui --gtest_filter='DebtSheetScreens.*'
namespace marvo::test::new_debt_page_test {
namespace {

// Adds nothing to its base; the separate name lets the renders be selected with a test filter.
struct DebtSheetScreens : DebtOnPaymentScreen {};

TEST_F(DebtSheetScreens, render) {
    const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
    // Without a target directory there is nothing to write, so an ordinary run reports the test as
    // skipped.
    if (dir.isEmpty()) GTEST_SKIP() << "MARVO_SCREENS_DIR not set";
    const QString plainSheet = qApp->styleSheet();
    qApp->setStyleSheet(AppStyle::styleSheet());
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        Localization::setLocale(locale);
        open(args());
        NewDebtPage* debt = openSheet();
        ASSERT_TRUE(debt);
        chooseAli(debt);
        retype(debt->amountField()->lineEdit(), QStringLiteral("30000"));
        retype(debt->dateField()->field()->lineEdit(), dayText(7));
        debt->commentField()->setPlainText(locale == QLatin1String("ru") ? QStringLiteral("Вернёт в пятницу")
                                                                         : QStringLiteral("Pays back on Friday"));
        // Typing the date left the focus in its field, and that focus is what opens the calendar;
        // moving it to the sheet lets the picture show the filled form.
        debt->setFocus();
        settle();
        ASSERT_TRUE(ModalSheet::of(debt));
        // Saves the sheet's panel and not the whole page, under a name that ends in the locale.
        saveScreen(*ModalSheet::of(debt)->panel(), QStringLiteral("payment_debt_sheet_") + locale);
        // Closed before the page is destroyed, so the opener is not left waiting for an answer
        // from the sheet.
        click(debt->cancelButton());
        settle();
        page.reset();
    }
    // Puts back both global settings, so later tests do not depend on whether the renders ran.
    Localization::setLocale(QStringLiteral("ru"));
    qApp->setStyleSheet(plainSheet);
}

}  // namespace
}  // namespace marvo::test::new_debt_page_test
