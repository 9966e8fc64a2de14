#pragma once

#include "core/database_sqlite/tables/cashbox_table.h"
#include "shared/domain/cashbox_entity.h"

namespace marvo {

// The till as screens and documents see it, from its stored row.
[[nodiscard]] CashboxEntity cashboxEntityOf(const CashboxTableData& row);

}  // namespace marvo
