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
//   std::optional<JsonNumber>            any number, held as received (integer or real)
//   std::optional<qint64>                any number, truncated toward zero
//   std::optional<double>                any number, as a real
//   std::optional<Record>                nested object
//   std::optional<std::vector<T>>        array whose elements read as T (nullopt when absent)
//   std::vector<T>                       array; absent or null give an empty list; always written
//   Json                                 any value, kept as received
//   JsonNull                             always written as null, never read
//   QString, bool, qint64, double, int   plain values for written-only records (absent keeps the default)
//   std::optional<E> with EnumOf<E>      a text from the enumeration's table (see EnumOf below)
//
// Rules beyond omitNull / readOnly / required:
//   lenient           a key the program carries but never uses: a wrongly typed value is ignored
//                     (the field stays empty) and the ignored key is logged, so one odd field
//                     cannot fail a whole page. Also accepted by check().
//   skipNullElements  null elements of the list are dropped instead of failing the reading.
//   wholeAsInteger    a real that is whole is written as an integer (12.0 -> 12).
// A record may add keys of its own after the declared ones with
//   static void finishJson(Json& out, const R& record);

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <array>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace marvo {

using Json = nlohmann::ordered_json;

// A JSON number as the server sent it: integer or real, so that it writes back the same way.
class JsonNumber {
public:
    JsonNumber() = default;
    JsonNumber(qint64 value) : _value(value) {}  // NOLINT(google-explicit-constructor)
    JsonNumber(int value) : _value(static_cast<qint64>(value)) {}  // NOLINT(google-explicit-constructor)
    JsonNumber(double value) : _value(value) {}  // NOLINT(google-explicit-constructor)
    [[nodiscard]] bool isInteger() const { return std::holds_alternative<qint64>(_value); }
    [[nodiscard]] double toDouble() const {
        return isInteger() ? static_cast<double>(std::get<qint64>(_value)) : std::get<double>(_value);
    }
    // Truncated toward zero, as the stores want integers.
    [[nodiscard]] qint64 toInt() const {
        return isInteger() ? std::get<qint64>(_value) : static_cast<qint64>(std::trunc(std::get<double>(_value)));
    }
    [[nodiscard]] Json toJson() const {
        return isInteger() ? Json(std::get<qint64>(_value)) : Json(std::get<double>(_value));
    }
    bool operator==(const JsonNumber&) const = default;

private:
    std::variant<qint64, double> _value = qint64{0};
};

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
    lenient = 1U << 3,           // a wrongly typed value is logged and ignored (see the header comment)
    skipNullElements = 1U << 4,  // null list elements are dropped
    wholeAsInteger = 1U << 5,    // a whole real is written as an integer
};

template <typename R, typename M>
struct Field {
    const char* key;
    M R::*member;
    unsigned rules;
};
template <typename R, typename M>
constexpr Field<R, M> field(const char* key, M R::*member, unsigned rules = noRule) {
    return {key, member, rules};
}

// A key that must have a given JSON type when present but that the record does not keep.
struct Check {
    const char* key;
    JsonKind kind;
    unsigned rules = noRule;  // only `lenient` applies
};
constexpr Check check(const char* key, JsonKind kind, unsigned rules = noRule) { return {key, kind, rules}; }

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

// Tells the log that a lenient key was ignored; safe to call from the JSON worker.
void reportIgnoredKey(const char* record, const JsonDecodeError& error);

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
    } else if constexpr (std::is_same_v<T, JsonNumber>) {
        if (!j.is_number()) throw JsonDecodeError(path, "a number");
        if (j.is_number_float()) return JsonNumber(j.get<double>());
        if (j.is_number_unsigned()) return JsonNumber(static_cast<qint64>(j.get<std::uint64_t>()));
        return JsonNumber(j.get<qint64>());
    } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, int>) {
        if (!j.is_number()) throw JsonDecodeError(path, "a number");
        return static_cast<T>(readValue<JsonNumber>(j, path).toInt());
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
    } else if constexpr (std::is_same_v<T, JsonNumber>) {
        return value.toJson();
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

// A list whose null elements are dropped; every other element reads as T.
template <typename V>
V readListSkippingNulls(const Json& j, const std::string& path) {
    if (!j.is_array()) throw JsonDecodeError(path, "a list");
    V out;
    for (std::size_t i = 0; i < j.size(); ++i)
        if (!j[i].is_null())
            out.push_back(readValue<typename V::value_type>(j[i], path + "[" + std::to_string(i) + "]"));
    return out;
}

template <typename M>
M readMember(const Json& j, const std::string& path, unsigned rules) {
    if constexpr (IsOptional<M>::value) {
        using V = typename M::value_type;
        if constexpr (IsJsonEnum<V>::value) {
            return readEnum<V>(j, path);
        } else if constexpr (IsVector<V>::value) {
            if (rules & skipNullElements) return readListSkippingNulls<V>(j, path);
            return readValue<V>(j, path);
        } else {
            return readValue<V>(j, path);
        }
    } else if constexpr (IsVector<M>::value) {
        if (rules & skipNullElements) return readListSkippingNulls<M>(j, path);
        return readValue<M>(j, path);
    } else {
        return readValue<M>(j, path);
    }
}

template <typename R, typename M>
void readField(R& record, const Json& object, const Field<R, M>& f, const std::string& path) {
    const auto it = object.find(f.key);
    const bool absent = it == object.end() || it->is_null();
    const std::string at = join(path, f.key);
    if (absent) {
        if (f.rules & required) throw JsonDecodeError(at, "present");
        if constexpr (IsOptional<M>::value) record.*(f.member) = std::nullopt;
        return;  // plain members (lists included) keep their default
    }
    if constexpr (std::is_same_v<M, JsonNull>) {
        return;
    } else {
        if (!(f.rules & lenient)) {
            record.*(f.member) = readMember<M>(*it, at, f.rules);
            return;
        }
        try {
            record.*(f.member) = readMember<M>(*it, at, f.rules);
        } catch (const JsonDecodeError& error) {
            record.*(f.member) = M{};
            reportIgnoredKey(RecordOf<R>::name, error);
        }
    }
}
template <typename R>
void readField(R&, const Json& object, const Check& c, const std::string& path) {
    const auto it = object.find(c.key);
    if (it == object.end() || it->is_null()) return;
    if (isKind(*it, c.kind)) return;
    JsonDecodeError error(join(path, c.key), kindName(c.kind));
    if (!(c.rules & lenient)) throw error;
    reportIgnoredKey(RecordOf<R>::name, error);
}

template <typename R>
R readRecord(const Json& j, const std::string& path) {
    if (!j.is_object()) throw JsonDecodeError(path.empty() ? std::string("(answer)") : path, "an object");
    R record{};
    std::apply([&](const auto&... f) { (readField(record, j, f, path), ...); }, RecordOf<R>::fields);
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

template <typename R, typename M>
void writeField(Json& out, const R& record, const Field<R, M>& f) {
    if (f.rules & readOnly) return;
    const M& value = record.*(f.member);
    if constexpr (IsOptional<M>::value) {
        if (!value && (f.rules & omitNull)) return;
    }
    if constexpr (std::is_same_v<M, double> || std::is_same_v<M, std::optional<double>>) {
        if (f.rules & wholeAsInteger) {
            out[f.key] = writeWholeAsInteger(value);
            return;
        }
    }
    out[f.key] = writeValue(value);
}
template <typename R>
void writeField(Json&, const R&, const Check&) {}

template <typename R>
Json writeRecord(const R& record) {
    Json out = Json::object();
    std::apply([&](const auto&... f) { (writeField(out, record, f), ...); }, RecordOf<R>::fields);
    if constexpr (HasFinishJson<R>::value) RecordOf<R>::finishJson(out, record);
    return out;
}

}  // namespace json_detail

// Reads a record from a JSON object; throws JsonDecodeError naming the first offending key.
template <typename R>
R fromJson(const Json& json) {
    return json_detail::readRecord<R>(json, {});
}
// Reads a list of records from a JSON array of objects.
template <typename R>
std::vector<R> listFromJson(const Json& json) {
    return json_detail::readValue<std::vector<R>>(json, {});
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
// Parses answer bytes (an empty body counts as JSON null) and reads a record from them.
Json parseJsonBody(const QByteArray& body);

}  // namespace marvo
