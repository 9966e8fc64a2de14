#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/currency_rate_snapshot.h"

namespace marvo {

// The currency a purchase price is in: the one its shop price row keeps, or, for a price with no
// row yet (a new card) or a row that keeps none, the company's supply currency. Every screen that
// shows or asks a purchase price names this currency.
[[nodiscard]] QString purchasePriceCurrency(const std::optional<QString>& rowCurrency, const QString& companySupplyCurrency);

// Units of the retail currency one unit of a purchase price in `purchaseCurrency` is worth, for a
// sale price worked out from it: 1 when the price is already in the retail currency; else the
// company's rate from that currency to the retail one, or its first rate between two currencies
// when it keeps no such pair, or 1 when it keeps none.
[[nodiscard]] double purchaseToRetailRate(const QString& purchaseCurrency, const QString& retailCurrency,
                                          const std::vector<CurrencyRateSnapshot>& rates);

}  // namespace marvo
