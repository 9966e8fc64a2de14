#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>

#include "core/services/workers/plugin_worker.h"

namespace marvo::serial_link {

// The command side of a scale reader's worker, made and used on the worker thread only.
class ScaleWorkerHandler {
public:
    virtual ~ScaleWorkerHandler() = default;
    // The command's result; throws for a failure, which `describe` turns into the reply's "error".
    virtual QVariant handle(const QString& method, const QVariantMap& args) = 0;
    [[nodiscard]] virtual QVariantMap describe(const std::exception_ptr& error) = 0;
    // Releases the port and timers; called on the worker thread before it ends.
    virtual void shutdown() = 0;
};

using LogSink = std::function<void(const QString&)>;
using HandlerFactory = std::function<std::unique_ptr<ScaleWorkerHandler>(LogSink log)>;

// A plug-in worker entry that runs one command at a time in arrival order: a command that arrives
// while another waits (the poll timer keeps running then) is queued behind it. Log lines go out as
// {"log": text} events. After answering "close" the worker shuts its handler down and ends.
[[nodiscard]] PluginWorker::Entry queuedScaleWorkerEntry(HandlerFactory makeHandler);

}  // namespace marvo::serial_link
