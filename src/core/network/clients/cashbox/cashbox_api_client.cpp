/*
 * Turns six cashbox operations into HTTP requests and typed answers. Each coroutine takes its
 * arguments by value, awaits call for the raw response, then moves that response into decode or
 * decodeList. The parameters live in the coroutine frame, so they stay valid across the
 * suspensions.
 */
#include "core/network/clients/cashbox/cashbox_api_client.h"

namespace marvo {

using namespace cashbox;

QCoro::Task<CashBoxesResponse> CashboxApiClient::getCashBoxes(std::optional<QString> shopId) {
    // An absent shopId is passed on as an empty optional, not as an empty text. The limit is fixed
    // and no page is sent, so one call makes one request.
    QueryParams query{{QStringLiteral("shop_id"), shopId}, {QStringLiteral("limit"), QStringLiteral("1000")}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/cash-box"), std::move(query));
    CashBoxesResponse out = co_await decode<CashBoxesResponse>(std::move(response));
    co_return out;
}

QCoro::Task<CashboxStatusDto> CashboxApiClient::getCashBoxStatus(std::optional<QString> cashboxId) {
    QueryParams query{{QStringLiteral("cashbox_id"), cashboxId}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/cashbox-current-status"), std::move(query));
    CashboxStatusDto out = co_await decode<CashboxStatusDto>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> CashboxApiClient::cashBoxAction(CashboxActionRequest request) {
    // The request is moved from here, so nothing below may read it; the body must be complete
    // before call starts.
    QByteArray body = co_await encode(std::move(request), DecodeOn::worker);
    QueryParams none;
    HttpResponse response = co_await call("POST", QStringLiteral("/v1/cashbox-history"), std::move(none), std::move(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> CashboxApiClient::changeCashBox(QString cashboxId) {
    HttpResponse response = co_await call("PUT", QStringLiteral("/v1/change-cashbox/") + segment(cashboxId));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> CashboxApiClient::joinCashboxShift(Json body) {
    QueryParams none;
    // encodeMap runs inline, without an await, unlike the encoding in cashBoxAction.
    HttpResponse response =
        co_await call("POST", QStringLiteral("/v1/cashbox-history-device"), std::move(none), encodeMap(body));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

QCoro::Task<std::vector<HistoryDeviceDto>> CashboxApiClient::getHistoryDevices(QString historyId,
                                                                              std::optional<qint64> deviceId) {
    // The id is dereferenced only when present; otherwise the pair carries nullopt, which keeps
    // "no device given" distinct from device 0.
    QueryParams query{{QStringLiteral("device_id"), deviceId ? std::optional(text(*deviceId)) : std::nullopt}};
    HttpResponse response = co_await call(
        "GET", QStringLiteral("/v1/cashbox-history/") + segment(historyId) + QStringLiteral("/device"), std::move(query));
    std::vector<HistoryDeviceDto> out = co_await decodeList<HistoryDeviceDto>(std::move(response));
    co_return out;
}

}  // namespace marvo
