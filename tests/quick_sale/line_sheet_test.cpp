/*
 * Checks number entry in the quick sale from the bare text edit up to the sheet that changes a
 * cart line. thousandsEdit is tested as a plain function, QuickSaleUnitField through real key
 * events, and CartLineSheet over a whole page or a bare window. In the page tests products are
 * added first, then the page is opened, openFor brings up the sheet, and APPLY sends its result to
 * the cart; settle() has to run before that result is read. The language is shared by the process,
 * so tests that change it set it back to English.
 */
#include <QDialog>
#include <QTest>

#include "core/async/detached.h"
#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/confirm_sheets.h"
#include "features/quick_sale/presentation/quick_sale_number_input.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "quick_sale_page_fixture.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/markup_names.h"
#include "support/window_sizes.h"

namespace marvo::test::line_sheet_test {
namespace {

// An edit of a number field groups a plain number and never makes a text into another number:
// what is not one stays as typed, for the sheet to refuse and say why. The whole part is grouped
// from its digits as typed, never through a 64-bit integer (past 19 digits one wraps to
// -9 223 372 036 854 775 808, and a whole part it cannot hold was lost before the point).
TEST(QuickSaleNumberInput, editsGroupAPlainNumberAndLeaveAnythingElseAsTyped) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        const char* what;
        // The field's text on either side of one edit; the caret below is its position in the
        // after text.
        QString before, after;
        int caret;
        bool decimals, negative;
        // The expected text after regrouping. A sign takes a place in the groups: "-1234" splits
        // into "-1" and "234", while "-123" leaves the sign as a group of its own, "- 123".
        QString text;
    };
    const std::vector<Case> cases{
        {"a comma types the language's separator", "12", "12,", 3, true, true, "12."},
        {"the whole part is grouped", "", "1234.5", 6, true, true, "1 234.5"},
        {"leading zeros go", "0", "05", 2, true, true, "5"},
        {"a sign counts in the grouping", "", "-1234", 5, false, true, "-1 234"},
        {"even before three digits", "", "-123", 4, false, true, "- 123"},
        {"a lone sign stays as typed", "", "-", 1, false, true, "-"},
        {"emptied", "5", "", 0, true, true, ""},
        {"19 digits stay themselves", "", "9223372036854775808", 19, true, true, "9 223 372 036 854 775 808"},
        {"20 digits stay themselves", "", "99999999999999999999", 20, true, true, "99 999 999 999 999 999 999"},
        {"20 digits keep their whole part before the point", "99 999 999 999 999 999 999.", "99 999 999 999 999 999 999.5",
         28, true, true, "99 999 999 999 999 999 999.5"},
        {"a second separator stays as typed", "12.5", "12.5,", 5, true, true, "12.5,"},
        {"a pasted 1.2.3 stays", "", "1.2.3", 5, true, true, "1.2.3"},
        {"a point where only whole units count stays", "12", "12.", 3, false, true, "12."},
        {"a sign the field takes none of stays", "", "-15", 3, true, false, "-15"},
        {"a letter and the digits after it stay", "1 000", "1 000a0", 7, false, true, "1 000a0"},
        {"an exponent stays", "", "1e308", 5, true, true, "1e308"},
    };
    for (const auto& c : cases) EXPECT_EQ(thousandsEdit(c.before, c.after, c.caret, c.decimals, c.negative).text, c.text) << c.what;
    // One space is inserted ahead of the caret, so position 6 becomes 7, still the end of the
    // text.
    EXPECT_EQ(thousandsEdit("", "1234.5", 6, true).caret, 7) << "the caret stays after the digit typed last";
    // The caret follows digits, not characters: four digits (1, 2, 3, 5) stand before it.
    // Regrouping gives "12 354", where the fourth digit also ends at position 5.
    EXPECT_EQ(thousandsEdit("1 234", "1 2354", 5, true).caret, 5) << "a digit typed in the middle keeps the caret after it";
    // In Russian (and Uzbek) the separator of a number is written as a comma, whichever was typed.
    Localization::initialize(QStringLiteral("ru"));
    EXPECT_EQ(thousandsEdit("", "1234.5", 6, true).text, QStringLiteral("1 234,5"));
    EXPECT_EQ(thousandsEdit("12", "12.", 3, false).text, QStringLiteral("12,")) << "refused, its separator the language's";
    EXPECT_EQ(thousandsEdit("12,5", "12,5.", 5, true).text, QStringLiteral("12,5.")) << "a second one as typed";
    Localization::initialize(QStringLiteral("en"));
}

TEST(QuickSaleNumberInput, theCaretAndTheSelectionStayBeforeTheUnit) {
    QWidget window;
    // Parented to the window, which deletes it.
    auto* field = new QuickSaleUnitField(false, &window);
    window.resize(400, 100);
    field->resize(300, 60);
    // Shown and focused before any key is sent, so that the field handles the keys as it would in
    // use.
    window.show();
    field->setFocus();
    field->setUnit(QStringLiteral("кг"));
    field->setNumber(QStringLiteral("1 500"));
    EXPECT_EQ(field->text(), QStringLiteral("1 500 кг"));
    // Asks for position 8, behind the unit, and is brought back to 5, the end of "1 500".
    field->setCursorPosition(static_cast<int>(field->text().size()));
    EXPECT_EQ(field->cursorPosition(), 5);
    QTest::keyClick(field, Qt::Key_End);
    EXPECT_EQ(field->cursorPosition(), 5);
    // Select-all stops at the number too; with the unit selected, the next digit would overwrite
    // it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("1 500"));
    // Drops the selection, since the 0 would otherwise replace the whole number instead of
    // extending it to 15 000.
    field->setCursorPosition(5);
    QTest::keyClick(field, Qt::Key_0);
    EXPECT_EQ(field->text(), QStringLiteral("15 000 кг"));
    // number() returns the grouped text without the unit, the part a caller can parse.
    EXPECT_EQ(field->number(), QStringLiteral("15 000"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("150 кг")) << "Backspace takes digits, never the unit";
}

// A product sold by weight to three decimals. The sheet offers the sum switch for it, which the
// first sheet test relies on.
SaleProductEntity weighed(const char* id, double stock, double price) {
    SaleProductEntity p = goods(QString::fromLatin1(id), stock, price);
    SaleMeasurementUnitEntity kg;
    kg.shortName = QStringLiteral("кг");
    kg.precision = QStringLiteral("0.001");
    p.measurementUnit = kg;
    return p;
}

// Counted in whole units: the precision of 1 leaves no room for decimals.
SaleProductEntity pieces(const char* id, double stock, double price) {
    SaleProductEntity p = goods(QString::fromLatin1(id), stock, price);
    SaleMeasurementUnitEntity pcs;
    pcs.shortName = QStringLiteral("шт");
    pcs.precision = QStringLiteral("1");
    p.measurementUnit = pcs;
    return p;
}

// A quick sale page whose user may give manual discounts. The constructor stops short of opening
// the page, so a test can still add products and then calls t.open() itself.
struct Session {
    QuickSalePageWorld t;
    Session() {
        // The page's host and the cart world share one settings store, so both see the same stored
        // choices.
        t.host.settings = t.w.settings.get();
        PermissionEntity manual;
        manual.isActive = true;
        t.w.open();
        // Rights are sent once the world is open and before the page is, so the page starts with
        // the discount right in place.
        t.w.live.rights.add(std::map<QString, PermissionEntity>{{QStringLiteral("manual-discount"), manual}});
    }
    // Opens the sheet as a cashier would. The selection has to settle before Enter, which acts on
    // the line selected at that moment. Callers check the result for null before using it.
    CartLineSheet* openFor(const QString& lineId) {
        t.w.lines->add(GrocerySelectLineEvent{lineId});
        t.settle();
        t.search().setFocus();
        t.press(Qt::Key_Return);  // Enter on an empty search opens the selected line
        return sheetOver<CartLineSheet>(*t.window);
    }
};

// The keypad, the sum mode and a discount chip reach the line through APPLY.
TEST(QuickSaleLineSheet, keypadSumAndDiscountChipReachTheLine) {
    Session s;
    s.t.w.addProduct(pieces("bread", 10, 4000), 2);
    s.t.w.addProduct(weighed("cheese", 5, 1000));
    s.t.open();

    CartLineSheet* sheet = s.openFor(QStringLiteral("bread"));
    ASSERT_NE(sheet, nullptr);
    // Erases the old count first; a digit typed after it would be appended.
    tap(sheet->keypad()->key(QStringLiteral("delete")));
    tap(sheet->keypad()->key(QStringLiteral("4")));
    EXPECT_EQ(sheet->countField()->text(), QStringLiteral("4 шт"));
    sheet->chooseTab(InputFieldTab::discount);
    s.t.settle();
    // front() on an empty list is undefined, so the test stops here if the discount tab has no
    // chips.
    ASSERT_FALSE(sheet->discountChips().isEmpty());
    tap(sheet->discountChips().front());  // 15 %
    tap(sheet->applyButton());
    s.t.settle();
    // Looked up after settling, once the applied edit is in the cart. The index is dereferenced
    // unchecked, so the line has to be there still.
    const auto* bread = &s.t.w.active().items[*s.t.w.active().lineIndexOf(QStringLiteral("bread"))];
    EXPECT_DOUBLE_EQ(valueOf(bread->measurementValue), 4);
    EXPECT_DOUBLE_EQ(valueOf(bread->discountPercent), 15);

    sheet = s.openFor(QStringLiteral("cheese"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->sumSwitch()->isVisible());
    // One widget holds both modes, side by side. Three quarters of its width lands in the right
    // half, which is the sum.
    QTest::mouseClick(sheet->sumSwitch(), Qt::LeftButton, {}, QPoint(sheet->sumSwitch()->width() * 3 / 4, sheet->sumSwitch()->height() / 2));
    s.t.settle();
    // Stops the test if the mode did not change: the loop below deletes until the sum text is
    // empty, and the digits after it are meant as money, not as a quantity.
    ASSERT_EQ(sheet->editor().state().inputMode, GroceryCountInputMode::sum);
    while (!sheet->editor().state().sumText.isEmpty()) tap(sheet->keypad()->key(QStringLiteral("delete")));
    for (const char* key : {"3", "0", "0", "0"}) tap(sheet->keypad()->key(QString::fromLatin1(key)));
    EXPECT_EQ(sheet->countField()->number(), QStringLiteral("3 000"));
    tap(sheet->applyButton());
    s.t.settle();
    // 3 000 at a price of 1 000 gives 3. The quantity comes from a division, hence the tolerance.
    EXPECT_NEAR(quantityOf(s.t.w.active(), "cheese"), 3, 1e-9);
}

// Backspace and arrows inside the open sheet are the sheet's: no delete question, no line gone.
TEST(QuickSaleLineSheet, keysInsideTheOpenSheetLeaveTheCartAlone) {
    Session s;
    s.t.w.addProduct(pieces("bread", 10, 4000), 3);
    // A second line gives the arrows somewhere to move the selection to.
    s.t.w.addProduct(pieces("milk", 10, 9000));
    s.t.open();
    CartLineSheet* sheet = s.openFor(QStringLiteral("bread"));
    ASSERT_NE(sheet, nullptr);
    const int selected = s.t.w.state().selectedItemIndex;
    sheet->countField()->setFocus();
    for (int key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Down, Qt::Key_Up}) {
        // Sent to whatever holds the focus now, as a real key would be, because an earlier key may
        // have moved it.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        s.t.keyStream.add(key);  // as if the main window had heard it too
        s.t.settle();
    }
    EXPECT_EQ(s.t.w.active().items.size(), 2U);
    EXPECT_EQ(s.t.w.state().selectedItemIndex, selected);
    // The line sheet is itself a dialog and still open, so the search is for a confirmation inside
    // the dialogs rather than for no dialog.
    for (auto* d : dialogsOver(*s.t.window)) EXPECT_TRUE(d->findChildren<QuickSaleConfirmSheet*>().isEmpty());
    tap(sheet->applyButton());
    s.t.settle();
    EXPECT_TRUE(dialogsOver(*s.t.window).isEmpty());
}

// A return line's sheet offers the quantity only, and never asks more back than was sold.
TEST(QuickSaleLineSheet, aReturnLineTakesAtMostWhatWasSold) {
    Session s;
    CartLineSheet::Params p;
    // The stock is 0, so the 2 allowed below can only come from what was sold.
    p.line = grocery_stock::toCartLine(pieces("kefir", 0, 11000), 0, 0, false);
    p.line.returnedMeasurementValue = Num(2);
    p.line.availableMeasurementValue = Num(2);
    p.line.price = Num(11000);
    p.availableCount = 2;
    // Permission is granted on purpose: the missing tab switch is then due to the return line, not
    // to a missing right.
    p.manualDiscount = true;
    p.settings = s.t.w.settings.get();
    QWidget window;
    window.resize(smallWindow);
    window.show();
    // Shared between the test and the detached coroutine, so the place for the answer lasts as
    // long as either needs it.
    auto answer = std::make_shared<std::optional<CartLineSheetAnswer>>();
    // The lambda captures nothing and takes its data by value. Captures would die with the
    // temporary lambda while the coroutine is still suspended; parameters are copied into its
    // frame.
    startDetached([](QWidget* over, CartLineSheet::Params params, std::shared_ptr<std::optional<CartLineSheetAnswer>> out) -> QCoro::Task<> {
        auto shown = openCartLineSheet(over, std::move(params));
        *out = co_await std::move(shown);
    }(&window, p, answer), QStringLiteral("return sheet"));
    CartLineSheet* sheet = sheetOver<CartLineSheet>(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tabSwitch(), nullptr) << "a return line edits its quantity only";
    // One step up from 2 would be 3, more than was sold, so the quantity has to stay.
    tap(sheet->plusButton());
    tap(sheet->applyButton());
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
    // The first star opens the shared pointer, the second the optional. get_if gives null if the
    // sheet answered with another kind of result.
    const auto* r = std::get_if<ProductSheetResponse>(&**answer);
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->quantity, 2);
}

// The product's name and codes as the back office gave them: drawn as typed as the line sheet's
// title (the cart paints its lines as text already).
TEST(QuickSaleLineSheet, theSheetShowsTheProductsNameAsTyped) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    // Restores the style and the language on every way out, including an ASSERT that returns
    // early. Declared ahead of the sessions, it runs after their windows are gone.
    struct Reset {
        ~Reset() {
            qApp->setStyleSheet(QString());
            Localization::initialize(QStringLiteral("en"));
        }
    } reset;
    const QString name = markupName(0, QStringLiteral("Mozzarella"));
    const QString sku = markupName(4, QStringLiteral("MZ-1"));
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        // Set before the Session is built, so the page and the sheet are created in this language.
        Localization::initialize(QString::fromLatin1(locale));
        Session s;
        SaleProductEntity cheese = weighed("cheese", 5, 96000);
        cheese.name = name;
        cheese.sku = sku;
        s.t.w.addProduct(cheese);
        s.t.open();
        CartLineSheet* sheet = s.openFor(QStringLiteral("cheese"));
        ASSERT_NE(sheet, nullptr);
        const QStringList problems = markupProblems(*sheet, {name, sku});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        expectReadableAtBothSizes(*s.t.window, QStringLiteral("quick_sale_line_sheet_markup_") + QString::fromLatin1(locale));
        // Closes the sheet and lets the page handle that while the Session still exists; the next
        // language then starts with a new one.
        for (auto* d : dialogsOver(*s.t.window)) d->reject();
        s.t.settle();
    }
}

}  // namespace
}  // namespace marvo::test::line_sheet_test
