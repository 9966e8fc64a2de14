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
};

}  // namespace marvo
