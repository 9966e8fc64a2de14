#pragma once

#include <QtGlobal>

namespace marvo {

// The bounds of the in-memory capture history.
struct NetworkDebuggerConfig {
    int historyLimit = 300;
    qint64 historyBytes = 8 * 1024 * 1024;
    int messagesPerConnection = 100;
    int messageLimit = 1000;
    int activeLimit = 300;
    bool operator==(const NetworkDebuggerConfig&) const = default;
};

}  // namespace marvo
