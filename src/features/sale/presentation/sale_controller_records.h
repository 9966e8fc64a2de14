#pragma once

// Values that the sale controller keeps in its state and events beside the shared entities and
// the sale's reference values: request progress, the receipt-discount trigger, this device's
// shift membership and discount-limit notices. Declared once through the entity facility (equality, hash, text form).

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "features/till/public/discount_limit_policy.h"
#include "features/till/public/sale_reference_entities.h"
#include "features/till/public/till_shift.h"
#include "shared/domain/record.h"
#include "shared/domain/request_status.h"

namespace marvo {

// What asked for the receipt discount to be applied.
enum class ChequeDiscountTrigger { manual, cartChanged };
template <>
struct EnumDescription<ChequeDiscountTrigger> {
    static constexpr const char* name = "ChequeDiscountTrigger";
    static constexpr std::array values{
        std::pair{ChequeDiscountTrigger::manual, "manual"},
        std::pair{ChequeDiscountTrigger::cartChanged, "cartChanged"},
    };
};

template <>
struct EnumDescription<DiscountLimitViolation> {
    static constexpr const char* name = "DiscountLimitViolation";
    static constexpr std::array values{
        std::pair{DiscountLimitViolation::maxDiscountExceeded, "maxDiscountExceeded"},
        std::pair{DiscountLimitViolation::belowSupplyPrice, "belowSupplyPrice"},
        std::pair{DiscountLimitViolation::chequeDiscountReset, "chequeDiscountReset"},
        std::pair{DiscountLimitViolation::negativeDiscount, "negativeDiscount"},
    };
};

// The interrupted payment a sale continued with at its start, for the screen to tell the cashier.
struct ResumedPayment {
    QString orderNumber;
    bool receiptIssued = false;  // the fiscal receipt exists: paying again issues no new one
    bool operator==(const ResumedPayment&) const = default;
};
template <>
struct Fields<ResumedPayment> {
    using T = ResumedPayment;
    static constexpr auto name = "ResumedPayment";
    static constexpr auto fields = entries(
        field("orderNumber", &T::orderNumber),
        field("receiptIssued", &T::receiptIssued)
    );
};

// What the screen shows after a discount was cut or refused. `sequence` grows with every notice
// a controller makes, so two notices about the same products still differ.
struct DiscountLimitNotice {
    qint64 sequence = 0;
    DiscountLimitViolation violation = DiscountLimitViolation::maxDiscountExceeded;
    std::vector<QString> productNames;
};
template <>
struct Fields<DiscountLimitNotice> {
    using T = DiscountLimitNotice;
    static constexpr auto name = "DiscountLimitNotice";
    static constexpr auto fields = entries(
        field("sequence", &T::sequence),
        field("violation", &T::violation),
        field("productNames", &T::productNames)
    );
};

// Hash and text form of the discount-limit settings and of text-keyed maps, so that events and
// the state can carry them. A map compares by its entries whatever order they were put in.
template <>
struct ValueOps<DiscountLimitSettings> {
    static std::size_t hash(const DiscountLimitSettings& v) {
        std::size_t seed = 0xD15C;
        record_detail::combine(seed, ValueOps<bool>::hash(v.discountLimitEnabled));
        record_detail::combine(seed, ValueOps<double>::hash(v.productDiscountLimit));
        record_detail::combine(seed, ValueOps<bool>::hash(v.freePriceLimit));
        record_detail::combine(seed, ValueOps<bool>::hash(v.noDiscountBelowCost));
        record_detail::combine(seed, ValueOps<std::vector<double>>::hash(v.quickDiscounts));
        return seed;
    }
    static void text(QString& out, const DiscountLimitSettings& v) {
        out += u"DiscountLimitSettings(discountLimitEnabled: ";
        ValueOps<bool>::text(out, v.discountLimitEnabled);
        out += u", productDiscountLimit: ";
        ValueOps<double>::text(out, v.productDiscountLimit);
        out += u", freePriceLimit: ";
        ValueOps<bool>::text(out, v.freePriceLimit);
        out += u", noDiscountBelowCost: ";
        ValueOps<bool>::text(out, v.noDiscountBelowCost);
        out += u", quickDiscounts: ";
        ValueOps<std::vector<double>>::text(out, v.quickDiscounts);
        out += u')';
    }
};

template <class V>
struct ValueOps<std::map<QString, V>> {
    static std::size_t hash(const std::map<QString, V>& v) {
        std::size_t seed = 0x3A9 + v.size();
        for (const auto& [key, value] : v) {
            record_detail::combine(seed, qHash(key));
            record_detail::combine(seed, ValueOps<V>::hash(value));
        }
        return seed;
    }
    static void text(QString& out, const std::map<QString, V>& v) {
        out += u'{';
        bool first = true;
        for (const auto& [key, value] : v) {
            if (!first) out += u", ";
            first = false;
            out += key;
            out += u": ";
            ValueOps<V>::text(out, value);
        }
        out += u'}';
    }
};

}  // namespace marvo
