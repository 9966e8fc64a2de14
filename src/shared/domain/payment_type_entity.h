#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <tsl/ordered_map.h>

#include <optional>
#include <string>

#include "shared/domain/record.h"

namespace marvo {

// A company payment type as the payment screens see it. `==` compares every field, so a
// screen state whose amounts changed is a new state; lookups that must ignore the amounts
// (the payment screens key their amounts by payment type) use PaymentTypeIdHash and
// PaymentTypeIdEqual, which see the identifier only.
struct PaymentTypeEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> paymentTypeId;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isEditable;
    std::optional<bool> isCashPaymentType;
    std::optional<Num> returnedAmount;
    Num balance;
    Num initialAmount;
    std::optional<qint64> giftCardId;
    std::optional<bool> isRemovable;
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isActive;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static PaymentTypeEntity fromJson(const nlohmann::ordered_json& json);
};

// Reads any JSON number and cuts it toward zero; null or missing gives no value.
struct TruncatingIntConverter {
    static nlohmann::ordered_json write(const std::optional<qint64>& value);
    static std::optional<qint64> read(const nlohmann::ordered_json& value, const std::string& key);
};

template <>
struct Fields<PaymentTypeEntity> {
    using T = PaymentTypeEntity;
    static constexpr auto name = "PaymentTypeEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("paymentTypeId", &T::paymentTypeId),
        field("token", &T::token),
        field("name", &T::name),
        field("isEditable", &T::isEditable),
        field("isCashPaymentType", &T::isCashPaymentType),
        field("returnedAmount", &T::returnedAmount),
        field("balance", &T::balance),
        field("initialAmount", &T::initialAmount),
        field<TruncatingIntConverter>("giftCardId", &T::giftCardId),
        field("isRemovable", &T::isRemovable),
        field("dontShowInMakePayment", &T::dontShowInMakePayment),
        field("isActive", &T::isActive)
    );
};

// Identity of a payment type: its identifier alone.
struct PaymentTypeIdHash {
    std::size_t operator()(const PaymentTypeEntity& p) const;
};
struct PaymentTypeIdEqual {
    bool operator()(const PaymentTypeEntity& a, const PaymentTypeEntity& b) const { return a.id == b.id; }
};

// Amounts per payment type, in the order the payment types were first entered.
template <class V>
using PaymentTypeMap = tsl::ordered_map<PaymentTypeEntity, V, PaymentTypeIdHash, PaymentTypeIdEqual>;

}  // namespace marvo
