/*
 * Types dates and clicks days in the date overlay, then checks what it reports, what text its
 * field shows and whether its calendar is open. The fixture installs the callbacks, limits the
 * dates to 2024 and keeps every report, so tests look at the last entry or at an empty list.
 * Single dates and periods are covered, as well as parameters passed in again by the caller while
 * a text is half typed.
 */
#include <gtest/gtest.h>

#include <QTableView>
#include <QVBoxLayout>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/services/logging/log.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

using namespace marvo;

namespace {
// The history can already hold the same message from earlier, so callers compare the count before
// and after a step instead of expecting a fixed number.
int errorsLogged(const QString& message) {
    int n = 0;
    for (const auto& e : Log::viewer().history())
        if (e.level == LogLevel::error && e.message == message) ++n;
    return n;
}

// An item view takes mouse events on its viewport, so the cell centre, given in the calendar's
// coordinates, is mapped there. A day without a cell fails the test but ends only this helper.
void clickDay(AppDateSelect* calendar, QDate day) {
    auto* view = calendar->findChild<QTableView*>();
    const auto centre = calendar->cellCenter(day);
    ASSERT_TRUE(centre.has_value()) << day.toString().toStdString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->mapFrom(calendar, *centre));
}

struct DateScreen {
    QWidget window;
    DateSelectOverlay* overlay;
    std::vector<std::optional<QDateTime>> changes;
    std::vector<std::pair<QDateTime, QDateTime>> ranges;
    explicit DateScreen(DateSelectOverlay::Params p) {
        // Callbacks and limits set here replace those in the parameters passed in, so a test can
        // choose only the other fields. This must happen before p is moved into the overlay.
        p.onChanged = [this](std::optional<QDateTime> d) { changes.push_back(d); };
        p.onRangeChanged = [this](QDateTime a, QDateTime b) { ranges.emplace_back(a, b); };
        p.minDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        p.maxDate = QDateTime(QDate(2024, 12, 31), QTime(0, 0));
        auto* layout = new QVBoxLayout(&window);
        overlay = new DateSelectOverlay(std::move(p));
        layout->addWidget(overlay);
        // The stretch takes the spare height, so the overlay stays at the top of the window.
        layout->addStretch();
        window.resize(480, 560);
    }
};
}  // namespace

TEST(DateSelectOverlay, typedDatesAreParsedStrictly) {
    Log::init();
    DateScreen s({.mode = DateSelectMode::single});
    ASSERT_TRUE(showActive(s.window));
    auto* edit = s.overlay->field()->lineEdit();
    // A widget gets the focus only in an active window, hence the wait for activation above.
    edit->setFocus();
    EXPECT_TRUE(s.overlay->isOpen()) << "the calendar opens with the focus";

    const int before = errorsLogged("date select error");
    // Nine of the ten characters are reported as no date, without an error. The tenth completes 1
    // February: the day comes first, then the month.
    QTest::keyClicks(edit, "01.02.202");
    EXPECT_EQ(s.changes.back(), std::nullopt);
    EXPECT_EQ(errorsLogged("date select error"), before) << "too short to parse: nothing logged";
    QTest::keyClicks(edit, "4");
    EXPECT_EQ(s.changes.back(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));

    edit->selectAll();
    // Typing replaces the selection. The text reaches full length but names a day that does not
    // exist, so exactly one error is added; the shorter prefixes on the way add none.
    QTest::keyClicks(edit, "31.02.2024");
    EXPECT_EQ(s.changes.back(), std::nullopt);
    EXPECT_EQ(errorsLogged("date select error"), before + 1);
    EXPECT_EQ(edit->text(), "31.02.2024") << "the text stays as typed";
}

TEST(DateSelectOverlay, pickingADayKeepsTheTimeOfDay) {
    DateScreen s({.mode = DateSelectMode::single,
                  .date = QDateTime(QDate(2024, 3, 10), QTime(14, 25, 30)),
                  .format = QStringLiteral("dd.MM.yyy | HH:mm")});
    ASSERT_TRUE(showActive(s.window));
    EXPECT_EQ(s.overlay->field()->text(), "10.03.2024 | 14:25");
    QTest::mouseClick(s.overlay->field()->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(s.overlay->isOpen());
    clickDay(s.overlay->calendar(), QDate(2024, 3, 12));
    EXPECT_FALSE(s.overlay->isOpen());
    ASSERT_FALSE(s.changes.empty());
    // The format has no seconds, so the 30 here can only come from the earlier value, not from
    // parsing the shown text.
    EXPECT_EQ(s.changes.back(), QDateTime(QDate(2024, 3, 12), QTime(14, 25, 30)));
    EXPECT_EQ(s.overlay->field()->text(), "12.03.2024 | 14:25");
}

TEST(DateSelectOverlay, periodIsReportedAfterTheSecondClick) {
    DateScreen s({.mode = DateSelectMode::range,
                  .startDate = QDateTime(QDate(2024, 5, 2), QTime(0, 0)),
                  .endDate = QDateTime(QDate(2024, 5, 3), QTime(0, 0))});
    ASSERT_TRUE(showActive(s.window));
    EXPECT_EQ(s.overlay->field()->text(), "02.05.2024 - 03.05.2024");
    s.overlay->field()->lineEdit()->setFocus();
    ASSERT_TRUE(s.overlay->isOpen());
    // The first day is held back, neither reported nor shown, until a second click completes the
    // period. The single entry in ranges below confirms that two clicks make one report.
    clickDay(s.overlay->calendar(), QDate(2024, 5, 20));
    EXPECT_TRUE(s.overlay->isOpen()) << "the first click of a period changes nothing";
    EXPECT_TRUE(s.ranges.empty());
    EXPECT_EQ(s.overlay->field()->text(), "02.05.2024 - 03.05.2024");
    clickDay(s.overlay->calendar(), QDate(2024, 5, 6));
    EXPECT_FALSE(s.overlay->isOpen());
    ASSERT_EQ(s.ranges.size(), 1u);
    EXPECT_EQ(s.ranges[0].first.date(), QDate(2024, 5, 6)) << "a period picked backwards is put in order";
    EXPECT_EQ(s.ranges[0].second.date(), QDate(2024, 5, 20));
    EXPECT_EQ(s.overlay->field()->text(), "06.05.2024 - 20.05.2024");
}

TEST(DateSelectOverlay, callerRebuilds) {
    DateScreen s({.mode = DateSelectMode::single, .date = QDateTime(QDate(2024, 3, 10), QTime(0, 0))});
    ASSERT_TRUE(showActive(s.window));
    s.overlay->field()->lineEdit()->setFocus();
    s.overlay->field()->lineEdit()->selectAll();
    QTest::keyClicks(s.overlay->field()->lineEdit(), "11.0");
    // The date equals the one given at construction, although the field no longer shows it. An
    // update compares dates, not text; otherwise a caller that passes its value again would wipe
    // out what is being typed.
    s.overlay->update({.mode = DateSelectMode::single, .date = QDateTime(QDate(2024, 3, 10), QTime(0, 0))});
    EXPECT_EQ(s.overlay->field()->text(), "11.0") << "the same date keeps a half-typed text";
    // Leaving the date out is a change from 10 March to none, so this time the text is cleared.
    s.overlay->update({.mode = DateSelectMode::single});
    EXPECT_EQ(s.overlay->field()->text(), "");

    // This screen is never shown: the text follows from the parameters alone, and a period needs
    // both ends before it has one.
    DateScreen r({.mode = DateSelectMode::range, .startDate = QDateTime(QDate(2024, 5, 2), QTime(0, 0))});
    EXPECT_EQ(r.overlay->field()->text(), "") << "a start alone shows no text";
    r.overlay->update({.mode = DateSelectMode::range,
                       .startDate = QDateTime(QDate(2024, 5, 2), QTime(0, 0)),
                       .endDate = QDateTime(QDate(2024, 5, 9), QTime(0, 0))});
    EXPECT_EQ(r.overlay->field()->text(), "02.05.2024 - 09.05.2024");
}
