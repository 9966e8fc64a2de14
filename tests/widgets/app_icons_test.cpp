/*
 * Fixes the sizes, tints, seller colours and promo gradients that the shared styles give for known
 * names and indexes. The icon tests work on two levels: first the values that AppIcons reports,
 * then the pixels of pictures it has drawn with a red tint.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "support/qt_printers.h"

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_gradients.h"
#include "core/shared_ui/styles/app_icons.h"

using namespace marvo;

TEST(AppIcons, sizesAndTintsFollowTheTable) {
    struct Case {
        const char* name;
        std::optional<int> size;
        QSize expected;
    };
    // An asked size gives a square even where the default is not one: warningCircular goes from 36
    // by 41 to 24 by 24. The calendar stays at 16 by 16 although 99 is asked for.
    for (const auto& c : {Case{"close", std::nullopt, {24, 24}}, Case{"close", 20, {20, 20}},
                          Case{"warningCircular", std::nullopt, {36, 41}}, Case{"warningCircular", 24, {24, 24}},
                          Case{"calendar", 99, {16, 16}}, Case{"search", std::nullopt, {24, 24}},
                          Case{"question", std::nullopt, {16, 16}}})
        EXPECT_EQ(AppIcons::sizeOf(c.name, c.size), c.expected) << c.name;

    EXPECT_EQ(AppIcons::tintOf("close"), std::nullopt) << "untinted without a colour";
    EXPECT_EQ(AppIcons::tintOf("close", QColor(Qt::red)), QColor(Qt::red));
    EXPECT_EQ(AppIcons::tintOf("barcodeIcon"), QColor::fromRgba(0xFFBDBDBD));
    EXPECT_EQ(AppIcons::tintOf("profile"), QColor::fromRgba(0xFF4993DD));
    EXPECT_EQ(AppIcons::tintOf("exchange", QColor(Qt::red)), QColor::fromRgba(0xFF1F78FF)) << "a fixed tint wins";

    const QImage tinted = AppIcons::get("close", QColor(Qt::red), 24).toImage();
    bool anyRed = false, anyOther = false;
    for (int y = 0; y < tinted.height(); ++y)
        for (int x = 0; x < tinted.width(); ++x) {
            const QColor px = tinted.pixelColor(x, y);
            // Fully transparent pixels carry no visible tint, so they are left out.
            // Half-transparent edge pixels do count and must be red as well.
            if (px.alpha() == 0) continue;
            (px.red() == 255 && px.green() == 0 ? anyRed : anyOther) = true;
        }
    EXPECT_TRUE(anyRed);
    EXPECT_FALSE(anyOther) << "the tint covers the picture's shapes in one colour";
}

// A white mark in a disc (an arrow, a tick): a tint colours the disc and keeps the mark white, so
// the icon does not turn into a solid dot.
TEST(AppIcons, aTintedDiscKeepsItsWhiteMark) {
    for (const char* name : {"circleRightArrow", "checkCircle"}) {
        const QImage tinted = AppIcons::get(name, QColor(Qt::red), 24).toImage();
        ASSERT_FALSE(tinted.isNull()) << name;
        // The sample lies on the vertical centre line, an eighth of the way down. In a 24 by 24
        // picture that is the pixel (12, 3), near the top of the disc and away from the mark in
        // its middle.
        const QColor edge = tinted.pixelColor(tinted.width() / 2, tinted.height() / 8);
        EXPECT_EQ(edge.red(), 255) << name;
        EXPECT_LT(edge.green(), 40) << name << ": the disc takes the tint";
        int white = 0;
        for (int y = 0; y < tinted.height(); ++y)
            for (int x = 0; x < tinted.width(); ++x) {
                const QColor px = tinted.pixelColor(x, y);
                // Only opaque, nearly white pixels count, so edge pixels blended with the red tint
                // are not taken for the mark.
                if (px.alpha() == 255 && px.red() > 240 && px.green() > 240 && px.blue() > 240) ++white;
            }
        EXPECT_GT(white, 4) << name << ": the mark stays white";
    }
}

TEST(AppColors, sellerColoursAndPromoGradientsWrapAround) {
    EXPECT_EQ(AppColors::sellerColor(4), AppColors::sellerColor(0));
    EXPECT_EQ(AppColors::sellerColor(2), QColor::fromRgba(0xFFEB5757));
    const QRectF chip(0, 0, 100, 40);
    // Index 9 comes back to the stops of index 0, while index 8 below is checked for a first stop
    // of its own.
    EXPECT_EQ(AppGradients::promoCodeGradient(9, chip).stops(), AppGradients::promoCodeGradient(0, chip).stops());
    const auto g = AppGradients::promoCodeGradient(8, chip);
    EXPECT_EQ(g.stops().front().second, QColor::fromRgba(0xFFFF6B00));
    // The points follow from the rectangle: x is half of its width of 100, and y runs from 0 to
    // its height of 40.
    EXPECT_EQ(g.start(), QPointF(50, 0)) << "top centre to bottom centre";
    EXPECT_EQ(g.finalStop(), QPointF(50, 40));
}
