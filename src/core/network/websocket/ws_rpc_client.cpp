#include "core/network/websocket/ws_rpc_client.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>

#include "core/async/timer_source.h"
#include "core/network/websocket/websocket_service.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {
qint64 wholeSeconds(std::chrono::milliseconds d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }
}  // namespace

WsRpcTimeoutException::WsRpcTimeoutException(QString correlationId, QString slug, std::chrono::milliseconds timeout)
    : std::runtime_error(QStringLiteral("WsRpcTimeoutException: no answer for %1 in %2s [correlationId=%3]")
                             .arg(slug)
                             .arg(wholeSeconds(timeout))
                             .arg(correlationId)
                             .toStdString()),
      _id(std::move(correlationId)) {}

WsRpcDisposedException::WsRpcDisposedException(QString correlationId)
    : std::runtime_error(
          QStringLiteral("WsRpcDisposedException: client disposed while waiting [correlationId=%1]").arg(correlationId).toStdString()),
      _id(std::move(correlationId)) {}

WsRpcClient::WsRpcClient(std::shared_ptr<EarlyAnswerCache> cache, Stream<Json> source, TransportWaiter transportWaiter,
                         TimerSource* timers)
    : _cache(std::move(cache)),
      _transportWaiter(std::move(transportWaiter)),
      _timers(timers ? *timers : TimerSource::instance()) {
    _subscription = source.listen([this](const Json& message) { _onMessage(message); });
}

WsRpcClient::~WsRpcClient() {
    *_alive = false;
    dispose();
}

namespace {
template <typename T>
QCoro::Task<T> failed(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return T{};
}
}  // namespace

QCoro::Task<WsRpcResponse> WsRpcClient::awaitResponse(QString correlationId, QString slug,
                                                      std::chrono::milliseconds timeout) {
    if (_disposed) return failed<WsRpcResponse>(std::make_exception_ptr(WsRpcDisposedException(correlationId)));
    if (correlationId.isEmpty())
        return failed<WsRpcResponse>(std::make_exception_ptr(std::invalid_argument("correlationId: must not be empty")));
    if (auto early = _cache->take(correlationId)) {
        Completer<WsRpcResponse> ready;
        ready.complete(WsRpcResponse{std::move(*early)});
        return ready.future();
    }
    if (auto it = _pending.find(correlationId); it != _pending.end()) return it->second.answer.future();
    Pending& pending = _pending[correlationId];
    pending.slug = slug;
    pending.timer = _timers.singleShot(timeout, [this, correlationId, slug, timeout] { _onTimeout(correlationId, slug, timeout); });
    return pending.answer.future();
}

QCoro::Task<bool> WsRpcClient::awaitTransport() { return _transportWaiter(std::chrono::milliseconds(8000)); }

void WsRpcClient::_onTimeout(const QString& id, const QString& slug, std::chrono::milliseconds timeout) {
    const auto it = _pending.find(id);
    if (it == _pending.end() || it->second.answer.isCompleted()) return;
    Completer<WsRpcResponse> answer = it->second.answer;
    _forget(id);
    Log::e(QStringLiteral("WsRpcClient: timed out after %1s [correlationId=%2, slug=%3]")
               .arg(wholeSeconds(timeout))
               .arg(id, slug));
    answer.completeError(WsRpcTimeoutException(id, slug, timeout));
}

void WsRpcClient::_onMessage(const Json& message) {
    const QString id = correlationIdText(message);
    if (id.isEmpty()) {
        QStringList keys;
        if (message.is_object())
            for (const auto& [k, v] : message.items()) keys << QString::fromStdString(k);
        Log::d(QStringLiteral("WsRpcClient: a message without a correlation id arrived, keys=[%1]").arg(keys.join(QStringLiteral(", "))));
        return;
    }
    if (!_pending.contains(id)) {
        Log::d(QStringLiteral("WsRpcClient: an answer for %1 arrived with nobody waiting for it").arg(id));
        return;
    }
    Log::d(QStringLiteral("WsRpcClient: answer received [correlationId=%1]").arg(id));
    try {
        _deliver(id, WebsocketData::fromJson(message));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("WsRpcClient: failed to parse message [correlationId=%1]").arg(id), e);
        _forget(id);
    }
}

void WsRpcClient::_deliver(const QString& id, WebsocketData data) {
    const auto it = _pending.find(id);
    if (it == _pending.end()) return;
    Completer<WsRpcResponse> answer = it->second.answer;
    _pending.erase(it);
    _dropFromCache(id);
    answer.complete(WsRpcResponse{std::move(data)});
}

void WsRpcClient::_dropFromCache(const QString& id) {
    _cache->remove(id);
    // The service stores the message right after broadcasting it; drop that copy too.
    std::weak_ptr<EarlyAnswerCache> cache = _cache;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [cache, id] {
            if (auto c = cache.lock()) c->remove(id);
        },
        Qt::QueuedConnection);
}

void WsRpcClient::_forget(const QString& id) {
    _pending.erase(id);
    _dropFromCache(id);
}

void WsRpcClient::abortPendingResponses() {
    if (_pending.empty()) return;
    Log::w(QStringLiteral("WsRpcClient: abandoning %1 awaited answer(s) \u2014 the session is over").arg(_pending.size()));
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& [id, p] : pending) p.answer.completeError(WsRpcDisposedException(id));
}

void WsRpcClient::dispose() {
    if (_disposed) return;
    _disposed = true;
    _subscription.cancel();
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& [id, p] : pending) p.answer.completeError(WsRpcDisposedException(id));
}

std::unique_ptr<WsRpcClient> makeWsRpcClient(WebSocketService& service, TimerSource* timers) {
    QPointer<WebSocketService> guard(&service);
    return std::make_unique<WsRpcClient>(
        service.earlyAnswers(), service.stream(),
        [guard](std::chrono::milliseconds timeout) -> QCoro::Task<bool> {
            if (!guard) return [] () -> QCoro::Task<bool> { co_return false; }();
            return guard->awaitConnection(timeout);
        },
        timers);
}

void disposeWsRpcClient(WsRpcClient& client) {
    try {
        client.dispose();
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("Disposing the websocket RPC client failed"), e);
    }
}

}  // namespace marvo
