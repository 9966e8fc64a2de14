/*
 * Talks to the payment service under /v1/marvo-pay, with one HTTP call per method. A record to be
 * sent goes through encode to become the body, call performs the exchange, and decode turns the
 * answer into a typed record. Each step is awaited before the next begins, and body and response
 * are moved along the chain, so neither is usable after it has been handed on.
 */
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"

#include "core/network/clients/shared/base_response.h"

namespace marvo {

using namespace marvo_pay;

// These writes want their result in the HTTP body; the service takes the channel in the path.
static const QString httpChannel = QStringLiteral("?") + QLatin1String(responseChannelKey) + QStringLiteral("=HTTP");

// The request is taken by value so that the coroutine frame owns it; a reference could dangle once
// the coroutine suspends and the caller's object is gone.
QCoro::Task<MarvoPayInvoiceResponse> MarvoPayApiClient::createInvoice(MarvoPayInvoiceRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    HttpResponse response =
        co_await call("POST", QStringLiteral("/v1/marvo-pay/invoice") + httpChannel, {}, std::move(body));
    MarvoPayInvoiceResponse out = co_await decode<MarvoPayInvoiceResponse>(std::move(response));
    co_return out;
}

QCoro::Task<MarvoPayInvoiceStatusResponse> MarvoPayApiClient::getInvoiceStatus(QString invoiceId) {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/marvo-pay/invoice/") + segment(invoiceId));
    MarvoPayInvoiceStatusResponse out =
        co_await decode<MarvoPayInvoiceStatusResponse>(std::move(response));
    co_return out;
}

// The channel query begins with "?", so it must stay the last part of the path: a segment of 7
// gives ".../invoice/7/start-sync?...". The response is dropped without decoding.
QCoro::Task<> MarvoPayApiClient::startSync(QString invoiceId) {
    co_await call("POST", QStringLiteral("/v1/marvo-pay/invoice/") + segment(invoiceId) +
                              QStringLiteral("/start-sync") + httpChannel);
}

QCoro::Task<MarvoPayScanPayResponse> MarvoPayApiClient::scanPay(MarvoPayScanPayRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    HttpResponse response =
        co_await call("POST", QStringLiteral("/v1/marvo-pay/invoice/scanpay") + httpChannel, {}, std::move(body));
    MarvoPayScanPayResponse out = co_await decode<MarvoPayScanPayResponse>(std::move(response));
    co_return out;
}

QCoro::Task<MarvoPayShopsResponse> MarvoPayApiClient::getMarvoPayShops() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/marvo-pay/onboarding"));
    MarvoPayShopsResponse out = co_await decode<MarvoPayShopsResponse>(std::move(response));
    co_return out;
}

// Unlike the POST calls, this write goes out without the channel query.
QCoro::Task<> MarvoPayApiClient::putMarvoPayOnboarding(MarvoPayOnboardingRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    co_await call("PUT", QStringLiteral("/v1/marvo-pay/onboarding"), {}, std::move(body));
}

}  // namespace marvo
