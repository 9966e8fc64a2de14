#pragma once

namespace marvo {

// State of the QR tile in the payment type grid, in this order.
enum class MarvoPayAvailability { checking, offline, notOnboarded, unknownShop, unverified, available };

// The tooltip / refusal key of a state that is not available (empty for available).
[[nodiscard]] const char* marvoPayAvailabilityKey(MarvoPayAvailability availability);

}  // namespace marvo
