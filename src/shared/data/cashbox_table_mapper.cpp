/*
 * Copies a stored till row into its entity, wrapping ePos in Num only when the row has a value.
 */
#include "shared/data/cashbox_table_mapper.h"

namespace marvo {

CashboxEntity cashboxEntityOf(const CashboxTableData& row) {
    CashboxEntity out;
    out.id = row.id;
    out.companyId = row.companyId;
    out.shopId = row.shopId;
    out.name = row.name;
    out.chequeId = row.chequeId;
    if (row.ePos) out.ePos = Num(*row.ePos);
    return out;
}

}  // namespace marvo
