#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "core/utils/extensions/parse_extensions.h"

namespace marvo::product_card {

// Why a card's number field refuses what it holds, in the cashier's words: the shared reader's
// reason, the one every number field gives; none for a number or a blank.
[[nodiscard]] std::optional<QString> cardNumberRefusal(const FieldNumber& reading);

// What the cashier reads when a card could not be created, saved or deleted.
QString cardRefusalText(const std::exception_ptr& failure);

}  // namespace marvo::product_card
