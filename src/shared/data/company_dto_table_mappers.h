#pragma once

#include <QString>

#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/network/clients/cashbox/cashbox_dtos.h"
#include "core/network/clients/company/company_dtos.h"
#include "core/network/clients/shops/shops_dtos.h"

namespace marvo {

// Server records of the company's reference data into stored rows. A record without its
// identifiers is refused with StoreStateError; the caller decides whether to skip it. The
// company id falls back to the signed-in company's when the record carries none.
struct ShopDtoTableMapper {
    static ShopSnapshot toSqliteSnapshot(const shops::ShopDto& dto, const QString& companyId);
};

struct CashboxDtoTableMapper {
    static CashboxSnapshot toSqliteSnapshot(const cashbox::CashBoxDto& dto, const QString& companyId);
};

struct CompanyTableMapper {
    static CompanyTableData toTableData(const company::CompanyResponse& response);
};

}  // namespace marvo
