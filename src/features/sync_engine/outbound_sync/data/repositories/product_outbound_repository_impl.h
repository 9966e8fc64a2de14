#pragma once

#include <memory>

#include "features/sync_engine/public/product_conflict.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_deliveries.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"

namespace marvo {

class Clock;
class ProductDao;
class ProductOutboundLocalDataSource;
class ProductImportRemoteDataSource;

// The product lane's delivery: each claimed product creation becomes a "create" line of a
// goods-receipt import (one request per shop), and the verdict is read line by line. Lines that
// share SKU and barcode with another line of their company and shop are refused locally, all of
// them, so the server never has to pick one.
class ProductOutboundRepositoryImpl final : public OutboundBatchDelivery {
public:
    ProductOutboundRepositoryImpl(ProductDao& products, std::shared_ptr<ProductImportRemoteDataSource> remote);
    // With the local writes that resolve product conflicts.
    ProductOutboundRepositoryImpl(ProductDao& products, std::shared_ptr<ProductImportRemoteDataSource> remote,
                                  std::shared_ptr<ProductOutboundLocalDataSource> local, Clock& clock);

    // Websocket wait, the request and the answer wait.
    static constexpr std::chrono::milliseconds worstCase{250'000};
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return worstCase; }
    QCoro::Task<std::vector<OutboundSendOutcome>> sendBatch(std::vector<OutboundOperation> operations) override;
    // Every product creation of the pass against its local product, then grouped by company and
    // shop, oldest first, in batches of 100; a product that cannot be sent, or that shares SKU and
    // barcode with another of its group in any batch, is refused before anything goes out.
    QCoro::Task<std::optional<OutboundBatchPlan>> plan(std::vector<OutboundOperation> operations) override;

    // The user's decision on a parked creation; the operation as it is to be saved. A product that
    // unsent sales or goods receipts still need is never deleted: the decision is refused (logged)
    // and the conflict stays, so the sales keep their lines and are sent once it is settled.
    QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation operation, ProductConflictDecision decision);
    // None unless the operation is a product conflict.
    QCoro::Task<std::optional<ProductConflictOffer>> getConflictOffer(OutboundOperation operation);
    // Open operations that wait for the local product.
    QCoro::Task<std::vector<OutboundOperation>> dependentOperations(QString productId);
    // The server product named by the conflict's data ("existing_product"."id", else "id").
    [[nodiscard]] static std::optional<QString> conflictingIdOf(const OutboundOperation& operation);

private:
    ProductDao& _products;
    std::shared_ptr<ProductOutboundLocalDataSource> _local;
    Clock* _clock = nullptr;
    std::shared_ptr<ProductImportRemoteDataSource> _remote;
};

// The offer of a product conflict read from the local product; none unless the operation is one.
QCoro::Task<std::optional<ProductConflictOffer>> productConflictOffer(ProductOutboundLocalDataSource& local,
                                                                     OutboundOperation operation);

}  // namespace marvo
