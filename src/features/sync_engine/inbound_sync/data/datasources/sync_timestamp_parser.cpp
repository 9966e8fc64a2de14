/*
 * Matches a timestamp against one pattern, checks date and time through Qt's own types and shifts
 * a numeric offset to UTC.
 */
#include "features/sync_engine/inbound_sync/data/datasources/sync_timestamp_parser.h"

#include <QRegularExpression>

namespace marvo {

std::optional<QDateTime> SyncTimestampParser::parseUtc(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    // date, then optionally: separator, hours, optional minutes, seconds and fraction, then zone
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    // For 20240305 the year group first takes six digits, then gives two back so that month and
    // day match: 2024, 03, 05.
    const auto m = pattern.match(text->trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    int ms = 0;
    // Padded, then cut to three digits: "5" becomes 500 ms, "123456" becomes 123 without rounding.
    if (m.hasCaptured(7)) ms = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    const QTime time(m.hasCaptured(4) ? m.captured(4).toInt() : 0, m.hasCaptured(5) ? m.captured(5).toInt() : 0,
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
    // Hour 24 and second 60 match the pattern but are refused here.
    if (!time.isValid()) return std::nullopt;
    QDateTime utc(date, time, Qt::UTC);
    if (m.hasCaptured(9)) {
        const int minutes = m.captured(10).toInt() * 60 + (m.hasCaptured(11) ? m.captured(11).toInt() : 0);
        const int sign = m.captured(9) == QStringLiteral("-") ? -1 : 1;
        // 10:15+05:00 is 05:15 UTC: the wall clock minus the offset.
        utc = utc.addSecs(-sign * qint64{minutes} * 60);
    }
    return utc;
}

}  // namespace marvo
