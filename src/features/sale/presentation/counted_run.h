#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

namespace marvo::sale_controller {

// Runs `handler` counted in `running` (a sale controller's runningHandlers()) until it ends,
// however it ends.
inline QCoro::Task<> countedRun(std::shared_ptr<int> running, QCoro::Task<> handler) {
    ++*running;
    struct Done {
        std::shared_ptr<int> running;
        ~Done() { --*running; }
    } done{running};
    co_await std::move(handler);
}

}  // namespace marvo::sale_controller
