#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <variant>

#include "core/async/stream.h"
#include "core/utils/ordered_json.h"

namespace marvo {

// Where the capture hands every record for the daily network log files.
class NetworkFileRecorder {
public:
    virtual ~NetworkFileRecorder() = default;
    virtual QCoro::Task<> start() = 0;
    virtual void add(nlohmann::ordered_json record) = 0;
    [[nodiscard]] virtual QString status() const = 0;
    [[nodiscard]] virtual qint64 droppedCount() const = 0;
    [[nodiscard]] virtual Stream<std::monostate> changes() const = 0;
};

}  // namespace marvo
