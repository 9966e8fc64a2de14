#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "core/async/completer.h"
#include "core/debugging/network_file_recorder.h"
#include "core/debugging/network_log_store.h"
#include "core/utils/ordered_json.h"

class QThread;
class QTimer;

namespace marvo {

class NetworkLogWorkerSide;

// Raised by FileLogWorker::exportArchive with the texts the diagnostic export reports.
class NetworkLogExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The main-thread side of the network log files: queues records, sends them in batches to the
// store on its own worker thread (the UI loop never waits for the disk) and keeps the counters
// and status the inspector shows. One per capture folder and process; the folder's lock file
// keeps a second process out.
class FileLogWorker : public QObject, public NetworkFileRecorder {
    Q_OBJECT
public:
    static constexpr qint64 queueBudgetBytes = 1024 * 1024;
    static constexpr qint64 batchBytes = 65536;

    explicit FileLogWorker(QString folder, NetworkLogLimits limits = {}, QObject* parent = nullptr);
    ~FileLogWorker() override;

    QCoro::Task<> start() override;
    void add(nlohmann::ordered_json record) override;
    // true when every queued record reached the worker within 2 s.
    QCoro::Task<bool> flush();
    // Builds the diagnostic archive on the worker; throws NetworkLogExportError.
    QCoro::Task<> exportArchive(QString archivePath, QString password, std::optional<QString> appLogFolder,
                                qint64 captureDroppedCount, ArchiveFiles extraFiles);

    [[nodiscard]] QString status() const override { return _status; }
    [[nodiscard]] qint64 droppedCount() const override { return _droppedCount; }
    [[nodiscard]] Stream<std::monostate> changes() const override { return _changes; }
    [[nodiscard]] const std::deque<nlohmann::ordered_json>& queued() const { return _queue; }

    // Estimated encoded size of a value, without encoding it.
    [[nodiscard]] static qint64 estimatedSize(const nlohmann::ordered_json& value);

private:
    friend class NetworkLogWorkerSide;
    void dispatch();
    void setStatus(const QString& status);
    // Coalesced to one notice per pass of the event loop, and only while somebody listens.
    void notifyChanged();
    void onReady();
    void onWritten(qint64 notStored, const QString& status);
    void onReply(int requestId, bool ok);
    void onLost();
    void stopThread();
    // Every worker's thread still running stops (the application going: see start()).
    static void stopEveryThread();

    QString _folder;
    NetworkLogLimits _limits;
    std::deque<nlohmann::ordered_json> _queue;
    qint64 _queueBytes = 0;
    qint64 _inFlightCount = 0;
    qint64 _droppedCount = 0;
    QString _status = QStringLiteral("starting");
    QThread* _thread = nullptr;
    QPointer<NetworkLogWorkerSide> _port;  // set while the worker is ready
    QTimer* _dispatchTimer = nullptr;
    int _exportCounter = 0;
    std::map<int, Completer<bool>> _pendingExports;
    std::optional<Completer<bool>> _started;  // the wait for the worker's first answer
    Completer<> _startDone;
    bool _startCalled = false;
    bool _registered = false;
    Stream<std::monostate> _changes;
    std::shared_ptr<bool> _notifyPending = std::make_shared<bool>(false);
};

}  // namespace marvo
