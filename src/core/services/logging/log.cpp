/*
 * Brings log entries from any thread to the application's thread, where each goes to the console,
 * a bounded history and the entry stream, and, above debug level, to a file. Entries from other
 * threads wait in a locked queue until a posted call or the next write on the application's thread
 * drains it. The log's state exists from init to shutdown; an entry that arrives outside that span
 * is dropped. The network capture is kept apart from this state, in a slot of its own.
 */
#include "core/services/logging/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>
#include <stdexcept>

#include "core/async/clock.h"
#include "core/services/app_paths.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {
namespace {
const char* levelWord(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "DEBUG";
        case LogLevel::info: return "INFO";
        case LogLevel::warning: return "WARNING";
        case LogLevel::error: return "ERROR";
    }
    return "INFO";
}
const char* consoleColour(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "\033[36m";
        case LogLevel::info: return "\033[32m";
        case LogLevel::warning: return "\033[33m";
        case LogLevel::error: return "\033[31m";
    }
    return "";
}
// The logger's own failures are printed here directly: reporting them through Log would lead back
// into the write that failed.
void debugConsole(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

const QString timestampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
NetworkLogSink* networkSlot = nullptr;
NetworkLogSinkFactory& networkFactory() {
    static NetworkLogSinkFactory factory;
    return factory;
}
}  // namespace

// The error is reduced on the thread that logs it, so an entry waiting in the queue already holds
// the bounded text.
LogError::LogError(const std::exception& error) : _text(NetworkLogSanitizer::safeError(error)) {}
LogError::LogError(const std::exception_ptr& error) : _text(NetworkLogSanitizer::safeError(error)) {}
LogError::LogError(const QString& text) : _text(NetworkLogSanitizer::safeError(text)) {}

void LogViewer::add(LogEntry entry) {
    QString line = QStringLiteral("[Marvo] %1 %2").arg(QString::fromLatin1(levelWord(entry.level)), entry.message);
    if (entry.error) line += QStringLiteral("\nError: ") + *entry.error;
    if (!entry.stackTrace.isEmpty()) line += QStringLiteral("\nStackTrace: ") + entry.stackTrace;
    std::fprintf(stderr, "%s%s\033[0m\n", consoleColour(entry.level), line.toLocal8Bit().constData());
    // Stored before the stream is told, so a listener that reads history() finds the entry there.
    _history.push_back(entry);
    while (_history.size() > capacity) _history.pop_front();
    _entries.add(entry);
}

class Log::Impl {
public:
    explicit Impl(const Clock* fixedClock) : fixedClock(fixedClock) {}

    // The process clock is looked up at every use: a test may swap it after the log was set up.
    [[nodiscard]] const Clock& clock() const { return fixedClock ? *fixedClock : Clock::instance(); }

    // A failure leaves file null and the log goes on with the console and the history alone.
    void setUpFile() {
        try {
            const QString folder = Log::logFolder();
            if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
            // The date is taken once, at init: a process running past midnight stays in the same
            // file, and a second start on the same day appends to it.
            const QString path = folder + QStringLiteral("/marvo_log_") +
                                 clock().nowLocal().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
            auto f = std::make_unique<QFile>(path);
            if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
                throw std::runtime_error(f->errorString().toStdString());
            file = std::move(f);
            cleanOldLogs(folder);
        } catch (const std::exception& e) {
            debugConsole(QStringLiteral("Error setting up file logging: ") + QString::fromUtf8(e.what()));
            file.reset();
        }
    }

    // Looks at each file in the folder whatever its name, so nothing else should be kept there.
    // The first file that cannot be deleted ends the pass; the rest wait for the next init.
    void cleanOldLogs(const QString& folder) {
        const auto now = clock().nowUtc();
        const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& info : entries) {
            // Integer division drops the part of a day: 5 days and 23 hours give 5 and the file
            // stays, 6 full days give 6 and it goes.
            const qint64 ageDays = info.lastModified().toUTC().msecsTo(now) / (24LL * 3600 * 1000);
            if (ageDays <= Log::keepDays) continue;
            if (!QFile::remove(info.absoluteFilePath())) {
                debugConsole(QStringLiteral("Error cleaning old logs: cannot delete ") + info.fileName());
                return;
            }
        }
    }

    void append(const QString& text) {
        if (!file) return;
        const QByteArray bytes = text.toUtf8();
        if (file->write(bytes) != bytes.size() || !file->flush())
            debugConsole(QStringLiteral("Error writing to log file: ") + file->errorString());
    }

    const Clock* fixedClock;
    LogViewer viewer;
    std::unique_ptr<QFile> file;
};

// The log's state is never destroyed: whatever the process's statics destroy after it was first
// used (a store closed by its own static owner, whose thread logs as it ends) may still write to
// it. Its file holds every line as soon as it is written.
std::unique_ptr<Log::Impl>& Log::instance() {
    static auto* impl = new std::unique_ptr<Impl>();
    return *impl;
}

void Log::init(const Clock* clock) {
    auto& impl = instance();
    if (impl) return;
    impl = std::make_unique<Impl>(clock);
    impl->setUpFile();
}

// Leaves the handoff queue alone: entries waiting there go to the next instance, if there is one
// when they are drained. References from viewer() end here.
void Log::shutdown() { instance().reset(); }

QString Log::logFolder() { return AppPaths::documentsDir() + QStringLiteral("/marvo_logs"); }

std::optional<QString> Log::logFilePath() {
    auto& impl = instance();
    if (!impl || !impl->file) return std::nullopt;
    return impl->file->fileName();
}

namespace {

// Entries written on other threads wait here, in the order they were written, until the owner
// thread (the application's) takes them; the history, the file and the stream listeners are
// only ever touched there.
struct PendingEntry {
    // No time is kept: writeHere stamps the entry when the application's thread takes it.
    LogLevel level;
    QString message;
    LogError error;
    QString stackTrace;
};

// The mutex guards both fields. drainPosted stays true until the queue is taken, so a burst of
// entries posts one call instead of one each.
struct Handoff {
    std::mutex mutex;
    std::vector<PendingEntry> entries;
    bool drainPosted = false;
};

// Never destroyed, as the log's state (Log::instance).
Handoff& handoff() {
    static auto* h = new Handoff;
    return *h;
}

// The flag is cleared and the entries are taken under one lock, so an entry added afterwards posts
// a new drain and none is left behind. The writing happens after the lock is released, so other
// threads can go on logging meanwhile.
std::vector<PendingEntry> takePending() {
    Handoff& h = handoff();
    const std::lock_guard lock(h.mutex);
    h.drainPosted = false;
    return std::exchange(h.entries, {});
}

}  // namespace

void Log::write(LogLevel level, const QString& message, const LogError& error, const QString& stackTrace) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        Handoff& h = handoff();
        const std::lock_guard lock(h.mutex);
        h.entries.push_back(PendingEntry{level, message, error, stackTrace});
        if (!h.drainPosted) {
            h.drainPosted = true;
            // Must stay queued: the lock is still held here, and a direct call would reach
            // takePending, which locks the same mutex.
            QMetaObject::invokeMethod(app, [] { drainPending(); }, Qt::QueuedConnection);
        }
        return;
    }
    // Entries handed over earlier go first: the history keeps the order of writing.
    drainPending();
    writeHere(level, message, error, stackTrace);
}

void Log::drainPending() {
    for (PendingEntry& entry : takePending()) writeHere(entry.level, entry.message, entry.error, entry.stackTrace);
}

void Log::writeHere(LogLevel level, const QString& message, const LogError& error, const QString& stackTrace) {
    auto& impl = instance();
    if (!impl) return;
    const QDateTime now = impl->clock().nowLocal();
    impl->viewer.add(LogEntry{now, level, message, error.text(), stackTrace});
    if (level == LogLevel::debug) return;
    // All values are put in by one arg call, so a "%1" inside the message is not taken for a
    // placeholder.
    QString text = QStringLiteral("[%1] [%2] %3\n")
                       .arg(now.toString(timestampFormat), QString::fromLatin1(levelWord(level)), message);
    if (error.text()) text += QStringLiteral("Error: ") + *error.text() + QLatin1Char('\n');
    if (!stackTrace.isEmpty()) text += QStringLiteral("StackTrace: ") + stackTrace + QLatin1Char('\n');
    text += QLatin1Char('\n');
    impl->append(text);
}

void Log::i(const QString& message, const LogError& error, const QString& stackTrace) {
    write(LogLevel::info, message, error, stackTrace);
}
void Log::w(const QString& message, const LogError& error, const QString& stackTrace) {
    write(LogLevel::warning, message, error, stackTrace);
}
void Log::e(const QString& message, const LogError& error, const QString& stackTrace) {
    write(LogLevel::error, message, error, stackTrace);
}
void Log::d(const QString& message) { write(LogLevel::debug, message, {}, {}); }

// Creates the log if needed, so the dereference below holds. On the application's thread waiting
// entries are drained first, so the history includes them; another thread must not drain, as that
// would write the history there.
LogViewer& Log::viewer() {
    init();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) drainPending();
    return instance()->viewer;
}

// Goes straight to the file, past the console, the history and the queue; without an open file it
// does nothing.
void Log::logSessionStart(const QString& version, const QString& buildNumber, const QString& osVersion,
                          const QString& computerName) {
    auto& impl = instance();
    if (!impl || !impl->file) return;
    const QString ts = impl->clock().nowLocal().toString(timestampFormat);
    impl->append(QStringLiteral("\n[%1] [INFO] ========== SESSION START ==========\n"
                                "[%1] [INFO] version=%2 build=%3 os=%4 device=%5\n\n")
                     .arg(ts, version, buildNumber, osVersion, computerName));
}

void Log::flushApplicationLogs() {
    auto& impl = instance();
    if (impl && impl->file) impl->file->flush();
}

NetworkLogSink* Log::network() { return networkSlot; }

void Log::setNetwork(NetworkLogSink* network) {
    // Null empties the slot and the same capture may be set again; a different one needs the slot
    // emptied first. The slot does not own the capture.
    if (networkSlot && network && networkSlot != network)
        throw std::logic_error("Log::network is already set");
    networkSlot = network;
}

void Log::setNetworkSinkFactory(NetworkLogSinkFactory factory) { networkFactory() = std::move(factory); }

QCoro::Task<> Log::initializeNetwork() {
    if (networkSlot) co_return;
    if (!networkFactory()) throw std::logic_error("Log::initializeNetwork: no network capture installed");
    const QString documents = AppPaths::documentsDir();
    const QString folder = documents.isEmpty() ? QString() : documents + QStringLiteral("/network_logs");
    // Created once for the life of the process and never disposed: interceptors of every client
    // hold on to the capture until the very end.
    NetworkLogSink* capture = networkFactory()(folder);
    // The slot is filled before the start is awaited, so a second call made meanwhile returns at
    // once instead of creating another capture.
    setNetwork(capture);
    co_await capture->start();
    cleanExportLeftovers(AppPaths::tempDir());
}

void Log::cleanExportLeftovers(const QString& tempFolder) {
    QDir temp(tempFolder);
    // An empty path would make QDir mean the current directory, and matching files there would be
    // deleted.
    if (tempFolder.isEmpty() || !temp.exists()) return;
    for (const QFileInfo& info : temp.entryInfoList({QStringLiteral("marvo_export_*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A link is removed as a link, leaving the folder it points to untouched. Any failed
        // removal ends the whole cleaning, zip files included.
        if (info.isSymLink()) {
            if (!QFile::remove(info.absoluteFilePath())) return;
        } else if (!QDir(info.absoluteFilePath()).removeRecursively()) {
            return;
        }
    }
    for (const QFileInfo& info : temp.entryInfoList({QStringLiteral("marvo_logs_*.zip")}, QDir::Files))
        if (!QFile::remove(info.absoluteFilePath())) return;
}

}  // namespace marvo
