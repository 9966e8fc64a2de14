#include "features/sync_engine/inbound_sync/data/persistence/inbound_request_retry.h"

#include <algorithm>
#include <cmath>

#include "core/network/http/answer_headers.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"

namespace marvo {

using std::chrono::milliseconds;

milliseconds InboundRequestRetry::delayAfter(int failedAttempt, RandomSource& random) {
    const double base = 200.0 * std::pow(2.0, std::clamp(failedAttempt, 0, 30));
    const double varied = base * (0.75 + 0.5 * random.nextDouble());
    return milliseconds(static_cast<qint64>(std::min(varied, 30'000.0)));
}

bool InboundRequestRetry::isRetryable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        switch (failure.kind()) {
        case RequestFailure::Kind::connectionTimeout:
        case RequestFailure::Kind::sendTimeout:
        case RequestFailure::Kind::receiveTimeout:
        case RequestFailure::Kind::connectionError: return true;
        default: return false;
        }
    } catch (...) {
        return false;
    }
}

std::optional<milliseconds> InboundRequestRetry::waitAfter(int failedAttempt, const std::exception_ptr& error,
                                                           RandomSource& random) {
    if (isRetryable(error)) return delayAfter(failedAttempt, random);
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        const auto status = failure.status();
        // A busy or resting server that says when to come back is asked again then, not at once
        // and not in the next pass a few seconds later.
        if (!failure.response() || !status || (*status != 429 && *status != 503)) return std::nullopt;
        const auto asked = retryAfterOf(*failure.response());
        if (!asked) return std::nullopt;
        const milliseconds wait = asked->count() > 0 ? std::min(*asked, longestRetryAfter) : delayAfter(failedAttempt, random);
        Log::i(QStringLiteral("InboundSync: %1 answered %2; asking again in %3 s as it asked")
                   .arg(failure.request().path)
                   .arg(*status)
                   .arg(static_cast<double>(wait.count()) / 1000.0));
        return wait;
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<bool> InboundRequestRetry::_pause(milliseconds wait, std::shared_ptr<SyncCancellationToken> token) {
    milliseconds left = wait;
    do {
        const milliseconds step = token ? std::min(left, waitStep) : left;
        auto sleep = TimerSource::instance().sleepFor(step);
        co_await std::move(sleep);
        left -= step;
        if (token && token->isCancelled()) co_return true;
    } while (left.count() > 0);
    co_return false;
}

}  // namespace marvo
