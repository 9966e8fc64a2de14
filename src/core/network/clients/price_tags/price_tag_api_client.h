#pragma once

#include "core/network/clients/price_tags/price_tag_dtos.h"
#include "core/network/rest_client.h"

namespace marvo {

// The company's price-tag templates; answers are small and read on the calling thread.
class PriceTagApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<price_tags::PriceTagsResponse> getPriceTags();
    QCoro::Task<price_tags::PriceTagDto> getPriceTag(QString templateId);
};

}  // namespace marvo
