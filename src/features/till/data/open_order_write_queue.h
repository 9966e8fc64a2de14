#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "core/async/serial_queue.h"

namespace marvo {

// Every write to one open order runs through that order's queue: one write reads, changes and
// stores the order before the next one starts, so two writes started together never undo each
// other. Order creation has a queue of its own, so two creations never draw the same number.
// One instance serves the whole session (the data clients themselves hold no state).
class OpenOrderWriteQueue {
public:
    // `operation`: a named callable returning QCoro::Task<R> (see SerialQueue::run).
    template <typename F>
    auto run(QString orderId, F& operation) -> QCoro::Task<typename std::invoke_result_t<F&>::value_type> {
        using R = typename std::invoke_result_t<F&>::value_type;
        auto queue = _queues.value(orderId);
        if (!queue) {
            queue = std::make_shared<SerialQueue>();
            _queues.insert(orderId, queue);
        }
        return runOn<R>(std::move(orderId), std::move(queue), operation);
    }

    template <typename F>
    auto runCreation(F& operation) {
        return _creation.run(operation);
    }

    // Orders with a queue that still has work.
    [[nodiscard]] qsizetype busyOrders() const { return _queues.size(); }

    // The open orders their screens left, for the next creation to give back (newest first).
    void noteLeft(QString orderId) {
        if (!orderId.isEmpty() && !_left.contains(orderId)) _left.push_back(std::move(orderId));
    }
    [[nodiscard]] QStringList takeLeft() {
        QStringList newestFirst(_left.rbegin(), _left.rend());
        _left.clear();
        return newestFirst;
    }

private:
    template <typename R, typename F>
    QCoro::Task<R> runOn(QString orderId, std::shared_ptr<SerialQueue> queue, F operation) {
        struct Forget {
            OpenOrderWriteQueue* owner;
            QString id;
            std::shared_ptr<SerialQueue> queue;
            ~Forget() {
                if (queue->isIdle() && owner->_queues.value(id) == queue) owner->_queues.remove(id);
            }
        } forget{this, orderId, queue};
        auto turn = queue->run(operation);
        if constexpr (std::is_void_v<R>) {
            co_await turn;
        } else {
            R result = co_await turn;
            co_return result;
        }
    }

    QHash<QString, std::shared_ptr<SerialQueue>> _queues;
    SerialQueue _creation;
    QStringList _left;
};

}  // namespace marvo
