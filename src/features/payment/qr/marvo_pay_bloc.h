#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/presentation/bloc.h"
#include "features/payment/public/marvo_pay_entities.h"

namespace marvo {

class MarvoPayOnboardingRepository;
class MarvoPayRepository;
class Timer;

enum class MarvoPayScanFailure { unrecognised, undecided, refused };

struct MarvoPayLoading {
    bool operator==(const MarvoPayLoading&) const = default;
};
struct MarvoPayShowing {
    QString checkoutUrl;
    std::optional<QString> scanError;
    std::optional<MarvoPayScanFailure> scanFailure;
    bool submitting = false;
    bool showAllWallets = true;
    bool operator==(const MarvoPayShowing&) const = default;
};
struct MarvoPaySuccess {
    QString invoiceId;
    std::optional<QString> receiptUrl;
    bool operator==(const MarvoPaySuccess&) const = default;
};
struct MarvoPayFailed {
    std::optional<QString> message;  // a message key, or none
    bool retryable = true;
    bool operator==(const MarvoPayFailed&) const = default;
};
using MarvoPayState = std::variant<MarvoPayLoading, MarvoPayShowing, MarvoPaySuccess, MarvoPayFailed>;
[[nodiscard]] QString marvoPayStateText(const MarvoPayState& state);

struct MarvoPayInitialEvent {};
struct MarvoPayRetryEvent {};
struct MarvoPayPollTickEvent {};
struct MarvoPayScanEvent {
    QString code;
};
struct MarvoPayShopConfigResolvedEvent {
    bool showAllWallets = true;
};

// Collects one QR part of one order: records the attempt as pending, creates (or re-reads) the
// invoice, shows its checkout address, polls it every 2 s until paid or failed, and pays it
// directly with a wallet code scanned from the buyer's phone.
class MarvoPayBloc final : public Bloc<MarvoPayState> {
public:
    static constexpr std::chrono::seconds pollInterval{2};

    MarvoPayBloc(QString orderId, QString shopId, double amount, MarvoPayFiscalizationMode mode,
                 MarvoPayRepository& repository, MarvoPayOnboardingRepository& onboarding,
                 TimerSource& timers = TimerSource::instance());
    ~MarvoPayBloc() override;

    // Stops polling and forgets the pending row when no invoice was ever made (the removal is
    // asked at once and lands after a registration still under way); an attempt with an invoice
    // stays for the payment screen or the reconciliation at the next start. Nothing this bloc
    // started touches it, its repository or onError once an answer comes after the close.
    void close() override;

    std::function<void(std::exception_ptr)> onError;

private:
    QCoro::Task<> onInitial(Emitter<MarvoPayState> emit);
    QCoro::Task<> showInvoice(Emitter<MarvoPayState> emit, std::optional<QString> reuse);
    [[nodiscard]] static MarvoPayFailed invoiceFailure(const std::exception_ptr& error);
    QCoro::Task<> onPollTick(Emitter<MarvoPayState> emit);
    QCoro::Task<> onScan(MarvoPayScanEvent event, Emitter<MarvoPayState> emit);
    QCoro::Task<> resolveShopConfig();
    void startPolling();
    void report(std::exception_ptr error) const;

    QString _orderId;
    QString _shopId;
    double _amount;
    MarvoPayFiscalizationMode _mode;
    MarvoPayRepository& _repository;
    MarvoPayOnboardingRepository& _onboarding;
    TimerSource& _timers;

    std::unique_ptr<Timer> _pollTimer;
    std::optional<QString> _invoiceId;
    bool _invoiceReady = false;
    bool _paid = false;
    bool _pollInFlight = false;
    bool _scanInFlight = false;
    bool _showAllWallets = true;
    bool _closing = false;
};

}  // namespace marvo
