// The keys table of README.md for the sale page, read from the README itself: each row's keys,
// pressed on the real page, do what the row says.

#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "features/sale/presentation/widgets/discount_controls.h"
#include "features/till/presentation/postpone_sheet.h"
#include "sale_screen_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/print_question.h"
#include "support/readme_keys.h"

namespace sale_readme_keys_test {

using namespace marvo;
using namespace marvo::test;

namespace {

// The literals are UTF-8 source text, the Cyrillic payment type name in the "L, F1" row among
// them, so they are decoded as such.
QString s(const char* text) { return QString::fromUtf8(text); }

// A sale of `lines` of P1, P2, P3 (100 each), scanned, the page holding the keys.
struct Sale {
    // The rows reach this screen through `->`, so `sale->page` is the screen's page while
    // `sale.keys` is the wrapper's own helper.
    SaleScreen sale;
    // `lines` has to be 0 to 3: the second loop scans BC-P1 up to BC-P`lines`, and three products
    // are added whatever the number. With 0 the cart stays empty but the catalogue is there.
    explicit Sale(int lines, NewSalePage::Options options = {}) : sale(std::move(options)) {
        // The temporary byte array behind `constData()` lives until the end of the full
        // expression, which covers the call.
        for (int i = 1; i <= 3; ++i) sale.addProduct(QStringLiteral("P%1").arg(i).toLatin1().constData());
        for (int i = 1; i <= lines; ++i) sale.scanKeys(QStringLiteral("BC-P%1").arg(i));
        // The window is activated before the page takes the focus: Qt reports a focus widget for
        // the active window, and `keys` aims at that widget.
        sale.activate();
        sale.page->setFocus();
    }
    SaleScreen* operator->() { return &sale; }
    // Keys as the cashier presses them, to whatever holds the focus (a sheet's field too), each
    // taken before the next.
    void keys(std::initializer_list<int> ks) {
        for (int k : ks) {
            // The focus is read again for every key, because the key before may have moved it. In
            // {K, Right}, K puts the focus in the receipt discount's field and Right then goes to
            // that field, not to the page.
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target ? target : sale.page, static_cast<Qt::Key>(k));
            sale.settle();
        }
    }
    void type(const QString& text) {
        // Digits have consecutive key codes, so '7' becomes Key_0 + 7. Whatever is not a digit is
        // sent as a period, so this helper suits numbers such as "2.5" and no other text.
        for (const QChar ch : text) keys({ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_Period});
    }
    [[nodiscard]] std::size_t lines() const { return sale.state().order.items.size(); }
    // An order without a total reads as 0 here, so a wait for a positive sum simply goes on until
    // the total is there.
    [[nodiscard]] double total() const { return sale.state().order.totalPrice.value_or(Num(0)).toDouble(); }
    [[nodiscard]] QWidget* focus() const { return QApplication::focusWidget(); }
    // Tab until the focus is on the widget of that name.
    void tabTo(const QString& name) {
        // Nothing is pressed when the focus is already on the widget. The limit of 40 presses
        // turns a widget outside the Tab chain into a failure instead of an endless loop.
        for (int i = 0; i < 40 && !(focus() && focus()->objectName() == name); ++i) keys({Qt::Key_Tab});
        // A failed ASSERT leaves this helper and not the test that called it, which is why the
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(focus() && focus()->objectName() == name) << "Tab never reaches " << name.toStdString();
    }
    // Closing is followed by a wait until neither kind of sheet content is found, then the window
    // is activated again so that later keys have a focus to go to. Callers that need the page
    // itself focused set that afterwards.
    void closeSheets() {
        for (auto* sheet : sale.window->findChildren<ModalSheet*>()) sheet->close();
        waitUntil([&] { return sale.sheetContent<LineDiscountPage>() == nullptr && sale.sheetContent<PostponeSheet>() == nullptr; });
        sale.settle();
        sale.activate();
    }
};

QMenu* shownMenu() {
    // A QMenu pops up as a window of its own, so it is looked for among the top-level widgets and
    // not among the page's children.
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
    return nullptr;
}

}  // namespace

TEST(ReadmeKeys, theSalePageDoesWhatTheReadmesTableSays) {
    // Each entry holds a row's keys, its wording and a function that presses them. The functions
    // build their own screen, so no cart, focus or open sheet passes from one row to another.
    const std::vector<ReadmeKeyCheck> checks{
        {"/", "the product search",
         [] {
             Sale sale(0);
             sale.keys({Qt::Key_Slash});
             EXPECT_EQ(sale.focus(), sale->page->searchField());
         }},
        {"arrow up, arrow down", "the cart line",
         [] {
             Sale sale(3);
             // The first Down selects the top line and the second moves on, so two presses end at
             // index 1.
             sale.keys({Qt::Key_Down, Qt::Key_Down});
             EXPECT_EQ(sale->page->selectedIndex(), 1);
             sale.keys({Qt::Key_Up});
             EXPECT_EQ(sale->page->selectedIndex(), 0);
         }},
        {"arrow right, arrow left", "the selected line's quantity one up, one down",
         [] {
             Sale sale(1);
             // Right and Left act on the selected line, so Down has to come first. The quantity is
             // then awaited, since it need not be in the state by the time the key has been
             // handled.
             sale.keys({Qt::Key_Down, Qt::Key_Right});
             EXPECT_TRUE(waitUntil([&] { return sale->quantity(s("P1")) == 2; }));
             sale.keys({Qt::Key_Left});
             EXPECT_TRUE(waitUntil([&] { return sale->quantity(s("P1")) == 1; }));
         }},
        {"S, D", "the selected line's discount, deletes the selected line",
         [] {
             // With two lines, a count of 1 after D tells one deleted line from an emptied cart.
             Sale sale(2);
             sale.keys({Qt::Key_Down, Qt::Key_S});
             EXPECT_TRUE(waitUntil([&] { return sale->sheetContent<LineDiscountPage>() != nullptr; }));
             sale.closeSheets();
             sale->page->setFocus();
             // No line is selected again here: D relies on the selection made before the discount
             // sheet was opened and closed.
             sale.keys({Qt::Key_D});
             EXPECT_TRUE(waitUntil([&] { return sale.lines() == 1; }));
         }},
        {"J, K", "the customer search, the receipt discount",
         [] {
             Sale sale(0);
             sale.keys({Qt::Key_J});
             EXPECT_TRUE(waitUntil([&] { return sale.focus() == sale->page->customerField(); }));
             // J has left the focus in the customer field, where K would be typed as a letter, so
             // the page takes the focus back first.
             sale->page->setFocus();
             sale.keys({Qt::Key_K});
             EXPECT_TRUE(waitUntil([&] { return sale.focus() == sale->page->receiptDiscount()->input(); }));
         }},
        {"L, F1", "pay, pay all in cash",
         [] {
             for (const bool cash : {false, true}) {
                 SCOPED_TRACE(cash ? "F1" : "L");
                 // The plain screen is used here instead of `Sale`, because the payment types have
                 // to be in place before the event that asks for them is added.
                 SaleScreen screen;
                 PaymentTypeEntity type;
                 type.id = s("pt-cash");
                 type.name = s("Наличные");
                 type.isCashPaymentType = true;
                 type.isActive = true;
                 screen.references->paymentTypes = std::vector<PaymentTypeEntity>{type};
                 screen.bloc->add(GetSalePaymentTypesEvent{s("CB1")});
                 screen.addProduct("P1");
                 screen.scanKeys(s("BC-P1"));
                 // The keys wait for the cash payment type to reach the state, so that F1 is not
                 // pressed before there is a cash type to pay with.
                 ASSERT_TRUE(waitUntil([&] { return screen.state().cashPaymentType.has_value(); }));
                 screen.activate();
                 screen.page->setFocus();
                 screen.key(cash ? Qt::Key_F1 : Qt::Key_L);
                 ASSERT_TRUE(waitUntil([&] { return screen.handOvers.size() == 1; }));
                 // Both keys hand the sale over once; `quickCash` is what tells them apart, false
                 // for L and true for F1.
                 EXPECT_EQ(screen.handOvers[0].quickCash, cash);
             }
         }},
        {"O", "postpone the sale",
         [] {
             Sale sale(1);
             sale.keys({Qt::Key_O});
             EXPECT_TRUE(waitUntil([&] { return sale->sheetContent<PostponeSheet>() != nullptr; }));
         }},
        {"Tab, Space", "the next button, press it (returns, postponed orders, the shift's menu)",
         [] {
             // The counters are declared before the sale, so they outlive the page whose pickers
             // hold references to them.
             int returns = 0, postponed = 0;
             NewSalePage::Options options;
             // The picker counts its call and answers that nothing was picked, so the row tests
             // the button and not a return.
             options.pickReturn = [&returns](QWidget*, SalePickRequest) -> QCoro::Task<std::optional<SaleReturnPick>> {
                 ++returns;
                 co_return std::nullopt;
             };
             options.pickPostponedOrder = [&postponed](QWidget*, SalePickRequest) -> QCoro::Task<std::optional<SetPostponeOrder>> {
                 ++postponed;
                 co_return std::nullopt;
             };
             Sale sale(1, std::move(options));
             ASSERT_NO_FATAL_FAILURE(sale.tabTo(s("saleReturn")));
             sale.keys({Qt::Key_Space});
             EXPECT_TRUE(waitUntil([&] { return returns == 1; }));
             // Tabbing goes on from wherever the focus is after the first button, not from the
             // start of the page.
             ASSERT_NO_FATAL_FAILURE(sale.tabTo(s("salePostponedOrders")));
             sale.keys({Qt::Key_Space});
             EXPECT_TRUE(waitUntil([&] { return postponed == 1; }));
             // The shift's menu is there where the company keeps its cash, behind a shift gate this
             // fixture does not open: shown here, Tab and Space reach it as they reach the others.
             sale->page->cashboxButton()->show();
             ASSERT_NO_FATAL_FAILURE(sale.tabTo(s("saleCashboxMenu")));
             sale.keys({Qt::Key_Space});
             QMenu* menu = nullptr;
             // The assignment inside the condition keeps the menu that ended the wait, so it can
             // be closed below.
             EXPECT_TRUE(waitUntil([&] { return (menu = shownMenu()) != nullptr; }));
             if (menu) menu->close();
             // The counts are compared once more, so that Space on the menu button cannot have
             // pressed one of the other two buttons as well.
             EXPECT_EQ(returns, 1);
             EXPECT_EQ(postponed, 1);
         }},
        {"Enter", "takes the field: a code, a quantity, a discount, an amount, a form",
         [] {
             // The blocks below share this sale and build on each other: one line of 100, then
             // quantity 3 for 300, then the discounts on that sum, and last the postponement that
             // empties the cart.
             Sale sale(0);
             {
                 SCOPED_TRACE("a code");
                 sale->page->searchField()->setFocus();
                 typeKeys(sale->page->searchField(), s("BC-P1"));
                 sale.keys({Qt::Key_Return});
                 EXPECT_TRUE(waitUntil([&] { return sale.lines() == 1; }));
             }
             {
                 SCOPED_TRACE("a quantity");
                 QLineEdit* quantity = sale->page->cartLines().at(0)->quantityField()->edit();
                 quantity->setFocus();
                 // With the old "1" selected, the typed 3 replaces it; otherwise the digits would
                 // join into 13 or 31.
                 quantity->selectAll();
                 sale.type(s("3"));
                 sale.keys({Qt::Key_Return});
                 EXPECT_TRUE(waitUntil([&] { return sale->quantity(s("P1")) == 3; }));
                 EXPECT_NE(sale.focus(), quantity) << "the quantity kept the keys";
             }
             {
                 SCOPED_TRACE("a line's discount");
                 sale->page->setFocus();
                 sale.keys({Qt::Key_Down, Qt::Key_S});
                 LineDiscountPage* sheet = nullptr;
                 ASSERT_TRUE(waitUntil([&] { return (sheet = sale->sheetContent<LineDiscountPage>()) != nullptr; }));
                 sheet->controls()->input()->setFocus();
                 sale.type(s("10"));
                 sale.keys({Qt::Key_Return});
                 // 3 x 100 less 10 percent is 270. The comparison leaves half a hundredth for
                 // rounding in the double.
                 EXPECT_TRUE(waitUntil([&] { return std::abs(sale.total() - 270) < 0.005; })) << sale.total();
                 sale.closeSheets();
             }
             {
                 SCOPED_TRACE("the receipt's discount");
                 sale->page->setFocus();
                 sale.keys({Qt::Key_K});
                 sale.type(s("20"));
                 sale.keys({Qt::Key_Return});
                 // 20 percent off the full 300 gives 240. Taken off the 270 it would give 216, so
                 // the receipt's discount replaces the line's rather than adding to it.
                 EXPECT_TRUE(waitUntil([&] { return sale->state().hasTotalDiscount && std::abs(sale.total() - 240) < 0.005; })) << sale.total();
                 EXPECT_NE(sale.focus(), sale->page->receiptDiscount()->input()) << "the discount kept the keys";
             }
             {
                 SCOPED_TRACE("an amount: the receipt's total to pay");
                 // Right, pressed in the discount field, changes what the number means: the 250
                 // typed next is the total to pay and not a percentage.
                 sale.keys({Qt::Key_K, Qt::Key_Right});
                 sale.type(s("250"));
                 sale.keys({Qt::Key_Return});
                 EXPECT_TRUE(waitUntil([&] { return std::abs(sale.total() - 250) < 0.005; })) << sale.total();
                 EXPECT_NE(sale.focus(), sale->page->receiptDiscount()->input()) << "the discount kept the keys";
             }
             {
                 SCOPED_TRACE("a form: the postponement");
                 // The id is kept so that the end can be told: a postponed sale leaves a different
                 // order id and an empty cart.
                 const QString order = sale->state().order.orderId.value_or(QString());
                 sale.keys({Qt::Key_O});
                 PostponeSheet* sheet = nullptr;
                 ASSERT_TRUE(waitUntil([&] { return (sheet = sale->sheetContent<PostponeSheet>()) != nullptr; }));
                 // The date is typed once the sheet has put the focus in its date field; earlier
                 // keys would land elsewhere.
                 ASSERT_TRUE(waitUntil([&] { return sale.focus() && sale.focus()->objectName() == s("postponeDate"); }));
                 typeKeys(sale.focus(), QDate::currentDate().addDays(7).toString(QStringLiteral("dd.MM.yyyy")));
                 sale.keys({Qt::Key_Return});
                 // The print question may or may not come, so the result of this wait is not
                 // checked. When the question is found, the condition itself answers it with
                 // Return and ends the wait.
                 waitUntil([] {
                     CommonAlertDialog* question = shownPrintQuestion();
                     if (question) QTest::keyClick(question->window()->focusWidget() ? question->window()->focusWidget() : question, Qt::Key_Return);
                     return question != nullptr;
                 }, 1500);
                 EXPECT_TRUE(waitUntil([&] { return sale->state().order.orderId.value_or(QString()) != order && sale.lines() == 0; }, 20000));
             }
         }},
        {"Escape", "in the receipt discount: keeps the discount there was",
         [] {
             Sale sale(1);
             sale.keys({Qt::Key_K});
             sale.type(s("10"));
             // Return takes the 10 and gives the page the keys back, which is what lets the second
             // K open the field again.
             sale.keys({Qt::Key_Return, Qt::Key_K});
             sale.type(s("50"));
             sale.keys({Qt::Key_Escape});
             EXPECT_NE(sale.focus(), sale->page->receiptDiscount()->input()) << "the discount kept the keys";
             EXPECT_EQ(sale->page->receiptDiscount()->input()->text(), s("10"));
             // 100 less the kept 10 percent is 90; had the abandoned 50 been taken, it would be
             // 50.
             EXPECT_NEAR(sale.total(), 90, 0.005);
             // L is pressed without focusing the page first, so it pays only if Escape itself
             // returned the keys.
             sale.keys({Qt::Key_L});
             EXPECT_TRUE(waitUntil([&] { return sale->handOvers.size() == 1; })) << "the sale has not the keys back";
         }},
    };
    runReadmeKeyTable(s("On the sale page"), checks);
}

}  // namespace sale_readme_keys_test
