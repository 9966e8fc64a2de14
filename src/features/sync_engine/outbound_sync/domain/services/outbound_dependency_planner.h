#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_engine_values.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"
#include "features/sync_engine/outbound_sync/domain/entities/product_import_result.h"

namespace marvo {

// Whether what an operation waits for holds. Stateless.
class OutboundDependencyEvaluator {
public:
    // The ids of operations that take part in a cycle of operation dependencies, ascending.
    [[nodiscard]] static QStringList findCycles(const std::vector<OutboundOperation>& operations);
    [[nodiscard]] static OutboundReadiness evaluate(const OutboundOperation& operation,
                                                    const OutboundDependencySnapshot& snapshot);
    // By operation id; a later operation with the same id replaces an earlier one.
    [[nodiscard]] static std::map<QString, OutboundReadiness> evaluateAll(const std::vector<OutboundOperation>& operations,
                                                                           const OutboundDependencySnapshot& snapshot);
};

// The order in which the lanes take their work. Stateless.
class OutboundScheduler {
public:
    static constexpr std::size_t productBatchSize = 100;

    // Customer creations, E-POS log uploads and goods-receipt acceptances, oldest first (ties by id).
    [[nodiscard]] static std::vector<OutboundOperation> orderEntities(const std::vector<OutboundOperation>& operations);
    // Order creations, edits and deletions: by the birth of their history chain, then sequence,
    // creation time and id, so a chain goes out together and a parent order before its returns.
    [[nodiscard]] static std::vector<OutboundOperation> orderTransactions(const std::vector<OutboundOperation>& operations,
                                                                         const std::map<QString, QDateTime>& births);
    // Product creations in batches of at most 100, in the given order.
    [[nodiscard]] static std::vector<std::vector<OutboundOperation>> productBatches(
        const std::vector<OutboundOperation>& operations);

    // The plan of one company and shop: its batches, oldest first, and the lines that share their
    // SKU and barcode with another line of the group (all of them, the oldest too).
    struct ProductBatchPlan {
        QString groupKey;  // company id, a space, shop id
        std::vector<std::vector<OutboundProductLine>> batches;
        std::vector<OutboundProductLine> duplicates;
    };
    // Groups the product creations by company and shop (in the order groups are first met), finds
    // the duplicates of each group over all of its lines and cuts the rest into batches of 100.
    [[nodiscard]] static std::vector<ProductBatchPlan> planProductBatches(const std::vector<OutboundProductLine>& lines);
};

// The dependency graph the queue monitor shows. Stateless.
class OutboundGraphBuilder {
public:
    [[nodiscard]] static OutboundDependencyGraphSnapshot build(
        const std::map<QString, OutboundEntityConfirmation>& confirmations, const QDateTime& now,
        const std::vector<OutboundOperation>& operations, const std::map<QString, OutboundReadiness>& readiness);
};

// Many attempts, failing online for half an hour, or waiting on something the server has no way of
// learning (its readiness names a dependency that cannot be met by itself): somebody should look at it.
[[nodiscard]] bool outboundNeedsAttention(const OutboundOperation& operation, const QDateTime& now,
                                          const OutboundReadiness* readiness = nullptr);

}  // namespace marvo
