/*
 * Gathers the supply currencies, the retail currency and the exchange rates of a company, so they
 * can be passed and compared together.
 */
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/currency_rate_snapshot.h"
#include "core/database_sqlite/models/retail_currency_snapshot.h"
#include "core/database_sqlite/models/supply_currency_snapshot.h"

namespace marvo {

// The company's currency settings as one value.
struct CompanyCurrencySnapshot {
    std::optional<QString> companyId;
    // Lists compare in order, so the same currencies in another sequence are unequal.
    std::vector<SupplyCurrencySnapshot> supplyCurrencies;
    std::optional<RetailCurrencySnapshot> retailCurrency;
    std::vector<CurrencyRateSnapshot> currencyRates;
    bool operator==(const CompanyCurrencySnapshot&) const = default;
};

}  // namespace marvo
