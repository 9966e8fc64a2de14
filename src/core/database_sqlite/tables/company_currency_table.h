/*
 * Holds one retail currency per company and serves as the parent of that company's exchange rates
 * and supply currencies. Its own company id references nothing, so the row can exist without a
 * company row and outlives its deletion.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// The company's retail currency; one row per company. An absent company id is stored as "".
struct CompanyCurrencyTableData {
    // Rows saved without a company id share the key "", so there can be only one of them.
    QString companyId;
    std::optional<QString> retailCurrencyType;
    std::optional<QString> retailCurrencyCode;
    // NULL means no precision is known; 0 is a real value and must not be treated as missing.
    std::optional<qint64> retailCurrencyPrecision;
};

template <>
struct Fields<CompanyCurrencyTableData> {
    using T = CompanyCurrencyTableData;
    static constexpr auto name = "CompanyCurrencyTableData";
    static constexpr auto fields = entries(
        field("companyId", &T::companyId),
        field("retailCurrencyType", &T::retailCurrencyType),
        field("retailCurrencyCode", &T::retailCurrencyCode),
        field("retailCurrencyPrecision", &T::retailCurrencyPrecision)
    );
};
template <>
struct TableOf<CompanyCurrencyTableData> {
    using R = CompanyCurrencyTableData;
    static constexpr const char* name = "company_currencies";
    // Deleting a row here cascades to the rates and supply currencies. INSERT OR REPLACE deletes
    // the old row too, so it would also drop them.
    static constexpr auto columns = entries(
        col("company_id", &R::companyId, PrimaryKey),
        col("retail_currency_type", &R::retailCurrencyType),
        col("retail_currency_code", &R::retailCurrencyCode),
        col("retail_currency_precision", &R::retailCurrencyPrecision)
    );
};
using CompanyCurrencyTableCompanion = Companion<CompanyCurrencyTableData>;

}  // namespace marvo
