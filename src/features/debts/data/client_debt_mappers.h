/*
 * Declares the stateless conversions between stored debts, API messages and debt entities. The
 * overloads of `fromDto` and `toDto` are told apart by argument type alone, so a new message type
 * needs only another overload.
 */
#pragma once

#include <optional>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/network/clients/debts/debt_records.h"
#include "features/debts/public/client_debt_entities.h"

namespace marvo::debts {

// The conversions between the debt store, the debts API and the debt values. Every one is total.
struct ClientDebtMappers {
    // Leave `sale` out when the debt's order is unknown; the entity's fields on the order's origin
    // then keep their defaults.
    [[nodiscard]] static ClientDebtEntity fromSnapshot(const ClientDebtSnapshot& snapshot,
                                                       const std::optional<OrderOrigin>& sale = std::nullopt);
    // `companyId` is passed separately because the snapshot records it and the conversion has no
    // other source for it.
    [[nodiscard]] static ClientDebtSnapshot toSnapshot(const ClientDebtEntity& debt, const QString& companyId);
    [[nodiscard]] static ClientDebtEntity fromDto(const ClientDebtItemDto& dto);
    [[nodiscard]] static CustomerWithDebtEntity fromDto(const CustomerWithDebtDto& dto);
    [[nodiscard]] static CustomerDebtStatisticsEntity fromDto(const CustomerDebtStatusResponse& dto);
    [[nodiscard]] static PaymentForDebtRequest toDto(const PaymentForDebtEntity& payment);
    [[nodiscard]] static BulkRepaymentRequest toDto(const BulkRepaymentEntity& payment);
    [[nodiscard]] static UpdateClientDebtRequest toDto(const UpdateClientDebtEntity& update);
};

}  // namespace marvo::debts
