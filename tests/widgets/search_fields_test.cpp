/*
 * Drives a row of tabs and a grocery search field with real clicks and keys. The tabs report a
 * tapped index through a callback and show a warning sign on one chosen tab. The search field's
 * frame colour follows the focus, and Return hands its text to a callback.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/shared_ui/styles/app_colors.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"

using namespace marvo;

TEST(PageTabSelection, warningSignAndTaps) {
    std::vector<int> taps;
    PageTabSelection tabs({.tabs = {"a", "b", "c", "d", "e", "f"}, .selectedIndex = 1,
                           .onTabSelected = [&](int i) { taps.push_back(i); }, .warningIndex = 5});
    ASSERT_TRUE(showActive(tabs));
    const auto widgets = tabs.tabWidgets();
    ASSERT_EQ(widgets.size(), 6);
    // Looks for the sign inside each tab, so a sign drawn on the wrong tab fails just as a missing
    // one does.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(widgets[i]->findChild<QWidget*>("TabWarning") != nullptr, i == 5) << "tab " << i;
    QTest::mouseClick(widgets[3], Qt::LeftButton);
    EXPECT_EQ(taps, std::vector<int>{3});

    // With no warningIndex given no tab may carry the sign, so the default must not match a real
    // index such as 0.
    PageTabSelection none({.tabs = {"a", "b"}});
    EXPECT_EQ(none.findChild<QWidget*>("TabWarning"), nullptr);
}

TEST(GrocerySearchField, frameFollowsFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Gives the focus somewhere else to be, so the search field is surely idle when its grey frame
    // is read.
    auto* other = new CustomTextField({});
    QString submitted;
    auto* field = new GrocerySearchField({.onSubmitted = [&](const QString& t) { submitted = t; },
                                          .borderColor = QColor(0xCF, 0xCF, 0xCF)});
    layout->addWidget(other);
    layout->addWidget(field);
    ASSERT_TRUE(showActive(window));
    other->lineEdit()->setFocus();
    EXPECT_EQ(field->body()->frameColor(), QColor(0xCF, 0xCF, 0xCF));
    field->lineEdit()->setFocus();
    // Read right after setFocus with no wait: the frame has to change within the focus event
    // itself.
    EXPECT_EQ(field->body()->frameColor(), AppColors::color(AppColors::primary));
    typeText(field->lineEdit(), QStringLiteral("молоко"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringLiteral("молоко"));
}
