#pragma once

#include "core/network/clients/cashbox/cashbox_dtos.h"
#include "core/network/clients/shared/base_response.h"
#include "core/network/rest_client.h"

namespace marvo {

// Cashboxes and cash shifts. The three writes answer with a correlation id; their result comes
// over the websocket.
class CashboxApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<cashbox::CashBoxesResponse> getCashBoxes(std::optional<QString> shopId = std::nullopt);
    QCoro::Task<cashbox::CashboxStatusDto> getCashBoxStatus(std::optional<QString> cashboxId);
    QCoro::Task<BaseResponse> cashBoxAction(cashbox::CashboxActionRequest request);
    QCoro::Task<BaseResponse> changeCashBox(QString cashboxId);
    QCoro::Task<BaseResponse> joinCashboxShift(Json body);
    QCoro::Task<std::vector<cashbox::HistoryDeviceDto>> getHistoryDevices(QString historyId, std::optional<qint64> deviceId);
};

}  // namespace marvo
