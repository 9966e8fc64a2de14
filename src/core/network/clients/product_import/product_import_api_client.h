#pragma once

#include "core/network/clients/product_import/product_import_dtos.h"
#include "core/network/rest_client.h"

namespace marvo {

// The product import: rows of offline-created products and of received stock for one shop.
// Written and read on the calling thread.
class ProductImportApiClient : public RestClient {
public:
    using RestClient::RestClient;
    // `channel` is the answer channel (callers pass "HTTP" to get the verdict in the body).
    QCoro::Task<product_import::ProductImportAcceptResponse> createWithProducts(
        product_import::ProductImportRequest request, QString channel);

    // The same request under an idempotency key ("Idempotency-Key"): the back office applies a
    // key once and answers a repeat with the verdict it gave the first time.
    QCoro::Task<product_import::ProductImportAcceptResponse> createWithProducts(
        product_import::ProductImportRequest request, QString channel, QString idempotencyKey);
    // The verdict kept for an idempotency key; none when the back office never received the key
    // (its own HTTP 404; a proxy's 404 page fails like any other answer).
    // GET "/v2/product-import/outcome?idempotency_key=<key>".
    QCoro::Task<std::optional<product_import::ProductImportAcceptResponse>> outcomeOf(QString idempotencyKey);
};

}  // namespace marvo
