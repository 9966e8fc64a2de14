/*
 * Turns typed, server and settings text into numbers, dates and time offsets, and formats them
 * back for display. The number readers strip white space and share readNumber; readFieldNumber
 * puts a stricter shape check before it and a range check after it. Dates go either through
 * DatePattern::parse, which walks pattern and text side by side and throws on a mismatch, or
 * through the single ISO expression in parseDateTime, which gives nothing on failure. Callers of
 * DatePattern::parse either let the exception out or turn it into an empty result. The offset
 * functions share offsetPart, so the same limits hold for both spellings of an offset.
 */
#include "core/utils/extensions/parse_extensions.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"

namespace marvo {
namespace {

QString withoutWhiteSpace(const QString& text) {
    QString out;
    out.reserve(text.size());
    // QChar::isSpace also covers the no-break space, so figures grouped with it read like those
    // grouped with plain spaces.
    for (QChar c : text)
        if (!c.isSpace()) out += c;
    return out;
}

std::optional<double> readNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) {
        // An exponent beyond the range of a double, such as "1e999", is refused, whereas a plain
        // run of 400 nines goes on to become an infinity.
        if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return std::nullopt;
        // Digits beyond a double: an infinity of the text's own sign.
        return text.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

// Callers use this to choose UTC or local reading, and it looks for the capital letters anywhere
// in the text.
bool isServerText(const QString& text) { return text.contains(QLatin1Char('T')) || text.contains(QLatin1Char('Z')); }

int patternRun(const QString& pattern, qsizetype at) {
    int n = 1;
    while (at + n < pattern.size() && pattern[at + n] == pattern[at]) ++n;
    return n;
}

// Reads the zone that may follow the seconds of a server date-time: an optional fraction, then
// "Z" or +HH:MM / +HHMM / +HH. Returns the offset in seconds east of UTC.
int readZone(const QString& rest) {
    static const QRegularExpression zone(QStringLiteral(R"(^(?:[.,]\d+)?\s*(?:Z|([+-])(\d{2}):?(\d{2})?)?)"));
    const auto m = zone.match(rest);
    // Every part of the expression is optional, so an empty rest matches too. Group 1 is the sign:
    // it is empty for "Z" and for no zone, and both mean offset 0.
    if (!m.hasMatch() || m.captured(1).isEmpty()) return 0;
    // ".123+05:30" skips the fraction and gives 5 * 3600 + 30 * 60 = 19800; a missing minutes
    // group reads as 0.
    const int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

}  // namespace

QDateTime DatePattern::parse(const QString& text, const QString& pattern, bool utc, bool strict) {
    // Fields the pattern does not name keep these values, so a date-only pattern gives midnight.
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int offsetSeconds = 0;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar p = pattern[i];
        const int run = patternRun(pattern, i);
        int* field = nullptr;
        switch (p.unicode()) {
        case 'y': field = &year; break;
        case 'M': field = &month; break;
        case 'd': field = &day; break;
        case 'H': field = &hour; break;
        case 'm': field = &minute; break;
        case 's': field = &second; break;
        default: break;
        }
        if (field) {
            // A field takes as many digits as the text offers, whatever the length of its letter
            // run: "2024-5-1" fits "yyyy-MM-dd". Neighbouring fields therefore need a separator in
            // the pattern; with "yyyyMMdd" the year would swallow the whole digit run and the
            // month would find none.
            qsizetype end = pos;
            while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128) ++end;
            if (end == pos) throw DateFormatException("date text does not fit its pattern");
            *field = text.mid(pos, end - pos).toInt();
            pos = end;
            i += run;
        } else if (p == QLatin1Char('Z')) {
            // The zone of the server form: whatever follows the seconds; a numeric offset counts.
            offsetSeconds = readZone(text.mid(pos));
            // Everything left now counts as consumed, so the strict check below cannot fail after
            // a zone.
            pos = text.size();
            ++i;
        } else {
            if (pos >= text.size() || text[pos] != p) throw DateFormatException("date text does not fit its pattern");
            ++pos;
            ++i;
        }
    }
    if (strict && pos != text.size()) throw DateFormatException("date text has trailing characters");
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // QDate and QTime do the range checks, so the 30th of February or hour 24 is refused here and
    // not rolled over.
    if (!date.isValid() || !time.isValid()) throw DateFormatException("date text names no real date");
    // The offset is seconds east of UTC and has to be subtracted: 12:00 at +05:00 becomes 07:00
    // UTC.
    if (utc) return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    return QDateTime(date, time);
}

// Writes the date and time fields as `moment` holds them, with no zone conversion; a caller that
// wants local time converts first. Unlike in parse, the run length matters here, as the minimum
// width: day 5 is "5" for "d" and "05" for "dd".
QString DatePattern::format(const QDateTime& moment, const QString& pattern) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar p = pattern[i];
        const int run = patternRun(pattern, i);
        auto padded = [&](int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); };
        switch (p.unicode()) {
        // Two letters are the short year, 2024 as "24"; other lengths pad the full year and do not
        // cut it.
        case 'y': out += run == 2 ? padded(date.year() % 100, 2) : padded(date.year(), run); break;
        case 'M': out += padded(date.month(), run); break;
        case 'd': out += padded(date.day(), run); break;
        case 'H': out += padded(time.hour(), run); break;
        case 'm': out += padded(time.minute(), run); break;
        case 's': out += padded(time.second(), run); break;
        default: out += QString(run, p); break;
        }
        i += run;
    }
    return out;
}

namespace {
// The readers that give 0 for what is not a number take an infinity for none too.
double finiteOrZero(std::optional<double> value) { return value && std::isfinite(*value) ? *value : 0; }
}  // namespace

double ParseExtensions::stringToNum(const QString& text) { return finiteOrZero(readNumber(withoutWhiteSpace(text))); }

std::optional<double> ParseExtensions::toNumNull(const std::optional<QString>& text) {
    // An absent text becomes an empty one, which the number expression refuses, so it gives
    // nullopt and not 0.
    return readNumber(withoutWhiteSpace(text.value_or(QString())));
}

double ParseExtensions::toDoubleParse(const QString& text) { return finiteOrZero(readNumber(withoutWhiteSpace(text))); }

bool ParseExtensions::isFieldNumber(double value, double min, double max) {
    // Both bounds are inclusive. The finite test comes first so that an infinity fails even
    // against an infinite bound.
    return std::isfinite(value) && value >= min && value <= max;
}

FieldNumber ParseExtensions::readFieldNumber(const QString& text, double min, double max) {
    QString bare = withoutWhiteSpace(text);
    // A default FieldNumber reads blank, which keeps an empty field apart from a typed 0 and from
    // a refusal.
    if (bare.isEmpty()) return {};
    // Digits and one separator only: an exponent is no figure a cashier types either ("1e3" is
    // taken for a slip, not read as 1 000: a field that draws its number again would show other
    // digits than were typed).
    static const QRegularExpression shape(QStringLiteral(R"(^-?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$)"));
    if (!shape.match(bare).hasMatch()) return {FieldNumber::Reading::notANumber, 0};
    // readNumber knows just the point. "1 500,5" has become "1500,5" above and is now "1500.5";
    // the shape check has already ruled out a second separator.
    bare.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> value = readNumber(bare);
    if (!value) return {FieldNumber::Reading::notANumber, 0};
    // An infinity from too many digits ends up here as out of range. "-5" with min 0 sets
    // belowZero, but with min -3 it does not, since that field does take negative values.
    if (!isFieldNumber(*value, min, max)) return {FieldNumber::Reading::outOfRange, 0, *value < 0 && min >= 0};
    return {FieldNumber::Reading::number, *value};
}

bool ParseExtensions::mayTypeFieldNumber(const QString& text, bool signedValue) {
    static const QRegularExpression unsignedStart(QStringLiteral(R"(^[0-9]*([.,][0-9]*)?$)"));
    // The digits are optional on both sides of the separator, so that "", "-", "," and "12," pass
    // on the way to a full number.
    static const QRegularExpression signedStart(QStringLiteral(R"(^-?[0-9]*([.,][0-9]*)?$)"));
    return (signedValue ? signedStart : unsignedStart).match(withoutWhiteSpace(text)).hasMatch();
}

QChar ParseExtensions::fieldDecimalSeparator() {
    return Localization::locale() == QLatin1String("en") ? QLatin1Char('.') : QLatin1Char(',');
}

QString ParseExtensions::withFieldDecimalSeparator(QString text) {
    // The check guarantees at most one separator, so "1,500.25" stays as typed and does not become
    // "1,500,25". Replacing one character by one also keeps the length, on which
    // SumTextInputFormatter relies for its caret.
    if (!mayTypeFieldNumber(text, true)) return text;
    const QChar separator = fieldDecimalSeparator();
    for (QChar& c : text)
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) c = separator;
    return text;
}

QString ParseExtensions::fieldNumberText(double value) {
    return FormatNumber::formatNumber(value).replace(QLatin1Char('.'), fieldDecimalSeparator());
}

QString FieldNumber::refusalKey() const {
    if (reading == Reading::notANumber) return QStringLiteral("NUMBER_NOT_A_NUMBER");
    // Blank and number both leave here with an empty key.
    if (reading != Reading::outOfRange) return {};
    return belowZero ? QStringLiteral("NUMBER_BELOW_ZERO") : QStringLiteral("NUMBER_OUT_OF_RANGE");
}

std::optional<QDateTime> ParseExtensions::getDateTime(const std::optional<QString>& text,
                                                      const std::optional<QString>& pattern) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    const bool server = isServerText(*text);
    // A pattern from the caller changes how the text is split, not its zone: getDateTimeUsing
    // looks at the text again to choose UTC or local.
    return getDateTimeUsing(text, pattern.value_or(server ? server_date_patterns::serverUtc : server_date_patterns::local));
}

std::optional<QDateTime> ParseExtensions::getDateTimeUsing(const std::optional<QString>& text, const QString& pattern) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    try {
        // Parsing is not strict, so text after the pattern is ignored: "2024-05-01 10:00:00.123"
        // reads as 10:00:00.
        return DatePattern::parse(*text, pattern, isServerText(*text));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("date parse error"), e);
        return std::nullopt;
    }
}

QString StringDateFormat::getFormattedDateTime(const std::optional<QString>& text, const QString& outputPattern,
                                               const QString& incomingFormat) {
    if (!text || text->isEmpty()) return {};
    QDateTime moment;
    // The order matters: server text is recognised before length is looked at, and ten characters
    // are taken as "yyyy-MM-dd". incomingFormat applies just to what remains. Server time is
    // converted to local because DatePattern::format prints the fields it is given.
    if (isServerText(*text))
        moment = DatePattern::parse(*text, server_date_patterns::serverUtc, true).toLocalTime();
    else if (text->size() == 10)
        moment = DatePattern::parse(*text, server_date_patterns::dateOnly, false);
    else
        moment = DatePattern::parse(*text, incomingFormat, false);
    return DatePattern::format(moment, outputPattern);
}

std::optional<QDateTime> StringDateFormat::parseDateTime(const std::optional<QString>& text) {
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const auto m = iso.match(text.value_or(QString()));
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Padding on the right makes the fraction milliseconds: "5" becomes "500", and "1234567" is
    // cut to "123".
    const int ms = m.captured(7).isEmpty() ? 0 : (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    // Groups that took no part in the match are empty and convert to 0, so a bare date becomes
    // midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) return QDateTime(date, time);
    QDateTime utc(date, time, Qt::UTC);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) return utc;
    // Without the colon the digits sit at fixed places: "+05:30" becomes "+0530", hours from 1 and
    // minutes from 3. For "+05" the minutes are empty and count 0.
    const QString digits = QString(zone).remove(QLatin1Char(':'));
    const int seconds = digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60;
    // East of UTC is ahead, so its offset is taken off: 10:00+05:30 is 04:30 UTC.
    return utc.addSecs(zone.startsWith(QLatin1Char('-')) ? seconds : -seconds);
}

std::optional<QDateTime> StringDateFormat::parseDateTimeUtc(const std::optional<QString>& text) {
    const QString t = text.value_or(QString());
    const QString pattern = t.contains(QLatin1Char('T'))     ? server_date_patterns::serverUtc
                            : t.trimmed().size() == 10 ? server_date_patterns::dateOnly
                                                       : server_date_patterns::local;
    try {
        // All three forms are read as UTC, the one without a zone included. An absent text fails
        // on the first field and gives nullopt, without the log entry that getDateTimeUsing
        // writes.
        return DatePattern::parse(t, pattern, true);
    } catch (const DateFormatException&) {
        return std::nullopt;
    }
}

QString StringDateFormat::formatDDMMYYYY(const QString& text) {
    const auto moment = parseDateTime(text);
    if (!moment) throw DateFormatException("not an ISO 8601 date");
    // A text with a zone has become UTC, so the day printed is the UTC day:
    // "2024-05-02T01:00:00+05:00" gives "01.05.2024".
    return DatePattern::format(*moment, server_date_patterns::ddMMyyyy);
}

std::optional<QString> DateFormatting::getFormattedDateTime(const std::optional<QDateTime>& moment,
                                                            const QString& pattern) {
    if (!moment) return std::nullopt;
    return DatePattern::format(*moment, pattern);
}

bool DateFormatting::isTheSameDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    // Two absent moments are not the same day. Each date is taken in its own moment's zone, so
    // compare moments of one kind.
    return a && b && a->date() == b->date();
}

QDateTime DateTimeExtensions::onlyDate(const QDateTime& moment) { return QDateTime(moment.date(), QTime(0, 0)); }

QString DateTimeExtensions::getFormettedDate(const QDateTime& moment) {
    return DatePattern::format(moment, server_date_patterns::ddMMyyyy);
}

bool DateTimeExtensions::isBetweenDateTime(const QDateTime& moment, const QDateTime& start, const QDateTime& end) {
    // Both ends belong to the interval, and QDateTime compares instants, so UTC and local values
    // may be mixed.
    return moment >= start && moment <= end;
}

namespace {

// No zone on earth is a day or more away from UTC: larger hours or minutes are a broken setting.
constexpr int maxOffsetHours = 23;
constexpr int maxOffsetMinutes = 59;

// A whole number in [-limit, limit]; unreadable text reads as 0, anything outside as nullopt.
std::optional<int> offsetPart(const QString& text, int limit) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        // Digits too many for even a 64-bit number are out of range, not unreadable.
        static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
        return digits.match(text.trimmed()).hasMatch() ? std::nullopt : std::optional<int>(0);
    }
    if (value < -limit || value > limit) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

// An offset whose hours or minutes are out of range is refused: it counts as no offset at all.
int AppFunctions::calculateTimezoneOffsetInMinutes(const QString& offset) {
    if (offset.size() < 4) return 0;
    const bool negative = offset.startsWith(QLatin1Char('-'));
    // The sign is taken off first and put back on the total, so it covers the minutes too:
    // "-03:30" is 3 * 60 + 30 = 210, then -210.
    const QString body = (negative || offset.startsWith(QLatin1Char('+'))) ? offset.mid(1) : offset;
    const auto colon = body.indexOf(QLatin1Char(':'));
    // Without a colon the first two characters are the hours: "+0530" splits into "05" and "30"
    // and gives 330.
    const auto hours = offsetPart(colon >= 0 ? body.left(colon) : body.left(2), maxOffsetHours);
    const auto minutes = offsetPart(colon >= 0 ? body.mid(colon + 1) : body.mid(2), maxOffsetMinutes);
    if (!hours || !minutes) return 0;
    const int total = *hours * 60 + *minutes;  // unreadable parts count 0
    return negative ? -total : total;
}

QDateTime AppFunctions::shopNow(const QDateTime& nowUtc, const QString& zone) {
    if (zone.size() < 4) return nowUtc.toLocalTime();
    const QDateTime shifted = nowUtc.toUTC().addSecs(qint64{calculateTimezoneOffsetInMinutes(zone)} * 60);
    // Rebuilding from the fields drops the UTC mark without moving the clock. At 20:00 UTC with
    // "+05:00" the result is 01:00 on the next day; toLocalTime would add the computer's own
    // offset on top.
    return QDateTime(shifted.date(), shifted.time());
}

int AppFunctions::_parseTimezoneOffset(const QString& offset) {
    if (offset.isEmpty()) return 0;
    const QStringList pieces = offset.split(QLatin1Char(':'));
    const auto hours = offsetPart(pieces[0], maxOffsetHours);  // accepts a leading "+" or "-"
    const auto minutes = pieces.size() > 1 ? offsetPart(pieces[1], maxOffsetMinutes) : std::optional<int>(0);
    if (!hours || !minutes) return 0;
    // The hours carry their own sign, but "-0:30:00" has hours 0, so the sign of the minutes must
    // come from the text. "-3:30:00" gives -180 - 30 = -210.
    const bool negative = offset.startsWith(QLatin1Char('-'));
    return *hours * 60 + (negative ? -*minutes : *minutes);
}

int AppFunctions::calculateTimezoneDifference(const QString& first, const QString& second) {
    // Minutes by which the first zone is ahead of the second: "+05:00" against "3:00:00.000000"
    // gives 300 - 180 = 120.
    return _parseTimezoneOffset(first) - _parseTimezoneOffset(second);
}

QString AppFunctions::durationText(int offsetSeconds) {
    // Splitting the absolute value keeps the sign out of the minutes and seconds: -12600 becomes
    // "-3:30:00.000000", which _parseTimezoneOffset reads back as -210.
    const int a = std::abs(offsetSeconds);
    return QStringLiteral("%1%2:%3:%4.000000")
        .arg(offsetSeconds < 0 ? QStringLiteral("-") : QString())
        .arg(a / 3600)
        .arg((a / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

bool MapEx::isActive(const QHash<QString, bool>& permissions, const QString& slug) {
    // A slug missing from the map counts as not permitted.
    return permissions.value(slug, false);
}

QString ShopWorkingHours::getTodayWorkingHours(const std::optional<std::vector<WorkingHour>>& hours, int todayWeekDay) {
    static const QString fallback = QStringLiteral("09:00 - 18:00");
    if (!hours) return fallback;
    // The first entry for the weekday wins; a list without that day falls through to the same
    // default as no list.
    for (const WorkingHour& h : *hours)
        if (h.weekDay == todayWeekDay) return h.startTime + QStringLiteral(" - ") + h.endTime;
    return fallback;
}

}  // namespace marvo
