#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace marvo {

struct HttpRequest;

// A retry scope: every attempt of the first request made inside one `run` is captured under one
// request id, so the inspector shows retries of one request together. The scope travels
// explicitly: the operation gets it and tags its requests with it (`attach`); nothing is
// inherited implicitly from whatever happens to be running.
class NetworkLogRetry {
public:
    struct Claim {
        QString requestId;
        int attempt = 0;
    };

    NetworkLogRetry();

    // Runs `operation(scope)` inside a new scope; its result or failure is the result of run.
    template <typename T, typename Operation>
    static QCoro::Task<T> run(Operation operation) {
        auto scope = std::make_shared<NetworkLogRetry>();
        co_return co_await operation(scope);
    }

    // Puts a scope on a request, for the capture interceptor to find.
    static void attach(const std::shared_ptr<NetworkLogRetry>& scope, HttpRequest& request);
    [[nodiscard]] static std::shared_ptr<NetworkLogRetry> of(const HttpRequest& request);

    // The first request claimed fixes which request is correlated; its attempts count 1, 2, 3...
    std::optional<Claim> claim(const QByteArray& method, const QString& uri);
    [[nodiscard]] const QString& requestId() const { return _requestId; }

    static constexpr const char* extrasKey = "network_debugger.retry";

private:
    QString _requestId;
    std::optional<QByteArray> _method;
    std::optional<QString> _uri;
    int _attempts = 0;
};

}  // namespace marvo

Q_DECLARE_METATYPE(std::shared_ptr<marvo::NetworkLogRetry>)
