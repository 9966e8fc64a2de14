#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace marvo {

// Server timestamps into UTC instants. A text without a zone designator is UTC wall-clock time
// (the server's convention), never the workstation's local time; a text with "Z" or a numeric
// offset is that instant. Extended and basic ISO 8601 forms, a date alone (midnight), "T", "t"
// or a blank before the time, fractions down to microseconds (kept to the millisecond: the
// resolution of QDateTime).
struct SyncTimestampParser {
    // Nothing for an absent, empty or unparsable text. Never throws.
    static std::optional<QDateTime> parseUtc(const std::optional<QString>& text);
};

}  // namespace marvo
