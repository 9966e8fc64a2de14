#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "features/product_card/presentation/price_coupling.h"

namespace marvo::test::price_coupling_test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

// The three coupled fields of a card form, typed into as a cashier does.
struct Prices {
    QWidget form;
    QLineEdit* supply = new QLineEdit(&form);
    QLineEdit* markup = new QLineEdit(&form);
    QLineEdit* retail = new QLineEdit(&form);
    QLineEdit* wholesale = new QLineEdit(&form);
    PriceCoupling coupling{supply, markup, retail, &form};

    // The fields take the separator of `locale`'s language.
    explicit Prices(double rate, const char* locale = "en") {
        Localization::initialize(s(locale));
        coupling.setExchangeRate(rate);
    }
    void type(QLineEdit* field, const char* text) {
        field->selectAll();
        QTest::keyClicks(field, s(text));
    }
};

// Each typed field rewrites the other through the supply price at the rate; a blank counts as 0, a
// text the card refuses drives nothing (read as 0 it wrote a price of 0 beside "12a") and takes
// back what the coupling wrote from the text before it (left, the price of "12" stood beside
// "12a"), never a figure the cashier typed; a written price has its thousands spaced and at most
// three decimals after the language's separator (in English a point, a comma in Russian and
// Uzbek); the fields read a comma and a point alike.
TEST(PriceCoupling, theRetailPriceAndTheMarkupFollowWhatIsTyped) {
    struct Step {
        const char* field;  // "supply", "markup" or "retail"
        const char* typed;
    };
    struct Case {
        const char* name;
        double rate;
        std::vector<Step> steps;
        const char* markup;
        const char* retail;
        const char* locale = "en";
    };
    const std::vector<Case> cases{
        {"supply then markup", 12000, {{"supply", "10"}, {"markup", "25"}}, "25", "150 000"},
        {"the retail price gives the markup", 12000, {{"supply", "10"}, {"retail", "150000"}}, "25", "150000"},
        {"the supply price alone gives the cost", 1, {{"supply", "1234.5678"}}, "", "1 234.568"},
        {"without a supply price the markup is 0", 1, {{"retail", "500"}}, "0", "500"},
        {"a zero rate gives no retail price", 0, {{"supply", "10"}, {"markup", "40"}}, "40", "0"},
        {"in English a comma is the point too", 1, {{"supply", "2,5"}, {"markup", "100"}}, "100", "5"},
        {"two separators drive nothing: the retail price of the digits before them is taken back", 1,
         {{"supply", "10"}, {"markup", "25"}, {"supply", "1,2.3"}}, "25", ""},
        {"in Russian the comma is the point, read and written", 1, {{"supply", "2,5"}, {"markup", "100"}}, "100", "5", "ru"},
        {"in Russian a written price carries the comma", 1, {{"supply", "1234,5678"}}, "", "1 234,568", "ru"},
        {"in Russian a written markup carries the comma", 1, {{"supply", "8"}, {"retail", "9"}}, "12,5", "9", "ru"},
        {"in Russian a point is the comma, read and written", 1, {{"supply", "10"}, {"markup", "25"}, {"supply", "1.5"}}, "25", "1,875", "ru"},
        {"in Uzbek a written price carries the comma", 1, {{"supply", "1234.5678"}}, "", "1 234,568", "uz"},
        {"below the cost the markup goes negative and reads back so", 1,
         {{"supply", "10"}, {"retail", "9"}, {"supply", "20"}}, "-10", "18"},
        {"a markup that is no number takes back the retail price it wrote", 1, {{"supply", "40"}, {"markup", "10"}, {"markup", "abc"}},
         "abc", ""},
        {"a letter drives nothing: the retail price of the digits before it is taken back", 1, {{"supply", "12a5"}}, "", ""},
        {"the purchase price put right writes the retail price again", 12700, {{"supply", "12abc"}, {"supply", "12"}}, "", "152 400"},
        {"a minus in the supply price drives nothing", 1, {{"supply", "10"}, {"markup", "25"}, {"supply", "-5"}}, "25", ""},
        {"a retail price that is no number takes back the markup of the digit before it", 1,
         {{"supply", "10"}, {"retail", "15"}, {"retail", "1e308"}}, "", "1e308"},
        {"a retail price the cashier typed stays beside a refused markup", 1, {{"supply", "10"}, {"retail", "15"}, {"markup", "abc"}},
         "abc", "15"},
        {"a markup the cashier typed stays beside a refused retail price", 1, {{"supply", "10"}, {"markup", "20"}, {"retail", "x"}},
         "20", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prices p(c.rate, c.locale);
        for (const auto& step : c.steps) {
            const std::string field = step.field;
            p.type(field == "supply" ? p.supply : field == "markup" ? p.markup : p.retail, step.typed);
        }
        EXPECT_EQ(p.markup->text(), s(c.markup));
        EXPECT_EQ(p.retail->text(), s(c.retail));
        EXPECT_EQ(p.wholesale->text(), QString()) << "the wholesale price is not coupled";
    }
}

// What the form fills in itself (a stored card's prices) rewrites nothing; only typing does.
TEST(PriceCoupling, pricesTheFormPutsInRewriteNothing) {
    Prices p(1);
    p.retail->setText(s("15000"));
    p.markup->setText(s("30"));
    p.supply->setText(s("12000"));
    EXPECT_EQ(p.retail->text(), s("15000"));
    EXPECT_EQ(p.markup->text(), s("30"));
    p.type(p.markup, "50");
    EXPECT_EQ(p.retail->text(), s("18 000"));
}

}  // namespace
}  // namespace marvo::test::price_coupling_test
