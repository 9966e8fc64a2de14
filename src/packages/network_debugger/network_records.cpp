/*
 * Turns captured records, held as ordered JSON objects, into what a list and a details view show:
 * filtered and sorted rows, row texts, waterfall bars and body texts. Field reads go through one
 * lookup that treats an absent field and a JSON null alike, so a missing value ends in a fallback
 * and not in an exception. A list is made by filtering and sorting with visibleRecords; timeRange
 * then gives the scale against which waterfallBar places each row. The functions keep no state
 * apart from the constant choice lists, whose exact words the filter and the sort compare against.
 */
#include "packages/network_debugger/network_records.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace network_debugger {

namespace {

// The pointer aims into the record, so it is valid only while that record lives unchanged. A value
// that is not an object has no fields and gives nullptr too.
const Record* find(const Record& record, const char* key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return nullptr;
    return &*it;
}

QString dumped(const Record& value) { return QString::fromStdString(value.dump()); }

// Fractions are cut toward zero, so 200.9 reads as 200. A number held as text does not count as a
// number and gives no value.
std::optional<qint64> integer(const Record& record, const char* key) {
    const Record* v = find(record, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->is_number_float() ? static_cast<qint64>(v->get<double>()) : v->get<qint64>();
}

// -1, 0, 1: numbers as numbers, anything else by its text form.
int compareField(const Record& a, const Record& b, const char* key) {
    const Record* x = find(a, key);
    const Record* y = find(b, key);
    // Numbers must not be compared as text: "1000" would sort before "900".
    if (x && y && x->is_number() && y->is_number()) {
        const double l = x->get<double>();
        const double r = y->get<double>();
        return l < r ? -1 : (l > r ? 1 : 0);
    }
    // An absent field is the empty text here, so a record without a status sorts before one with
    // status 200.
    const QString l = fieldText(a, key);
    const QString r = fieldText(b, key);
    return l < r ? -1 : (l > r ? 1 : 0);
}

// Maps the sort choice to the field it compares. "Started" has no case of its own and shares the
// fallback with unknown names.
const char* sortField(const QString& sort) {
    if (sort == QLatin1String("Name")) return "url";
    if (sort == QLatin1String("Status")) return "status";
    if (sort == QLatin1String("Time")) return "durationMicros";
    return "startedAt";
}

}  // namespace

// The first entry equals the initial value in NetworkFilter. passes compares the other words
// literally, so a renamed choice must change there as well.
const QStringList& kindChoices() {
    static const QStringList choices{QStringLiteral("All"), QStringLiteral("HTTP"), QStringLiteral("Socket"),
                                     QStringLiteral("Errors")};
    return choices;
}

const QStringList& methodChoices() {
    static const QStringList choices{QStringLiteral("Any method"), QStringLiteral("GET"),    QStringLiteral("POST"),
                                     QStringLiteral("PUT"),        QStringLiteral("PATCH"),  QStringLiteral("DELETE"),
                                     QStringLiteral("HEAD"),       QStringLiteral("OPTIONS")};
    return choices;
}

// An entry other than the first must be the hundreds digit followed by "xx", because passes builds
// that form from the status.
const QStringList& statusChoices() {
    static const QStringList choices{QStringLiteral("Any status"), QStringLiteral("2xx"), QStringLiteral("3xx"),
                                     QStringLiteral("4xx"), QStringLiteral("5xx")};
    return choices;
}

const QStringList& sortChoices() {
    static const QStringList choices{QStringLiteral("Started"), QStringLiteral("Name"), QStringLiteral("Status"),
                                     QStringLiteral("Time")};
    return choices;
}

QString fieldText(const Record& record, const char* key) {
    const Record* v = find(record, key);
    if (!v) return {};
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    return dumped(*v);
}

bool isWebSocket(const Record& record) { return fieldText(record, "transport") == QLatin1String("websocket"); }

// Only the boolean true counts; a number 1 or a text "true" does not.
bool isFailed(const Record& record) {
    const Record* v = find(record, "failed");
    return v && v->is_boolean() && v->get<bool>();
}

// Records with the same connectionId share one key, even when their request ids differ.
QString recordKey(const Record& record) {
    for (const char* key : {"connectionId", "attemptId", "requestId"})
        if (find(record, key)) return fieldText(record, key);
    return {};
}

qint64 rowStart(const Record& record) {
    const QString text = fieldText(record, "startedAt");
    if (text.isEmpty()) return 0;
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) return 0;
    // The parsed time has millisecond precision; the factor brings it to the unit of
    // durationMicros, so both can be added.
    return at.toMSecsSinceEpoch() * 1000;
}

// The conditions are joined by "and": the first that does not hold rejects the record. The initial
// filter values let every record through.
bool passes(const Record& record, const NetworkFilter& filter) {
    if (filter.kind == QLatin1String("HTTP") && isWebSocket(record)) return false;
    if (filter.kind == QLatin1String("Socket") && !isWebSocket(record)) return false;
    if (filter.kind == QLatin1String("Errors") && !isFailed(record)) return false;
    if (filter.status != QLatin1String("Any status")) {
        const auto status = integer(record, "status");
        // Integer division leaves the hundreds: 404 / 100 is 4, which gives "4xx". A record
        // without a numeric status fails every choice but "Any status".
        if (!status || QString::number(*status / 100) + QStringLiteral("xx") != filter.status) return false;
    }
    if (filter.method != QLatin1String("Any method") && fieldText(record, "method") != filter.method) return false;
    if (!filter.search.isEmpty()) {
        // The fields are joined by spaces in this order, so a search can span neighbours: "get
        // 404" finds a GET that ended with 404. Both sides are lowercased, which makes the search
        // ignore case.
        const QString haystack = QStringList{fieldText(record, "url"), fieldText(record, "method"),
                                             fieldText(record, "status"), fieldText(record, "requestId"),
                                             fieldText(record, "event")}
                                     .join(QLatin1Char(' '))
                                     .toLower();
        if (!haystack.contains(filter.search.toLower())) return false;
    }
    return true;
}

std::vector<Record> visibleRecords(const std::vector<Record>& records, const NetworkFilter& filter) {
    std::vector<Record> out;
    for (const auto& r : records)
        if (passes(r, filter)) out.push_back(r);
    const char* key = sortField(filter.sort);
    // Reversing swaps the comparison and does not flip the finished list. With the stable sort,
    // records with equal fields therefore keep their incoming order in both directions.
    std::stable_sort(out.begin(), out.end(), [&](const Record& a, const Record& b) {
        const int c = compareField(a, b, key);
        return filter.reversed ? c > 0 : c < 0;
    });
    return out;
}

TimeRange timeRange(const std::vector<Record>& records) {
    // The default range 0 to 1 has a nonzero span and can be passed to waterfallBar as it is.
    if (records.empty()) return {};
    TimeRange range{rowStart(records.front()), 0};
    for (const auto& r : records) {
        const qint64 start = rowStart(r);
        range.start = std::min(range.start, start);
        // A record without a duration ends where it starts. Starts 1000 and 3000 with durations
        // 500 and 200 give the range 1000 to 3200.
        range.end = std::max(range.end, start + integer(r, "durationMicros").value_or(0));
    }
    return range;
}

WaterfallBar waterfallBar(const Record& record, const TimeRange& range, double cellWidth) {
    // The span is at least 1, so a range whose start equals its end does not divide by zero.
    const double span = std::max<double>(1, static_cast<double>(range.end - range.start));
    // The left edge stops 2 short of the cell's right edge, which leaves room for the smallest
    // bar. In a cell of 100, a record starting at the end of the range gets x = 98, not 100.
    const double x = std::clamp(static_cast<double>(rowStart(record) - range.start) / span * cellWidth, 0.0,
                                std::max(0.0, cellWidth - 2));
    const double duration = static_cast<double>(integer(record, "durationMicros").value_or(0));
    // Even a zero duration stays visible as a bar of 2, and a long one is cut at the cell's edge.
    // With the range 0 to 1000 and a cell of 100, start 250 and duration 500 give x = 25 and width
    // = 50.
    const double width = std::clamp(duration / span * cellWidth, 2.0, std::max(2.0, cellWidth - x));
    return {x, width};
}

QString rowName(const Record& record) {
    const QString url = fieldText(record, "url");
    QString name = url;
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid()) {
        // Empty parts are skipped, so a trailing slash does not blank the name: "/api/users/"
        // gives "users". The query is not part of the path. A URL without path segments, or one
        // that does not parse, is shown whole.
        const QStringList segments = parsed.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!segments.isEmpty()) name = segments.last();
    }
    if (isWebSocket(record)) return fieldText(record, "event") + QStringLiteral(" · ") + name;
    return name;
}

QString rowMethod(const Record& record) {
    return isWebSocket(record) ? QStringLiteral("WS") : fieldText(record, "method");
}

QString rowStatus(const Record& record) {
    if (isWebSocket(record)) return fieldText(record, "event");
    // This test precedes the status, so a record that already has a status still reads "Pending"
    // until it has a finish time. generalStatus tests in the opposite order and shows the status
    // at once.
    if (!find(record, "finishedAt")) return QStringLiteral("Pending");
    if (find(record, "status")) return fieldText(record, "status");
    // Tested before isFailed, so a cancelled record that is also marked as failed reads
    // "Cancelled".
    if (fieldText(record, "outcome") == QLatin1String("cancelled")) return QStringLiteral("Cancelled");
    if (isFailed(record)) return QStringLiteral("Failed");
    return QStringLiteral("—");
}

QString millis(const Record& record, const char* key) {
    const Record* v = find(record, key);
    if (!v || !v->is_number()) return QStringLiteral("—");
    // The field holds microseconds: 12345 becomes "12.3 ms".
    return QString::number(v->get<double>() / 1000.0, 'f', 1) + QStringLiteral(" ms");
}

std::optional<Record> decodedBody(const Record& record, const char* key) {
    const Record* body = find(record, key);
    if (!body || !body->is_object()) return std::nullopt;
    const Record* value = find(*body, "value");
    if (!value) return std::nullopt;
    if (!value->is_string()) return *value;
    const std::string& text = value->get_ref<const std::string&>();
    // With exceptions turned off, text that is not JSON comes back as a discarded value, and the
    // text itself is returned. "[1,2]" becomes an array, while "hello" stays a text.
    auto parsed = Record::parse(text, nullptr, false);
    if (parsed.is_discarded()) return *value;
    return parsed;
}

QString bodyText(const std::optional<Record>& body) {
    if (!body) return QStringLiteral("(empty)");
    if (body->is_string()) return QString::fromStdString(body->get<std::string>());
    return QString::fromStdString(body->dump(2));
}

bool isBodyTruncated(const Record& record, const char* key) {
    const Record* body = find(record, key);
    if (!body || !body->is_object()) return false;
    const Record* t = find(*body, "truncated");
    return t && t->is_boolean() && t->get<bool>();
}

QString jsonLine(const Record& value) { return dumped(value); }

QString generalStatus(const Record& record) {
    // The status code wins; the words are used only for a record without one.
    if (find(record, "status")) return fieldText(record, "status");
    if (!find(record, "finishedAt")) return QStringLiteral("Pending");
    return isFailed(record) ? QStringLiteral("Failed") : QStringLiteral("Complete");
}

}  // namespace network_debugger
