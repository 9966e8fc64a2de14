#pragma once

#include <QString>

#include <optional>

namespace marvo {

// What the traffic capture learns of one websocket connection: a new observer for each
// connection, made before it opens. Observers only watch; they never change a frame.
class WebSocketConnectionObserver {
public:
    virtual ~WebSocketConnectionObserver() = default;
    virtual void connecting() = 0;
    virtual void connected() = 0;
    virtual void received(const QString& text) = 0;
    virtual void failed(const QString& errorText) = 0;
    virtual void closed(std::optional<int> code, std::optional<QString> reason) = 0;
};

}  // namespace marvo
