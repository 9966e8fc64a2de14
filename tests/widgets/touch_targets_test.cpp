/*
 * Measures controls after they are laid out and checks that they are large enough for a finger and
 * readable. A table of builders creates each small control, finds the widgets to hit and checks
 * their size, and for some also a tap near a corner. The calendar is checked by its cell size and
 * by the pixels of a grabbed image, and the switches by comparing the width of their labels with
 * the part that holds them.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QImage>
#include <QTableView>

#include <functional>
#include <memory>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/components/date/app_date_select.h"
#include "shared/presentation/components/order/product_item.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"

using namespace marvo;

namespace {

// Taken from the style, so the size checks follow the app's own limit.
constexpr int minSide = AppStyle::minTouchTarget;

// Each control builds its own window; `targets` gives the widgets a finger has to hit in it.
struct TargetCase {
    const char* name;
    // The callbacks inside the built widget keep a reference to `taps`, so the counter has to live
    // longer than the widget.
    std::function<std::unique_ptr<QWidget>(int& taps)> build;
    std::function<QList<QWidget*>(QWidget&)> targets;
    bool cornerTaps;  // a tap at the corner of the target's square counts
};

TEST(TouchTargets, everySmallControlIsAtLeast44Square) {
    const TargetCase cases[] = {
        {"line selection box",
         [](int& taps) {
             return std::make_unique<ProductItem>(ProductItem::Params{
                 .line = OrderItemEntity{}, .onSelected = [&taps](bool) { ++taps; }, .quantity = 1});
         },
         [](QWidget& w) { return QList<QWidget*>{w.findChild<QWidget*>("ProductItemSelect")}; }, true},
        {"tag remove mark",
         [](int& taps) {
             return std::make_unique<MultiSelectableSearch>(MultiSelectableSearch::Params{
                 .hint = "x", .chosen = {{.key = "a", .name = "Молоко"}}, .onRemove = [&taps](int) { ++taps; }});
         },
         [](QWidget& w) { return w.findChildren<QWidget*>("MultiSelectChipRemove"); }, true},
        {"pagination numbers and arrows",
         [](int& taps) { return std::make_unique<PaginationWidget>(3, 9, [&taps](int) { ++taps; }); },
         [](QWidget& w) {
             // Collects only the direct children that are visible and have a width, so hidden or
             // collapsed ones do not fail the size check.
             QList<QWidget*> out;
             for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                 if (child->isVisible() && child->width() > 0) out << child;
             return out;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the window and therefore destroyed after it, as the callbacks hold a
        // reference to it.
        int taps = 0;
        auto window = c.build(taps);
        window->resize(900, 200);
        ASSERT_TRUE(showActive(*window));
        const auto targets = c.targets(*window);
        // An empty list would let the loop below pass without having measured anything.
        ASSERT_FALSE(targets.isEmpty());
        for (QWidget* target : targets) {
            ASSERT_NE(target, nullptr);
            EXPECT_GE(target->width(), minSide) << target->metaObject()->className();
            EXPECT_GE(target->height(), minSide) << target->metaObject()->className();
        }
        if (c.cornerTaps) {
            // A point 2 pixels in from the top left corner misses a small mark drawn in the middle
            // unless the whole square reacts. Exactly one tap is expected, so a press reported
            // twice fails too.
            QTest::mouseClick(targets.front(), Qt::LeftButton, {}, QPoint(2, 2));
            EXPECT_EQ(taps, 1) << "the whole square takes the tap";
        }
    }
}

TEST(TouchTargets, calendarDaysAreAtLeast44Square) {
    AppDateSelect calendar({.minDate = QDateTime(QDate(2024, 3, 1), {}), .maxDate = QDateTime(QDate(2024, 3, 31), {}),
                            .displayDate = QDateTime(QDate(2024, 3, 12), {})});
    // Seven day columns in 340 pixels can be 340 / 7, about 48 each, at the very most, which
    // leaves little to spare above 44.
    calendar.resize(340, 360);
    ASSERT_TRUE(showActive(calendar));
    auto* view = calendar.findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    const QRect cell = view->visualRect(view->model()->index(3, 3));
    EXPECT_GE(cell.width(), minSide);
    EXPECT_GE(cell.height(), minSide);
}

// The darkest pixel inside a day cell: the colour its number is drawn in.
int darkestLightness(const QImage& image, QRect cell) {
    int darkest = 255;
    // Starting from 255, the lightest value, each pixel can only lower the result. QRect's
    // bottom() and right() belong to the rectangle, hence <= in both loops.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
    return darkest;
}

TEST(AppDateSelect, daysOutsideTheAllowedRangeLookDisabled) {
    // Allowed: 11 to 20 March 2024. 8 and 9 March are a Friday and a Saturday (a weekend day,
    // red while allowed), 21 and 23 March lie after the range.
    AppDateSelect calendar({.minDate = QDateTime(QDate(2024, 3, 11), {}),
                            .maxDate = QDateTime(QDate(2024, 3, 20), {}),
                            .displayDate = QDateTime(QDate(2024, 3, 12), {})});
    calendar.resize(340, 360);
    ASSERT_TRUE(showActive(calendar));
    // The pixels are read at the widget's own coordinates, which match the image when the device
    // pixel ratio is 1.
    const QImage image = calendar.grab().toImage();
    auto cellOf = [&](QDate day) {
        const auto centre = calendar.cellCenter(day);
        EXPECT_TRUE(centre.has_value());
        // A 24 by 20 box around the centre of the cell: enough to hold the number while staying
        // away from the neighbouring cells.
        return QRect(*centre - QPoint(12, 10), QSize(24, 20));
    };
    const int allowed = darkestLightness(image, cellOf(QDate(2024, 3, 12)));
    const int disabled = QColor::fromRgba(AppColors::disabledGrey).lightness();
    // Two days on each side of the range, one of each pair a Saturday (9 and 23 March), so the
    // weekend colour is tested before and after it.
    for (const QDate day : {QDate(2024, 3, 8), QDate(2024, 3, 9), QDate(2024, 3, 21), QDate(2024, 3, 23)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const QRect cell = cellOf(day);
        // The edges of drawn digits blend into the background, so the darkest pixel stands for the
        // text colour, with 12 levels of tolerance. The allowed day has to be more than 30 levels
        // darker, so the two cannot be confused.
        EXPECT_GE(darkestLightness(image, cell), disabled - 12) << "drawn in the disabled grey";
        EXPECT_LT(allowed, disabled - 30) << "an allowed day is darker";
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor px(image.pixel(x, y));
                // A grey has equal channels, so red minus green stays near zero, while a red
                // number would push it up.
                ASSERT_LT(px.red() - px.green(), 40) << "no weekend red outside the range";
            }
    }
}

TEST(Switches, labelsFitTheirHalvesWithoutClipping) {
    struct Case {
        const char* first;
        const char* second;
    };
    // The long label is tried in either place, and a pair of single letters covers a switch with
    // hardly any text.
    for (const auto& c : {Case{"Розница", "Wholesale"}, Case{"Retail", "Оптовая продажа"}, Case{"A", "B"}}) {
        SCOPED_TRACE(c.second);
        CustomSwitch toggle({QString::fromUtf8(c.first), QString::fromUtf8(c.second), [] {}});
        // Uses the size the switch asks for itself, which is what has to be wide enough for the
        // labels.
        toggle.resize(toggle.sizeHint());
        const QFontMetrics metrics(AppStyle::baseFont());
        const QRectF knob = toggle.knobRect();
        for (const char* label : {c.first, c.second}) {
            // Each label needs its own width plus 8 pixels on either side. Both are held against
            // the same knob, so the longer one decides how wide it must be.
            EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(label)) + 2 * 8, knob.width())
                << label << " does not fit the knob of a switch " << toggle.width() << " wide";
        }
        // A layout may shrink a widget to its minimum size hint; as that is no smaller than the
        // size hint, the labels still fit there.
        EXPECT_GE(toggle.minimumSizeHint().width(), toggle.sizeHint().width());

        // A third, very short label shares the row here, and the segment must still have room for
        // the second one.
        MultiOptionSwitch options({.labels = {QString::fromUtf8(c.first), QString::fromUtf8(c.second), "x"}});
        options.resize(options.sizeHint());
        const QRectF segment = options.indicatorRect();
        EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(c.second)) + 2 * 8, segment.width());
    }
}

}  // namespace
