#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace marvo {

// The process's network capture as the logger holds it (`Log::network`). The capture implements
// it and start-up installs how one is made (`Log::setNetworkSinkFactory`) before
// `Log::initializeNetwork`, so the logger depends on no capture code.
class NetworkLogSink {
public:
    virtual ~NetworkLogSink() = default;
    // Starts writing the capture's files; completes when they are ready or unavailable.
    virtual QCoro::Task<> start() = 0;
};

// Makes the process's capture over its folder of log files (empty: no documents folder).
using NetworkLogSinkFactory = std::function<NetworkLogSink*(const QString& folder)>;

}  // namespace marvo
