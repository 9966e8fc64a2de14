#include "core/network/clients/logs/logs_api_client.h"

namespace marvo {

QCoro::Task<BaseResponse> LogsApiClient::addEposLog(EposLogRequest request, QString responseChannel) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    QueryParams query{{QString::fromLatin1(responseChannelKey), responseChannel}};
    HttpResponse response = co_await call("POST", QStringLiteral("/v1/order/add-e-pos-log"), std::move(query), std::move(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
