#include "core/database_sqlite/date_time_text.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "core/database_sqlite/db_exception.h"

namespace marvo {

namespace {

QString offsetText(int seconds) {
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int abs = std::abs(seconds);
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(abs / 3600, 2, 10, QLatin1Char('0'))
        .arg((abs % 3600) / 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString dateTimeToSql(const QDateTime& value) {
    static const QString pattern = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    if (value.timeSpec() == Qt::UTC) return value.toString(pattern) + u'Z';
    const int offset = value.offsetFromUtc();
    if (offset % 60 != 0) {
        throw DbException(QStringLiteral("date-time to SQL"),
                          QStringLiteral("Cannot be mapped to SQL: Invalid UTC offset ") + QString::number(offset) +
                              QStringLiteral("s"));
    }
    return value.toString(pattern) + u' ' + offsetText(offset);
}

std::optional<QDateTime> dateTimeFromSql(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?\s*(?:(Z)|([+-])(\d{2})(?::?(\d{2}))?)?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QString fraction = m.captured(7);
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, u'0').toInt();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    if (!m.captured(9).isEmpty()) {
        int offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        if (m.captured(9) == QStringLiteral("-")) offset = -offset;
        const QDateTime instant(date, time, Qt::OffsetFromUTC, offset);
        return instant.toLocalTime();
    }
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace marvo
