#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <variant>

#include "features/payment/domain/entities/marvo_pay_availability.h"

namespace marvo {

enum class MarvoPayInvoiceStatus { billing, draft, error, progress, revert, success, unknown };

// Wire text -> status; callers lower-case the server's text first. Unknown texts are `unknown`.
[[nodiscard]] MarvoPayInvoiceStatus parseMarvoPayInvoiceStatus(const QString& text);
[[nodiscard]] QString marvoPayInvoiceStatusText(MarvoPayInvoiceStatus status);
// The three classes every caller uses the same way.
[[nodiscard]] inline bool isPaid(MarvoPayInvoiceStatus s) { return s == MarvoPayInvoiceStatus::success; }
[[nodiscard]] inline bool isNotPaid(MarvoPayInvoiceStatus s) {
    return s == MarvoPayInvoiceStatus::draft || s == MarvoPayInvoiceStatus::error || s == MarvoPayInvoiceStatus::revert;
}

struct MarvoPayInvoiceEntity {
    QString uuid;
    QString checkoutUrl;
    std::optional<QString> orderId;
    std::optional<MarvoPayInvoiceStatus> status;
    std::optional<QString> receiptUrl;
    std::optional<QString> paymentSystem;
    std::optional<qint64> amountCoins;
    std::optional<bool> withOfd;
    bool operator==(const MarvoPayInvoiceEntity&) const = default;
    [[nodiscard]] QString toString() const;
};

enum class MarvoPayFiscalizationMode { viaEpos, viaOfd };

struct MarvoPayPendingPayment {
    QString orderId;
    std::optional<QString> invoiceId;
    bool operator==(const MarvoPayPendingPayment&) const = default;
};

class MarvoPayException : public std::runtime_error {
public:
    explicit MarvoPayException(QString message)
        : std::runtime_error(("MarvoPayException: " + message).toStdString()), _message(std::move(message)) {}
    [[nodiscard]] const QString& message() const { return _message; }

private:
    QString _message;
};
// The provider refused the wallet code.
class MarvoPayScanRefusedException : public MarvoPayException {
public:
    MarvoPayScanRefusedException() : MarvoPayException(QString()) {}
};
// The outcome of a wallet-code payment stayed open.
class MarvoPayUndecidedException : public MarvoPayException {
public:
    MarvoPayUndecidedException() : MarvoPayException(QStringLiteral("MARVO_PAY_SCAN_ERROR_UNDECIDED")) {}
};

enum class FiscalizationWarning { none, double_ };

// The gate's four answers.
struct MarvoPayPaymentAllowed {
    std::optional<QString> orderId;  // the order whose QR part is already collected
    bool operator==(const MarvoPayPaymentAllowed&) const = default;
};
struct MarvoPayPaymentNeedsCollection {
    QString orderId;
    QString shopId;
    double amount = 0;
    bool withOfd = false;
    bool operator==(const MarvoPayPaymentNeedsCollection&) const = default;
};
struct MarvoPayPaymentBlockedByFiscalization {
    FiscalizationWarning warning = FiscalizationWarning::none;
    bool operator==(const MarvoPayPaymentBlockedByFiscalization&) const = default;
};
struct MarvoPayPaymentRejected {
    QString message;  // already translated
    bool operator==(const MarvoPayPaymentRejected&) const = default;
};
using MarvoPayPaymentGate = std::variant<MarvoPayPaymentAllowed, MarvoPayPaymentNeedsCollection,
                                         MarvoPayPaymentBlockedByFiscalization, MarvoPayPaymentRejected>;

struct MarvoPayCollectionResult {
    std::optional<qint64> collectedCoins;  // amount of a successful invoice, in hundredths
    bool unverified = false;
    bool operator==(const MarvoPayCollectionResult&) const = default;
    static MarvoPayCollectionResult nothing() { return {}; }
    static MarvoPayCollectionResult notSettled() { return {std::nullopt, true}; }
};

struct MarvoPayAmountLimits {
    // The amount in currency units, already rounded to the retail precision.
    [[nodiscard]] static bool allows(double amount) { return amount >= 1000 && amount <= 100000000; }
};

// What the QR sheet returns.
struct MarvoPayResult {
    bool paid = false;
    std::optional<QString> invoiceId;
    std::optional<QString> receiptUrl;
    bool operator==(const MarvoPayResult&) const = default;
};

}  // namespace marvo
