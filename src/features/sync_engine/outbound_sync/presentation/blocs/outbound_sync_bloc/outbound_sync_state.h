#pragma once

#include <QString>

#include <optional>
#include <set>
#include <vector>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_engine_values.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"

namespace marvo {

// The product the server already holds, as a duplicate refusal describes it.
struct ProductConflictServerCard {
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    bool operator==(const ProductConflictServerCard&) const = default;
    // From the refusal's data: its "existing_product" object, else the top level. None for no
    // data, text that is not JSON, or JSON that is no object.
    static std::optional<ProductConflictServerCard> fromErrorData(const std::optional<QString>& data);
};

// One row of the queue monitor.
struct OutboundQueueItem {
    OutboundOperation operation;
    QString title;  // the node's label in the last graph, else the entity id
    std::vector<OutboundBlockReason> blockReasons;
    bool needsAttention = false;
    bool hasDependents = false;        // something in the last graph waits on it or on its entity
    bool heldByProductImport = false;  // a product an unfinished goods-receipt acceptance waits on

    [[nodiscard]] bool isCancellable() const;
    [[nodiscard]] bool isProductConflict() const { return operation.isProductConflict(); }
    [[nodiscard]] std::optional<ProductConflictServerCard> serverCard() const {
        return ProductConflictServerCard::fromErrorData(operation.lastErrorData);
    }
    bool operator==(const OutboundQueueItem&) const = default;
};

struct OutboundSyncState {
    std::vector<OutboundQueueItem> items;  // unresolved first, then finished ones when shown
    OutboundQueueSummary summary;
    OutboundDependencyGraphSnapshot graph;
    std::set<OutboundOperationStatus> statuses;  // empty: all
    std::set<OutboundOperationKind> kinds;       // empty: all
    QString query;
    bool showTerminal = false;
    bool isLoading = false;

    [[nodiscard]] std::vector<OutboundQueueItem> visibleItems() const;
    bool operator==(const OutboundSyncState& other) const {
        return items == other.items && summary == other.summary && graph == other.graph && statuses == other.statuses &&
               kinds == other.kinds && query == other.query && showTerminal == other.showTerminal;
    }
};

// Events of the queue monitor.
struct OutboundSyncStarted {};
struct OutboundSyncRefreshRequested {};
struct OutboundSyncFilterChanged {
    std::optional<std::set<OutboundOperationStatus>> statuses;
    std::optional<std::set<OutboundOperationKind>> kinds;
    std::optional<bool> showTerminal;
};
struct OutboundSyncSearchChanged {
    QString query;
};
struct OutboundSyncRetryRequested {
    QString operationId;
};
struct OutboundSyncCancelRequested {
    QString operationId;
};
struct OutboundSyncConflictResolved {
    QString operationId;
    ProductConflictDecision decision;
};

}  // namespace marvo
