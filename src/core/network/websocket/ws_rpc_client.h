#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/network/json_record.h"
#include "core/network/websocket/early_answer_cache.h"

namespace marvo {

class Timer;
class TimerSource;
class WebSocketService;

struct WsRpcResponse {
    WebsocketData data;
    [[nodiscard]] bool isSuccess() const { return data.statusCode == StatusCode::success; }
};

class WsRpcTimeoutException : public std::runtime_error {
public:
    WsRpcTimeoutException(QString correlationId, QString slug, std::chrono::milliseconds timeout);
    [[nodiscard]] const QString& correlationId() const { return _id; }

private:
    QString _id;
};

class WsRpcDisposedException : public std::runtime_error {
public:
    explicit WsRpcDisposedException(QString correlationId);
    [[nodiscard]] const QString& correlationId() const { return _id; }

private:
    QString _id;
};

// Pairs websocket answers with the callers that wait for them by correlation id, including
// answers that arrived before anybody waited (the early-answer cache).
class WsRpcClient {
public:
    using TransportWaiter = std::function<QCoro::Task<bool>(std::chrono::milliseconds)>;

    WsRpcClient(std::shared_ptr<EarlyAnswerCache> cache, Stream<Json> source, TransportWaiter transportWaiter,
                TimerSource* timers = nullptr);
    ~WsRpcClient();

    QCoro::Task<WsRpcResponse> awaitResponse(QString correlationId, QString slug, std::chrono::milliseconds timeout);
    QCoro::Task<bool> awaitTransport();
    void abortPendingResponses();
    void dispose();

private:
    struct Pending {
        QString slug;
        Completer<WsRpcResponse> answer;
        std::unique_ptr<Timer> timer;
    };
    void _onMessage(const Json& message);
    void _deliver(const QString& id, WebsocketData data);
    void _dropFromCache(const QString& id);
    void _forget(const QString& id);
    void _onTimeout(const QString& id, const QString& slug, std::chrono::milliseconds timeout);

    std::shared_ptr<EarlyAnswerCache> _cache;
    TransportWaiter _transportWaiter;
    TimerSource& _timers;
    std::map<QString, Pending> _pending;
    Subscription _subscription;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The session-scope wiring: a client bound to the service's cache, stream and connection wait.
std::unique_ptr<WsRpcClient> makeWsRpcClient(WebSocketService& service, TimerSource* timers = nullptr);
void disposeWsRpcClient(WsRpcClient& client);

}  // namespace marvo
