#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace marvo {

// What the payment controller reads of a failed back-office call, without the error types of the
// transport: the back office's own text when it sent one.
[[nodiscard]] std::optional<QString> backOfficeMessage(const std::exception_ptr& error);
// Whether a gift card lookup failed because the back office knows no such card.
[[nodiscard]] bool isGiftCardNotFound(const std::exception_ptr& error);

}  // namespace marvo
