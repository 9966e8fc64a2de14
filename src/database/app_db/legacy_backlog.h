#pragma once

// The legacy store's unsent work that SQLite does not hold yet, and the rows that outbound
// operations name (what a wipe must keep and what a logout would lose).

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/database_sqlite/models/outbound_operation_record.h"

namespace marvo {

class LegacyStore;
class Sql;

// Text ids of legacy work that SQLite does not hold yet.
struct LegacyBacklog {
    QSet<QString> operationKeys;  // deduplication keys of legacy queue operations
    QSet<QString> productIds;
    QSet<QString> orderIds;
    QSet<QString> customerIds;

    // An id counts once per set it is in.
    [[nodiscard]] int size() const {
        return int(operationKeys.size() + productIds.size() + orderIds.size() + customerIds.size());
    }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    bool operator==(const LegacyBacklog&) const = default;
};

// The rows a set of outbound operations acts on or waits for.
struct LegacyRowsNamed {
    QSet<QString> customerIds;
    QSet<QString> importIds;
    QSet<QString> operationKeys;
    QSet<QString> orderIds;
    QSet<QString> productIds;

    void add(const LegacyRowsNamed& other);
    [[nodiscard]] bool isEmpty() const {
        return customerIds.isEmpty() && importIds.isEmpty() && operationKeys.isEmpty() && orderIds.isEmpty() &&
               productIds.isEmpty();
    }
    bool operator==(const LegacyRowsNamed&) const = default;
};

// Each operation's key, the entity it acts on (by its kind) and the products and customers its
// entity dependencies name; operation dependencies add nothing.
[[nodiscard]] LegacyRowsNamed rowsNamedBy(const std::vector<OutboundOperationRecord>& operations);
// The rows the unresolved SQLite queue names, with every operation an unresolved one waits for
// (whatever its status) and, in turn, what that one waits for. In the caller's transaction.
[[nodiscard]] LegacyRowsNamed rowsNamedByUnresolvedQueue(Sql& sql);

// The non-empty ids; without a loader all of them, otherwise those the loaded set lacks. The
// loader runs at most once and only when there is an id to compare.
QCoro::Task<QSet<QString>> missingFrom(std::vector<std::optional<QString>> ids,
                                       std::function<QCoro::Task<QSet<QString>>()> loader);

// "PROCESS" and "FAIL": work not yet handed to the server.
[[nodiscard]] bool isUnsentLegacyStatus(const std::optional<QString>& status);

// Inside the caller's legacy write: the orders (sync, edit and delete status) and customers among
// these ids whose unsent work the SQLite queue now holds become "SUCCESS"; others stay as they are.
void markLegacyOrdersQueuedIn(LegacyStore& legacy, const QSet<QString>& orderIds);
void markLegacyCustomersQueuedIn(LegacyStore& legacy, const QSet<QString>& customerIds);

}  // namespace marvo
