/*
 * Describes a payment type as a company uses it, wrapped around the general payment type.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/models/payment_type_snapshot.h"

namespace marvo {

struct CompanyPaymentTypeSnapshot {
    std::optional<QString> id;
    std::optional<QString> companyId;
    // Absent is not the same as present with default contents: the two compare unequal.
    std::optional<PaymentTypeSnapshot> paymentType;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isEditable;
    bool operator==(const CompanyPaymentTypeSnapshot&) const = default;
};

}  // namespace marvo
