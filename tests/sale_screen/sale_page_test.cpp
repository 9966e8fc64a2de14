// The sale page over a real database and the real controller, driven with keys and clicks the way a
// cashier (or a scanner) drives it.

#include <QLabel>
#include <QListView>
#include <QTest>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "features/till/domain/marking_code_text.h"
#include "features/till/presentation/postpone_sheet.h"
#include "sale_screen_fixture.h"
#include "support/print_question.h"
#include "support/readable_text.h"
#include "support/window_sizes.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

using namespace marvo;
using namespace marvo::test;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The fatal assertion leaves this helper alone: the calling test goes on after a null widget, with
// the failure recorded and no click sent. Callers can therefore pass the result of a findChild
// straight in.
void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Copies the product row out of an ordinary sale product priced 100, sets the flag and builds a
// new snapshot around it. The stocks and prices are carried over from the first snapshot, so the
// marked product sells like an unmarked one apart from its codes.
ProductSnapshot markedProduct(const QString& id, double stock) {
    auto p = saleProduct(id, 100, stock);
    auto row = p.product();
    row.isMarked = true;
    return ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices());
}

// Both codes carry the same product number and differ in their last character, so they are two
// pieces of one product: 2 + 14 characters of "01" and its number, 2 of "21", 13 of serial make
// the 31.
const QString kCodeA = s("0104600000000001215abcdefghijkl");  // 31 characters, "01" ... "21"
const QString kCodeB = s("0104600000000001215abcdefghijkm");

}  // namespace

// Both cases must end in the same line of quantity 1. The field must also be empty afterwards, or
// the next scan would be appended to this one's characters.
TEST(SalePageScan, codeTypedFasterThanThePauseAddsTheLineWithoutOpeningTheSearch) {
    struct Case {
        const char* name;
        const char* typed;
    };
    // The second text is what the keys B, C, P give under the Russian layout: И, С, З. The hyphen
    // and the digit are the same in both, so "ИС-З1" has to be read back as "BC-P1" before the
    // barcode can match.
    const Case cases[] = {
        {"latin layout", "BC-P1"},
        {"russian layout (the scanner's keys give Cyrillic)", "ИС-З1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen per case keeps the quantity at 1; with a shared one the second scan would
        // raise the first case's line to 2.
        SaleScreen sale;
        sale.addProduct("P1");
        sale.scanKeys(s(c.typed));
        EXPECT_EQ(sale.quantity(s("P1")), 1);
        EXPECT_EQ(sale.page->searchOverlay(), nullptr);
        // The overlay being closed now would not show that it had opened for a moment and gone, so
        // the searches that were run are counted as well.
        EXPECT_EQ(sale.screen->searches, 0);
        EXPECT_TRUE(sale.page->searchField()->text().isEmpty());
        ASSERT_EQ(sale.page->cartLines().size(), 1u);
        EXPECT_EQ(sale.page->cartLines()[0]->quantityField()->text(), s("1"));
    }
}

TEST(SalePageSearch, aPauseOpensTheSearchAndAChosenRowGoesIntoTheCart) {
    SaleScreen sale;
    // Gives M00 to M11: the number is padded with a zero to two places. The Latin-1 temporary
    // lives until the end of the statement, so the pointer handed to addProduct is valid for the
    // whole call.
    for (int i = 0; i < 12; ++i) sale.addProduct(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData());
    sale.page->searchField()->setFocus();
    QTest::keyClicks(sale.page->searchField(), s("Product M"));
    ASSERT_TRUE(waitUntil([&] { return sale.page->searchOverlay() != nullptr; }));
    auto* overlay = sale.page->searchOverlay();
    // The words typed into the page's field must be in the overlay's own field when it opens,
    // since typing goes on there.
    EXPECT_EQ(overlay->field()->text(), s("Product M"));
    // Twelve products match but ten are loaded at first, while the total still tells of all
    // twelve. Waiting for the ten also makes sure that row 2 exists before it is chosen.
    ASSERT_TRUE(waitUntil([&] { return overlay->results().products().size() == 10; }));
    EXPECT_EQ(overlay->results().total(), 12);
    overlay->choose(2);
    sale.settle();
    EXPECT_EQ(sale.page->searchOverlay(), nullptr);
    EXPECT_EQ(sale.state().order.items.size(), 1u);
    EXPECT_TRUE(sale.page->searchField()->text().isEmpty());
}

// An error and an empty result share one label, so the test tells them apart by text. Both cases
// run on one screen, the failing one first, which also shows that a search after a failure works
// again.
TEST(SalePageSearch, aFailedSearchShowsAnErrorNotNoResults) {
    SaleScreen sale;
    sale.addProduct("P1");
    struct Case {
        const char* name;
        bool fail;
        const char* query;
        const char* key;
    };
    const Case cases[] = {
        {"store fails", true, "Product", "NEW_SALE_SEARCH_FAILED"},
        {"nothing matches", false, "zzzz", "NEW_SALE_SEARCH_NO_RESULTS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sale.screen->failSearch = c.fail;
        sale.page->searchField()->setFocus();
        QTest::keyClicks(sale.page->searchField(), s(c.query));
        ASSERT_TRUE(waitUntil([&] { return sale.page->searchOverlay() != nullptr; }));
        auto* overlay = sale.page->searchOverlay();
        // The result of this wait is dropped on purpose: if the text never comes, the assertion
        // below fails and prints both the text shown and the text expected, where a failed wait
        // would say just "false".
        waitUntil([&] { return overlay->stateLabel()->text() == l10n(c.key); });
        ASSERT_EQ(overlay->stateLabel()->text(), l10n(c.key));
        EXPECT_TRUE(overlay->stateLabel()->isVisible());
        // Puts the shared screen back for the next case: the overlay is closed, pending work is
        // finished and the page's field is emptied, so "zzzz" is not added to an earlier query.
        QTest::keyClick(overlay->field(), Qt::Key_Escape);
        sale.settle();
        sale.page->searchField()->clear();
    }
}

// The code is typed in two parts with a pause between them, too slowly for a scan. "BC" opens the
// search, "-P1" goes on in the overlay's field, and Enter there must send the joined "BC-P1" as a
// barcode, which puts one piece in the cart.
TEST(SalePageSearch, enterInTheSearchSendsTheTextAsAScan) {
    SaleScreen sale;
    sale.addProduct("P1");
    sale.page->searchField()->setFocus();
    QTest::keyClicks(sale.page->searchField(), s("BC"));
    ASSERT_TRUE(waitUntil([&] { return sale.page->searchOverlay() != nullptr; }));
    auto* field = sale.page->searchOverlay()->field();
    QTest::keyClicks(field, s("-P1"));
    QTest::keyClick(field, Qt::Key_Return);
    sale.settle();
    EXPECT_EQ(sale.quantity(s("P1")), 1);
}

TEST(SalePageCart, typedQuantityIsSentAfterThePauseAndStepsStopAtOne) {
    SaleScreen sale;
    sale.addProduct("P1", 100, 10);
    sale.scanKeys(s("BC-P1"));
    auto* field = sale.page->cartLines().at(0)->quantityField();
    field->edit()->setFocus();
    // Selecting the "1" left by the scan makes the typed 3 replace it; without this the field
    // would hold both digits.
    field->edit()->selectAll();
    QTest::keyClicks(field->edit(), s("3"));
    EXPECT_EQ(sale.quantity(s("P1")), 1);  // not before the pause
    ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == 3; }));
    sale.settle();
    EXPECT_EQ(sale.page->cartLines().at(0)->quantityField()->text(), s("3"));
    // Three pieces at 100 make 300. The label is searched for the digits, so its currency text and
    // other wording can change without breaking the test.
    EXPECT_EQ(sale.page->totalLabel()->text().contains(s("300")), true);
    sale.page->setFocus();
    // Four steps down from 3 would reach -1 if nothing stopped them; the quantity has to come to
    // rest at 1. The line is looked up anew for each step, so no pointer is kept to a row that the
    // cart may have rebuilt.
    for (int i = 0; i < 4; ++i) sale.page->cartLines().at(0)->quantityField()->stepDown();
    ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == 1; }));
}

// Runs one order through both discounts: 10% on the line takes 200 to 180, then 50% on the receipt
// takes it to 100. Half of the already reduced 180 would be 90, so the last figure tells which
// base the receipt's percentage uses.
TEST(SalePageDiscount, lineDiscountSheetAndReceiptDiscountReachTheOrder) {
    SaleScreen sale;
    sale.addProduct("P1", 200, 10);
    sale.scanKeys(s("BC-P1"));
    click(sale.page->cartLines().at(0)->priceButton());
    ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<LineDiscountPage>() != nullptr; }));
    auto* discount = sale.sheetContent<LineDiscountPage>();
    EXPECT_EQ(discount->controls()->chipLabels(), (QStringList{s("15%"), s("30%"), s("50%"), s("75%")}));
    discount->controls()->input()->setFocus();
    QTest::keyClicks(discount->controls()->input(), s("10"));
    QTest::keyClick(discount->controls()->input(), Qt::Key_Return);
    sale.settle();
    // The unit is optional on the order line, hence the fallback to an empty string while the
    // discount is still on its way. The price is read after a further settle, not as soon as the
    // unit appears.
    ASSERT_TRUE(waitUntil([&] { return sale.state().order.items.at(0).discountUnit.value_or(QString()) == s("PERCENTAGE"); }));
    sale.settle();
    EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), 180);
    EXPECT_TRUE(sale.page->cartLines().at(0)->discountBadge()->isVisible());

    auto* receipt = sale.page->receiptDiscount();
    // The receipt discount is committed when its field loses the focus, and Qt sends focus events
    // to widgets of an active window, so the window is activated before the field is given the
    // focus.
    sale.activate();
    receipt->input()->setFocus();
    QTest::keyClicks(receipt->input(), s("50"));
    sale.page->setFocus();  // leaving the field commits
    ASSERT_TRUE(waitUntil([&] { return sale.state().hasTotalDiscount; }));
    sale.settle();
    // The receipt's percentage is taken of the catalogue prices (the line's own discount gives way).
    EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), 100);
}

// The refusal of a line discount is said beside the sheet's fields, never over them: the cashier
// corrects the figure while the notice shows.
TEST(SalePageDiscount, theRefusalOfALineDiscountLeavesTheSheetsFieldsInSight) {
    SaleScreen sale;
    sale.addProduct("P1", 200, 10);
    sale.scanKeys(s("BC-P1"));
    click(sale.page->cartLines().at(0)->priceButton());
    ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<LineDiscountPage>() != nullptr; }));
    auto* sheet = sale.sheetContent<LineDiscountPage>();
    sale.settle();
    sheet->controls()->input()->setFocus();
    // 150 percent is above the whole price, which makes the sheet refuse it when Apply is pressed
    // and gives the notice whose place is measured below.
    QTest::keyClicks(sheet->controls()->input(), s("150"));
    click(sheet->findChild<QWidget*>(s("discountApply")));
    ASSERT_TRUE(waitUntil([&] { return !sale.window->findChildren<AppFlashBar*>().isEmpty(); }));
    auto* bar = sale.window->findChildren<AppFlashBar*>().front();
    // The notice and the sheet may still be sliding when the bar is first found. Measuring before
    // they stop would compare passing positions, and the test could pass or fail by chance.
    ASSERT_TRUE(waitUntil([&] { return movesEnded(*sale.window); }));
    // The bar and the fields have different parents, so their own coordinates can't be compared.
    // Both corners are mapped into the window, where the two rectangles can be tested for overlap
    // and the bar for lying inside.
    const QRect shown(bar->mapTo(sale.window.get(), QPoint(0, 0)), bar->size());
    const QRect fields(sheet->controls()->mapTo(sale.window.get(), QPoint(0, 0)), sheet->controls()->size());
    EXPECT_FALSE(shown.intersects(fields)) << "notice " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                           << shown.height() << " over the fields at " << fields.x() << "," << fields.y() << " "
                                           << fields.width() << "x" << fields.height();
    EXPECT_TRUE(sale.window->rect().contains(shown)) << "wholly inside the window";
}

// A minus typed into either discount is refused on the spot with the limit's message: the line
// keeps its price and the receipt its total (a negative line discount was a hidden markup, a
// negative receipt amount a whole receipt given away).
TEST(SalePageDiscount, aDiscountBelowZeroIsRefusedInBothSheets) {
    struct Case {
        const char* name;
        bool lineSheet;
        bool amount;  // the currency side of the switch
        const char* typed;
        bool enter;  // Enter instead of Apply (line) or leaving the field (receipt)
    };
    const Case cases[] = {
        {"line percent, applied", true, false, "-10", false},
        {"line percent, entered", true, false, "-10", true},
        {"line amount, applied", true, true, "-100", false},
        {"receipt percent", false, false, "-10", false},
        {"receipt amount", false, true, "-100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        sale.addProduct("P1", 200, 10);
        sale.scanKeys(s("BC-P1"));
        const QString refused = l10n("DISCOUNT_LIMIT_NEGATIVE");
        if (c.lineSheet) {
            click(sale.page->cartLines().at(0)->priceButton());
            ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<LineDiscountPage>() != nullptr; }));
            auto* sheet = sale.sheetContent<LineDiscountPage>();
            // The switch to amounts comes before the typing, so that "-100" is read as currency;
            // without the switch it would be tested as a percentage and the case would repeat the
            // one before.
            if (c.amount) sheet->controls()->switchToggle();
            sheet->controls()->input()->setFocus();
            QTest::keyClicks(sheet->controls()->input(), s(c.typed));
            if (c.enter) QTest::keyClick(sheet->controls()->input(), Qt::Key_Return);
            else click(sheet->findChild<QWidget*>(s("discountApply")));
            sale.settle();
            EXPECT_TRUE(sale.flashed(refused)) << sale.flashes().size();
            // Closes whatever sheet is still open, so the order is read with the page uncovered
            // and no sheet left waiting.
            for (auto* open : sale.window->findChildren<ModalSheet*>()) open->close();
        } else {
            auto* receipt = sale.page->receiptDiscount();
            sale.activate();
            receipt->input()->setFocus();
            if (c.amount) receipt->switchToggle();
            sale.settle();
            QTest::keyClicks(receipt->input(), s(c.typed));
            sale.page->setFocus();  // leaving the field commits
            sale.settle();
            EXPECT_TRUE(sale.flashed(refused)) << sale.flashes().size();
            EXPECT_FALSE(sale.state().hasTotalDiscount);
        }
        sale.settle();
        const auto& line = sale.state().order.items.at(0);
        // A missing unit and an empty one both mean no discount, so either passes. The message
        // dereferences the optional, which is sound because gtest evaluates it just when the check
        // has failed, and then the unit is there.
        EXPECT_FALSE(line.discountUnit.has_value() && !line.discountUnit->isEmpty()) << line.discountUnit->toStdString();
        EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), 200);
        EXPECT_DOUBLE_EQ(quantityOf(sale.f.stored(*sale.state().order.orderId), s("P1")), 1);
        // The database is read as well as the page's state, so a discount that was written but not
        // shown would be caught. The -1 stands for a missing total, which can't equal 200.
        EXPECT_DOUBLE_EQ(sale.f.stored(*sale.state().order.orderId).orderDetail->totalPrice.value_or(-1), 200);
    }
}

// In amounts the receipt discount is what the receipt costs: switching to amounts gives nothing
// away, and a typed amount is the total to pay.
TEST(SalePageDiscount, theReceiptAmountIsWhatTheReceiptCosts) {
    SaleScreen sale;
    sale.addProduct("P1", 200, 10);
    sale.scanKeys(s("BC-P1"));
    auto* receipt = sale.page->receiptDiscount();
    sale.activate();
    receipt->input()->setFocus();
    receipt->switchToggle();
    sale.settle();
    EXPECT_FALSE(sale.state().hasTotalDiscount);
    // Checked before anything is typed: the switch alone must leave the total at 200 and set no
    // receipt discount, otherwise a cashier who just looks at the other side of it would change
    // the price.
    EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), 200) << "switching to amounts gave a discount";
    QTest::keyClicks(receipt->input(), s("150"));
    sale.page->setFocus();  // leaving the field commits
    ASSERT_TRUE(waitUntil([&] { return sale.state().hasTotalDiscount; }));
    sale.settle();
    EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), 150);
    EXPECT_DOUBLE_EQ(sale.f.stored(*sale.state().order.orderId).orderDetail->totalPrice.value_or(-1), 150);
}

TEST(SalePageSellers, aPickedSellerIsSelectedAndTakesNewLines) {
    SaleScreen sale;
    sale.addProduct("P1");
    UserEntity bob;
    bob.id = s("U2");
    bob.firstName = s("Bob");
    bob.lastName = s("Stone");
    runSync(sale.f.t.db->dao<UserDao>().put(shopUser(s("U2"), s("Bob"), s("Stone"))));
    // The seller is put in the database after the page is up, so the page has to learn of the
    // change by itself. The dialog is opened once the user has arrived, since its list is compared
    // right away.
    ASSERT_TRUE(waitUntil([&] { return sale.state().users.size() == 1; }));
    sale.settle();
    click(sale.page->sellerRow()->findChild<CustomButton*>(s("addSeller")));
    ASSERT_TRUE(waitUntil([&] { return sale.dialogContent<SelectSellerDialog>() != nullptr; }));
    auto* dialog = sale.dialogContent<SelectSellerDialog>();
    ASSERT_EQ(dialog->shownIds(), std::vector<QString>{s("U2")});
    CustomButton* row = nullptr;
    // The row is known by its sellerId property, not by its caption. If no button has the id, row
    // stays null and click() reports it.
    for (auto* b : dialog->findChildren<CustomButton*>())
        if (b->property("sellerId").toString() == s("U2")) row = b;
    click(row);
    sale.settle();
    ASSERT_EQ(sale.state().sellers.size(), 1u);
    EXPECT_EQ(sale.state().selectedSeller.id, s("U2"));
    // The product is scanned after the seller is picked: a line takes the seller selected when it
    // is added, and that is what the two checks below read.
    sale.scanKeys(s("BC-P1"));
    ASSERT_TRUE(sale.state().order.items.at(0).seller.has_value());
    EXPECT_EQ(sale.state().order.items.at(0).seller->id, s("U2"));
}

TEST(SalePageCustomer, typedNameFindsTheCustomerAndAFailedSearchSaysSo) {
    SaleScreen sale;
    CustomerSnapshot c;
    c.id = s("C1");
    c.firstName = s("Dilshod");
    c.lastName = s("Karimov");
    c.phoneNumbers = QStringList{s("998901234567")};
    runSync(sale.f.t.db->dao<CustomerDao>().put(c));
    sale.page->customerField()->setFocus();
    // The query is the start of the first name in lower case, so finding "Dilshod" also shows that
    // the search ignores case.
    QTest::keyClicks(sale.page->customerField(), s("dilsh"));
    CustomButton* row = nullptr;
    // The rows appear some time after the typing, so every poll looks through the page's buttons
    // anew and stops as soon as one carries the customer's id.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* b : sale.page->findChildren<CustomButton*>())
            if (b->property("customerId").toString() == s("C1")) row = b;
        return row != nullptr;
    }));
    click(row);
    sale.settle();
    EXPECT_EQ(sale.state().customer.id, s("C1"));
    EXPECT_TRUE(sale.page->customerTile()->isVisible());
    EXPECT_EQ(sale.references->analytics.back(), s("new_sale_assign_client"));

    click(sale.page->findChild<CustomButton*>(s("customerRemove")));
    sale.settle();
    // Removal may leave the id absent or empty; both count as no customer, so the check fails just
    // for an id with text in it.
    EXPECT_FALSE(sale.state().customer.id.has_value() && !sale.state().customer.id->isEmpty());
    // Set after the first search has succeeded, so the same field is seen both finding a customer
    // and failing. The failure must have its own words and not pass for an empty result.
    sale.screen->failCustomers = true;
    sale.page->customerField()->setFocus();
    QTest::keyClicks(sale.page->customerField(), s("dil"));
    ASSERT_TRUE(waitUntil([&] { return sale.page->customerState()->text() == l10n("NEW_SALE_CUSTOMER_SEARCH_FAILED"); }));
}

// The line edit's own field, when it is the body of the shared text field (as every field of the
// system looks), else none.
CustomTextField* sharedFieldOf(QLineEdit* edit) {
    for (QWidget* w = edit; w; w = w->parentWidget())
        if (auto* field = qobject_cast<CustomTextField*>(w)) return field->lineEdit() == edit ? field : nullptr;
    return nullptr;
}

TEST(SalePageFields, everyFieldTheCashierTypesIntoIsTheSharedTextField) {
    SaleScreen sale;
    PostponeSheet postpone;
    // The edits are borrowed from the page and from a postpone sheet that is built here without
    // being shown; both live to the end of the test. The sheet's two fields are reached by object
    // name, so renaming them there breaks this table.
    const std::vector<std::pair<const char*, QLineEdit*>> fields = {
        {"product search", sale.page->searchField()},
        {"customer", sale.page->customerField()},
        {"receipt discount", sale.page->receiptDiscount()->input()},
        {"note", sale.page->noteField()},
        {"postpone date", postpone.findChild<QLineEdit*>(s("postponeDate"))},
        {"postpone note", postpone.findChild<QLineEdit*>(s("postponeNote"))},
    };
    for (const auto& [name, edit] : fields) {
        // sharedFieldOf gives null for a null edit as well, so a field that wasn't found is told
        // apart here from one that exists but isn't the shared kind.
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_NE(sharedFieldOf(edit), nullptr) << name;
    }
}

TEST(SalePageNote, typedNoteIsStoredAndDeleteClearsItOnTheOrder) {
    SaleScreen sale;
    click(sale.page->noteButton());
    // The field has to be visible before typing starts: it is the note button that brings it up,
    // and deleting the note hides it again, as the last check shows.
    ASSERT_TRUE(sale.page->noteField()->isVisible());
    QTest::keyClicks(sale.page->noteField(), s("call back"));
    sale.settle();
    EXPECT_EQ(sale.state().order.comment, s("call back"));
    click(sale.page->noteDelete());
    sale.settle();
    // The comment may be absent or empty after the deletion; value_or makes the two equal.
    EXPECT_TRUE(sale.state().order.comment.value_or(QString()).isEmpty());
    EXPECT_FALSE(sale.page->noteField()->isVisible());
}

// Promo codes and gift cards have a controller of their own: its refusals are the page's notices
// like the cart's, and the cart it writes on stays as it was.
TEST(SalePagePromotions, aRefusedGiftCardIsToldOnThePageAndLeavesTheCart) {
    SaleScreen sale;
    // A copy, not a reference: the order is compared as a whole at the end, and a reference could
    // follow the very change the test is looking for.
    const SaleOrderEntity before = sale.state().order;
    sale.page->promotions().add(SearchGiftCardEvent{s("G-1")});
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& m : sale.flashes())
            if (m.contains(s("gift card is not available"))) return true;
        return false;
    })) << "no notice of the refusal";
    EXPECT_EQ(sale.page->promotions().state().giftCardStatus, RequestStatus::failure);
    EXPECT_EQ(sale.state().order, before);
}

TEST(SalePagePostpone, postponingStoresThenAsksForTheReceiptAndStartsAFreshSale) {
    // The clock is fixed so that the date can be worked out: a week after 2026-03-01 14:05:09 is
    // 2026-03-08 14:05:09, with the time of day kept to the second.
    SaleScreen sale({.now = [] { return QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)); }});
    sale.addProduct("P1");
    sale.scanKeys(s("BC-P1"));
    // The id is saved before postponing, because the page moves on to another order and its state
    // then no longer tells which one was parked.
    const QString orderId = sale.state().order.orderId.value_or(QString());
    click(sale.page->postponeButton());
    ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<PostponeSheet>() != nullptr; }));
    auto* sheet = sale.sheetContent<PostponeSheet>();
    // Nothing has been chosen yet, so the sheet can't be applied. Picking the week fills in the
    // time, and the click on Apply further down relies on that having enabled the button.
    EXPECT_TRUE(sheet->applyButton()->params().isDisabled);
    click(sheet->findChild<CustomButton*>(s("NEW_SALE_POSTPONE_FOR_WEEK")));
    EXPECT_EQ(sheet->result().value(s("time")).toString(), s("2026-03-08 14:05:09"));
    click(sheet->applyButton());
    ASSERT_TRUE(waitUntil([&] { return !sale.receipts().empty(); }, 20000));
    EXPECT_EQ(sale.receipts(), std::vector<QString>{orderId});
    auto stored = sale.f.stored(orderId);
    EXPECT_EQ(stored.parkStatus, s("active"));
    sale.settle();
    // The id is tested for presence before it is dereferenced, since there may be no order for a
    // moment between the two sales. A different id with no lines shows a new sale and not the old
    // one emptied.
    ASSERT_TRUE(waitUntil([&] { return sale.state().order.orderId && *sale.state().order.orderId != orderId; }, 20000));
    EXPECT_TRUE(sale.state().order.items.empty());
}

TEST(SalePagePay, payButtonAndLHandTheOrderOverAndAnEmptyCartHandsNothing) {
    SaleScreen sale;
    sale.addProduct("P1", 100, 10);
    // The page itself takes the focus so that L arrives as a hot key and not as a letter in a text
    // field. With nothing in the cart, the key and the button must both hand over nothing.
    sale.page->setFocus();
    sale.key(Qt::Key_L);
    click(sale.page->payButton());
    EXPECT_TRUE(sale.handOvers.empty());
    sale.scanKeys(s("BC-P1"));
    click(sale.page->payButton());
    ASSERT_EQ(sale.handOvers.size(), 1u);
    EXPECT_EQ(sale.handOvers[0].route, s("/payment"));
    // The order handed over must be the one in the cart, by id. One piece at 100 gives the
    // subtotal of 100, and the plain Pay button does not ask for quick cash.
    EXPECT_EQ(sale.handOvers[0].order.orderId, sale.state().order.orderId);
    EXPECT_DOUBLE_EQ(sale.handOvers[0].subtotal, 100);
    EXPECT_FALSE(sale.handOvers[0].quickCash);
}

// A debt's debtor picked on the payment screen becomes the sale's customer; removing the
// customer there removes it here.
TEST(SalePagePay, theCustomerThePaymentScreenPicksJoinsTheSaleAndItsRemovalLeavesIt) {
    SaleScreen sale;
    CustomerSnapshot c;
    c.id = s("C7");
    c.firstName = s("Malika");
    // The customer is stored before the callback names it, so the id the payment screen gives
    // belongs to a record that exists.
    runSync(sale.f.t.db->dao<CustomerDao>().put(c));
    sale.addProduct("P1", 100, 10);
    sale.scanKeys(s("BC-P1"));
    click(sale.page->payButton());
    ASSERT_EQ(sale.handOvers.size(), 1u);
    // Tests that the hand-over carries the callback before it is called; the rest of the test
    // plays the payment screen through it.
    ASSERT_TRUE(sale.handOvers[0].onClientSelected.call);
    CustomerEntity debtor;
    debtor.id = s("C7");
    debtor.firstName = s("Malika");
    sale.handOvers[0].onClientSelected.call(debtor);
    sale.settle();
    EXPECT_EQ(sale.state().customer.id, s("C7"));
    EXPECT_TRUE(sale.page->customerTile()->isVisible());
    // An empty entity is how the payment screen tells that the customer was removed. The same
    // callback serves both directions, so the page has to look at the id.
    sale.handOvers[0].onClientSelected.call(CustomerEntity{});
    sale.settle();
    EXPECT_FALSE(sale.state().customer.id.has_value() && !sale.state().customer.id->isEmpty());
}

TEST(SalePageMarking, markedProductAsksForCodesAndItsQuantityIsTheirCount) {
    SaleScreen sale;
    sale.f.addProduct(markedProduct(s("MK"), 5));
    // The switch is turned on and settled before the scan, so the page already knows of it when
    // the marked product arrives and asks for codes instead of just adding a line.
    sale.references->toldSwitches.add(TillSwitches{.eposEnabled = true});
    sale.settle();
    sale.scanKeys(s("BC-MK"));
    ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<MarkingCodeDialog>() != nullptr; }));
    auto* dialog = sale.sheetContent<MarkingCodeDialog>();
    EXPECT_TRUE(dialog->confirmButton()->params().isDisabled);
    dialog->submit(kCodeA);
    // The wrong text is sent between two good codes: it must give a notice, add nothing and leave
    // the dialog taking codes. That makes two codes, and after confirming, a quantity of 2.
    dialog->submit(s("not a code!"));
    dialog->submit(kCodeB);
    EXPECT_EQ(dialog->codes(), (QStringList{kCodeA, kCodeB}));
    EXPECT_TRUE(sale.flashed(l10n("NEW_SALE_MARKING_QR_NOT_FOUND")));
    click(dialog->confirmButton());
    sale.settle();
    ASSERT_EQ(sale.state().order.items.size(), 1u);
    EXPECT_EQ(sale.quantity(s("MK")), 2);
    EXPECT_EQ(sale.state().order.items[0].markingCodes, (std::vector<QString>{kCodeA, kCodeB}));
}

namespace {

// A code of the product number 04780123456789 whose 13-character serial (with an apostrophe, which
// GS1 allows) ends in `n`.
QString serialCode(int n) { return s("0104780123456789215Abc'dEf+Gh") + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

const QString kSignature = s("MEQCIF3Bq5fZ9yH0a8s+Gl2c/4nV7wXkJtU1pR6mYd0=");  // 44 characters

// What scanners send for a marking code, and the code it is.
struct ScannerText {
    // One row per habit of a scanner: what names the case in a failure, sent is the text as it
    // arrives and code is what must be kept, without the scanner's prefix and with real group
    // separators between the fields.
    const char* what;
    QString sent;
    QString code;
};

// The test checks the lengths of rows 5, 6 and 9 by index, so new rows belong at the end. The rows
// with serials "AB'123" and "AB'1239" hold the same characters once the separators are taken out;
// the place of the separator is all that keeps them two different codes.
std::vector<ScannerText> scannerTexts() {
    const QString gs = s("\x1D");
    return {
        {"the code alone", serialCode(1), serialCode(1)},
        {"a GS1 DataMatrix's identifier in front", s("]d2") + serialCode(2), serialCode(2)},
        {"a GS1 QR code's identifier in front", s("]Q3") + serialCode(3), serialCode(3)},
        {"a GS1-128 identifier in front", s("]C1") + serialCode(4), serialCode(4)},
        {"the leading FNC1 as a group separator", gs + serialCode(5), serialCode(5)},
        {"key and signature after group separators", s("]d2") + serialCode(6) + gs + s("91EE06") + gs + s("92") + kSignature,
         serialCode(6) + gs + s("91EE06") + gs + s("92") + kSignature},
        {"the separator's picture before a field", serialCode(7) + s("\u241D" "93AbCd"), serialCode(7) + gs + s("93AbCd")},
        // Serials and lots of any length: the separator is where they end.
        {"a six-character serial, then the key", s("]d2") + gs + s("0104780123456789" "21AB'123") + gs + s("93Ab1C"),
         s("0104780123456789" "21AB'123") + gs + s("93Ab1C")},
        {"the serial ending one place later", s("]d2") + gs + s("0104780123456789" "21AB'1239") + gs + s("3Ab1C"),
         s("0104780123456789" "21AB'1239") + gs + s("3Ab1C")},
        {"a lot, then the serial", s("]C1") + gs + s("0104780123456789" "10LOT42") + gs + s("21SER123"),
         s("0104780123456789" "10LOT42") + gs + s("21SER123")},
    };
}

}  // namespace

// Marking codes come from scanners with what the scanner adds to them; at the sale and at a return
// each is taken as its code, which the line keeps with its field boundaries.
TEST(SalePageMarking, scannerTextsAreTakenAsTheirCodesAtTheSaleAndAtAReturn) {
    // The lengths counted without separators are 31 + 6 + 2 + 44 = 83, 31 + 6 = 37 and 16 + 7 + 8
    // = 31. They are asserted first, so an edit to the table that changes which form a row stands
    // for stops the test here.
    const std::vector<ScannerText> texts = scannerTexts();
    ASSERT_EQ(markingCodeWithoutSeparators(texts[5].code).size(), 83) << "the long form, its identifiers tested";
    ASSERT_EQ(markingCodeWithoutSeparators(texts[6].code).size(), 37);
    ASSERT_EQ(markingCodeWithoutSeparators(texts[9].code).size(), 31) << "the lot first: a known length, its serial after it";
    QStringList codes;
    for (const auto& t : texts) codes << t.code;

    SaleScreen sale;
    sale.f.addProduct(markedProduct(s("MK"), 20));
    sale.references->toldSwitches.add(TillSwitches{.eposEnabled = true});
    sale.settle();
    sale.scanKeys(s("BC-MK"));
    ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<MarkingCodeDialog>() != nullptr; }));
    auto* dialog = sale.sheetContent<MarkingCodeDialog>();
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        dialog->submit(t.sent);
        EXPECT_EQ(dialog->status(), s("adding"));
    }
    // Typed by a scanner that acts as a keyboard (the separator as Ctrl+]), and ended with its Enter.
    ASSERT_TRUE(waitUntil([&] { return dialog->input()->isVisible(); }));
    dialog->input()->setFocus();
    typeScan(dialog->input(), s("]d2\x1D") + serialCode(8) + s("\x1D" "93Zz9Y"));
    QTest::keyClick(dialog->input(), Qt::Key_Return);
    // The prefix and the leading separator are gone from the expected code, while the separator
    // before "93" stays because it marks where the serial ends.
    codes << serialCode(8) + s("\x1D" "93Zz9Y");
    // Not codes, whatever the scanner put in front: the serial's identifier out of place, a sign
    // outside the set, a Cyrillic letter.
    for (const QString& wrong : {s("]d2") + serialCode(9).replace(16, 2, s("22")), s("]d2") + serialCode(9).replace(20, 1, s("#")),
                                 s("]Q3") + serialCode(9).replace(20, 1, s("Ж"))}) {
        // The three texts are one valid code spoilt in one place: index 16 turns the "21" into
        // "22", and index 20, the third character of the serial, becomes "#" or "Ж". Each keeps
        // its length, so length alone can't be what refuses them.
        dialog->submit(wrong);
        EXPECT_EQ(dialog->status(), s("error")) << wrong.toStdString();
    }
    EXPECT_EQ(dialog->codes(), codes);
    // The same code scanned again, another way, takes it back out.
    dialog->submit(s("\x1D") + serialCode(1));
    EXPECT_EQ(dialog->status(), s("removing"));
    // The code goes in once more after its removal, so it now stands last. That is why the order's
    // codes are compared with the list from its second entry on, followed by serialCode(1).
    dialog->submit(serialCode(1));
    click(dialog->confirmButton());
    sale.settle();
    ASSERT_EQ(sale.state().order.items.size(), 1u);
    ASSERT_TRUE(sale.state().order.items[0].markingCodes.has_value());
    const std::vector<QString>& kept = *sale.state().order.items[0].markingCodes;
    EXPECT_EQ(QStringList(kept.begin(), kept.end()), QStringList(codes.mid(1)) << serialCode(1));

    // A return: a line without sold codes takes the codes that carry its product number, a line
    // with sold codes takes those codes back as they were sold.
    OrderItemEntity unrecorded;
    unrecorded.product.id = s("MK");
    unrecorded.product.isMarked = true;
    // The barcode has 13 digits and the codes carry 14, the same number with a zero in front, so
    // matching a code to this line has to allow for the padding.
    unrecorded.product.barcode = s("4780123456789");
    unrecorded.measurementValue = Num(20);
    // The second line differs from the first in its id and its sold codes alone. The shared
    // barcode means that the product number can't decide there; the list of sold codes has to.
    OrderItemEntity recorded = unrecorded;
    recorded.product.id = s("MK2");
    // Sold: two codes of the long serial, one that keeps its boundaries, and one stored without
    // them before they were kept.
    const QString soldWithFields = s("0104780123456789" "21AB'123\x1D" "93Ab1C");
    const QString storedWithout = s("0104780123456789" "21LEG4567" "93Xy1Z");
    recorded.markingCodes = std::vector<QString>{serialCode(20), serialCode(21), soldWithFields, storedWithout};
    std::optional<std::map<QString, std::vector<QString>>> returned;
    bool done = false;
    // The coroutine reads its captures through the closure, so collect has to stay a named local
    // until done is set; a temporary lambda would be gone after the first suspension.
    auto collect = [&]() -> QCoro::Task<> {
        auto step = collectReturnMarkingCodes(sale.page, true, {unrecorded, recorded});
        returned = co_await std::move(step);
        done = true;
    };
    // Started without being awaited, so the test body can go on and work the dialogs the coroutine
    // is waiting for.
    startDetached(collect(), s("test: collect the returned codes"));
    // Looks for a visible dialog that has no codes yet. The first one may still be on screen when
    // the second is due, but it holds codes by then and can't be taken for it. Gives null when
    // none appears in time, which the callers assert on.
    const auto openDialog = [&]() -> MarkingCodeDialog* {
        MarkingCodeDialog* open = nullptr;
        waitUntil([&] {
            for (auto* w : sale.window->findChildren<QWidget*>())
                if (auto* d = dynamic_cast<MarkingCodeDialog*>(w); d && d->codes().isEmpty() && d->isVisible()) open = d;
            return open != nullptr;
        });
        return open;
    };
    MarkingCodeDialog* first = openDialog();
    ASSERT_NE(first, nullptr);
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        first->submit(t.sent);
        EXPECT_EQ(first->status(), s("adding"));
    }
    first->submit(s("]d2") + s("0104780000000001215Abc'dEf+Gh01"));  // another product's number
    EXPECT_EQ(first->status(), s("not_found"));
    // Here the serial and the field after it run together without a separator. The whole is 30
    // characters, one fewer than a code with a 13-character serial, so there is nothing to tell
    // where the serial stops.
    first->submit(s("0104780123456789" "21XY'45693Ab1C"));  // a serial that no known length ends
    EXPECT_EQ(first->status(), s("not_found"));
    click(first->confirmButton());
    MarkingCodeDialog* second = openDialog();
    ASSERT_NE(second, nullptr);
    second->submit(s("]d2\x1D") + serialCode(21));
    EXPECT_EQ(second->status(), s("adding"));
    // The code is well formed and has the right product number, which would be enough for the
    // first dialog. This line has sold codes, so it must be refused for not being among them.
    second->submit(s("]d2") + serialCode(22));  // not sold on this line
    EXPECT_EQ(second->status(), s("not_found"));
    second->submit(s("]d2\x1D" "0104780123456789" "21AB'1239\x1D" "3Ab1C"));  // the sold serial ends earlier
    EXPECT_EQ(second->status(), s("not_found"));
    // The same sold code as in soldWithFields, sent with the separator's picture in place of the
    // character; it has to match and come back with the real separator.
    second->submit(s("]d2\x1D" "0104780123456789" "21AB'123\u241D" "93Ab1C"));
    EXPECT_EQ(second->status(), s("adding"));
    // Scanned with a separator, though the sold code was stored without one. It must still match,
    // and what is returned is the stored text, as the last check shows.
    second->submit(s("]d2\x1D" "0104780123456789" "21LEG4567\x1D" "93Xy1Z"));
    EXPECT_EQ(second->status(), s("adding"));
    click(second->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(returned.has_value());
    std::vector<QString> expected;
    for (const auto& t : texts) expected.push_back(t.code);
    EXPECT_EQ((*returned)[s("MK")], expected);
    // serialCode(20) was sold too but is not scanned, so it must be missing from the answer: the
    // dialog returns what was taken back, not the line's whole list.
    EXPECT_EQ((*returned)[s("MK2")], (std::vector<QString>{serialCode(21), soldWithFields, storedWithout}))
        << "as they were sold";
}

TEST(SalePageSearch, theResultsAreWalkedWithTheArrowsAndEnterTakesTheRow) {
    SaleScreen sale;
    for (int i = 0; i < 3; ++i) sale.addProduct(QStringLiteral("K%1").arg(i).toLatin1().constData());
    sale.page->searchField()->setFocus();
    QTest::keyClicks(sale.page->searchField(), s("Product K"));
    ASSERT_TRUE(waitUntil([&] { return sale.page->searchOverlay() != nullptr; }));
    auto* overlay = sale.page->searchOverlay();
    ASSERT_TRUE(waitUntil([&] { return overlay->results().products().size() == 3; }));
    // hasFocus() is true just in the active window, so without this the focus checks below could
    // fail even though the arrows work.
    sale.activate();
    overlay->field()->setFocus();
    QTest::keyClick(overlay->field(), Qt::Key_Down);
    EXPECT_TRUE(overlay->list()->hasFocus());
    EXPECT_EQ(overlay->list()->currentIndex().row(), 0);
    QTest::keyClick(overlay->list(), Qt::Key_Down);
    EXPECT_EQ(overlay->list()->currentIndex().row(), 1);
    // Two steps up from row 1: the first lands on row 0, the second leaves the list.
    QTest::keyClick(overlay->list(), Qt::Key_Up);
    QTest::keyClick(overlay->list(), Qt::Key_Up);  // past the first row: back to the field
    EXPECT_TRUE(overlay->field()->hasFocus());
    QTest::keyClick(overlay->field(), Qt::Key_Down);
    QTest::keyClick(overlay->list(), Qt::Key_Down);
    // Read before Enter, because the overlay closes with the choice and its results can't be asked
    // afterwards. Down from the field and Down again must have reached row 1, the product noted
    // here.
    const QString chosen = overlay->results().products().at(1).id.value_or(QString());
    QTest::keyClick(overlay->list(), Qt::Key_Return);
    sale.settle();
    EXPECT_EQ(sale.page->searchOverlay(), nullptr);
    EXPECT_EQ(sale.quantity(chosen), 1);
}

// The payment screen's answer decides what the sale page does next: a completed payment prints
// the receipt and starts the next sale; leaving the screen, or a payment that failed (said over
// the page), keeps the order in the cart.
TEST(SalePagePay, aCompletedPaymentPrintsAndStartsTheNextSaleALeftOneKeepsTheCart) {
    struct Case {
        const char* name;
        PaymentOutcome outcome;
        bool nextSale;
    };
    for (const Case& c : {Case{"completed", PaymentOutcome::paid(), true}, Case{"left", PaymentOutcome::cancelled(), false},
                          Case{"failed", PaymentOutcome::failed(s("the fiscal module is off")), false}}) {
        SCOPED_TRACE(c.name);
        int opened = 0;
        NewSalePage::Options options;
        // Stands in for the payment screen and answers at once with the case's outcome. It holds
        // references to opened and the case, both declared before the screen and so still alive
        // when the screen is destroyed.
        options.openPayment = [&](QWidget*, SaleHandOver, TillSaleContext) -> QCoro::Task<PaymentOutcome> {
            ++opened;
            co_return c.outcome;
        };
        SaleScreen sale(std::move(options));
        sale.addProduct("P1", 100, 10);
        sale.scanKeys(s("BC-P1"));
        const QString paid = sale.state().order.orderId.value_or(QString());
        ASSERT_FALSE(paid.isEmpty());
        click(sale.page->payButton());
        ASSERT_TRUE(waitUntil([&] { return opened == 1; }));
        if (c.nextSale) {
            // The new order's id must differ from the paid one; an empty cart alone could also be
            // the same order with its lines removed. The single receipt must be for the paid
            // order.
            ASSERT_TRUE(waitUntil([&] { return sale.state().order.orderId && *sale.state().order.orderId != paid; }, 20000));
            EXPECT_TRUE(sale.state().order.items.empty());
            EXPECT_EQ(sale.receipts(), std::vector<QString>{paid});
        } else {
            sale.settle();
            EXPECT_EQ(sale.state().order.orderId, paid);
            EXPECT_EQ(sale.quantity(s("P1")), 1);
            EXPECT_TRUE(sale.receipts().empty());
            // The notice may come after the page has settled, so it is waited for. An outcome
            // without a message has nothing to show and skips this.
            if (!c.outcome.message.isEmpty()) EXPECT_TRUE(waitUntil([&] { return sale.flashed(c.outcome.message); }));
        }
    }
}

// In "ask" print mode a scanner's code sent while "print the receipt?" stands answers nothing (its
// Enter is no "yes"): it is held, as codes scanned while the next sale is made are, and scanned
// into that sale. The cashier's own Enter still prints.
TEST(SalePagePay, codesScannedWhileThePrintQuestionStandsGoToTheNextSaleAndTheirEnterAnswersNothing) {
    NewSalePage::Options options;
    options.openPayment = [](QWidget*, SaleHandOver, TillSaleContext) -> QCoro::Task<PaymentOutcome> {
        co_return PaymentOutcome::paid();
    };
    SaleScreen sale(std::move(options));
    sale.printing.settings.mode = ReceiptPrintMode::ask;
    sale.addProduct("P1", 100, 10);
    sale.addProduct("P2", 50, 10);
    sale.scanKeys(s("BC-P1"));
    const QString paid = sale.state().order.orderId.value_or(QString());
    ASSERT_FALSE(paid.isEmpty());
    click(sale.page->payButton());
    ASSERT_TRUE(waitUntil([] { return shownPrintQuestion() != nullptr; }, 20000));
    QWidget* window = shownPrintQuestion()->window();
    // Waits until the confirm button has the focus, the hardest case: from here a scanner's Enter
    // would press "yes" if nothing held it back.
    ASSERT_TRUE(waitUntil([&] { return window->focusWidget() == shownPrintQuestion()->confirmButton(); }));
    // The same code twice, each ended with Enter: both have to be kept, so a page that remembered
    // just the last one would end with a quantity of 1 instead of 2.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClicks(window->focusWidget(), s("BC-P2"));
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    }
    sale.settle();
    ASSERT_NE(shownPrintQuestion(), nullptr) << "the scanner's Enter answered the question";
    EXPECT_TRUE(sale.receipts().empty());
    // This Enter comes by itself after everything has settled, with no code characters before it,
    // and that is what makes it an answer. The same key on the same widget was held back a moment
    // ago.
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);  // the cashier's
    // All the conditions are tested in one wait, since the receipt, the new order and the held
    // codes need not arrive together. The id is checked for presence before it is dereferenced.
    ASSERT_TRUE(waitUntil([&] {
        return sale.receipts().size() == 1 && sale.state().order.orderId && *sale.state().order.orderId != paid &&
               sale.quantity(s("P2")) == 2;
    }, 20000)) << "a code scanned during the question was lost";
    sale.settle();
    EXPECT_EQ(sale.receipts(), std::vector<QString>{paid});
    EXPECT_EQ(sale.quantity(s("P1")), 0);
    EXPECT_EQ(sale.quantity(s("P2")), 2);
}

// A section draws only when what it shows changed: a scan changes the cart and the sums, not the
// customer block nor the hot-key bar (which draws once).
TEST(SalePageSections, aScanRedrawsOnlyTheSectionsItsSliceChanges) {
    SaleScreen sale;
    sale.addProduct("P1");
    // Pairs a section with a way to read its draw count now; the counts are taken once before the
    // scan and again after it. The functions refer to the local screen, so they are good within
    // this test.
    struct Drawn {
        const char* name;
        std::function<int()> count;
        bool redrawn;
    };
    const Drawn sections[] = {
        {"cart", [&] { return sale.page->cartSection()->renderCount(); }, true},
        {"totals", [&] { return sale.page->totalsSection()->renderCount(); }, true},
        {"customer", [&] { return sale.page->customerSection()->renderCount(); }, false},
        {"hot keys", [&] { return sale.page->hotkeySection()->renderCount(); }, false},
    };
    std::vector<int> before;
    for (const auto& d : sections) before.push_back(d.count());
    sale.scanKeys(s("BC-P1"));
    ASSERT_EQ(sale.quantity(s("P1")), 1);
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        SCOPED_TRACE(sections[i].name);
        EXPECT_GE(before[i], 1);  // each drew the sale once it was shown
        // A changed section may draw more than once, so it is checked for having grown, while the
        // others must keep their exact count.
        if (sections[i].redrawn)
            EXPECT_GT(sections[i].count(), before[i]);
        else
            EXPECT_EQ(sections[i].count(), before[i]);
    }
    EXPECT_EQ(sale.page->hotkeySection()->renderCount(), 1);
}

// The search list opens over the whole search box: a product's whole name and its code and
// barcode fit their row, at both window sizes.
TEST(SalePageSearch, theListIsAsWideAsTheSearchBoxAndShowsWholeNamesAndCodes) {
    for (const QSize size : {smallWindow, largeWindow}) {
        SCOPED_TRACE(size.width());
        SaleScreen sale;
        sale.window->resize(size);
        const ProductSnapshot base = saleProduct(s("P1"), 4500, 193);
        ProductTableData row = base.product();
        row.name = s("Хлеб Тандыр Хлебозавод 1 250 г");
        row.sku = s("DM-0042");
        row.barcode = s("4782000000421");
        sale.f.addProduct(ProductSnapshot(row, {}, base.shopStocks(), base.shopPrices()));
        sale.activate();
        sale.page->searchField()->setFocus();
        // QTest::keyClicks turns each character into Latin-1, which has no Cyrillic letters, so
        // this query goes through a helper instead.
        typeKeys(sale.page->searchField(), s("Хлеб"));
        ProductSearchOverlay* overlay = nullptr;
        // The pointer is fetched again at every poll and left set by the last one, so the code
        // below can use it once products have arrived.
        ASSERT_TRUE(waitUntil([&] { return (overlay = sale.page->searchOverlay()) != nullptr && !overlay->results().products().empty(); }));
        // The condition can't come true, so this simply lets its limit of 50 run out and gives the
        // list time to be laid out before its widths are read.
        waitUntil([] { return false; }, 50);
        // The line edit is narrower than the box drawn around it, so the walk goes up to the
        // shared text field, whose width the list has to match at least.
        QWidget* box = sale.page->searchField();
        while (box && !dynamic_cast<CustomTextField*>(box)) box = box->parentWidget();
        ASSERT_NE(box, nullptr);
        auto* panel = overlay->findChild<QWidget*>(s("ProductSearchPanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_GE(panel->width(), box->width()) << "the list is narrower than the search box";
        // The row's text column: the row less its insets and the price column.
        const int room = overlay->list()->viewport()->width() - 32 - 180 - 16;
        QFont name = overlay->list()->font();
        name.setPixelSize(15);
        name.setWeight(QFont::DemiBold);
        // The text is measured whole in the list's font at the row's size and weight, and would be
        // cut if wider than room. That is the viewport less 228: a viewport of 600 leaves 372 for
        // the name.
        EXPECT_LE(QFontMetrics(name).horizontalAdvance(*row.name), room) << "the name is cut";
        QFont code = overlay->list()->font();
        code.setPixelSize(13);
        code.setWeight(QFont::Medium);
        EXPECT_LE(QFontMetrics(code).horizontalAdvance(s("DM-0042 / 4782000000421")), room) << "the code is cut";
    }
}
