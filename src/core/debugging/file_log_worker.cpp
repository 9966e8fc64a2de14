/*
 * Moves network log records from the main thread to disk. add queues them, dispatch posts one
 * batch at a time to a NetworkLogWorkerSide on its own thread, and that side writes to the store
 * and posts the outcome back. start claims the folder, launches the thread and waits for the
 * side's first answer; records added before that wait in the queue. Calls cross between the
 * threads through event queues, so the queue, counters and status change on the main thread. A set
 * _port means the side is ready, and an _inFlightCount above zero holds back the next batch.
 */
#include "core/debugging/file_log_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <set>

#include "core/async/clock.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

using Json = nlohmann::ordered_json;

namespace {

// The size each record is charged at against the queue budget, whatever its real size.
constexpr qint64 maxRecordBytes = 24576;
constexpr int backoffMs = 5000;
constexpr int maintainEveryMs = 60'000;

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}
// Absolute paths of the folders claimed by a worker in this process, read and changed under
// folderMutex.
std::set<QString>& foldersWithWorker() {
    static std::set<QString> folders;
    return folders;
}
// The workers whose threads run (touched on the application's thread only).
std::set<FileLogWorker*>& workersRunning() {
    static std::set<FileLogWorker*> workers;
    return workers;
}

// A missing key, or a value other than boolean true, counts as not failed.
bool isFailed(const Json& record) {
    auto it = record.find("failed");
    return it != record.end() && *it == true;
}

}  // namespace

// The disk side: lives on the worker thread, owns the store and the folder's lock, and talks
// to the main side only through queued calls.
class NetworkLogWorkerSide : public QObject {
public:
    NetworkLogWorkerSide(QString folder, NetworkLogLimits limits, QPointer<FileLogWorker> main)
        : _store(std::move(folder), limits), _main(std::move(main)) {}

    ~NetworkLogWorkerSide() override {
        if (_lockFd >= 0) ::close(_lockFd);  // closing releases the lock
    }

    void begin() {
        try {
            QDir().mkpath(_store.root());
            const QByteArray lockPath = (_store.root() + QStringLiteral("/.writer.lock")).toLocal8Bit();
            // The lock belongs to the open descriptor, so it stays open as long as this object
            // lives. LOCK_NB makes a folder held by another process fail at once instead of
            // blocking the thread.
            _lockFd = ::open(lockPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (_lockFd < 0 || ::flock(_lockFd, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("lock not taken");
        } catch (const std::exception&) {
            if (_lockFd >= 0) ::close(_lockFd);
            // Keeps the destructor from closing the same descriptor again.
            _lockFd = -1;
            toMain([](FileLogWorker& m) { m.onLost(); });
            return;
        }
        // The clock must run before maintain, whose failure path reads it to set the backoff.
        _elapsed.start();
        QPointer<NetworkLogWorkerSide> self(this);
        // Posted ahead of maintain, so a long first pass over the folder does not use up the two
        // seconds that start waits for an answer.
        toMain([self](FileLogWorker& m) {
            m._port = self;
            m.onReady();
        });
        maintain();
        _timer = new QTimer(this);
        QObject::connect(_timer, &QTimer::timeout, this, [this] {
            if (!inBackoff()) maintain();
        });
        _timer->start(maintainEveryMs);
    }

    // Gives one outcome for the whole batch. A record the store refuses costs only itself, while
    // an exception starts a backoff in which the following records are counted without touching
    // the disk: if the fourth of ten throws, three were appended and seven are reported as not
    // stored, provided the loop ends within the backoff.
    void write(const std::vector<Json>& batch) {
        qint64 notStored = 0;
        QString status = QStringLiteral("ready");
        for (const Json& record : batch) {
            if (inBackoff()) {
                ++notStored;
                status = QStringLiteral("disk backoff");
                continue;
            }
            try {
                if (!_store.append(record, now())) {
                    ++notStored;
                    status = QStringLiteral("storage budget exhausted");
                }
            } catch (const std::exception&) {
                backOff();
                ++notStored;
                status = QStringLiteral("disk backoff");
            }
        }
        if (!inBackoff()) {
            try {
                _store.flush();
            } catch (const std::exception&) {
                backOff();
                // After a failed flush it is unknown what reached the disk, so the whole batch
                // counts as lost. The assignment replaces the count so far, or refused records
                // would be counted twice.
                notStored = static_cast<qint64>(batch.size());
                status = QStringLiteral("disk backoff");
            }
        }
        // Sent whatever happened above: this answer clears _inFlightCount on the main side, and no
        // further batch leaves until it does.
        toMain([notStored, status](FileLogWorker& m) { m.onWritten(notStored, status); });
    }

    void exportArchive(int id, const QString& archivePath, const QString& password,
                       const std::optional<QString>& appLogFolder, const ArchiveFiles& extraFiles,
                       qint64 workerDropped, qint64 captureDropped, const QString& appLogName) {
        bool ok = true;
        try {
            Json manifest = Json::object();
            manifest["droppedEvents"] = workerDropped + captureDropped;
            manifest["workerDroppedEvents"] = workerDropped;
            manifest["captureDroppedEvents"] = captureDropped;
            _store.exportArchive(archivePath, password, appLogFolder, appLogName, extraFiles, now(), true, manifest);
        } catch (const std::exception&) {
            QFile::remove(archivePath);
            ok = false;
        }
        toMain([id, ok](FileLogWorker& m) { m.onReply(id, ok); });
    }

    NetworkLogStore& store() { return _store; }

private:
    static QDateTime now() { return Clock::instance().nowUtc(); }
    // Zero means no disk failure yet. A failure at 12,000 ms on the clock sets the deadline to
    // 17,000 ms, and batches arriving before then are not written.
    [[nodiscard]] bool inBackoff() const { return _backoffUntilMs > 0 && _elapsed.elapsed() < _backoffUntilMs; }
    void backOff() { _backoffUntilMs = _elapsed.elapsed() + backoffMs; }

    void maintain() {
        try {
            _store.maintain(now());
        } catch (const std::exception&) {
            backOff();
            toMain([](FileLogWorker& m) { m.setStatus(QStringLiteral("disk backoff")); });
        }
    }

    // Runs fn on the thread of the FileLogWorker through its event loop; this side does not touch
    // that object's members from its own thread.
    template <typename F>
    void toMain(F fn) {
        QPointer<FileLogWorker> main = _main;
        if (!main) return;
        QMetaObject::invokeMethod(
            main.data(),
            [main, fn = std::move(fn)] {
                if (main) fn(*main);
            },
            Qt::QueuedConnection);
    }

    NetworkLogStore _store;
    QPointer<FileLogWorker> _main;
    int _lockFd = -1;
    QElapsedTimer _elapsed;
    qint64 _backoffUntilMs = 0;
    QTimer* _timer = nullptr;
};

FileLogWorker::FileLogWorker(QString folder, NetworkLogLimits limits, QObject* parent)
    : QObject(parent), _folder(std::move(folder)), _limits(limits) {}

void FileLogWorker::stopEveryThread() {
    // A copy, because stopThread erases each worker from the set being walked.
    const auto running = workersRunning();
    for (FileLogWorker* worker : running) worker->stopThread();
}

FileLogWorker::~FileLogWorker() {
    stopThread();
    for (auto& [id, pending] : _pendingExports) pending.complete(false);
    // A worker that was refused the folder must not release the claim of the one that holds it.
    // The claim goes after the thread has ended, so a new worker cannot meet the old one still
    // writing.
    if (_registered) {
        std::lock_guard lock(folderMutex());
        foldersWithWorker().erase(QFileInfo(_folder).absoluteFilePath());
    }
}

// May be called repeatedly. Clearing _port first stops new batches, and wait blocks until the task
// under way on the worker thread has ended.
void FileLogWorker::stopThread() {
    _port = nullptr;
    workersRunning().erase(this);
    if (!_thread) return;
    _thread->quit();
    _thread->wait();
    delete _thread;
    _thread = nullptr;
}

QCoro::Task<> FileLogWorker::start() {
    // Later callers wait for the first call to finish instead of launching a second thread.
    if (_startCalled) {
        co_await _startDone.future();
        co_return;
    }
    _startCalled = true;
    const QString absolute = _folder.isEmpty() ? QString() : QFileInfo(_folder).absoluteFilePath();
    // An empty folder is treated like one already claimed: no thread starts, the status says so,
    // and start still completes without throwing.
    bool taken = absolute.isEmpty();
    if (!taken) {
        std::lock_guard lock(folderMutex());
        taken = !foldersWithWorker().insert(absolute).second;
        _registered = !taken;
    }
    if (taken) {
        setStatus(QStringLiteral("worker unavailable"));
        _startDone.complete();
        co_return;
    }

    _thread = new QThread();
    auto* side = new NetworkLogWorkerSide(_folder, _limits, QPointer<FileLogWorker>(this));
    side->moveToThread(_thread);
    // The side has no parent, as moveToThread requires, so the end of the thread is what deletes
    // it and thereby closes the lock file.
    QObject::connect(_thread, &QThread::finished, side, &QObject::deleteLater);
    _thread->start();
    // The process's capture is never disposed (every client's interceptor holds it to the end):
    // the threads still running stop as the application goes, before the program's statics (the
    // store's patterns among them) are destroyed under a prune or a write still under way.
    static const bool stopsWithTheApplication = [] {
        qAddPostRoutine(&FileLogWorker::stopEveryThread);
        return true;
    }();
    (void)stopsWithTheApplication;
    workersRunning().insert(this);
    _started.emplace();
    Completer<bool> started = *_started;
    QMetaObject::invokeMethod(side, [side] { side->begin(); }, Qt::QueuedConnection);
    QTimer::singleShot(2000, this, [started] { started.complete(false); });
    QPointer<FileLogWorker> self(this);
    const bool ready = co_await started.future();
    // The object may have been deleted during the wait, and then no member may be touched.
    if (!self) co_return;
    // The wait may end by timeout while the ready call has still set _port before this point; the
    // thread is then kept.
    if (!ready && !_port) {
        stopThread();
        setStatus(QStringLiteral("worker unavailable"));
    }
    // Sends records that never fill a batch, since add and onWritten dispatch only from 65,536
    // queued bytes upwards.
    _dispatchTimer = new QTimer(this);
    QObject::connect(_dispatchTimer, &QTimer::timeout, this, [this] { dispatch(); });
    _dispatchTimer->start(1000);
    _startDone.complete();
}

void FileLogWorker::onReady() {
    setStatus(QStringLiteral("ready"));
    if (_started) _started->complete(true);
}

void FileLogWorker::onWritten(qint64 notStored, const QString& status) {
    // Must be cleared before dispatch, which does nothing while a batch is in flight.
    _inFlightCount = 0;
    _droppedCount += notStored;
    setStatus(status);
    if (_queueBytes >= batchBytes) dispatch();
}

void FileLogWorker::onReply(int requestId, bool ok) {
    // The id can be gone: an export that timed out has erased its entry, and its late answer is
    // ignored.
    if (auto it = _pendingExports.find(requestId); it != _pendingExports.end()) it->second.complete(ok);
}

void FileLogWorker::onLost() {
    _droppedCount += _inFlightCount + static_cast<qint64>(_queue.size());
    _queue.clear();
    _queueBytes = 0;
    _inFlightCount = 0;
    _port = nullptr;
    setStatus(QStringLiteral("worker unavailable"));
    for (auto& [id, pending] : _pendingExports) pending.completeError(NetworkLogExportError("Network log worker unavailable"));
    if (_started) _started->complete(false);
}

// Charges an object 2 for its braces and, per member, the key length plus 4 for quotes, colon and
// comma, so {"a":1} gives 2 + 1 + 2 + 1 + 2 = 8. Plain values do go through the encoder. add and
// dispatch must get the same figure for a record, or _queueBytes would drift.
qint64 FileLogWorker::estimatedSize(const Json& value) {
    if (value.is_object()) {
        qint64 size = 2;
        for (const auto& [key, item] : value.items())
            size += static_cast<qint64>(key.size()) + 2 + estimatedSize(item) + 2;
        return size;
    }
    if (value.is_array()) {
        qint64 size = 2;
        for (const Json& item : value) size += estimatedSize(item) + 1;
        return size;
    }
    return static_cast<qint64>(NetworkLogSanitizer::encode(value).size());
}

void FileLogWorker::add(Json record) {
    if (_status == QLatin1String("worker unavailable")) {
        ++_droppedCount;
        notifyChanged();
        return;
    }
    // At 24,576 bytes each, the budget of 1,048,576 holds 42 records, in flight and queued
    // together. One more pushes out the oldest queued record that is not failed; if there is none,
    // the new record itself is dropped, even a failed one.
    if ((_inFlightCount + static_cast<qint64>(_queue.size()) + 1) * maxRecordBytes > queueBudgetBytes) {
        // Failed records are what support needs most: they are the last to go.
        auto victim = std::find_if(_queue.begin(), _queue.end(), [](const Json& r) { return !isFailed(r); });
        ++_droppedCount;
        if (victim == _queue.end()) {
            notifyChanged();
            return;
        }
        // Taken off before the erase, which invalidates victim.
        _queueBytes -= estimatedSize(*victim);
        _queue.erase(victim);
    }
    _queueBytes += estimatedSize(record);
    _queue.push_back(std::move(record));
    if (_queueBytes >= batchBytes) dispatch();
}

void FileLogWorker::dispatch() {
    if (!_port || _inFlightCount > 0 || _queue.empty()) return;
    std::vector<Json> batch;
    qint64 bytes = 0;
    // The record that crosses the limit still goes along: of records of 30,000 bytes, three leave
    // together, as 60,000 is below 65,536 and 90,000 is not.
    while (!_queue.empty() && (batch.empty() || bytes < batchBytes)) {
        const qint64 size = estimatedSize(_queue.front());
        bytes += size;
        _queueBytes -= size;
        batch.push_back(std::move(_queue.front()));
        _queue.pop_front();
    }
    _inFlightCount = static_cast<qint64>(batch.size());
    NetworkLogWorkerSide* side = _port.data();
    QMetaObject::invokeMethod(side, [side, batch = std::move(batch)] { side->write(batch); }, Qt::QueuedConnection);
}

QCoro::Task<bool> FileLogWorker::flush() {
    QPointer<FileLogWorker> self(this);
    QElapsedTimer timer;
    timer.start();
    // The queue empties as soon as a batch is posted, so the in-flight count is tested too. The
    // result true means the worker has answered for the records, not that each one was stored.
    while (!_queue.empty() || _inFlightCount > 0) {
        dispatch();
        if (timer.elapsed() >= 2000 || !_port) co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (!self) co_return false;
    }
    co_return true;
}

QCoro::Task<> FileLogWorker::exportArchive(QString archivePath, QString password, std::optional<QString> appLogFolder,
                                           qint64 captureDroppedCount, ArchiveFiles extraFiles) {
    QPointer<FileLogWorker> self(this);
    const bool flushed = co_await flush();
    if (!self) throw NetworkLogExportError("Network log worker unavailable");
    if (!flushed) throw NetworkLogExportError("Network log flush timed out");
    // Losing the worker clears the queue, which flush reports as true, so the port needs its own
    // check.
    if (!_port) throw NetworkLogExportError("Network log worker unavailable");
    const int id = ++_exportCounter;
    Completer<bool> reply;
    _pendingExports.emplace(id, reply);
    NetworkLogWorkerSide* side = _port.data();
    // Read after the flush, so that losses reported during it reach the manifest.
    const qint64 workerDropped = _droppedCount;
    QMetaObject::invokeMethod(
        side,
        [side, id, archivePath, password, appLogFolder, extraFiles, workerDropped, captureDroppedCount] {
            side->exportArchive(id, archivePath, password, appLogFolder, extraFiles, workerDropped,
                                captureDroppedCount, QStringLiteral("marvo_logs"));
        },
        Qt::QueuedConnection);
    // Without an answer in ten minutes the wait ends with false, which becomes the export failure
    // below.
    QTimer::singleShot(std::chrono::seconds(600), this, [reply] { reply.complete(false); });
    bool ok = false;
    std::exception_ptr failure;
    try {
        ok = co_await reply.future();
    } catch (...) {
        failure = std::current_exception();
    }
    // The destructor completes waiting exports with false, so this coroutine can resume when the
    // object is gone.
    if (self) _pendingExports.erase(id);
    if (failure) std::rethrow_exception(failure);
    if (!ok) throw NetworkLogExportError("Network log export failed");
}

void FileLogWorker::setStatus(const QString& status) {
    if (status == _status) return;
    _status = status;
    notifyChanged();
}

void FileLogWorker::notifyChanged() {
    if (!_changes.hasListeners() || *_notifyPending) return;
    *_notifyPending = true;
    // The flag stays set from posting to delivery, so ten changes in between give one notice. It
    // is cleared before listeners run, which lets a change they cause post a new one.
    QMetaObject::invokeMethod(
        this,
        [pending = _notifyPending, changes = _changes] {
            *pending = false;
            changes.add(std::monostate{});
        },
        Qt::QueuedConnection);
}

}  // namespace marvo
