#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

#include "core/presentation/cubit.h"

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

// Runs `handler`, which changes the cart's state through an emitter onto it: the cart closing
// while it waits ends it as quietly as the closing of its own controller does.
inline QCoro::Task<> endingWithCart(QCoro::Task<> handler) {
    try {
        co_await std::move(handler);
    } catch (const HandlerEnded&) {
    }
}

}  // namespace marvo::sale_controller
