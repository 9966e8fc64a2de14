#include "core/local_source/shop_clock.h"

#include "core/async/clock.h"
#include "core/local_source/local_storage.h"
#include "core/utils/extensions/parse_extensions.h"

namespace marvo {

std::function<QDateTime()> shopClockOf(std::weak_ptr<const LocalStorage> storage, const Clock* clock) {
    return [storage = std::move(storage), clock] {
        const auto live = storage.lock();
        const Clock& source = clock ? *clock : Clock::instance();
        return AppFunctions::shopNow(source.nowUtc(), live ? live->timeZone() : QString());
    };
}

}  // namespace marvo
