#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>

#include <set>

#include "widget_test_helpers.h"

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"

using namespace marvo;
using namespace marvo::layout;

namespace {

QWidget* box(int width, int height) {
    auto* w = new QWidget;
    w->setFixedSize(width, height);
    return w;
}

TEST(LayoutBuilder, rowsAndColumnsPlaceTheirChildrenWithTokenSpacing) {
    QWidget page;
    QWidget* title = box(200, 40);
    QWidget* search = box(300, 44);
    QWidget* add = box(120, 44);
    auto* list = new QWidget;
    QWidget* footer = box(100, 30);
    Column{
        title,
        Row{search, stretch, add}.spacing(Space::s),
        Gap{Space::xxl},
        Cell{list, 1},
        Cell{footer, 0, Qt::AlignRight},
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(&page);
    page.resize(1000, 700);
    ASSERT_TRUE(showActive(page));

    EXPECT_EQ(title->pos(), QPoint(24, 24)) << "margins from the scale";
    EXPECT_EQ(search->pos(), QPoint(24, 24 + 40 + 16)) << "column spacing";
    EXPECT_EQ(add->geometry().right(), 1000 - 24 - 1) << "the stretch pushes the last one to the edge";
    EXPECT_EQ(list->y(), search->geometry().bottom() + 1 + 16 + 24) << "a gap adds to the spacing before it";
    EXPECT_EQ(footer->geometry().right(), 1000 - 24 - 1) << "aligned right in its cell";
    EXPECT_EQ(footer->geometry().bottom(), 700 - 24 - 1);
    EXPECT_EQ(list->height(), footer->y() - 16 - list->y()) << "the stretched cell takes the rest";
    EXPECT_EQ(list->width(), 1000 - 48);
}

TEST(LayoutBuilder, gridCellsSpansAndEmptyStretches) {
    QWidget page;
    QWidget* a = box(100, 50);
    QWidget* b = box(100, 50);
    auto* wide = new QWidget;
    wide->setMinimumHeight(50);
    Grid{
        {a, b, stretch},
        {Span{wide, 2}},
    }
        .spacing(Space::m)
        .attachTo(&page);
    page.resize(600, 300);
    ASSERT_TRUE(showActive(page));
    EXPECT_EQ(b->x(), a->geometry().right() + 1 + 12);
    EXPECT_EQ(wide->x(), 0);
    EXPECT_EQ(wide->geometry().right(), b->geometry().right()) << "the span covers both columns, not the stretch";
    EXPECT_EQ(wide->y(), 50 + 12);
}

TEST(StyleTokens, theStylesheetIsMadeFromTheColourRoles) {
    const QString sheet = AppStyle::styleSheet();
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("@[A-Za-z]"))))
        << "every @role is filled in";
    std::set<QString> roles;
    for (const auto& [name, rgba] : AppColors::roles) roles.insert(AppColors::color(rgba).name().toUpper());
    auto it = QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}\\b")).globalMatch(sheet);
    int colours = 0;
    while (it.hasNext()) {
        const QString hex = it.next().captured(0).toUpper();
        ++colours;
        EXPECT_TRUE(roles.contains(hex)) << hex.toStdString() << " is no AppColors role";
    }
    EXPECT_GT(colours, 0);
    EXPECT_TRUE(sheet.contains(AppColors::color(AppColors::primary).name().toUpper()));
}

TEST(StyleTokens, aTextStyleAndToneGiveTheLabelItsFontAndColour) {
    AppStyle::install(*qApp);
    struct Case {
        TextStyle style;
        Tone tone;
        int pixelSize;
        QRgb colour;
    };
    const Case cases[] = {
        {TextStyle::sectionTitle, Tone::strong, 20, AppColors::black},
        {TextStyle::body, Tone::normal, 16, AppColors::textGrey},
        {TextStyle::bodySmall, Tone::accent, 14, AppColors::link},
        {TextStyle::caption, Tone::hint, 12, AppColors::disabledGrey},
        {TextStyle::body, Tone::danger, 16, AppColors::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tokenName(c.style).toStdString() + "/" + tokenName(c.tone).toStdString());
        QWidget window;
        QLabel* label = styledText(QStringLiteral("Итого"), c.style, c.tone, &window);
        ASSERT_TRUE(showActive(window));
        EXPECT_EQ(label->font().pixelSize(), c.pixelSize);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), AppColors::color(c.colour));
        // A tone changed on a shown label takes effect at once.
        setTone(label, Tone::onPrimary);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), AppColors::color(AppColors::white));
    }
}

}  // namespace
