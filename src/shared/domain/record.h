#pragma once

// Entities are declared once: a plain struct plus a EntityOf<T> specialisation that lists its
// fields (name and member pointer) in declaration order. Equality, hashing, the text form used
// in log lines, and the JSON form (record_json.h) are all derived from that one list, so they
// can never disagree about which fields count.
//
//     struct SupplierEntity { std::optional<QString> id; std::optional<QString> name; };
//     template <> struct EntityOf<SupplierEntity> {
//         static constexpr auto name = "SupplierEntity";
//         static constexpr auto fields = std::tuple{entityField("id", &SupplierEntity::id),
//                                                   entityField("name", &SupplierEntity::name)};
//     };

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "shared/domain/box.h"
#include "shared/domain/json_value.h"
#include "core/utils/num.h"

namespace marvo {

// EntityField flags.
inline constexpr unsigned notInJson = 1;  // neither written to nor read from the JSON form

// Converter for the JSON form of a field whose member type is not written as itself.
struct PlainJson {};

template <class T, class M, class Conv = PlainJson>
struct EntityField {
    const char* name;
    M T::*member;
    unsigned flags = 0;
    using Owner = T;
    using Member = M;
    using Converter = Conv;
};

template <class T, class M>
constexpr EntityField<T, M> entityField(const char* name, M T::*member, unsigned flags = 0) {
    return {name, member, flags};
}

template <class Conv, class T, class M>
constexpr EntityField<T, M, Conv> entityField(const char* name, M T::*member, unsigned flags = 0) {
    return {name, member, flags};
}

// Specialised once per entity (see above). `braces = true` prints "Name{...}" instead of "Name(...)".
template <class T>
struct EntityOf;

template <class T>
concept Record = requires {
    EntityOf<T>::name;
    EntityOf<T>::fields;
};

// Enumerations print as "Type.value"; specialise with `typeName` and `names` in value order.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::typeName;
    EnumNames<E>::names;
};

namespace record_detail {

inline void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
constexpr bool usesBraces() {
    if constexpr (requires { EntityOf<T>::braces; }) {
        return EntityOf<T>::braces;
    } else {
        return false;
    }
}

// Counts the members of an aggregate, so that a field list that forgets a member fails to compile
// instead of silently leaving it out of equality, hashing, the text form and JSON.
struct AnyField {
    template <class U>
    operator U() const;  // NOLINT(google-explicit-constructor)
};
template <class T, std::size_t... I>
constexpr bool constructibleWith(std::index_sequence<I...>) {
    return requires { T{(void(I), AnyField{})...}; };
}
template <class T, std::size_t N = 0>
constexpr std::size_t memberCount() {
    if constexpr (!constructibleWith<T>(std::make_index_sequence<N + 1>{})) {
        return N;
    } else {
        return memberCount<T, N + 1>();
    }
}
template <class T>
constexpr bool declaresEveryMember() {
    return memberCount<T>() == std::tuple_size_v<std::decay_t<decltype(EntityOf<T>::fields)>>;
}

}  // namespace record_detail

// Hash and text form of one field value, by type. Class specialisations rather than overloads,
// so that the order in which headers declare them does not matter.
template <class V, class = void>
struct ValueOps;

template <>
struct ValueOps<QString> {
    static std::size_t hash(const QString& v) { return qHash(v); }
    static void text(QString& out, const QString& v) { out += v; }
};
template <>
struct ValueOps<bool> {
    static std::size_t hash(bool v) { return v ? 0x51 : 0x52; }
    static void text(QString& out, bool v) { out += v ? u"true" : u"false"; }
};
template <class I>
struct ValueOps<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static std::size_t hash(I v) { return Num(static_cast<qint64>(v)).hash(); }
    static void text(QString& out, I v) { out += QString::number(v); }
};
template <>
struct ValueOps<double> {
    static std::size_t hash(double v) { return Num(v).hash(); }
    static void text(QString& out, double v) { out += Num(v).toString(); }
};
template <>
struct ValueOps<Num> {
    static std::size_t hash(const Num& v) { return v.hash(); }
    static void text(QString& out, const Num& v) { out += v.toString(); }
};
template <>
struct ValueOps<JsonValue> {
    static std::size_t hash(const JsonValue& v) { return v.hash(); }
    static void text(QString& out, const JsonValue& v) { out += v.toString(); }
};
template <class E>
struct ValueOps<E, std::enable_if_t<NamedEnum<E>>> {
    static std::size_t hash(E v) { return std::hash<int>{}(static_cast<int>(v)) ^ 0xE7; }
    static void text(QString& out, E v) {
        out += QString::fromLatin1(EnumNames<E>::typeName);
        out += u'.';
        out += QString::fromLatin1(EnumNames<E>::names[static_cast<std::size_t>(v)]);
    }
};
template <class T>
struct ValueOps<std::optional<T>> {
    static std::size_t hash(const std::optional<T>& v) { return v ? ValueOps<T>::hash(*v) : 0x0A; }
    static void text(QString& out, const std::optional<T>& v) {
        if (v) {
            ValueOps<T>::text(out, *v);
        } else {
            out += u"null";
        }
    }
};
template <class T>
struct ValueOps<Box<T>> {
    static std::size_t hash(const Box<T>& v) { return v ? ValueOps<T>::hash(*v) : 0x0A; }
    static void text(QString& out, const Box<T>& v) {
        if (v) {
            ValueOps<T>::text(out, *v);
        } else {
            out += u"null";
        }
    }
};
template <class T>
struct ValueOps<std::vector<T>> {
    static std::size_t hash(const std::vector<T>& v) {
        std::size_t seed = 0x1157 + v.size();
        for (const auto& e : v) record_detail::combine(seed, ValueOps<T>::hash(e));
        return seed;
    }
    static void text(QString& out, const std::vector<T>& v) {
        out += u'[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out += u", ";
            ValueOps<T>::text(out, v[i]);
        }
        out += u']';
    }
};
template <class T>
struct ValueOps<T, std::enable_if_t<Record<T>>> {
    static std::size_t hash(const T& v) {
        static_assert(record_detail::declaresEveryMember<T>(), "the field list must name every member");
        std::size_t seed = std::hash<std::string_view>{}(EntityOf<T>::name);
        std::apply([&](const auto&... f) { (record_detail::combine(seed, fieldHash(v, f)), ...); },
                   EntityOf<T>::fields);
        return seed;
    }
    static void text(QString& out, const T& v) {
        constexpr bool braces = record_detail::usesBraces<T>();
        out += QString::fromLatin1(EntityOf<T>::name);
        out += braces ? u'{' : u'(';
        bool first = true;
        std::apply([&](const auto&... f) { (fieldText(out, first, v, f), ...); }, EntityOf<T>::fields);
        out += braces ? u'}' : u')';
    }

private:
    template <class F>
    static std::size_t fieldHash(const T& v, const F& f) {
        return ValueOps<typename F::Member>::hash(v.*(f.member));
    }
    template <class F>
    static void fieldText(QString& out, bool& first, const T& v, const F& f) {
        if (!first) out += u", ";
        first = false;
        out += QString::fromLatin1(f.name);
        out += u": ";
        ValueOps<typename F::Member>::text(out, v.*(f.member));
    }
};

// Equality over every declared field in order (lists element by element, nested records by
// their own equality).
template <Record T>
bool operator==(const T& a, const T& b) {
    static_assert(record_detail::declaresEveryMember<T>(), "the field list must name every member");
    return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                      EntityOf<T>::fields);
}

template <Record T>
std::size_t hashOf(const T& value) {
    return ValueOps<T>::hash(value);
}

template <Record T>
size_t qHash(const T& value, size_t seed = 0) {
    return ValueOps<T>::hash(value) ^ seed;
}

// The text form used in log lines: "Type(field: value, ...)".
template <class T>
    requires Record<T>
QString toString(const T& value) {
    QString out;
    ValueOps<T>::text(out, value);
    return out;
}

template <Record T>
std::ostream& operator<<(std::ostream& os, const T& value) {
    return os << toString(value).toStdString();
}

}  // namespace marvo

template <marvo::Record T>
struct std::hash<T> {
    std::size_t operator()(const T& value) const { return marvo::hashOf(value); }
};
