#pragma once

#include <QString>
#include <QStringList>

#include "core/utils/ordered_json.h"

#include <optional>
#include <vector>

namespace network_debugger {

using Record = nlohmann::ordered_json;

// The inspector's choices, with their initial values.
struct NetworkFilter {
    QString kind = QStringLiteral("All");            // All, HTTP, Socket, Errors
    QString method = QStringLiteral("Any method");   // or GET, POST, ...
    QString status = QStringLiteral("Any status");   // or 2xx ... 5xx
    QString search;
    QString sort = QStringLiteral("Started");        // Started, Name, Status, Time
    bool reversed = false;
};

[[nodiscard]] const QStringList& kindChoices();
[[nodiscard]] const QStringList& methodChoices();
[[nodiscard]] const QStringList& statusChoices();
[[nodiscard]] const QStringList& sortChoices();

// A record's field as text: texts as they are, an absent field or null as the empty text, other
// values as JSON.
[[nodiscard]] QString fieldText(const Record& record, const char* key);
[[nodiscard]] bool isWebSocket(const Record& record);
// "connectionId", else "attemptId", else "requestId", as text.
[[nodiscard]] QString recordKey(const Record& record);
// "startedAt" in microseconds since the epoch; 0 when absent or unreadable.
[[nodiscard]] qint64 rowStart(const Record& record);
[[nodiscard]] bool passes(const Record& record, const NetworkFilter& filter);
// The records that pass the filter, sorted by its choice.
[[nodiscard]] std::vector<Record> visibleRecords(const std::vector<Record>& records, const NetworkFilter& filter);

// The waterfall's time range over all records: smallest start, largest start plus duration.
struct TimeRange {
    qint64 start = 0;
    qint64 end = 1;
};
[[nodiscard]] TimeRange timeRange(const std::vector<Record>& records);
struct WaterfallBar {
    double x = 0;
    double width = 2;
};
[[nodiscard]] WaterfallBar waterfallBar(const Record& record, const TimeRange& range, double cellWidth);

// The list row's texts.
[[nodiscard]] QString rowName(const Record& record);
[[nodiscard]] QString rowMethod(const Record& record);
[[nodiscard]] QString rowStatus(const Record& record);
[[nodiscard]] QString millis(const Record& record, const char* key);  // "12.3 ms", "—" when absent
[[nodiscard]] bool isFailed(const Record& record);

// A body object ({"value", "truncated"}) of a record: its value, a text decoded as JSON when it is
// JSON; none when the object or its value is absent.
[[nodiscard]] std::optional<Record> decodedBody(const Record& record, const char* key);
// "(empty)" for no body, a text unchanged, anything else as JSON indented by two spaces.
[[nodiscard]] QString bodyText(const std::optional<Record>& body);
[[nodiscard]] bool isBodyTruncated(const Record& record, const char* key);
// A JSON value as one line of JSON (texts quoted).
[[nodiscard]] QString jsonLine(const Record& value);

// The status entry of the details' "General" section.
[[nodiscard]] QString generalStatus(const Record& record);

}  // namespace network_debugger
