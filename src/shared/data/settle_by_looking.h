#pragma once

#include <chrono>
#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>

#include "core/async/timer_source.h"
#include "core/services/logging/log.h"

namespace marvo {

// What a look at the back office told about a request whose answer was lost.
enum class Settlement { landed, notLanded, unknown };

// Settles a request whose answer was lost by looking at what the back office holds, never by
// sending it again: `look` answers whether the request's effect is there (true), not there
// (false), or throws when it cannot be read. It is asked at once and then every `every` until
// `window` has passed, because the back office carries some requests out after accepting them
// (their result travels over the websocket, under a correlation id that was lost with the
// answer). Landed as soon as one look sees the effect; otherwise the last look decides: not
// landed, or unknown when it could not be read. A zero window looks once.
[[nodiscard]] inline QCoro::Task<Settlement> settleByLooking(std::function<QCoro::Task<bool>()> look, QString what,
                                                             TimerSource& timers, std::chrono::milliseconds window,
                                                             std::chrono::milliseconds every) {
    std::chrono::milliseconds waited{0};
    for (;;) {
        Settlement seen = Settlement::notLanded;
        try {
            auto looking = look();
            const bool there = co_await std::move(looking);
            if (there) seen = Settlement::landed;
        } catch (...) {
            Log::w(what + QStringLiteral(": the look-up after the lost answer failed"), std::current_exception());
            seen = Settlement::unknown;
        }
        if (seen == Settlement::landed || waited >= window) {
            Log::i(what + QStringLiteral(": the lost answer is settled as ") +
                   (seen == Settlement::landed      ? QStringLiteral("carried out")
                    : seen == Settlement::notLanded ? QStringLiteral("not carried out")
                                                    : QStringLiteral("not known")));
            co_return seen;
        }
        auto pause = timers.sleepFor(every);
        co_await std::move(pause);
        waited += every;
    }
}

}  // namespace marvo
