/*
 * Clicks the keys of the on-screen keyboard and compares what it reports through its two
 * callbacks, typed text and layout changes, with what is expected. The fixture keeps both streams
 * in lists, so a test can check the order of reports and also that nothing was reported. Most
 * tests send the click straight to a key widget. The long-press test at the end sends it to the
 * window instead, because only that route passes through an open pop-up first.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "packages/custom_keyboard/keyboard_layouts.h"

using namespace custom_keyboard;

namespace {
// The lists stand before the keyboard, so they are built before it and destroyed after it. The
// callbacks capture this and append to them.
struct Keyboard {
    QStringList emitted;
    QStringList layouts;
    CustomKeyboard keyboard;
    explicit Keyboard(const QString& layout)
        : keyboard({[this](const QString& t) { emitted << t; }, layout,
                    [this](const QString& l) { layouts << l; }}) {
        keyboard.resize(900, 256);
        keyboard.show();
    }
    // The key is looked up by label on every tap, since shift and layout changes alter the labels.
    // A missing key fails the test but leaves only this helper; the caller goes on.
    void tap(const QString& label) {
        KeyboardKey* k = keyboard.key(label);
        ASSERT_NE(k, nullptr) << label.toStdString();
        QTest::mouseClick(k, Qt::LeftButton);
    }
};
}  // namespace

TEST(CustomKeyboard, shiftAppliesToOneLetter) {
    Keyboard k(cyrillicLayout);
    k.tap("shift");
    EXPECT_TRUE(k.keyboard.shiftOn());
    k.tap("А");
    EXPECT_EQ(k.emitted, QStringList{"А"});
    // The wait runs the event loop until shift is off. Only then is the lower-case label looked up
    // in the next tap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k.keyboard.shiftOn(); }));
    k.tap("а");
    EXPECT_EQ(k.emitted.last(), "а");
}

TEST(CustomKeyboard, specialKeys) {
    Keyboard k(cyrillicLayout);
    k.tap("shift");
    k.tap("shift");
    EXPECT_FALSE(k.keyboard.shiftOn()) << "two presses leave shift off";
    // The third press puts shift on again, so the keys below are tapped with shift on.
    k.tap("shift");
    k.tap("Пробел");
    k.tap("backspace");
    k.tap("Ввод");
    EXPECT_EQ(k.emitted, (QStringList{" ", "\b", "\n"}));
    EXPECT_TRUE(k.keyboard.shiftOn()) << "space does not release shift";
}

TEST(CustomKeyboard, layouts) {
    Keyboard k("klingon");
    EXPECT_NE(k.keyboard.key("й"), nullptr) << "an unknown layout shows Cyrillic";
    k.tap("globe");
    EXPECT_EQ(k.keyboard.currentLayout(), latinLayout);
    EXPECT_NE(k.keyboard.key("q"), nullptr);
    EXPECT_NE(k.keyboard.key("Space"), nullptr);
    k.tap("123");
    EXPECT_EQ(k.keyboard.key("."), nullptr) << "no decimal point on the numeric layout";
    EXPECT_EQ(k.keyboard.key("Space"), nullptr);
    k.tap("ABC");
    EXPECT_EQ(k.keyboard.currentLayout(), cyrillicLayout) << "ABC always goes to Cyrillic";
    // Three taps, three entries: falling back from the unknown name at construction is not
    // reported as a change.
    EXPECT_EQ(k.layouts, (QStringList{latinLayout, numericLayout, cyrillicLayout}));
    EXPECT_TRUE(k.emitted.isEmpty());
}

TEST(CustomKeyboard, longPressOffersVariants) {
    Keyboard k(cyrillicLayout);
    k.tap("shift");
    // The cast gives null for a key without variants, so it also checks the kind of key. With
    // shift on, both the label and the variants are upper case.
    auto* key = qobject_cast<LongPressKey*>(k.keyboard.key("Е"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->variants(), (QStringList{"Е", "Ё"}));
    // Press and release are sent apart to hold the button down while the pop-up is awaited; a
    // plain click would be a tap.
    QTest::mousePress(key, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return key->popup() != nullptr; }));
    QTest::mouseRelease(key, Qt::LeftButton);
    EXPECT_TRUE(k.emitted.isEmpty()) << "releasing a long press types nothing";
    auto* variant = key->popup()->findChild<QWidget*>("variant_Ё");
    ASSERT_NE(variant, nullptr);
    QTest::mouseClick(variant, Qt::LeftButton);
    EXPECT_EQ(k.emitted, QStringList{"Ё"});

    EXPECT_EQ(qobject_cast<LongPressKey*>(k.keyboard.key("к")), nullptr) << "к has no variants";
    // A letter without variants yields a list with just itself, not an empty one.
    EXPECT_EQ(KeyboardLayouts::getCyrillicVariants("й"), QStringList{"й"});
    EXPECT_EQ(KeyboardLayouts::getLatinVariants("S"), (QStringList{"S", "Ś", "Š"}));
    EXPECT_EQ(KeyboardLayouts::getLatinVariants("q"), QStringList{"q"});
}

TEST(KeyboardKey, splashIsTheBackgroundDarkened) {
    KeyboardKey key("a", {}, QColor(0xF1, 0xF3, 0xF5), Qt::black, {});
    // The lightness is (241 + 245) / 2 / 255, about 0.953, so the splash should be near 0.853; the
    // tolerance leaves room for rounding.
    EXPECT_NEAR(key.splashColor().lightnessF(), QColor(0xF1, 0xF3, 0xF5).lightnessF() - 0.1, 0.01);
}

namespace {
// Mouse input as the window system delivers it: to the window, which routes it (to an open
// pop-up first), not straight to a key widget.
void pressInWindow(QWidget* target) {
    // The event goes to the native window, so the key's centre is mapped to window coordinates.
    // The window handle exists only once the native window has been created, so the widget must be
    // shown first.
    QWidget* top = target->window();
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, target->rect().center()));
}
void releaseInWindow(QWidget* target) {
    QWidget* top = target->window();
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, target->rect().center()));
}
void clickInWindow(QWidget* target) {
    pressInWindow(target);
    releaseInWindow(target);
}
}  // namespace

TEST(CustomKeyboard, aTapAfterALongPressTypesItsLetter) {
    Keyboard k(cyrillicLayout);
    ASSERT_TRUE(showActive(k.keyboard));
    auto* key = qobject_cast<LongPressKey*>(k.keyboard.key("е"));
    ASSERT_NE(key, nullptr);
    pressInWindow(key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return key->popup() != nullptr && key->popup()->isVisible(); }));
    releaseInWindow(key);  // the open pop-up takes this release, not the key
    EXPECT_TRUE(k.emitted.isEmpty()) << "releasing a long press types nothing";
    auto* variant = key->popup()->findChild<QWidget*>("variant_ё");
    ASSERT_NE(variant, nullptr);
    clickInWindow(variant);
    EXPECT_EQ(k.emitted, QStringList{"ё"});
    // While the pop-up is open it would receive the next press instead of the key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));

    key = qobject_cast<LongPressKey*>(k.keyboard.key("е"));
    ASSERT_NE(key, nullptr);
    clickInWindow(key);
    // With two taps, a first one swallowed by state left over from the long press shows up as a
    // missing letter.
    clickInWindow(key);
    EXPECT_EQ(k.emitted, (QStringList{"ё", "е", "е"})) << "a tap after a long press must type its letter";
}
