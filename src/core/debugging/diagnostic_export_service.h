#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

namespace marvo {

class DatabaseSnapshotExporter;
class EnvConfig;
class FileLogWorker;

enum class DiagnosticExportSource { marvoLogs, networkLogs, isar, sqlite };
using DiagnosticExportSources = std::set<DiagnosticExportSource>;

// A failure of the diagnostic export, with the text the screens log.
class DiagnosticExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds the password-protected diagnostic archive (application logs, network logs, a copy of the
// legacy store, a snapshot of the database) and offers it for saving. The password is the
// environment file's LOG_ZIP_PASSWORD: read when needed, never shown, logged or stored.
class DiagnosticExportService {
public:
    static constexpr const char* legacyStoreName = "marvo_db.isar";
    static constexpr const char* databaseName = "marvo.sqlite";
    static constexpr const char* passwordKey = "LOG_ZIP_PASSWORD";

    struct Dependencies {
        FileLogWorker* fileWorker = nullptr;
        std::function<void()> flushApplicationLogs;
        std::function<QCoro::Task<>(QString path)> copyLegacyStore;  // absent: no legacy store to copy
        DatabaseSnapshotExporter* database = nullptr;
        std::function<qint64()> captureDroppedCount;
        const EnvConfig* env = nullptr;  // absent while the environment file is not loaded
        // The system save dialog: the chosen path, or nothing when the user cancelled.
        std::function<std::optional<QString>(const QString& suggestedName)> chooseSaveLocation;
    };

    explicit DiagnosticExportService(Dependencies deps) : _deps(std::move(deps)) {}

    QCoro::Task<> shareLogs(DiagnosticExportSources sources);
    QCoro::Task<QString> getLogsZipPath(DiagnosticExportSources sources);
    QCoro::Task<> exportArchive(QString appLogFolder, QString archivePath, QString password,
                                DiagnosticExportSources sources, QString tempFolder);

private:
    Dependencies _deps;
};

}  // namespace marvo
