/*
 * Picks the currency of a purchase price and the rate to the retail currency, falling back to a
 * default instead of reporting an error.
 */
#include "core/database_sqlite/models/purchase_price_currency.h"

#include <algorithm>

namespace marvo {

QString purchasePriceCurrency(const std::optional<QString>& rowCurrency, const QString& companySupplyCurrency) {
    // Trimming serves only the blank test: "  " gives the company's currency, while " USD" is
    // returned with its space.
    return rowCurrency && !rowCurrency->trimmed().isEmpty() ? *rowCurrency : companySupplyCurrency;
}

double purchaseToRetailRate(const QString& purchaseCurrency, const QString& retailCurrency,
                            const std::vector<CurrencyRateSnapshot>& rates) {
    if (purchaseCurrency == retailCurrency) return 1;
    const auto pair = std::find_if(rates.begin(), rates.end(), [&](const CurrencyRateSnapshot& r) {
        return r.sourceCurrency == purchaseCurrency && r.targetCurrency == retailCurrency;
    });
    // A matching pair without a rate gives 1 and does not go on to the first rate.
    if (pair != rates.end()) return pair->rate.value_or(1);
    if (!rates.empty() && rates.front().sourceCurrency != rates.front().targetCurrency) return rates.front().rate.value_or(1);
    return 1;
}

}  // namespace marvo
