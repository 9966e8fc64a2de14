#pragma once

#include <optional>
#include <vector>

#include "features/debts/public/client_debt_entities.h"
#include "shared/domain/payment_type_entity.h"

namespace marvo::debts {

// The payments inside one repayment as the editing sheet changes them. The repayment's own
// `amount` is the limit: the payments never add up to more.

// The sum of the payments; a payment without an amount counts 0.
[[nodiscard]] Num paymentsTotal(const ClientDebtTransactionEntity& repayment);
// The repayment's amount less its payments.
[[nodiscard]] Num leftToCover(const ClientDebtTransactionEntity& repayment);
// Another payment type may be added while the payments cover less than the amount and none of
// them stands at 0.
[[nodiscard]] bool mayAddPaymentType(const ClientDebtTransactionEntity& repayment);
// The payments with one of `type` added, taking what is left; unchanged when no type may be
// added or the repayment already holds that type.
[[nodiscard]] std::vector<ClientDebtPaymentEntity> withPaymentType(const ClientDebtTransactionEntity& repayment,
                                                                   const PaymentTypeEntity& type);
// The payments with the one at `index` set to `amount`, cut to what the others leave of the
// repayment's amount; none for a negative amount or an index out of range.
[[nodiscard]] std::optional<std::vector<ClientDebtPaymentEntity>> withPaymentAmount(const ClientDebtTransactionEntity& repayment,
                                                                                    int index, const Num& amount);

}  // namespace marvo::debts
