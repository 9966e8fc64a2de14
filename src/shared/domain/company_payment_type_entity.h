#pragma once

#include <QString>

#include <optional>

#include "shared/domain/record.h"

namespace marvo {

// The payment type named on an order payment.
struct CompanyPaymentTypeEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
};
template <>
struct EntityOf<CompanyPaymentTypeEntity> {
    using T = CompanyPaymentTypeEntity;
    static constexpr auto name = "CompanyPaymentTypeEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("paymentTypeId", &T::paymentTypeId),
    };
};

}  // namespace marvo
