#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/utils/extensions/parse_extensions.h"
#include "features/product_card/domain/entities/product_card_entities.h"

namespace marvo::product_card {

// Cost = supply price x exchange rate; the markup is the retail price's excess over it in
// percent, 0 when the cost is 0. No rounding: the forms format for display.
[[nodiscard]] double markupFromRetail(double supplyPrice, double retailPrice, double exchangeRate);
[[nodiscard]] double retailFromMarkup(double supplyPrice, double markup, double exchangeRate);
// Selling below cost is refused unless the company permits it; a supply price of 0 never blocks.
[[nodiscard]] bool shouldBlockNegativeMargin(bool permitted, double exchangeRate, double retailPrice, double supplyPrice);

// A number field of the card as it reads: digits with at most one decimal separator, the one
// given (the language's: a comma in Russian and Uzbek, a point in English), blanks ignored, and one
// leading minus. Anything else (a letter, an exponent, the other separator, a second separator or
// sign) is not a number: "1,500" in English is no price of 1.5 nor of 1 500. A number past the
// range of the field (the shared reader's, `ParseExtensions::readFieldNumber`: digits too many for
// a double among them, and below zero unless the field is signed, as the markup under the cost
// is) is out of range.
[[nodiscard]] FieldNumber readCardNumber(const QString& text, QChar separator, bool signedValue = false);
// Whether a field may hold `text` while it is typed: a text that reads, or the start of one (a
// lone separator, a lone minus of a signed field). Its range is not looked at.
[[nodiscard]] bool mayTypeCardNumber(const QString& text, QChar separator, bool signedValue = false);
// The number an amount or markup field reads; none when it reads none.
[[nodiscard]] std::optional<double> parseAmount(const QString& text, QChar separator);
[[nodiscard]] std::optional<double> parseMarkup(const QString& text, QChar separator);
// A number as a card's field shows it: thousands spaced, at most three decimals after `separator`.
[[nodiscard]] QString cardNumberText(double value, QChar separator);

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
