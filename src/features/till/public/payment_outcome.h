#pragma once

#include <QString>

namespace marvo {

// How the payment of an order handed to the payment screen ended.
enum class PaymentOutcomeKind {
    paid,       // the payment is stored: the order is paid
    cancelled,  // the cashier left the screen without paying
    failed,     // the payment could not be made; `message` says why
};

struct PaymentOutcome {
    PaymentOutcomeKind kind = PaymentOutcomeKind::cancelled;
    QString message;  // failed: the text the cashier is shown
    [[nodiscard]] static PaymentOutcome paid() { return {PaymentOutcomeKind::paid, {}}; }
    [[nodiscard]] static PaymentOutcome cancelled() { return {PaymentOutcomeKind::cancelled, {}}; }
    [[nodiscard]] static PaymentOutcome failed(QString message) { return {PaymentOutcomeKind::failed, std::move(message)}; }
    bool operator==(const PaymentOutcome&) const = default;
};

}  // namespace marvo
