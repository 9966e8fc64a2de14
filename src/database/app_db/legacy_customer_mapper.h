#pragma once

// Legacy customers and client debts as the snapshots the customer and debt stores write.

#include <QString>
#include <QtGlobal>

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "database/legacy/types/customer_types.h"

namespace marvo {

struct LegacyCustomerSnapshotMapper {
    // Reads the process clock once, for the confirmation time.
    [[nodiscard]] static CustomerSnapshot toSqliteSnapshot(const legacy::IsarCustomer& customer);
    [[nodiscard]] static CustomerSnapshot toSqliteSnapshot(const legacy::IsarCustomer& customer, qint64 nowMs);
};

// A legacy debt has no company of its own: the caller names it.
struct LegacyClientDebtTableMapper {
    [[nodiscard]] static ClientDebtSnapshot toSqliteSnapshot(const legacy::IsarClientDebt& debt, const QString& companyId);
};

}  // namespace marvo
