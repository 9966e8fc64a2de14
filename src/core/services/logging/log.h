#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/services/logging/network_log_sink.h"

namespace marvo {

class Clock;
class NetworkLogSink;

enum class LogLevel { debug, info, warning, error };

// The error part of a log entry. Whatever is passed is reduced to its safe, bounded text
// (NetworkLogSanitizer::safeError) before it goes anywhere.
class LogError {
public:
    LogError() = default;
    LogError(const std::exception& error);         // NOLINT(google-explicit-constructor)
    LogError(const std::exception_ptr& error);     // NOLINT(google-explicit-constructor)
    LogError(const QString& text);                 // NOLINT(google-explicit-constructor)
    [[nodiscard]] const std::optional<QString>& text() const { return _text; }

private:
    std::optional<QString> _text;
};

struct LogEntry {
    QDateTime time;
    LogLevel level = LogLevel::info;
    QString message;
    std::optional<QString> error;
    QString stackTrace;
    bool operator==(const LogEntry&) const = default;
};

// In-memory history of recent entries, echoed to the console; the debug menu shows it.
class LogViewer {
public:
    static constexpr std::size_t capacity = 2000;
    void add(LogEntry entry);
    [[nodiscard]] const std::deque<LogEntry>& history() const { return _history; }
    [[nodiscard]] Stream<LogEntry> entries() const { return _entries; }

private:
    std::deque<LogEntry> _history;
    Stream<LogEntry> _entries;
};

// The application logger: one instance per process, written to through static calls from any
// thread; entries written elsewhere are handed to the application's thread, in order, and the
// history, the file and the listeners of `entries()` only ever see that thread. INFO, WARNING and ERROR entries also go to "marvo_logs/marvo_log_<start day>.txt"
// in the documents folder. The logger never throws; its own failures go to the console.
class Log {
public:
    // Creates the instance (and the day's log file) if there is none. `clock` defaults to the
    // process clock; tests pass their own.
    static void init(const Clock* clock = nullptr);
    // Drops the instance so the next init starts afresh (tests and orderly shutdown).
    static void shutdown();

    static void i(const QString& message, const LogError& error = {}, const QString& stackTrace = {});
    static void w(const QString& message, const LogError& error = {}, const QString& stackTrace = {});
    static void e(const QString& message, const LogError& error = {}, const QString& stackTrace = {});
    static void d(const QString& message);

    static LogViewer& viewer();
    static void logSessionStart(const QString& version, const QString& buildNumber, const QString& osVersion,
                                const QString& computerName);
    static void flushApplicationLogs();
    [[nodiscard]] static std::optional<QString> logFilePath();
    [[nodiscard]] static QString logFolder();

    // The process's network capture; set once.
    static NetworkLogSink* network();
    static void setNetwork(NetworkLogSink* network);
    // How initializeNetwork makes the capture; start-up installs the capture's own.
    static void setNetworkSinkFactory(NetworkLogSinkFactory factory);
    // Creates and starts the process's network capture over "network_logs" in the documents
    // folder, then removes what interrupted diagnostic exports left in the temporary folder.
    // Throws std::logic_error when no factory was installed.
    static QCoro::Task<> initializeNetwork();
    // Deletes leftovers of diagnostic exports: "marvo_export_*" folders and "marvo_logs_*.zip" files.
    static void cleanExportLeftovers(const QString& tempFolder);

    // How many whole days a log file is kept after its last change.
    static constexpr int keepDays = 5;

private:
    class Impl;
    static std::unique_ptr<Impl>& instance();
    static void write(LogLevel level, const QString& message, const LogError& error, const QString& stackTrace);
    static void writeHere(LogLevel level, const QString& message, const LogError& error, const QString& stackTrace);
    static void drainPending();
};

}  // namespace marvo
