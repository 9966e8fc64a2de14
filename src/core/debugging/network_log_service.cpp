/*
 * Keeps the traffic history in memory and passes records on to the file recorder. begin adds a
 * request record and finish replaces it in the history with the completed one, while the recorder
 * is normally given both; websocket events are folded into one history entry per connection but go
 * to the recorder singly. _totalBytes must equal the sum of the entry sizes, so code that changes
 * an entry adjusts both. Limits are enforced before notify, so listeners are told after trimming.
 * The state has no lock, so calls belong on one thread.
 */
#include "core/debugging/network_log_service.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/debugging/file_log_worker.h"
#include "core/debugging/network_file_recorder.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

using Json = nlohmann::ordered_json;

std::string text(const QString& s) { return s.toStdString(); }
std::string newId() { return text(IdGenerator::instance().newId()); }
qint64 sizeOf(const Json& record) { return static_cast<qint64>(NetworkLogSanitizer::encode(record).size()); }

bool isMessageEvent(const std::string& event) { return event == "sent" || event == "received"; }


}  // namespace

NetworkLogService::NetworkLogService(NetworkFileRecorder& recorder, NetworkDebuggerConfig config)
    : _recorder(recorder), _config(config), _sessionId(IdGenerator::instance().newId()) {
    // Recorder changes are passed on as the service's own, so a listener needs just one stream.
    _recorderChanges = _recorder.changes().listen([this](const std::monostate&) { notify(); });
}

NetworkLogService::~NetworkLogService() = default;

// Local date, while timestamp() is UTC: at UTC+2 an instant of 23:30 UTC on the 1st has the 2nd as
// its day.
QString NetworkLogService::day(const QDateTime& instant) {
    return instant.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString NetworkLogService::timestamp(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

std::shared_ptr<NetworkLogCall> NetworkLogService::begin(const QByteArray& method, const QUrl& uri,
                                                         const HeaderList& headers, const CaptureBody& body,
                                                         std::optional<QString> requestId, int attempt) {
    auto call = std::make_shared<NetworkLogCall>();
    if (_activeCount >= _config.activeLimit) {
        // Over the limit the caller still gets a call object, but one marked finished, so finish()
        // returns at once and the active count is not lowered for a call it did not include.
        ++_droppedCount;
        call->skipped = true;
        call->finished = true;
        return call;
    }
    const QDateTime now = Clock::instance().nowUtc();
    Json record = Json::object();
    record["schemaVersion"] = 2;
    record["eventId"] = newId();
    record["sessionId"] = text(_sessionId);
    record["requestId"] = requestId ? text(*requestId) : newId();
    record["attempt"] = attempt;
    record["attemptId"] = newId();
    record["event"] = "request";
    record["transport"] = "http";
    record["startedAt"] = text(timestamp(now));
    record["method"] = method.size() <= 16 ? method.toStdString() : std::string("[omitted]");
    record["url"] = text(NetworkLogSanitizer::url(uri));
    record["requestHeaders"] = NetworkLogSanitizer::headers(headers);
    record["requestBody"] = NetworkLogSanitizer::snapshot(body);
    call->stopwatch.start();
    call->generation = _generation;
    call->record = record;
    ++_activeCount;
    remember(record);
    // The day is added after the history took its copy; it is there for the recorder's side, since
    // NetworkLogStore files records by it.
    record["day"] = text(day(now));
    _recorder.add(std::move(record));
    return call;
}

void NetworkLogService::finish(const std::shared_ptr<NetworkLogCall>& call, std::optional<int> status,
                               const std::optional<HeaderList>& headers, const CaptureBody& body,
                               const std::optional<CapturedError>& error) {
    if (!call || call->finished) return;
    call->finished = true;
    call->elapsedMicros = call->stopwatch.nsecsElapsed() / 1000;
    // A call from before resetSession() is dropped here, ahead of the decrement, because the reset
    // already set the active count to zero.
    if (call->record.value("sessionId", std::string()) != text(_sessionId)) return;
    if (_activeCount > 0) --_activeCount;

    const QDateTime now = Clock::instance().nowUtc();
    Json record = call->record;
    record["eventId"] = newId();
    record["event"] = "response";
    const bool failedStatus = status && *status >= 400;
    const bool failed = error.has_value() || failedStatus;
    std::string outcome = "success";
    // An error outranks the status: a failure that carries status 500 has the outcome "error",
    // while a plain answer with 500 has "httpError". A cancelled call still counts as failed.
    if (error) outcome = error->cancelled ? "cancelled" : "error";
    else if (failedStatus) outcome = "httpError";
    record["finishedAt"] = text(timestamp(now));
    // The day is that of the finish, so a call running over midnight has its two records filed
    // under different days.
    record["day"] = text(day(now));
    record["status"] = status ? Json(*status) : Json();
    record["durationMicros"] = call->elapsedMicros;
    record["failed"] = failed;
    record["outcome"] = outcome;
    record["responseHeaders"] = NetworkLogSanitizer::headers(headers.value_or(HeaderList{}));
    record["responseBody"] = NetworkLogSanitizer::snapshot(body);
    record["errorType"] = error ? Json(text(error->type)) : Json();
    record["error"] = error ? Json(text(error->text)) : Json();

    // After clearRequests() the generation differs and the call no longer touches the history, but
    // the recorder still gets its record.
    if (call->generation == _generation) {
        for (Entry& entry : _history) {
            if (entry.record.value("transport", std::string()) != "http") continue;
            if (entry.record["requestId"] != record["requestId"] || entry.record["attempt"] != record["attempt"])
                continue;
            _totalBytes -= entry.size;
            entry.size = sizeOf(record);
            _totalBytes += entry.size;
            entry.record = record;
            // May remove entries, this one included, and so invalidate the loop's iterators; the
            // loop has to end right after.
            enforceLimits();
            notify();
            break;
        }
    }
    _recorder.add(std::move(record));
}

void NetworkLogService::webSocketEvent(const QString& event, const CaptureBody& body, std::optional<int> closeCode,
                                       const QString& connectionId, qint64 connectionElapsedMicros,
                                       const std::optional<CapturedError>& error, int sequence, const QUrl& uri) {
    const QDateTime now = Clock::instance().nowUtc();
    const std::string at = text(timestamp(now));
    Json record = Json::object();
    record["transport"] = "websocket";
    record["schemaVersion"] = 2;
    record["eventId"] = newId();
    record["sessionId"] = text(_sessionId);
    record["requestId"] = newId();
    record["connectionId"] = text(connectionId);
    record["sequence"] = sequence;
    record["event"] = text(event);
    record["startedAt"] = at;
    record["finishedAt"] = at;
    record["day"] = text(day(now));
    record["url"] = text(NetworkLogSanitizer::url(uri));
    record["connectionElapsedMicros"] = connectionElapsedMicros;
    record["body"] = NetworkLogSanitizer::snapshot(body);
    record["closeCode"] = closeCode ? Json(*closeCode) : Json();
    // Close codes 1000 (normal) and 1001 (going away) are ordinary endings; another code, or an
    // error, marks the event failed.
    record["failed"] = error.has_value() || (closeCode && *closeCode != 1000 && *closeCode != 1001);
    record["errorType"] = error ? Json(text(error->type)) : Json();
    record["error"] = error ? Json(text(error->text)) : Json();
    remember(record);
    _recorder.add(std::move(record));
}

void NetworkLogService::countFiltered() {
    ++_filteredCount;
    notify();
}

void NetworkLogService::remember(Json record) {
    const qint64 size = sizeOf(record);
    // Stored on the record so that dropping a message later can subtract the same size without
    // encoding it again.
    record["_recordBytes"] = size;
    qint64 accounted = size;
    if (record["transport"] == "websocket") {
        const Json connectionId = record["connectionId"];
        // A connection has one entry: its counts and messages are carried over from the old entry
        // into the new one.
        auto old = std::find_if(_history.begin(), _history.end(), [&](const Entry& e) {
            return e.record["transport"] == "websocket" && e.record["connectionId"] == connectionId;
        });
        Json messages = Json::array();
        qint64 messageBytes = 0;
        qint64 evicted = 0;
        qint64 sent = 0;
        qint64 received = 0;
        Json startedAt = record["startedAt"];
        bool oldFailed = false;
        if (old != _history.end()) {
            const Json& o = old->record;
            messages = o.value("messages", Json::array());
            messageBytes = o.value("_messageBytes", qint64{0});
            evicted = o.value("evictedMessages", qint64{0});
            sent = o.value("sentCount", qint64{0});
            received = o.value("receivedCount", qint64{0});
            startedAt = o["startedAt"];
            oldFailed = o.value("failed", false);
        }
        const std::string event = record["event"].get<std::string>();
        if (isMessageEvent(event)) {
            messages.push_back(record);
            messageBytes += size;
            // At most one message is added per event, so removing one is enough: with a limit of
            // 100 the 101st pushes out the first, and sentCount plus receivedCount still reads
            // 101.
            if (static_cast<int>(messages.size()) > _config.messagesPerConnection) {
                messageBytes -= messages.front().value("_recordBytes", qint64{0});
                messages.erase(messages.begin());
                ++evicted;
                ++_evictedCount;
            }
        }
        if (event == "sent") ++sent;
        if (event == "received") ++received;
        record["startedAt"] = startedAt;
        // Failure sticks: a later successful event does not clear it.
        record["failed"] = oldFailed || record["failed"].get<bool>();
        record["sentCount"] = sent;
        record["receivedCount"] = received;
        record["evictedMessages"] = evicted;
        record["messages"] = std::move(messages);
        record["_messageBytes"] = messageBytes;
        if (old != _history.end()) {
            _totalBytes -= old->size;
            // Erased here and pushed at the back below, a connection with fresh traffic becomes
            // the newest entry and is the last to be evicted.
            _history.erase(old);
        }
        // The last event, the kept messages and a flat 256 bytes: 400 + 600 + 256 counts as 1256.
        accounted = size + messageBytes + 256;
    }
    _history.push_back(Entry{std::move(record), accounted});
    _totalBytes += accounted;
    enforceLimits();
    notify();
}

void NetworkLogService::enforceLimits() {
    // Oldest entries go first; one entry larger than the whole byte budget empties the history,
    // itself included.
    while (!_history.empty() &&
           (static_cast<int>(_history.size()) > _config.historyLimit || _totalBytes > _config.historyBytes)) {
        _totalBytes -= _history.front().size;
        _history.pop_front();
        ++_evictedCount;
    }
    auto messageCount = [this] {
        qint64 n = 0;
        for (const Entry& e : _history)
            if (auto it = e.record.find("messages"); it != e.record.end()) n += static_cast<qint64>(it->size());
        return n;
    };
    qint64 total = messageCount();
    // Messages over the shared limit are taken one at a time from the oldest entry that has some;
    // the entry itself stays, and its size and the total shrink together.
    while (total > _config.messageLimit) {
        auto it = std::find_if(_history.begin(), _history.end(), [](const Entry& e) {
            auto m = e.record.find("messages");
            return m != e.record.end() && !m->empty();
        });
        if (it == _history.end()) break;
        Json& messages = it->record["messages"];
        const qint64 bytes = messages.front().value("_recordBytes", qint64{0});
        messages.erase(messages.begin());
        it->record["_messageBytes"] = it->record.value("_messageBytes", qint64{0}) - bytes;
        it->size -= bytes;
        _totalBytes -= bytes;
        it->record["evictedMessages"] = it->record.value("evictedMessages", qint64{0}) + 1;
        ++_evictedCount;
        --total;
    }
}

std::vector<Json> NetworkLogService::requests() const {
    std::vector<Json> out;
    out.reserve(_history.size());
    for (const Entry& e : _history) out.push_back(e.record);
    return out;
}

void NetworkLogService::clearRequests() {
    // The active count stays as it is, because open calls will still lower it when they finish.
    ++_generation;
    _history.clear();
    _totalBytes = 0;
    notify();
}

void NetworkLogService::resetSession() {
    _sessionId = IdGenerator::instance().newId();
    _activeCount = 0;
    clearRequests();
}

void NetworkLogService::notify() {
    // The flag is shared with the queued closure, which holds copies and not this, so it does not
    // depend on the service still existing when it runs.
    if (!_changes.hasListeners() || *_notifyPending) return;
    *_notifyPending = true;
    // Several changes within one pass of the event loop reach the inspector as one notice.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pending = _notifyPending, changes = _changes] {
            *pending = false;
            // The flag is cleared before listeners run, so a change they cause is queued as a new
            // notice.
            changes.add(std::monostate{});
        },
        Qt::QueuedConnection);
}

QCoro::Task<> NetworkDebugger::start() { co_await recorder().start(); }

void NetworkDebugger::installInLog() {
    // Just registers the factory; the worker and the capture over it are made when Log calls it
    // with a folder.
    Log::setNetworkSinkFactory([](const QString& folder) -> NetworkLogSink* {
        auto* worker = new FileLogWorker(folder);
        return new NetworkDebugger(*worker);
    });
}

// Null when Log has no sink or one of another type.
NetworkDebugger* NetworkDebugger::process() { return dynamic_cast<NetworkDebugger*>(Log::network()); }

FileLogWorker* NetworkDebugger::processFiles() {
    NetworkDebugger* capture = process();
    return capture ? dynamic_cast<FileLogWorker*>(&capture->recorder()) : nullptr;
}

}  // namespace marvo
