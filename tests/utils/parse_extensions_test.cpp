/*
 * Pins how texts turn into numbers, dates and time zone offsets, and back into text. Numbers have
 * two readers: a general one that takes only a point and allows exponents, and a field reader that
 * takes either separator, checks a range and tells why it refuses. Date texts are read as UTC or
 * local time by their form, so the kind of time is compared as well as the instant. Language, log
 * history and the TZ variable belong to the whole process, so tests set them or count from them
 * before relying on them.
 */
#include <gtest/gtest.h>

#include "support/number_field_cases.h"
#include "support/qt_printers.h"

#include <QTimeZone>

#include <cmath>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"

namespace parse_extensions_test {

using namespace marvo;

namespace {
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
// Uses the machine's own zone, so rows built with it hold wherever the tests run.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}
int errorsLogged(const QString& message) {
    int n = 0;
    for (const auto& e : Log::viewer().history())
        if (e.level == LogLevel::error && e.message == message) ++n;
    return n;
}
}  // namespace

TEST(ParseExtensions, numbersFromText) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Spaces are dropped wherever they stand, and a sign may precede a bare fraction. stringToNum
    // folds a refusal into 0, so only toNumNull can tell abc from a real zero.
    const Case cases[] = {
        {"1 234.5", 1234.5}, {"12", 12}, {" 7 ", 7}, {"-3e2", -300}, {"+.5", 0.5},
        {"1,5", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseExtensions::toNumNull(QString::fromLatin1(c.text)), c.expected) << c.text;
        EXPECT_EQ(ParseExtensions::stringToNum(QString::fromLatin1(c.text)), c.expected.value_or(0)) << c.text;
    }
    EXPECT_EQ(ParseExtensions::toNumNull(std::nullopt), std::nullopt);
    EXPECT_EQ(ParseExtensions::toDoubleParse("3"), 3.0);
    EXPECT_EQ(ParseExtensions::toDoubleParse("x"), 0.0);
    EXPECT_TRUE(std::isinf(*ParseExtensions::toNumNull(QString(400, QLatin1Char('9')))));
}

// The reader keeps the sign of digits too many for a double; a field takes a finite number
// within its range and refuses the rest, the non-finite ones among them.
TEST(ParseExtensions, aFieldTakesOnlyAFiniteNumberWithinItsRange) {
    const QString digits(401, QLatin1Char('9'));
    EXPECT_EQ(ParseExtensions::toNumNull(digits), HUGE_VAL);
    EXPECT_EQ(ParseExtensions::toNumNull(QStringLiteral("-") + digits), -HUGE_VAL) << "the minus is kept";
    EXPECT_EQ(ParseExtensions::stringToNum(QStringLiteral("-") + digits), 0.0) << "not a number a double holds";
    for (const auto& c : marvo::test::numberFieldCases()) {
        // Each case runs with a signed range and from zero, and the expected answer is looked up
        // for that bound, as a negative number can be taken by the first and refused by the
        // second.
        for (const double min : {-ParseExtensions::maxFieldNumber, 0.0}) {
            SCOPED_TRACE(testing::Message() << c.name << ", from " << min);
            const FieldNumber read = ParseExtensions::readFieldNumber(c.text, min);
            if (const auto taken = marvo::test::takenFrom(c, min)) {
                EXPECT_EQ(read, (FieldNumber{FieldNumber::Reading::number, *taken}));
                EXPECT_FALSE(read.refused());
                EXPECT_TRUE(read.refusalKey().isEmpty());
            } else {
                EXPECT_TRUE(read.refused());
                EXPECT_EQ(read.refusalKey(), marvo::test::refusalFrom(c, min));
            }
        }
    }
    // Blank is a third outcome: no number to use and no reason to show.
    EXPECT_EQ(ParseExtensions::readFieldNumber(QStringLiteral(" "), 0).reading, FieldNumber::Reading::blank);
    EXPECT_FALSE(ParseExtensions::readFieldNumber(QStringLiteral(" "), 0).refused()) << "a blank is no refusal";
    // -1 is a proper number, so the reading is outOfRange and not notANumber. The key depends on
    // the bound as well: a bound of 0 has one of its own.
    EXPECT_EQ(ParseExtensions::readFieldNumber(QStringLiteral("-1"), 0).reading, FieldNumber::Reading::outOfRange);
    EXPECT_EQ(ParseExtensions::readFieldNumber(QStringLiteral("-1"), 0).refusalKey(), QStringLiteral("NUMBER_BELOW_ZERO"));
    EXPECT_EQ(ParseExtensions::readFieldNumber(QStringLiteral("-2"), -1).refusalKey(), QStringLiteral("NUMBER_OUT_OF_RANGE"))
        << "below a field's own lower bound is out of its range";
    EXPECT_EQ(ParseExtensions::readFieldNumber(QStringLiteral("1e3"), 0).reading, FieldNumber::Reading::notANumber)
        << "a field takes no exponent";
    EXPECT_EQ(ParseExtensions::toNumNull(QStringLiteral("1e3")), 1000.0) << "the general reader still reads one";
}

// One rule for every number field, whatever the language: a comma and a point alike before the
// fraction, one of them at most; the field writes its numbers with the language's separator, and
// they read back as exactly what they show.
TEST(ParseExtensions, aNumberFieldReadsACommaAndAPointAlikeInEveryLanguage) {
    for (const auto& [language, separator] : marvo::test::decimalLanguages()) {
        Localization::initialize(QString::fromLatin1(language));
        EXPECT_EQ(ParseExtensions::fieldDecimalSeparator(), separator) << language;
        for (const auto& c : marvo::test::decimalCases()) {
            for (const double min : {-ParseExtensions::maxFieldNumber, 0.0}) {
                SCOPED_TRACE(testing::Message() << language << ": " << c.typed << ", from " << min);
                const FieldNumber read = ParseExtensions::readFieldNumber(QString::fromUtf8(c.typed), min);
                if (const auto taken = marvo::test::takenFrom(c, min))
                    EXPECT_EQ(read, (FieldNumber{FieldNumber::Reading::number, *taken}));
                else
                    EXPECT_EQ(read.refusalKey(), marvo::test::refusalFrom(c, min));
            }
            // Typing is judged apart from the range, so this runs once per text, with the sign
            // allowed.
            EXPECT_EQ(ParseExtensions::mayTypeFieldNumber(QString::fromUtf8(c.typed), true), c.refusal == nullptr) << c.typed;
        }
        // The shown text keeps three places, so 1234.5678 is displayed and read back as 1234.568:
        // a number passed through a field loses the digits it didn't show.
        const QString shown = ParseExtensions::fieldNumberText(1234.5678);
        EXPECT_EQ(shown, QStringLiteral("1 234") + separator + QStringLiteral("568"));
        EXPECT_EQ(ParseExtensions::readFieldNumber(shown, 0).value, 1234.568) << "read back as shown";
        EXPECT_EQ(ParseExtensions::withFieldDecimalSeparator(QStringLiteral("-1.5")), QStringLiteral("-1") + separator + QStringLiteral("5"));
        EXPECT_EQ(ParseExtensions::withFieldDecimalSeparator(QStringLiteral("1,2.3")), QStringLiteral("1,2.3")) << "refused: as typed";
    }
    Localization::initialize(QStringLiteral("ru"));
    // None of these is a number yet, but refusing them would stop the cashier from typing -1,5 at
    // its first keys, and the empty text must stay reachable by deleting.
    for (const auto& typed : {",", ".", "-", "-,", ""})
        EXPECT_TRUE(ParseExtensions::mayTypeFieldNumber(QString::fromLatin1(typed), true)) << "the start of a number: " << typed;
    EXPECT_FALSE(ParseExtensions::mayTypeFieldNumber(QStringLiteral("-"), false)) << "no sign where the field takes none";
    // The general reader is the wire's: a point only.
    EXPECT_EQ(ParseExtensions::toNumNull(QStringLiteral("1,5")), std::nullopt);
}

TEST(ParseExtensions, serverAndLocalDateTimes) {
    Log::init();
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<QDateTime> expected;
    };
    // The offset is subtracted to reach UTC: 10:20:30 at +05:00 is 05:20:30, and 22:00 at -03:30
    // is 01:30 the next day. Fractions of a second are dropped, and a T without a zone counts as
    // UTC, while a space in its place means local time.
    const Case cases[] = {
        {"server UTC", "2024-01-05T10:20:30Z", utc(2024, 1, 5, 10, 20, 30)},
        {"server offset is applied", "2024-01-05T10:20:30.123+05:00", utc(2024, 1, 5, 5, 20, 30)},
        {"server negative offset", "2024-01-05T22:00:00-0330", utc(2024, 1, 6, 1, 30, 0)},
        {"server without zone", "2024-01-05T10:20:30", utc(2024, 1, 5, 10, 20, 30)},
        {"local stored form", "2024-01-05 10:20:30", local(2024, 1, 5, 10, 20, 30)},
        {"blank", "   ", std::nullopt},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto actual = ParseExtensions::getDateTime(c.text);
        EXPECT_EQ(actual, c.expected) << c.name;
        // QDateTime compares instants, so on a machine running in UTC a local result would equal a
        // UTC one; comparing the time spec tells them apart.
        if (actual && c.expected) {
            EXPECT_EQ(actual->timeSpec(), c.expected->timeSpec()) << c.name;
        }
    }
    const int before = errorsLogged("date parse error");
    EXPECT_EQ(ParseExtensions::getDateTime(QStringLiteral("2024-01-05 10:20:30Z")), std::nullopt)
        << "a Z selects the server pattern, whose T is missing";
    EXPECT_EQ(errorsLogged("date parse error"), before + 1);
}

TEST(StringDateFormat, formatsStoredTexts) {
    // Fixes the zone so that converted texts can be written out: 21:00 UTC becomes 02:00 on the
    // 6th. A text with a space is already local and keeps its hours. This must come before the
    // conversions and be undone after them, or it would reach later tests.
    qputenv("TZ", "Asia/Tashkent");  // +05:00 all year
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-01-05"), "dd.MM.yyyy"), "05.01.2024");
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-01-05T21:00:00Z"), "dd.MM.yyyy | HH:mm:ss"),
              "06.01.2024 | 02:00:00");
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-01-05 08:09:10"), "HH:mm:ss"), "08:09:10");
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QString(), "dd.MM.yyyy"), "");
    // Text in an unknown form throws here, where parseDateTime below returns nullopt; the cast
    // discards the result on purpose.
    EXPECT_THROW((void)StringDateFormat::getFormattedDateTime(QStringLiteral("05/01/2024 10:00"), "dd.MM.yyyy"),
                 DateFormatException);
    qunsetenv("TZ");

    EXPECT_EQ(StringDateFormat::parseDateTimeUtc(QStringLiteral("2024-01-05")), utc(2024, 1, 5));
    EXPECT_EQ(StringDateFormat::parseDateTimeUtc(QStringLiteral("garbage")), std::nullopt);
    EXPECT_EQ(StringDateFormat::parseDateTime(QStringLiteral("2024-01-05T10:00:00+02:00")), utc(2024, 1, 5, 8));
    EXPECT_EQ(StringDateFormat::parseDateTime(QStringLiteral("2024-01-05 10:00")), local(2024, 1, 5, 10));
    EXPECT_EQ(StringDateFormat::parseDateTime(QStringLiteral("5 Jan")), std::nullopt);
    // Expects the day as written, although it is already the 6th in zones ahead of UTC by half an
    // hour or more.
    EXPECT_EQ(StringDateFormat::formatDDMMYYYY(QStringLiteral("2024-01-05T23:30:00Z")), "05.01.2024");
}

TEST(DateFormatting, daysAndRanges) {
    // Both ends belong to the range; one millisecond before the start is outside.
    const QDateTime start = local(2024, 3, 1, 10), end = local(2024, 3, 2, 10);
    EXPECT_TRUE(DateTimeExtensions::isBetweenDateTime(start, start, end));
    EXPECT_TRUE(DateTimeExtensions::isBetweenDateTime(end, start, end));
    EXPECT_FALSE(DateTimeExtensions::isBetweenDateTime(start.addMSecs(-1), start, end));
    EXPECT_FALSE(DateFormatting::isTheSameDay(std::nullopt, start));
    EXPECT_TRUE(DateFormatting::isTheSameDay(start, end.addDays(-1)));
    EXPECT_EQ(DateTimeExtensions::onlyDate(start), local(2024, 3, 1));
    EXPECT_EQ(DateTimeExtensions::getFormettedDate(start), "01.03.2024");
    EXPECT_EQ(DateFormatting::getFormattedDateTime(std::nullopt, "dd.MM.yyyy"), std::nullopt);
    EXPECT_EQ(DateFormatting::getFormattedDateTime(start, "yyyy.MM.dd HH:mm:ss"), "2024.03.01 10:00:00");
}

TEST(AppFunctions, timeZoneOffsets) {
    struct Case {
        const char* text;
        int minutes;
    };
    // The sign covers the minutes too: -03:30 is -(3 * 60 + 30) = -210. The sign and the colon may
    // be left out, but the minutes may not, so +05 gives 0. 24 hours or 60 minutes are already out
    // of range.
    for (const auto& c : {Case{"+05:00", 300}, Case{"-03:30", -210}, Case{"+05", 0}, Case{"05:00", 300},
                          Case{"+0530", 330}, Case{"", 0},
                          // Out of range is refused (no offset), never an overflowing product.
                          Case{"+99999999:00", 0}, Case{"-99999999:00", 0}, Case{"+99999999999999999999:00", 0},
                          Case{"+24:00", 0}, Case{"+05:60", 0}, Case{"+14:00", 840}, Case{"-12:00", -720}})
        EXPECT_EQ(AppFunctions::calculateTimezoneOffsetInMinutes(QString::fromLatin1(c.text)), c.minutes) << c.text;

    struct Diff {
        const char* a;
        const char* b;
        int minutes;
    };
    // The result is the first offset minus the second: 300 - (-210) = 510. -0:30 keeps its minus
    // though the hour is zero. Each side is refused on its own and then counts as 0, so +05:00
    // against an unusable text is still 300.
    for (const auto& c : {Diff{"+05:00", "3:00:00.000000", 120}, Diff{"", "5:00:00.000000", -300},
                          Diff{"+05:00", "-3:30:00.000000", 510}, Diff{"-0:30", "", -30},
                          Diff{"99999999", "", 0}, Diff{"2147483647:00", "-2147483648:00", 0},
                          Diff{"+05:00", "99999999:99999999", 300}, Diff{"+14:00", "-12:00:00.000000", 1560}})
        EXPECT_EQ(AppFunctions::calculateTimezoneDifference(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.minutes)
            << c.a << " vs " << c.b;
    EXPECT_EQ(AppFunctions::durationText(-(3 * 3600 + 30 * 60)), "-3:30:00.000000");
}

TEST(SmallHelpers, permissionsListsAndWorkingHours) {
    const QHash<QString, bool> permissions{{"order-return", false}, {"product-edit", true}};
    EXPECT_FALSE(MapEx::isActive(permissions, "order-return"));
    EXPECT_FALSE(MapEx::isActive(permissions, "cashbox-shifts"));
    EXPECT_TRUE(MapEx::isActive(permissions, "product-edit"));
    // nullopt carries no element type to deduce, hence the explicit int. Absent and empty lists
    // both count as not filled.
    EXPECT_FALSE(NullLists::notEmpty<int>(std::nullopt));
    EXPECT_FALSE(NullLists::notEmpty(std::optional<std::vector<int>>(std::vector<int>{})));
    EXPECT_TRUE(NullLists::notEmpty(std::optional<std::vector<int>>(std::vector<int>{1})));

    const std::vector<WorkingHour> hours{{1, "10:00", "20:00"}, {1, "11:00", "12:00"}};
    // With two entries for day 1 the first wins. A day without an entry, or no list at all, falls
    // back to 09:00 - 18:00.
    EXPECT_EQ(ShopWorkingHours::getTodayWorkingHours(hours, 1), "10:00 - 20:00");
    EXPECT_EQ(ShopWorkingHours::getTodayWorkingHours(hours, 2), "09:00 - 18:00");
    EXPECT_EQ(ShopWorkingHours::getTodayWorkingHours(std::nullopt, 1), "09:00 - 18:00");
}

}  // namespace parse_extensions_test
