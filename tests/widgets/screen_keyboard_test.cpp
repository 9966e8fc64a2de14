/*
 * Clicks the keys of a compact keypad and checks what arrives in two amount fields. A click runs
 * from the keypad's callback to the router as a ScreenKeyPressedEvent, and the router types it
 * into the field whose id is active. A field becomes active by taking the focus or through an
 * event sent straight to the router, so the typing tests first wait until the state names the
 * field. The later tests cover a field that is not editable, the loss of focus, unregistering, and
 * the keypad without a router.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QSignalSpy>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/services/localization/localization.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "shared/presentation/blocs/screen_keyboard_listener/screen_keyboard_listener_bloc.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

using namespace marvo;
using custom_keyboard::CompactNumericKeypad;

namespace {
// A payment-like screen: two amount fields and the compact keypad routed through the router.
struct KeypadScreen {
    // The fields and the keypad are never deleted here: the layout makes them children of this
    // window, which deletes them in its own destructor. It is declared first and so destroyed
    // last, after the router.
    QWidget window;
    ScreenKeyboardListenerBloc router;
    FormattedLineEdit* cash = new FormattedLineEdit;
    FormattedLineEdit* card = new FormattedLineEdit;
    CompactNumericKeypad* keypad;

    // The key callback holds `this`, so a KeypadScreen has to stay where it was built; the tests
    // keep it as a local and never copy it.
    explicit KeypadScreen(bool cardEditable = true)
        : keypad(new CompactNumericKeypad([this](const QString& k) { router.add(ScreenKeyPressedEvent{k}); })) {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(cash);
        row->addWidget(card);
        row->addWidget(keypad);
        // The registrations below are given no router, so the fields are first put into the window
        // and the router is provided to that window.
        router.provideTo(&window);
        ScreenKeyboardInputMixin::registerWithScreenKeyboard(cash, "cash",
                                                             {std::make_shared<SumTextInputFormatter>()});
        // The card field gets no formatters, unlike the cash field, which lets the tests compare
        // both ways a key can be typed.
        ScreenKeyboardInputMixin::registerWithScreenKeyboard(card, "card", {}, cardEditable);
    }
    // A real click instead of a direct call to the router, so a key that grabbed the focus would
    // show up in the focus checks.
    void press(const QString& key) { QTest::mouseClick(keypad->key(key), Qt::LeftButton); }
    void pressAll(const QStringList& keys) {
        for (const auto& k : keys) press(k);
    }
};
}  // namespace

TEST(ScreenKeyboardRouting, keysReachTheFocusedFieldThroughItsFormatters) {
    KeypadScreen s;
    ASSERT_TRUE(showActive(s.window));
    s.press("5");
    EXPECT_EQ(s.cash->text(), "") << "no active field yet";

    s.cash->setFocus();
    // The keys are pressed only once the router has named the field; a key sent before that would
    // be dropped like the "5" above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.router.state().activeFieldId == QStringLiteral("cash"); }));
    EXPECT_TRUE(s.router.state().isKeyboardVisible);
    s.pressAll({"1", "2", "3", "4"});
    EXPECT_EQ(s.cash->text(), "1 234");
    EXPECT_TRUE(s.cash->hasFocus()) << "keypad keys never take the focus";

    // In "1 234" offset 2 lies between the space and the 2. Erasing just the space would let the
    // formatter put it back, and the key would seem dead, so the 1 goes with it and "234" is left.
    s.cash->setCursorPosition(2);  // after the separator
    s.press("delete");
    EXPECT_EQ(s.cash->text(), "234") << "a separator goes together with the digit before it";

    s.press(".");
    s.press(".");
    EXPECT_EQ(s.cash->text().count(ParseExtensions::fieldDecimalSeparator()), 1) << "the language's separator, once";
    // Sent past the keypad, to show that the routing itself keeps a letter out of an amount.
    s.router.add(ScreenKeyPressedEvent{"x"});
    EXPECT_EQ(s.cash->text().count('x'), 0);
}

// A selected part of the text goes for the key, as under a typed key: an amount a field selects as
// it comes to the focus is replaced by the first key, never joined by it.
TEST(ScreenKeyboardRouting, aKeyReplacesTheSelectedText) {
    KeypadScreen s;
    ASSERT_TRUE(showActive(s.window));
    s.cash->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.router.state().activeFieldId == QStringLiteral("cash"); }));
    s.pressAll({"3", "5", "5", "0", "0"});
    ASSERT_EQ(s.cash->text(), "35 500");
    s.cash->selectAll();
    // The first 5 takes the place of the whole "35 500" and the four zeros follow it. A key added
    // at the caret would have kept the old digits in the text.
    s.pressAll({"5", "0", "0", "0", "0"});
    EXPECT_EQ(s.cash->text(), "50 000");
    s.cash->selectAll();
    s.press("delete");
    EXPECT_EQ(s.cash->text(), "") << "delete takes the selection away";
    s.pressAll({"1", "2", "3", "4"});
    // Start 2, length 3. With "234" replaced by 9 the text is "1 9", which regroups to "19".
    s.cash->setSelection(2, 3);  // "234"
    s.press("9");
    EXPECT_EQ(s.cash->text(), "19");
    s.pressAll({".", "5"});
    // Replacing "19" with a separator would put two of them before the 5, so the key is refused
    // and the selected digits survive too.
    s.cash->setSelection(0, 2);  // "19", the point outside it
    s.press(".");
    EXPECT_EQ(s.cash->text(), QStringLiteral("19") + ParseExtensions::fieldDecimalSeparator() + QStringLiteral("5"))
        << "a second separator is refused: the text stays as it was";
}

TEST(ScreenKeyboardRouting, withoutFormattersWholeNumbersAreGrouped) {
    KeypadScreen s;
    ASSERT_TRUE(showActive(s.window));
    s.card->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.router.state().activeFieldId == QStringLiteral("card"); }));
    s.pressAll({"1", "2", "3", "4"});
    EXPECT_EQ(s.card->text(), "1 234");
    // The caret keeps the offset 4 it had at the end of "1234"; in the five characters of "1 234"
    // that is just before the last digit.
    EXPECT_EQ(s.card->cursorPosition(), 4) << "the caret is not moved for the added separator";
}

// The keypad's decimal key types the language's separator, once in a number; the figure reads as
// typed. In a field without formatters a separator in the middle stays: the comma was dropped
// there and "1,5" ran on as 15.
TEST(ScreenKeyboardRouting, theDecimalKeyTypesTheLanguagesSeparator) {
    for (const auto& [language, separator] : {std::pair{"ru", ','}, std::pair{"uz", ','}, std::pair{"en", '.'}}) {
        SCOPED_TRACE(language);
        // The language is set before the screen is built, and the keypad key stays "." for all
        // three; only the character that lands in the field differs.
        Localization::initialize(QString::fromLatin1(language));
        KeypadScreen s;
        ASSERT_TRUE(showActive(s.window));
        s.cash->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.router.state().activeFieldId == QStringLiteral("cash"); }));
        // The second "." is dropped and the 6 carries on the fraction, so the eight presses give
        // 1234.56.
        s.pressAll({"1", "2", "3", "4", ".", "5", ".", "6"});
        EXPECT_EQ(s.cash->text(), QStringLiteral("1 234") + QLatin1Char(separator) + QStringLiteral("56"));
        EXPECT_EQ(ParseExtensions::readFieldNumber(s.cash->text(), 0).value, 1234.56);
        s.card->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.router.state().activeFieldId == QStringLiteral("card"); }));
        s.pressAll({"1", "5"});
        // Puts the caret between the 1 and the 5, so the separator is typed in the middle of a
        // number instead of at its end.
        s.card->setCursorPosition(1);
        s.press(".");
        EXPECT_EQ(s.card->text(), QStringLiteral("1") + QLatin1Char(separator) + QStringLiteral("5"));
        EXPECT_EQ(ParseExtensions::readFieldNumber(s.card->text(), 0).value, 1.5);
    }
    // The language is set through a static call and outlives this test, so the last one of the
    // loop would otherwise carry over to tests that run later in the process.
    Localization::initialize(QStringLiteral("ru"));
}

TEST(ScreenKeyboardRouting, notEditableFieldIgnoresKeys) {
    KeypadScreen s(/*cardEditable=*/false);
    ASSERT_TRUE(showActive(s.window));
    // Activated by an event, not by focus, so that an ignored key can only be due to the field not
    // being editable.
    s.router.add(SetActiveInputFieldEvent{"card"});
    s.press("7");
    EXPECT_EQ(s.card->text(), "");
}

TEST(ScreenKeyboardRouting, focusLossHidesTheKeypadButKeysStillReachTheField) {
    KeypadScreen s;
    ASSERT_TRUE(showActive(s.window));
    s.cash->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.router.state().isKeyboardVisible; }));
    s.cash->clearFocus();
    // Hiding may come a while after the focus is lost, hence a wait of up to two seconds.
    // Visibility and the active id are separate parts of the state: only the first changes here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.router.state().isKeyboardVisible; }, 2000));
    EXPECT_EQ(s.router.state().activeFieldId, QStringLiteral("cash"));

    s.press("9");
    // The text is waited for as well, because the key has to bring the focus back to the field
    // before it is typed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.cash->text() == QStringLiteral("9"); }));
    EXPECT_TRUE(s.cash->hasFocus()) << "the field got its focus back first";
}

TEST(ScreenKeyboardRouting, unregisteringAndReRegistering) {
    KeypadScreen s;
    std::vector<ScreenKeyboardListenerState> states;
    // Collects each state the router emits. The handle is declared after the vector its callback
    // writes to, so it is destroyed before it.
    auto sub = s.router.stream().listen([&](const auto& st) { states.push_back(st); });
    s.router.add(SetActiveInputFieldEvent{"cash"});
    // The inactive field goes first: removing it must not touch the active id, while removing
    // "cash" next clears the id and hides the keypad.
    s.router.add(UnregisterInputFieldEvent{"card"});
    EXPECT_EQ(s.router.state().activeFieldId, QStringLiteral("cash")) << "another field leaves the active one";
    s.router.add(UnregisterInputFieldEvent{"cash"});
    EXPECT_EQ(s.router.state().activeFieldId, std::nullopt);
    EXPECT_FALSE(s.router.state().isKeyboardVisible);
    EXPECT_TRUE(s.router.state().registeredFields.isEmpty());

    // By now both fields are unregistered and nothing is active, so "unknown" cannot be activated
    // and clearing has nothing to clear.
    const auto before = states.size();
    s.router.add(SetActiveInputFieldEvent{"unknown"});
    s.router.add(ClearActiveInputFieldEvent{});
    EXPECT_EQ(states.size(), before) << "an unknown id and an unchanged state emit nothing";

    // The same id registered twice leaves one entry, not two, so a field may register again
    // without unregistering first.
    ScreenKeyboardInputMixin::registerWithScreenKeyboard(s.cash, "cash", {});
    ScreenKeyboardInputMixin::registerWithScreenKeyboard(s.cash, "cash", {});
    EXPECT_EQ(s.router.state().registeredFields.size(), 1);
    EXPECT_TRUE(s.router.state().loaded);
    EXPECT_TRUE(s.router.state().toString().startsWith("loaded("));
}

TEST(CompactNumericKeypad, deleteKeyEmitsDelete) {
    QStringList keys;
    CompactNumericKeypad keypad([&](const QString& k) { keys << k; });
    keypad.show();
    // The strings that look a key up are also the ones the callback receives, so the list below
    // shows both the order and the names.
    QTest::mouseClick(keypad.key("delete"), Qt::LeftButton);
    QTest::mouseClick(keypad.key("."), Qt::LeftButton);
    QTest::mouseClick(keypad.key("0"), Qt::LeftButton);
    EXPECT_EQ(keys, (QStringList{"delete", ".", "0"}));
    EXPECT_EQ(keypad.key("1")->size(), QSize(64, 64));
}
