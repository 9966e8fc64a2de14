/*
 * Checks the labelled text field and the line edit inside it: the frame colours, the callbacks for
 * focus and Return, and the formatting of typed amounts. A typed key passes through the
 * formatters, which get the text before and after the edit and return what is kept. The last test
 * makes sure that the text before the edit is also right when the owner, not the user, set it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/shared_ui/styles/app_colors.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

using namespace marvo;

namespace {
QColor blue() { return AppColors::color(AppColors::primary); }
QColor red() { return AppColors::color(AppColors::error); }
}  // namespace

TEST(CustomTextField, labelAndRequiredMark) {
    CustomTextField withLabel({.label = QStringLiteral("Имя"), .isRequired = true});
    ASSERT_NE(withLabel.labelWidget(), nullptr);
    EXPECT_TRUE(withLabel.labelWidget()->text().contains(QStringLiteral("Имя")));
    // The label is one rich text in which the star carries its own colour, so the colour can be
    // found in the text itself.
    EXPECT_TRUE(withLabel.labelWidget()->text().contains(QStringLiteral("#EB5757")));
    EXPECT_TRUE(withLabel.labelWidget()->text().contains(QStringLiteral(" *")));

    // The required mark is part of the label, so without one the flag shows nothing and the body
    // starts at the very top.
    CustomTextField noLabel({.isRequired = true});
    EXPECT_EQ(noLabel.labelWidget(), nullptr) << "no label: no mark and no gap";
    EXPECT_EQ(noLabel.body()->y(), 0);
}

TEST(CustomTextField, framesFollowFocusAndError) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    int focusLost = 0;
    QString submitted;
    auto* other = new CustomTextField({});
    auto* field = new CustomTextField({.onFocusLost = [&] { ++focusLost; },
                                       .onSubmitted = [&](const QString& t) { submitted = t; },
                                       .nextFocus = other->lineEdit()});
    layout->addWidget(field);
    layout->addWidget(other);
    ASSERT_TRUE(showActive(window));

    // Showing the window may already have focused the first field, and moving away from it then
    // counts as a loss. The counter is reset after this move so that it starts from a known state.
    other->lineEdit()->setFocus();
    focusLost = 0;
    EXPECT_EQ(field->body()->frameColor().alpha(), 0) << "idle frame is transparent";
    field->lineEdit()->setFocus();
    EXPECT_EQ(field->body()->frameColor(), blue());
    EXPECT_EQ(focusLost, 0) << "gaining the focus is no loss";

    typeText(field->lineEdit(), QStringLiteral("Привет"));
    EXPECT_EQ(field->text(), QStringLiteral("Привет"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringLiteral("Привет"));
    // Return submits first-hand through onSubmitted and also moves the focus on, which is why
    // exactly one loss is counted.
    EXPECT_TRUE(other->lineEdit()->hasFocus()) << "Enter hands the focus to nextFocus";
    EXPECT_EQ(focusLost, 1);

    // An error outranks the focus: the frame stays red where it would be blue.
    field->setHasError(true);
    EXPECT_EQ(field->body()->frameColor(), red()) << "error frame while unfocused";
    field->lineEdit()->setFocus();
    EXPECT_EQ(field->body()->frameColor(), red()) << "error frame while focused";
    // Leaving a field that has an error is reported like any other loss, so the count goes from 1
    // to 2.
    other->lineEdit()->setFocus();
    EXPECT_EQ(focusLost, 2);
}

TEST(AmountInput, groupsThousandsWhileTyping) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QStringList changes;
    auto* field = new CustomTextField({.onChanged = [&](const QString& t) { changes << t; },
                                       .inputFormatters = {std::make_shared<SumTextInputFormatter>()}});
    layout->addWidget(field);
    ASSERT_TRUE(showActive(window));
    auto* edit = field->lineEdit();
    edit->setFocus();

    // Seven digits take two separators, so the text is nine characters long and the caret ends at
    // 9.
    QTest::keyClicks(edit, "1234567");
    EXPECT_EQ(edit->text(), "1 234 567");
    EXPECT_EQ(edit->cursorPosition(), 9);
    // onChanged hands out the grouped text, not the raw digits.
    EXPECT_EQ(changes.last(), "1 234 567");

    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), "1 234 567a") << "a letter stays as typed, for the field to refuse";
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "1 234 567");

    // The 9 goes in after the leading 1. The digits become 19234567 and regroup as "19 234 567",
    // where the caret after the 9 is at 2.
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_9);
    EXPECT_EQ(edit->text(), "19 234 567");
    EXPECT_EQ(edit->cursorPosition(), 2) << "the caret stays right after the typed digit";

    // Erasing the space leaves "19234 567", the same digits as before, so grouping gives the same
    // text again. The keypad's delete key differs: it takes the digit along.
    edit->setCursorPosition(3);  // after "19 "
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "19 234 567") << "erasing a separator alone is regrouped back";

    // The caret is still near the start, and a point typed there would not begin a fraction at the
    // end of the number.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, ".5");
    EXPECT_TRUE(edit->text().endsWith(ParseExtensions::fieldDecimalSeparator() + QStringLiteral("5")))
        << "the point typed as the language's separator";
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Minus);
    EXPECT_EQ(edit->text(), "-") << "a minus stays where negatives are not taken: the field refuses it, nothing drops it";
}

namespace {
// A formatter that refuses an edit bringing a letter whole, by giving back the value before it.
class RefusingLetters final : public TextInputFormatter {
public:
    // Any letter in the whole new text refuses the edit, and the refusal returns oldValue as it
    // was handed in. The result is therefore only as fresh as the field's own record of its last
    // text, which the test below depends on.
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) override {
        for (const QChar c : newValue.text)
            if (c.isLetter()) return oldValue;
        return newValue;
    }
};
}  // namespace

// The owner empties or fills the line edit itself (QLineEdit's own clear and setText): the next
// key the formatters refuse keeps that text, and the next accepted one goes on from it.
TEST(FormattedLineEdit, textSetByTheOwnerIsWhatARefusedKeyKeeps) {
    // `after` is the text a refused key must leave behind. The third case also moves the caret
    // after setText, a change that leaves the text alone.
    const struct {
        const char* what;
        std::function<void(FormattedLineEdit&)> set;
        QString after;
    } cases[] = {
        {"clear", [](FormattedLineEdit& e) { e.clear(); }, QString()},
        {"setText", [](FormattedLineEdit& e) { e.setText(QStringLiteral("5")); }, QStringLiteral("5")},
        {"setText, caret moved", [](FormattedLineEdit& e) {
             e.setText(QStringLiteral("56"));
             e.setCursorPosition(1);
         }, QStringLiteral("56")},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new FormattedLineEdit;
        edit->setInputFormatters({std::make_shared<RefusingLetters>()});
        layout->addWidget(edit);
        ASSERT_TRUE(showActive(window));
        edit->setFocus();
        // Gives the field an accepted value to remember; if the owner's change were missed, the
        // refused X would bring "123" back.
        QTest::keyClicks(edit, "123");
        c.set(*edit);
        QTest::keyClick(edit, Qt::Key_X);
        EXPECT_EQ(edit->text(), c.after) << c.what << ": a refused key brought back " << edit->text().toStdString();
        // The third case leaves the caret at 1, where a 7 would make "576"; from the end it makes
        // "567".
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
        QTest::keyClick(edit, Qt::Key_7);
        EXPECT_EQ(edit->text(), c.after + QStringLiteral("7")) << c.what;
    }
}
