// The quick sale's number fields typed with the table of texts an amount or quantity field meets:
// the line sheet's count, discount and free price, and the cheque's discount. Each takes the
// number typed or refuses the text and says why, never some other number.
#include <QTest>

#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/quick_sale_number_input.h"
#include "quick_sale_page_fixture.h"
#include "core/services/localization/localization.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/number_field_cases.h"

namespace marvo::test::quick_sale_number_fields_test {
namespace {

SaleProductEntity cheese(bool freePrice) {
    SaleProductEntity p = goods(QStringLiteral("cheese"), 5, 1000);
    SaleMeasurementUnitEntity kg;
    kg.shortName = QStringLiteral("кг");
    kg.precision = QStringLiteral("0.001");
    p.measurementUnit = kg;
    p.freePrice = freePrice;
    return p;
}

bool told(QWidget& window, const QString& message) {
    for (auto* bar : window.findChildren<AppFlashBar*>())
        if (bar->message() == message) return true;
    return false;
}

// One line of cheese on a cheque, the sale allowed below the stock (so that the stock does not cut
// a quantity), and its sheet open.
struct SheetSession {
    QuickSalePageWorld t;
    CartLineSheet* sheet = nullptr;
    explicit SheetSession(bool freePrice) {
        Localization::initialize(QStringLiteral("en"));
        t.host.settings = t.w.settings.get();
        t.w.open();
        t.w.set(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));
        PermissionEntity manual;
        manual.isActive = true;
        t.w.live.rights.add(std::map<QString, PermissionEntity>{{QStringLiteral("manual-discount"), manual}});
        t.w.addProduct(cheese(freePrice));
        t.open();
        t.w.lines->add(GrocerySelectLineEvent{QStringLiteral("cheese")});
        t.settle();
        t.search().setFocus();
        t.press(Qt::Key_Return);  // Enter on an empty search opens the selected line
        sheet = sheetOver<CartLineSheet>(*t.window);
    }
    [[nodiscard]] const SaleOrderItemEntity& line() const {
        return t.w.active().items[*t.w.active().lineIndexOf(QStringLiteral("cheese"))];
    }
    // Types into the field of `tab` as the cashier does.
    void type(InputFieldTab tab, const QString& text) {
        sheet->chooseTab(tab);
        t.settle();
        QLineEdit* field = tab == InputFieldTab::count      ? static_cast<QLineEdit*>(sheet->countField())
                           : tab == InputFieldTab::discount ? sheet->discountField()
                                                            : sheet->freePriceField();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        t.settle();
    }
    void apply() {
        QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
        t.settle();
    }
    [[nodiscard]] bool sheetOpen() { return sheetOver<CartLineSheet>(*t.window) != nullptr; }
};

// The count turned 19 and 20 typed digits into -9 223 372 036 854 775 808 and
// "99999999999999999999.5" into ".5"; a letter, a minus or an exponent was dropped with the digits
// after it kept; the free price took 9.2e18 UZS. Now each field takes the number typed, within
// the range of amount fields and from zero, or the sheet says why not, under its fields, and stays
// open with the line as it was. A discount past 100 % is cut to it and said, as before.
TEST(QuickSaleNumberFields, theLineSheetsFieldsTakeTheNumberTypedOrSayWhyNot) {
    struct Field {
        const char* name;
        InputFieldTab tab;
        std::function<double(const SaleOrderItemEntity&)> read;
        std::optional<double> limit;  // a number past it is cut to it, and said
        const char* limitMessage = nullptr;
    };
    const std::vector<Field> fields{
        {"count", InputFieldTab::count, [](const SaleOrderItemEntity& l) { return valueOf(l.measurementValue); }},
        {"discount", InputFieldTab::discount, [](const SaleOrderItemEntity& l) { return valueOf(l.discountPercent); }, 100.0,
         "GROCERY_DISCOUNT_MAX_PERCENT"},
        {"free price", InputFieldTab::freePrice, [](const SaleOrderItemEntity& l) { return valueOf(l.freePriceValue); }},
    };
    for (const auto& field : fields) {
        for (const auto& c : numberFieldCases()) {
            SCOPED_TRACE(std::string(field.name) + ": " + c.name);
            SheetSession s(field.tab == InputFieldTab::freePrice);
            ASSERT_NE(s.sheet, nullptr);
            const double before = field.read(s.line());
            s.type(field.tab, c.text);
            const bool cutSaid = field.limitMessage && told(*s.t.window, l10n(field.limitMessage));
            const QString refusal = refusalTextFrom(c, 0);
            const bool refusedInSheet = s.sheet->refusalLine()->isVisible() && s.sheet->refusalLine()->text() == refusal;
            s.apply();
            const auto taken = takenFrom(c, 0);
            if (taken && (!field.limit || *taken <= *field.limit)) {
                EXPECT_FALSE(s.sheetOpen());
                EXPECT_DOUBLE_EQ(field.read(s.line()), *taken);
                continue;
            }
            if (taken) {
                // Past the discount's limit as the digits came: cut to it, and said.
                EXPECT_TRUE(cutSaid);
                EXPECT_FALSE(s.sheetOpen());
                EXPECT_DOUBLE_EQ(field.read(s.line()), *field.limit);
                continue;
            }
            if (field.limit && !refusedInSheet) {
                // Digits past the limit were cut as they came, before the text went out of range.
                EXPECT_TRUE(cutSaid);
                EXPECT_LE(field.read(s.line()), *field.limit);
                continue;
            }
            ASSERT_TRUE(s.sheetOpen()) << "nothing is applied";
            EXPECT_TRUE(refusedInSheet) << "the sheet says why";
            EXPECT_DOUBLE_EQ(field.read(s.line()), before);
            EXPECT_EQ(s.sheet->editor().state().refusal()->key, refusalFrom(c, 0));
        }
    }
}

// A count of a product sold in whole units takes no fraction: the point was dropped ("1.5" became 15).
TEST(QuickSaleNumberFields, aPieceCountTakesNoPoint) {
    Localization::initialize(QStringLiteral("en"));
    QuickSalePageWorld t;
    t.host.settings = t.w.settings.get();
    t.w.open();
    SaleProductEntity bread = goods(QStringLiteral("bread"), 100, 4000);
    SaleMeasurementUnitEntity pcs;
    pcs.shortName = QStringLiteral("шт");
    pcs.precision = QStringLiteral("1");
    bread.measurementUnit = pcs;
    t.w.addProduct(bread, 2);
    t.open();
    t.w.lines->add(GrocerySelectLineEvent{QStringLiteral("bread")});
    t.settle();
    t.search().setFocus();
    t.press(Qt::Key_Return);
    auto* sheet = sheetOver<CartLineSheet>(*t.window);
    ASSERT_NE(sheet, nullptr);
    QuickSaleUnitField* count = sheet->countField();
    count->setFocus();
    count->selectAll();
    QTest::keyClick(count, Qt::Key_Backspace);
    QTest::keyClicks(count, QStringLiteral("1.5"));
    t.settle();
    EXPECT_EQ(count->number(), QStringLiteral("1.5"));
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    t.settle();
    ASSERT_NE(sheetOver<CartLineSheet>(*t.window), nullptr);
    EXPECT_EQ(sheet->refusalLine()->text(), l10n("NUMBER_WHOLE_UNITS_ONLY"));
    EXPECT_TRUE(sheet->refusalLine()->isVisible());
    EXPECT_DOUBLE_EQ(quantityOf(t.w.active(), "bread"), 2);
}

// The cheque's discount typed on the page: the number typed is applied (a percentage past 100 is
// cut to 100 as it is typed, and said); any other text stays as typed, is said, and APPLY applies
// nothing of it. It took the digits left once a letter or a minus was dropped.
TEST(QuickSaleNumberFields, theChequeDiscountTakesTheNumberTypedOrSaysWhyNot) {
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        Localization::initialize(QStringLiteral("en"));
        QuickSalePageWorld t;
        t.w.open();
        t.w.addProduct(goods(QStringLiteral("cheese"), 10, 100000), 2);
        t.open();
        t.page->showLeftPage(QuickSaleLeftPage::chequeDiscount);
        t.settle();
        QLineEdit* field = t.page->discountEdit();
        field->setFocus();
        QTest::keyClicks(field, c.text);
        t.settle();
        auto* apply = t.page->findChild<CustomButton*>(QStringLiteral("grocery_discount_apply"));
        ASSERT_NE(apply, nullptr);
        QTest::mouseClick(apply, Qt::LeftButton);
        t.settle();
        const auto taken = takenFrom(c, 0);
        if (taken && *taken <= 100) {
            EXPECT_EQ(t.w.active().discountType, DiscountType::percent);
            EXPECT_DOUBLE_EQ(valueOf(t.w.active().discountValue), *taken);
            continue;
        }
        const QString refusal = refusalTextFrom(c, 0);
        if (taken || !told(*t.window, refusal)) {
            // Past 100 as the digits came: cut to it, and said.
            EXPECT_TRUE(told(*t.window, l10n("GROCERY_DISCOUNT_OVER_100_PERCENT")));
            EXPECT_DOUBLE_EQ(valueOf(t.w.active().discountValue), 100);
            continue;
        }
        EXPECT_EQ(field->text(), c.text) << "as typed";
        EXPECT_EQ(t.w.active().discountType, DiscountType::none);
        EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::chequeDiscount);
    }
}

}  // namespace
}  // namespace marvo::test::quick_sale_number_fields_test
