#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace marvo {

// The bookkeeping the synchronisation of earlier releases kept in the settings.
struct LegacyCursorSnapshot {
    std::optional<QString> lastUpdateDateProduct;
    std::optional<QString> lastUpdateDateOrder;
    std::optional<QString> lastUpdateDateCustomer;
    std::optional<QString> lastUpdateClientDebts;
    bool initialDownload = false;
    std::optional<qint64> serverUtcTimeDifference;  // seconds
    bool operator==(const LegacyCursorSnapshot&) const = default;
};

// What earlier releases left behind for the synchronisation engines: their cursors, the
// per-order delivery attempts and one-time flags. The settings are loaded before any session
// starts, so the reads are synchronous.
class LegacySyncState {
public:
    virtual ~LegacySyncState() = default;
    [[nodiscard]] virtual LegacyCursorSnapshot readCursors() const = 0;
    [[nodiscard]] virtual qint64 orderSyncAttemptsOf(const QString& orderId) const = 0;  // 0 when none
    [[nodiscard]] virtual bool isMarked(const QString& flag) const = 0;                 // false when absent
    virtual QCoro::Task<> mark(QString flag) = 0;
};

}  // namespace marvo
