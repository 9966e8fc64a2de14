/*
 * Drives GroceryLineEditor directly, without widgets, and checks the helpers that read, cut and
 * group number texts and convert weights. EditorWorld supplies a temporary settings store and an
 * editor already loaded with a line; a test then feeds keys or whole texts and reads the outcome
 * from state(). Input beyond a limit (stock, full percent, line amount) is replaced by that limit,
 * with an error beside it. The language set through Localization outlives a single test and
 * decides which decimal separator the texts carry.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "database/database_test_support.h"
#include "features/quick_sale/domain/number_field_text.h"
#include "features/quick_sale/domain/sum_input_unit.h"
#include "features/quick_sale/presentation/grocery_line_editor.h"
#include "support/run_sync.h"

namespace marvo::test {
namespace {

// Keeps alive what an editor is handed. The storage is initialized before the key-value store is
// built on it, and as members are destroyed in reverse order, settings goes before the temporary
// database under it. Declare the world ahead of its editors, which receive *settings, so that they
// are gone first.
struct EditorWorld {
    TempDatabase t;
    std::unique_ptr<KeyValueStore> settings;
    EditorWorld() {
        runSync(t.db->dao<LocalStorageDao>().initialize());
        settings = std::make_unique<KeyValueStore>(t.db->dao<LocalStorageDao>());
    }
    // A line of `quantity` at `price`, in `unit` with `precision`.
    std::unique_ptr<GroceryLineEditor> editor(double available, double quantity = 1, double price = 12500,
                                              const char* unit = "кг", const char* precision = "0.001",
                                              QString countText = QStringLiteral("0")) {
        auto e = std::make_unique<GroceryLineEditor>(countText, QString(), DiscountType::percent, QString(), *settings,
                                                     available, QStringLiteral("pcs"));
        SaleOrderItemEntity line;
        line.id = QStringLiteral("rice");
        line.price = Num(price);
        line.measurementValue = Num(quantity);
        SaleProductEntity product;
        product.id = QStringLiteral("rice");
        product.measurementUnit = SaleMeasurementUnitEntity{QString::fromUtf8(unit), QString::fromLatin1(precision)};
        line.product = product;
        // Comes last because the line is handed over here: price, quantity and unit have to be set
        // by now.
        e->initialize(line);
        return e;
    }
};

struct KeysCase {
    const char* what;
    const char* start;  // count text after the start, set through typing
    std::vector<const char*> keys;
    // Passed to keyPressed as leave to type a separator. The line is in кг with three decimals in
    // every case, so this flag alone makes the pieces case refuse the point.
    bool decimal;
    const char* count;
};

TEST(LineEditor, keypadKeysOnTheCount) {
    Localization::initialize(QStringLiteral("en"));  // the cases are written with its point
    const std::vector<KeysCase> cases{
        {"0 then 5", "0", {"5"}, true, "5"},
        {"0 then a point", "0", {"."}, true, "0."},
        {"erase one character", "7", {"delete"}, true, "0"},
        {"erase the last character", "12", {"delete"}, true, "1"},
        {"at most three decimals", "1.234", {"5"}, true, "1.234"},
        {"no point on pieces", "2", {"."}, false, "2"},
        {"digits append", "1", {".", "5"}, true, "1.5"},
    };
    for (const auto& c : cases) {
        EditorWorld w;
        auto e = w.editor(100);
        // Replaces the opening "0" as a whole text, so that the keys below act on the case's own
        // start.
        e->changeValue(QString::fromLatin1(c.start), false);
        for (const char* key : c.keys) e->keyPressed(QString::fromLatin1(key), c.decimal, false);
        EXPECT_EQ(e->state().countText, QString::fromLatin1(c.count)) << c.what;
        // A refused key is silent: neither a fourth decimal nor a point on pieces raises the
        // error.
        EXPECT_FALSE(e->state().showError) << c.what;
    }
}

TEST(LineEditor, theStockRuleClampsQuantities) {
    struct Case {
        const char* what;
        bool negativeAllowed;
        bool returnLine;
        const char* count;
        bool error;
    };
    for (const auto& c : {Case{"stock 3, typed 5", false, false, "3", true}, Case{"negative balances allowed", true, false, "5", false},
                          Case{"a return line is still held", true, true, "3", true}}) {
        EditorWorld w;
        // Stored and waited for before the editor exists, so the editor finds the value whenever
        // it reads it.
        if (c.negativeAllowed) runSync(w.settings->put(QStringLiteral("allowNegativeBalance"), QStringLiteral("true")));
        auto e = w.editor(3, 1, 12500, "шт", "1", QStringLiteral("1"));
        // Tab 0 is the count; the discount test below uses 1 for the discount and 2 for the free
        // price.
        e->changeTab(0);
        // Erasing "1" leaves "0", which the 5 then replaces. Without this step the digit would be
        // appended, and the case with negative balances would read "15" instead of "5".
        e->keyPressed(QStringLiteral("delete"), false, c.returnLine);
        e->keyPressed(QStringLiteral("5"), false, c.returnLine);
        EXPECT_EQ(e->state().countText, QString::fromLatin1(c.count)) << c.what;
        EXPECT_EQ(e->state().showError, c.error) << c.what;
        if (c.error) {
            // The message carries the limit that was applied, 3, not the 5 that was typed.
            EXPECT_EQ(e->state().errorMessage, (LineEditorMessage{"GROCERY_QUANTITY_EXCEEDS_STOCK", "3", {}})) << c.what;
        }
    }
}

TEST(LineEditor, markedLinesIgnoreCountKeys) {
    EditorWorld w;
    // Built by hand because editor() gives its line no marking codes. The code set below is what
    // makes the count deaf to digits and delete alike.
    auto e = std::make_unique<GroceryLineEditor>(QStringLiteral("1"), QString(), DiscountType::percent, QString(), *w.settings,
                                                 10, QStringLiteral("pcs"));
    SaleOrderItemEntity line;
    line.measurementValue = Num(1);
    line.markingCodes = std::vector<QString>{"code"};
    e->initialize(line);
    e->keyPressed(QStringLiteral("5"), true, false);
    e->keyPressed(QStringLiteral("delete"), true, false);
    EXPECT_EQ(e->state().countText, QStringLiteral("1"));
}

TEST(LineEditor, discountsAreBoundedAndExcludeTheFreePrice) {
    EditorWorld w;
    auto e = w.editor(10, 1, 12500);
    e->changeTab(2);
    // The keys build 9, 90, 900, 9000, and the text is regrouped to "9 000" on the way.
    for (const char* key : {"9", "0", "0", "0"}) e->keyPressed(QString::fromLatin1(key), true, false);
    EXPECT_EQ(e->state().freePriceText, QStringLiteral("9 000"));
    e->changeTab(1);
    // 150 percent is cut to 100 and reported, rather than refused with the old text kept.
    e->changeValue(QStringLiteral("150"), false);
    EXPECT_EQ(e->state().discountText, QStringLiteral("100"));
    EXPECT_TRUE(e->state().showError);
    EXPECT_EQ(e->state().errorMessage->key, QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT"));
    // A line has either a free price or a discount: the 9 000 entered above is gone once a
    // discount is given.
    EXPECT_TRUE(e->state().freePriceText.isEmpty());

    e->changeDiscountType(DiscountType::amount);
    // The text is dropped with the type, since the 100 left from percent would otherwise be read
    // as an amount of 100.
    EXPECT_TRUE(e->state().discountText.isEmpty());
    e->changeValue(QStringLiteral("20000"), false);
    // The bound is the amount of the line, 1 × 12 500, so 20 000 comes down to 12 500.
    EXPECT_EQ(e->state().discountText, QStringLiteral("12 500"));
    EXPECT_EQ(e->state().errorMessage, (LineEditorMessage{"GROCERY_DISCOUNT_EXCEEDS_AMOUNT", "12 500", "UZS"}));
    // changeDiscountType returns nothing to wait on here, so the stored choice is polled for.
    EXPECT_TRUE(waitUntil([&] { return w.settings->get(QStringLiteral("discountUnit")) == QStringLiteral("CURRENCY"); }));
}

TEST(LineEditor, aSumIsHeldToWhatTheStockAllows) {
    EditorWorld w;
    auto e = w.editor(2, 1, 12500);
    e->toggleCountInputMode(GroceryCountInputMode::sum);
    ASSERT_EQ(e->state().inputMode, GroceryCountInputMode::sum);
    // Empties whatever the switch to sum mode left in the field; the digits would be appended to
    // it otherwise.
    e->changeValue(QString(), false);
    for (const char* key : {"3", "0", "0", "0", "0"}) e->keyPressed(QString::fromLatin1(key), true, false);
    // Stock 2 at 12 500 allows 25 000. The sum stays within it up to 3 000 and is cut when the
    // last zero makes it 30 000.
    EXPECT_EQ(e->state().sumText, QStringLiteral("25 000"));
    EXPECT_EQ(e->state().errorMessage, (LineEditorMessage{"GROCERY_SUM_EXCEEDS_STOCK", "25 000", "UZS"}));
    // The quantity follows from the sum that was kept: 25 000 / 12 500 = 2.
    EXPECT_DOUBLE_EQ(e->state().appliedQuantity(), 2);

    // Back to the quantity: the pair typed last comes back.
    e->toggleCountInputMode(GroceryCountInputMode::measure);
    EXPECT_EQ(e->state().countText, QStringLiteral("2"));
    EXPECT_TRUE(e->state().sumText.isEmpty());
}

TEST(LineEditor, noSumModeWithoutAPrice) {
    EditorWorld w;
    auto e = w.editor(2, 1, 0);
    // A sum becomes a quantity through division by the price, so with a price of 0 the request is
    // ignored and the mode stays as it was.
    e->toggleCountInputMode(GroceryCountInputMode::sum);
    EXPECT_EQ(e->state().inputMode, GroceryCountInputMode::measure);
}

TEST(LineEditor, typedCountsAndWeights) {
    EditorWorld w;
    auto e = w.editor(10);
    e->changeValue(QStringLiteral("1.2345"), false);
    // The fourth decimal is cut, not rounded, and the typed point comes back as a comma.
    EXPECT_EQ(e->state().countText, QStringLiteral("1,234"));
    EXPECT_DOUBLE_EQ(e->state().appliedQuantity(), 1.234);
    // Steps are whole units and keep the fraction: 1,234 goes to 2,234, and two steps down give
    // 0,234.
    e->increment(false);
    EXPECT_EQ(e->state().countText, QStringLiteral("2,234"));
    e->decrement();
    e->decrement();
    EXPECT_EQ(e->state().countText, QStringLiteral("0,234"));
    e->decrement();  // one or less stays
    EXPECT_EQ(e->state().countText, QStringLiteral("0,234"));

    auto grams = w.editor(1000, 1, 12, "г", "1");
    // The scale's half kilogram is converted to the line's unit first, 0.5 to 500, because
    // applyScaleWeight takes the text as a count in that unit.
    grams->applyScaleWeight(QString::number(sum_input_unit::convertKgToUnit(QStringLiteral("г"), 0.5)), false);
    EXPECT_EQ(grams->state().countText, QStringLiteral("500"));
    grams->applyScaleWeight(QStringLiteral("1500"), false);
    // A weight from the scale is held to the stock just as a typed one: 1500 g against 1000 g.
    EXPECT_EQ(grams->state().countText, QStringLiteral("1 000"));
    EXPECT_TRUE(grams->state().showError);
}

// The sheet's texts read through the shared range reader: a text it refuses counts for nothing,
// never as the digits left once the rest is dropped ("-12 500.5" was 12 500.5, "12a5" 125), and
// grouping keeps the digits as typed, however many.
TEST(NumberFieldText, readingAndCutting) {
    using namespace number_field_text;
    Localization::initialize(QStringLiteral("en"));
    EXPECT_EQ(removeDot(QStringLiteral("1.2345")), QStringLiteral("1.234"));
    EXPECT_EQ(removeDot(QStringLiteral("1,2345")), QStringLiteral("1.234")) << "a comma is the separator too";
    EXPECT_EQ(removeDot(QStringLiteral("1.2.3")), QStringLiteral("1.2.3")) << "no number, never made into 1.23";
    EXPECT_EQ(removeDot(QStringLiteral("1..")), QStringLiteral("1.."));
    EXPECT_EQ(removeDot(QStringLiteral("12")), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(toNumber(QStringLiteral("1.2.3")), 0);
    EXPECT_DOUBLE_EQ(toNumber(QStringLiteral("12 500.5")), 12500.5);
    EXPECT_DOUBLE_EQ(toNumber(QStringLiteral("-12 500.5")), 0) << "no sign is dropped";
    EXPECT_DOUBLE_EQ(toNumber(QStringLiteral("12a5")), 0) << "no letter is dropped";
    EXPECT_DOUBLE_EQ(toNumber(QStringLiteral("99999999999999999999")), 0) << "beyond every field";
    // toNum accepts a sign where toNumber above gives 0 for the same text.
    EXPECT_DOUBLE_EQ(toNum(QStringLiteral("-12 500.5")), -12500.5);
    EXPECT_DOUBLE_EQ(toNum(QStringLiteral("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(toNum(QStringLiteral("abc")), 0);
    // Still below the largest signed 64-bit value, about 9.223e18, yet already refused: the
    // accepted range ends short of the type's own.
    EXPECT_DOUBLE_EQ(toNum(QStringLiteral("9200000000000000000")), 0);
    EXPECT_EQ(groupThousands(QStringLiteral("12345.5")), QStringLiteral("12 345.5"));
    EXPECT_EQ(groupThousands(QStringLiteral("1.")), QStringLiteral("1."));
    // Grouping works on the characters, so it handles the same twenty digits that toNumber turns
    // into 0.
    EXPECT_EQ(groupThousands(QStringLiteral("99999999999999999999")), QStringLiteral("99 999 999 999 999 999 999"));
    EXPECT_EQ(groupThousands(QStringLiteral("12a5")), QStringLiteral("12a5"));
    Localization::initialize(QStringLiteral("ru"));
    EXPECT_EQ(removeDot(QStringLiteral("1.2345")), QStringLiteral("1,234")) << "written as the language's";
    EXPECT_EQ(groupThousands(QStringLiteral("12345.5")), QStringLiteral("12 345,5"));
    // Puts the point back; a test running later in this process would otherwise meet commas.
    Localization::initialize(QStringLiteral("en"));
}

TEST(SumInputUnits, weightsConvertFromKilograms) {
    // Each row holds the unit, whether it scales from kilograms, and what 0.5 kg becomes. A
    // centner is 100 kg, hence 0.005. A unit that does not scale returns the number unchanged, and
    // so does "КГ", because the match is case-sensitive.
    const std::vector<std::tuple<const char*, bool, double>> cases{
        {"г", true, 500}, {"мг", true, 500000}, {"кг", true, 0.5}, {"т", true, 0.0005},
        {"ц", true, 0.005}, {"л", false, 0.5}, {"шт", false, 0.5}, {"КГ", false, 0.5},
    };
    for (const auto& [unit, scalable, half] : cases) {
        const QString name = QString::fromUtf8(unit);
        EXPECT_EQ(sum_input_unit::isScalableUnit(name), scalable) << unit;
        EXPECT_DOUBLE_EQ(sum_input_unit::convertKgToUnit(name, 0.5), half) << unit;
    }
    // Being allowed for sums is a separate question from scaling: litres do not scale and are
    // allowed all the same.
    EXPECT_TRUE(sum_input_unit::isAllowed(QStringLiteral("л")));
    EXPECT_FALSE(sum_input_unit::isAllowed(QStringLiteral("шт")));
}

}  // namespace
}  // namespace marvo::test
