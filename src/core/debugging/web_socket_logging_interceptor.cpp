#include "core/debugging/web_socket_logging_interceptor.h"

#include <QElapsedTimer>

#include "core/async/id_generator.h"

namespace marvo {

struct WebSocketLoggingInterceptor::State {
    NetworkCapture* capture = nullptr;
    QUrl uri;
    QString sessionId;
    QString connectionId;
    QElapsedTimer stopwatch;
    qint64 stoppedMicros = -1;
    bool closed = false;
    int sequence = 0;

    [[nodiscard]] qint64 elapsedMicros() const {
        return stoppedMicros >= 0 ? stoppedMicros : stopwatch.nsecsElapsed() / 1000;
    }
};

WebSocketLoggingInterceptor::WebSocketLoggingInterceptor(NetworkCapture* capture, QUrl uri)
    : _state(std::make_shared<State>()) {
    _state->capture = capture;
    _state->uri = std::move(uri);
    try {
        if (capture) _state->sessionId = capture->sessionId();
    } catch (...) {
        _state->capture = nullptr;  // a capture that cannot say its session records nothing
    }
    _state->connectionId = IdGenerator::instance().newId();
    _state->stopwatch.start();
}

const QString& WebSocketLoggingInterceptor::connectionId() const { return _state->connectionId; }

void WebSocketLoggingInterceptor::record(State& state, const QString& event, std::optional<QString> body,
                                         std::optional<int> closeCode, const std::optional<CapturedError>& error) noexcept {
    try {
        if (!state.capture || state.sessionId != state.capture->sessionId()) return;
        const bool message = event == QLatin1String("sent") || event == QLatin1String("received");
        if (message && body && (*body == QLatin1String("PING") || *body == QLatin1String("PONG"))) {
            state.capture->countFiltered();
            return;
        }
        CaptureBody captured = nlohmann::ordered_json();
        if (body) {
            if (body->size() <= maxDecodedChars && event != QLatin1String("closed"))
                captured = NetworkLogSanitizer::decodeText(*body);
            else
                captured = nlohmann::ordered_json(body->left(1024).toStdString());  // only its length matters
        }
        ++state.sequence;
        state.capture->webSocketEvent(event, captured, closeCode, state.connectionId, state.elapsedMicros(), error,
                                      state.sequence, state.uri);
    } catch (...) {
        // A failure drops the event, never the message.
    }
}

void WebSocketLoggingInterceptor::connecting() { record(*_state, QStringLiteral("connecting"), {}, {}, {}); }
void WebSocketLoggingInterceptor::connected() { record(*_state, QStringLiteral("connected"), {}, {}, {}); }
void WebSocketLoggingInterceptor::error(const CapturedError& error) {
    record(*_state, QStringLiteral("error"), {}, {}, error);
}
void WebSocketLoggingInterceptor::failed(const QString& errorText) {
    error(CapturedError{QStringLiteral("WebSocketException"), NetworkLogSanitizer::safeError(errorText), false});
}
void WebSocketLoggingInterceptor::sent(const QString& message) { record(*_state, QStringLiteral("sent"), message, {}, {}); }
void WebSocketLoggingInterceptor::received(const QString& message) {
    record(*_state, QStringLiteral("received"), message, {}, {});
}

void WebSocketLoggingInterceptor::closed(std::optional<int> code, std::optional<QString> reason) {
    if (_state->closed) return;
    _state->closed = true;
    _state->stoppedMicros = _state->stopwatch.nsecsElapsed() / 1000;
    record(*_state, QStringLiteral("closed"), std::move(reason), code, {});
}

Stream<QString> WebSocketLoggingInterceptor::intercept(const Stream<QString>& messages) const {
    return messages.map([state = _state](const QString& message) {
        record(*state, QStringLiteral("received"), message, {}, {});
        return message;
    });
}

}  // namespace marvo
