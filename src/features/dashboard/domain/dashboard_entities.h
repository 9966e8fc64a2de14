#pragma once

#include <QtGlobal>

namespace marvo::dashboard {

// The orders made at this workstation by how far they travelled to the back office.
struct OrderSyncCounts {
    qint64 synced = 0;
    qint64 onItsWay = 0;        // being sent, or waiting behind another operation
    qint64 needsAttention = 0;  // refused by the back office
    bool operator==(const OrderSyncCounts&) const = default;
};

// How much of `whole` `part` is, in whole percent rounded down, within 0 and 100; 0 of 0 is 0.
[[nodiscard]] constexpr int percentOf(qint64 part, qint64 whole) {
    if (whole <= 0 || part <= 0) return 0;
    if (part >= whole) return 100;
    return int(part * 100 / whole);
}

}  // namespace marvo::dashboard
