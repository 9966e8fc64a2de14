#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

#include "core/debugging/network_capture.h"
#include "core/debugging/network_debugger_config.h"
#include "core/services/logging/network_log_sink.h"

namespace marvo {

class FileLogWorker;
class NetworkFileRecorder;

// The capture of HTTP and websocket traffic: sanitised records kept in a bounded history for the
// inspector and handed to the file recorder. Observation only: it never changes traffic.
// Lives on the UI thread.
class NetworkLogService : public NetworkCapture, public NetworkInspectionRepository {
public:
    explicit NetworkLogService(NetworkFileRecorder& recorder, NetworkDebuggerConfig config = {});
    ~NetworkLogService() override;

    [[nodiscard]] QString sessionId() const override { return _sessionId; }
    std::shared_ptr<NetworkLogCall> begin(const QByteArray& method, const QUrl& uri, const HeaderList& headers,
                                          const CaptureBody& body, std::optional<QString> requestId,
                                          int attempt) override;
    void finish(const std::shared_ptr<NetworkLogCall>& call, std::optional<int> status,
                const std::optional<HeaderList>& headers, const CaptureBody& body,
                const std::optional<CapturedError>& error) override;
    void webSocketEvent(const QString& event, const CaptureBody& body, std::optional<int> closeCode,
                        const QString& connectionId, qint64 connectionElapsedMicros,
                        const std::optional<CapturedError>& error, int sequence, const QUrl& uri) override;
    void countFiltered() override;

    [[nodiscard]] std::vector<nlohmann::ordered_json> requests() const override;
    [[nodiscard]] Stream<std::monostate> changes() const override { return _changes; }
    void clearRequests() override;
    void resetSession();

    [[nodiscard]] qint64 droppedCount() const override { return _droppedCount; }
    [[nodiscard]] qint64 evictedCount() const override { return _evictedCount; }
    [[nodiscard]] qint64 filteredCount() const override { return _filteredCount; }
    [[nodiscard]] int activeCount() const { return _activeCount; }
    [[nodiscard]] qint64 historyTotalBytes() const { return _totalBytes; }
    [[nodiscard]] const NetworkDebuggerConfig& config() const { return _config; }
    [[nodiscard]] NetworkFileRecorder& recorder() const { return _recorder; }

    // The record field `day`: the local calendar date of an instant.
    [[nodiscard]] static QString day(const QDateTime& instant);
    // UTC ISO-8601 with a trailing Z and milliseconds.
    [[nodiscard]] static QString timestamp(const QDateTime& instant);

private:
    struct Entry {
        nlohmann::ordered_json record;
        qint64 size = 0;
    };
    void remember(nlohmann::ordered_json record);
    void enforceLimits();
    void notify();

    NetworkFileRecorder& _recorder;
    NetworkDebuggerConfig _config;
    QString _sessionId;
    std::deque<Entry> _history;
    qint64 _totalBytes = 0;
    int _generation = 0;
    int _activeCount = 0;
    qint64 _droppedCount = 0;
    qint64 _evictedCount = 0;
    qint64 _filteredCount = 0;
    Stream<std::monostate> _changes;
    Subscription _recorderChanges;
    std::shared_ptr<bool> _notifyPending = std::make_shared<bool>(false);
};

// The process's capture, as start-up composes it. The logger holds it (`Log::network`) through
// its sink interface.
class NetworkDebugger : public NetworkLogService, public NetworkLogSink {
public:
    using NetworkLogService::NetworkLogService;
    // Starts the file recorder; completes when it is ready or unavailable.
    QCoro::Task<> start() override;

    // Lets `Log::initializeNetwork` make the process's capture: a FileLogWorker over the folder
    // and a NetworkDebugger over it. Start-up calls this first.
    static void installInLog();
    // The process's capture and its log files; null before `Log::initializeNetwork`.
    [[nodiscard]] static NetworkDebugger* process();
    [[nodiscard]] static FileLogWorker* processFiles();
};

}  // namespace marvo
