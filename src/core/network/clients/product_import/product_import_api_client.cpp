/*
 * Posts product rows for import and can ask later what became of them. The plain upload goes
 * through call, while the keyed one fills in its own HttpRequest to add an Idempotency-Key header.
 * The same key then lets outcomeOf fetch the verdict. All three paths decode into one response
 * type, which may hold the verdict or just an acknowledgement.
 */
#include "core/network/clients/product_import/product_import_api_client.h"

#include "core/network/clients/shared/base_response.h"
#include "core/network/http/back_office_answer.h"

namespace marvo {

QCoro::Task<product_import::ProductImportAcceptResponse> ProductImportApiClient::createWithProducts(
    product_import::ProductImportRequest request, QString channel) {
    // The request is moved from here, so nothing below may read it.
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    QueryParams query{{QString::fromLatin1(responseChannelKey), std::move(channel)}};
    HttpResponse response = co_await call("POST", QStringLiteral("/v2/product-import/create-with-products"),
                                          std::move(query), std::move(body));
    auto out = co_await decode<product_import::ProductImportAcceptResponse>(std::move(response));
    co_return out;
}

// Uses the same path, query and body as the plain overload. The caller must keep the key, because
// outcomeOf needs the same text to find the verdict.
QCoro::Task<product_import::ProductImportAcceptResponse> ProductImportApiClient::createWithProducts(
    product_import::ProductImportRequest request, QString channel, QString idempotencyKey) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    HttpRequest http;
    http.method = "POST";
    http.path = QStringLiteral("/v2/product-import/create-with-products");
    http.query.emplace_back(QString::fromLatin1(responseChannelKey), std::move(channel));
    http.body = std::move(body);
    http.contentType = "application/json";
    http.setHeader("Accept", "application/json");
    http.setHeader("Idempotency-Key", idempotencyKey.toUtf8());
    auto sending = sendRequest(std::move(http));
    HttpResponse response = co_await sending;
    auto decoding = decode<product_import::ProductImportAcceptResponse>(std::move(response));
    auto out = co_await decoding;
    co_return out;
}

// Decoding happens after the try block, so an answer that cannot be decoded is not mistaken for an
// unknown key.
QCoro::Task<std::optional<product_import::ProductImportAcceptResponse>> ProductImportApiClient::outcomeOf(QString idempotencyKey) {
    // Stays empty only when the catch block accepts a 404, since it rethrows every other
    // RequestFailure.
    std::optional<HttpResponse> response;
    // In the catch block the status test runs first, so the failure's response is dereferenced
    // only for a 404.
    try {
        QueryParams query{{QStringLiteral("idempotency_key"), idempotencyKey}};
        auto asking = call("GET", QStringLiteral("/v2/product-import/outcome"), std::move(query));
        HttpResponse answer = co_await asking;
        response = std::move(answer);
    } catch (const RequestFailure& failure) {
        // Only the back office's own 404 says it never received the key: a proxy's page says nothing.
        if (failure.status() != 404 || !carriesBackOfficeVerdict(*failure.response())) throw;
    }
    if (!response) co_return std::nullopt;
    auto decoding = decode<product_import::ProductImportAcceptResponse>(std::move(*response));
    auto out = co_await decoding;
    co_return out;
}

}  // namespace marvo
