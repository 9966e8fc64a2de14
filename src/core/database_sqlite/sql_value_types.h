/*
 * Converts between C++ member types and the SqlValue that SQLite stores. SqlTraits holds the rules
 * for a plain type, and bindMember, readMember and memberText add null handling for std::optional
 * members. A trait that can't convert a value gives nothing, and readMember turns that into null
 * or an exception. readColumn in table.h takes many values of the matching storage class directly,
 * without these readers, so a change to how such a value is read has to be made in both places.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/database_sqlite/sql.h"
#include "core/record/enum_description.h"

namespace marvo {

// Enumerations are stored as the name of their value (core/record/enum_description.h). Reading
// a name that is not listed logs a warning and gives `unknown` when the description declares one
// (or null in a nullable column); without either the read fails.

// Enumerations stored as their integer value instead: EnumStoredAsInt (enum_description.h).

// Shortest text that reads back as the same double, always with a point or exponent (2 -> "2.0").
[[nodiscard]] QString shortestDoubleText(double value);

namespace detail {
// Logging belongs to the event loop; rows are read on the database worker.
void logUnknownStoredValue(const char* column, const QString& stored);
[[noreturn]] void throwUnreadable(const char* column, const QString& stored);
}  // namespace detail

// How one member type maps to SQL: type name, bound value, read value, text form.
// `read` gives nothing when the stored value cannot be read as the type.
template <typename T>
struct SqlTraits;

template <>
struct SqlTraits<QString> {
    static constexpr const char* sqlType = "TEXT";
    static constexpr bool isBool = false;
    static SqlValue bind(const QString& v) { return v; }
    // Never gives nothing: a number or blob in a text column comes back as sqlValueText writes it.
    // That holds for a null too, so readMember has to catch nulls before it calls this.
    static std::optional<QString> read(const SqlValue& v, const char*) {
        if (const auto* s = std::get_if<QString>(&v)) return *s;
        return sqlValueText(v);
    }
    static QString text(const QString& v) { return v; }
};

template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct SqlTraits<I> {
    static constexpr const char* sqlType = "INTEGER";
    static constexpr bool isBool = false;
    static SqlValue bind(I v) { return static_cast<qint64>(v); }
    // A real loses its fraction toward zero, 2.9 giving 2. A text must be an integer as a whole:
    // "42" reads as 42, while "4.2" gives nothing.
    static std::optional<I> read(const SqlValue& v, const char*) {
        if (const auto* i = std::get_if<qint64>(&v)) return static_cast<I>(*i);
        if (const auto* d = std::get_if<double>(&v)) return static_cast<I>(*d);
        if (const auto* s = std::get_if<QString>(&v)) {
            bool ok = false;
            const qint64 n = s->toLongLong(&ok);
            if (ok) return static_cast<I>(n);
        }
        return std::nullopt;
    }
    static QString text(I v) { return QString::number(v); }
};

template <>
struct SqlTraits<double> {
    static constexpr const char* sqlType = "REAL";
    static constexpr bool isBool = false;
    static SqlValue bind(double v) { return v; }
    static std::optional<double> read(const SqlValue& v, const char*) {
        if (const auto* d = std::get_if<double>(&v)) return *d;
        if (const auto* i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
        if (const auto* s = std::get_if<QString>(&v)) {
            bool ok = false;
            const double n = s->toDouble(&ok);
            if (ok) return n;
        }
        return std::nullopt;
    }
    static QString text(double v) { return shortestDoubleText(v); }
};

template <>
struct SqlTraits<bool> {
    static constexpr const char* sqlType = "INTEGER";
    // Makes columnDefinition add a CHECK that limits the column to 0 and 1, the two values bind
    // produces.
    static constexpr bool isBool = true;
    static SqlValue bind(bool v) { return static_cast<qint64>(v ? 1 : 0); }
    static std::optional<bool> read(const SqlValue& v, const char* column) {
        // Takes over the integer conversions: 1.0 and "1" read as true, 0.5 is cut to 0 and reads
        // as false, and the text "true" is no number and gives nothing.
        const auto n = SqlTraits<qint64>::read(v, column);
        if (!n) return std::nullopt;
        return *n != 0;
    }
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
};

template <>
struct SqlTraits<QDateTime> {
    static constexpr const char* sqlType = "TEXT";
    static constexpr bool isBool = false;
    static SqlValue bind(const QDateTime& v);
    // Only text is readable. An empty text is a successful read that holds an invalid time, unlike
    // the empty optional, which readMember treats as a failure.
    static std::optional<QDateTime> read(const SqlValue& v, const char* column);
    static QString text(const QDateTime& v);
};

template <DescribedEnum E>
struct SqlTraits<E> {
    static constexpr const char* sqlType = "TEXT";
    static constexpr bool isBool = false;
    static SqlValue bind(E v) { return QString::fromLatin1(enumName(v)); }
    static std::optional<E> read(const SqlValue& v, const char* column) {
        const QString name = sqlValueText(v);
        if (auto e = enumFromName<E>(name)) return e;
        // With `unknown` declared this read always succeeds, so the enum fallback in readMember
        // serves only enumerations without it.
        if constexpr (EnumWithUnknown<E>) {
            detail::logUnknownStoredValue(column, name);
            return EnumDescription<E>::unknown;
        }
        return std::nullopt;
    }
    static QString text(E v) { return QString::fromLatin1(enumName(v)); }
};

template <IntEnum E>
struct SqlTraits<E> {
    static constexpr const char* sqlType = "INTEGER";
    static constexpr bool isBool = false;
    static SqlValue bind(E v) { return static_cast<qint64>(v); }
    static std::optional<E> read(const SqlValue& v, const char* column) {
        const auto n = SqlTraits<qint64>::read(v, column);
        if (!n) return std::nullopt;
        // The number is cast as it stands, without a look at the enumerators, so a switch on E can
        // meet a value it does not list.
        return static_cast<E>(*n);
    }
    static QString text(E v) { return QString::number(static_cast<qint64>(v)); }
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Splits a member type into the type SqlTraits knows and whether the column takes NULL:
// std::optional<double> gives double and true.
template <typename M>
struct ColumnValueType {
    using type = M;
    static constexpr bool nullable = false;
};
template <typename T>
struct ColumnValueType<std::optional<T>> {
    using type = T;
    static constexpr bool nullable = true;
};

// Binding and reading of a member, null-aware.
template <typename M>
SqlValue bindMember(const M& value) {
    if constexpr (IsOptional<M>::value) {
        if (!value) return std::monostate{};
        return SqlTraits<typename M::value_type>::bind(*value);
    } else {
        return SqlTraits<M>::bind(value);
    }
}

template <typename M>
M readMember(const SqlValue& stored, const char* column) {
    using T = typename ColumnValueType<M>::type;
    if constexpr (IsOptional<M>::value) {
        // Tested before the traits, as the QString reader would turn a null into a present text.
        if (isNull(stored)) return std::nullopt;
        if (auto v = SqlTraits<T>::read(stored, column)) return v;
        // A name that is not listed costs a nullable column only its value, not the whole row.
        // Other types go on to throw, such as the text "abc" in an optional integer.
        if constexpr (DescribedEnum<T>) {
            detail::logUnknownStoredValue(column, sqlValueText(stored));
            return std::nullopt;
        }
        detail::throwUnreadable(column, sqlValueText(stored));
    } else {
        // readColumn passes a column missing from the result as null, so a missing NOT NULL column
        // ends here too.
        if (isNull(stored)) detail::throwUnreadable(column, QStringLiteral("null"));
        if (auto v = SqlTraits<T>::read(stored, column)) return *v;
        detail::throwUnreadable(column, sqlValueText(stored));
    }
}

// An empty optional and a present text "null" give the same result, so this form can't be read
// back without loss.
template <typename M>
QString memberText(const M& value) {
    if constexpr (IsOptional<M>::value) {
        if (!value) return QStringLiteral("null");
        return SqlTraits<typename M::value_type>::text(*value);
    } else {
        return SqlTraits<M>::text(value);
    }
}

}  // namespace marvo
