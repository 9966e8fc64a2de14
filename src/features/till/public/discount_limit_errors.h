#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

#include "features/till/public/discount_limit_policy.h"

namespace marvo {

struct ErrorData;

// The server's discount-limit refusals.
enum class DiscountLimitErrorCode { manualDiscountLimitExceeded, chequeDiscountLimitExceeded, freePriceBelowLimit,
                                    discountBelowSupplyPrice };
[[nodiscard]] int serverCodeOf(DiscountLimitErrorCode code);

class DiscountLimitException : public std::runtime_error {
public:
    DiscountLimitException(DiscountLimitViolation violation, QStringList productNames);
    [[nodiscard]] DiscountLimitViolation violation() const { return _violation; }
    [[nodiscard]] const QStringList& productNames() const { return _productNames; }

private:
    DiscountLimitViolation _violation;
    QStringList _productNames;
};

// A failed server call as a discount-limit refusal, or none when it is another error.
[[nodiscard]] std::optional<DiscountLimitException> toDiscountLimitException(const ErrorData& error);

// The message key for a refusal and the names it shows (empty names dropped, each once).
struct DiscountLimitMessageKey {
    QString key;
    QStringList names;
    bool operator==(const DiscountLimitMessageKey&) const = default;
};
[[nodiscard]] DiscountLimitMessageKey discountLimitMessageKey(DiscountLimitViolation violation, const QStringList& names);
// The translated text: the key's text with "name" = the names joined by ", ".
[[nodiscard]] QString discountLimitMessage(DiscountLimitViolation violation, const QStringList& names);

}  // namespace marvo
