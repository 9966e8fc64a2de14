#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

#include "core/network/clients/product_import/product_import_dtos.h"
#include "features/sync_engine/outbound_sync/domain/entities/product_import_result.h"

namespace marvo {

class ProductImportApiClient;
class WsRpcClient;

// Sends goods-receipt import requests: "create" lines of offline products and "attach" lines of
// accepted goods receipts. The verdict comes in the HTTP body or, after a correlation id, over
// the websocket; either way one result comes back and nothing is thrown for a failed exchange.
class ProductsApiClient;

class ProductImportRemoteDataSource {
public:
    // `products`: asks the back office about rows a completed answer did not name (none: not asked).
    ProductImportRemoteDataSource(ProductImportApiClient& api, WsRpcClient& rpc, ProductsApiClient* products = nullptr)
        : _api(api), _rpc(rpc), _products(products) {}

    // A batch of offline products. Held back (offline, nothing sent) while the websocket that
    // would carry its verdict is down.
    QCoro::Task<ProductImportResult> send(product_import::ProductImportRequest request);
    // An accepted goods receipt, under the idempotency key of its queued operation.
    QCoro::Task<ProductImportResult> sendReceipt(product_import::ProductImportRequest request, QString idempotencyKey);
    // The verdict the back office kept for a receipt sent under this key; none when the key never
    // reached it (the receipt may be sent); an unknown outcome when the look-up itself failed.
    QCoro::Task<std::optional<ProductImportResult>> receiptOutcome(QString idempotencyKey);

    [[nodiscard]] static ProductImportResult verdict(const std::optional<product_import::ProductImportVerdictDto>& data,
                                                     const std::optional<product_import::ProductImportErrorDto>& error,
                                                     bool success);
    std::chrono::milliseconds answerWait{180'000};

private:
    QCoro::Task<ProductImportResult> exchange(product_import::ProductImportRequest request, bool receipt,
                                              QString idempotencyKey = {});

    // A completed batch answer that leaves out rows the back office created or already held: those
    // rows are looked up and counted as skipped, so the lane does not send them forever.
    QCoro::Task<ProductImportResult> confirmUnnamed(product_import::ProductImportRequest request, ProductImportCompleted result);

    ProductImportApiClient& _api;
    WsRpcClient& _rpc;
    ProductsApiClient* _products = nullptr;
};

}  // namespace marvo
