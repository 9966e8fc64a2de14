#pragma once

#include "core/network/clients/shared/base_response.h"
#include "core/network/rest_client.h"

namespace marvo {

struct EposLogRequest {
    std::optional<QString> shopId, orderId, chequeId, terminalId, receiptSeq, shiftId, qrCode, fiscalSign, userId,
        createdAt;
};
template <>
struct Fields<EposLogRequest> {
    using R = EposLogRequest;
    static constexpr auto name = "EposLogRequest";
    static constexpr auto fields = entries(
        field("shop_id", &R::shopId), field("order_id", &R::orderId), field("cheque_id", &R::chequeId),
        field("terminal_id", &R::terminalId), field("receipt_seq", &R::receiptSeq), field("shift_id", &R::shiftId),
        field("qr_code", &R::qrCode), field("fiscal_sign", &R::fiscalSign), field("user_id", &R::userId),
        field("created_at", &R::createdAt));
};

class LogsApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<BaseResponse> addEposLog(EposLogRequest request, QString responseChannel);
};

}  // namespace marvo
