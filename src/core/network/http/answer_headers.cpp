#include "core/network/http/answer_headers.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace marvo {

namespace {

std::optional<QByteArray> headerOf(const HttpResponse& response, const char* name) {
    std::optional<QByteArray> found;
    for (const auto& [key, value] : response.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) found = value;
    return found;
}

}  // namespace

std::optional<std::chrono::milliseconds> retryAfterOf(const HttpResponse& response) {
    std::optional<std::chrono::milliseconds> wait;
    // Of repeated headers, the last readable one counts.
    for (const auto& [name, value] : response.headers) {
        if (name.compare("retry-after", Qt::CaseInsensitive) != 0) continue;
        bool whole = false;
        const qint64 seconds = value.trimmed().toLongLong(&whole);
        if (whole && seconds >= 0) wait = std::chrono::milliseconds(seconds * 1000);
    }
    return wait;
}

std::optional<QDateTime> serverDateOf(const HttpResponse& response) {
    const auto value = headerOf(response, "date");
    if (!value) return std::nullopt;
    // "Sun, 06 Nov 1994 08:49:37 GMT": English names whatever the user's language. Date and time
    // are read apart, so the local zone (a daylight-saving gap) never touches a GMT time.
    const QStringList parts = QString::fromLatin1(value->trimmed()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 6 || parts[5] != QStringLiteral("GMT")) return std::nullopt;
    const QLocale c = QLocale::c();
    const QDate date = c.toDate(parts[1] + u' ' + parts[2] + u' ' + parts[3], QStringLiteral("dd MMM yyyy"));
    const QTime time = QTime::fromString(parts[4], QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

}  // namespace marvo
