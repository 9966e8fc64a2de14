#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/async/stream.h"

namespace marvo {

// State of the QR payment tile, in declaration order.
enum class MarvoPayAvailability { checking, offline, notOnboarded, unknownShop, unverified, available };

// The localisation key of the hint shown for an availability that does not allow the QR type.
[[nodiscard]] inline const char* marvoPayAvailabilityKey(MarvoPayAvailability a) {
    switch (a) {
    case MarvoPayAvailability::checking: return "MARVO_PAY_TILE_CHECKING";
    case MarvoPayAvailability::offline: return "MARVO_PAY_TILE_OFFLINE";
    case MarvoPayAvailability::notOnboarded: return "MARVO_PAY_TILE_NOT_ONBOARDED";
    case MarvoPayAvailability::unknownShop: return "MARVO_PAY_NO_SHOP";
    case MarvoPayAvailability::unverified: return "MARVO_PAY_TILE_UNVERIFIED";
    case MarvoPayAvailability::available: return "";
    }
    return "";
}

// What the payment controller asks of the QR payment service to set the QR tile: the shop's
// onboarding answer, and the connection (a load is repeated when it comes back).
class MarvoPayAvailabilitySource {
public:
    virtual ~MarvoPayAvailabilitySource() = default;
    // The tile's state for the shop (never throws: a failure answers offline or unverified).
    virtual QCoro::Task<MarvoPayAvailability> resolve(QString shopId) = 0;
    virtual Stream<bool> connectivityChanges() = 0;
};

}  // namespace marvo
