/*
 * Stores conversion rates per company, keyed by company, source and target currency. The parent is
 * the company's row in company_currencies, not the company row itself, so with foreign keys
 * enforced that currency row must exist before a rate is inserted.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/company_currency_table.h"

namespace marvo {

// Nullable key columns: rates without a source or target never collide.
struct CompanyCurrencyRateTableData {
    QString companyId;
    // SQLite treats NULLs in a key as distinct: saving ("c1", NULL, "USD") twice leaves two rows,
    // so an upsert cannot find the earlier one.
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    // An absent rate is NULL, which is different from a rate of 0.
    std::optional<double> rate;
};

template <>
struct Fields<CompanyCurrencyRateTableData> {
    using T = CompanyCurrencyRateTableData;
    static constexpr auto name = "CompanyCurrencyRateTableData";
    static constexpr auto fields = entries(
        field("companyId", &T::companyId),
        field("sourceCurrency", &T::sourceCurrency),
        field("targetCurrency", &T::targetCurrency),
        field("rate", &T::rate)
    );
};
template <>
struct TableOf<CompanyCurrencyRateTableData> {
    using R = CompanyCurrencyRateTableData;
    static constexpr const char* name = "company_currency_rates";
    static constexpr auto columns = entries(
        col("company_id", &R::companyId, PrimaryKey)
            .references<CompanyCurrencyTableData>(OnDelete::cascade),
        col("source_currency", &R::sourceCurrency, PrimaryKey),
        col("target_currency", &R::targetCurrency, PrimaryKey),
        col("rate", &R::rate)
    );
};

}  // namespace marvo
