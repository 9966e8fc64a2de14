/*
 * Creates the one-thread conversion pool on first use; it is never deleted, so no destructor waits
 * on it.
 */
#include "core/network/json_worker.h"

namespace marvo {

QThreadPool& JsonWorker::pool() {
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *instance;
}

}  // namespace marvo
