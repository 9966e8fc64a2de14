#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

#include "core/async/cancellation.h"
#include "core/async/single_flight.h"
#include "core/async/stream.h"
#include "core/network/json_record.h"
#include "core/network/websocket/early_answer_cache.h"
#include "core/network/websocket/websocket_connection_observer.h"

class QUrl;
class QWebSocket;

namespace marvo {

class ApiTransportFactory;
class ApiUrls;
class AuthInterceptor;
class NetworkCredentials;
class NetworkReachability;
class Timer;
class TimerSource;

// The session's one websocket to the back office. It only receives: every frame is a JSON message
// answering an earlier HTTP request. The service keeps the connection up while the device is
// online (watchdog every 5 s, reconnects after drops with a growing pause), broadcasts every
// decoded message and keeps messages with a correlation id for later waiters. It never throws.
class WebSocketService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds watchdogInterval{5000};
    static constexpr std::chrono::milliseconds maxBackoff{30000};
    // A connection that stayed up this long counts as healthy: its drop is retried at once.
    static constexpr std::chrono::milliseconds healthyAfter{10000};

    // The session's service takes its socket and capture observer from `transports` (the debug
    // proxy and the traffic capture); without one the socket is bare (tests).
    WebSocketService(NetworkCredentials& credentials, const ApiUrls& urls, const NetworkReachability& reachability,
                     std::shared_ptr<AuthInterceptor> auth, TimerSource* timers = nullptr,
                     const ApiTransportFactory* transports = nullptr);
    ~WebSocketService() override;

    void connect();
    // The traffic-capture seam: each new connection gets a fresh observer from `make` (in place
    // of the factory's).
    using ObserverMaker = std::function<std::unique_ptr<WebSocketConnectionObserver>(const QUrl&)>;
    void setConnectionObserver(ObserverMaker make) { _makeObserver = std::move(make); }
    [[nodiscard]] Stream<Json> stream() const { return _messages; }
    [[nodiscard]] std::shared_ptr<EarlyAnswerCache> earlyAnswers() const { return _cache; }
    QCoro::Task<bool> awaitConnection(std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));
    QCoro::Task<> dispose();

    [[nodiscard]] bool isConnected() const { return _connected; }
    [[nodiscard]] bool isDisposed() const { return _disposed; }
    // The pause before the next reconnect while online (zero after a healthy connection).
    [[nodiscard]] std::chrono::milliseconds currentBackoff() const { return _backoff; }

private:
    QCoro::Task<bool> _init();
    QCoro::Task<> _start();
    QCoro::Task<> _reInstance();
    QCoro::Task<> _reconnect();
    void _closeConnection();
    void _watchConnection();
    void _onTextFrame(QWebSocket* channel, QString text);
    void _onBinaryFrame(QWebSocket* channel);
    void _onEnd(QWebSocket* channel);
    void _onError(QWebSocket* channel, QString error);
    QCoro::Task<> _handleRejectedHandshake(quint64 connection);
    QCoro::Task<> _dropOrReconnect();
    QCoro::Task<> _decodeAndBroadcast(QString text);
    [[nodiscard]] QString _mask(QString text) const;

    NetworkCredentials& _credentials;
    const ApiUrls& _urls;
    const NetworkReachability& _reachability;
    std::shared_ptr<AuthInterceptor> _auth;
    TimerSource& _timers;
    const ApiTransportFactory* _transports;
    std::shared_ptr<EarlyAnswerCache> _cache = std::make_shared<EarlyAnswerCache>();
    Stream<Json> _messages;
    QWebSocket* _channel = nullptr;
    ObserverMaker _makeObserver;
    std::unique_ptr<WebSocketConnectionObserver> _observer;  // of the current channel
    std::unique_ptr<Timer> _watchdog;
    SingleFlight<> _reconnectInFlight;
    CancellationSource _lifetime;  // cancelled on dispose: ends back-off pauses and connection waits
    QString _lastToken;
    qint64 _connectedAtMs = 0;
    quint64 _connectionSerial = 0;  // counts the connections opened; names the current one
    std::chrono::milliseconds _backoff{0};
    bool _connected = false;
    bool _started = false;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace marvo
