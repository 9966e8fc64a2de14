/*
 * Builds the password-protected archive in the temp folder and hands a copy to the user. shareLogs
 * calls getLogsZipPath, which checks the preconditions and picks the file name; that calls
 * exportArchive, which gathers the extra files and has a log store write the archive. Failures
 * travel up as exceptions, and cleanup is split: exportArchive removes a partial archive and its
 * work folder, shareLogs the finished archive. A direct caller of getLogsZipPath has to remove the
 * returned file itself.
 */
#include "core/debugging/diagnostic_export_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

#include "core/async/clock.h"
#include "core/config/env_config.h"
#include "core/debugging/database_snapshot_exporter.h"
#include "core/debugging/file_log_worker.h"
#include "core/debugging/network_log_store.h"
#include "core/services/app_paths.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

bool chosen(const DiagnosticExportSources& sources, DiagnosticExportSource source) { return sources.contains(source); }

QString archiveStamp(const QDateTime& now) { return now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")); }

}  // namespace

QCoro::Task<> DiagnosticExportService::shareLogs(DiagnosticExportSources sources) {
    const QString path = co_await getLogsZipPath(std::move(sources));
    try {
        const QString suggested = QStringLiteral("marvo_logs_") + archiveStamp(Clock::instance().nowUtc()) + ".zip";
        std::optional<QString> target;
        // A cancelled dialog and an absent one both leave target empty: nothing is saved, the temp
        // archive is still removed and the call ends normally, which the cubit publishes as
        // success.
        if (_deps.chooseSaveLocation) target = _deps.chooseSaveLocation(suggested);
        if (target) {
            // QFile::copy refuses to overwrite, so an existing file at the chosen path has to go
            // first.
            if (QFile::exists(*target)) QFile::remove(*target);
            if (!QFile::copy(path, *target)) throw DiagnosticExportError("Saving the archive failed");
        }
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    QFile::remove(path);
}

QCoro::Task<QString> DiagnosticExportService::getLogsZipPath(DiagnosticExportSources sources) {
    const bool appLogs = chosen(sources, DiagnosticExportSource::marvoLogs);
    if (appLogs && _deps.flushApplicationLogs) {
        // Flushing is best effort: if it throws, the export goes on with the log files already on
        // disk.
        try {
            _deps.flushApplicationLogs();
        } catch (...) {
        }
    }
    const QString appLogFolder = AppPaths::documentsDir() + QStringLiteral("/marvo_logs");
    if (appLogs && !QDir(appLogFolder).exists()) throw DiagnosticExportError("No application logs directory found");
    if (!_deps.env) throw DiagnosticExportError("Environment file not loaded");
    const QString password = _deps.env->value(QString::fromLatin1(passwordKey));
    if (password.isEmpty()) throw DiagnosticExportError("LOG_ZIP_PASSWORD not set in .env file");

    const QDateTime now = Clock::instance().nowUtc();
    const QString tempFolder = AppPaths::tempDir();
    QDir().mkpath(tempFolder);
    // The stamp alone repeats within one second, so the epoch time is added in milliseconds times
    // 1000: 1700000000123 appears in the name as 1700000000123000.
    const QString archivePath = tempFolder + QStringLiteral("/marvo_logs_") + archiveStamp(now) + "_" +
                                QString::number(now.toMSecsSinceEpoch() * 1000) + ".zip";
    co_await exportArchive(appLogFolder, archivePath, password, std::move(sources), tempFolder);
    co_return archivePath;
}

QCoro::Task<> DiagnosticExportService::exportArchive(QString appLogFolder, QString archivePath, QString password,
                                                     DiagnosticExportSources sources, QString tempFolder) {
    if (sources.empty()) throw DiagnosticExportError("Select at least one export source");
    QTemporaryDir work(tempFolder + QStringLiteral("/marvo_export_XXXXXX"));
    work.setAutoRemove(true);  // the work folder goes in every case, file-system failures ignored
    if (!work.isValid()) throw DiagnosticExportError("Cannot create the export work folder");

    std::exception_ptr failure;
    try {
        ArchiveFiles extraFiles;
        // Without a copyLegacyStore callback this source is skipped silently, whereas a missing
        // database below is an error.
        if (chosen(sources, DiagnosticExportSource::isar) && _deps.copyLegacyStore) {
            const QString copy = work.path() + "/" + legacyStoreName;
            co_await _deps.copyLegacyStore(copy);
            extraFiles.emplace_back(QStringLiteral("isar/") + legacyStoreName, copy);
        }
        if (chosen(sources, DiagnosticExportSource::sqlite)) {
            if (!_deps.database) throw DiagnosticExportError("No database to export");
            const QString snapshot = work.path() + "/" + databaseName;
            co_await _deps.database->exportSnapshot(snapshot);
            extraFiles.emplace_back(QStringLiteral("sqlite/") + databaseName, snapshot);
        }
        std::optional<QString> logs;
        if (chosen(sources, DiagnosticExportSource::marvoLogs)) logs = appLogFolder;

        if (chosen(sources, DiagnosticExportSource::networkLogs)) {
            // With network logs chosen, the file worker builds the whole archive, application logs
            // and extra files included, because it flushes its queued records first and its own
            // thread holds the store of the capture folder.
            if (!_deps.fileWorker) throw NetworkLogExportError("Network log worker unavailable");
            const qint64 dropped = _deps.captureDroppedCount ? _deps.captureDroppedCount() : 0;
            co_await _deps.fileWorker->exportArchive(archivePath, password, logs, dropped, extraFiles);
        } else {
            const QDateTime now = Clock::instance().nowUtc();
            // Named first: GCC 12 destroys temporaries inside a co_await expression twice.
            auto build = [archivePath, password, logs, extraFiles, now]() -> std::exception_ptr {
                    try {
                        NetworkLogStore store(QFileInfo(archivePath).absolutePath());
                        store.exportArchive(archivePath, password, logs, QStringLiteral("marvo_logs"), extraFiles,
                                            now, false);
                        return nullptr;
                    } catch (...) {
                        return std::current_exception();
                    }
                };
            // The packing runs on a pool thread, which hands its exception back as a value, null
            // meaning success. Rethrowing it here leads into the catch below, so both branches
            // share one cleanup.
            QFuture<std::exception_ptr> done = QtConcurrent::run(build);
            std::exception_ptr worker = co_await done;
            if (worker) std::rethrow_exception(worker);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QFile::remove(archivePath);
        std::rethrow_exception(failure);
    }
}

}  // namespace marvo
