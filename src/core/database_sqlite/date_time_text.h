#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace marvo {

// The stored text form of date-times in every table:
//   UTC instant:  2024-03-05T14:07:09.120Z
//   local time:   2024-03-05T19:07:09.120 +05:00
// Throws DbException for a local time whose offset has a seconds part (not representable).
[[nodiscard]] QString dateTimeToSql(const QDateTime& value);
// Text with an offset comes back as that instant in local time; text without one is read as UTC.
// Nothing when the text is not a date-time.
[[nodiscard]] std::optional<QDateTime> dateTimeFromSql(const QString& text);

}  // namespace marvo
