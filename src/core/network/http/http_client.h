#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <map>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/network/http/http_interceptor.h"
#include "core/network/http/http_types.h"
#include "core/network/http/request_deadlines.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace marvo {

// The largest answer a back-office client takes. The largest real answer is a catalogue page:
// 500 products with every field come to about 2.4 MB (4.8 KB a product, written compactly), so
// this is that page more than ten times over (or a page-size setting of 2,000 products three
// times over). An answer beyond it is refused while it arrives, never collected whole: collecting
// and then decoding 50 MB of tiny records took gigabytes.
inline constexpr qint64 maxAnswerBytes = 32LL * 1024 * 1024;
// The largest bootstrap-cache chunk file the plain client takes: a chunk holds some thousands of
// rows (5,000 to 7,500 products, 24 to 36 MB with every field), so this is the largest real chunk
// about seven times over.
inline constexpr qint64 maxChunkFileBytes = 256LL * 1024 * 1024;

struct HttpClientOptions {
    QString baseUrl;
    int connectTimeoutMs = 60'000;
    int receiveTimeoutMs = 60'000;
    std::optional<int> sendTimeoutMs;
    std::vector<std::pair<QByteArray, QByteArray>> defaultHeaders;
    // A longer answer fails as RequestFailure::answerTooLarge: at once when its announced length
    // is longer, otherwise as soon as what arrived passes it.
    qint64 maxAnswerBytes = marvo::maxAnswerBytes;
    // Each request ends within the deadline of its kind: a write when it changes the server's data
    // (changesServerState), otherwise `readKind`.
    RequestDeadlines deadlines;
    RequestKind readKind = RequestKind::page;
};

// An HTTP client: base address, default headers, an ordered chain of interceptors, time-outs and
// forced closing. Server certificates are always verified; the proxy only changes the route.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientOptions options, QObject* parent = nullptr);
    // The same over a network manager of the caller's choosing; the client takes it over.
    HttpClient(HttpClientOptions options, QNetworkAccessManager* manager, QObject* parent = nullptr);
    ~HttpClient() override;

    [[nodiscard]] const HttpClientOptions& options() const { return _options; }
    // For the requests sent from now on.
    void setDeadlines(RequestDeadlines deadlines) { _options.deadlines = deadlines; }
    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    // Puts an interceptor at a position of the chain (clamped to its end).
    void insertInterceptor(std::size_t index, std::shared_ptr<HttpInterceptor> interceptor);
    [[nodiscard]] const std::vector<std::shared_ptr<HttpInterceptor>>& interceptors() const { return _interceptors; }

    // The debug-proxy seam: every connection of this client goes through `proxy`.
    void setProxy(const QNetworkProxy& proxy);

    // Sends one request through the chain; throws RequestFailure.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Closes the client. `force` aborts every request in flight (each fails as cancelled);
    // afterwards every request fails at once. Closing a closed client does nothing.
    void close(bool force);
    [[nodiscard]] bool isClosed() const { return _closed; }
    [[nodiscard]] std::size_t inFlight() const { return _inFlight.size(); }

private:
    QCoro::Task<HttpResponse> perform(HttpRequest request);

    HttpClientOptions _options;
    QNetworkAccessManager* _nam;
    std::vector<std::shared_ptr<HttpInterceptor>> _interceptors;
    // Each reply in flight with what wakes its waiter: its finished signal, or the client's
    // forced close when the reply cannot be aborted any more.
    std::map<QNetworkReply*, Completer<>> _inFlight;
    bool _closed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Force-closes a session client; a failure while closing is logged, never raised.
void closeTransportForcefully(HttpClient* client);

}  // namespace marvo
