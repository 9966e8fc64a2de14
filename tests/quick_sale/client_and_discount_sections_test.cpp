/*
 * Drives the discount and client sections of the quick sale page with clicks and key events, then
 * compares what the widgets show with what the active cheque holds. Two tests call the discount
 * helpers directly with numbers; the others need a page. Those build a page world, put it in order
 * (sale opened, page opened, section shown, settled) and settle again after an action, because
 * results arrive asynchronously. The client tests share a fixture that stands in for the host's
 * customer form and records how it was called.
 */
#include <QTest>

#include <cstring>

#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/quick_sale/presentation/quick_sale_sections.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/text_fields/scanner_keys.h"
#include "support/focus_for_typing.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"

namespace marvo::test::client_and_discount_sections_test {
namespace {

// The ASSERT macros return from this helper alone, so the calling test runs on after a failed
// press and may report further failures. The visibility check turns a button that is not on screen
// into a failure rather than a click no cashier could make. Pending events are processed once;
// callers still settle when the click starts asynchronous work.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QApplication::processEvents();
}

// Reads one of two strings a button carries: the label has the unit ("15%", "170 000 UZS"), the
// text is the bare figure ("15", "170 000"), which is the form the discount field receives.
QStringList labelsOf(const std::vector<QuickDiscountButton>& buttons, bool texts = false) {
    QStringList out;
    for (const auto& b : buttons) out << (texts ? b.text : b.label);
    return out;
}

TEST(QuickDiscountButtons, aPercentageOrTheSumToPayAfterIt) {
    const QString uzs = QStringLiteral("UZS");
    GroceryState plain;
    ASSERT_EQ(quickDiscountsOf(plain), (std::vector<double>{15, 30, 50, 75})) << "without the limits' list";
    // In percentage mode the total plays no part in the caption; the 12.5 case below passes a
    // total of 0 and still reads "12.5%".
    const auto percents = quickDiscountButtons(quickDiscountsOf(plain), false, 200000, uzs);
    EXPECT_EQ(labelsOf(percents), (QStringList{"15%", "30%", "50%", "75%"}));
    EXPECT_EQ(labelsOf(percents, true), (QStringList{"15", "30", "50", "75"}));
    // In amount mode a button names what is left to pay, not what is taken off: 200 000 less 15 %
    // is 170 000, and less 75 % is 50 000.
    const auto amounts = quickDiscountButtons(quickDiscountsOf(plain), true, 200000, uzs);
    EXPECT_EQ(labelsOf(amounts, true), (QStringList{"170 000", "140 000", "100 000", "50 000"}));
    EXPECT_EQ(labelsOf(amounts), (QStringList{"170 000 UZS", "140 000 UZS", "100 000 UZS", "50 000 UZS"}));
    EXPECT_EQ(labelsOf(quickDiscountButtons({12.5}, false, 0, uzs)), (QStringList{"12.5%"}));
    EXPECT_EQ(labelsOf(quickDiscountButtons({10}, true, 0, uzs), true), (QStringList{"0"})) << "an empty cheque";
    GroceryState limited;
    DiscountLimitSettings settings;
    // A configured list replaces the four defaults instead of being added to them.
    settings.quickDiscounts = {5, 10};
    limited.discountLimitSettings = settings;
    EXPECT_EQ(quickDiscountsOf(limited), (std::vector<double>{5, 10}));
}

// The discount section must exist, since the container is used without a null check. Callers index
// the result, so they rely on the children coming in the order of the discounts, and they fetch
// the list again after the kind changes rather than keep old pointers.
QList<CustomButton*> quickButtons(QuickSalePage& page) {
    return page.findChild<QWidget*>(QStringLiteral("grocery_quick_discounts"))->findChildren<CustomButton*>();
}

// On a cheque of 200 000 the quick buttons fill the field in the kind the switch shows, and
// APPLY takes what they put there.
TEST(QuickSaleChequeDiscount, quickButtonsFillTheFieldInTheKindChosen) {
    QuickSalePageWorld t;
    t.w.open();
    // Two units at 100 000 make the cheque of 200 000 on which the sums below are based.
    t.w.addProduct(goods("cheese", 10, 100000), 2);
    t.open();
    t.page->showLeftPage(QuickSaleLeftPage::chequeDiscount);
    t.settle();
    auto buttons = quickButtons(*t.page);
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[1]->params().text, QStringLiteral("30%"));
    press(buttons[1]);
    EXPECT_EQ(t.page->discountEdit()->text(), QStringLiteral("30"));

    // The currency side of the switch: the buttons offer the sums to pay.
    auto* kind = t.page->findChild<MultiOptionSwitch*>(QStringLiteral("grocery_discount_kind"));
    ASSERT_NE(kind, nullptr);
    // Three quarters of the width falls in the right half of the two-sided switch, the currency
    // side; a quarter of the width would pick the percentage.
    QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(kind->width() * 3 / 4, kind->height() / 2));
    t.settle();
    buttons = quickButtons(*t.page);
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0]->params().text, QStringLiteral("170 000 UZS"));
    // The indicator's position is polled, not read once, so it has time to travel. Its left edge
    // must come within 8 pixels of the middle or pass it: on a switch 200 wide, beyond 92.
    EXPECT_TRUE(waitUntil([&] { return kind->indicatorRect().left() > kind->width() / 2.0 - 8; }))
        << "the switch shows the kind chosen";
    // The third button stands for 50 %. Half of 200 000 is 100 000, so the sum to pay and the sum
    // taken off are the same figure here.
    press(buttons[2]);
    EXPECT_EQ(t.page->discountEdit()->text(), QStringLiteral("100 000"));
    press(t.page->findChild<CustomButton*>(QStringLiteral("grocery_discount_apply")));
    // The sale side settles before the page, so the cheque's discount and the section now open are
    // both read after APPLY has taken effect.
    t.w.settle();
    t.settle();
    EXPECT_EQ(t.w.active().discountType, DiscountType::amount);
    EXPECT_DOUBLE_EQ(valueOf(t.w.active().discountValue), 100000);
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::products);
}

// Checks the two guards separately over one table: the text the field keeps while typing, and the
// reason APPLY gives for a number. The second guard matters because a value can be valid when
// typed and exceed the limit once the kind is switched.
TEST(QuickSaleChequeDiscount, theFieldStopsAtItsKindsLimitAndApplyRefusesWhatLiesOver) {
    const auto percent = DiscountType::percent;
    const auto amount = DiscountType::amount;
    struct Case {
        const char* what;
        DiscountType kind;
        double total;  // the cheque before discount
        // Typed and kept are compared as text, not as numbers, so formatting counts: "250000" is
        // cut to the grouped "200 000", while "150,5" keeps its comma.
        const char* typed;
        const char* kept;
        std::optional<QString> refused;  // APPLY on the typed number
    };
    // Refusals are compared as message keys; the page test below looks for the translated text of
    // the first one.
    const QString over100 = QStringLiteral("GROCERY_DISCOUNT_OVER_100_PERCENT");
    const QString overTotal = QStringLiteral("GROCERY_DISCOUNT_OVER_CHEQUE_TOTAL");
    // The limit is 100 for a percentage whatever the total, and the cheque's total for an amount;
    // reaching it exactly is accepted. So 80 % stands on a cheque of 50, and an amount of 500
    // stands on 200 000. On an empty cheque the amount limit is 0, so 5 is cut to 0 and refused.
    const std::vector<Case> cases{
        {"a percentage inside the limit", percent, 200000, "15", "15", std::nullopt},
        {"a whole cheque off", percent, 200000, "100", "100", std::nullopt},
        {"a percentage over 100", percent, 200000, "150", "100", over100},
        {"a fraction over 100", percent, 200000, "100.5", "100", over100},
        {"a percentage above the cheque's sum is no amount", percent, 50, "80", "80", std::nullopt},
        {"an amount inside the total", amount, 200000, "150 000", "150 000", std::nullopt},
        {"an amount equal to the total", amount, 200000, "200 000", "200 000", std::nullopt},
        {"an amount over the total", amount, 200000, "250000", "200 000", overTotal},
        {"an amount above 100 is no percentage", amount, 200000, "500", "500", std::nullopt},
        {"an amount on an empty cheque", amount, 0, "5", "0", overTotal},
        // A comma before the fraction, as every number field reads it (its digits were 1 505).
        {"an amount with a comma inside the total", amount, 200, "150,5", "150,5", std::nullopt},
        {"a percentage with a comma", percent, 200000, "12,5", "12,5", std::nullopt},
        {"nothing typed", percent, 200000, "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(clampedDiscountText(typed, c.kind, c.total), QString::fromUtf8(c.kept)) << c.what;
        // The refusal is given the number as typed, not the clamped one: the field holds 150 at
        // 100, yet 150 itself must still be refused. Empty text yields a number that is not
        // refused.
        EXPECT_EQ(discountValueRefusal(ParseExtensions::readFieldNumber(typed, 0).value, c.kind, c.total), c.refused) << c.what;
    }
}

// Hidden bars are skipped, so the list holds just what the cashier can see now. Tests use it both
// to find an expected message and to show that none appeared.
QStringList noticesOver(QWidget& window) {
    QStringList told;
    for (auto* bar : window.findChildren<AppFlashBar*>())
        if (bar->isVisible()) told << bar->message();
    return told;
}

// Typed on the page: a percentage over 100 stays at 100 and an amount over the cheque at its
// total. An amount typed first and then taken as a percentage is refused on APPLY, and the
// cheque keeps no discount. The section opens again on the discount the cheque holds.
TEST(QuickSaleChequeDiscount, typedValuesStopAtTheLimitAndAnOverLimitApplyChangesNothing) {
    QuickSalePageWorld t;
    t.w.open();
    t.w.addProduct(goods("cheese", 10, 100000), 2);
    t.open();
    t.page->showLeftPage(QuickSaleLeftPage::chequeDiscount);
    t.settle();
    auto* apply = t.page->findChild<CustomButton*>(QStringLiteral("grocery_discount_apply"));
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isVisible()) << "nothing to apply in an empty field";
    // Keys at a scanner's pace reach the field once the pause after them shows they are no code.
    for (int key : {Qt::Key_1, Qt::Key_5, Qt::Key_0}) t.press(key);
    // The digits build 1, 15 and then 150, which is cut to 100. The text is polled because the
    // keys are held back until the pause after them.
    EXPECT_TRUE(waitUntil([&] { return t.page->discountEdit()->text() == QStringLiteral("100"); }))
        << t.page->discountEdit()->text().toStdString();
    // Emptied before the kind changes, so the amount typed next does not follow on from the 100.
    t.page->discountEdit()->clear();
    auto* kind = t.page->findChild<MultiOptionSwitch*>(QStringLiteral("grocery_discount_kind"));
    QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(kind->width() * 3 / 4, kind->height() / 2));
    t.settle();
    // The first five keys reach 25 000, still under the total; the sixth would make 250 000 and is
    // cut to 200 000.
    for (const QString& key : {QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0"), QStringLiteral("0")})
        t.page->screenKey(key);
    EXPECT_EQ(t.page->discountEdit()->text(), QStringLiteral("200 000")) << "the on-screen keypad stops at the total too";

    t.page->discountEdit()->clear();
    // 500 is within the amount limit of 200 000, so the field keeps it. Switching the kind
    // afterwards is what leaves an over-limit percentage in the field for APPLY to refuse.
    for (const QString& key : {QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0")}) t.page->screenKey(key);
    EXPECT_EQ(t.page->discountEdit()->text(), QStringLiteral("500"));
    QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(kind->width() / 4, kind->height() / 2));
    t.settle();
    EXPECT_EQ(t.page->discountEdit()->text(), QStringLiteral("500")) << "the switch leaves the field as it is";
    press(apply);
    t.settle();
    EXPECT_TRUE(noticesOver(*t.window).contains(l10n("GROCERY_DISCOUNT_OVER_100_PERCENT"))) << noticesOver(*t.window).join(u'|').toStdString();
    EXPECT_EQ(t.w.active().discountType, DiscountType::none);
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::chequeDiscount);

    // A valid figure after the refusal shows that the section recovers: APPLY now stores a
    // percentage and returns to the products.
    t.page->discountEdit()->setText(QStringLiteral("25"));
    press(apply);
    t.settle();
    ASSERT_EQ(t.w.active().discountType, DiscountType::percent);
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::products);
    // With the field emptied first, the 25 seen on reopening must come from the cheque and not
    // from leftover text.
    t.page->discountEdit()->clear();
    t.page->showLeftPage(QuickSaleLeftPage::chequeDiscount);
    t.settle();
    EXPECT_EQ(t.page->discountEdit()->text(), QStringLiteral("25"));
}

// A scanner's code sent to the cheque discount while the field has the keys is a scan, as anywhere
// on the page: its product joins the cheque and the discount stays as it was. It used to be the
// figure, cut to 100 %. A figure typed by hand is still the discount.
TEST(QuickSaleChequeDiscount, aScannersCodeIsAScanAndAFigureTypedByHandTheDiscount) {
    struct Case {
        const char* name;
        const char* keys;
        bool byHand;  // a hand's pace between the keys, else a scanner's burst
        bool scanned;
    };
    // The last case has a scanner's pace but just two digits, and is expected to stay a figure:
    // speed alone does not make a code.
    const Case cases[] = {
        {"EAN-13 from the scanner", "4780000000013", false, true},
        {"EAN-8 from the scanner", "47800012", false, true},
        {"a figure typed by hand", "15", true, false},
        {"a figure typed fast", "15", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps one case's cheque, field and discount out of the next.
        QuickSalePageWorld t;
        t.w.lookups.byBarcode["4780000000013"] = {goods("ean13", 5, 5000)};
        t.w.lookups.byBarcode["47800012"] = {goods("ean8", 5, 5000)};
        t.w.open();
        t.w.addProduct(goods("cheese", 10, 100000), 2);
        t.open();
        t.page->showLeftPage(QuickSaleLeftPage::chequeDiscount);
        t.settle();
        QLineEdit* field = t.page->discountEdit();
        ASSERT_TRUE(focusForTyping(*field));
        for (const QChar ch : QString::fromLatin1(c.keys)) {
            // For a digit the character code equals its Qt key code, so one value serves as both.
            // sendEvent delivers at once, so without the pause below the keys come as a burst.
            QKeyEvent down(QEvent::KeyPress, ch.unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &down);
            QKeyEvent up(QEvent::KeyRelease, ch.unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &up);
            // The condition is never true, so waitUntil runs its full time and acts as a pause of
            // twice the scanner's pace.
            if (c.byHand) waitUntil([] { return false; }, 2 * kScannerPaceMs);
        }
        if (c.byHand) waitUntil([] { return false; }, 2 * kScannerPaceMs);
        // Return follows both the codes and the typed figures. For a figure it must not apply the
        // discount, which is checked before APPLY is pressed.
        QTest::keyClick(field, Qt::Key_Return);
        t.settle();
        if (c.scanned) {
            const char* id = std::strlen(c.keys) == 13 ? "ean13" : "ean8";
            // Settles inside the poll because the barcode lookup and the change to the cheque
            // finish asynchronously. A quantity of exactly 1 also shows that the code was not
            // counted twice.
            ASSERT_TRUE(waitUntil([&] { t.settle(); return quantityOf(t.w.active(), QString::fromLatin1(id)) == 1.0; }))
                << "the scanned product is not in the cheque; the field shows " << field->text().toStdString();
            EXPECT_EQ(field->text(), QString()) << "the discount field took the code as a figure";
            EXPECT_TRUE(noticesOver(*t.window).isEmpty()) << noticesOver(*t.window).join(u'|').toStdString();
        } else {
            EXPECT_EQ(field->text(), QStringLiteral("15"));
            // The cheese added at the start is still the sole line, so the typed 15 was not looked
            // up as a product.
            EXPECT_EQ(t.w.active().items.size(), 1u);
        }
        EXPECT_EQ(t.w.active().discountType, DiscountType::none) << "nothing is applied before Apply";
        if (c.scanned) continue;
        press(t.page->findChild<CustomButton*>(QStringLiteral("grocery_discount_apply")));
        t.settle();
        EXPECT_EQ(t.w.active().discountType, DiscountType::percent);
        EXPECT_DOUBLE_EQ(valueOf(t.w.active().discountValue), 15);
    }
}

CustomerEntity zarina() {
    CustomerEntity c;
    c.id = QStringLiteral("new-1");
    c.firstName = QStringLiteral("Zarina");
    return c;
}

// The customer form as the page's host lends it: what it was opened with, and its answer.
struct FormWorld {
    // The host's callbacks capture this object's address, so a FormWorld must stay where it was
    // built and must not be copied or moved.
    QuickSalePageWorld t;
    std::vector<std::pair<QString, QString>> opened;  // shop id, first name
    // Read when the form is called, so a test may change it after construction. An empty value
    // stands for a form closed without a customer.
    std::optional<CustomerEntity> answer = zarina();
    std::vector<QString> analytics;
    // The callbacks are set before the page opens. Without the form, createCustomer is left unset,
    // which is how the page learns that it can offer no creation.
    explicit FormWorld(bool withForm = true) {
        if (withForm) {
            t.host.createCustomer = [this](QWidget*, QString shopId, QString name) -> QCoro::Task<std::optional<CustomerEntity>> {
                opened.emplace_back(shopId, name);
                // Copied, so the stored answer stays intact for another call. The captured pointer
                // lives in the stored function and not in the coroutine's frame; the body never
                // suspends, so it does not depend on that function outliving a wait.
                std::optional<CustomerEntity> given = answer;
                co_return given;
            };
        }
        t.host.analytics = [this](QString event) { analytics.push_back(event); };
        t.w.open();
        t.open();
        t.page->showLeftPage(QuickSaleLeftPage::client);
        t.settle();
    }
    // Needs the client section on the page, since the cast result is used unchecked. The tests
    // meet the contents "create", "nothing" and "nothingFound".
    [[nodiscard]] QString shown() const {
        return dynamic_cast<ClientResults*>(t.page->findChild<QWidget*>(QStringLiteral("grocery_client_results")))->shownContent();
    }
    CustomButton* button(const char* name) const { return t.page->findChild<CustomButton*>(QString::fromLatin1(name)); }
};

// With nothing typed the section offers a new client; a search without matches says so and
// keeps the offer beside the field; the form opens with the shop and the text typed, and the
// customer it made joins the cheque.
TEST(QuickSaleClientSection, aCustomerCreatedFromTheSearchJoinsTheCheque) {
    FormWorld f;
    EXPECT_EQ(f.shown(), QStringLiteral("create"));
    EXPECT_FALSE(f.button("grocery_client_create")->isVisible()) << "beside the field only once something is typed";
    f.t.press(Qt::Key_Z);
    f.t.press(Qt::Key_A);
    // The search answers some time after the last key, so the state is polled for up to three
    // seconds.
    ASSERT_TRUE(waitUntil([&] {
        f.t.settle();
        return f.shown() == QStringLiteral("nothingFound");
    }, 3000));
    const QString typed = f.t.page->clientEdit()->text();
    // Letter case is ignored here because it depends on how the keys are turned into text; the
    // form must still receive exactly the text in the field.
    ASSERT_EQ(typed.toUpper(), QStringLiteral("ZA"));
    press(f.button("grocery_client_create"));
    f.t.settle();
    ASSERT_EQ(f.opened.size(), 1U);
    EXPECT_EQ(f.opened[0], (std::pair{QStringLiteral("shop-1"), typed}));
    EXPECT_EQ(f.t.w.active().customer.id, QStringLiteral("new-1"));
    EXPECT_EQ(f.analytics, (std::vector<QString>{QStringLiteral("new_sale_create_assign_client")}));
    EXPECT_EQ(f.t.page->leftPage(), QuickSaleLeftPage::products);
    EXPECT_TRUE(f.t.page->clientEdit()->text().isEmpty());
}

TEST(QuickSaleClientSection, aFormClosedWithoutACustomerChangesNothing) {
    FormWorld f;
    f.answer.reset();
    // With an empty field the offer sits in the results area, so this button is pressed and not
    // the one beside the field.
    press(f.t.page->findChild<CustomButton*>(QStringLiteral("grocery_client_create_block")));
    f.t.settle();
    ASSERT_EQ(f.opened.size(), 1U);
    EXPECT_EQ(f.opened[0].second, QString()) << "opened from the empty search: no name to start with";
    EXPECT_FALSE(f.t.w.active().customer.id.has_value());
    // The analytics event belongs to a customer actually assigned; opening the form alone reports
    // nothing.
    EXPECT_TRUE(f.analytics.empty());
    EXPECT_EQ(f.t.page->leftPage(), QuickSaleLeftPage::client);
}

// A session without the customer form offers no creation.
TEST(QuickSaleClientSection, withoutTheFormNothingOffersACustomer) {
    FormWorld f(false);
    EXPECT_EQ(f.shown(), QStringLiteral("nothing"));
    f.t.press(Qt::Key_Z);
    ASSERT_TRUE(waitUntil([&] {
        f.t.settle();
        return f.shown() == QStringLiteral("nothingFound");
    }, 3000));
    // Typing shows the clear button but not the create button, which needs the host's form as well
    // as some text.
    EXPECT_FALSE(f.button("grocery_client_create")->isVisible());
    EXPECT_TRUE(f.button("grocery_client_clear")->isVisible());
    press(f.button("grocery_client_clear"));
    f.t.settle();
    EXPECT_TRUE(f.t.page->clientEdit()->text().isEmpty());
    EXPECT_EQ(f.shown(), QStringLiteral("nothing"));
}

}  // namespace
}  // namespace marvo::test::client_and_discount_sections_test
