#include "core/services/workers/compute_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace marvo {
namespace {
ComputeWorker* sharedWorker = nullptr;
}

ComputeWorker::ComputeWorker(QObject* parent) : QObject(parent) {
    _pool.setMaxThreadCount(1);
    _pool.setObjectName(QStringLiteral("shared"));
    _pool.setExpiryTimeout(-1);
}

ComputeWorker::~ComputeWorker() {
    terminate();
    _pool.waitForDone();
}

void ComputeWorker::initialize() {
    if (sharedWorker) throw std::logic_error("ComputeWorker: the shared worker is already initialised");
    sharedWorker = new ComputeWorker(QCoreApplication::instance());
}

ComputeWorker* ComputeWorker::instance() { return sharedWorker; }

void ComputeWorker::shutdown() {
    delete sharedWorker;
    sharedWorker = nullptr;
}

void ComputeWorker::terminate() {
    // Queued jobs still run their wrapper, which sees the flag and fails the caller.
    _terminated = true;
}

void ComputeWorker::deliverOnLoop(const QPointer<ComputeWorker>& self, std::function<void()> deliver) {
    Q_UNUSED(self);
    // The application delivers, so a caller still gets its answer when the worker went meanwhile.
    QObject* context = QCoreApplication::instance();
    if (!context) return;
    QMetaObject::invokeMethod(context, std::move(deliver), Qt::QueuedConnection);
}

}  // namespace marvo
