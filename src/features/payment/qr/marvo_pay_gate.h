#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "features/payment/domain/entities/marvo_pay_availability.h"
#include "features/payment/public/marvo_pay_entities.h"

namespace marvo {

class ConnectivityService;
class MarvoPayOnboardingRepository;
class MarvoPayRepository;

// Whether the device is online, and its changes (without the current value replayed).
class MarvoPayConnectivity {
public:
    virtual ~MarvoPayConnectivity() = default;
    [[nodiscard]] virtual bool isOnline() const = 0;
    [[nodiscard]] virtual Subscription onChange(std::function<void(bool)> listener) = 0;
};

// The program's connectivity service seen through that interface.
class ConnectivityServiceAdapter final : public MarvoPayConnectivity {
public:
    explicit ConnectivityServiceAdapter(ConnectivityService& service) : _service(service) {}
    [[nodiscard]] bool isOnline() const override;
    [[nodiscard]] Subscription onChange(std::function<void(bool)> listener) override;

private:
    ConnectivityService& _service;
};

// The payment screen's fixed facts that the gate reads.
struct MarvoPayGateSetup {
    QString shopId;
    int retailPrecision = 0;
    bool isExchange = false;
    QStringList parentPaymentTypeIds;  // base payment type of each payment of the order being returned
    bool isRefund = false;
    double marvoPayRefundableAmount = 0;
    bool financesEnabled = false;
};

// One pay action's view of the payment.
struct MarvoPayGateRequest {
    QString orderId;             // empty when the order has none
    std::optional<double> qrPart;  // amount of the first chosen QR payment
    double totalPrice = 0;
    bool hasCashboxEpos = false;
    bool sendEpos = false;
    bool withoutCashback = false;
};

// The answer of the server precheck, with its failures already told apart.
struct MarvoPayPrecheckOutcome {
    enum class Kind { passed, code, unavailable, debtWithoutCustomer, discountLimit };
    Kind kind = Kind::passed;
    int code = 0;           // kind code
    QString message;        // kind discountLimit: the translated discount-limit text
};

// What the gate asks of the payment controller: the fiscal-code check of the order's lines and
// the returned lines (a translated text, or none) and the precheck with skipOfd.
struct MarvoPayPrecheck {
    std::function<std::optional<QString>()> fiscalCodesError;
    std::function<QCoro::Task<MarvoPayPrecheckOutcome>(bool skipOfd)> precheckOrder;
};

// true when the list is not empty and every entry is the QR payment type.
[[nodiscard]] bool isFullyPaidByMarvoPay(const QStringList& paymentTypeIds);

// The guard of the QR payment type on the payment screen: the gate that the pay action runs, the
// check whether an order's QR part is already collected and the exchange refusal. (The QR tile's
// availability and its retries belong to the payment controller, over MarvoPayAvailabilityService.)
class MarvoPayGate {
public:
    MarvoPayGate(MarvoPayGateSetup setup, MarvoPayRepository& repository, MarvoPayConnectivity& connectivity);
    MarvoPayGate(const MarvoPayGate&) = delete;
    MarvoPayGate& operator=(const MarvoPayGate&) = delete;

    QCoro::Task<MarvoPayPaymentGate> resolveMarvoPayPayment(MarvoPayGateRequest request, MarvoPayPrecheck precheck);
    QCoro::Task<MarvoPayCollectionResult> marvoPayCollected(QString orderId);
    [[nodiscard]] std::optional<QString> marvoPayExchangeError() const;
    QCoro::Task<> clearMarvoPayPending(QString orderId);

    // Where failures of the status reads go (logged when unset).
    std::function<void(std::exception_ptr)> onError;

private:
    void report(std::exception_ptr error) const;
    [[nodiscard]] double round(double value) const;

    MarvoPayGateSetup _setup;
    MarvoPayRepository& _repository;
    MarvoPayConnectivity& _connectivity;
};

// The state of the QR tile for a shop: onboarded with a provider and active, from the payment
// service's shop configurations; a failed read is reported and answers offline or unverified.
class MarvoPayAvailabilityService final : public MarvoPayAvailabilitySource {
public:
    MarvoPayAvailabilityService(MarvoPayOnboardingRepository& onboarding, MarvoPayConnectivity& connectivity);
    QCoro::Task<MarvoPayAvailability> resolve(QString shopId) override;
    Stream<bool> connectivityChanges() override { return _changes; }

    std::function<void(std::exception_ptr)> onError;

private:
    MarvoPayOnboardingRepository& _onboarding;
    MarvoPayConnectivity& _connectivity;
    Stream<bool> _changes;
    Subscription _subscription;
};

}  // namespace marvo
