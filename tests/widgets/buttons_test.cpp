/*
 * Drives the buttons and switches with simulated Qt mouse events and checks which callbacks run,
 * along with the colours, sizes and positions the widgets report. The callbacks write to local
 * counters and lists captured by reference, so those are declared before the widgets that use them
 * and outlive them. Most widgets are given a size and shown before they are clicked, because the
 * click positions and the expected rectangles depend on that size.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/shared_ui/styles/app_colors.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/widget_button.h"

using namespace marvo;

TEST(CustomButton, disabledAndLoadingAreIndependent) {
    struct Case {
        const char* name;
        bool disabled;
        bool loading;
        bool withCallback;
        int expectedPresses;
        QRgb expectedFill;
    };
    const QRgb blue = AppColors::primary, grey = AppColors::panelLightGrey;
    // The fill depends on the disabled flag alone, while a press needs a button that is neither
    // disabled nor loading and has a callback. The case with both flags set shows that loading
    // does not bring the blue fill back.
    for (const auto& c : {Case{"enabled", false, false, true, 1, blue},
                          Case{"loading keeps its fill, swallows the press", false, true, true, 0, blue},
                          Case{"disabled", true, false, true, 0, grey},
                          Case{"disabled and loading", true, true, true, 0, grey},
                          Case{"no callback looks enabled, does nothing", false, false, false, 0, blue}}) {
        int presses = 0;
        CustomButton b({.text = "Pay",
                        .onPressed = c.withCallback ? std::function<void()>([&] { ++presses; }) : nullptr,
                        .color = AppColors::color(blue),
                        .textColor = Qt::white,
                        .isLoading = c.loading,
                        .isDisabled = c.disabled});
        b.resize(200, 56);
        b.show();
        // What Qt reports is what the button does: a grey button is disabled for the focus chain
        // and for whoever waits for it to be enabled before clicking.
        EXPECT_EQ(b.isEnabled(), !c.disabled) << c.name;
        QTest::mouseClick(&b, Qt::LeftButton);
        EXPECT_EQ(presses, c.expectedPresses) << c.name;
        EXPECT_EQ(b.fillColor(), AppColors::color(c.expectedFill)) << c.name;
    }
    CustomButton half({.text = "x", .color = Qt::blue, .textColor = Qt::white, .isLoading = true, .loaderScale = 0.5});
    EXPECT_DOUBLE_EQ(half.loaderStrokeWidth(), 6.0);
    // With no loaderScale given the default applies, and the stroke is 6.4 instead of the 6.0 at a
    // scale of 0.5. No height is given either, so the 56 checked below is the default height.
    CustomButton standard({.text = "x", .color = Qt::blue, .textColor = Qt::white, .isLoading = true});
    EXPECT_DOUBLE_EQ(standard.loaderStrokeWidth(), 6.4);
    EXPECT_EQ(standard.height(), 56);
}

// One expression gives the label, the colours of its kind and the handler; what else is passed
// (size, font, loading) is kept.
TEST(ButtonExpression, givesTextKindAndHandlerAndKeepsTheRest) {
    struct Case {
        ButtonKind kind;
        QRgb fill;
        QRgb label;
        QRgb loader;
    };
    const Case cases[] = {
        {ButtonKind::primary, AppColors::primary, AppColors::white, AppColors::white},
        {ButtonKind::secondary, AppColors::panelGrey, AppColors::black, AppColors::primary},
        {ButtonKind::danger, AppColors::error, AppColors::white, AppColors::white},
        {ButtonKind::quiet, AppColors::panelGrey, AppColors::link, AppColors::primary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        int presses = 0;
        // The button is made without a parent, so the unique_ptr owns and deletes it. The label
        // passed as the first argument wins over the text in the parameters: "Save" is expected,
        // not "ignored".
        std::unique_ptr<CustomButton> b(button(QStringLiteral("Save"), c.kind, [&] { ++presses; },
                                               {.text = QStringLiteral("ignored"), .width = 184, .height = 48, .fontSize = 14}));
        EXPECT_EQ(b->params().text, QStringLiteral("Save"));
        EXPECT_EQ(b->fillColor(), AppColors::color(c.fill));
        EXPECT_EQ(b->labelColor(), AppColors::color(c.label));
        EXPECT_EQ(b->params().loaderColor, AppColors::color(c.loader));
        EXPECT_EQ(b->params().width, 184);
        EXPECT_EQ(b->params().height, 48);
        EXPECT_EQ(b->params().fontSize, 14);
        b->show();
        QTest::mouseClick(b.get(), Qt::LeftButton);
        EXPECT_EQ(presses, 1);
    }
}

TEST(CustomButton, longPressRunsItsOwnCallback) {
    int presses = 0, longPresses = 0;
    // The button is disabled but has a long press callback, and that combination keeps the widget
    // enabled for Qt, since a disabled widget would get no mouse press to time.
    CustomButton b({.text = "x", .onPressed = [&] { ++presses; }, .onLongPress = [&] { ++longPresses; },
                    .color = Qt::blue, .textColor = Qt::white, .isDisabled = true});
    b.resize(100, 56);
    b.show();
    // Press and release are sent separately so the event loop runs between them and the long press
    // can be noticed while the button is held. A mouseClick would release at once. The release
    // comes before the counters are checked, so a press wrongly reported on release would show.
    QTest::mousePress(&b, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return longPresses == 1; }));
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_EQ(presses, 0) << "a long press is no press, and a disabled button has none";
    EXPECT_TRUE(b.isEnabled()) << "a disabled button with a long press still takes the press";
}

TEST(Switches, selectionAndTaps) {
    int taps = 0;
    // The last value is the selected index. It is 2 although there are only two labels, which
    // tests that an index other than 0 counts as the second.
    CustomSwitch second({"A", "B", [&] { ++taps; }, {}, 300, 2});
    second.show();
    EXPECT_TRUE(second.secondSelected()) << "any index but 0 selects the second label";
    EXPECT_GT(second.knobRect().left(), 100);
    QTest::mouseClick(&second, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    std::vector<int> chosen;
    MultiOptionSwitch options({.labels = {"1", "2", "3"}, .onChanged = [&](int i) { chosen.push_back(i); },
                               .height = 48, .selectedIndex = 0});
    options.resize(300, 48);
    options.show();
    // Three options share a width of 300, so each takes 100. The click at x 250 falls in the third
    // and reports index 2, and the one at x 150 falls in the second and reports index 1.
    QTest::mouseClick(&options, Qt::LeftButton, {}, QPoint(250, 24));
    QTest::mouseClick(&options, Qt::LeftButton, {}, QPoint(150, 24));
    EXPECT_EQ(chosen, (std::vector<int>{2, 1}));
    // The clicks only report a choice: the indicator is still over the first option, as
    // selectedIndex is still 0. Its rectangle is the 100 by 48 segment less a margin of 4 on each
    // side, which leaves 92 by 40 at (4, 4).
    EXPECT_EQ(options.indicatorRect(), QRectF(4, 4, 92, 40));

    // With no labels there is no segment to work out from the click position. The click must not
    // call onChanged, so the list keeps the two entries from the switch above.
    MultiOptionSwitch empty({.onChanged = [&](int i) { chosen.push_back(i); }});
    empty.resize(300, 56);
    empty.show();
    QTest::mouseClick(&empty, Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 2u) << "nothing to choose";
}

TEST(WidgetButton, tapAndHover) {
    int taps = 0;
    std::vector<bool> hovers;
    QWidget window;
    // The window is the parent and deletes the button when it goes out of scope, so the test does
    // not delete it.
    auto* b = new WidgetButton(new QWidget, {.onTap = [&] { ++taps; }, .onHover = [&](bool h) { hovers.push_back(h); }},
                               &window);
    b->setGeometry(10, 10, 100, 40);
    ASSERT_TRUE(showActive(window));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // The leave event is sent straight to the button, so the result does not depend on where the
    // real pointer is. sendEvent delivers it before returning and does not take ownership, so the
    // event can live on the stack.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_FALSE(hovers.empty());
    // Only the last report is checked, because the number of hover reports before it is not fixed.
    EXPECT_FALSE(hovers.back());
}
