// The range picker: its presets on a Monday and at a month's end, typed dates that roll over,
// Apply with the last preset's label, the permission that opens it, and its pictures.

#include <gtest/gtest.h>

#include <QTest>

#include "../shifts_returns/screen_support.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "fake_sales_repository.h"
#include "features/sales_history/presentation/all_sales_bloc.h"
#include "shared/presentation/components/date/select_date_range.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::sales_history;
using namespace marvo::test;

namespace {

QString day(const QDateTime& d) { return d.toString(QStringLiteral("dd.MM.yyyy HH:mm")); }

}  // namespace

TEST(DatePresets, onAMondayAndAtAMonthsEnd) {
    struct Case {
        const char* name;
        QDateTime today;
        const char* preset;
        const char* start;
        const char* end;
    };
    const QDateTime monday(QDate(2026, 2, 16), QTime(15, 30));
    const QDateTime monthEnd(QDate(2026, 1, 31), QTime(10, 0));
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
        const auto presets = datePresets(c.today);
        const auto found = std::find_if(presets.begin(), presets.end(),
                                        [&](const DatePreset& p) { return QString::fromLatin1(p.key) == QString::fromLatin1(c.preset); });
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
    const Case cases[] = {
        {"07", "03", "2026", QDate(2026, 3, 7)}, {"7", "03", "2026", std::nullopt},  {"07", "03", "202", std::nullopt},
        {"31", "04", "2026", QDate(2026, 5, 1)}, {"30", "02", "2026", QDate(2026, 3, 2)}, {"00", "03", "2026", QDate(2026, 2, 28)},
        {"15", "13", "2026", QDate(2027, 1, 15)}, {"ab", "03", "2026", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedDate(QString::fromLatin1(c.d), QString::fromLatin1(c.m), QString::fromLatin1(c.y)), c.date)
            << c.d << "." << c.m << "." << c.y;
}

TEST(SelectDateRange, appliesTheRangeWithTheLastPresetsLabelAndShowsRolledOverDays) {
    Localization::initialize(QStringLiteral("en"));
    std::vector<std::tuple<std::optional<QDateTime>, std::optional<QDateTime>, QString>> answers;
    SelectDateRange picker({.startDate = QDateTime(QDate(2026, 3, 5), QTime(0, 0)),
                            .endDate = QDateTime(QDate(2026, 3, 9), QTime(0, 0)),
                            .onChanged = [&](auto s, auto e, QString l) { answers.emplace_back(s, e, l); },
                            .today = QDateTime(QDate(2026, 3, 20), QTime(12, 0))});
    picker.show();
    EXPECT_EQ(picker.field(0)->text(), QStringLiteral("05"));
    EXPECT_EQ(picker.field(1)->text(), QStringLiteral("03"));
    EXPECT_EQ(picker.field(2)->text(), QStringLiteral("2026"));
    picker.apply();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::get<0>(answers[0])->date(), QDate(2026, 3, 5));
    EXPECT_EQ(std::get<1>(answers[0])->date(), QDate(2026, 3, 9));
    EXPECT_EQ(std::get<2>(answers[0]), QStringLiteral("Today"));

    picker.pressPreset(3);  // this month
    EXPECT_EQ(picker.start()->date(), QDate(2026, 3, 1));
    EXPECT_EQ(picker.label(), QStringLiteral("This month"));

    // "3" changes nothing; "31" into April's day field gives 1 May once shown again.
    auto* startDay = picker.field(0)->lineEdit();
    auto* startMonth = picker.field(1)->lineEdit();
    startMonth->setFocus();
    startMonth->selectAll();
    QTest::keyClicks(startMonth, QStringLiteral("04"));
    ASSERT_TRUE(waitUntil([&] { return picker.start()->date() == QDate(2026, 4, 1); })) << "a complete month moves the start";
    settle(20);  // the fields are written again from the new start
    startDay->setFocus();
    startDay->selectAll();
    QTest::keyClicks(startDay, QStringLiteral("3"));
    settle(20);
    EXPECT_EQ(picker.start()->date(), QDate(2026, 4, 1)) << "one digit of the day changes nothing";
    QTest::keyClicks(startDay, QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return picker.field(1)->text() == QStringLiteral("05"); }));
    EXPECT_EQ(picker.field(0)->text(), QStringLiteral("01"));
    EXPECT_EQ(picker.start()->date(), QDate(2026, 5, 1));
    picker.apply();
    EXPECT_EQ(std::get<2>(answers.back()), QStringLiteral("This month")) << "typing keeps the preset's label";
}

TEST(SelectDateRange, opensOnlyForAUserWithTheOrdersPermission) {
    for (const bool permitted : {false, true}) {
        FakeSalesRepository repository;
        auto bloc = std::make_shared<AllSalesBloc>(repository, QString(), QDateTime(QDate(2026, 3, 5), QTime()),
                                                   QDateTime(QDate(2026, 3, 9), QTime()));
        int requested = 0;
        auto effects = bloc->listenEffects([&](const AllSalesEffect& e) { requested += std::holds_alternative<DatePickerRequested>(e); });
        repository.permissions.add(permitted ? permissionsWith({"orders"}) : PermissionsBySlug{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().permissionsLoaded; }));
        bloc->add(OpenDatePicker{});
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
        Localization::initialize(lang);
        QWidget window;
        auto* picker = new SelectDateRange({.startDate = QDateTime(QDate(2026, 3, 5), QTime(0, 0)),
                                            .endDate = QDateTime(QDate(2026, 3, 9), QTime(0, 0)),
                                            .onChanged = {},
                                            .today = QDateTime(QDate(2026, 3, 20), QTime(12, 0))});
        layout::Column{layout::stretch, layout::Row{layout::stretch, picker, layout::stretch}, layout::stretch}.attachTo(&window);
        for (const QSize size : {smallWindow, largeWindow}) {
            const QStringList problems = expectReadableAt(window, size);
            EXPECT_TRUE(problems.isEmpty()) << lang.toStdString() << " at " << size.width();
            saveScreen(window, QStringLiteral("sales_date_range_") + lang + (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
    }
}
