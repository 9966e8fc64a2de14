/*
 * Moves a three-section form by scroll bar, by navigation click and by error state, and checks
 * which section it then counts as active. Each test builds its own Frame, whose constructor shows
 * the form and runs the pending events before positions are read. Direct scroll bar moves are
 * checked at once, while scrolls started by the form are waited for.
 */
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "features/product_card/presentation/product_form_frame.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/run_sync.h"

namespace marvo::test::form_frame_test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

// Three of these at 700 make at least 2100 of content in a frame 600 high, so there is a range to
// scroll.
QWidget* tall(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

// A form of three tall sections in a frame 600 high.
struct Frame {
    ProductFormFrame frame{{.title = s("Card"),
                            .onBack = [] {},
                            .sections = {{s("One"), tall(700)}, {s("Two"), tall(700)}, {s("Three"), tall(700)}}}};
    Frame() {
        Localization::initialize(s("en"));
        frame.resize(900, 600);
        frame.show();
        QCoreApplication::processEvents();
    }
    QScrollBar* bar() const { return frame.scroller()->verticalScrollBar(); }
    int top(int section) const { return frame.section(section)->y(); }
    void tap(int entry) {
        CustomButton* b = frame.navigation()->entries()[static_cast<std::size_t>(entry)];
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    bool scrolledTo(int value) const { return bar()->value() == value; }
};

TEST(ProductFormFrame, theNavigationMarksTheSectionWhoseTopCameWithin24OfTheFormsTop) {
    Frame f;
    ASSERT_EQ(f.frame.navigation()->entries().size(), 4u) << "four places whatever the number of sections";
    EXPECT_EQ(f.frame.activeSection(), 0);
    // With section 1 at y, the bar goes to y - belowTop: 25 leaves section 0 active and 24 already
    // hands over. At -300 section 1 has passed the top but section 2 is still well below it; the
    // last case scrolls back up.
    const struct {
        int belowTop;  // where section 1's top stands under the top of the form
        int active;
    } cases[] = {{25, 0}, {24, 1}, {0, 1}, {-300, 1}, {200, 0}};
    for (const auto& c : cases) {
        f.bar()->setValue(f.top(1) - c.belowTop);
        EXPECT_EQ(f.frame.activeSection(), c.active) << "section 1 at " << c.belowTop;
    }
    f.bar()->setValue(f.top(2));
    EXPECT_EQ(f.frame.activeSection(), 2);
}

TEST(ProductFormFrame, aTappedEntryBringsItsSectionUpAndOnePastTheLastDoesNothing) {
    Frame f;
    f.tap(1);
    EXPECT_EQ(f.frame.activeSection(), 1) << "marked at once";
    EXPECT_TRUE(waitUntil([&] { return f.scrolledTo(f.top(1)); }));
    EXPECT_EQ(f.frame.activeSection(), 1);
    f.tap(3);  // "TAB_CHARACTERISTICS": this form has three sections
    QCoreApplication::processEvents();
    EXPECT_EQ(f.frame.activeSection(), 1);
    EXPECT_EQ(f.bar()->value(), f.top(1));
    f.tap(0);
    EXPECT_TRUE(waitUntil([&] { return f.scrolledTo(0); }));
    EXPECT_EQ(f.frame.activeSection(), 0);
}

TEST(ProductFormFrame, anErrorScrollsToItsSectionOnlyWhenItAppears) {
    Frame f;
    f.frame.setErrorSection(1);
    EXPECT_TRUE(waitUntil([&] { return f.scrolledTo(f.top(1)); }));
    f.bar()->setValue(0);
    f.frame.setErrorSection(1);
    // Going from section 1 to section 2 with no null in between counts as the same error still
    // standing, so the bar must stay at 0.
    f.frame.setErrorSection(2);
    QCoreApplication::processEvents();  // where the scroll to a new error would start
    EXPECT_EQ(f.frame.activeSection(), 0) << "an error stays: no second scroll";
    EXPECT_EQ(f.bar()->value(), 0);
    f.frame.setErrorSection(std::nullopt);
    f.frame.setErrorSection(2);
    // The bar stops at its maximum, which can lie before the top of the last section, so the
    // smaller value is the one to wait for.
    EXPECT_TRUE(waitUntil([&] { return f.scrolledTo(std::min(f.top(2), f.bar()->maximum())); }));
    EXPECT_EQ(f.frame.activeSection(), 2);
}

}  // namespace
}  // namespace marvo::test::form_frame_test
