/*
 * Works the debts page through mouse clicks and key presses and checks three things against each
 * other: what the widgets show, what the bloc's state holds and what the fake server was sent. A
 * test builds a PageWindow, presses something, then waits with waitUntil before it reads the
 * outcome, because loads and answers arrive through the event loop and a check right after a press
 * could still read the state before it. The language is process-wide, so it is set before the
 * window is built. Small finders in between locate the filter panel, the date picker and the
 * statistics tile. The last two tests walk the screens in several languages and sizes, checking
 * that they can be read and saving pictures.
 */
#include <QScrollArea>

#include <algorithm>

#include "core/shared_ui/styles/app_tokens.h"
#include "debts_page_window.h"
#include "shared/presentation/widgets/state_views.h"
#include "support/fake_debt_ledger.h"
#include "support/markup_names.h"
#include "core/utils/extensions/parse_extensions.h"
#include "support/number_field_cases.h"
#include "support/qt_printers.h"
#include "support/window_sizes.h"

namespace marvo::test {
namespace {

using namespace debts_page;

// The repay button of `client`'s card once it is enabled: it waits for the user's permissions,
// which are read apart from the list (the cards are drawn again when they come). Null if it never is.
QWidget* enabledRepayOf(PageWindow& w, const QString& client) {
    // Assigned anew on each try, since a button found on an earlier try may belong to a card that
    // has been redrawn in the meantime.
    QWidget* button = nullptr;
    const bool enabled = waitUntil([&] {
        auto* card = w.cardOf(client);
        button = card ? card->findChild<QWidget*>(QStringLiteral("debtRepay")) : nullptr;
        return button && button->isEnabled();
    });
    // After a timeout the variable may still hold a disabled button, so the wait's result decides,
    // not the pointer.
    return enabled ? button : nullptr;
}

TEST(DebtsPage, aCashierSearchesSwitchesTabsAndViewsAndOpensADebt) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // Read without a wait: PageWindow is expected to hand over the page with its first load done.
    EXPECT_EQ(w.bloc->state().statsEntity.totalDebtAmount, Num(275000.0));
    QTest::keyClicks(w.page->searchBar()->field()->lineEdit(), QStringLiteral("bobur"));
    // Both halves are needed. The status may still be the success of the load before, so the
    // search text in the filter shows that the typed word has arrived, and the status that its
    // load has ended.
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.search == QStringLiteral("bobur") && w.bloc->state().getDebtsStatus == Progress::success; }));
    // The cards are drawn from the state, so they are waited for apart from it.
    ASSERT_TRUE(waitUntil([&] { return visibleCards(w) == 1; }));
    w.page->searchBar()->field()->lineEdit()->selectAll();
    QTest::keyClick(w.page->searchBar()->field()->lineEdit(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return visibleCards(w) == 3; }));
    // Tabs are taken by place: 0 is every debt, 1 overdue, 2 not repaid, 3 repaid, 4 partly
    // repaid. A new order of tabs breaks the tests that press them by number.
    press(w.page->statusTabs()->tabWidgets().at(3));  // repaid
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.status == ClientDebtStatus::fullyPaid && visibleCards(w) == 1; }));
    // The first tab takes the status out of the filter, so the state is tested for having none.
    press(w.page->statusTabs()->tabWidgets().at(0));
    ASSERT_TRUE(waitUntil([&] { return !w.bloc->state().filter.status && visibleCards(w) == 3; }));
    press(w.page->viewSwitch());
    // The repayments view shows the repayments of the repaid debts.
    ASSERT_TRUE(waitUntil([&] {
        return w.page->view() == 1 && w.bloc->state().filter.status == ClientDebtStatus::fullyPaid &&
               w.bloc->state().getDebtsStatus == Progress::success &&
               w.window->findChildren<QWidget*>(QStringLiteral("repaymentCard")).size() == 1;
    }));
    // The strip must be hidden here, as this view fixes the status to repaid by itself.
    EXPECT_FALSE(w.page->statusTabs()->isVisibleTo(w.window.get()));
    press(w.page->viewSwitch());
    // Three cards again shows that the repaid status set by the other view was dropped on the way
    // back; had it stayed, one card would be left.
    ASSERT_TRUE(waitUntil([&] { return w.page->view() == 0 && visibleCards(w) == 3; }));
    press(w.cardOf(QStringLiteral("Bobur Aliyev")));
    auto* details = w.sheet<DebtDetailsSheet>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->findChildren<QWidget*>(QStringLiteral("repaymentHistoryCard")).size(), 1);
}

// Choosing a payment type fills in what is still owed. Cash starts at the whole 150000 and is
// typed down to 100000; Card then takes the remaining 50000 with nothing typed. The two parts are
// checked in the request that is posted.
TEST(DebtsPage, aDebtIsRepaidWithTwoPaymentTypesAndTheListFollows) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // Shared by the two routes below: the POST stores the amount sent and the GET serves it as
    // paid, so a later read of the debt reflects what was posted.
    Json paid = 0;
    w.f.api.server.route("GET", QStringLiteral("/v1/debt/debt-1"), [&](const SeenRequest&) {
        return FakeReply::json(apiDebt("debt-1", 150000, paid));
    });
    w.f.api.server.route("POST", QStringLiteral("/v1/debt/debt-1"), [&](const SeenRequest& r) {
        paid = r.json().at("amount");
        return FakeReply::json({{"message", "ok"}});
    });
    QWidget* repayButton = enabledRepayOf(w, QStringLiteral("Dilnoza Karimova"));
    ASSERT_NE(repayButton, nullptr);
    press(repayButton);
    auto* sheet = w.sheet<PaymentForDebtSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->typeTile(QStringLiteral("Cash")) && sheet->typeTile(QStringLiteral("Cash"))->isEnabled(); }));
    // With no payment type chosen there is nothing to pay, so Pay must be off.
    EXPECT_FALSE(sheet->payButton()->isEnabled());
    press(sheet->typeTile(QStringLiteral("Cash")));
    ASSERT_TRUE(waitUntil([&] { return sheet->amountField(QStringLiteral("Cash")) != nullptr; }));
    auto* cash = qobject_cast<QLineEdit*>(sheet->amountField(QStringLiteral("Cash")));
    cash->setFocus();
    // The field already holds an amount, so it is selected first; otherwise the digits would be
    // added to those in it.
    cash->selectAll();
    QTest::keyClicks(cash, QStringLiteral("100000"));
    // Return ends the typing, so that the amount stands before the second type is chosen.
    QTest::keyClick(cash, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->typeTile(QStringLiteral("Card")) && sheet->typeTile(QStringLiteral("Card"))->isEnabled(); }));
    press(sheet->typeTile(QStringLiteral("Card")));
    // Pay is on again only with a valid split, and the Card field shows that the second type was
    // really taken up.
    ASSERT_TRUE(waitUntil([&] { return sheet->payButton()->isEnabled() && sheet->amountField(QStringLiteral("Card")); }));
    press(sheet->payButton());
    // The sheet closes itself once the repayment has gone through, so its absence marks the end of
    // the exchange.
    ASSERT_TRUE(waitUntil([&] { return w.window->findChild<PaymentForDebtSheet*>() == nullptr; }));
    // The same address also gets the GET that loads the debt, so the POSTs are picked out. Exactly
    // one must remain: a second would book the repayment twice.
    std::vector<SeenRequest> posts;
    for (const auto& r : w.f.api.server.requests(QStringLiteral("/v1/debt/debt-1")))
        if (r.method == "POST") posts.push_back(r);
    ASSERT_EQ(posts.size(), 1U);
    // The expected array stands in parentheses of its own because the preprocessor would otherwise
    // take the commas inside the braces as separators of macro arguments.
    EXPECT_EQ(posts[0].json().at("payments"),
              (Json::array({{{"amount", 100000}, {"company_payment_type_id", "cpt-cash"}}, {{"amount", 50000}, {"company_payment_type_id", "cpt-card"}}})));
    // The page re-read the repaid debt from the store.
    ASSERT_TRUE(waitUntil([&] {
        // Found by id rather than by place, since the repaid debt may have moved or not be in the
        // list yet; in that case the wait goes on.
        for (const auto& d : w.bloc->state().debtsGroups)
            if (d.id == QStringLiteral("debt-1")) return d.paidAmount == Num(150000.0);
        return false;
    }));
}

// What is done to the repayment sheet while its repayment is on its way: each either leaves the
// sheet open under its cover, or (torn down by code, as with its window) takes it away.
struct DuringPayment {
    // Names the case in a failure message, through SCOPED_TRACE.
    const char* name;
    // Called with the sheet while the server still holds the answer to the POST.
    std::function<void(PaymentForDebtSheet*)> act;
    // True: the sheet must still be visible after the act. False: it must be deleted, and the
    // repayment has to end without it.
    bool sheetStays;
};

// The back office holds its answer while the cashier tries to leave: the sheet stays covered, and
// once the answer comes the repayment is recorded, shown and the list follows. A sheet that goes
// all the same leaves the repayment to end, recorded and shown over the page.
TEST(DebtsPage, aRepaymentOnItsWayIsRecordedAndShownWhateverIsDoneToItsSheet) {
    Localization::initialize(QStringLiteral("en"));
    const DuringPayment cases[] = {
        {"a click beside the sheet",
         [](PaymentForDebtSheet* sheet) {
             // The barrier is the modal layer around the sheet. A point 20 pixels from its left
             // edge, at half its height, lies on it but beside the sheet.
             auto* barrier = ModalSheet::of(sheet);
             QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(20, barrier->height() / 2));
         },
         true},
        {"Escape",
         [](PaymentForDebtSheet* sheet) {
             // A key goes to whatever holds the focus, as from a real keyboard; the sheet is the
             // target only when nothing has it.
             QWidget* focus = QApplication::focusWidget();
             QTest::keyClick(focus ? focus : sheet, Qt::Key_Escape);
         },
         true},
        {"a click on the back button's place",
         [](PaymentForDebtSheet* sheet) {
             // Whatever lies topmost at that place takes the click, as under a real pointer.
             auto* back = sheet->findChild<QWidget*>(QStringLiteral("debtPaymentBack"));
             QWidget* window = sheet->window();
             // The centre of the button is turned into window coordinates to find the topmost
             // widget there, and further down back into that widget's own coordinates, which
             // mouseClick expects.
             const QPoint at = back->mapTo(window, back->rect().center());
             QWidget* top = window->childAt(at);
             // A failed ASSERT returns only from this lambda, which must therefore return void;
             // the test itself runs on and reports the failure.
             ASSERT_NE(top, nullptr);
             QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(window, at));
         },
         true},
        {"the sheet closed by code", [](PaymentForDebtSheet* sheet) { ModalSheet::of(sheet)->close(); }, false},
    };
    // A window and a ledger per case, so that the count of bookings starts at zero and an earlier
    // case can't supply the repayment a later one looks for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageWindow w;
        // The ledger answers for the debt in place of hand-written routes and counts the
        // repayments booked.
        FakeDebtLedger ledger(w.f.api.server);
        ledger.add(apiDebt("debt-1", 150000, 0));
        QWidget* repayButton = enabledRepayOf(w, QStringLiteral("Dilnoza Karimova"));
        ASSERT_NE(repayButton, nullptr);
        press(repayButton);
        // A QPointer, because one of the cases deletes the sheet: the pointer then turns null and
        // can be tested, where a plain one would dangle.
        QPointer<PaymentForDebtSheet> sheet(w.sheet<PaymentForDebtSheet>());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheet->typeTile(QStringLiteral("Cash")) && sheet->typeTile(QStringLiteral("Cash"))->isEnabled(); }));
        press(sheet->typeTile(QStringLiteral("Cash")));
        // Cash alone is enough to pay, since choosing it fills in the whole 150000.
        ASSERT_TRUE(waitUntil([&] { return sheet->payButton()->isEnabled(); }));
        // Set before Pay is pressed; after it, the answer might already have gone out.
        w.f.api.server.holdNext("POST", QStringLiteral("/v1/debt/debt-1"));
        press(sheet->payButton());
        // Makes sure the request has reached the server. Without this wait the act could come
        // before the repayment was under way, and the case would prove nothing.
        ASSERT_TRUE(waitUntil([&] { return w.f.api.server.heldAnswers() == 1; }));
        EXPECT_TRUE(sheet->cover()->layer()->isVisible()) << "the sheet is covered while the repayment is on its way";
        c.act(sheet);
        // That a sheet stays can't be waited for, so the event loop is turned a few times first: a
        // close set off by the act gets its chance to happen before the check.
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        if (c.sheetStays) {
            ASSERT_TRUE(sheet && sheet->isVisible()) << "the sheet stayed";
        } else {
            // Waits for the sheet to be deleted and not merely hidden, so the answer arrives with
            // no sheet left to receive it.
            ASSERT_TRUE(waitUntil([&] { return !sheet; }));
        }
        w.f.api.server.releaseHeld();
        // The sheet that stayed closes by itself after the answer. Where it is already gone this
        // holds at once.
        ASSERT_TRUE(waitUntil([&] { return w.window->findChild<PaymentForDebtSheet*>() == nullptr; }));
        // Filled on each try and kept outside the wait, so that a failure can print the texts that
        // were on show instead.
        QStringList shown;
        ASSERT_TRUE(waitUntil([&] {
            shown.clear();
            // Searched from the window and not from the sheet, as the notice has to appear even
            // when the sheet no longer exists.
            for (auto* bar : w.window->findChildren<AppFlashBar*>())
                if (bar->isVisible())
                    for (auto* l : bar->findChildren<QLabel*>()) shown << l->text();
            return shown.contains(l10n("DEBT_PAYMENT_SUCCESS"));
        })) << shown.join(u'|').toStdString();
        // One booking says both that the repayment was not lost with its sheet and that it was not
        // sent again.
        EXPECT_EQ(ledger.bookings(), 1);
        // The local store is checked apart from the page's state below: the repayment must be
        // saved, and the list must also have read it.
        const auto stored = w.f.stored(QStringLiteral("debt-1"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->paidAmount, 150000.0);
        EXPECT_EQ(stored->transactions.size(), 1U);
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& d : w.bloc->state().debtsGroups)
                if (d.id == QStringLiteral("debt-1")) return d.paidAmount == Num(150000.0);
            return false;
        })) << "the page read the repaid debt";
    }
}

// A repayment amount is taken only as the number typed, within the field's range (and then cut to
// what is owed, which is said, as ever). Anything else, a letter among the digits, a minus, a
// number beyond the range (an infinity among them), is refused with a notice that says why, stays
// as typed and counts for nothing, and Pay stays off while it does: never the digits left once the
// rest is dropped, nor the amount the field held before.
TEST(DebtsPage, aRepaymentAmountIsTakenOnlyWithinTheFieldsRange) {
    Localization::initialize(QStringLiteral("en"));
    // The notice is compared as a whole, so the amount is written here as the page writes it,
    // grouped by blanks and with its currency.
    const QString cut = Localization::text(QStringLiteral("DEBT_AMOUNT_ABOVE_REMAINING"), {{QStringLiteral("amount"), QStringLiteral("150 000 UZS")}});
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        PageWindow w;
        w.f.api.server.route("GET", QStringLiteral("/v1/debt/debt-1"),
                             [](const SeenRequest&) { return FakeReply::json(apiDebt("debt-1", 150000, 0)); });
        QWidget* repayButton = enabledRepayOf(w, QStringLiteral("Dilnoza Karimova"));
        ASSERT_NE(repayButton, nullptr);
        press(repayButton);
        auto* sheet = w.sheet<PaymentForDebtSheet>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitUntil([&] { return sheet->typeTile(QStringLiteral("Cash")) && sheet->typeTile(QStringLiteral("Cash"))->isEnabled(); }));
        press(sheet->typeTile(QStringLiteral("Cash")));
        // Looks the field up at each call, so that the checks read the field now in the sheet and
        // not one kept from before.
        const auto cash = [&] { return qobject_cast<QLineEdit*>(sheet->amountField(QStringLiteral("Cash"))); };
        ASSERT_TRUE(waitUntil([&] { return cash() != nullptr; }));
        QPointer<QLineEdit> typedInto = cash();
        // A good amount goes in first. If the text typed next is refused, this 100000 must not
        // remain the amount to pay, which the check for 0 below would reveal.
        typeCase(typedInto, QStringLiteral("100000"));
        QTest::keyClick(typedInto, Qt::Key_Return);
        // Read from the controller, as this is the number that counts, whatever text the field
        // shows.
        const auto chosen = [&] { return sheet->controller().state().payAmount.toDouble(); };
        ASSERT_TRUE(waitUntil([&] { return chosen() == 100000.0; }));
        EXPECT_EQ(cash(), typedInto.data()) << "the field stays while its type stays chosen";
        EXPECT_EQ(cash()->text(), QStringLiteral("100 000"));
        // Notices from the first amount are sent away, so that the ones looked for below can come
        // only from the text under test. Top-level windows are searched too, as a bar need not lie
        // in the page's window.
        for (auto* top : QApplication::topLevelWidgets())
            for (auto* bar : top->findChildren<AppFlashBar*>()) bar->dismiss();
        typeCase(cash(), c.text);
        QTest::keyClick(cash(), Qt::Key_Return);
        // Returns a test with its own copy of the message, so it can be handed to waitUntil or
        // called on the spot, as in noticed(cut)().
        const auto noticed = [](const QString& message) {
            return [message] {
                for (auto* top : QApplication::topLevelWidgets())
                    for (auto* bar : top->findChildren<AppFlashBar*>())
                        if (bar->message() == message) return true;
                return false;
            };
        };
        // The lower bound is 0, as a repayment can't be negative. A number within the range is
        // taken, but never above the debt: 120000 stays 120000, while 200000 becomes min(200000,
        // 150000) = 150000 and the notice about the cut must appear.
        if (const auto taken = takenFrom(c, 0)) {
            ASSERT_TRUE(waitUntil([&] { return chosen() == std::min(*taken, 150000.0); }));
            if (*taken > 150000) EXPECT_TRUE(waitUntil(noticed(cut)));
            continue;
        }
        // Digits typed past what is owed are cut to it as they come (and said); what is refused
        // whole is said so.
        ASSERT_TRUE(waitUntil([&] { return noticed(refusalTextFrom(c, 0))() || noticed(cut)(); }));
        // Lets the page come to rest before the branch is chosen, so that the notice, the amount
        // and the text all belong to the same final state.
        w.settle();
        if (noticed(cut)()) {
            EXPECT_EQ(chosen(), 150000.0);
            EXPECT_EQ(cash()->text(), QStringLiteral("150 000"));
        } else {
            // Zero, not the 100000 typed first: a refused text wipes out the earlier amount.
            EXPECT_EQ(chosen(), 0.0);
            // The text left in the field must itself still be refused, which shows that it wasn't
            // quietly rewritten into a number.
            EXPECT_TRUE(ParseExtensions::readFieldNumber(cash()->text(), 0).refused()) << cash()->text().toStdString();
            EXPECT_FALSE(sheet->payButton()->isEnabled());
        }
    }
}

// The second argument of PageWindow takes the permission away. Both ways to a repayment are
// checked, the card and the details sheet, along with the way to editing; the buttons are there
// but disabled.
TEST(DebtsPage, withoutTheDebtPermissionNothingCanBeRepaidOrEdited) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w(smallWindow, false);
    for (auto* repay : w.window->findChildren<QWidget*>(QStringLiteral("debtRepay"))) EXPECT_FALSE(repay->isEnabled());
    press(w.cardOf(QStringLiteral("Dilnoza Karimova")));
    auto* details = w.sheet<DebtDetailsSheet>();
    EXPECT_FALSE(details->findChild<QWidget*>(QStringLiteral("debtDetailsRepay"))->isEnabled());
    EXPECT_FALSE(details->findChild<QWidget*>(QStringLiteral("debtDetailsEdit"))->isEnabled());
}

TEST(DebtsPage, offlineARepaymentShowsTheConnectionDialogAndSendsNothing) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // Switched off after the window is built, so the page has loaded its list and permissions and
    // only the repayment meets the lost connection.
    w.online = false;
    // The button stays enabled offline on purpose: pressing it is what brings up the explanation.
    QWidget* repayButton = enabledRepayOf(w, QStringLiteral("Dilnoza Karimova"));
    ASSERT_NE(repayButton, nullptr);
    press(repayButton);
    ASSERT_TRUE(waitUntil([&] { return anywhere<CommonAlertDialog>(QStringLiteral("ActionRequiresInternetConnectionDialog")) != nullptr; }));
    auto* notice = anywhere<CommonAlertDialog>(QStringLiteral("ActionRequiresInternetConnectionDialog"));
    EXPECT_EQ(notice->cancelButton(), nullptr) << "a notice: Close only";
    int buttons = 0;
    // isVisible adds 0 or 1, so the sum is the number of buttons in sight and hidden ones don't
    // count.
    for (auto* b : notice->findChildren<CustomButton*>()) buttons += b->isVisible();
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(w.window->findChild<PaymentForDebtSheet*>(), nullptr);
    // No hits at all, so the debt isn't even read: the connection is checked before the payment
    // sheet opens.
    EXPECT_EQ(w.f.api.server.hits(QStringLiteral("/v1/debt/debt-1")), 0);
}

// Saving takes two steps. The PUT is answered with a correlation id only, and the confirmation
// with the same id is pushed later; the sheet closes and the comment is stored on that push.
TEST(DebtsPage, aCommentIsEditedOnlineAndSavedOnceTheBackOfficeConfirms) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // Shared by the routes: the PUT writes the new comment into it and later GETs serve it, so the
    // details can show the comment only after reading the debt again.
    Json served = apiDebt("debt-1", 150000, 0);
    w.f.api.server.route("GET", QStringLiteral("/v1/debt/debt-1"), [&](const SeenRequest&) { return FakeReply::json(served); });
    w.f.api.server.route("PUT", QStringLiteral("/v1/debt/debt-1"), [&](const SeenRequest& r) {
        served["comment"] = r.json().at("comment");
        // Sent 20 ms later so that the reply with "corr-9" is out first and the sheet knows which
        // id to wait for.
        QTimer::singleShot(20, [&] { w.f.api.server.push({{"status_code", 200}, {"data", nullptr}, {"correlation_id", "corr-9"}}); });
        return FakeReply::json({{"message", "corr-9"}});
    });
    press(w.cardOf(QStringLiteral("Dilnoza Karimova")));
    auto* details = w.sheet<DebtDetailsSheet>();
    press(details->findChild<QWidget*>(QStringLiteral("debtDetailsEdit")));
    auto* editing = w.sheet<DebtEditingSheet>();
    ASSERT_NE(editing, nullptr);
    // The comment is typed after the debt has loaded, as the load fills the fields and could
    // overwrite earlier typing.
    ASSERT_TRUE(waitUntil([&] { return editing->controller().state().getDebtStatus == Progress::success; }));
    auto* comment = editing->commentField()->lineEdit();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("pays on Friday"));
    press(editing->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.window->findChild<DebtEditingSheet*>() == nullptr; }));
    // Checked without a wait once the sheet is gone, so the store has to be written before the
    // sheet closes, not after.
    EXPECT_EQ(w.f.stored(QStringLiteral("debt-1"))->comment, QStringLiteral("pays on Friday"));
    Json sent;
    // The address sees GETs as well; only the body of the PUT is of interest, and the last one is
    // kept.
    for (const auto& r : w.f.api.server.requests(QStringLiteral("/v1/debt/debt-1")))
        if (r.method == "PUT") sent = r.json();
    EXPECT_EQ(sent.at("comment"), "pays on Friday");
    // The details, still open, read the saved debt again.
    ASSERT_TRUE(waitUntil([&] { return details->controller().state().clientDebt.comment == QStringLiteral("pays on Friday"); }));
    EXPECT_TRUE(details->isVisible());
}

// Finds the open date picker whether it is a top-level window itself or a child of one. Null if
// there is none, or if the widget of that name is of another type, so it can be polled in a wait.
SelectDateRange* dateRangePicker() {
    for (auto* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("debtDateRange")) return dynamic_cast<SelectDateRange*>(top);
        if (auto* found = top->findChild<QWidget*>(QStringLiteral("debtDateRange"))) return dynamic_cast<SelectDateRange*>(found);
    }
    return nullptr;
}

// Opens the filter panel and waits for it to show; null if none appears in time. The button is a
// toggle, so this is for a closed panel only: with the panel open the press would close it.
ClientDebtFilter* openFilter(PageWindow& w) {
    press(w.page->searchBar()->filterButton());
    ClientDebtFilter* panel = nullptr;
    waitUntil([&] { return (panel = w.page->filterPanel()) != nullptr && panel->isVisibleTo(w.window.get()); });
    return panel;
}

// The names are object names, not the translated labels, so the lookup works in whatever language
// is set. Null if the panel has no such button.
CustomButton* filterButton(ClientDebtFilter* panel, const char* name) {
    return panel->findChild<CustomButton*>(QString::fromLatin1(name));
}

// The panel must contain a field of this name: the result of the search is used directly, without
// a check for null.
QLineEdit* sumEdit(ClientDebtFilter* panel, const char* name) {
    return panel->findChild<CustomTextField*>(QString::fromLatin1(name))->lineEdit();
}

// The status strip marks the tab the list shows, and that one alone, whether it was chosen with the
// mouse or from the keyboard (the focus stays on it, so Tab goes on from there); back from the
// repayments view it marks the first tab again, as the list shows every debt.
TEST(DebtsPage, theStatusStripMarksExactlyTheTabChosenWithTheMouseOrTheKeyboard) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // Taken once and used to the end, so the strip has to keep its tab widgets when the choice
    // changes; only their look may differ.
    const auto tabs = w.page->statusTabs()->tabWidgets();
    ASSERT_EQ(tabs.size(), 5);
    // A tab is marked by its filled button and its label in the normal tone (the others are clear and hinted).
    const auto marked = [&] {
        // A list rather than one index, so that no marked tab, or two at once, shows up as a wrong
        // result instead of being hidden.
        QList<int> out;
        for (int i = 0; i < tabs.size(); ++i) {
            // A button without a colour of its own is the filled one; the clear tabs carry an
            // explicit colour.
            const bool filled = !static_cast<WidgetButton*>(tabs[i])->params().color;
            const auto labels = tabs[i]->findChildren<QLabel*>();
            const bool normal = std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
                return l->property("tone").toString() == tokenName(Tone::normal);
            });
            // The fill and the label are set separately, so they are compared: a tab with only one
            // of them changed is an error even when the list of marked tabs looks right.
            EXPECT_EQ(filled, normal) << "tab " << i << " is marked by half";
            if (filled) out << i;
        }
        return out;
    };
    const auto shows = [&](int tab) {
        // Indexed by the tab's place. The first entry is empty because the first tab stands for no
        // status.
        const std::optional<ClientDebtStatus> statuses[] = {std::nullopt, ClientDebtStatus::overdue, ClientDebtStatus::notPaid,
                                                            ClientDebtStatus::fullyPaid, ClientDebtStatus::partialPaid};
        return waitUntil([&] {
            const auto status = w.bloc->state().filter.status;
            // No status and the status "all" both mean that the list isn't narrowed, so the first
            // tab accepts either.
            const bool all = !status || *status == ClientDebtStatus::all;
            return (statuses[tab] ? status == statuses[tab] : all) && w.bloc->state().getDebtsStatus == Progress::success;
        });
    };
    EXPECT_EQ(marked(), QList<int>{0});
    // Tab 0 is marked from the start and therefore comes last, so each press really changes the
    // choice. The order also jumps both ways along the strip.
    for (int tab : {3, 1, 4, 2, 0}) {
        press(tabs[tab]);
        ASSERT_TRUE(shows(tab)) << "tab " << tab;
        EXPECT_EQ(marked(), QList<int>{tab}) << "pressed tab " << tab;
    }
    // QApplication::focusWidget is null while no window of the application is active, so the focus
    // checks below need an active window.
    w.window->activateWindow();
    QApplication::setActiveWindow(w.window.get());
    // Space, Return and the keypad's Enter must each choose a tab. Every one of them is tried on a
    // tab not chosen at that moment (0 to 2, 2 to 4, 4 to 1), so a key without effect is noticed.
    for (auto [tab, key] : {std::pair{2, Qt::Key_Space}, std::pair{4, Qt::Key_Return}, std::pair{1, Qt::Key_Enter}}) {
        tabs[tab]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tabs[tab], key);
        ASSERT_TRUE(shows(tab)) << "tab " << tab;
        EXPECT_EQ(marked(), QList<int>{tab}) << "tab " << tab << " chosen from the keyboard";
        EXPECT_EQ(QApplication::focusWidget(), tabs[tab]) << "the focus left tab " << tab;
    }
    // The overdue tab is the last one chosen, so finding tab 0 marked afterwards shows a real
    // reset and not a leftover.
    press(w.page->viewSwitch());
    ASSERT_TRUE(waitUntil([&] { return w.page->view() == 1 && w.bloc->state().getDebtsStatus == Progress::success; }));
    press(w.page->viewSwitch());
    ASSERT_TRUE(waitUntil([&] { return w.page->view() == 0; }));
    ASSERT_TRUE(shows(0));
    EXPECT_EQ(marked(), QList<int>{0}) << "back from the repayments view";
}

// Calls the static conversion by itself, so no window is needed. Blanks only group digits, so "1
// 500" is 1500, and a sign is kept; a lone "-" or an empty text gives no bound, which differs from
// a bound of 0.
TEST(DebtFilterPanel, aTypedBoundIsItsNumberWithoutBlanksAndAnythingElseIsNoBound) {
    const struct {
        const char* text;
        std::optional<Num> bound;
    } cases[] = {{"1 500", Num(1500)}, {"-2 000", Num(-2000)}, {"12.5", Num(12.5)}, {"-", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClientDebtFilter::boundOf(QString::fromUtf8(c.text)), c.bound);
    }
}

// The panel edits a draft, read through edited(); the page's filter takes it over on Apply. The
// test follows one bound on that path, from the typed digits to the narrowed list, back into a
// reopened panel and out again through Reset.
TEST(DebtFilterPanel, anAmountBoundAppliedNarrowsTheListKeepsTheSearchAndClosesThePanel) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* panel = openFilter(w);
    ASSERT_NE(panel, nullptr);
    // Nothing chosen: nothing to reset, Apply always there.
    EXPECT_FALSE(filterButton(panel, "debtFilterReset")->isEnabled());
    EXPECT_TRUE(filterButton(panel, "debtFilterApply")->isEnabled());
    auto* from = sumEdit(panel, "debtFilterSumFrom");
    from->setFocus();
    QTest::keyClicks(from, QStringLiteral("100000"));
    // The blank is put in while typing, and the number in the draft is unaffected by it.
    EXPECT_EQ(from->text(), QStringLiteral("100 000"));
    EXPECT_EQ(panel->edited().sumFrom, Num(100000));
    EXPECT_TRUE(filterButton(panel, "debtFilterReset")->isEnabled());
    press(filterButton(panel, "debtFilterApply"));
    // Of the three debts only one reaches 100000, so one card is left.
    ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr && w.bloc->state().getDebtsStatus == Progress::success && visibleCards(w) == 1; }));
    EXPECT_EQ(w.bloc->state().filter.sumFrom, Num(100000));
    EXPECT_NE(w.cardOf(QStringLiteral("Dilnoza Karimova")), nullptr);
    // Opened again the panel shows the applied bound; Reset lists everything again.
    panel = openFilter(w);
    EXPECT_EQ(sumEdit(panel, "debtFilterSumFrom")->text(), QStringLiteral("100 000"));
    press(filterButton(panel, "debtFilterReset"));
    ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr && visibleCards(w) == 3; }));
    // Reset leaves the bound unset instead of setting it to 0.
    EXPECT_FALSE(w.bloc->state().filter.sumFrom);
}

// A debt amount bound typed with the table of texts an amount field meets: the number typed is
// the bound Apply hands over; any other text stays as typed, is said, and Apply hands nothing over
// (it took the digits left once a letter was dropped, and an unread text as no bound).
TEST(DebtFilterPanel, anAmountBoundIsTheNumberTypedOrSaysWhyNot) {
    Localization::initialize(QStringLiteral("en"));
    // Unlike a repayment, a bound may be negative, so the range is the same on both sides of zero.
    // A text with a minus that the repayment field refuses can therefore be a good number here.
    const double min = -ParseExtensions::maxFieldNumber;
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        PageWindow w;
        auto* panel = openFilter(w);
        ASSERT_NE(panel, nullptr);
        typeCase(sumEdit(panel, "debtFilterSumFrom"), c.text);
        press(filterButton(panel, "debtFilterApply"));
        if (const auto taken = takenFrom(c, min)) {
            ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr; }));
            // Must hold before the next line reads through it, hence ASSERT and not EXPECT.
            ASSERT_TRUE(w.bloc->state().filter.sumFrom);
            EXPECT_EQ(w.bloc->state().filter.sumFrom->toDouble(), *taken);
            continue;
        }
        // Built with the same lower bound as the check above, so that the text names the range
        // this field really has.
        const QString refusal = refusalTextFrom(c, min);
        ASSERT_TRUE(waitUntil([&] {
            for (auto* bar : w.window->findChildren<AppFlashBar*>())
                if (bar->message() == refusal) return true;
            return false;
        }));
        EXPECT_NE(w.page->filterPanel(), nullptr) << "the panel stays open";
        // Checked after the notice is up, when Apply has already done its work, so an unset bound
        // means it was held back and not merely late.
        EXPECT_FALSE(w.bloc->state().filter.sumFrom) << "nothing applied";
    }
}

// The filter has three sources: the search field, the status tabs and the panel. Applying the
// panel must replace its own part only, so an upper bound is added to a search and a tab set
// before.
TEST(DebtFilterPanel, theSearchAndTheStatusTabSurviveAnAppliedFilter) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    QTest::keyClicks(w.page->searchBar()->field()->lineEdit(), QStringLiteral("dil"));
    press(w.page->statusTabs()->tabWidgets().at(2));  // not repaid
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.status == ClientDebtStatus::notPaid && w.bloc->state().getDebtsStatus == Progress::success; }));
    auto* panel = openFilter(w);
    QTest::keyClicks(sumEdit(panel, "debtFilterSumTo"), QStringLiteral("200000"));
    press(filterButton(panel, "debtFilterApply"));
    // Waiting for the bound makes sure the state read below is the one after Apply; before it the
    // search and the tab would pass trivially.
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.sumTo == Num(200000) && w.bloc->state().getDebtsStatus == Progress::success; }));
    EXPECT_EQ(w.bloc->state().filter.search, QStringLiteral("dil"));
    EXPECT_EQ(w.bloc->state().filter.status, ClientDebtStatus::notPaid);
}

// The draft belongs to one opening of the panel. Pressing the filter button again closes it
// without Apply, and a new panel starts from the page's filter, which never saw the 5000.
TEST(DebtFilterPanel, choicesNotAppliedAreGoneOnceThePanelIsClosed) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* panel = openFilter(w);
    QTest::keyClicks(sumEdit(panel, "debtFilterSumFrom"), QStringLiteral("5000"));
    press(w.page->searchBar()->filterButton());
    ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr; }));
    panel = openFilter(w);
    EXPECT_TRUE(sumEdit(panel, "debtFilterSumFrom")->text().isEmpty());
    EXPECT_FALSE(filterButton(panel, "debtFilterReset")->isEnabled());
    EXPECT_FALSE(w.bloc->state().filter.sumFrom);
}

TEST(DebtFilterPanel, aCustomerAndARepaymentDayNarrowTheListAndComeBackWhenReopened) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* panel = openFilter(w);
    auto* customer = panel->findChild<CustomerSearch*>(QStringLiteral("debtFilterCustomer"));
    ASSERT_NE(customer, nullptr);
    // The customer is handed to the field directly, so no search runs on the server. The id is
    // what the filter keeps as its key, and the name is only for showing.
    CustomerEntity bobur;
    bobur.id = QStringLiteral("cu-2");
    bobur.firstName = QStringLiteral("Bobur");
    customer->select(bobur);
    // Without a last name the name is the first name and a blank.
    ASSERT_TRUE(panel->edited().selectedClient);
    EXPECT_EQ(panel->edited().selectedClient->key, QStringLiteral("cu-2"));
    EXPECT_EQ(panel->edited().selectedClient->name, QStringLiteral("Bobur "));
    auto* day = panel->findChild<DateSelectOverlay*>(QStringLiteral("debtFilterDate"))->field()->lineEdit();
    day->setFocus();
    // The day is typed in two parts to pass through an unfinished date: "10.12" must give no date,
    // and ".2026" added to it completes "10.12.2026".
    QTest::keyClicks(day, QStringLiteral("10.12"));
    EXPECT_FALSE(panel->edited().redumptionDate);  // incomplete
    QTest::keyClicks(day, QStringLiteral(".2026"));
    EXPECT_EQ(panel->edited().redumptionDate, QStringLiteral("10.12.2026"));
    press(filterButton(panel, "debtFilterApply"));
    // Both conditions apply together, and one debt meets them.
    ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr && w.bloc->state().getDebtsStatus == Progress::success && visibleCards(w) == 1; }));
    EXPECT_NE(w.cardOf(QStringLiteral("Bobur Aliyev")), nullptr);
    panel = openFilter(w);
    EXPECT_EQ(panel->findChild<DateSelectOverlay*>(QStringLiteral("debtFilterDate"))->field()->lineEdit()->text(), QStringLiteral("10.12.2026"));
    EXPECT_EQ(panel->findChild<CustomerSearch*>(QStringLiteral("debtFilterCustomer"))->selected()->id, QStringLiteral("cu-2"));
    // Clearing the customer brings back an empty search field.
    panel->findChild<CustomerSearch*>(QStringLiteral("debtFilterCustomer"))->clear();
    EXPECT_FALSE(panel->edited().selectedClient);
}

// The texts of the statistics tile titled `title`, in their order: title, count, unit, then each
// row's label and value.
QStringList statTileTexts(PageWindow& w, const QString& title) {
    // The title's label leads to its parent, the tile, whose labels are then collected. Hidden
    // labels with the same words are passed over.
    for (auto* label : w.window->findChildren<QLabel*>())
        if (label->text() == title && label->isVisible()) {
            QStringList texts;
            for (auto* shown : label->parentWidget()->findChildren<QLabel*>()) texts << shown->text();
            return texts;
        }
    // An empty list also stands for a tile not drawn yet, so callers can poll until it fills.
    return {};
}

// The debtors' tile counts two customers and one debt of each state, each count followed by its
// noun in the form its language gives that count.
TEST(DebtsPage, theDebtorsTileNamesEachCountInItsPluralForm) {
    struct Case {
        // Given to Localization before the window is built; the other members are the texts
        // expected in that language.
        const char* lang;
        const char* debtors;
        const char* repaid;
        const char* notRepaid;
        const char* overdue;
    };
    // Russian is the telling case, with "долг" after 1 and "долга" after 2. English has two forms,
    // and Uzbek keeps one noun for both. The rows are not a split of the list: 1 repaid, 2 not
    // repaid and 1 overdue make 4, while the page lists three debts, so one can be counted in two
    // rows.
    const Case cases[] = {{"ru", "2 клиента", "1 долг", "2 долга", "1 долг"},
                          {"en", "2 customers", "1 debt", "2 debts", "1 debt"},
                          {"uz", "2 mijoz", "1 ta qarz", "2 ta qarz", "1 ta qarz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Localization::initialize(QString::fromLatin1(c.lang));
        PageWindow w;
        QStringList texts;
        ASSERT_TRUE(waitUntil([&] {
            texts = statTileTexts(w, l10n("DEBT_DEBTORS_COUNT"));
            // Nine texts are the title, the count and its unit, then three rows of a label and a
            // value: 3 + 3 * 2. The size is tested first so that texts[1] is there to read, and
            // the "2" waits for the statistics to load.
            return texts.size() == 9 && texts[1] == QStringLiteral("2");
        }))
            << texts.join(u'|').toStdString();
        // The count and its unit are separate labels. They are joined here with nothing between
        // them, so the blank has to come from one of the labels.
        EXPECT_EQ(texts[1] + texts[2], QString::fromUtf8(c.debtors));
        // mid(3) drops the title, the count and the unit and leaves the three rows.
        EXPECT_EQ(texts.mid(3), (QStringList{l10n("DEBT_REPAID"), QString::fromUtf8(c.repaid), l10n("DEBT_NOT_REPAID"),
                                             QString::fromUtf8(c.notRepaid), l10n("DEBT_OVERDUE"), QString::fromUtf8(c.overdue)}));
    }
}

// The expected dates are written out, while "this week" depends on the current day, so the test
// needs the page to run on a fixed day and not on the machine's clock.
TEST(DebtsDateRange, aRangeChosenInTheTitleBarNarrowsTheListAndNamesItsPreset) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* dates = w.page->datesButton();
    // Two lines: the name of the range over its dates; no dates chosen is no day's range.
    EXPECT_EQ(w.page->datesPreset()->text(), l10n("DATE_PERIOD"));
    EXPECT_EQ(w.page->datesRange()->text(), l10n("DEBT_ALL_TIME"));
    // Both places are taken in the button's coordinates; y grows downwards, so the dates must have
    // the greater one.
    EXPECT_GT(w.page->datesRange()->mapTo(dates, QPoint(0, 0)).y(), w.page->datesPreset()->mapTo(dates, QPoint(0, 0)).y());
    press(dates);
    SelectDateRange* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = dateRangePicker()) != nullptr; }));
    picker->pressPreset(2);  // this week: Monday 14 to Friday 18 December
    // A preset only fills the picker; the page gets the range when it is applied.
    picker->apply();
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().startDate && w.bloc->state().getDebtsStatus == Progress::success && visibleCards(w) == 1; }));
    EXPECT_EQ(w.bloc->state().startDate->date(), QDate(2026, 12, 14));
    EXPECT_NE(w.cardOf(QStringLiteral("Dilnoza Karimova")), nullptr);
    // The button's text is waited for apart from the list, as it is drawn on its own. It names the
    // preset as well as the two days.
    ASSERT_TRUE(waitUntil([&] {
        return w.page->datesPreset()->text() == l10n("DATE_THIS_WEEK") && w.page->datesRange()->text() == QStringLiteral("14.12.2026 - 18.12.2026");
    }));
}

// Every screen of the debts, readable in Russian and English at both till sizes.
// A customer saved as a green "paid" heading stays a name beside an unpaid debt: the cards and the
// details show every name of the back office as typed.
TEST(DebtsPageScreens, theCardsAndTheDetailsShowEveryNameAsTyped) {
    // Valid rich text: a QLabel left to guess the format would draw it as a green heading rather
    // than show the tags.
    const QString paid = QString::fromUtf8("<h1 style='color:#22c55e'>ОПЛАЧЕНО</h1>");
    const QString bobur = markupName(1, QStringLiteral("Bobur"));
    const QString shop = markupName(2, QStringLiteral("Chilanzar"));
    const QString seller = markupName(3, QStringLiteral("Aziz"));
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        PageWindow w(size);
        // aDebt makes a record for the local store, which the list reads; apiDebt further down
        // makes the server's JSON for the same debt.
        auto unpaid = aDebt(QStringLiteral("debt-1"), 150000, 0.0, QStringLiteral("2026-12-16T09:00:00.000Z"));
        unpaid.customer->name = paid;
        unpaid.shop->name = shop;
        unpaid.createdBy->name = seller;
        auto other = aDebt(QStringLiteral("debt-2"), 80000, 30000.0, QStringLiteral("2026-12-12T09:00:00.000Z"));
        other.customer = ClientDebtCustomerRecord{QStringLiteral("cu-2"), bobur, bobur, QString()};
        other.shop->name = shop;
        w.f.store({unpaid, other});
        // The cards are looked up by the raw names, tags included.
        ASSERT_TRUE(waitUntil([&] { return w.cardOf(paid) && w.cardOf(bobur); }));
        w.settle();
        QStringList problems = markupProblems(*w.window, {paid, bobur, shop});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        expectReadableAt(*w.window, size);
        if (size == smallWindow) saveScreen(*w.window, QStringLiteral("debts_list_markup_") + tail);

        // The details sheet reads the debt from the server, so the marked-up names have to be
        // served there too; otherwise the sheet would be checked with names free of markup.
        auto sent = apiDebt("debt-1", 150000, 0);
        sent["customer"] = {{"id", "cu-1"}, {"name", paid.toStdString()}, {"first_name", paid.toStdString()}, {"last_name", nullptr}};
        sent["shop"] = {{"id", "shop-1"}, {"name", shop.toStdString()}};
        sent["created_by"] = {{"id", "U1"}, {"name", seller.toStdString()}, {"first_name", seller.toStdString()}, {"last_name", nullptr}};
        w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), sent);
        press(w.cardOf(paid));
        auto* details = w.sheet<DebtDetailsSheet>();
        ASSERT_NE(details, nullptr);
        press(details->particularsTab());
        w.settle();
        // The seller is looked for here and not on the list, in the tab with the particulars.
        problems = markupProblems(*details, {paid, shop, seller});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        // The sheet lies over the page on purpose. Without this allowance the page's covered texts
        // would count as unreadable.
        ReadableOptions options;
        for (auto* sheet : w.window->findChildren<ModalSheet*>()) options.mayCover << sheet;
        expectReadableAt(*w.window, size, options);
        if (size == smallWindow) saveScreen(*w.window, QStringLiteral("debt_details_markup_") + tail);
    });
}

// One long walk through the screens in a single window per language and size, so the order
// matters: each step must close what it opened, and the debts must stay unpaid or partly paid as
// later screens need them. Going offline comes near the end because the screens before it need the
// server.
TEST(DebtsPageScreens, everyDebtScreenIsReadableInRussianAndEnglishAtBothTillSizes) {
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        PageWindow w(size);
        // The parts agree with each other: 20000 in cash and 10000 by card make the 30000 repaid,
        // and 80000 - 30000 leaves the 50000 given for this customer in the list below.
        const Json repayment = {{"id", "tr-1"}, {"external_id", "501"}, {"created_at", "2026-12-14T07:30:00.000Z"}, {"amount", 30000},
                                {"shop", {{"id", "shop-1"}, {"name", "Chilanzar"}}},
                                {"created_by", {{"id", "U1"}, {"name", "Aziz"}, {"first_name", "Aziz"}, {"last_name", nullptr}}},
                                {"payments", Json::array({{{"id", "p1"}, {"amount", 20000},
                                                           {"payment_type", {{"id", "cpt-cash"}, {"name", "Cash"}, {"payment_type_id", "pt-cash"}}}},
                                                          {{"id", "p2"}, {"amount", 10000},
                                                           {"payment_type", {{"id", "cpt-card"}, {"name", "Card"}, {"payment_type_id", "pt-card"}}}}})}};
        auto bobur = apiDebt("debt-2", 80000, 30000, Json::array({repayment}));
        bobur["customer"] = {{"id", "cu-2"}, {"name", "Bobur Aliyev"}, {"first_name", "Bobur"}, {"last_name", "Aliyev"}};
        bobur["external_id"] = "1002";
        w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-2"), bobur);
        w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), apiDebt("debt-1", 150000, 0));
        // Feeds the picker for paying several debts at once. One customer has a phone number and
        // the other has none, so both kinds of card are drawn.
        w.f.api.server.json("GET", QStringLiteral("/v1/customers-list"),
                            {{"count", 2},
                             {"customers", Json::array({{{"id", "cu-1"}, {"first_name", "Dilnoza"}, {"last_name", "Karimova"},
                                                         {"phone_numbers", Json::array({"+998901234567"})}, {"debt_amount", 150000}},
                                                        {{"id", "cu-2"}, {"first_name", "Bobur"}, {"last_name", "Aliyev"},
                                                         {"phone_numbers", Json::array()}, {"debt_amount", 50000}}})}});
        // Served for cu-1 only, the first customer in the list, whose card is the one pressed
        // later.
        w.f.api.server.json("GET", QStringLiteral("/v1/customer-debt/cu-1"),
                            {{"total_unpaid_debts_count", 1}, {"total_active_debt_amount", 150000}, {"last_debt_amount", 150000},
                             {"last_repayment_date", "2026-12-25"}});
        // Brings the window to rest, clears notices, checks that the texts can be read and only
        // then saves the picture, so a screen is never taken halfway through a change.
        auto shot = [&](const QString& name) {
            w.settle();
            // A notice still on its way out would lie over the screen looked at.
            waitUntil([&] {
                bool shown = false;
                for (auto* bar : w.window->findChildren<AppFlashBar*>()) {
                    // Dismissing starts the way out but need not finish it, so the wait goes on
                    // until no bar is visible.
                    bar->dismiss();
                    shown = shown || bar->isVisible();
                }
                return !shown;
            });
            ReadableOptions options;  // a sheet lies over the page on purpose
            for (auto* sheet : w.window->findChildren<ModalSheet*>()) options.mayCover << sheet;
            for (auto* body : w.window->findChildren<QWidget*>(QStringLiteral("DialogBody"))) options.mayCover << body;
            // An open suggestion list lies over what is under its field.
            for (auto* box : w.window->findChildren<QWidget*>(QStringLiteral("SuggestionsBox"))) options.mayCover << box;
            expectReadableAt(*w.window, size, options);
            saveScreen(*w.window, name + u'_' + tail);
        };
        shot(QStringLiteral("debts_list"));
        // The strip with another tab chosen, and back to every debt.
        press(w.page->statusTabs()->tabWidgets().at(4));
        ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.status == ClientDebtStatus::partialPaid && w.bloc->state().getDebtsStatus == Progress::success; }));
        shot(QStringLiteral("debts_list_partly_repaid"));
        press(w.page->statusTabs()->tabWidgets().at(0));
        ASSERT_TRUE(waitUntil([&] { return !w.bloc->state().filter.status && w.bloc->state().getDebtsStatus == Progress::success; }));
        auto* panel = openFilter(w);
        ASSERT_NE(panel, nullptr);
        // The panel's buttons stand whole in the page's view, on the low window too, once the panel
        // is laid out.
        w.settle();
        for (const char* name : {"debtFilterReset", "debtFilterApply"}) {
            auto* b = filterButton(panel, name);
            ASSERT_NE(b, nullptr);
            // Direct children only, to get the page's own scroll area and not one nested deeper,
            // as in a list or the panel.
            auto* view = w.page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)->viewport();
            // The viewport's rectangle in window coordinates; the button's is put into the same
            // ones, so that contains compares like with like and demands the whole button.
            const QRect seen(view->mapTo(w.window.get(), QPoint()), view->size());
            ASSERT_TRUE(waitUntil([&] { return seen.contains(QRect(b->mapTo(w.window.get(), QPoint()), b->size())); }))
                << name << " bottom " << b->mapTo(w.window.get(), QPoint()).y() + b->height() << " beyond " << seen.bottom();
        }
        shot(QStringLiteral("debts_filter_panel"));
        press(w.page->searchBar()->filterButton());
        ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr; }));
        press(w.page->datesButton());
        ASSERT_TRUE(waitUntil([&] { return dateRangePicker() != nullptr; }));
        {
            // The picker is a dialog window of its own.
            auto* dialog = dateRangePicker()->window();
            w.settle();
            // Measured against the dialog's own size, as it isn't bound to the size of the till
            // window.
            expectReadableAt(*dialog, dialog->size());
            saveScreen(*dialog, QStringLiteral("debts_date_range_") + tail);
        }
        // Closing may delete the picker or only hide it; the QPointer lets the wait accept both.
        QPointer<QWidget> picker(dateRangePicker());
        closeDialogOf(picker, 0);
        ASSERT_TRUE(waitUntil([&] { return !picker || !picker->isVisible(); }));
        press(w.page->viewSwitch());
        ASSERT_TRUE(waitUntil([&] { return !w.window->findChildren<QWidget*>(QStringLiteral("repaymentCard")).isEmpty(); }));
        // The knob slides over. Its left edge at or past the middle means it has arrived on the
        // right half: on a switch 60 wide, at 30 or more.
        ASSERT_TRUE(waitUntil([&] { return w.page->viewSwitch()->knobRect().left() >= w.page->viewSwitch()->width() / 2.0; }))
            << "the switch came to rest";
        shot(QStringLiteral("debts_repayments"));
        press(w.page->viewSwitch());
        ASSERT_TRUE(waitUntil([&] { return visibleCards(w) == 3; }));
        press(w.cardOf(QStringLiteral("Bobur Aliyev")));
        auto* details = w.sheet<DebtDetailsSheet>();
        shot(QStringLiteral("debt_details_repayments"));
        press(details->particularsTab());
        shot(QStringLiteral("debt_details_particulars"));
        press(details->findChild<QWidget*>(QStringLiteral("debtDetailsRepay")));
        auto* pay = w.sheet<PaymentForDebtSheet>();
        // The tile takes the press once the sheet has drawn the loaded debt (until then the sheet lies
        // under its cover and a press is lost).
        ASSERT_TRUE(waitUntil([&] {
            return pay->controller().state().debt && pay->typeTile(QStringLiteral("Cash")) && pay->typeTile(QStringLiteral("Cash"))->isEnabled();
        }));
        press(pay->typeTile(QStringLiteral("Cash")));
        ASSERT_TRUE(waitUntil([&] { return pay->amountField(QStringLiteral("Cash")) != nullptr; }));
        shot(QStringLiteral("debt_repayment"));
        // The repayment on its way: the sheet lies under its cover until the answer comes (here a
        // refusal, so that the debt stays as it is for the screens below).
        w.f.api.server.json("POST", QStringLiteral("/v1/debt/debt-2"), {{"error", {{"message", "INVALID_AMOUNT"}}}}, 422);
        // The route gives the refusal and the hold delays it, so there is time to look at the
        // covered sheet. Both are set before Pay is pressed.
        w.f.api.server.holdNext("POST", QStringLiteral("/v1/debt/debt-2"));
        press(pay->payButton());
        ASSERT_TRUE(waitUntil([&] { return w.f.api.server.heldAnswers() == 1 && pay->cover()->layer()->isVisible(); }));
        shot(QStringLiteral("debt_repayment_paying"));
        w.f.api.server.releaseHeld();
        // A refusal leaves the sheet open, so the test has to close it further down.
        ASSERT_TRUE(waitUntil([&] { return pay->controller().state().status == Progress::failure; }));
        // Its notice (once it is up) goes before the next screens are looked at.
        ASSERT_TRUE(waitUntil([&] { return !w.window->findChildren<AppFlashBar*>().isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] {
            bool shown = false;
            for (auto* bar : w.window->findChildren<AppFlashBar*>()) {
                bar->dismiss();
                shown = shown || bar->isVisible();
            }
            return !shown;
        }));
        QPointer<PaymentForDebtSheet> paySheet(pay);
        ModalSheet::of(pay)->close();
        ASSERT_TRUE(waitUntil([&] { return !paySheet || !paySheet->isVisible(); }));
        // Bobur's debt: one repayment in cash and by card.
        for (const auto& debt : w.bloc->state().debtsGroups)
            if (debt.id == QStringLiteral("debt-2")) w.page->edit(debt);
        auto* editing = w.sheet<DebtEditingSheet>();
        // Waits for the load to end, whichever way; the card of the repayment in the next wait
        // shows that its data came.
        ASSERT_TRUE(waitUntil([&] { return editing->controller().state().getDebtStatus != Progress::inProgress; }));
        ASSERT_TRUE(waitUntil([&] { return editing->payments()->cardHead(QStringLiteral("tr-1")) != nullptr; }));
        shot(QStringLiteral("debt_editing_online_folded"));
        // Pressing the head unfolds the card, and only then do its amount fields exist.
        press(editing->payments()->cardHead(QStringLiteral("tr-1")));
        ASSERT_TRUE(waitUntil([&] { return editing->payments()->amountField(QStringLiteral("tr-1"), QStringLiteral("Card")) != nullptr; }));
        shot(QStringLiteral("debt_editing_online"));
        {
            auto* sections = editing->sectionSwitch();
            // Three quarters across falls in the middle of the right half, which is the second
            // section.
            QTest::mouseClick(sections, Qt::LeftButton, {}, QPoint(sections->width() * 3 / 4, sections->height() / 2));
            ASSERT_TRUE(waitUntil([&] { return editing->commentField()->isVisible(); }));
            // The marker slides after the section has changed; it counts as arrived within 8
            // pixels of the right edge.
            ASSERT_TRUE(waitUntil([&] { return sections->indicatorRect().right() >= sections->width() - 8; })) << "the switch moved over";
            shot(QStringLiteral("debt_editing_online_details"));
        }
        QPointer<DebtEditingSheet> editSheet(editing);
        ModalSheet::of(editing)->close();
        ASSERT_TRUE(waitUntil([&] { return !editSheet || !editSheet->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return w.page->bulkButton()->isEnabled(); }));
        press(w.page->bulkButton());
        auto* debtors = w.sheet<MassRedemptionSheet>();
        // Both customers must be there and the loading over, since a card pressed earlier might be
        // replaced.
        ASSERT_TRUE(waitUntil([&] { return debtors->cards().size() == 2 && !debtors->controller().state().isLoading; }));
        shot(QStringLiteral("debt_bulk_picker_list"));
        press(debtors->cards().front());
        auto* bulkPay = w.sheet<PaymentForDebtSheet>();
        ASSERT_TRUE(waitUntil([&] {
            // Paying for a customer rests on the totals of that customer rather than on one debt,
            // so these are waited for here.
            return bulkPay->controller().state().customerDebtStatistics && bulkPay->typeTile(QStringLiteral("Cash")) &&
                   bulkPay->typeTile(QStringLiteral("Cash"))->isEnabled();
        }));
        press(bulkPay->typeTile(QStringLiteral("Cash")));
        ASSERT_TRUE(waitUntil([&] { return bulkPay->amountField(QStringLiteral("Cash")) != nullptr; }));
        shot(QStringLiteral("debt_repayment_bulk"));
        QPointer<MassRedemptionSheet> pickerSheet(debtors);
        // Closed from the top down: the payment sheet was opened over the list of debtors.
        ModalSheet::of(bulkPay)->close();
        ModalSheet::of(debtors)->close();
        ASSERT_TRUE(waitUntil([&] { return !pickerSheet || !pickerSheet->isVisible(); }));
        // From here on the window stays offline, so the screens that need the server had to come
        // before.
        w.online = false;
        press(w.cardOf(QStringLiteral("Dilnoza Karimova"))->findChild<QWidget*>(QStringLiteral("debtRepay")));
        ASSERT_TRUE(waitUntil([&] { return anywhere<CommonAlertDialog>(QStringLiteral("ActionRequiresInternetConnectionDialog")) != nullptr; }));
        {
            // The dialog is a window of its own.
            auto* dialog = anywhere<CommonAlertDialog>(QStringLiteral("ActionRequiresInternetConnectionDialog"))->window();
            w.settle();
            expectReadableAt(*dialog, dialog->size());
            saveScreen(*dialog, QStringLiteral("debt_offline_dialog_") + tail);
            // The dialog is followed by a QPointer, as closing can delete it while the wait still
            // looks at it.
            QPointer<QWidget> notice(dialog);
            closeDialogOf(anywhere<CommonAlertDialog>(QStringLiteral("ActionRequiresInternetConnectionDialog")), 0);
            ASSERT_TRUE(waitUntil([&] { return !notice || !notice->isVisible(); }));
        }
        // Offline, a sale still waiting for upload: its debt's day, seller and comment.
        OfflineSale sale(w.f);
        w.page->edit(offlineDebt(w.f));
        auto* offlineEdit = w.sheet<DebtEditingSheet>();
        ASSERT_TRUE(waitUntil([&] { return offlineEdit->controller().state().getDebtStatus == Progress::success; }));
        shot(QStringLiteral("debt_editing_offline"));
        // Nothing was changed, yet Cancel still asks before it leaves, so the question can be
        // shown without an edit.
        press(offlineEdit->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return anywhere<CommonAlertDialog>(QStringLiteral("debtEditExitDialog")) != nullptr; }));
        {
            auto* dialog = anywhere<CommonAlertDialog>(QStringLiteral("debtEditExitDialog"))->window();
            w.settle();
            expectReadableAt(*dialog, dialog->size());
            saveScreen(*dialog, QStringLiteral("debt_edit_exit_dialog_") + tail);
        }
    });
}

}  // namespace
}  // namespace marvo::test
