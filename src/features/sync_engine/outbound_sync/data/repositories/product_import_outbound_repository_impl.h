#pragma once

#include <memory>

#include "core/network/clients/product_import/product_import_dtos.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_deliveries.h"

namespace marvo {

class ProductDao;
class ProductImportDao;
class ProductImportRemoteDataSource;
struct ProductImportItemTableData;
class ProductSnapshot;

// Delivers accepted goods receipts (entity lane): the document's lines as "attach" lines of one
// import request, under the operation's id as idempotency key. A receipt whose earlier attempt
// may have reached the back office is looked up first and sent again only when the back office
// never received it, so its stock is booked once.
class ProductImportOutboundRepositoryImpl final : public OutboundDelivery {
public:
    ProductImportOutboundRepositoryImpl(ProductImportDao& imports, ProductDao& products,
                                        std::shared_ptr<ProductImportRemoteDataSource> remote);

    static constexpr std::chrono::milliseconds worstCase{250'000};
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return worstCase; }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override;
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override;

    // One document line as an "attach" line; none for a line without positive quantity.
    static std::optional<product_import::ProductImportItemDto> toReceiptRow(const ProductImportItemTableData& line,
                                                                           const ProductSnapshot* product);

private:
    QCoro::Task<std::vector<product_import::ProductImportItemDto>> receiptRows(QString documentId);

    ProductImportDao& _imports;
    ProductDao& _products;
    std::shared_ptr<ProductImportRemoteDataSource> _remote;
};

}  // namespace marvo
