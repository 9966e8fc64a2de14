#pragma once

// Equality, hash and the text form of any type with a field list (fields.h), derived from that
// list so that they can never disagree about which members count:
//
//   a == b            every field in order (lists element by element, nested records by their own
//                     equality); a struct's own operator== (defaulted or written) takes precedence
//   hashOf(a), qHash  equal values hash alike; std::hash is specialised too
//   toString(a)       "Type(field: value, ...)", or "Type{...}" when the list sets `braces = true`
//
// A member type takes part through a ValueOps<V> specialisation (hash and text); the common ones
// are below, holders of the domain add their own next to their class.

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/record/enum_description.h"
#include "core/record/fields.h"
#include "core/utils/num.h"

namespace marvo {

namespace record_detail {

inline void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
constexpr bool usesBraces() {
    if constexpr (requires { Fields<T>::braces; }) {
        return Fields<T>::braces;
    } else {
        return false;
    }
}

}  // namespace record_detail

// Hash and text form of one value, by type. Class specialisations rather than overloads, so that
// the order in which headers declare them does not matter.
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
template <class E>
struct ValueOps<E, std::enable_if_t<DescribedEnum<E>>> {
    static std::size_t hash(E v) { return std::hash<int>{}(static_cast<int>(v)) ^ 0xE7; }
    static void text(QString& out, E v) { out += enumText(v); }
};
template <class E>
struct ValueOps<E, std::enable_if_t<IntEnum<E>>> {
    static std::size_t hash(E v) { return ValueOps<qint64>::hash(static_cast<qint64>(v)); }
    static void text(QString& out, E v) { out += QString::number(static_cast<qint64>(v)); }
};
// A date-time: its instant (equal instants hash alike whatever their time zone) and the ISO form
// with milliseconds.
template <>
struct ValueOps<QDateTime> {
    static std::size_t hash(const QDateTime& v) {
        return v.isValid() ? ValueOps<qint64>::hash(v.toMSecsSinceEpoch()) : 0x0D;
    }
    static void text(QString& out, const QDateTime& v) { out += v.toString(Qt::ISODateWithMs); }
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
        requireEveryMember<T>();
        std::size_t seed = std::hash<std::string_view>{}(Fields<T>::name);
        forEachField<T>([&](const auto& f) {
            using M = typename std::decay_t<decltype(f)>::Member;
            if (f.rules & sameMember) return;
            record_detail::combine(seed, ValueOps<M>::hash(v.*(f.member)));
        });
        return seed;
    }
    static void text(QString& out, const T& v) {
        constexpr bool braces = record_detail::usesBraces<T>();
        out += QString::fromLatin1(Fields<T>::name);
        out += braces ? u'{' : u'(';
        bool first = true;
        forEachField<T>([&](const auto& f) {
            using M = typename std::decay_t<decltype(f)>::Member;
            if (f.rules & sameMember) return;
            if (!first) out += u", ";
            first = false;
            out += QString::fromLatin1(f.key);
            out += u": ";
            ValueOps<M>::text(out, v.*(f.member));
        });
        out += braces ? u'}' : u')';
    }
};

// A record that declares its own comparison keeps it, and this one is never a candidate for it.
// That is also what keeps the comparison correct for a record held by value in another: the
// holder's defaulted comparison looks its members' `==` up where the holder is declared, which can
// be before the member's field list, and the compiler keeps the answer "not a record" it would get
// there for the whole file.
template <class T>
concept DeclaresOwnEquality = requires { &T::operator==; };

template <class T>
    requires(!DeclaresOwnEquality<T> && Record<T>)
bool operator==(const T& a, const T& b) {
    requireEveryMember<T>();
    return allFields<T>([&](const auto& f) { return (f.rules & sameMember) || a.*(f.member) == b.*(f.member); });
}

template <Record T>
std::size_t hashOf(const T& value) {
    return ValueOps<T>::hash(value);
}

template <Record T>
size_t qHash(const T& value, size_t seed = 0) {
    return ValueOps<T>::hash(value) ^ seed;
}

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
