#pragma once

// One field list per type. Table rows, wire records, entities and saved-state values all list
// their members once, in a Fields<T> specialisation, and every generic facility (equality, hash,
// text form, both JSON forms) walks that one list:
//
//   struct ShopDto { std::optional<QString> id; std::vector<QString> phoneNumbers; };
//   template <> struct Fields<ShopDto> {
//       using T = ShopDto;
//       static constexpr auto name = "ShopDto";                 // type name in the text forms
//       static constexpr auto fields = entries(
//           field("id", &T::id),
//           field("phone_numbers", &T::phoneNumbers, omitNull), // key, member, rules
//           check("count", JsonKind::number),                    // wire only: type-checked, not kept
//           fixed("source", "desktop"));                         // wire only: written constant
//   };
//
// A list must name every member of the struct: the member count of the aggregate is compared
// with the number of field() entries wherever the list is used, so a member added to the struct
// and forgotten in the list fails to compile instead of silently dropping out of equality, the
// hash, the text form and the JSON forms.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace marvo {

template <class T>
struct Fields;  // specialised once per type

template <class T>
concept Record = requires {
    Fields<T>::name;
    Fields<T>::fields;
};

// What a field does beyond plain reading and writing. Rules meant for one JSON form are
// ignored by the other (see json_codec.h).
enum FieldRule : unsigned {
    noRule = 0,
    omitNull = 1U << 0,        // wire: the key is left out on writing when the value is null
    readOnly = 1U << 1,        // wire: read, never written
    required = 1U << 2,        // wire: absent or null fails the reading
    lenient = 1U << 3,         // wire: a value of another type reads as absent and is noted (IgnoredKeys)
    absentIsEmpty = 1U << 4,   // wire: optional member, absent or null read as the empty value
    nullIsEmpty = 1U << 5,     // wire: optional member, null reads as the empty value; absent stays nullopt
    wholeAsInteger = 1U << 6,  // wire: a whole real is written as an integer (12.0 -> 12)
    notInJson = 1U << 7,       // saved state: neither written to nor read from the JSON form
    byHook = 1U << 8,          // both forms: not a key of its own; the type's hooks (finishJson) write it
    sameMember = 1U << 9,      // another key for a member listed before: written, not counted or compared twice
};

// The generic reading and writing of a member; any other converter class supplies its own
// static read(json, path) and write(value).
struct PlainValue {};

template <class T, class M, class Conv = PlainValue>
struct Field {
    using Owner = T;
    using Member = M;
    using Converter = Conv;
    const char* key;
    M T::*member;
    unsigned rules = noRule;
};

template <class T, class M>
constexpr Field<T, M> field(const char* key, M T::*member, unsigned rules = noRule) {
    return {key, member, rules};
}
template <class Conv, class T, class M>
constexpr Field<T, M, Conv> field(const char* key, M T::*member, unsigned rules = noRule) {
    return {key, member, rules};
}

// The JSON type a checked key must have.
enum class JsonKind { text, number, boolean, object, array };

// A key that must have a given JSON type when present but that the record does not keep.
struct Check {
    const char* key;
    JsonKind kind;
    unsigned rules = noRule;  // `lenient`: a value of another type is noted instead of failing
};
constexpr Check check(const char* key, JsonKind kind, unsigned rules = noRule) { return {key, kind, rules}; }

// A key that every request writes with the same value, whatever the caller holds; never read.
struct EmptyList {};
inline constexpr EmptyList emptyList{};
template <class V>
struct Fixed {
    const char* key;
    V value;
};
template <class V>
constexpr Fixed<V> fixed(const char* key, V value) {
    return {key, value};
}

// The entries of a field list (and of a table's column list): a plain aggregate, not a std::tuple.
// Built as a std::tuple, a list of sixty entries had the compiler check the tuple constructors'
// constraints over all sixty types, a quarter of the compile time of every file that included a
// large record. `entryAt<I>(list)` is the I-th entry, `applyEntries(f, list)` calls f with all of
// them, and std::tuple_size gives their number.
namespace record_detail {
template <std::size_t I, class E>
struct EntrySlot {
    E entry;
};
template <class Seq, class... Es>
struct EntriesBase;
template <std::size_t... I, class... Es>
struct EntriesBase<std::index_sequence<I...>, Es...> : EntrySlot<I, Es>... {};
template <std::size_t I, class E>
constexpr const E& slotOf(const EntrySlot<I, E>& slot) {
    return slot.entry;
}
}  // namespace record_detail

template <class... Es>
struct Entries : record_detail::EntriesBase<std::index_sequence_for<Es...>, Es...> {};

template <class... Es>
constexpr Entries<Es...> entries(Es... es) {
    return Entries<Es...>{{{es}...}};
}

template <std::size_t I, class L>
constexpr const auto& entryAt(const L& list) {
    return record_detail::slotOf<I>(list);
}

template <class F, class... Es>
constexpr decltype(auto) applyEntries(F&& f, const Entries<Es...>& list) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return std::forward<F>(f)(record_detail::slotOf<I>(list)...);
    }(std::index_sequence_for<Es...>{});
}

template <class E>
inline constexpr bool isField = false;
template <class T, class M, class C>
inline constexpr bool isField<Field<T, M, C>> = true;

// Calls f(field) for every field() entry of T's list, in declared order (check() and fixed()
// entries are left out: they hold no member).
template <Record T, class F>
constexpr void forEachField(F&& f) {
    applyEntries(
        [&](const auto&... entry) {
            (
                [&](const auto& e) {
                    if constexpr (isField<std::decay_t<decltype(e)>>) f(e);
                }(entry),
                ...);
        },
        Fields<T>::fields);
}

// True when f(field) holds for every field() entry; stops at the first that fails.
template <Record T, class F>
constexpr bool allFields(F&& f) {
    return applyEntries(
        [&](const auto&... entry) {
            return ([&](const auto& e) {
                if constexpr (isField<std::decay_t<decltype(e)>>) {
                    return static_cast<bool>(f(e));
                } else {
                    return true;
                }
            }(entry) && ...);
        },
        Fields<T>::fields);
}

namespace record_detail {

// Counts the members of an aggregate by trying to brace-initialise it from ever more values
// that convert to anything.
struct AnyField {
    template <class U>
    operator U() const;  // NOLINT(google-explicit-constructor)
};
template <class T, std::size_t... I>
constexpr bool constructibleWith(std::index_sequence<I...>) {
    return requires { T{(void(I), AnyField{})...}; };
}
// Whether an aggregate has exactly N members: it can be brace-initialised from N such values but
// not from N + 1 (from fewer it always can, the members left over taking their defaults). Two
// tries, where counting the members one try at a time took as many tries as there are members,
// each as long as the members counted so far: at a record of forty members that was most of what
// comparing it cost each file that did.
template <class T, std::size_t N>
constexpr bool hasMemberCount() {
    return constructibleWith<T>(std::make_index_sequence<N>{}) &&
           !constructibleWith<T>(std::make_index_sequence<N + 1>{});
}

}  // namespace record_detail

template <Record T>
constexpr std::size_t fieldCount() {
    std::size_t n = 0;
    forEachField<T>([&](const auto& f) {
        if (!(f.rules & sameMember)) ++n;
    });
    return n;
}

// Whether T's list names as many members as the struct has. A type that only gives its base
// another name (`using Base = ...` in its list, no members of its own) lists the base's members.
template <Record T>
constexpr bool declaresEveryMember() {
    if constexpr (requires { typename Fields<T>::Base; }) {
        using B = typename Fields<T>::Base;
        return std::is_base_of_v<B, T> && sizeof(T) == sizeof(B) &&
               record_detail::hasMemberCount<B, fieldCount<T>()>();
    } else {
        return record_detail::hasMemberCount<T, fieldCount<T>()>();
    }
}

template <Record T>
constexpr void requireEveryMember() {
    static_assert(declaresEveryMember<T>(), "the field list must name every member of the struct");
}

}  // namespace marvo

template <class... Es>
struct std::tuple_size<marvo::Entries<Es...>> : std::integral_constant<std::size_t, sizeof...(Es)> {};
