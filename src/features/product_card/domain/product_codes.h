#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "features/product_card/domain/entities/product_card_entities.h"

namespace marvo::product_card {

// Cost = supply price x exchange rate; the markup is the retail price's excess over it in
// percent, 0 when the cost is 0. No rounding: the forms format for display.
[[nodiscard]] double markupFromRetail(double supplyPrice, double retailPrice, double exchangeRate);
[[nodiscard]] double retailFromMarkup(double supplyPrice, double markup, double exchangeRate);
// Selling below cost is refused unless the company permits it; a supply price of 0 never blocks.
[[nodiscard]] bool shouldBlockNegativeMargin(bool permitted, double exchangeRate, double retailPrice, double supplyPrice);

// Draws an article code of three capital letters, "-" and a number from 10000 to 99999;
// `draw(n)` answers an integer from 0 to n - 1.
[[nodiscard]] QString drawSku(const std::function<int(int)>& draw);

// The GS1 registry's name matched against the options by trimmed, lower-cased label; an
// unmatched name becomes an option whose key is empty and whose label is the name (a new entry
// the caller still has to create), none when the name is blank.
[[nodiscard]] std::optional<Option> resolveRegistryOption(const std::optional<QString>& name, const std::vector<Option>& options);
// The draft the create sheet opens with for a registry answer. An unmatched category is left out:
// categories are picked from the company's own tree only.
[[nodiscard]] ProductDraftEntity buildGs1ProductDraft(const std::vector<Option>& brands, const std::vector<Option>& categories,
                                                      const Gs1LookupEntity& found);

}  // namespace marvo::product_card
