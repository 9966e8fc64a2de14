#include "core/network/clients/product_import/product_import_api_client.h"

#include "core/network/clients/shared/base_response.h"

namespace marvo {

QCoro::Task<product_import::ProductImportAcceptResponse> ProductImportApiClient::createWithProducts(
    product_import::ProductImportRequest request, QString channel) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    QueryParams query{{QString::fromLatin1(responseChannelKey), std::move(channel)}};
    HttpResponse response = co_await call("POST", QStringLiteral("/v2/product-import/create-with-products"),
                                          std::move(query), std::move(body));
    auto out = co_await decode<product_import::ProductImportAcceptResponse>(std::move(response), DecodeOn::caller);
    co_return out;
}

}  // namespace marvo
