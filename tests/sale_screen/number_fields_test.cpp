// The sale screen's number fields typed with the table of texts an amount or quantity field
// meets: a cart line's quantity, the line discount and the free price of its sheet, and the
// receipt discount. Each takes the number typed or refuses the text and says why, never another
// number made of what is left once a key is dropped.
#include <QTest>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/sale/presentation/widgets/discount_controls.h"
#include "sale_screen_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/number_field_cases.h"

namespace marvo::test::sale_number_fields_test {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

ProductSnapshot weighed(const char* id, double retail, bool freePrice = false) {
    ProductSnapshot p = saleProduct(s(id), retail, 1e9);
    ProductTableData row = p.product();
    row.measurementUnitShortName = s("kg");
    row.measurementUnitPrecision = s("0.001");
    row.freePrice = freePrice;
    return ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices());
}

void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A line's quantity took the digits before the first letter ("12a5" went as 12), a point in a
// count of whole units dropped ("1.5" as 15) and a minus dropped. Now the quantity typed goes to the
// cart; beyond the largest a line takes, each digit too many is refused and said, as ever; any
// other text stays as typed, is said, and the line keeps its quantity.
TEST(SaleNumberFields, aLinesQuantityTakesTheNumberTypedOrSaysWhyNot) {
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        const QString atMost = Localization::text(QStringLiteral("NEW_SALE_QUANTITY_AT_MOST"),
                                                  {{QStringLiteral("value"), FormatNumber::formatNumber(QuantityField::kMaxQuantity)}});
        sale.f.addProduct(weighed("P1", 100));
        sale.scanKeys(s("BC-P1"));
        sale.activate();
        auto* edit = sale.page->cartLines().at(0)->quantityField()->edit();
        typeInto(edit, c.text);
        QTest::keyClick(edit, Qt::Key_Return);
        sale.settle();
        const auto taken = takenFrom(c, 0);
        if (taken && *taken <= QuantityField::kMaxQuantity) {
            ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == *taken; })) << sale.quantity(s("P1"));
            continue;
        }
        const QString refusal = refusalTextFrom(c, 0);
        if (!sale.flashed(refusal)) {
            // Plain digits past the largest quantity: refused digit by digit, and said.
            EXPECT_TRUE(sale.flashed(atMost));
            EXPECT_LE(sale.quantity(s("P1")), QuantityField::kMaxQuantity);
            continue;
        }
        EXPECT_EQ(edit->text(), c.text) << "as typed";
        EXPECT_EQ(sale.quantity(s("P1")), 1.0) << "the line keeps its quantity";
    }
    SaleScreen sale;
    sale.addProduct("P1", 100, 100);  // counted in whole units
    sale.scanKeys(s("BC-P1"));
    sale.activate();
    auto* edit = sale.page->cartLines().at(0)->quantityField()->edit();
    typeInto(edit, s("1.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    sale.settle();
    EXPECT_TRUE(sale.flashed(l10n("NUMBER_WHOLE_UNITS_ONLY")));
    EXPECT_EQ(sale.quantity(s("P1")), 1.0);
}

// The line discount (its sheet's field, Apply) and the receipt discount (leaving the field): the
// number typed is the discount; a percentage past 100 is cut to it and said; a minus is the
// limit's refusal, as before; any other text is said and applies nothing. A free price takes the
// number typed above zero. They took the digits left once a letter or an exponent was dropped,
// or read nothing and applied the discount typed before.
TEST(SaleNumberFields, theDiscountsAndTheFreePriceTakeTheNumberTypedOrSayWhyNot) {
    enum class Field { line, receipt, freePrice };
    for (const Field field : {Field::line, Field::receipt, Field::freePrice}) {
        for (const auto& c : numberFieldCases()) {
            SCOPED_TRACE(std::string(field == Field::line ? "line discount" : field == Field::receipt ? "receipt discount" : "free price") +
                         ": " + c.name);
            SaleScreen sale;
            sale.f.addProduct(weighed("P1", 200, field == Field::freePrice));
            sale.scanKeys(s("BC-P1"));
            const auto line = [&] { return sale.state().order.items.at(0); };
            if (field == Field::receipt) {
                auto* receipt = sale.page->receiptDiscount();
                sale.activate();
                typeInto(receipt->input(), c.text);
                sale.page->setFocus();  // leaving the field commits
            } else {
                QTest::mouseClick(sale.page->cartLines().at(0)->priceButton(), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<LineDiscountPage>() != nullptr; }));
                auto* sheet = sale.sheetContent<LineDiscountPage>();
                ASSERT_EQ(sheet->freeMode(), field == Field::freePrice);
                typeInto(field == Field::freePrice ? sheet->freePriceInput() : sheet->controls()->input(), c.text);
                QTest::mouseClick(sheet->findChild<QWidget*>(s("discountApply")), Qt::LeftButton);
            }
            sale.settle();
            const auto taken = takenFrom(c, -1e12);
            const auto discount = [&] {
                return field == Field::receipt ? (sale.state().hasTotalDiscount ? sale.state().totalDiscount : 0.0)
                                               : (line().discountPercent ? line().discountPercent->toDouble() : 0.0);
            };
            if (field == Field::freePrice) {
                if (taken && *taken > 0) {
                    ASSERT_TRUE(waitUntil([&] { return line().price && line().price->toDouble() == *taken; }));
                    continue;
                }
                EXPECT_TRUE(sale.flashed(taken ? l10n("NEW_SALE_FREE_PRICE_MUST_BE_POSITIVE") : refusalTextFrom(c, -1e12)))
                    << "said why";
                EXPECT_EQ(line().price->toDouble(), 200.0) << "the line keeps its price";
                continue;
            }
            if (taken && *taken < 0) {
                EXPECT_TRUE(sale.flashed(l10n("DISCOUNT_LIMIT_NEGATIVE")));
                EXPECT_EQ(discount(), 0.0);
                continue;
            }
            if (taken && *taken <= 100) {
                ASSERT_TRUE(waitUntil([&] { return discount() == *taken; })) << discount();
                continue;
            }
            const QString refusal = refusalTextFrom(c, -1e12);
            if (taken || !sale.flashed(refusal)) {
                // Past 100 % as the digits came: cut to it, and said.
                EXPECT_TRUE(sale.flashed(l10n("GROCERY_DISCOUNT_MAX_PERCENT")));
                ASSERT_TRUE(waitUntil([&] { return discount() == 100.0; })) << discount();
                continue;
            }
            EXPECT_EQ(discount(), 0.0) << "nothing applied";
            if (field == Field::line) EXPECT_NE(sale.sheetContent<LineDiscountPage>(), nullptr) << "the sheet stays";
        }
    }
}

// A line's quantity and its discount in Russian, Uzbek and English: a comma and a point alike before
// a fraction, the quantity field showing the language's; what is no number is said with the one
// reason every number field gives, and changes nothing. Before, a comma was no number here.
TEST(SaleNumberFields, aCommaAndAPointAreTheDecimalSeparatorInEveryLanguage) {
    for (const auto& [language, separator] : decimalLanguages()) {
        for (const auto& c : decimalCases()) {
            SCOPED_TRACE(std::string(language) + ": " + c.typed);
            const QString typed = s(c.typed);
            SaleScreen sale({}, s(language));
            sale.f.addProduct(weighed("P1", 200));
            sale.scanKeys(s("BC-P1"));
            sale.activate();
            auto* edit = sale.page->cartLines().at(0)->quantityField()->edit();
            typeInto(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            sale.settle();
            if (const auto taken = takenFrom(c, 0)) {
                // A separator still waiting for its digits changes nothing yet.
                const double quantity = typed.endsWith(QLatin1Char(',')) ? 1.0 : *taken;
                ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == quantity; })) << sale.quantity(s("P1"));
                const QChar other = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
                EXPECT_FALSE(edit->text().contains(other)) << "written with the language's separator: " << edit->text().toStdString();
                if (quantity == *taken) EXPECT_EQ(ParseExtensions::readFieldNumber(edit->text(), 0).value, quantity) << "reads as it shows";
            } else {
                EXPECT_TRUE(sale.flashed(l10n(refusalFrom(c, 0))));
                EXPECT_EQ(separatorBlind(edit->text()), separatorBlind(typed)) << "as typed";
                EXPECT_EQ(sale.quantity(s("P1")), 1.0) << "the line keeps its quantity";
            }

            QTest::mouseClick(sale.page->cartLines().at(0)->priceButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<LineDiscountPage>() != nullptr; }));
            auto* sheet = sale.sheetContent<LineDiscountPage>();
            typeInto(sheet->controls()->input(), typed);
            QTest::mouseClick(sheet->findChild<QWidget*>(s("discountApply")), Qt::LeftButton);
            sale.settle();
            const auto line = [&] { return sale.state().order.items.at(0); };
            const auto discount = [&] { return line().discountPercent ? line().discountPercent->toDouble() : 0.0; };
            const auto taken = takenFrom(c, -1e12);
            if (taken && *taken >= 0 && *taken <= 100) {
                ASSERT_TRUE(waitUntil([&] { return discount() == *taken; })) << discount();
            } else if (!taken) {
                EXPECT_TRUE(sale.flashed(l10n(refusalFrom(c, -1e12))));
                EXPECT_EQ(discount(), 0.0) << "nothing applied";
            }
        }
    }
}

}  // namespace
}  // namespace marvo::test::sale_number_fields_test
