#pragma once

// What the persistence facade reports for each unit of inbound work.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

// The key a row's id is known by in PagePersistResult::rowKeys.
[[nodiscard]] quint64 rowKey(const QString& id);

// One page of a delta resource.
struct PagePersistResult {
    qint64 fetched = 0;    // rows in the answer
    qint64 persisted = 0;  // rows written
    qint64 removed = 0;    // rows deleted
    std::optional<qint64> total;  // the server's count of matching rows
    std::optional<QDateTime> latestUpdatedAt;  // newest update time among the rows, UTC
    // The server's time when it answered (its "Date" header), UTC; absent when it sent none.
    std::optional<QDateTime> serverTime;
    // A 64-bit hash of each row's id (rowKey), in answer order: a row met twice in one paging
    // shows that the result moved under it. Hashes, not the ids: a page may hold 100,000 rows, and
    // their texts would be freed on the event loop.
    std::vector<quint64> rowKeys;
    bool operator==(const PagePersistResult&) const = default;
    [[nodiscard]] QString toString() const;
};

// A bootstrap cache download.
struct BootstrapPersistResult {
    qint64 fetched = 0;
    qint64 persisted = 0;
    std::optional<QDateTime> snapshotAt;  // the time of the cache snapshot, UTC
    bool operator==(const BootstrapPersistResult&) const = default;
    [[nodiscard]] QString toString() const;
};

// The reconcile of deleted products.
struct ReconcilePersistResult {
    qint64 checked = 0;       // products asked about
    qint64 flagged = 0;       // products marked deleted
    qint64 failedChunks = 0;  // chunks whose request or write failed
    bool operator==(const ReconcilePersistResult&) const = default;
    [[nodiscard]] QString toString() const;
};

// A whole-resource snapshot.
struct SnapshotPersistResult {
    qint64 persisted = 0;
    qint64 removed = 0;
    bool operator==(const SnapshotPersistResult&) const = default;
    [[nodiscard]] QString toString() const;
};

// Days that bound an orders request (the bootstrap's rescue only); both ends as UTC times.
struct SyncDateWindow {
    QDateTime start;
    QDateTime end;
    bool operator==(const SyncDateWindow&) const = default;
};

// What a bootstrap download reports while it runs.
enum class SyncBootstrapEvent { progress, awaitingServerStarted, awaitingServerEnded };
template <>
struct EnumDescription<SyncBootstrapEvent> {
    static constexpr auto name = "SyncBootstrapEvent";
    static constexpr std::array values{std::pair{SyncBootstrapEvent::progress, "progress"},
                                       std::pair{SyncBootstrapEvent::awaitingServerStarted, "awaitingServerStarted"},
                                       std::pair{SyncBootstrapEvent::awaitingServerEnded, "awaitingServerEnded"}};
};

}  // namespace marvo
