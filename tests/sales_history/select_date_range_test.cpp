// The range picker: its presets on a Monday and at a month's end, typed dates that roll over,
// Apply with the range's name, the name the sales history's date button gives a range, the
// permission that opens the picker, and its pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "../shifts_returns/screen_support.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "fake_sales_repository.h"
#include "features/sales_history/presentation/all_sales_bloc.h"
#include "features/sales_history/presentation/all_sales_page.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/date/select_date_range.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::sales_history;
using namespace marvo::test;

namespace {

// Writes the time down to the minute, so that a preset with the right day but the wrong time of
// day fails the comparison too.
QString day(const QDateTime& d) { return d.toString(QStringLiteral("dd.MM.yyyy HH:mm")); }

// The picker on screen, in a dialog window of its own; null while none is.
SelectDateRange* shownPicker() {
    for (auto* top : QApplication::topLevelWidgets()) {
        auto* picker = dynamic_cast<SelectDateRange*>(top);
        // The picker may be the top-level window itself or sit inside a dialog, where it is found
        // by its object name. When neither holds, both casts give null and the search moves on.
        if (!picker) picker = dynamic_cast<SelectDateRange*>(top->findChild<QWidget*>(QStringLiteral("selectDateRange")));
        // Visibility is checked because a closed dialog can stay among the top-level widgets until
        // it is deleted.
        if (picker && picker->isVisible()) return picker;
    }
    return nullptr;
}

}  // namespace

TEST(DatePresets, onAMondayAndAtAMonthsEnd) {
    struct Case {
        const char* name;
        QDateTime today;
        const char* preset;
        const char* start;
        const char* end;
    };
    // 16 February 2026 is a Monday, so that week's range has a single day. 31 January is a
    // Saturday, whose week began on Monday the 26th.
    const QDateTime monday(QDate(2026, 2, 16), QTime(15, 30));
    const QDateTime monthEnd(QDate(2026, 1, 31), QTime(10, 0));
    // Day and week presets keep today's time of day at both ends, while the month and the year
    // start at midnight and end at the present moment. From 1 March 2026 yesterday is 28 February,
    // since 2026 is no leap year.
    const Case cases[] = {
        {"this week on a Monday", monday, "DATE_THIS_WEEK", "16.02.2026 15:30", "16.02.2026 15:30"},
        {"yesterday", monday, "DATE_YESTERDAY", "15.02.2026 15:30", "15.02.2026 15:30"},
        {"today keeps its time", monday, "DATE_TODAY", "16.02.2026 15:30", "16.02.2026 15:30"},
        {"this week on a Saturday", monthEnd, "DATE_THIS_WEEK", "26.01.2026 10:00", "31.01.2026 10:00"},
        {"this month at its end", monthEnd, "DATE_THIS_MONTH", "01.01.2026 00:00", "31.01.2026 10:00"},
        {"this year", monthEnd, "DATE_THIS_YEAR", "01.01.2026 00:00", "31.01.2026 10:00"},
        {"yesterday at a month's start", QDateTime(QDate(2026, 3, 1), QTime(9, 0)), "DATE_YESTERDAY", "28.02.2026 09:00",
         "28.02.2026 09:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a variable because the iterator found below points into it.
        const auto presets = datePresets(c.today);
        // Looked up by key, so the test doesn't depend on the presets' order.
        const auto found = std::find_if(presets.begin(), presets.end(),
                                        [&](const DatePreset& p) { return QString::fromLatin1(p.key) == QString::fromLatin1(c.preset); });
        // Has to stop the test, since the iterator is dereferenced next.
        ASSERT_NE(found, presets.end());
        EXPECT_EQ(day(found->start), QString::fromLatin1(c.start));
        EXPECT_EQ(day(found->end), QString::fromLatin1(c.end));
    }
}

TEST(DatePresets, typedDatesRollOverAndWaitUntilComplete) {
    struct Case {
        const char *d, *m, *y;
        std::optional<QDate> date;
    };
    // A date needs two digits for the day, two for the month and four for the year; anything
    // shorter or not numeric gives no date. Excess carries over: 31 April is one day past the
    // 30th, so 1 May; 30 February 2026 is two days past the 28th, so 2 March; month 13 is January
    // of the next year. Day 00 steps back to the last day of the month before.
    const Case cases[] = {
        {"07", "03", "2026", QDate(2026, 3, 7)}, {"7", "03", "2026", std::nullopt},  {"07", "03", "202", std::nullopt},
        {"31", "04", "2026", QDate(2026, 5, 1)}, {"30", "02", "2026", QDate(2026, 3, 2)}, {"00", "03", "2026", QDate(2026, 2, 28)},
        {"15", "13", "2026", QDate(2027, 1, 15)}, {"ab", "03", "2026", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedDate(QString::fromLatin1(c.d), QString::fromLatin1(c.m), QString::fromLatin1(c.y)), c.date)
            << c.d << "." << c.m << "." << c.y;
}

// The name of a range: the preset it is, by its days, or "Period" for any other.
TEST(DatePresets, aRangeIsNamedByThePresetWhoseDaysItSpans) {
    // `pressed` is the key of the preset last pressed, null when none was; `key` is the name
    // expected.
    struct Case {
        const char* name;
        std::optional<QDate> start;
        std::optional<QDate> end;
        const char* pressed;
        const char* key;
    };
    const QDateTime wednesday(QDate(2026, 3, 18), QTime(14, 0));
    const QDateTime monday(QDate(2026, 3, 16), QTime(9, 0));
    // The "this" presets end today, not at the end of their period: this month is 1 to 18 March. A
    // start without an end counts as a single day, so the 18th alone is today. A pressed preset is
    // no more than a hint, and its name is lost once the days differ from its own.
    const Case cases[] = {
        {"today", QDate(2026, 3, 18), QDate(2026, 3, 18), nullptr, "DATE_TODAY"},
        {"yesterday", QDate(2026, 3, 17), QDate(2026, 3, 17), nullptr, "DATE_YESTERDAY"},
        {"this week", QDate(2026, 3, 16), QDate(2026, 3, 18), nullptr, "DATE_THIS_WEEK"},
        {"this month", QDate(2026, 3, 1), QDate(2026, 3, 18), nullptr, "DATE_THIS_MONTH"},
        {"this year", QDate(2026, 1, 1), QDate(2026, 3, 18), nullptr, "DATE_THIS_YEAR"},
        {"days of no preset", QDate(2026, 3, 5), QDate(2026, 3, 9), nullptr, "DATE_PERIOD"},
        {"an earlier day", QDate(2026, 3, 5), QDate(2026, 3, 5), nullptr, "DATE_PERIOD"},
        {"a month of another year", QDate(2025, 3, 1), QDate(2025, 3, 18), nullptr, "DATE_PERIOD"},
        {"a start alone, today", QDate(2026, 3, 18), std::nullopt, nullptr, "DATE_TODAY"},
        {"a start alone, earlier", QDate(2026, 3, 9), std::nullopt, nullptr, "DATE_PERIOD"},
        {"no dates", std::nullopt, std::nullopt, nullptr, "DATE_PERIOD"},
        {"a pressed preset whose days were changed", QDate(2026, 3, 5), QDate(2026, 3, 9), "DATE_THIS_MONTH", "DATE_PERIOD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns the days into midnights, while today is given at 14:00, so a match shows that days
        // are compared and times are not. A missing date stays missing.
        const auto at = [](const std::optional<QDate>& d) {
            return d ? std::optional(QDateTime(*d, QTime(0, 0))) : std::nullopt;
        };
        EXPECT_STREQ(dateRangeKey(at(c.start), at(c.end), wednesday, c.pressed), c.key);
    }
    // On a Monday this week is today: the preset pressed names it, else the first that spans it.
    const std::optional<QDateTime> mondayRange = QDateTime(QDate(2026, 3, 16), QTime(0, 0));
    // Both presets span 16 March alone here, so the pressed key decides between them.
    EXPECT_STREQ(dateRangeKey(mondayRange, mondayRange, monday, "DATE_THIS_WEEK"), "DATE_THIS_WEEK");
    EXPECT_STREQ(dateRangeKey(mondayRange, mondayRange, monday), "DATE_TODAY");
}

// The date button of the sales history names the range it was opened with, and then each range
// applied in the picker.
TEST(SalesDateButton, namesTheRangeItWasOpenedWithAndEachRangeApplied) {
    // The labels are compared as English text, so the language has to be set before the page is
    // built.
    Localization::initialize(QStringLiteral("en"));
    const QDateTime today(QDate(2026, 3, 18), QTime(14, 0));
    struct Case {
        const char* name;
        QDate start;
        QDate end;
        const char* label;
    };
    // A one-day range shows its date once and a longer one shows both ends, each under the range's
    // name.
    const Case cases[] = {
        {"today", QDate(2026, 3, 18), QDate(2026, 3, 18), "Today\n18.03.2026"},
        {"yesterday", QDate(2026, 3, 17), QDate(2026, 3, 17), "Yesterday\n17.03.2026"},
        {"this month", QDate(2026, 3, 1), QDate(2026, 3, 18), "This month\n01.03.2026 - 18.03.2026"},
        {"a debt's day to today", QDate(2026, 2, 5), QDate(2026, 3, 18), "Period\n05.02.2026 - 18.03.2026"},
        {"days of no preset", QDate(2026, 3, 5), QDate(2026, 3, 9), "Period\n05.03.2026 - 09.03.2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSalesRepository repository;
        // Opened as the route opens it: both ends at the moment of opening, or a day given.
        auto bloc = std::make_shared<AllSalesBloc>(repository, QString(), QDateTime(c.start, QTime(14, 0)),
                                                   QDateTime(c.end, QTime(14, 0)));
        QWidget window;
        AllSalesPageSeams seams;
        // Fixes the page's idea of today; otherwise the names would depend on the day the test is
        // run.
        seams.today = [today] { return today; };
        auto* page = new AllSalesPage(bloc, QStringLiteral("UZS"), std::move(seams), &window);
        layout::Column{page}.attachTo(&window);
        window.resize(smallWindow);
        window.show();
        // Permissions arrive after the page is shown. The picker opens just for a user with
        // "orders", so the test waits for them to load before it asks for the picker.
        repository.permissions.add(permissionsWith({"orders"}));
        ASSERT_TRUE(waitUntil([&] { return bloc->state().permissionsLoaded; }));
        EXPECT_EQ(page->dateButton()->params().text.toStdString(), c.label);
        // Of the cases above, the one from 5 to 9 March alone goes on to the picker.
        if (c.start == QDate(2026, 3, 5)) {
            // Applied as opened, the range keeps its name; a preset pressed then gives its own.
            for (const auto& [preset, label] : {std::pair{-1, "Period\n05.03.2026 - 09.03.2026"},
                                                std::pair{2, "This week\n16.03.2026 - 18.03.2026"}}) {
                bloc->add(OpenDatePicker{});
                SelectDateRange* picker = nullptr;
                // The picker opens asynchronously. The pointer is set inside the wait and is good
                // for this round only.
                ASSERT_TRUE(waitUntil([&] { return (picker = shownPicker()) != nullptr; }));
                if (preset >= 0) picker->pressPreset(preset);
                picker->apply();
                EXPECT_TRUE(waitUntil([&, label = label] { return page->dateButton()->params().text == QString::fromLatin1(label); }))
                    << page->dateButton()->params().text.toStdString();
                // The next round must not find this picker still on screen and press its buttons.
                ASSERT_TRUE(waitUntil([&] { return shownPicker() == nullptr; }));
            }
        }
        // The bloc is closed and the fake's outstanding requests are answered before the locals
        // go. They are destroyed in reverse order: the window with its page, then this reference
        // to the bloc, and the repository last.
        bloc->close();
        repository.answerTheRest();
        settle(10);
    }
}

TEST(SelectDateRange, appliesTheRangeWithItsNameAndShowsRolledOverDays) {
    Localization::initialize(QStringLiteral("en"));
    // Declared before the picker, whose callback captures it by reference.
    std::vector<std::tuple<std::optional<QDateTime>, std::optional<QDateTime>, QString>> answers;
    SelectDateRange picker({.startDate = QDateTime(QDate(2026, 3, 5), QTime(0, 0)),
                            .endDate = QDateTime(QDate(2026, 3, 9), QTime(0, 0)),
                            .onChanged = [&](auto s, auto e, QString l) { answers.emplace_back(s, e, l); },
                            .today = QDateTime(QDate(2026, 3, 20), QTime(12, 0))});
    picker.show();
    // Fields 0, 1 and 2 are the start's day, month and year, padded with zeros to two digits where
    // needed.
    EXPECT_EQ(picker.field(0)->text(), QStringLiteral("05"));
    EXPECT_EQ(picker.field(1)->text(), QStringLiteral("03"));
    EXPECT_EQ(picker.field(2)->text(), QStringLiteral("2026"));
    picker.apply();
    // One press of Apply gives exactly one answer, and the name in it is the translated word, not
    // the preset's key.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::get<0>(answers[0])->date(), QDate(2026, 3, 5));
    EXPECT_EQ(std::get<1>(answers[0])->date(), QDate(2026, 3, 9));
    EXPECT_EQ(std::get<2>(answers[0]), QStringLiteral("Period")) << "5 to 9 March is no preset's range";

    // With today on 20 March this replaces the opening range, so the start moves from the 5th to
    // the 1st.
    picker.pressPreset(3);  // this month
    EXPECT_EQ(picker.start()->date(), QDate(2026, 3, 1));
    EXPECT_EQ(picker.label(), QStringLiteral("This month"));

    // "3" changes nothing; "31" into April's day field gives 1 May once shown again.
    auto* startDay = picker.field(0)->lineEdit();
    auto* startMonth = picker.field(1)->lineEdit();
    startMonth->setFocus();
    // Selecting the old text makes the typed digits replace it instead of being added to it.
    startMonth->selectAll();
    QTest::keyClicks(startMonth, QStringLiteral("04"));
    ASSERT_TRUE(waitUntil([&] { return picker.start()->date() == QDate(2026, 4, 1); })) << "a complete month moves the start";
    settle(20);  // the fields are written again from the new start
    startDay->setFocus();
    startDay->selectAll();
    QTest::keyClicks(startDay, QStringLiteral("3"));
    settle(20);
    EXPECT_EQ(picker.start()->date(), QDate(2026, 4, 1)) << "one digit of the day changes nothing";
    // Typed after the "3", this completes "31" while the month is still April, and 31 April rolls
    // over to 1 May.
    QTest::keyClicks(startDay, QStringLiteral("1"));
    // The month field is the one to wait for: its change from 04 to 05 shows that the rolled-over
    // date has been written back into the fields.
    ASSERT_TRUE(waitUntil([&] { return picker.field(1)->text() == QStringLiteral("05"); }));
    EXPECT_EQ(picker.field(0)->text(), QStringLiteral("01"));
    EXPECT_EQ(picker.start()->date(), QDate(2026, 5, 1));
    picker.apply();
    // This month was pressed earlier, but a start of 1 May is outside it, so the preset's name
    // must not survive.
    EXPECT_EQ(std::get<2>(answers.back()), QStringLiteral("Period")) << "typed days that leave the preset's range";
}

TEST(SelectDateRange, opensOnlyForAUserWithTheOrdersPermission) {
    for (const bool permitted : {false, true}) {
        FakeSalesRepository repository;
        // An invalid QTime beside a valid date makes QDateTime use midnight.
        auto bloc = std::make_shared<AllSalesBloc>(repository, QString(), QDateTime(QDate(2026, 3, 5), QTime()),
                                                   QDateTime(QDate(2026, 3, 9), QTime()));
        int requested = 0;
        // Adds 1 for each request to show the picker and 0 for any other effect, so a doubled
        // request would be noticed too.
        auto effects = bloc->listenEffects([&](const AllSalesEffect& e) { requested += std::holds_alternative<DatePickerRequested>(e); });
        // An empty set is still an answer: permissions count as loaded in both runs, so the
        // refusal comes from the missing permission and not from asking too early.
        repository.permissions.add(permitted ? permissionsWith({"orders"}) : PermissionsBySlug{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().permissionsLoaded; }));
        bloc->add(OpenDatePicker{});
        // That nothing happens can't be waited for as a condition, so both runs get the same fixed
        // time before the count is read.
        settle(30);
        EXPECT_EQ(requested, permitted ? 1 : 0);
        bloc->close();
        repository.answerTheRest();
        settle(10);
    }
}

TEST(SelectDateRangeScreens, readableInBothLanguagesAtBothSizes) {
    ScreenShots shots;
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        // Set before the picker is created, so that its texts are made in the language under test.
        Localization::initialize(lang);
        QWidget window;
        auto* picker = new SelectDateRange({.startDate = QDateTime(QDate(2026, 3, 5), QTime(0, 0)),
                                            .endDate = QDateTime(QDate(2026, 3, 9), QTime(0, 0)),
                                            .onChanged = {},
                                            .today = QDateTime(QDate(2026, 3, 20), QTime(12, 0))});
        // Stretches on all four sides keep the picker in the middle at its own size, whatever the
        // window's.
        layout::Column{layout::stretch, layout::Row{layout::stretch, picker, layout::stretch}, layout::stretch}.attachTo(&window);
        for (const QSize size : {smallWindow, largeWindow}) {
            const QStringList problems = expectReadableAt(window, size);
            // A failed expectation doesn't end the loop, so the picture is saved for unreadable
            // screens as well.
            EXPECT_TRUE(problems.isEmpty()) << lang.toStdString() << " at " << size.width();
            // The name carries language and width, as in sales_date_range_ru_1366, so the four
            // pictures don't overwrite one another.
            saveScreen(window, QStringLiteral("sales_date_range_") + lang + (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
    }
}
