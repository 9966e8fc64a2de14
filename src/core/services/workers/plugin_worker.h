#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/async/completer.h"

namespace marvo {

// The worker stopped on its own: an uncaught error, or an exit nobody asked for.
class PluginWorkerTerminatedException : public std::runtime_error {
public:
    explicit PluginWorkerTerminatedException(const QString& message)
        : std::runtime_error(("PluginIsolateWorkerTerminatedException: " + message).toStdString()), _message(message) {}
    [[nodiscard]] const QString& message() const { return _message; }

private:
    QString _message;
};

class PluginWorker;

// The worker side of the protocol, handed to the plug-in's entry on the worker thread.
class PluginWorkerPort {
public:
    virtual ~PluginWorkerPort() = default;
    // An answer (a map with the request's integer "id" and "result" or "error") or an event (a map
    // without an integer "id").
    virtual void post(QVariantMap message) = 0;
    // Ends the worker (after answering "close").
    virtual void exit() = 0;
};

// A dedicated background thread that runs a device plug-in (the checkout-scale reader) with a
// numbered request and answer protocol and a stream of unsolicited events. Answers are matched by
// id, not by order; an answer for an id nobody waits for any more is ignored. The owner must
// dispose() it, also after it terminated.
class PluginWorker : public QObject {
    Q_OBJECT
public:
    // Called on the worker thread for each request map ("id", "method", "args"), one at a time.
    // It answers through the port (now or later); the port stays valid while the thread runs, so
    // the entry may keep it. What it throws terminates the worker.
    using Entry = std::function<void(PluginWorkerPort& port, const QVariantMap& request)>;

    // Starts the worker; must be called on the event loop's thread.
    static std::unique_ptr<PluginWorker> spawn(QString debugName, Entry entry);
    ~PluginWorker() override;

    [[nodiscard]] QCoro::Task<QVariantMap> request(QString method, QVariantMap args = {});
    // Fails what is pending ("Plugin isolate worker was closed") and stops the worker. Repeated
    // calls do nothing.
    QCoro::Task<> dispose();

    [[nodiscard]] bool isClosed() const { return _closed; }
    [[nodiscard]] std::optional<QString> termination() const { return _termination; }
    [[nodiscard]] std::size_t pendingCount() const { return _pending.size(); }

Q_SIGNALS:
    void eventMessage(const QVariantMap& message);

private:
    PluginWorker(QString debugName, Entry entry);
    void onMessage(const QVariantMap& message);
    void onFailure(const QString& error, const QString& stack);
    void onExit();
    void recordTermination(const QString& message);

    QString _debugName;
    Entry _entry;
    QThread _thread;
    QObject* _host = nullptr;  // lives on the worker thread, deleted when it finishes
    std::shared_ptr<PluginWorkerPort> _port;  // outlives the thread (destroyed after it is joined)
    std::map<int, Completer<QVariantMap>> _pending;
    int _counter = 0;
    bool _closed = false;
    std::optional<QString> _termination;
};

}  // namespace marvo
