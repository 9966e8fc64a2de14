/*
 * Holds a payment type as three optional texts, with the field list that lets generic record code
 * reach them by name; paymentTypeId is separate from the record's own id.
 */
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
struct Fields<CompanyPaymentTypeEntity> {
    using T = CompanyPaymentTypeEntity;
    static constexpr auto name = "CompanyPaymentTypeEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("paymentTypeId", &T::paymentTypeId)
    );
};

}  // namespace marvo
