/*
 * Runs small tables of cases through the custom-field choices and the category filter, and
 * compares the resulting names or ids, order included. CustomFieldChoices remembers what was typed
 * and chosen from one call to the next, so the steps inside a picker test depend on the ones
 * before them. Only the test of field names builds a widget; it switches the shared Localization
 * for each case and sets English again at the end.
 */
#include <QLabel>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "features/product_card/domain/category_tree.h"
#include "features/product_card/presentation/create/custom_field_choices.h"
#include "features/product_card/presentation/create/product_custom_field_select.h"

namespace marvo::test::custom_field_picker_test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

// Key and name are the same text, so a case can write each value once and compare by name.
Option opt(const char* name) { return Option{s(name), s(name), std::nullopt}; }

// Keeps the order and puts a plus before the row that would create a value, so typed "Re" reads
// "+Re" and cannot be mistaken for an existing value.
std::vector<QString> names(const std::vector<Option>& options) {
    std::vector<QString> out;
    for (const auto& o : options) out.push_back(o.key == customFieldCreateKey ? s("+") + o.name : o.name);
    return out;
}

// Suggestions for a text as the cashier types it over the owner's values (no value chosen).
TEST(CustomFieldPicker, suggestionsOfferTheTypedTextUnlessAValueBearsIt) {
    const std::vector<Option> given{opt("red"), opt("dark red"), opt("green")};
    struct Case {
        const char* typed;
        bool loading;
        std::vector<QString> shown;
    };
    // "Red" equals "red" but for case, so no create row appears and the list narrows to names
    // holding it. "Re" equals none, so creation comes first, and "green" stays because it holds
    // "re". Blank text filters nothing and creates nothing, "blue " is trimmed, and while loading
    // even the create row is held back.
    const Case cases[] = {
        {"Red", false, {s("red"), s("dark red")}},
        {"Re", false, {s("+Re"), s("red"), s("dark red"), s("green")}},
        {"  ", false, {s("red"), s("dark red"), s("green")}},
        {"blue ", false, {s("+blue")}},
        {"Re", true, {}},
    };
    CustomFieldChoices choices;
    for (const auto& c : cases)
        EXPECT_EQ(names(choices.search(s(c.typed), given, c.loading)), c.shown) << c.typed << (c.loading ? " (loading)" : "");
}

TEST(CustomFieldPicker, aTypedValueStaysOfferedAfterClearingUntilTheOwnerKnowsIt) {
    CustomFieldChoices choices;
    std::vector<Option> given{opt("red")};
    // The typed text is trimmed before it is chosen, and the trimmed form is what accept returns.
    EXPECT_EQ(choices.accept(s("  Navy "), given), s("Navy"));
    EXPECT_EQ(names(choices.search(QString(), given, false)), (std::vector<QString>{s("red")})) << "the chosen value is not offered again";
    choices.clear();
    // Once cleared, the typed value is offered ahead of the owner's values, although the owner's
    // list never held it.
    EXPECT_EQ(names(choices.search(QString(), given, false)), (std::vector<QString>{s("Navy"), s("red")}));
    // Names are matched without regard to case: "NAVY" from the owner pushes out the typed "Navy",
    // so the two are not listed side by side.
    given.push_back(opt("NAVY"));
    EXPECT_EQ(names(choices.search(QString(), given, false)), (std::vector<QString>{s("red"), s("NAVY")}))
        << "one of the same name from the owner replaces the typed one";
    EXPECT_FALSE(choices.accept(s("   "), given));
    EXPECT_FALSE(choices.selected());
}

TEST(CustomFieldPicker, aStartingValueIsChosenUnlessBlank) {
    EXPECT_FALSE(CustomFieldChoices(s("   ")).selected());
    // The value is handled as text: the blanks around it go, the leading zero stays.
    const CustomFieldChoices started(s(" 0210 "));
    EXPECT_EQ(started.selected(), s("0210"));
    EXPECT_TRUE(started.search(QString(), {}, false).empty());
}

// The fiscal fields are named in the cashier's language whatever the company called them; any
// other field keeps its own name.
TEST(CustomFieldPicker, theFiscalFieldsAreNamedInTheCashiersLanguage) {
    // The third member of the field decides. With CLASS_CODE or PACKAGE_CODE_OFD the given name is
    // ignored, even one in the other language; with a null code the name is shown as it is.
    const struct {
        const char* locale;
        ProductCustomFieldEntity field;
        const char* shown;
    } cases[] = {
        {"ru", {s("ch-1"), s("Class code"), s("CLASS_CODE")}, "Код ИКПУ"},
        {"ru", {s("ch-2"), s("Package code"), s("PACKAGE_CODE_OFD")}, "Код упаковки"},
        {"en", {s("ch-1"), s("Код ИКПУ"), s("CLASS_CODE")}, "Class code"},
        {"ru", {s("ch-3"), s("Colour"), QString()}, "Colour"},
    };
    for (const auto& c : cases) {
        // The language must be set before the picker is built, because the labels are read
        // straight after construction.
        Localization::initialize(s(c.locale));
        ProductCustomFieldSelect picker({.field = c.field});
        QStringList labels;
        for (auto* label : picker.findChildren<QLabel*>()) labels << label->text();
        EXPECT_TRUE(labels.contains(s(c.shown))) << c.shown << " among " << labels.join(s(" | ")).toStdString();
    }
    Localization::initialize(s("en"));
}

// Drinks > Tea > Green tea, Milk; a row whose parent is missing and two rows whose parents loop.
TEST(CategoryTree, aCategoryShowsWhenEveryAncestorIsOpenOrWhenItsNameHoldsTheSearch) {
    auto node = [](const char* id, const char* name, std::optional<QString> parent, int level) {
        return CategoryNodeEntity{s(id), s(name), std::move(parent), level};
    };
    const std::vector<CategoryNodeEntity> tree{
        node("d", "Drinks", std::nullopt, 0), node("t", "Tea", s("d"), 1),  node("g", "Green tea", s("t"), 2),
        node("m", "Milk", std::nullopt, 0),   node("o", "Orphan", s("gone"), 1), node("x", "Loop X", s("y"), 1),
        node("y", "Loop Y", s("x"), 1),
    };
    struct Case {
        const char* name;
        QSet<QString> expanded;
        const char* search;
        std::vector<QString> shown;
    };
    // Rows come back in the order of the tree. With only "d" open, "t" shows but "g" stays hidden
    // behind the closed "t". The orphan counts as a top row since its parent is not in the list.
    // Closed, "x" and "y" hide each other; with both open, the climb through the parents has to
    // end rather than circle. A search ignores case and shows matches without their ancestors.
    const Case cases[] = {
        {"nothing open", {}, "", {s("d"), s("m"), s("o")}},
        {"a parent opens its direct children only", {s("d")}, "", {s("d"), s("t"), s("m"), s("o")}},
        {"the whole branch open", {s("d"), s("t")}, "", {s("d"), s("t"), s("g"), s("m"), s("o")}},
        {"a loop open at both ends counts as the top", {s("x"), s("y")}, "", {s("d"), s("m"), s("o"), s("x"), s("y")}},
        {"a search finds any depth whatever is closed", {}, "tea", {s("t"), s("g")}},
        {"a search that matches nothing", {}, "juice", {}},
    };
    for (const auto& c : cases) {
        std::vector<QString> shown;
        for (const auto& n : filterVisibleCategories(tree, c.expanded, s(c.search))) shown.push_back(n.id);
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    EXPECT_TRUE(hasChildren(tree, s("t")));
    EXPECT_FALSE(hasChildren(tree, s("g")));
}

}  // namespace
}  // namespace marvo::test::custom_field_picker_test
