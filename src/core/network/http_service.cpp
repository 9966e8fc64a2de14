/*
 * Fetches JSON documents and images over one HTTP client and keeps the images as files in the
 * documents directory. Both downloads note a failed request in a local flag and act on it after
 * the catch, but the JSON path reports by throwing while the image path logs and returns nullopt.
 * A saved image's modification time is the record of its last use, which pruning goes by.
 */
#include "core/network/http_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include "core/async/clock.h"
#include "core/network/api_transport_factory.h"
#include "core/network/http/http_client.h"
#include "core/network/json_worker.h"
#include "core/services/app_paths.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

HttpJsonDownloadException::HttpJsonDownloadException(QString url, int status)
    : std::runtime_error(QStringLiteral("HttpJsonDownloadException: %1 answered %2").arg(url).arg(status).toStdString()),
      _status(status) {}

HttpJsonConnectionException::HttpJsonConnectionException(const QString& url)
    : std::runtime_error(QStringLiteral("HttpJsonConnectionException: %1 could not be reached").arg(url).toStdString()) {}

namespace {

// A blank body is no error here: parseJsonBody returns JSON null for it.
QCoro::Task<Json> decodeChunk(const QByteArray& body) {
    // The lambda holds its own byte array, so the work does not depend on the caller's reference.
    // Invalid bytes decode to U+FFFD, so encoding them back gives different bytes and the
    // comparison fails.
    return JsonWorker::execute([body] {
        // Non-UTF-8 bytes or broken JSON are one format error; the document is never quoted.
        if (QString::fromUtf8(body).toUtf8() != body) throw FormatException(QStringLiteral("Invalid JSON (source omitted)"));
        return parseJsonBody(body);
    });
}

}  // namespace

HttpService::HttpService(const ApiTransportFactory& transports, int timeoutMs)
    : _client(transports.createPlain(timeoutMs)) {}
HttpService::HttpService(std::unique_ptr<HttpClient> client) : _client(std::move(client)) {}
HttpService::~HttpService() = default;

// Every dot needs an allowed character on both sides, so "a.b" passes while "..", ".a" and "a/b"
// fail.
bool HttpService::isPlainFileName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*$"));
    return plain.match(name).hasMatch();
}

QCoro::Task<Json> HttpService::downloadJson(QString url) {
    HttpRequest request;
    request.baseUrl = url;
    int failedStatus = 0;
    bool connectionFailed = false;
    HttpResponse response;
    try {
        HttpResponse answer = co_await _client->send(request);
        response = std::move(answer);
    } catch (const RequestFailure& failure) {
        if (failure.status()) failedStatus = *failure.status();
        else connectionFailed = true;
    }
    if (connectionFailed) throw HttpJsonConnectionException(url);
    if (failedStatus != 0) throw HttpJsonDownloadException(url, failedStatus);
    // The client fails statuses outside 200..299, so a 204 arrives as an ordinary response and is
    // turned down here.
    if (response.status != 200) throw HttpJsonDownloadException(url, response.status);
    Json document = co_await decodeChunk(response.body);
    co_return document;
}

QCoro::Task<std::optional<QString>> HttpService::downloadImage(QString url, std::function<QString(const QByteArray&)> nameFor) {
    HttpRequest request;
    request.baseUrl = url;
    HttpResponse response;
    bool failed = false;
    try {
        HttpResponse answer = co_await _client->send(request);
        response = std::move(answer);
    } catch (const RequestFailure& failure) {
        if (failure.status()) Log::d(QStringLiteral("Failed to download image: %1").arg(*failure.status()));
        else Log::e(QStringLiteral("Error downloading image"), failure);
        failed = true;
    }
    if (failed) co_return std::nullopt;
    if (response.status != 200) {
        Log::d(QStringLiteral("Failed to download image: %1").arg(response.status));
        co_return std::nullopt;
    }
    QString staging;
    std::optional<QString> saved;
    try {
        const QString name = nameFor(response.body);
        if (!isPlainFileName(name)) throw std::runtime_error("the image name is not a plain file name");
        const QString target = AppPaths::documentsDir() + QLatin1Char('/') + name;
        // An existing file is returned without comparing its bytes, so nameFor must give different
        // content a different name.
        if (QFileInfo::exists(target)) {
            saved = target;
        } else {
            // Written under a unique name next to the target and renamed at the end, so a
            // half-written image never stands under the final name.
            staging = target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part");
            QFile file(staging);
            // Writes are buffered, so a full disk may show only at the flush.
            if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() || !file.flush())
                throw std::runtime_error("writing the staged image failed");
            file.close();
            // QFile::rename refuses an existing destination, so a file that appeared there since
            // the check is removed first.
            QFile::remove(target);
            if (!QFile::rename(staging, target)) throw std::runtime_error("renaming the staged image failed");
            staging.clear();
            saved = target;
        }
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("Error downloading image"), e);
        saved.reset();
    }
    if (!staging.isEmpty() && QFileInfo::exists(staging) && !QFile::remove(staging))
        Log::e(QStringLiteral("Error discarding staged image"));
    co_return saved;
}

void HttpService::pruneImages(const QStringList& namesInUse) {
    QSet<QString> keep;
    for (const QString& name : namesInUse)
        if (!name.isEmpty()) keep.insert(QFileInfo(name).fileName());
    const QDateTime now = Clock::instance().nowUtc();
    const QDir dir(AppPaths::documentsDir());
    const auto entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Files without this prefix are never touched, and staged files are left to the download
        // that made them.
        if (!name.startsWith(QStringLiteral("cheque_logo_")) || name.endsWith(QStringLiteral(".part"))) continue;
        if (keep.contains(name)) {
            // ReadWrite opens the file without emptying it, which WriteOnly alone would do. The
            // new time restarts the wait: a logo last marked at 12:00 can go from 13:00 on.
            QFile file(entry.absoluteFilePath());
            if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(now, QFileDevice::FileModificationTime))
                Log::e(QStringLiteral("Error marking downloaded image as in use"));
            continue;
        }
        // An age of 3600 seconds is enough, 3599 is not. A failed removal ends the whole pass,
        // leaving later entries for another call.
        if (entry.lastModified().toUTC().secsTo(now) >= pruneAfterSecs && !QFile::remove(entry.absoluteFilePath())) {
            Log::e(QStringLiteral("Error pruning downloaded images"));
            return;
        }
    }
}

}  // namespace marvo
