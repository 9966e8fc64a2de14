#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/async/timer_source.h"

namespace marvo {

// A stream that delivers a value of `source` only after `quiet` has passed without a newer one
// (the newest value wins). It listens to `source` only while it has listeners itself; a value
// still waiting when the last listener leaves is dropped. `timers` must outlive the stream.
template <typename T>
Stream<T> debounce(const Stream<T>& source, std::chrono::milliseconds quiet,
                   TimerSource& timers = TimerSource::instance()) {
    struct Pending {
        Subscription upstream;
        std::unique_ptr<Timer> timer;
        std::optional<T> value;
    };
    Stream<T> out;
    auto pending = std::make_shared<Pending>();
    auto weakOut = out.weakRef();
    TimerSource* timerSource = &timers;
    out.setOnFirstListen([source, pending, weakOut, quiet, timerSource] {
        std::weak_ptr<Pending> weak = pending;
        pending->upstream = source.listen([weak, weakOut, quiet, timerSource](const T& value) {
            auto p = weak.lock();
            if (!p) return;
            p->value = value;
            p->timer = timerSource->singleShot(quiet, [weak, weakOut] {
                auto fired = weak.lock();
                if (!fired || !fired->value) return;
                T next = std::move(*fired->value);
                fired->value.reset();
                if (auto target = weakOut.lock()) target->add(next);
            });
        });
    });
    out.setOnLastCancel([pending] {
        pending->upstream.cancel();
        pending->timer.reset();
        pending->value.reset();
    });
    return out;
}

}  // namespace marvo
