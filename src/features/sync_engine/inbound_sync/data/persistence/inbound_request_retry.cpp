#include "features/sync_engine/inbound_sync/data/persistence/inbound_request_retry.h"

#include <algorithm>
#include <cmath>

#include "core/network/http/http_types.h"

namespace marvo {

std::chrono::milliseconds InboundRequestRetry::delayAfter(int failedAttempt, RandomSource& random) {
    const double base = 200.0 * std::pow(2.0, std::clamp(failedAttempt, 0, 30));
    const double varied = base * (0.75 + 0.5 * random.nextDouble());
    return std::chrono::milliseconds(static_cast<qint64>(std::min(varied, 30'000.0)));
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

}  // namespace marvo
