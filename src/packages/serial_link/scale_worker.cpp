/*
 * Produces a worker entry function that queues incoming requests and answers them one at a time
 * through the worker's port. The first request creates the handler, which serves until a "close"
 * request or the end of the thread shuts it down. The entry owns the shared state, while the log
 * and thread callbacks hold it only weakly.
 */
#include "packages/serial_link/scale_worker.h"

#include <QThread>

#include <deque>

namespace marvo::serial_link {
namespace {

// The handler is null before the first request and again after the end. The port is borrowed, and
// ended is never reset.
struct WorkerShared {
    HandlerFactory makeHandler;
    std::unique_ptr<ScaleWorkerHandler> handler;
    PluginWorkerPort* port = nullptr;
    std::deque<QVariantMap> queue;
    // True while runQueue is looping. A request that arrives during a handler call is only queued,
    // and the running loop picks it up, so calls do not nest.
    bool busy = false;
    bool ended = false;
};

void runQueue(const std::shared_ptr<WorkerShared>& shared) {
    shared->busy = true;
    while (!shared->queue.empty() && !shared->ended) {
        const QVariantMap request = shared->queue.front();
        shared->queue.pop_front();
        const QVariant id = request.value(QStringLiteral("id"));
        const QVariant method = request.value(QStringLiteral("method"));
        const QVariant args = request.value(QStringLiteral("args"));
        // Missing args are allowed and reach the handler as an empty map.
        if (id.typeId() != QMetaType::Int || method.typeId() != QMetaType::QString ||
            (args.isValid() && args.typeId() != QMetaType::QVariantMap)) {
            continue;  // malformed: ignored
        }
        QVariantMap reply{{QStringLiteral("id"), id}};
        try {
            reply.insert(QStringLiteral("result"), shared->handler->handle(method.toString(), args.toMap()));
        } catch (...) {
            // An exception becomes the reply to its own request, and the loop goes on.
            reply.insert(QStringLiteral("error"), shared->handler->describe(std::current_exception()));
        }
        shared->port->post(reply);
        // The reply is posted before the port exits. Setting ended first silences log lines from
        // shutdown and drops the requests still queued.
        if (method.toString() == QLatin1String("close")) {
            shared->ended = true;
            shared->handler->shutdown();
            shared->handler.reset();
            shared->port->exit();
        }
    }
    shared->busy = false;
}

}  // namespace

PluginWorker::Entry queuedScaleWorkerEntry(HandlerFactory makeHandler) {
    auto shared = std::make_shared<WorkerShared>();
    shared->makeHandler = std::move(makeHandler);
    return [shared](PluginWorkerPort& port, const QVariantMap& request) {
        // Without this, a request after "close" would find no handler and create a new one.
        if (shared->ended) return;
        if (!shared->handler) {
            shared->port = &port;
            // A strong pointer in the log callback could form a cycle, since the shared state owns
            // the handler that receives it.
            std::weak_ptr<WorkerShared> weak = shared;
            shared->handler = shared->makeHandler([weak](const QString& text) {
                if (auto s = weak.lock(); s && s->port && !s->ended) {
                    s->port->post(QVariantMap{{QStringLiteral("log"), text}});
                }
            });
            // A worker disposed without "close" still releases its port on its own thread.
            QObject::connect(QThread::currentThread(), &QThread::finished, QThread::currentThread(), [weak] {
                // After "close" the handler is already gone, so shutdown does not run twice.
                if (auto s = weak.lock(); s && s->handler) {
                    s->ended = true;
                    s->handler->shutdown();
                    s->handler.reset();
                }
            }, Qt::DirectConnection);
        }
        shared->queue.push_back(request);
        if (!shared->busy) runQueue(shared);
    };
}

}  // namespace marvo::serial_link
