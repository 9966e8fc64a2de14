#pragma once

#include <QString>

#include "shared/domain/payment_type_entity.h"

namespace marvo {

// Payment types with a meaning of their own on the payment screen.
inline constexpr auto kMarvoPayPaymentTypeId = "a2ed9cff-9576-432f-849b-7bbcc2fed645";
// System payment types that are never offered on the payment screen.
inline constexpr auto kHiddenSystemPaymentTypeA = "86eb2a13-0a4e-410f-8bfd-759427b11a80";
inline constexpr auto kHiddenSystemPaymentTypeB = "5070b973-97a7-4400-8263-edf5f8b224e2";
// Synthetic payment types: on credit, the loyalty balance, a gift card.
inline constexpr auto kDebtPaymentId = "debt";
inline constexpr auto kBalancePaymentId = "balance";
inline constexpr auto kGiftCardPaymentId = "gift_card";
// The name the back office gives the cash payment type; only a fallback, see isCashPayment.
inline constexpr auto kCashPaymentTypeName = "Наличные";

[[nodiscard]] inline bool hasId(const PaymentTypeEntity& type, const char* id) {
    return type.id.value_or(QString()) == QLatin1String(id);
}
[[nodiscard]] inline bool isDebtPayment(const PaymentTypeEntity& type) { return hasId(type, kDebtPaymentId); }
[[nodiscard]] inline bool isBalancePayment(const PaymentTypeEntity& type) { return hasId(type, kBalancePaymentId); }
[[nodiscard]] inline bool isMarvoPayPayment(const PaymentTypeEntity& type) {
    return type.paymentTypeId.value_or(QString()) == QLatin1String(kMarvoPayPaymentTypeId);
}

// Cash is the payment type the back office marks as cash (`isCashPaymentType`). Only when the
// type carries no such mark (an older record) is it recognised by its name "Наличные", so a
// renamed cash type still gives the right change and fiscal cash.
[[nodiscard]] inline bool isCashPayment(const PaymentTypeEntity& type) {
    if (isDebtPayment(type)) return false;
    if (type.isCashPaymentType) return *type.isCashPaymentType;
    return type.name.value_or(QString()) == QString::fromUtf8(kCashPaymentTypeName);
}

}  // namespace marvo
