#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <optional>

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

// Of the records made here, the share the back office has, in whole percent rounded down; all of
// none is 100 (nothing is waiting).
[[nodiscard]] constexpr int shareSynced(qint64 synced, qint64 all) {
    if (all <= 0) return 100;
    return std::clamp(int(synced * 100 / all), 0, 100);
}

// When each downloaded resource last finished and when the till was last online, both on the
// shop's clock.
struct SyncDates {
    std::map<QString, QDateTime> lastDownloads;  // by resource name: "productsDelta", "customersDelta", ...
    std::optional<QDateTime> lastOnline;
    bool operator==(const SyncDates&) const = default;
};

}  // namespace marvo::dashboard
