#pragma once

// The JSON codec of every type with a field list (fields.h), in two forms that differ where the
// two kinds of document differ:
//
//   Wire (answers and requests of the back office): reading is lenient about keys (undeclared keys
//   are ignored; `lenient` fields note a value of another type and carry on), numbers read into
//   integers are truncated toward zero as the back office's own clients do, a converter sees only
//   present values, and the field rules omitNull, readOnly, required, absentIsEmpty, nullIsEmpty and
//   wholeAsInteger apply, as do check() and fixed() entries and the unwrap/finishJson hooks
//   (a member that only a hook writes is listed with `byHook`):
//       Fields<R>::unwrap(json, path)   the object the record is read from (answers that may wrap
//                                       their keys in an inner object)
//       Fields<R>::finishJson(out, r)   adds keys of its own after the declared ones
//   Saved state (what screens keep across restarts): every field is written, null included; reading
//   is strict (an integer must be an integer in range), `notInJson` fields are skipped, a converter
//   sees the whole member, null included, and check()/fixed() entries (wire only) play no part.
//
// In both, an absent or null key leaves an optional member empty and any other member at the
// value the struct initialises it to; a value of the wrong JSON type fails the whole reading with
// JsonDecodeError naming the key path ("cashBoxes[0].name").
//
// Member types and how they read and write:
//   QString, bool, double                 text, boolean, number
//   qint64, int (and other integers)      wire: any number, truncated; saved state: an integer in range
//   Num                                   any number, kept as integer or real
//   std::optional<T>                      T, or null
//   std::vector<T>                        list of T
//   nested records                        object
//   Json                                  any value, kept as received
//   JsonNull                              always written as null, never read (wire)
//   std::optional<E>, E described enum    the value's name (enum_description.h); a name that is not
//                                         listed reads as `unknown`, else null (optional) or fails
//   E enum stored as an integer           its integer value (EnumStoredAsInt)
//   QDateTime                             milliseconds since the epoch (read back in UTC)
//   anything else                         a JsonOps<V> specialisation with read(json, path) and write(v)

#include <QDateTime>
#include <QString>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/record/enum_description.h"
#include "core/record/fields.h"
#include "core/record/value_ops.h"
#include "core/utils/num.h"
#include "core/utils/ordered_json.h"

namespace marvo {

using Json = nlohmann::ordered_json;

// A key that every request writes as JSON null.
struct JsonNull {
    bool operator==(const JsonNull&) const = default;
};

// A JSON document did not have the declared shape: the value at `path` is not of the expected
// type. The message names the key and the expected type, never the value (documents may carry
// personal data). The path is empty for the top-level value of saved state, "(answer)" for a wire
// answer.
class JsonDecodeError : public std::runtime_error {
public:
    JsonDecodeError(std::string path, const std::string& expected)
        : std::runtime_error("JsonDecodeError: \"" + path + "\" is not " + expected),
          _path(std::move(path)),
          _expected(expected) {}
    [[nodiscard]] const std::string& path() const { return _path; }
    // What the value should have been ("a text", "present", ...).
    [[nodiscard]] const std::string& expected() const { return _expected; }

private:
    std::string _path;
    std::string _expected;
};

// The two forms (see above).
struct WireForm {};
struct SavedStateForm {};

// A member type with a JSON form of its own: specialise with static read(json, path) and write(v).
template <class V, class = void>
struct JsonOps {};

template <class V>
concept HasJsonOps = requires(const V& v, const Json& j, const std::string& path) {
    { JsonOps<V>::write(v) } -> std::convertible_to<Json>;
    JsonOps<V>::read(j, path);
};

// The keys that `lenient` entries skipped, collected on the current thread while a scope lives
// (scopes nest; the innermost collects). The wire entry points (network/json_record.h) open a
// scope when none is open and report what it noted.
class IgnoredKeys {
public:
    IgnoredKeys() : _previous(current()) { current() = this; }
    ~IgnoredKeys() { current() = _previous; }
    IgnoredKeys(const IgnoredKeys&) = delete;
    IgnoredKeys& operator=(const IgnoredKeys&) = delete;
    // The paths noted so far, in reading order.
    [[nodiscard]] std::vector<std::string> take() { return std::move(_keys); }
    static void note(std::string path) {
        if (current()) current()->_keys.push_back(std::move(path));
    }
    [[nodiscard]] static bool collecting() { return current() != nullptr; }

private:
    static IgnoredKeys*& current() {
        thread_local IgnoredKeys* scope = nullptr;
        return scope;
    }
    IgnoredKeys* _previous;
    std::vector<std::string> _keys;
};

// How deep JSON may nest wherever this program reads or walks it: parsing an answer, reading a
// record from it, masking it for the capture. Real answers stay far below; anything deeper is a
// format error, never a walk that runs the stack out.
inline constexpr int maxJsonDepth = 200;

// Counts the records being read on this thread, one level per nested record.
class RecordDepth {
public:
    explicit RecordDepth(const std::string& path) {
        if (++level() > maxJsonDepth) {
            --level();
            throw JsonDecodeError(path.size() > 200 ? path.substr(0, 200) + "..." : path,
                                  "nested less than " + std::to_string(maxJsonDepth) + " levels deep");
        }
    }
    ~RecordDepth() { --level(); }
    RecordDepth(const RecordDepth&) = delete;
    RecordDepth& operator=(const RecordDepth&) = delete;

private:
    static int& level() {
        thread_local int depth = 0;
        return depth;
    }
};

template <class E>
struct JsonOps<E, std::enable_if_t<IntEnum<E>>> {
    static E read(const Json& j, const std::string& path) {
        if (!j.is_number_integer()) throw JsonDecodeError(path, "an integer");
        return static_cast<E>(j.get<std::int64_t>());
    }
    static Json write(E v) { return static_cast<std::int64_t>(v); }
};
template <>
struct JsonOps<QDateTime> {
    static QDateTime read(const Json& j, const std::string& path) {
        if (!j.is_number_integer()) throw JsonDecodeError(path, "an integer");
        return QDateTime::fromMSecsSinceEpoch(j.get<std::int64_t>(), Qt::UTC);
    }
    static Json write(const QDateTime& v) { return static_cast<std::int64_t>(v.toMSecsSinceEpoch()); }
};

template <>
struct ValueOps<Json> {
    static std::size_t hash(const Json& v) { return std::hash<std::string>{}(v.dump()); }
    static void text(QString& out, const Json& v) { out += QString::fromStdString(v.dump()); }
};
template <>
struct ValueOps<JsonNull> {
    static std::size_t hash(const JsonNull&) { return 0x0A; }
    static void text(QString& out, const JsonNull&) { out += u"null"; }
};

namespace json_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class P>
inline constexpr bool isWire = std::is_same_v<P, WireForm>;

inline std::string join(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
}

inline const char* kindName(JsonKind kind) {
    switch (kind) {
    case JsonKind::text: return "a text";
    case JsonKind::number: return "a number";
    case JsonKind::boolean: return "a boolean";
    case JsonKind::object: return "an object";
    case JsonKind::array: return "a list";
    }
    return "?";
}
inline bool isKind(const Json& j, JsonKind kind) {
    switch (kind) {
    case JsonKind::text: return j.is_string();
    case JsonKind::number: return j.is_number();
    case JsonKind::boolean: return j.is_boolean();
    case JsonKind::object: return j.is_object();
    case JsonKind::array: return j.is_array();
    }
    return false;
}

template <DescribedEnum E>
std::optional<E> readEnum(const Json& j, const std::string& path) {
    constexpr unsigned rules = enumRules<E>();
    if (!j.is_string()) {
        if (rules & otherKinds) return enumUnknown<E>();
        throw JsonDecodeError(path, "a text");
    }
    const Qt::CaseSensitivity cs = (rules & ignoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (auto v = enumFromName<E>(QString::fromStdString(j.get<std::string>()), cs)) return v;
    return enumUnknown<E>();
}

// An integer in the range of I, or the reading fails.
template <class I>
I strictInteger(const Json& j, const std::string& path) {
    if (!j.is_number_integer()) throw JsonDecodeError(path, "an integer");
    // Out-of-range integers are a wrong value, not something to wrap around.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) throw JsonDecodeError(path, "an integer in range");
        return static_cast<I>(u);
    }
    const auto v = j.get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
        (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))) {
        throw JsonDecodeError(path, "an integer in range");
    }
    return static_cast<I>(v);
}

template <class P, class T>
T decode(const Json& j, const std::string& path);
template <class P, class R>
R decodeRecord(const Json& j, const std::string& path);
template <class P, class T>
Json encode(const T& value);
template <class P, class R>
Json encodeRecord(const R& record);

template <class P, class T>
T decode(const Json& j, const std::string& path) {
    if constexpr (HasJsonOps<T>) {
        return JsonOps<T>::read(j, path);
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!j.is_string()) throw JsonDecodeError(path, "a text");
        return QString::fromStdString(j.get<std::string>());
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) throw JsonDecodeError(path, "a boolean");
        return j.get<bool>();
    } else if constexpr (std::is_same_v<T, Num>) {
        if constexpr (!isWire<P>) {
            if (j.is_number_integer()) return Num(strictInteger<qint64>(j, path));
        }
        if (!j.is_number()) throw JsonDecodeError(path, "a number");
        if (j.is_number_float()) return Num(j.get<double>());
        if (j.is_number_unsigned()) {
            // Beyond the signed range the cast would wrap to a negative number.
            const std::uint64_t u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return Num(static_cast<double>(u));
            return Num(static_cast<qint64>(u));
        }
        return Num(j.get<qint64>());
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (isWire<P>) {
            if (!j.is_number()) throw JsonDecodeError(path, "a number");
            return static_cast<T>(decode<P, Num>(j, path).toInt());
        } else {
            return strictInteger<T>(j, path);
        }
    } else if constexpr (std::is_same_v<T, double>) {
        if (!j.is_number()) throw JsonDecodeError(path, "a number");
        return j.get<double>();
    } else if constexpr (std::is_same_v<T, Json>) {
        return j;
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) return std::nullopt;
        if constexpr (DescribedEnum<typename T::value_type>) return readEnum<typename T::value_type>(j, path);
        else return decode<P, typename T::value_type>(j, path);
    } else if constexpr (IsVector<T>::value) {
        using E = typename T::value_type;
        if (!j.is_array()) throw JsonDecodeError(path, "a list");
        T out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) out.push_back(decode<P, E>(j[i], path + "[" + std::to_string(i) + "]"));
        return out;
    } else if constexpr (Record<T>) {
        return decodeRecord<P, T>(j, path);
    } else if constexpr (DescribedEnum<T>) {
        // A member that is never empty: a name that is not listed reads as `unknown`, or fails.
        if (auto v = readEnum<T>(j, path)) return *v;
        throw JsonDecodeError(path, std::string("a name of ") + EnumDescription<T>::name);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this member type");
    }
}

template <class P, class T>
Json encode(const T& value) {
    if constexpr (HasJsonOps<T>) {
        return JsonOps<T>::write(value);
    } else if constexpr (std::is_same_v<T, QString>) {
        return value.toStdString();
    } else if constexpr (std::is_same_v<T, Num>) {
        return value.isInt() ? Json(value.toInt()) : Json(value.toDouble());
    } else if constexpr (std::is_same_v<T, JsonNull>) {
        return nullptr;
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
        return value;
    } else if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (IsOptional<T>::value) {
        return value ? encode<P>(*value) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json out = Json::array();
        for (const auto& e : value) out.push_back(encode<P>(e));
        return out;
    } else if constexpr (Record<T>) {
        return encodeRecord<P>(value);
    } else if constexpr (DescribedEnum<T>) {
        return enumName(value);
    } else {
        static_assert(sizeof(T) == 0, "no JSON writing for this member type");
    }
}

template <class P, class M, class Conv>
M decodeMember(const Json& j, const std::string& at) {
    if constexpr (!std::is_same_v<Conv, PlainValue>) {
        return Conv::read(j, at);
    } else {
        return decode<P, M>(j, at);
    }
}

template <class R, class M, class C>
void readField(WireForm, R& record, const Json& object, const Field<R, M, C>& f, const std::string& path) {
    if (f.rules & byHook) return;
    const auto it = object.find(f.key);
    const bool absent = it == object.end() || it->is_null();
    const std::string at = join(path, f.key);
    if (absent) {
        if (f.rules & required) throw JsonDecodeError(at, "present");
        if constexpr (IsOptional<M>::value) {
            const bool empty = (f.rules & absentIsEmpty) || ((f.rules & nullIsEmpty) && it != object.end());
            record.*(f.member) = empty ? M(typename M::value_type{}) : M(std::nullopt);
        }
        return;  // plain members (lists included) keep their default
    }
    if constexpr (std::is_same_v<M, JsonNull>) {
        return;
    } else if (f.rules & lenient) {
        try {
            record.*(f.member) = decodeMember<WireForm, M, C>(*it, at);
        } catch (const JsonDecodeError& error) {
            IgnoredKeys::note(error.path());  // the member keeps its default
        }
    } else {
        record.*(f.member) = decodeMember<WireForm, M, C>(*it, at);
    }
}
template <class R, class M, class C>
void readField(SavedStateForm, R& record, const Json& object, const Field<R, M, C>& f, const std::string& path) {
    if (f.rules & (notInJson | byHook)) return;
    static const Json null;
    const auto it = object.find(f.key);
    const Json& value = it == object.end() ? null : *it;
    const std::string at = join(path, f.key);
    if constexpr (!std::is_same_v<C, PlainValue>) {
        record.*(f.member) = C::read(value, at);  // a converter decides itself what a missing value means
    } else if constexpr (IsOptional<M>::value) {
        record.*(f.member) = decode<SavedStateForm, M>(value, at);
    } else {
        if (value.is_null()) return;  // keep the declared default
        record.*(f.member) = decode<SavedStateForm, M>(value, at);
    }
}
template <class R>
void readField(SavedStateForm, R&, const Json&, const Check&, const std::string&) {}
template <class R>
void readField(WireForm, R&, const Json& object, const Check& c, const std::string& path) {
    const auto it = object.find(c.key);
    if (it == object.end() || it->is_null() || isKind(*it, c.kind)) return;
    if (c.rules & lenient) {
        IgnoredKeys::note(join(path, c.key));
        return;
    }
    throw JsonDecodeError(join(path, c.key), kindName(c.kind));
}
template <class P, class R, class V>
void readField(P, R&, const Json&, const Fixed<V>&, const std::string&) {}

template <class P, class R>
R decodeRecord(const Json& j, const std::string& path) {
    requireEveryMember<R>();
    if constexpr (isWire<P>) {
        if (!j.is_object()) throw JsonDecodeError(path.empty() ? std::string("(answer)") : path, "an object");
    } else {
        if (!j.is_object()) throw JsonDecodeError(path, "an object");
    }
    const RecordDepth depth(path);
    R record{};
    const Json* source = &j;
    if constexpr (requires { Fields<R>::unwrap(j, path); }) source = &Fields<R>::unwrap(j, path);
    applyEntries([&](const auto&... f) { (readField(P{}, record, *source, f, path), ...); }, Fields<R>::fields);
    return record;
}

inline Json writeWholeAsInteger(double value) {
    double whole = 0;
    if (std::isfinite(value) && std::modf(value, &whole) == 0.0 && std::fabs(whole) < 9.0e15)
        return static_cast<qint64>(whole);
    return value;
}
inline Json writeWholeAsInteger(const std::optional<double>& value) {
    return value ? writeWholeAsInteger(*value) : Json(nullptr);
}

template <class R, class M, class C>
void writeField(WireForm, Json& out, const R& record, const Field<R, M, C>& f) {
    if (f.rules & (readOnly | byHook)) return;
    const M& value = record.*(f.member);
    if constexpr (IsOptional<M>::value) {
        if (!value && (f.rules & omitNull)) return;
    }
    if constexpr (std::is_same_v<C, PlainValue> && (std::is_same_v<M, double> || std::is_same_v<M, std::optional<double>>)) {
        if (f.rules & wholeAsInteger) {
            out[f.key] = writeWholeAsInteger(value);
            return;
        }
    }
    if constexpr (std::is_same_v<C, PlainValue>) {
        out[f.key] = encode<WireForm>(value);
    } else if constexpr (IsOptional<M>::value) {
        out[f.key] = value ? C::write(*value) : Json(nullptr);
    } else {
        out[f.key] = C::write(value);
    }
}
template <class R, class M, class C>
void writeField(SavedStateForm, Json& out, const R& record, const Field<R, M, C>& f) {
    if (f.rules & (notInJson | byHook)) return;
    if constexpr (std::is_same_v<C, PlainValue>) {
        out[f.key] = encode<SavedStateForm>(record.*(f.member));
    } else {
        out[f.key] = C::write(record.*(f.member));
    }
}
template <class P, class R>
void writeField(P, Json&, const R&, const Check&) {}
template <class R, class V>
void writeField(SavedStateForm, Json&, const R&, const Fixed<V>&) {}
template <class R, class V>
void writeField(WireForm, Json& out, const R&, const Fixed<V>& f) {
    if constexpr (std::is_same_v<V, EmptyList>) {
        out[f.key] = Json::array();
    } else {
        out[f.key] = Json(f.value);
    }
}

template <class P, class R>
Json encodeRecord(const R& record) {
    requireEveryMember<R>();
    Json out = Json::object();
    applyEntries([&](const auto&... f) { (writeField(P{}, out, record, f), ...); }, Fields<R>::fields);
    if constexpr (isWire<P> && requires { Fields<R>::finishJson(out, record); }) Fields<R>::finishJson(out, record);
    return out;
}

// Wire shorthands, for converters that read or write a part of a wire record themselves.
template <class T>
T readValue(const Json& j, const std::string& path) {
    return decode<WireForm, T>(j, path);
}
template <class R>
R readRecord(const Json& j, const std::string& path) {
    return decodeRecord<WireForm, R>(j, path);
}
template <class T>
Json writeValue(const T& value) {
    return encode<WireForm>(value);
}

}  // namespace json_detail

// Wire form of a record (reading starts at network/json_record.h, which reports ignored keys).
template <Record R>
Json toJson(const R& record) {
    return json_detail::encodeRecord<WireForm>(record);
}
// The wire debug text form: "Name{key: value, ...}", the written JSON of every declared key.
template <Record R>
QString toText(const R& record) {
    return QString::fromLatin1(Fields<R>::name) + QString::fromStdString(json_detail::encodeRecord<WireForm>(record).dump());
}
// A hash over the record's name and written wire form: equal records hash alike.
template <Record R>
std::size_t recordHash(const R& record) {
    return std::hash<std::string>{}(std::string(Fields<R>::name) + json_detail::encodeRecord<WireForm>(record).dump());
}

// Saved-state form of a value.
template <Record T>
Json recordToJson(const T& value) {
    return json_detail::encodeRecord<SavedStateForm>(value);
}
template <Record T>
T recordFromJson(const Json& json) {
    return json_detail::decodeRecord<SavedStateForm, T>(json, std::string());
}

}  // namespace marvo
