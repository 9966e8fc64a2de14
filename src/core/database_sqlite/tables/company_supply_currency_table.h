/*
 * Lists the supply currencies of a company, several rows per company, as children of its
 * company_currencies row; deleting that row removes them.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/company_currency_table.h"

namespace marvo {

// One supply currency, identified by company and code. The type is outside the key, so ("c1",
// "USD") cannot be stored once for each of two types. The code may be NULL, and such rows never
// collide with each other.
struct CompanySupplyCurrencyTableData {
    QString companyId;
    std::optional<QString> code;
    std::optional<QString> type;
};

template <>
struct Fields<CompanySupplyCurrencyTableData> {
    using T = CompanySupplyCurrencyTableData;
    static constexpr auto name = "CompanySupplyCurrencyTableData";
    static constexpr auto fields = entries(
        field("companyId", &T::companyId),
        field("code", &T::code),
        field("type", &T::type)
    );
};
template <>
struct TableOf<CompanySupplyCurrencyTableData> {
    using R = CompanySupplyCurrencyTableData;
    static constexpr const char* name = "company_supply_currencies";
    static constexpr auto columns = entries(
        col("company_id", &R::companyId, PrimaryKey)
            .references<CompanyCurrencyTableData>(OnDelete::cascade),
        col("code", &R::code, PrimaryKey),
        col("type", &R::type)
    );
};

}  // namespace marvo
