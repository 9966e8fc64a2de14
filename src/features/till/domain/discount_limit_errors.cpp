/*
 * Turns a server's refusal of a discount into a typed exception, and a violation with its product
 * names into localized text. toDiscountLimitException compares the error's code with serverCodeOf
 * for the known limit codes and gathers the product names from the payload. Violation and names,
 * from there or from a local check, can then go to discountLimitMessage, which takes its key from
 * discountLimitMessageKey. Nothing here keeps state, so the functions depend on no order of calls.
 */
#include "features/till/public/discount_limit_errors.h"

#include <array>

#include "core/network/errors/server_error.h"
#include "core/services/localization/localization.h"

namespace marvo {

namespace {

QString violationName(DiscountLimitViolation v) {
    switch (v) {
        case DiscountLimitViolation::maxDiscountExceeded: return QStringLiteral("maxDiscountExceeded");
        case DiscountLimitViolation::belowSupplyPrice: return QStringLiteral("belowSupplyPrice");
        case DiscountLimitViolation::chequeDiscountReset: return QStringLiteral("chequeDiscountReset");
        case DiscountLimitViolation::negativeDiscount: return QStringLiteral("negativeDiscount");
    }
    // Reached only for a value outside the enumerators; with no default case, a compiler can warn
    // when a new one is not handled.
    return {};
}

}  // namespace

int serverCodeOf(DiscountLimitErrorCode code) {
    switch (code) {
        case DiscountLimitErrorCode::manualDiscountLimitExceeded: return 20118;
        case DiscountLimitErrorCode::chequeDiscountLimitExceeded: return 20119;
        case DiscountLimitErrorCode::freePriceBelowLimit: return 20120;
        case DiscountLimitErrorCode::discountBelowSupplyPrice: return 20121;
    }
    return 0;
}

// The base class is initialised before the members, so join reads productNames before it is moved
// into _productNames.
DiscountLimitException::DiscountLimitException(DiscountLimitViolation violation, QStringList productNames)
    : std::runtime_error(QStringLiteral("DiscountLimitException: %1 [%2]")
                             .arg(violationName(violation), productNames.join(QStringLiteral(", ")))
                             .toStdString()),
      _violation(violation),
      _productNames(std::move(productNames)) {}

std::optional<DiscountLimitException> toDiscountLimitException(const ErrorData& error) {
    // An error without a code cannot be matched, so it is left to the caller as some other
    // failure.
    if (!error.code) return std::nullopt;
    static constexpr std::array codes{DiscountLimitErrorCode::manualDiscountLimitExceeded,
                                      DiscountLimitErrorCode::chequeDiscountLimitExceeded,
                                      DiscountLimitErrorCode::freePriceBelowLimit,
                                      DiscountLimitErrorCode::discountBelowSupplyPrice};
    for (const auto code : codes) {
        if (serverCodeOf(code) != *error.code) continue;
        QStringList names;
        // Each level is checked before it is read, because operator[] on a const JSON object needs
        // the key to exist. A payload of another shape just gives fewer names or none, and the
        // exception is still made.
        if (error.data && error.data->is_object() && error.data->contains("products") && (*error.data)["products"].is_array())
            for (const auto& product : (*error.data)["products"])
                if (product.is_object() && product.contains("product_name") && product["product_name"].is_string())
                    names << QString::fromStdString(product["product_name"].get<std::string>());
        // Four codes fold into two violations: 20121 becomes belowSupplyPrice, while 20118, 20119
        // and 20120 all become maxDiscountExceeded.
        const auto violation = code == DiscountLimitErrorCode::discountBelowSupplyPrice ? DiscountLimitViolation::belowSupplyPrice
                                                                                        : DiscountLimitViolation::maxDiscountExceeded;
        return DiscountLimitException(violation, names);
    }
    return std::nullopt;
}

DiscountLimitMessageKey discountLimitMessageKey(DiscountLimitViolation violation, const QStringList& names) {
    QStringList kept;
    // Blank and repeated names are dropped first, since the number left selects the key: "A", ""
    // and "A" count as one product.
    for (const auto& n : names)
        if (!n.isEmpty() && !kept.contains(n)) kept << n;
    QString key;
    switch (violation) {
        case DiscountLimitViolation::maxDiscountExceeded: key = QStringLiteral("DISCOUNT_LIMIT_MAX_EXCEEDED"); break;
        case DiscountLimitViolation::belowSupplyPrice: key = QStringLiteral("DISCOUNT_LIMIT_BELOW_SUPPLY_PRICE"); break;
        // These two violations have a single wording, so they return before a suffix can be added.
        case DiscountLimitViolation::chequeDiscountReset:
            return {QStringLiteral("DISCOUNT_LIMIT_CHEQUE_DISCOUNT_RESET"), kept};
        case DiscountLimitViolation::negativeDiscount: return {QStringLiteral("DISCOUNT_LIMIT_NEGATIVE"), kept};
    }
    // No name gives the _GENERIC key, one name the plain key and more the _MANY key, such as
    // DISCOUNT_LIMIT_MAX_EXCEEDED_MANY for "A" and "B".
    if (kept.isEmpty()) key += QStringLiteral("_GENERIC");
    else if (kept.size() > 1) key += QStringLiteral("_MANY");
    return {key, kept};
}

QString discountLimitMessage(DiscountLimitViolation violation, const QStringList& names) {
    const auto m = discountLimitMessageKey(violation, names);
    return Localization::text(m.key, {{QStringLiteral("name"), m.names.join(QStringLiteral(", "))}});
}

}  // namespace marvo
