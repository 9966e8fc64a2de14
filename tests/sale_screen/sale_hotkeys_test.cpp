// Every single-key shortcut of the sale screen, pressed the way a cashier presses it, and the rule
// that switches them off while a text field of the screen has the focus.

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "features/sale/presentation/widgets/discount_controls.h"
#include "features/sale/presentation/widgets/hotkey_sheet.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "sale_screen_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/scanner_keys.h"

namespace sale_hotkeys_test {

using namespace marvo;
using namespace marvo::test;

namespace {

// Drives a complete sale screen with key presses and mouse clicks, then reads the result from the
// page's focus and selection, the sale's state, the stored order and the carts handed to payment.
// Each test, and each case of a table, builds its own SaleScreen, so no cart, discount or focus
// carries over. The usual path is to add products, scan them into the cart, activate the screen,
// place the focus, press keys and check. The order matters: the focus decides whether a letter is
// a shortcut or text. Effects that arrive later are polled with waitUntil, and checks that nothing
// happened come after a pause or settle.
QString s(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TEST(SaleHotkeys, eachKeyDoesWhatTheShortcutTableSays) {
    struct Case {
        const char* name;
        // Number of cart lines before the keys. Three products are added in every case whatever
        // this says, so 0 means an empty cart, not a missing product.
        int lines;                                // P1..P3 scanned first
        std::function<void(SaleScreen&)> before;  // focus and selection
        std::vector<int> keys;
        std::function<void(SaleScreen&)> check;
    };
    // Focus on the page itself, not on one of its fields, is what makes a letter act as a
    // shortcut.
    const auto onPage = [](SaleScreen& sale) { sale.page->setFocus(); };
    // Selection starts at -1, so reaching a line takes index + 1 presses: select(1) presses Down
    // twice, -1 to 0 to 1, which is P2. The cart must hold more than index lines, as Down stops at
    // the last one.
    const auto select = [](int index) {
        return [index](SaleScreen& sale) {
            sale.page->setFocus();
            for (int i = 0; i <= index; ++i) sale.key(Qt::Key_Down);
        };
    };
    const Case cases[] = {
        {"slash focuses the product search", 0, onPage, {Qt::Key_Slash},
         [](SaleScreen& sale) { EXPECT_TRUE(sale.page->searchField()->hasFocus()); }},
        {"slash in the customer field is typed there", 0,
         [](SaleScreen& sale) { sale.page->customerField()->setFocus(); }, {Qt::Key_Slash},
         [](SaleScreen& sale) {
             EXPECT_TRUE(sale.page->customerField()->hasFocus());
             EXPECT_EQ(sale.page->customerField()->text(), s("/"));
         }},
        {"arrow down stops at the last line", 3, onPage, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
         [](SaleScreen& sale) { EXPECT_EQ(sale.page->selectedIndex(), 2); }},
        {"arrow down with an empty cart selects nothing", 0, onPage, {Qt::Key_Down},
         [](SaleScreen& sale) { EXPECT_EQ(sale.page->selectedIndex(), -1); }},
        {"arrow up from the first line clears the selection", 3, select(0), {Qt::Key_Up, Qt::Key_Up},
         [](SaleScreen& sale) { EXPECT_EQ(sale.page->selectedIndex(), -1); }},
        {"arrow down in the search field leaves the field", 3,
         [](SaleScreen& sale) { sale.page->searchField()->setFocus(); }, {Qt::Key_Down},
         [](SaleScreen& sale) {
             // The press is spent on leaving the field: the page has the keys again but no line is
             // selected yet, unlike Up in the next case, which lands on a line at once.
             EXPECT_FALSE(sale.page->searchField()->hasFocus());
             EXPECT_EQ(sale.page->selectedIndex(), -1);
         }},
        {"arrow up right after a scan leaves the search field on the scanned line, and S opens its discount", 3,
         [](SaleScreen& sale) { ASSERT_TRUE(sale.page->searchField()->hasFocus()); }, {Qt::Key_Up, Qt::Key_S},
         [](SaleScreen& sale) {
             // Three lines were scanned, so index 2 is the last one, P3.
             EXPECT_EQ(sale.page->selectedIndex(), 2);
             EXPECT_TRUE(waitUntil([&] { return sale.sheetContent<LineDiscountPage>() != nullptr; }));
             // S came right after the field lost the focus; an empty field proves it acted as a
             // shortcut and was not typed as well.
             EXPECT_EQ(sale.page->searchField()->text(), QString());
         }},
        {"arrow right steps the selected line up", 3, select(1), {Qt::Key_Right},
         [](SaleScreen& sale) {
             EXPECT_TRUE(waitUntil([&] { return sale.quantity(s("P2")) == 2; }));
         }},
        {"arrow left never goes below one", 3, select(1), {Qt::Key_Left},
         [](SaleScreen& sale) {
             // The predicate is never true, so this is a plain 700 ms wait and its result is
             // ignored. A quantity change is not immediate; checking at once would pass even if a
             // step to 0 were still on its way.
             waitUntil([] { return false; }, 700);
             EXPECT_EQ(sale.quantity(s("P2")), 1);
         }},
        {"S opens the line discount of the selected line", 3, select(0), {Qt::Key_S},
         [](SaleScreen& sale) { EXPECT_TRUE(waitUntil([&] { return sale.sheetContent<LineDiscountPage>() != nullptr; })); }},
        {"D deletes the selected line", 3, select(2), {Qt::Key_D},
         [](SaleScreen& sale) { EXPECT_TRUE(waitUntil([&] { return sale.state().order.items.size() == 2; })); }},
        {"D in the search field deletes nothing", 3,
         [](SaleScreen& sale) {
             // A line is selected before the focus moves to the field, so D has something it could
             // delete. Without a selection, three remaining lines would prove nothing.
             sale.page->setFocus();
             sale.key(Qt::Key_Down);
             sale.page->searchField()->setFocus();
         },
         {Qt::Key_D},
         [](SaleScreen& sale) { EXPECT_EQ(sale.state().order.items.size(), 3u); }},
        {"J focuses the customer search", 0, onPage, {Qt::Key_J},
         [](SaleScreen& sale) { EXPECT_TRUE(sale.page->customerField()->hasFocus()); }},
        {"K focuses the receipt discount", 0, onPage, {Qt::Key_K},
         [](SaleScreen& sale) { EXPECT_TRUE(sale.page->receiptDiscount()->input()->hasFocus()); }},
        {"L hands the cart to payment", 1, onPage, {Qt::Key_L},
         [](SaleScreen& sale) {
             // ASSERT, because the next line reads element 0. Inside a lambda it leaves only the
             // lambda, not the whole test.
             ASSERT_EQ(sale.handOvers.size(), 1u);
             EXPECT_FALSE(sale.handOvers[0].quickCash);
         }},
        {"L with an empty cart does nothing", 0, onPage, {Qt::Key_L},
         [](SaleScreen& sale) { EXPECT_TRUE(sale.handOvers.empty()); }},
        {"L in the note field is typed there", 1,
         [](SaleScreen& sale) {
             // The cart holds one line here, so an L taken as a shortcut would show up as a
             // hand-over.
             QTest::mouseClick(sale.page->noteButton(), Qt::LeftButton);
             sale.page->noteField()->setFocus();
         },
         {Qt::Key_L},
         [](SaleScreen& sale) { EXPECT_TRUE(sale.handOvers.empty()); }},
        {"F1 without a cash payment type says so and hands nothing", 1, onPage, {Qt::Key_F1},
         [](SaleScreen& sale) {
             // This test loads no payment types, so F1 finds no cash type: the cashier gets a
             // message and the cart stays where it is.
             EXPECT_TRUE(sale.handOvers.empty());
             EXPECT_TRUE(sale.flashed(l10n("QUICK_CASH_PAY_NO_CASH_TYPE")));
         }},
        {"F2 does nothing on the sale screen", 1, onPage, {Qt::Key_F2},
         [](SaleScreen& sale) {
             // The cart is not empty, so the missing hand-over is due to the key and not to a lack
             // of goods. No message may appear either.
             EXPECT_TRUE(sale.handOvers.empty());
             EXPECT_TRUE(sale.flashes().empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        // The temporary byte array lives until the end of the full statement, so the pointer from
        // constData stays valid during the call, but it must not be kept in a variable.
        for (int i = 1; i <= 3; ++i) sale.addProduct(QStringLiteral("P%1").arg(i).toLatin1().constData());
        for (int i = 1; i <= c.lines; ++i) sale.scanKeys(QStringLiteral("BC-P%1").arg(i));
        // Activation comes before the case places its focus, because Qt gives keyboard focus only
        // to widgets of the active window.
        sale.activate();
        c.before(sale);
        for (int k : c.keys) sale.key(k);
        sale.settle();
        c.check(sale);
    }
}

// A stepped line is written back at the end of the cart: the highlight goes with it, so the next
// arrow steps the same product again and never its new neighbour.
TEST(SaleHotkeys, theHighlightStaysOnTheSteppedLineWhereverItMoves) {
    SaleScreen sale;
    for (const char* id : {"P1", "P2", "P3"}) sale.addProduct(id);
    for (const char* code : {"BC-P1", "BC-P2", "BC-P3"}) sale.scanKeys(s(code));
    sale.activate();
    sale.page->setFocus();
    sale.key(Qt::Key_Down);
    ASSERT_EQ(sale.page->selectedIndex(), 0);
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        sale.key(Qt::Key_Right);
        // Starting from 1, the three steps must give 2, 3 and 4. On a timeout the message shows P2
        // and P3, which tells a lost step from one that went to a neighbour.
        ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == 1 + step; }))
            << "P2 " << sale.quantity(s("P2")) << ", P3 " << sale.quantity(s("P3"));
        sale.settle();
        // Items and selected index are both read after settle, so they describe the same moment
        // even though the line has moved within the cart.
        const auto& items = sale.state().order.items;
        const int selected = sale.page->selectedIndex();
        // Checked before the casts below: -1 turned into an unsigned index would be a huge number
        // and at() would throw.
        ASSERT_TRUE(selected >= 0 && selected < static_cast<int>(items.size()));
        EXPECT_EQ(items.at(static_cast<std::size_t>(selected)).productId, s("P1"));
        // The index alone is not enough: the line widget at that place must also be drawn as
        // selected.
        EXPECT_TRUE(sale.page->cartLines().at(static_cast<std::size_t>(selected))->params().isSelected);
    }
    EXPECT_EQ(sale.quantity(s("P2")), 1);
    EXPECT_EQ(sale.quantity(s("P3")), 1);
}

TEST(SaleHotkeySheet, theBarsButtonOpensTheSheetOfEveryShortcutAndItsButtonClosesIt) {
    SaleScreen sale;
    QTest::mouseClick(sale.page->findChild<CustomButton*>(s("hotkeySheetOpen")), Qt::LeftButton);
    // Assigned inside the polled predicate, so once the wait succeeds it already points to the
    // sheet found.
    HotkeySheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = sale.sheetContent<HotkeySheet>()) != nullptr; }));
    // All four groups, each key of the shortcut table among them.
    QStringList labels;
    for (auto* label : sheet->findChildren<QLabel*>()) labels << label->text();
    for (const char* key : {"NEW_SALE_HOTKEYS_SEARCH_AND_ADD", "NEW_SALE_CART", "NEW_SALE_HOTKEYS_CLIENT_AND_DISCOUNT",
                            "PAYMENT_TITLE", "NEW_SALE_HOTKEY_QUICK_CASH_PAYMENT"})
        EXPECT_TRUE(labels.contains(l10n(key))) << key;
    waitUntil([] { return false; }, 500);  // the sheet has slid in
    // Closing may destroy the sheet. QPointer turns null when that happens, so the wait below
    // accepts both a deleted and a hidden sheet without touching a dangling pointer.
    QPointer<QWidget> open = sheet;
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
}

TEST(SalePayKeys, aQuantityStepStillInItsDebounceIsPaidWithTheCart) {
    // -> steps the selected line up; the step reaches the cart only after the quantity field's
    // debounce. A pay key pressed within it pays the stepped quantity, never the one before.
    struct Case {
        const char* name;
        int key;
        bool quickCash;
    };
    const Case cases[] = {{"quick cash (F1)", Qt::Key_F1, true}, {"pay (L)", Qt::Key_L, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        PaymentTypeEntity cash;
        cash.id = s("pt-cash");
        cash.name = s("Наличные");
        cash.isCashPaymentType = true;
        cash.isActive = true;
        sale.references->paymentTypes = std::vector<PaymentTypeEntity>{cash};
        sale.bloc->add(GetSalePaymentTypesEvent{s("CB1")});
        sale.addProduct("P1");
        sale.scanKeys(s("BC-P1"));
        // The payment types arrive after the event is handled. Pressing F1 before the cash type is
        // known would take the no-cash-type path and hand over nothing.
        ASSERT_TRUE(waitUntil([&] { return sale.state().cashPaymentType.has_value(); }));
        sale.activate();
        sale.page->setFocus();
        sale.key(Qt::Key_Down);
        // No wait or settle may come between this key and the pay key. A pause would let the
        // debounce run out, the step would reach the cart by itself and the case would no longer
        // test anything.
        sale.key(Qt::Key_Right);
        sale.key(c.key);
        ASSERT_TRUE(waitUntil([&] { return sale.handOvers.size() == 1; }));
        const SaleHandOver& h = sale.handOvers[0];
        EXPECT_EQ(h.quickCash, c.quickCash);
        EXPECT_EQ(h.order.quantityOf(s("P1")), 2);
        // Two pieces at 100 make 200; a total of 100 would mean the step was left behind. A
        // missing total reads as 0 and fails here.
        EXPECT_DOUBLE_EQ(h.order.totalPrice.value_or(Num(0)).toDouble(), 200);
        // What is handed over is what the store holds: the paid write finds the same total.
        EXPECT_DOUBLE_EQ(sale.f.stored(*h.order.orderId).orderDetail->totalPrice.value_or(0), 200);
        sale.settle();
        // Looked at again after settling, so a step that arrives late cannot cause a second
        // hand-over unnoticed.
        EXPECT_EQ(sale.handOvers.size(), 1u);
    }
}

// The receipt discount from the keys alone: K, the figure, then Enter gives it and Escape keeps the
// one in force; either way the field lets go, and the next letter is the sale's again (it used to
// stay in the field: Enter gave nothing, and L was typed after the figure).
TEST(SaleReceiptDiscountKeys, enterGivesTheFigureEscapeKeepsTheDiscountInForceAndTheKeysGoBack) {
    struct Case {
        const char* name;
        const char* clicked;  // the chip given before, if any
        std::vector<int> keys;  // after K
        bool given;
        // A negative value skips the percent check; the amount case uses -1 because it is judged
        // by its total alone.
        double percent;  // the discount in force after (percent side)
        double total;    // 200 before any discount
        const char* shown;
    };
    // Totals follow from the price of 200: 15 % off leaves 170 and 30 % off leaves 140. In the
    // amount case Right comes first, and the 150 typed is then the sum to pay, not a percentage.
    // In the last case Enter does not give the text ending in L, and Escape brings back the 15.
    const Case cases[] = {
        {"a percent typed, Enter", nullptr, {Qt::Key_1, Qt::Key_5, Qt::Key_Return}, true, 15, 170, "15"},
        {"a new percent over a clicked one, Enter", "15%", {Qt::Key_3, Qt::Key_0, Qt::Key_Return}, true, 30, 140, "30"},
        {"an amount to pay, Enter", nullptr, {Qt::Key_Right, Qt::Key_1, Qt::Key_5, Qt::Key_0, Qt::Key_Return}, true, -1, 150, "150"},
        {"a new percent over a clicked one, Escape", "15%", {Qt::Key_3, Qt::Key_0, Qt::Key_Escape}, true, 15, 170, "15"},
        {"a percent with none in force, Escape", nullptr, {Qt::Key_3, Qt::Key_0, Qt::Key_Escape}, false, 0, 200, ""},
        {"a refused text, then Escape", "15%", {Qt::Key_3, Qt::Key_0, Qt::Key_L, Qt::Key_Return, Qt::Key_Escape}, true, 15, 170, "15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        sale.addProduct("P1", 200, 10);
        sale.scanKeys(s("BC-P1"));
        sale.activate();
        DiscountControls* receipt = sale.page->receiptDiscount();
        if (c.clicked) {
            CustomButton* chip = nullptr;
            // The chip is found by its visible text, so the case's text must match the button
            // exactly, percent sign included.
            for (auto* b : receipt->findChildren<CustomButton*>())
                if (b->params().text == s(c.clicked)) chip = b;
            ASSERT_TRUE(chip);
            QTest::mouseClick(chip, Qt::LeftButton);
            // The clicked discount must be in force before K is pressed, otherwise Escape would
            // have nothing to go back to.
            ASSERT_TRUE(waitUntil([&] { return sale.state().hasTotalDiscount; }));
            sale.settle();
        }
        sale.page->setFocus();
        sale.key(Qt::Key_K);
        ASSERT_TRUE(waitUntil([&] { return receipt->input()->hasFocus(); }));
        // Settling after each key lets the next one meet the focus and text the previous one left,
        // as with keys pressed one by one.
        for (int k : c.keys) {
            sale.key(k);
            sale.settle();
        }
        EXPECT_FALSE(receipt->input()->hasFocus()) << "the field kept the keys";
        EXPECT_EQ(receipt->input()->text().toStdString(), c.shown);
        EXPECT_EQ(sale.state().hasTotalDiscount, c.given);
        // With no discount in force the percentage counts as 0, whatever number the state still
        // holds.
        if (c.percent >= 0) EXPECT_DOUBLE_EQ(sale.state().hasTotalDiscount ? sale.state().totalDiscount : 0.0, c.percent);
        EXPECT_DOUBLE_EQ(sale.state().order.totalPrice.value_or(Num(0)).toDouble(), c.total);
        // The stored order must agree with the one on screen. A missing total becomes -1, which no
        // case expects.
        EXPECT_DOUBLE_EQ(sale.f.stored(*sale.state().order.orderId).orderDetail->totalPrice.value_or(-1), c.total);
        // The next letter is the sale's: L hands the discounted cart to payment.
        sale.key(Qt::Key_L);
        ASSERT_TRUE(waitUntil([&] { return sale.handOvers.size() == 1; })) << receipt->input()->text().toStdString();
        EXPECT_DOUBLE_EQ(sale.handOvers[0].order.totalPrice.value_or(Num(0)).toDouble(), c.total);
        // Unchanged text shows that L went to the sale and was not added after the figure.
        EXPECT_EQ(receipt->input()->text().toStdString(), c.shown);
    }
}

// A scanner's code sent to the receipt discount (K, then the scanner) is a scan, as anywhere on the
// page: its product joins the cart and the discount stays as it was. It used to become the figure,
// cut to 100 %, which the scanner's Enter gave: the receipt was paid at nothing. A figure typed by
// hand is still a discount.
TEST(SaleReceiptDiscountKeys, aScannersCodeIsAScanAndAFigureTypedByHandADiscount) {
    struct Case {
        const char* name;
        const char* keys;
        bool byHand;  // a hand's pace between the keys, else a scanner's burst
        bool scanned;
    };
    // Speed alone does not make a scan: the 13 and 8 digit codes sent fast are scans, while "15"
    // sent just as fast stays a discount.
    const Case cases[] = {
        {"EAN-13 from the scanner", "4780000000013", false, true},
        {"EAN-8 from the scanner", "47800012", false, true},
        {"a figure typed by hand", "15", true, false},
        {"a figure typed fast", "15", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        sale.addProduct("P1", 200, 10);
        // Both coded products exist in every case, so a scan has something to find and a figure
        // typed by hand could only add one by mistake.
        for (const char* code : {"4780000000013", "47800012"}) {
            ProductSnapshot product = saleProduct(QString::fromLatin1("EAN-") + QString::fromLatin1(code), 50, 10);
            // The barcode is replaced in a copy of the row, and a new snapshot is built around it
            // with the same stocks and prices.
            ProductTableData row = product.product();
            row.barcode = QString::fromLatin1(code);
            sale.f.addProduct(ProductSnapshot(row, {}, product.shopStocks(), product.shopPrices()));
        }
        sale.scanKeys(s("BC-P1"));
        sale.activate();
        DiscountControls* receipt = sale.page->receiptDiscount();
        sale.page->setFocus();
        sale.key(Qt::Key_K);
        ASSERT_TRUE(waitUntil([&] { return receipt->input()->hasFocus(); }));
        for (const QChar ch : QString::fromLatin1(c.keys)) {
            typeKeys(receipt->input(), QString(ch));
            // Twice the scanner's pace between keys is slow enough not to count as a burst.
            if (c.byHand) waitUntil([] { return false; }, 2 * kScannerPaceMs);
        }
        if (c.byHand) waitUntil([] { return false; }, 2 * kScannerPaceMs);
        // Enter goes to whatever holds the focus now, which need not be the discount field any
        // more.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        sale.settle();
        // Must be built like the product ids above. For "15" it names no product and is not used.
        const QString scannedId = QString::fromLatin1("EAN-") + QString::fromLatin1(c.keys);
        if (c.scanned) {
            ASSERT_TRUE(waitUntil([&] { return sale.state().order.quantityOf(scannedId) == 1.0; }))
                << "the scanned product is not in the cart; the field shows " << receipt->input()->text().toStdString();
            EXPECT_FALSE(sale.state().hasTotalDiscount) << sale.state().totalDiscount;
            EXPECT_EQ(receipt->input()->text(), QString());
            // 200 for P1 plus 50 for the scanned product, with nothing taken off.
            EXPECT_DOUBLE_EQ(sale.state().order.totalPrice.value_or(Num(0)).toDouble(), 250);
        } else {
            ASSERT_TRUE(waitUntil([&] { return sale.state().hasTotalDiscount; })) << receipt->input()->text().toStdString();
            EXPECT_DOUBLE_EQ(sale.state().totalDiscount, 15);
            EXPECT_EQ(sale.state().order.items.size(), 1u);
            // 15 % off 200 is 170, and the single line shows that the figure was not looked up as
            // a code.
            EXPECT_DOUBLE_EQ(sale.state().order.totalPrice.value_or(Num(0)).toDouble(), 170);
        }
        EXPECT_FALSE(receipt->input()->hasFocus()) << "the keys are the sale's again";
    }
}

}  // namespace sale_hotkeys_test
