#include "core/database_sqlite/sql_value_types.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

#include "core/database_sqlite/date_time_text.h"
#include "core/database_sqlite/db_exception.h"
#include "core/services/logging/log.h"

namespace marvo {

QString shortestDoubleText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

namespace {
// The text of a missing time: empty; older builds wrote the offset alone (" +00:00").
bool isMissingTime(const QString& text) {
    static const QRegularExpression offsetAlone(QStringLiteral(R"(^\s*(?:Z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
    return offsetAlone.match(text).hasMatch();
}
}  // namespace

// A missing (invalid) time is stored as an empty text, which a NOT NULL column takes, and reads
// back as missing, as does the offset alone that older builds stored for it.
SqlValue SqlTraits<QDateTime>::bind(const QDateTime& v) { return v.isValid() ? dateTimeToSql(v) : QStringLiteral(""); }

std::optional<QDateTime> SqlTraits<QDateTime>::read(const SqlValue& v, const char*) {
    if (const auto* s = std::get_if<QString>(&v)) return isMissingTime(*s) ? std::optional(QDateTime()) : dateTimeFromSql(*s);
    return std::nullopt;
}

QString SqlTraits<QDateTime>::text(const QDateTime& v) { return v.toString(Qt::ISODateWithMs); }

namespace detail {

void logUnknownStoredValue(const char* column, const QString& stored) {
    const QString message =
        QStringLiteral("Database: unknown stored value '%1' in column %2").arg(stored, QLatin1String(column));
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [message] { Log::w(message); }, Qt::QueuedConnection);
    }
}

void throwUnreadable(const char* column, const QString& stored) {
    throw DbException(QStringLiteral("read column ") + QLatin1String(column),
                      QStringLiteral("Cannot read stored value '%1'").arg(stored));
}

}  // namespace detail
}  // namespace marvo
