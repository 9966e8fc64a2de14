#include "core/services/workers/plugin_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

#include "core/services/logging/log.h"

namespace marvo {
namespace {

// The port the entry posts to: every message crosses to the owner's thread as a queued call.
class Port final : public PluginWorkerPort {
public:
    Port(PluginWorker* owner, std::function<void(QVariantMap)> deliver) : _owner(owner), _deliver(std::move(deliver)) {}
    void post(QVariantMap message) override {
        QMetaObject::invokeMethod(_owner, [deliver = _deliver, message = std::move(message)] { deliver(message); },
                                  Qt::QueuedConnection);
    }
    void exit() override { QThread::currentThread()->quit(); }

private:
    PluginWorker* _owner;
    std::function<void(QVariantMap)> _deliver;
};

}  // namespace

PluginWorker::PluginWorker(QString debugName, Entry entry) : _debugName(std::move(debugName)), _entry(std::move(entry)) {}

std::unique_ptr<PluginWorker> PluginWorker::spawn(QString debugName, Entry entry) {
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        throw std::logic_error("The plugin worker must be started from the root isolate");
    }
    std::unique_ptr<PluginWorker> worker(new PluginWorker(std::move(debugName), std::move(entry)));
    PluginWorker* self = worker.get();
    self->_thread.setObjectName(self->_debugName);
    self->_host = new QObject;
    self->_host->moveToThread(&self->_thread);
    QObject::connect(&self->_thread, &QThread::finished, self->_host, &QObject::deleteLater);
    QObject::connect(&self->_thread, &QThread::finished, self, [self] { self->onExit(); }, Qt::QueuedConnection);
    self->_thread.start();
    return worker;
}

PluginWorker::~PluginWorker() {
    _closed = true;
    _thread.quit();
    _thread.wait();
}

QCoro::Task<QVariantMap> PluginWorker::request(QString method, QVariantMap args) {
    if (_closed) throw std::logic_error("Plugin isolate worker is closed");
    if (_termination) throw PluginWorkerTerminatedException(*_termination);
    const int id = ++_counter;
    Completer<QVariantMap> answer;
    _pending.emplace(id, answer);
    QVariantMap message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("args"), args}};
    // One port for the worker's life, so that the entry may keep it and post later (events of a
    // poll timer, answers of queued commands); the call holds it too.
    if (!_port) _port = std::make_shared<Port>(this, [this](QVariantMap m) { onMessage(m); });
    std::shared_ptr<PluginWorkerPort> port = _port;
    auto fail = [this](QString error) { onFailure(error, QString()); };
    QMetaObject::invokeMethod(
        _host,
        [entry = _entry, port, message, fail, owner = this] {
            try {
                entry(*port, message);
            } catch (const std::exception& e) {
                QMetaObject::invokeMethod(owner, [fail, text = QString::fromUtf8(e.what())] { fail(text); },
                                          Qt::QueuedConnection);
                QThread::currentThread()->quit();
            } catch (...) {
                QMetaObject::invokeMethod(owner, [fail] { fail(QStringLiteral("unknown error")); }, Qt::QueuedConnection);
                QThread::currentThread()->quit();
            }
        },
        Qt::QueuedConnection);
    co_return co_await answer.future();
}

void PluginWorker::onMessage(const QVariantMap& message) {
    const QVariant id = message.value(QStringLiteral("id"));
    if (id.isValid() && id.typeId() == QMetaType::Int) {
        auto found = _pending.find(id.toInt());
        if (found == _pending.end()) return;  // nobody waits for it any more
        Completer<QVariantMap> answer = found->second;
        _pending.erase(found);
        answer.complete(message);
        return;
    }
    if (!_closed) Q_EMIT eventMessage(message);
}

void PluginWorker::onFailure(const QString& error, const QString& stack) {
    recordTermination(QStringLiteral("Plugin isolate worker failed: ") + error + QLatin1Char('\n') + stack);
}

void PluginWorker::onExit() {
    if (_closed) return;
    recordTermination(QStringLiteral("Plugin isolate worker exited unexpectedly"));
}

void PluginWorker::recordTermination(const QString& message) {
    if (_termination || _closed) return;
    _termination = message;
    Log::e(QStringLiteral("PluginWorker ") + _debugName + QStringLiteral(": ") + message);
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& [id, answer] : pending) answer.completeError(PluginWorkerTerminatedException(message));
}

QCoro::Task<> PluginWorker::dispose() {
    if (_closed) co_return;
    _closed = true;
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& [id, answer] : pending) answer.completeError(std::logic_error("Plugin isolate worker was closed"));
    _thread.quit();
    co_return;
}

}  // namespace marvo
