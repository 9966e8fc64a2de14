#pragma once

#include "features/sync_engine/outbound_sync/domain/entities/order_offline_result.h"
#include "features/sync_engine/outbound_sync/domain/entities/product_import_result.h"

namespace marvo {

// Turns the answer to one order request into the result the engine applies. Stateless.
class OutboundResponseClassifier {
public:
    static constexpr qint64 alreadyStored = 20029;
    static constexpr qint64 productRefusal = 20036;
    static constexpr qint64 historyClosed = 20048;

    [[nodiscard]] static OrderClassification classifyOrder(const OrderOfflineResult& result);
    // One outcome per sent line, for the answer to one batch of offline products.
    [[nodiscard]] static std::vector<ProductLineOutcome> classifyProductBatch(const ProductImportResult& result,
                                                                             const std::vector<OutboundProductLine>& lines);
    // The fields ("name", "sku", "barcode") in which the server's product differs from the line.
    [[nodiscard]] static QStringList divergence(const OutboundProductLine& line, const ProductImportItem& item);
};

}  // namespace marvo
