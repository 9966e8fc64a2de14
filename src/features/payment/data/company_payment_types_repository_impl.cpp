/*
 * Reads the stored payment types of the company and turns them into entities, with an active flag
 * that depends on the cashbox. For a cashbox, the cashbox is read first, then all the types, and
 * forCashbox() joins the two in memory. The full list skips the cashbox, leaves the flag unset and
 * drops one kind of payment.
 */
#include "features/payment/data/company_payment_types_repository_impl.h"

#include <exception>

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo {

// Balance and initial amount start at 0, as the stored type has neither. paymentTypeId stays unset
// when the snapshot has no payment type.
PaymentTypeEntity CompanyPaymentTypesRepositoryImpl::toEntity(const CompanyPaymentTypeSnapshot& type,
                                                              std::optional<bool> isActive) {
    PaymentTypeEntity out;
    out.id = type.id;
    out.companyId = type.companyId;
    if (type.paymentType) out.paymentTypeId = type.paymentType->id;
    out.token = type.token;
    out.name = type.name;
    out.isCashPaymentType = type.isCashPaymentType;
    out.balance = 0;
    out.initialAmount = 0;
    out.dontShowInMakePayment = type.dontShowInMakePayment;
    out.isActive = isActive;
    return out;
}

std::vector<PaymentTypeEntity> CompanyPaymentTypesRepositoryImpl::forCashbox(
    const std::vector<CompanyPaymentTypeSnapshot>& types, const std::optional<CashboxSnapshot>& cashbox) {
    // Without a cashbox, or with one whose localPaymentTypes is unset or false, every type comes
    // out active.
    const bool ownList = cashbox && cashbox->cashbox.localPaymentTypes.value_or(false);
    std::vector<PaymentTypeEntity> out;
    out.reserve(types.size());
    for (const auto& type : types) {
        std::optional<bool> active = true;
        if (ownList) {
            // The flag has three outcomes here. With types A, B and C and cashbox rows A = true
            // and B = false, the result is true, false and unset: a type without a row stays in
            // the list, but is not marked false.
            active.reset();
            for (const auto& row : cashbox->paymentTypes) {
                // Both ids must be present, or two missing ones would match each other. The first
                // matching row decides.
                if (row.companyPaymentTypeId && type.id && *row.companyPaymentTypeId == *type.id) {
                    active = row.isActive;
                    break;
                }
            }
        }
        out.push_back(toEntity(type, active));
    }
    return out;
}

// No id is not an error and gives no cashbox. A read that throws a std::exception is rethrown as
// DbException, with its text after the prefix.
QCoro::Task<std::optional<CashboxSnapshot>> CompanyPaymentTypesRepositoryImpl::_getCashbox(std::optional<QString> cashboxId) {
    if (!cashboxId) co_return std::nullopt;
    QString failure;
    try {
        auto read = _cashboxes.get(*cashboxId);
        std::optional<CashboxSnapshot> found = co_await read;
        co_return found;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    throw DbException(QStringLiteral("Get cashbox error: ") + failure);
}

QCoro::Task<std::vector<PaymentTypeEntity>> CompanyPaymentTypesRepositoryImpl::getCompanyPaymentTypes(
    std::optional<QString> cashboxId) {
    auto readCashbox = _getCashbox(cashboxId);
    // Awaited before the types are asked for, so a failed cashbox read ends the call here.
    const std::optional<CashboxSnapshot> cashbox = co_await readCashbox;
    auto readTypes = _paymentTypes.getAll();
    const std::vector<CompanyPaymentTypeSnapshot> types = co_await readTypes;
    co_return forCashbox(types, cashbox);
}

QCoro::Task<std::vector<PaymentTypeEntity>> CompanyPaymentTypesRepositoryImpl::getAllCompanyPaymentTypes() {
    auto readTypes = _paymentTypes.getAll();
    const std::vector<CompanyPaymentTypeSnapshot> types = co_await readTypes;
    std::vector<PaymentTypeEntity> out;
    for (const auto& type : types) {
        PaymentTypeEntity entity = toEntity(type, std::nullopt);
        // The test takes an entity, so it comes after the mapping. getCompanyPaymentTypes() has no
        // such filter.
        if (isMarvoPayPayment(entity)) continue;
        out.push_back(std::move(entity));
    }
    co_return out;
}

}  // namespace marvo
