#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace marvo {

// A date text that does not fit the pattern it is read with.
class DateFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Dates are read and written with the Unicode pattern letters yyyy, MM, dd, HH, mm, ss; any other
// character stands for itself. The server form "yyyy-MM-ddTHH:mm:ssZ" may carry a fraction of
// seconds and a zone after the seconds: "Z" or a numeric offset, which is applied.
class DatePattern {
public:
    // Reads `text` with `pattern` as UTC or local time; throws DateFormatException when it does not
    // fit. `strict` also refuses text left over after the pattern.
    static QDateTime parse(const QString& text, const QString& pattern, bool utc, bool strict = false);
    static QString format(const QDateTime& moment, const QString& pattern);
};

namespace server_date_patterns {
inline const QString local = QStringLiteral("yyyy-MM-dd HH:mm:ss");
inline const QString serverUtc = QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");
inline const QString dateOnly = QStringLiteral("yyyy-MM-dd");
inline const QString ddMMyyyy = QStringLiteral("dd.MM.yyyy");
}  // namespace server_date_patterns

// What the text of an amount or quantity field reads as against the field's range.
struct FieldNumber {
    enum class Reading { blank, number, notANumber, outOfRange };
    Reading reading = Reading::blank;
    double value = 0;  // the number, when `reading` is `number`
    // Out of range below zero, in a field that takes nothing below zero (a typed "-5").
    bool belowZero = false;
    [[nodiscard]] bool isNumber() const { return reading == Reading::number; }
    // The field takes nothing of its text: it is no number, or one out of the field's range.
    [[nodiscard]] bool refused() const { return reading == Reading::notANumber || reading == Reading::outOfRange; }
    // Why the field refuses its text, as a localisation key ("NUMBER_NOT_A_NUMBER",
    // "NUMBER_BELOW_ZERO", "NUMBER_OUT_OF_RANGE"); empty when it is not refused.
    [[nodiscard]] QString refusalKey() const;
    bool operator==(const FieldNumber&) const = default;
};

class ParseExtensions {
public:
    // The largest amount or quantity any field takes (the payment screen's cash limit): beyond it
    // a figure is a typing slip, and sums and stock built on it stop being exact or even finite.
    static constexpr double maxFieldNumber = 999'999'999'999.0;

    // Decimal text with "." (never ","), optional sign and exponent; white space is ignored. Digits
    // too many for a double: `toNumNull` reads an infinity of their sign (the amount formatter
    // refuses such an edit), `stringToNum` and `toDoubleParse` read 0, as for any text that is
    // not a number.
    [[nodiscard]] static double stringToNum(const QString& text);
    [[nodiscard]] static std::optional<double> toNumNull(const std::optional<QString>& text);
    [[nodiscard]] static double toDoubleParse(const QString& text);
    // A finite number within [min, max].
    [[nodiscard]] static bool isFieldNumber(double value, double min, double max = maxFieldNumber);
    // The text of a number field (amount, price, quantity, discount, markup), the one rule of
    // every such field: white space removed (it only groups thousands), digits with at most one
    // decimal separator, a comma and a point alike (nobody types a thousands separator, so
    // "1,500" is 1.5 and "1,2.3" no number), and one leading minus. It reads blank, a number within
    // [min, max], not a number (a letter, an exponent, a second separator), or a number out of
    // that range (an infinity among them).
    [[nodiscard]] static FieldNumber readFieldNumber(const QString& text, double min, double max = maxFieldNumber);
    // Whether a number field may hold `text` while it is typed: a number as above or the start of
    // one (nothing yet, a lone separator, a lone minus where `signedValue`). Its range is not
    // looked at.
    [[nodiscard]] static bool mayTypeFieldNumber(const QString& text, bool signedValue);
    // The decimal separator number fields write in the current language: a comma in Russian
    // and Uzbek, a point in English.
    [[nodiscard]] static QChar fieldDecimalSeparator();
    // What a field shows of a typed text: a number or the start of one (`mayTypeFieldNumber`,
    // signed) with its comma or point written as that separator, so the decimal key of either
    // kind types the language's; any other text as typed, for the field to refuse as it stands.
    [[nodiscard]] static QString withFieldDecimalSeparator(QString text);
    // A number as a number field shows it: `FormatNumber::formatNumber` (thousands spaced, at
    // most three decimals) with the language's separator before the fraction.
    [[nodiscard]] static QString fieldNumberText(double value);

    // The server rule: a text with "T" or "Z" is a server UTC date-time, anything else local
    // "yyyy-MM-dd HH:mm:ss". Failures are logged and give nothing.
    [[nodiscard]] static std::optional<QDateTime> getDateTime(const std::optional<QString>& text,
                                                              const std::optional<QString>& pattern = std::nullopt);
    [[nodiscard]] static std::optional<QDateTime> getDateTimeUsing(const std::optional<QString>& text,
                                                                   const QString& pattern);
};

class StringDateFormat {
public:
    // Throws DateFormatException when the text does not fit its pattern.
    [[nodiscard]] static QString getFormattedDateTime(const std::optional<QString>& text, const QString& outputPattern,
                                                      const QString& incomingFormat = server_date_patterns::local);
    // ISO 8601 date or date-time; a "Z" or an offset makes the result UTC.
    [[nodiscard]] static std::optional<QDateTime> parseDateTime(const std::optional<QString>& text);
    [[nodiscard]] static std::optional<QDateTime> parseDateTimeUtc(const std::optional<QString>& text);
    // Throws DateFormatException for a text that is not ISO 8601.
    [[nodiscard]] static QString formatDDMMYYYY(const QString& text);
};

class DateFormatting {
public:
    [[nodiscard]] static std::optional<QString> getFormattedDateTime(const std::optional<QDateTime>& moment,
                                                                     const QString& pattern);
    [[nodiscard]] static bool isTheSameDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
};

class DateTimeExtensions {
public:
    [[nodiscard]] static QDateTime onlyDate(const QDateTime& moment);
    [[nodiscard]] static QString getFormettedDate(const QDateTime& moment);
    [[nodiscard]] static bool isBetweenDateTime(const QDateTime& moment, const QDateTime& start, const QDateTime& end);
};

// Company time-zone arithmetic used to stamp orders and payments.
class AppFunctions {
public:
    // "+05:00" -> 300, "-03:30" -> -210; a missing sign counts as "+".
    [[nodiscard]] static int calculateTimezoneOffsetInMinutes(const QString& offset);
    [[nodiscard]] static int calculateTimezoneDifference(const QString& first, const QString& second);
    // "H:MM:SS.ffffff" as the computer writes its own offset (and "+05:00" alike), in minutes.
    [[nodiscard]] static int _parseTimezoneOffset(const QString& offset);
    // The computer's offset written as the duration text above ("5:00:00.000000").
    [[nodiscard]] static QString durationText(int offsetSeconds);
    // The date and time the shop's clocks show at `nowUtc`: shifted by the company's offset
    // ("+05:00") when one is set, the computer's own local time otherwise. Orders are stamped on
    // this clock; the result is a local date-time with those fields, so its date() is the shop's day.
    [[nodiscard]] static QDateTime shopNow(const QDateTime& nowUtc, const QString& zone);
};

class MapEx {
public:
    // `permissions`: slug -> isActive of that permission.
    [[nodiscard]] static bool isActive(const QHash<QString, bool>& permissions, const QString& slug);
};

class NullLists {
public:
    template <typename T>
    [[nodiscard]] static bool notEmpty(const std::optional<std::vector<T>>& list) {
        return list && !list->empty();
    }
};

struct WorkingHour {
    int weekDay = 1;  // Monday 1 ... Sunday 7
    QString startTime;
    QString endTime;
};

class ShopWorkingHours {
public:
    // `todayWeekDay` is the local weekday (Monday 1 ... Sunday 7); absent hours give "09:00 - 18:00".
    [[nodiscard]] static QString getTodayWorkingHours(const std::optional<std::vector<WorkingHour>>& hours,
                                                      int todayWeekDay);
};

}  // namespace marvo
