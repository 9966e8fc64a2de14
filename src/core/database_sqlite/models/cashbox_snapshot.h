/*
 * Groups a cashbox row with its payment type rows.
 */
#pragma once

#include <optional>
#include <vector>

#include "core/database_sqlite/tables/cashbox_payment_type_table.h"
#include "core/database_sqlite/tables/cashbox_table.h"

namespace marvo {

// One cashbox with its payment configuration.
struct CashboxSnapshot {
    CashboxTableData cashbox;
    std::vector<CashboxPaymentTypeTableData> paymentTypes;

    // The reference points into this snapshot and must not outlive it; an absent name comes back
    // as an empty optional.
    [[nodiscard]] const std::optional<QString>& name() const { return cashbox.name; }
    bool operator==(const CashboxSnapshot&) const = default;
};

}  // namespace marvo
