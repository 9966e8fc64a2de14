#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "shared/domain/payment_type_entity.h"

namespace marvo {

// The company's payment types as the selling and payment screens use them (the cashbox's
// payment types; payment implements it).
class CompanyPaymentTypesRepository {
public:
    virtual ~CompanyPaymentTypesRepository() = default;
    // Every company payment type in display order, each marked active as the cashbox's own list
    // says (all active without a cashbox or when it keeps no list of its own). Throws DbException
    // "Get cashbox error: ..." when the cashbox cannot be read.
    virtual QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString> cashboxId) = 0;
    // Every company payment type but the QR payment type (which cannot repay a debt).
    virtual QCoro::Task<std::vector<PaymentTypeEntity>> getAllCompanyPaymentTypes() = 0;
};

}  // namespace marvo
