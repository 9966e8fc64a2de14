#pragma once

// Copies one record into another record of the same shape, member by member, matching members by
// their field-list keys: "deleted_at" on the wire record meets "deletedAt" on the entity (case and
// underscores are ignored). Every member of the target must find its source at compile time, so a
// renamed or added member fails the build instead of silently staying empty; source members that
// the target lacks are dropped. Nested records, optional values and lists convert element by
// element; an untyped JSON value becomes a JsonValue (and back). Nothing is parsed, defaulted or
// rounded. A member marked `byHook` on either side is left to the caller.

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/record/fields.h"
#include "core/utils/ordered_json.h"
#include "shared/domain/json_value.h"

namespace marvo::record_copy {

constexpr char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two keys name the same member, ignoring case and underscores.
constexpr bool sameName(const char* a, const char* b) {
    for (;;) {
        while (*a == '_') ++a;
        while (*b == '_') ++b;
        if (folded(*a) != folded(*b)) return false;
        if (*a == '\0') return true;
        ++a;
        ++b;
    }
}

inline constexpr std::size_t notFound = static_cast<std::size_t>(-1);

template <class From, std::size_t... J>
constexpr std::size_t indexOfKey(const char* key, std::index_sequence<J...>) {
    std::size_t found = notFound;
    (
        [&] {
            using E = std::decay_t<decltype(entryAt<J>(Fields<From>::fields))>;
            if constexpr (isField<E>) {
                if (found == notFound && sameName(key, entryAt<J>(Fields<From>::fields).key)) found = J;
            }
        }(),
        ...);
    return found;
}

template <class T>
inline constexpr std::size_t entryCount = std::tuple_size_v<std::decay_t<decltype(Fields<T>::fields)>>;

template <class To, class From>
To copyRecord(const From& from);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class To, class From>
To convert(const From& from) {
    if constexpr (std::is_same_v<To, From>) {
        return from;
    } else if constexpr (std::is_same_v<To, JsonValue> && std::is_same_v<From, nlohmann::ordered_json>) {
        return JsonValue(from);
    } else if constexpr (std::is_same_v<To, nlohmann::ordered_json> && std::is_same_v<From, JsonValue>) {
        return from.json();
    } else if constexpr (IsOptional<To>::value && IsOptional<From>::value) {
        if (!from) return std::nullopt;
        return convert<typename To::value_type>(*from);
    } else if constexpr (IsVector<To>::value && IsVector<From>::value) {
        To out;
        out.reserve(from.size());
        for (const auto& e : from) out.push_back(convert<typename To::value_type>(e));
        return out;
    } else {
        static_assert(Record<To> && Record<From>, "no conversion between these member types");
        return copyRecord<To>(from);
    }
}

template <class To, class From, std::size_t I>
void copyMember(To& to, const From& from) {
    constexpr const auto& target = entryAt<I>(Fields<To>::fields);
    using E = std::decay_t<decltype(target)>;
    if constexpr (isField<E>) {
        if constexpr ((target.rules & byHook) == 0) {
            constexpr std::size_t j = indexOfKey<From>(target.key, std::make_index_sequence<entryCount<From>>{});
            static_assert(j != notFound, "a member of the target record has no member of the same name in the source");
            constexpr const auto& source = entryAt<j>(Fields<From>::fields);
            if constexpr ((source.rules & byHook) == 0) {
                using M = typename E::Member;
                to.*(target.member) = convert<M>(from.*(source.member));
            }
        }
    }
}

template <class To, class From>
To copyRecord(const From& from) {
    requireEveryMember<To>();
    To out{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (copyMember<To, From, I>(out, from), ...);
    }(std::make_index_sequence<entryCount<To>>{});
    return out;
}

}  // namespace marvo::record_copy
