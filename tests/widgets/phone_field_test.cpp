/*
 * Drives the phone field with real key presses and mouse clicks and compares the text shown with
 * the numbers reported through onChanged. Each test builds its own PhoneScreen, whose callback
 * appends every report to a list, so the last entry is what a form would hold at that moment. The
 * tests cover a country with a mask, one without, and a change of country after digits were typed.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/services/localization/localization.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

using namespace marvo;

namespace {
struct PhoneScreen {
    QWidget window;
    CustomMultiPhoneField* phone;
    QStringList reports;
    explicit PhoneScreen(const QString& country = QStringLiteral("UZ")) {
        auto* layout = new QVBoxLayout(&window);
        phone = new CustomMultiPhoneField(
            {.onChanged = [this](const QString& n) { reports << n; }, .initialCountry = country});
        // The layout already belongs to the window, so adding the field makes the window its
        // parent. The window deletes it, and the raw pointer needs no delete.
        layout->addWidget(phone);
        layout->addStretch();
        window.resize(640, 640);
    }
    FormattedLineEdit* edit() const { return phone->field()->lineEdit(); }
};
}  // namespace

TEST(CustomMultiPhoneField, reportsTheFullNumberOnlyWhenTheMaskIsFilled) {
    PhoneScreen s;
    ASSERT_TRUE(showActive(s.window));
    EXPECT_EQ(s.edit()->placeholderText(), "(XX) XXX XX XX");
    s.edit()->setFocus();
    // The mask has nine places (2 + 3 + 2 + 2) and these are eight digits, so the number is still
    // reported as empty.
    QTest::keyClicks(s.edit(), "90123456");
    EXPECT_EQ(s.reports.last(), "");
    QTest::keyClicks(s.edit(), "7");
    EXPECT_EQ(s.edit()->text(), "(90) 123 45 67");
    EXPECT_EQ(s.reports.last(), "+998901234567");
    QTest::keyClick(s.edit(), Qt::Key_Backspace);
    EXPECT_EQ(s.edit()->text(), "(90) 123 45 6");
    EXPECT_EQ(s.reports.last(), "") << "one digit short reports nothing";
    QTest::keyClick(s.edit(), Qt::Key_Backspace);
    EXPECT_EQ(s.edit()->text(), "(90) 123 45") << "the literal before the removed digit goes too";
    QTest::keyClicks(s.edit(), "67");
    EXPECT_EQ(s.reports.last(), "+998901234567");
}

TEST(CustomMultiPhoneField, countryWithoutMaskReportsTheDigitsTyped) {
    PhoneScreen s(QStringLiteral("GB"));
    ASSERT_TRUE(showActive(s.window));
    s.edit()->setFocus();
    QTest::keyClicks(s.edit(), "79x11");
    EXPECT_EQ(s.edit()->text(), "7911") << "letters are refused";
    EXPECT_EQ(s.reports.last(), "+447911");
    s.edit()->selectAll();
    QTest::keyClick(s.edit(), Qt::Key_Backspace);
    EXPECT_EQ(s.reports.last(), "") << "an emptied field reports no number, not the dial code";
}

TEST(CustomMultiPhoneField, regionChooser) {
    // The titles compared below are English, so the language is set before the screen is built. It
    // is set for the whole process, which is why the test ends by switching to Russian for those
    // that follow.
    Localization::initialize("en");
    PhoneScreen s;
    ASSERT_TRUE(showActive(s.window));
    s.edit()->setFocus();
    // Seven digits fall short of the nine in the first mask but exactly fill the Cayman one (3 +
    // 4), so choosing that country is enough to report a full number.
    QTest::keyClicks(s.edit(), "1234567");
    QTest::mouseClick(s.phone->flagArea(), Qt::LeftButton);
    ChooseRegionScreen* chooser = s.phone->chooser();
    ASSERT_NE(chooser, nullptr);
    const auto rows = chooser->rows();
    ASSERT_EQ(rows.size(), 237);
    // Four countries are put ahead of the rest, which then run from Afghanistan to Zimbabwe.
    EXPECT_EQ(rows[0]->title(), "Uzbekistan (+998)");
    EXPECT_TRUE(rows[0]->selected());
    EXPECT_EQ(rows[1]->title(), "Kazakhstan (+7)");
    EXPECT_EQ(rows[2]->title(), "Kyrgyzstan (+996)");
    EXPECT_EQ(rows[3]->title(), "Tajikistan (+992)");
    EXPECT_EQ(rows[4]->title(), "Afghanistan (+93)");
    EXPECT_EQ(rows.last()->title(), "Zimbabwe (+263)");

    CustomListItem* cayman = nullptr;
    for (auto* r : rows)
        if (r->title().startsWith("Cayman")) cayman = r;
    ASSERT_NE(cayman, nullptr);
    EXPECT_EQ(cayman->title(), "Cayman Islands (+ 345)");
    QTest::mouseClick(cayman, Qt::LeftButton);
    EXPECT_EQ(s.phone->country(), "KY");
    EXPECT_EQ(s.edit()->text(), "123 4567") << "typed digits are laid into the new mask";
    EXPECT_EQ(s.reports.last(), "+3451234567") << "the dial code's space is removed as well";
    Localization::initialize("ru");
}
