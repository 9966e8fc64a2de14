#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/debugging/network_capture.h"
#include "core/network/websocket/websocket_connection_observer.h"

namespace marvo {

// Records the life and the messages of one websocket connection into the capture. Made before
// the connection opens; a new connection gets a new one. Never changes or holds up a message.
class WebSocketLoggingInterceptor final : public WebSocketConnectionObserver {
public:
    static constexpr int maxDecodedChars = 8192;

    WebSocketLoggingInterceptor(NetworkCapture* capture, QUrl uri);

    void connecting() override;
    void connected() override;
    void error(const CapturedError& error);
    void failed(const QString& errorText) override;
    // Only the first call counts.
    void closed(std::optional<int> code, std::optional<QString> reason) override;
    void sent(const QString& message);
    void received(const QString& message) override;
    // The same messages, each recorded as received on its way through.
    [[nodiscard]] Stream<QString> intercept(const Stream<QString>& messages) const;

    [[nodiscard]] const QString& connectionId() const;

private:
    struct State;
    static void record(State& state, const QString& event, std::optional<QString> body, std::optional<int> closeCode,
                       const std::optional<CapturedError>& error) noexcept;
    std::shared_ptr<State> _state;
};

}  // namespace marvo
