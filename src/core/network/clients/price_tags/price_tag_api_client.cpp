/*
 * Fetches price-tag templates with plain GET requests, the whole list or one template by id. Each
 * method awaits the HTTP answer and then hands it to decode, which yields the typed record.
 */
#include "core/network/clients/price_tags/price_tag_api_client.h"

namespace marvo {

QCoro::Task<price_tags::PriceTagsResponse> PriceTagApiClient::getPriceTags() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/price-tag"));
    auto out = co_await decode<price_tags::PriceTagsResponse>(std::move(response));
    co_return out;
}

QCoro::Task<price_tags::PriceTagDto> PriceTagApiClient::getPriceTag(QString templateId) {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/price-tag/") + segment(templateId));
    auto out = co_await decode<price_tags::PriceTagDto>(std::move(response));
    co_return out;
}

}  // namespace marvo
