#pragma once

#include "core/utils/ordered_json.h"
#include "features/payment/public/marvo_pay_repository.h"

namespace marvo {

class LocalStorage;
class MarvoPayApiClient;
class MarvoPayPendingPaymentDao;
class OrderDao;
class RequestFailure;

// The back office says that the provider does not know the shop (error 8007 wrapping a 404
// "ERROR_NOT_FOUND").
[[nodiscard]] bool isShopUnknownToProvider(const nlohmann::ordered_json& body);
// The decoded body of a failed request's answer; null when there is none or it is not JSON.
[[nodiscard]] nlohmann::ordered_json failureBody(const RequestFailure& failure);

class MarvoPayRepositoryImpl final : public MarvoPayRepository {
public:
    MarvoPayRepositoryImpl(OrderDao& orders, MarvoPayApiClient& api, MarvoPayPendingPaymentDao& pending,
                           LocalStorage& settings)
        : _orders(orders), _api(api), _pending(pending), _settings(settings) {}

    QCoro::Task<MarvoPayInvoiceEntity> createInvoice(double amount, QString orderId, QString shopId,
                                                     bool withOfd) override;
    QCoro::Task<> attachInvoice(QString invoiceId, QString orderId) override;
    QCoro::Task<> startSync(QString invoiceId) override;
    QCoro::Task<MarvoPayInvoiceEntity> getInvoiceStatus(QString invoiceId) override;
    QCoro::Task<> scanPay(QString code, QString invoiceId) override;
    QCoro::Task<> registerPending(QString orderId) override;
    QCoro::Task<> unregisterPending(QString orderId) override;
    QCoro::Task<std::optional<MarvoPayPendingPayment>> findPending(QString orderId) override;
    QCoro::Task<> reconcile() override;

private:
    enum class PaymentOutcome { paid, unpaid, unknown };
    QCoro::Task<PaymentOutcome> outcome(MarvoPayPendingPayment payment);
    QCoro::Task<> requireInvoicePaid(QString invoiceId);

    OrderDao& _orders;
    MarvoPayApiClient& _api;
    MarvoPayPendingPaymentDao& _pending;
    LocalStorage& _settings;
};

}  // namespace marvo
