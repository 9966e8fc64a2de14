/*
 * Checks the multi-select tag field on two levels. One table calls the suggestion function
 * directly and compares the rows it gives for a typed text and a set of chosen options. The
 * fixture tests then put a real field in a shown window and drive it by keys, clicks and direct
 * calls. Callbacks write into lists and counters of the fixture, so a test can compare what the
 * host was told with what the widget now holds.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/widgets/wrap_box.h"

using namespace marvo;

namespace {
const std::vector<Option> tags{{"1", "Молочное"}, {"2", "Хлеб"}, {"3", "Мясо"}};

// The create row is recognised by its key, not its name, and gets a "+" in front. A plain "Рыба"
// and an offer to create "Рыба" therefore compare as different rows.
QStringList names(const std::vector<Option>& options) {
    QStringList out;
    for (const auto& o : options) out << (o.key == createOptionKey ? QStringLiteral("+") + o.name : o.name);
    return out;
}
}  // namespace

TEST(MultiSelectSuggestions, filterAndCreateRow) {
    struct Case {
        const char* text;
        std::vector<Option> chosen;
        bool canCreate;
        QStringList rows;
    };
    // Filtering ignores case: "м" finds both "Молочное" and "Мясо", and a chosen option drops out
    // of the rows. The create row compares trimmed text with the existing names: " хлеб " matches
    // no row because of its spaces, yet offers no creation since "Хлеб" exists, while "Рыба " is
    // offered as "+Рыба".
    for (const Case& c : {Case{"", {}, true, {"Молочное", "Хлеб", "Мясо"}},
                          Case{"м", {}, false, {"Молочное", "Мясо"}},
                          Case{"м", {{"1", "Молочное"}}, false, {"Мясо"}},
                          Case{" хлеб ", {}, true, {}},  // "contains" uses the text as typed
                          Case{"ХЛЕБ", {}, true, {"Хлеб"}},
                          Case{"ХЛЕБ", {{"2", "Хлеб"}}, true, {}},
                          Case{"Рыба ", {}, true, {"+Рыба"}},
                          Case{"Рыба", {}, false, {}}}) {
        EXPECT_EQ(names(multiSelectSuggestions(tags, c.chosen, QString::fromUtf8(c.text), c.canCreate)), c.rows)
            << c.text;
    }
}

class MultiSelect : public ::testing::Test {
protected:
    // Each test calls this first, because search and edit stay null until then. The window is the
    // parent of the field and deletes it, so the raw pointers are not freed here.
    void build(bool withCreate, bool busy = false) {
        search = new MultiSelectableSearch(
            {.hint = "Теги",
             .options = tags,
             .onSelect = [this](const Option& o) { selected << o.name; },
             .onRemove = [this](int i) { removed << i; },
             .onClearAll = [this] { ++cleared; },
             .onCreate = withCreate ? std::function<void(const QString&)>([this](const QString& t) { created << t; })
                                    : nullptr,
             .isBusy = busy},
            &window);
        window.resize(600, 400);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(search);
        layout->addStretch();
        ASSERT_TRUE(showActive(window));
        edit = search->field()->lineEdit();
        edit->setFocus();
    }
    // Forces a refresh before reading. Tests that must prove the widget refreshed by itself read
    // suggestions() directly instead.
    QStringList shown() {
        search->search()->refresh();
        QApplication::processEvents();
        return names(search->search()->suggestions());
    }

    QWidget window;
    MultiSelectableSearch* search = nullptr;
    FormattedLineEdit* edit = nullptr;
    QStringList selected, created;
    QList<int> removed;
    int cleared = 0;
};

TEST_F(MultiSelect, choosingHidesAnOptionAndRemovingShowsItAgain) {
    build(false);
    ASSERT_EQ(shown(), (QStringList{"Молочное", "Хлеб", "Мясо"}));
    search->selectOption(tags[1]);
    EXPECT_EQ(selected, QStringList{"Хлеб"});
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(names(search->search()->suggestions()), (QStringList{"Молочное", "Мясо"})) << "refreshed at once";
    search->selectOption(tags[1]);
    EXPECT_EQ(selected.size(), 1) << "an option already chosen is not chosen twice";
    EXPECT_EQ(search->chips()->items().size(), 1u);
    search->removeChip(0);
    EXPECT_EQ(removed, QList<int>{0});
    EXPECT_EQ(names(search->search()->suggestions()), (QStringList{"Молочное", "Хлеб", "Мясо"}));
}

TEST_F(MultiSelect, enterChoosesByNameOrCreates) {
    build(true);
    typeText(edit, QStringLiteral("мясо"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(selected, QStringList{"Мясо"}) << "a name differing only in case is chosen, not created";
    typeText(edit, QStringLiteral("  Рыба "));
    // The surrounding spaces are cut before the name reaches onCreate. Nothing is added to the
    // chosen options by this, so the single one counted below is still "Мясо" from the first
    // Enter.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(created, QStringList{"Рыба"});
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(search->chosen().size(), 1u) << "the host adds the created option";
}

TEST_F(MultiSelect, withoutCreateOrWhileBusyNothingIsCreated) {
    build(false);
    typeText(edit, QStringLiteral("Рыба"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(created.isEmpty());
    // Without onCreate an unknown name leaves the typed text in place, unlike a successful
    // creation, which empties the field.
    EXPECT_EQ(edit->text(), QStringLiteral("Рыба"));
}

TEST_F(MultiSelect, busyIgnoresCreation) {
    build(true, true);
    // Called directly, past the keyboard path, so the busy flag has to be honoured by
    // createOption() itself.
    search->createOption(QStringLiteral("Рыба"));
    EXPECT_TRUE(created.isEmpty());
}

TEST_F(MultiSelect, hostUpdatesArePickedUpByLength) {
    build(false);
    search->selectOption(tags[0]);
    search->selectOption(tags[1]);
    auto params = [&](std::vector<Option> chosen) {
        return MultiSelectableSearch::Params{.options = tags, .chosen = std::move(chosen)};
    };
    search->update(params({tags[0], tags[1]}));
    // Two options are held and two arrive, so the different contents are ignored. Three options,
    // and then none, differ in length and replace the held list.
    search->update(params({tags[2], tags[0]}));
    EXPECT_EQ(names(search->chosen()), (QStringList{"Молочное", "Хлеб"})) << "same length: kept";
    search->update(params({tags[0], tags[1], tags[2]}));
    EXPECT_EQ(search->chosen().size(), 3u);
    search->update(params({}));
    EXPECT_TRUE(search->chosen().empty());
}

TEST_F(MultiSelect, clearAllAndChipWidth) {
    build(false);
    // A name of 200 wide letters cannot fit the 600 pixel window, which forces the chip to its
    // width limit.
    search->selectOption({"9", QString(200, QChar(u'Ж'))});
    QApplication::processEvents();
    auto* chip = search->chips()->items().front();
    // Keeps the next two checks meaningful: the limit of chipsWidth() - 48 must be above zero.
    EXPECT_GT(search->chipsWidth(), 48);
    EXPECT_LE(chip->maximumWidth(), search->chipsWidth() - 48);
    EXPECT_LE(chip->width(), search->chipsWidth() - 48);
    EXPECT_TRUE(chip->findChild<QLabel*>()->text().endsWith(QChar(0x2026))) << "cut with an ellipsis";
    ASSERT_NE(search->clearAllButton(), nullptr);
    QTest::mouseClick(search->clearAllButton(), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(search->chosen().empty());
}
