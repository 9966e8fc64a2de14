#pragma once

// One description per enumeration, used by the stored form (a TEXT column holding the value's
// name), both JSON forms and the text form ("Type.value"):
//
//   template <> struct EnumDescription<Verdict> {
//       static constexpr auto name = "Verdict";
//       static constexpr std::array values{std::pair{Verdict::ok, "ok"}, std::pair{Verdict::no, "no"}};
//       static constexpr Verdict unknown = Verdict::no;   // optional: what any other name reads as
//       static constexpr unsigned rules = ignoreCase;      // optional: see EnumRule
//   };
//
// Without `unknown`, a name that is not listed reads as null in a nullable place (an optional
// member, a nullable column) and fails elsewhere. A stored unknown name is logged by the store.

#include <QLatin1String>
#include <QString>

#include <optional>
#include <type_traits>

namespace marvo {

template <class E>
struct EnumDescription;  // specialised once per enumeration

enum EnumRule : unsigned {
    noEnumRule = 0,
    ignoreCase = 1U << 0,  // JSON texts match without regard to case
    otherKinds = 1U << 1,  // a JSON value that is not a text reads as `unknown` (or null) instead of failing
};

template <class E>
concept DescribedEnum = std::is_enum_v<E> && requires {
    EnumDescription<E>::name;
    EnumDescription<E>::values;
};
template <class E>
concept EnumWithUnknown = DescribedEnum<E> && requires { EnumDescription<E>::unknown; };

template <DescribedEnum E>
constexpr unsigned enumRules() {
    if constexpr (requires { EnumDescription<E>::rules; }) {
        return EnumDescription<E>::rules;
    } else {
        return noEnumRule;
    }
}

// What a name that is not listed reads as: `unknown`, or null.
template <DescribedEnum E>
constexpr std::optional<E> enumUnknown() {
    if constexpr (EnumWithUnknown<E>) {
        return EnumDescription<E>::unknown;
    } else {
        return std::nullopt;
    }
}

// An enumeration without names, whose every form (stored, JSON, text) is its integer value:
//   template <> struct EnumStoredAsInt<Level> : std::true_type {};
template <class E>
struct EnumStoredAsInt : std::false_type {};

template <class E>
concept IntEnum = std::is_enum_v<E> && EnumStoredAsInt<E>::value && !DescribedEnum<E>;

// The name of a value ("" for a value the description does not list).
template <DescribedEnum E>
[[nodiscard]] constexpr const char* enumName(E value) {
    for (const auto& [v, name] : EnumDescription<E>::values)
        if (v == value) return name;
    return "";
}

template <DescribedEnum E>
[[nodiscard]] std::optional<E> enumFromName(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    for (const auto& [v, n] : EnumDescription<E>::values)
        if (name.compare(QLatin1String(n), cs) == 0) return v;
    return std::nullopt;
}

// The text form: "Type.value".
template <DescribedEnum E>
[[nodiscard]] QString enumText(E value) {
    return QString::fromLatin1(EnumDescription<E>::name) + u'.' + QString::fromLatin1(enumName(value));
}

}  // namespace marvo
