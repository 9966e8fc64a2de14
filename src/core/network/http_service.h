#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/network/json_record.h"

namespace marvo {

class ApiTransportFactory;
class HttpClient;

class HttpJsonDownloadException : public std::runtime_error {
public:
    HttpJsonDownloadException(QString url, int status);
    [[nodiscard]] int status() const { return _status; }

private:
    int _status;
};

class HttpJsonConnectionException : public std::runtime_error {
public:
    explicit HttpJsonConnectionException(const QString& url);
};

// Downloads outside the REST clients: bootstrap-cache chunk files (JSON by full address) and
// receipt logos, and tidies the logo files. No back-office headers, no token.
class HttpService {
public:
    // A chunk that stops arriving for this long fails instead of hanging the synchronisation.
    static constexpr int downloadTimeoutMs = 120'000;
    static constexpr qint64 pruneAfterSecs = 3600;

    // Runs over the factory's plain client, so its requests follow the debug proxy and are
    // recorded in the traffic capture like every other request.
    explicit HttpService(const ApiTransportFactory& transports, int timeoutMs = downloadTimeoutMs);
    explicit HttpService(std::unique_ptr<HttpClient> client);
    ~HttpService();

    // The decoded document; throws HttpJsonConnectionException, HttpJsonDownloadException or
    // FormatException("Invalid JSON (source omitted)").
    QCoro::Task<Json> downloadJson(QString url);
    // The saved file's path, or nullopt; never throws. `nameFor` names the file from the bytes;
    // a name that is not a plain file name is refused.
    QCoro::Task<std::optional<QString>> downloadImage(QString url, std::function<QString(const QByteArray&)> nameFor);
    // Never throws.
    static void pruneImages(const QStringList& namesInUse);

    [[nodiscard]] static bool isPlainFileName(const QString& name);

private:
    std::unique_ptr<HttpClient> _client;
};

}  // namespace marvo
