#pragma once

// Transfer records declared once: a plain struct plus one list of (key, member, rules), from which
// generic code derives reading, writing and the text form. A record reads the keys it declares
// strictly (a value of another JSON type fails the whole reading, naming the key) and ignores keys
// it does not declare.
//
//   struct ShopDto { std::optional<QString> id; std::vector<QString> phoneNumbers; ... };
//   template <> struct RecordOf<ShopDto> {
//       static constexpr auto name = "ShopDto";
//       static constexpr auto fields = std::tuple{
//           field("id", &ShopDto::id),
//           field("phone_numbers", &ShopDto::phoneNumbers),          // absent or null -> empty
//           field("working_hours", &ShopDto::workingHours, omitNull), // left out when null
//           check("count", JsonKind::number),                          // type-checked, not kept
//       };
//   };
//   auto shop = fromJson<ShopDto>(json);   // throws JsonDecodeError
//   Json out = toJson(shop);
//
// Member types and how they read and write:
//   std::optional<QString|bool>          text / boolean; absent and null give nullopt
//   std::optional<Num>                   any number, held as received (integer or real)
//   std::optional<qint64>                any number, truncated toward zero
//   std::optional<double>                any number, as a real
//   std::optional<Record>                nested object
//   std::optional<std::vector<T>>        array whose elements read as T (nullopt when absent)
//   std::vector<T>                       array; absent or null give an empty list; always written
//   Json                                 any value, kept as received
//   JsonNull                             always written as null, never read
//   QString, bool, qint64, double, int   plain values (absent or null keep the default, so a default
//                                        written in the struct is the value of an absent key)
//   std::optional<E> with EnumOf<E>      a text from the enumeration's table (see EnumOf below)
//
// Further entries and rules:
//   field<Conv>("key", &R::m)        Conv::read(json, path) -> M and Conv::write(const M&) -> Json read and
//                                    write a value the generic rules cannot (called for present, non-null
//                                    values only); ObjectListSkippingNulls<T> (products/product_dto.h)
//                                    is the list of records whose null elements are dropped
//   fixed("key", value)              written-only constant: text, boolean, integer, nullptr or emptyList
//   check("key", kind, lenient)      as check(), but a value of another type is noted, not fatal
//   rules: lenient                   a value of another type reads as absent and the key is noted (see
//                                    IgnoredKeys): for keys no caller uses, so that one odd value cannot
//                                    fail a whole page
//          absentIsEmpty             optional member: absent or null read as the empty value
//          nullIsEmpty               optional member: null reads as the empty value, absent stays nullopt
//          wholeAsInteger            a real that is whole is written as an integer (12.0 -> 12)
//   RecordOf<R>::unwrap(json, path)  optional hook: the object the record is read from (for answers
//                                    that may wrap their keys in an inner object)
//   RecordOf<R>::finishJson(out, r)  optional hook: adds keys of its own after the declared ones

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/num.h"

namespace marvo {

using Json = nlohmann::ordered_json;

// A key that every request writes as JSON null.
struct JsonNull {
    bool operator==(const JsonNull&) const = default;
};

// The reading of an answer failed: the value at `path` is not of the declared type. The message
// names the key and the expected type, never the value (answers may carry personal data).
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

enum class JsonKind { text, number, boolean, object, array };

enum FieldRule : unsigned {
    noRule = 0,
    omitNull = 1U << 0,  // the key is left out on writing when the value is null (or the list empty-null)
    readOnly = 1U << 1,  // read, never written
    required = 1U << 2,  // absent or null fails the reading
    lenient = 1U << 3,   // a value of another type reads as absent and is noted (IgnoredKeys)
    absentIsEmpty = 1U << 4,  // optional member: absent or null read as the empty value
    nullIsEmpty = 1U << 5,    // optional member: null reads as the empty value; absent stays nullopt
    wholeAsInteger = 1U << 6, // a whole real is written as an integer
};

// The generic reading and writing of a member.
struct PlainValue {};

template <typename R, typename M, typename Conv = PlainValue>
struct Field {
    const char* key;
    M R::*member;
    unsigned rules;
};
template <typename R, typename M>
constexpr Field<R, M> field(const char* key, M R::*member, unsigned rules = noRule) {
    return {key, member, rules};
}
template <typename Conv, typename R, typename M>
constexpr Field<R, M, Conv> field(const char* key, M R::*member, unsigned rules = noRule) {
    return {key, member, rules};
}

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
template <typename V>
struct Fixed {
    const char* key;
    V value;
};
template <typename V>
constexpr Fixed<V> fixed(const char* key, V value) {
    return {key, value};
}

// The keys that `lenient` entries skipped, collected on the current thread while a scope lives
// (scopes nest; the innermost collects). A reading started with no scope open reports its keys
// itself when it ends (reportIgnoredKeys); the REST client opens a scope where it decodes and
// reports on the caller, so that keys noted on the JSON worker travel back with the answer.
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

// One warning naming the skipped keys (their paths only, never the values: answers may carry
// personal data). Logged on the user-interface thread, which owns the logger; from any other
// thread it is posted there. Nothing is logged for an empty list.
void reportIgnoredKeys(const std::vector<std::string>& keys);

// An enumeration read from and written as text, declared once:
//   template <> struct EnumOf<Verdict> {
//       static constexpr auto name = "Verdict";
//       static constexpr auto values = std::array{std::pair{Verdict::ok, "ok"}, std::pair{Verdict::no, "no"}};
//       static constexpr std::optional<Verdict> other = std::nullopt;  // what any other text reads as
//       static constexpr unsigned rules = noEnumRule;                  // or ignoreCase | otherKinds
//   };
// Absent and null read as null. A value that is not a text fails the reading, unless `otherKinds`
// makes it read as `other` too.
enum EnumRule : unsigned {
    noEnumRule = 0,
    ignoreCase = 1U << 0,  // texts match without regard to case
    otherKinds = 1U << 1,  // a value that is not a text reads as `other` instead of failing
};
template <typename E>
struct EnumOf;  // specialised once per enumeration

template <typename T, typename = void>
struct IsJsonEnum : std::false_type {};
template <typename T>
struct IsJsonEnum<T, std::void_t<decltype(EnumOf<T>::values)>> : std::true_type {};

// The wire text of an enumeration value.
template <typename E>
const char* enumJson(E value) {
    for (const auto& [v, text] : EnumOf<E>::values)
        if (v == value) return text;
    return "";
}
// The text form: "Name.value".
template <typename E>
QString enumText(E value) {
    return QString::fromLatin1(EnumOf<E>::name) + QLatin1Char('.') + QString::fromLatin1(enumJson(value));
}

template <typename R>
struct RecordOf;  // specialised once per record

template <typename T, typename = void>
struct IsRecord : std::false_type {};
template <typename T, typename = void>
struct HasUnwrap : std::false_type {};
template <typename T>
struct HasUnwrap<T, std::void_t<decltype(RecordOf<T>::unwrap(std::declval<const nlohmann::ordered_json&>(),
                                                              std::declval<const std::string&>()))>>
    : std::true_type {};
template <typename T>
struct IsRecord<T, std::void_t<decltype(RecordOf<T>::fields)>> : std::true_type {};

namespace json_detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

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

template <typename E>
std::optional<E> readEnum(const Json& j, const std::string& path) {
    constexpr unsigned rules = EnumOf<E>::rules;
    if (!j.is_string()) {
        if (rules & otherKinds) return EnumOf<E>::other;
        throw JsonDecodeError(path, "a text");
    }
    const QString text = QString::fromStdString(j.get<std::string>());
    const Qt::CaseSensitivity cs = (rules & ignoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const auto& [v, wire] : EnumOf<E>::values)
        if (text.compare(QLatin1String(wire), cs) == 0) return v;
    return EnumOf<E>::other;
}

template <typename T>
T readValue(const Json& j, const std::string& path);
template <typename R>
R readRecord(const Json& j, const std::string& path);
template <typename T>
Json writeValue(const T& value);
template <typename R>
Json writeRecord(const R& record);

template <typename T>
T readValue(const Json& j, const std::string& path) {
    if constexpr (std::is_same_v<T, QString>) {
        if (!j.is_string()) throw JsonDecodeError(path, "a text");
        return QString::fromStdString(j.get<std::string>());
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) throw JsonDecodeError(path, "a boolean");
        return j.get<bool>();
    } else if constexpr (std::is_same_v<T, Num>) {
        if (!j.is_number()) throw JsonDecodeError(path, "a number");
        if (j.is_number_float()) return Num(j.get<double>());
        if (j.is_number_unsigned()) {
            // Beyond the signed range the cast would wrap to a negative number.
            const std::uint64_t u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return Num(static_cast<double>(u));
            return Num(static_cast<qint64>(u));
        }
        return Num(j.get<qint64>());
    } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, int>) {
        if (!j.is_number()) throw JsonDecodeError(path, "a number");
        return static_cast<T>(readValue<Num>(j, path).toInt());
    } else if constexpr (std::is_same_v<T, double>) {
        if (!j.is_number()) throw JsonDecodeError(path, "a number");
        return j.get<double>();
    } else if constexpr (std::is_same_v<T, Json>) {
        return j;
    } else if constexpr (IsVector<T>::value) {
        using E = typename T::value_type;
        if (!j.is_array()) throw JsonDecodeError(path, "a list");
        T out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            out.push_back(readValue<E>(j[i], path + "[" + std::to_string(i) + "]"));
        return out;
    } else if constexpr (IsRecord<T>::value) {
        return readRecord<T>(j, path);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this member type");
    }
}

template <typename T>
Json writeValue(const T& value) {
    if constexpr (std::is_same_v<T, QString>) {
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
        return value ? writeValue(*value) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json out = Json::array();
        for (const auto& e : value) out.push_back(writeValue(e));
        return out;
    } else if constexpr (IsRecord<T>::value) {
        return writeRecord(value);
    } else if constexpr (IsJsonEnum<T>::value) {
        return enumJson(value);
    } else {
        static_assert(sizeof(T) == 0, "no JSON writing for this member type");
    }
}

template <typename M, typename Conv>
M readMember(const Json& j, const std::string& at) {
    if constexpr (!std::is_same_v<Conv, PlainValue>) {
        return Conv::read(j, at);
    } else if constexpr (IsOptional<M>::value) {
        if constexpr (IsJsonEnum<typename M::value_type>::value) return readEnum<typename M::value_type>(j, at);
        else return readValue<typename M::value_type>(j, at);
    } else {
        return readValue<M>(j, at);
    }
}

template <typename R, typename M, typename C>
void readField(R& record, const Json& object, const Field<R, M, C>& f, const std::string& path) {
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
            record.*(f.member) = readMember<M, C>(*it, at);
        } catch (const JsonDecodeError& error) {
            IgnoredKeys::note(error.path());  // the member keeps its default
        }
    } else {
        record.*(f.member) = readMember<M, C>(*it, at);
    }
}
template <typename R>
void readField(R&, const Json& object, const Check& c, const std::string& path) {
    const auto it = object.find(c.key);
    if (it == object.end() || it->is_null() || isKind(*it, c.kind)) return;
    if (c.rules & lenient) {
        IgnoredKeys::note(join(path, c.key));
        return;
    }
    throw JsonDecodeError(join(path, c.key), kindName(c.kind));
}
template <typename R, typename V>
void readField(R&, const Json&, const Fixed<V>&, const std::string&) {}

template <typename R>
R readRecord(const Json& j, const std::string& path) {
    if (!j.is_object()) throw JsonDecodeError(path.empty() ? std::string("(answer)") : path, "an object");
    const RecordDepth depth(path);
    R record{};
    const Json* source = &j;
    if constexpr (HasUnwrap<R>::value) source = &RecordOf<R>::unwrap(j, path);
    std::apply([&](const auto&... f) { (readField(record, *source, f, path), ...); }, RecordOf<R>::fields);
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

template <typename R, typename = void>
struct HasFinishJson : std::false_type {};
template <typename R>
struct HasFinishJson<R, std::void_t<decltype(RecordOf<R>::finishJson(std::declval<Json&>(), std::declval<const R&>()))>>
    : std::true_type {};

template <typename R, typename M, typename C>
void writeField(Json& out, const R& record, const Field<R, M, C>& f) {
    if (f.rules & readOnly) return;
    const M& value = record.*(f.member);
    if constexpr (IsOptional<M>::value) {
        if (!value && (f.rules & omitNull)) return;
    }
    if constexpr (std::is_same_v<C, PlainValue> &&
                  (std::is_same_v<M, double> || std::is_same_v<M, std::optional<double>>)) {
        if (f.rules & wholeAsInteger) {
            out[f.key] = writeWholeAsInteger(value);
            return;
        }
    }
    if constexpr (std::is_same_v<C, PlainValue>) {
        out[f.key] = writeValue(value);
    } else if constexpr (IsOptional<M>::value) {
        out[f.key] = value ? C::write(*value) : Json(nullptr);
    } else {
        out[f.key] = C::write(value);
    }
}
template <typename R>
void writeField(Json&, const R&, const Check&) {}
template <typename R, typename V>
void writeField(Json& out, const R&, const Fixed<V>& f) {
    if constexpr (std::is_same_v<V, EmptyList>) {
        out[f.key] = Json::array();
    } else {
        out[f.key] = Json(f.value);
    }
}

template <typename R>
Json writeRecord(const R& record) {
    Json out = Json::object();
    std::apply([&](const auto&... f) { (writeField(out, record, f), ...); }, RecordOf<R>::fields);
    if constexpr (HasFinishJson<R>::value) RecordOf<R>::finishJson(out, record);
    return out;
}

// Runs a whole reading; when no IgnoredKeys scope is open it opens one and reports what it noted.
template <typename F>
auto readReporting(F read) {
    if (IgnoredKeys::collecting()) return read();
    IgnoredKeys scope;
    auto result = read();
    reportIgnoredKeys(scope.take());
    return result;
}

}  // namespace json_detail

// Reads a record from a JSON object; throws JsonDecodeError naming the first offending key.
template <typename R>
R fromJson(const Json& json) {
    return json_detail::readReporting([&] { return json_detail::readRecord<R>(json, {}); });
}
// Reads a list of records from a JSON array of objects.
template <typename R>
std::vector<R> listFromJson(const Json& json) {
    return json_detail::readReporting([&] { return json_detail::readValue<std::vector<R>>(json, {}); });
}
template <typename R>
Json toJson(const R& record) {
    return json_detail::writeRecord(record);
}
// The debug text form: "Name{key: value, ...}" with the written JSON of every declared key.
template <typename R>
QString toText(const R& record) {
    return QString::fromLatin1(RecordOf<R>::name) + QString::fromStdString(json_detail::writeRecord(record).dump());
}
// A hash over the record's name and written form: equal records hash alike.
template <typename R>
std::size_t recordHash(const R& record) {
    return std::hash<std::string>{}(std::string(RecordOf<R>::name) + json_detail::writeRecord(record).dump());
}
// Parses answer bytes (an empty body counts as JSON null). Every failure is a FormatException:
// broken JSON, a number out of range, nesting deeper than maxJsonDepth. Objects keep their keys
// in the order received (a repeated key keeps its first place and its last value), and parsing
// stays linear in the number of keys.
Json parseJsonBody(const QByteArray& body);

}  // namespace marvo
