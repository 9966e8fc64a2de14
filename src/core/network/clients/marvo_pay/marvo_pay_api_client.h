#pragma once

#include "core/network/clients/marvo_pay/marvo_pay_records.h"
#include "core/network/rest_client.h"

namespace marvo {

// The QR payment service: invoices, their state, wallet-code payments and per-shop onboarding.
// Bodies are written and answers read on the calling thread (the answers are small).
class MarvoPayApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<marvo_pay::MarvoPayInvoiceResponse> createInvoice(marvo_pay::MarvoPayInvoiceRequest request);
    QCoro::Task<marvo_pay::MarvoPayInvoiceStatusResponse> getInvoiceStatus(QString invoiceId);
    // Completes on any successful status.
    QCoro::Task<> startSync(QString invoiceId);
    QCoro::Task<marvo_pay::MarvoPayScanPayResponse> scanPay(marvo_pay::MarvoPayScanPayRequest request);
    QCoro::Task<marvo_pay::MarvoPayShopsResponse> getMarvoPayShops();
    // Completes on any successful status.
    QCoro::Task<> putMarvoPayOnboarding(marvo_pay::MarvoPayOnboardingRequest request);
};

}  // namespace marvo
