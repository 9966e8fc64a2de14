#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "core/utils/extensions/parse_extensions.h"

namespace marvo::product_card {

// The decimal separator of a card's number fields: the language's own (a comma in Russian and
// Uzbek, a point in English), read at the moment it is asked, so a switch of language follows.
[[nodiscard]] QChar cardDecimalSeparator();
// Why a card's number field refuses what it holds, in the cashier's words: the shared reader's
// reason for a number out of range, else what the field takes (digits, the fraction after the
// language's separator); none for a number or a blank.
[[nodiscard]] std::optional<QString> cardNumberRefusal(const FieldNumber& reading);

// What the cashier reads when a card could not be created, saved or deleted.
QString cardRefusalText(const std::exception_ptr& failure);

}  // namespace marvo::product_card
