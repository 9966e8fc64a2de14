/*
 * Declares the payment type repository that reads from two DAOs; its mapping is in static
 * functions that need no database, so they can be used on snapshots alone.
 */
#pragma once

#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "features/till/public/company_payment_types_repository.h"

namespace marvo {

class CashboxDao;
class CompanyPaymentTypeDao;

class CompanyPaymentTypesRepositoryImpl final : public CompanyPaymentTypesRepository {
public:
    CompanyPaymentTypesRepositoryImpl(CompanyPaymentTypeDao& paymentTypes, CashboxDao& cashboxes)
        : _paymentTypes(paymentTypes), _cashboxes(cashboxes) {}

    // With no id the cashbox read is skipped and all types come back active.
    QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString> cashboxId) override;
    // Entities from here carry no active flag, since no cashbox is consulted.
    QCoro::Task<std::vector<PaymentTypeEntity>> getAllCompanyPaymentTypes() override;

    // The payment type of a stored company payment type; `isActive` as given.
    [[nodiscard]] static PaymentTypeEntity toEntity(const CompanyPaymentTypeSnapshot& type, std::optional<bool> isActive);
    // Marks each type active as the cashbox says (see getCompanyPaymentTypes).
    [[nodiscard]] static std::vector<PaymentTypeEntity> forCashbox(const std::vector<CompanyPaymentTypeSnapshot>& types,
                                                                   const std::optional<CashboxSnapshot>& cashbox);

private:
    // A missing id gives an empty result; a failed read throws DbException.
    QCoro::Task<std::optional<CashboxSnapshot>> _getCashbox(std::optional<QString> cashboxId);
    // Both DAOs are held by reference and not owned: they must outlive the repository and any task
    // of it that is still running.
    CompanyPaymentTypeDao& _paymentTypes;
    CashboxDao& _cashboxes;
};

}  // namespace marvo
