// The quick sale's number fields typed with the table of texts an amount or quantity field meets:
// the line sheet's count, discount and free price, and the cheque's discount. Each takes the
// number typed or refuses the text and says why, never some other number.
#include <QTest>

#include <map>

#include "features/quick_sale/domain/number_field_text.h"
#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/quick_sale_number_input.h"
#include "quick_sale_page_fixture.h"
#include "core/services/localization/localization.h"
#include "core/utils/extensions/parse_extensions.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/number_field_cases.h"

namespace marvo::test::quick_sale_number_fields_test {
namespace {

SaleProductEntity cheese(bool freePrice, double price = 1000) {
    SaleProductEntity p = goods(QStringLiteral("cheese"), 5, price);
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
    explicit SheetSession(bool freePrice, const char* language = "en", double price = 1000) {
        Localization::initialize(QString::fromLatin1(language));
        t.host.settings = t.w.settings.get();
        t.w.open();
        t.w.set(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));
        PermissionEntity manual;
        manual.isActive = true;
        t.w.live.rights.add(std::map<QString, PermissionEntity>{{QStringLiteral("manual-discount"), manual}});
        t.w.addProduct(cheese(freePrice, price));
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
    [[nodiscard]] QLineEdit* field(InputFieldTab tab) const {
        return tab == InputFieldTab::count      ? static_cast<QLineEdit*>(sheet->countField())
               : tab == InputFieldTab::discount ? sheet->discountField()
                                                : sheet->freePriceField();
    }
    // What the field of `tab` shows of its number (the count without its unit).
    [[nodiscard]] QString shown(InputFieldTab tab) const {
        return tab == InputFieldTab::count ? sheet->countField()->number() : field(tab)->text();
    }
    // Types into the field of `tab` as the cashier does.
    void type(InputFieldTab tab, const QString& text) {
        sheet->chooseTab(tab);
        t.settle();
        QLineEdit* field = this->field(tab);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        t.settle();
    }
    // Taps the sheet's on-screen keys, one after another.
    void tap(const QStringList& keys) {
        for (const QString& key : keys) {
            QTest::mouseClick(sheet->keypad()->key(key), Qt::LeftButton);
            t.settle();
        }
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

// The sheet's count, discount (an amount) and free price typed with the decimal table in Russian,
// Uzbek and English: a comma and a point alike before the fraction, the field showing the
// language's separator and the sheet reading that number; what is no number stays as typed and is
// refused with the one reason of every number field. The sheet begins a lone separator with a
// zero and keeps three decimals (the field showed a fourth it did not hold). It wrote a point in
// every language.
TEST(QuickSaleNumberFields, theLineSheetWritesTheLanguagesSeparatorAndReadsBoth) {
    struct Field {
        const char* name;
        InputFieldTab tab;
        std::function<double(const GroceryLineEditorState&)> held;
        std::function<double(const SaleOrderItemEntity&)> applied;
    };
    const std::vector<Field> fields{
        {"count", InputFieldTab::count, [](const GroceryLineEditorState& e) { return e.appliedQuantity(); },
         [](const SaleOrderItemEntity& l) { return valueOf(l.measurementValue); }},
        {"discount", InputFieldTab::discount, [](const GroceryLineEditorState& e) { return number_field_text::toNum(e.discountText); },
         [](const SaleOrderItemEntity& l) { return valueOf(l.discountPercent); }},
        {"free price", InputFieldTab::freePrice, [](const GroceryLineEditorState& e) { return number_field_text::toNum(e.freePriceText); },
         [](const SaleOrderItemEntity& l) { return valueOf(l.freePriceValue); }},
    };
    // What the sheet makes of a case beyond the table's rule: its own zero and its three decimals.
    const std::map<QString, std::pair<QString, double>> sheetsOwn{
        {QStringLiteral(",5"), {QStringLiteral("0,5"), 0.5}}, {QStringLiteral("12,3456"), {QStringLiteral("12,345"), 12.345}}};
    for (const auto& [language, separator] : decimalLanguages()) {
        for (const auto& field : fields) {
            SheetSession s(field.tab == InputFieldTab::freePrice, language, 100000);
            ASSERT_NE(s.sheet, nullptr);
            if (field.tab == InputFieldTab::discount) s.sheet->editor().changeDiscountType(DiscountType::amount);
            for (const auto& c : decimalCases()) {
                SCOPED_TRACE(std::string(language) + ", " + field.name + ": " + c.typed);
                const QString typed = QString::fromUtf8(c.typed);
                s.type(field.tab, typed);
                const QString shown = s.shown(field.tab);
                const GroceryLineEditorState& held = s.sheet->editor().state();
                if (const auto taken = takenFrom(c, 0)) {
                    const auto own = sheetsOwn.find(typed);
                    const QString expected = own != sheetsOwn.end() ? own->second.first : QString::fromUtf8(c.shown);
                    EXPECT_EQ(shown, QString(expected).replace(QLatin1Char(','), separator));
                    EXPECT_FALSE(s.sheet->refusalLine()->isVisible());
                    // A separator still waiting for its digits leaves the number before it.
                    EXPECT_DOUBLE_EQ(field.held(held), own != sheetsOwn.end() ? own->second.second : *taken);
                    continue;
                }
                EXPECT_EQ(separatorBlind(shown), separatorBlind(typed)) << "as typed: " << shown.toStdString();
                EXPECT_TRUE(s.sheet->refusalLine()->isVisible());
                EXPECT_EQ(s.sheet->refusalLine()->text(), l10n(refusalFrom(c, 0)));
                ASSERT_TRUE(held.refusal());
                EXPECT_EQ(held.refusal()->key, refusalFrom(c, 0));
            }
            // The number shown is the one the line takes.
            SCOPED_TRACE(std::string(language) + ", " + field.name + ": applied");
            s.type(field.tab, QStringLiteral("1 250.5"));
            EXPECT_EQ(s.shown(field.tab), QStringLiteral("1 250") + separator + QStringLiteral("5"));
            s.apply();
            EXPECT_FALSE(s.sheetOpen());
            EXPECT_DOUBLE_EQ(field.applied(s.line()), 1250.5);
        }
    }
}

// The sheet's on-screen decimal key shows and types the language's separator, into the count and
// into its sum, and the figures the sheet computes (the sum of a count, the count of a sum) are
// written with it; what is shown reads back as the number applied.
TEST(QuickSaleNumberFields, theLineSheetsDecimalKeyAndItsFiguresAreInTheLanguage) {
    for (const auto& [language, separator] : decimalLanguages()) {
        SCOPED_TRACE(language);
        const QString sep(separator);
        SheetSession s(false, language, 1001);
        ASSERT_NE(s.sheet, nullptr);
        EXPECT_EQ(s.sheet->keypad()->key(QStringLiteral("."))->text(), sep);
        s.tap({QStringLiteral("delete"), QStringLiteral("1"), QStringLiteral("."), QStringLiteral("5")});
        EXPECT_EQ(s.sheet->countField()->number(), QStringLiteral("1") + sep + QStringLiteral("5"));
        // The sum of 1.5 at 1 001 is computed: 1 501.5.
        s.sheet->editor().toggleCountInputMode(GroceryCountInputMode::sum);
        s.t.settle();
        EXPECT_EQ(s.sheet->countField()->number(), QStringLiteral("1 501") + sep + QStringLiteral("5"));
        // A sum begun with the decimal key, and the count it makes: 2.5 / 1 001, three decimals.
        for (int i = 0; i < 8; ++i) s.tap({QStringLiteral("delete")});
        s.tap({QStringLiteral("."), QStringLiteral("5")});
        EXPECT_EQ(s.sheet->countField()->number(), QStringLiteral("0") + sep + QStringLiteral("5"));
        s.tap({QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("2"), QStringLiteral("."),
               QStringLiteral("5")});
        EXPECT_EQ(s.sheet->countField()->number(), QStringLiteral("2") + sep + QStringLiteral("5"));
        s.sheet->editor().toggleCountInputMode(GroceryCountInputMode::measure);
        s.t.settle();
        EXPECT_EQ(s.sheet->countField()->number(), QStringLiteral("0") + sep + QStringLiteral("002"));
        EXPECT_DOUBLE_EQ(ParseExtensions::readFieldNumber(s.sheet->countField()->number(), 0).value, 0.002) << "reads as it shows";
        s.apply();
        EXPECT_FALSE(s.sheetOpen());
        EXPECT_DOUBLE_EQ(valueOf(s.line().measurementValue), 0.002);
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
