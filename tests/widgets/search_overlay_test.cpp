/*
 * Follows one search through a field with a suggestion list: focus opens the list, typing asks a
 * coroutine for matches after a pause, and a click on a row reports the choice and closes the
 * list. The order matters, since each step builds on the state left by the one before.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"

using namespace marvo;

namespace {
// The text is taken by value, so the coroutine owns its copy. Case is ignored: "Ал" finds the
// first two names and leaves out the third.
QCoro::Task<std::vector<QString>> customersMatching(QString text) {
    std::vector<QString> out;
    for (const QString& name : {QStringLiteral("Алишер"), QStringLiteral("Алина"), QStringLiteral("Борис")})
        if (name.startsWith(text, Qt::CaseInsensitive)) out.push_back(name);
    co_return out;
}
}  // namespace

TEST(SearchFieldWithOverlay, asksAfterAPauseAndReportsTheChoice) {
    QWidget window;
    window.resize(500, 500);
    auto* layout = new QVBoxLayout(&window);
    auto* field = new CustomTextField({});
    QStringList asked;
    std::optional<QString> selected;
    auto* search = new SearchFieldWithOverlay<QString>(
        field, field->lineEdit(),
        {.suggestionsCallback = [&](QString t) {
             asked << t;
             return customersMatching(t);
         },
         .itemBuilder = [](const QString& s) { auto* l = new QLabel(s); l->setFixedHeight(40); return l; },
         .onSelected = [&](const QString& s) { selected = s; },
         .emptyView = [] { return new QLabel("—"); }});
    layout->addWidget(search);
    layout->addStretch();
    ASSERT_TRUE(showActive(window));

    field->lineEdit()->setFocus();
    EXPECT_TRUE(search->isOpen()) << "the list opens with the focus";
    // Forgets whatever was asked when the list opened, so the checks below count only the
    // questions caused by typing.
    asked.clear();
    typeText(field->lineEdit(), QStringLiteral("Ал"));
    EXPECT_TRUE(asked.isEmpty()) << "nothing is asked before the pause";
    // Two letters are typed but one question is expected, holding both: the pause starts again
    // with each letter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->suggestions().size() == 2; }, 2000));
    EXPECT_EQ(asked, QStringList{"Ал"}) << "one question for the whole burst of typing";

    // Relies on the rows being the box's labels in the order of the suggestions, so index 1 is
    // "Алина".
    auto* second = search->box()->findChildren<QLabel*>().at(1);
    // The suggestions may be in place before their rows are shown, and a click needs a visible
    // row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->isVisible(); }));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(selected, QStringLiteral("Алина"));
    EXPECT_FALSE(search->isOpen());

    // Replaces the list directly, without going through the callback.
    search->setSuggestions({});
    EXPECT_TRUE(search->suggestions().empty());
}
