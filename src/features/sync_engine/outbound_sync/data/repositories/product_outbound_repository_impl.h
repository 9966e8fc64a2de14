#pragma once

#include <memory>

#include "features/sync_engine/outbound_sync/domain/repositories/outbound_deliveries.h"

namespace marvo {

class ProductDao;
class ProductImportRemoteDataSource;

// The product lane's delivery: each claimed product creation becomes a "create" line of a
// goods-receipt import (one request per shop), and the verdict is read line by line. Lines that
// share SKU and barcode with another line of their company and shop are refused locally, all of
// them, so the server never has to pick one.
class ProductOutboundRepositoryImpl final : public OutboundBatchDelivery {
public:
    ProductOutboundRepositoryImpl(ProductDao& products, std::shared_ptr<ProductImportRemoteDataSource> remote);

    // Websocket wait, the request and the answer wait.
    static constexpr std::chrono::milliseconds worstCase{250'000};
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return worstCase; }
    QCoro::Task<std::vector<OutboundSendOutcome>> sendBatch(std::vector<OutboundOperation> operations) override;

private:
    ProductDao& _products;
    std::shared_ptr<ProductImportRemoteDataSource> _remote;
};

}  // namespace marvo
