/*
 * Defines the two sides of the traffic capture: NetworkCapture, which interceptors write to, and
 * NetworkInspectionRepository, which the inspector reads. A writer calls begin, keeps the returned
 * NetworkLogCall and hands that same object to finish; the call carries what finish needs to
 * complete the record. Websocket events are single calls with no handle.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "core/utils/ordered_json.h"

namespace marvo {

using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

// One captured HTTP attempt, from begin to finish.
struct NetworkLogCall {
    // The history generation at begin; once the history is cleared the numbers differ and the
    // finished call no longer updates it.
    int generation = 0;
    // The request record as begin built it; finish copies it and adds the answer's fields.
    nlohmann::ordered_json record;
    QElapsedTimer stopwatch;
    qint64 elapsedMicros = 0;
    // Set together with finished when the call came in over the active limit and was not recorded.
    bool skipped = false;
    bool finished = false;
};

// The error of a captured call or event, described safely.
struct CapturedError {
    QString type;  // run-time type name
    QString text;  // NetworkLogSanitizer::safeError of the error
    bool cancelled = false;
};

// What the interceptors feed: HTTP attempts and websocket events.
class NetworkCapture {
public:
    virtual ~NetworkCapture() = default;
    [[nodiscard]] virtual QString sessionId() const = 0;
    virtual std::shared_ptr<NetworkLogCall> begin(const QByteArray& method, const QUrl& uri, const HeaderList& headers,
                                                  const CaptureBody& body, std::optional<QString> requestId,
                                                  int attempt) = 0;
    // NetworkLogService lets this take effect once per call: a null or already finished call is
    // ignored.
    virtual void finish(const std::shared_ptr<NetworkLogCall>& call, std::optional<int> status,
                        const std::optional<HeaderList>& headers, const CaptureBody& body,
                        const std::optional<CapturedError>& error) = 0;
    virtual void webSocketEvent(const QString& event, const CaptureBody& body, std::optional<int> closeCode,
                                const QString& connectionId, qint64 connectionElapsedMicros,
                                const std::optional<CapturedError>& error, int sequence, const QUrl& uri) = 0;
    virtual void countFiltered() = 0;
};

// What the network inspector reads.
class NetworkInspectionRepository {
public:
    virtual ~NetworkInspectionRepository() = default;
    [[nodiscard]] virtual std::vector<nlohmann::ordered_json> requests() const = 0;
    [[nodiscard]] virtual Stream<std::monostate> changes() const = 0;
    virtual void clearRequests() = 0;
    [[nodiscard]] virtual qint64 droppedCount() const = 0;
    [[nodiscard]] virtual qint64 evictedCount() const = 0;
    [[nodiscard]] virtual qint64 filteredCount() const = 0;
};

}  // namespace marvo
