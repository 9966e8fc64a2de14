#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <vector>

#include "shared/domain/order_entity.h"
#include "shared/domain/record.h"

namespace marvo {

// One payment of an order that is being returned or exchanged.
struct ParentPaymentEntity {
    QString companyPaymentTypeId;
    QString paymentTypeId;
    Num paidAmount = 0;

    // Keys "companyPaymentTypeId", "paymentTypeId", "paidAmount"; a missing or null key gives the
    // default, a value of another type throws JsonDecodeError.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static ParentPaymentEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct Fields<ParentPaymentEntity> {
    using T = ParentPaymentEntity;
    static constexpr auto name = "ParentPaymentEntity";
    static constexpr auto fields = entries(
        field("companyPaymentTypeId", &T::companyPaymentTypeId),
        field("paymentTypeId", &T::paymentTypeId),
        field("paidAmount", &T::paidAmount)
    );
};

// The payments of an order as parent payments, in order; the ids come from the embedded company
// payment type.
[[nodiscard]] std::vector<ParentPaymentEntity> toParentPayments(const std::vector<OrderPaymentEntity>& payments);

// True when the list is not empty and every payment went through the QR payment type.
[[nodiscard]] bool isFullyPaidByMarvoPay(const std::vector<ParentPaymentEntity>& payments);

}  // namespace marvo
