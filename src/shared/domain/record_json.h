#pragma once

// The JSON form of a record, derived from its EntityOf<T> field list: keys are the field
// names in declaration order, every key is written (an absent value as null), and reading
// fails with JsonTypeError naming the key when a value has the wrong type. On reading, a
// missing or null key leaves an optional field absent and any other field at the value that
// its declaration initialises it to. Include only in the .cpp files that define toJson/fromJson.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

#include "shared/domain/json_type_error.h"
#include "shared/domain/record.h"

namespace marvo {

template <class V, class = void>
struct JsonOps;

namespace json_detail {

inline std::string child(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
}

template <class M>
inline constexpr bool isOptional = false;
template <class M>
inline constexpr bool isOptional<std::optional<M>> = true;

}  // namespace json_detail

template <>
struct JsonOps<QString> {
    static nlohmann::ordered_json write(const QString& v) { return v.toStdString(); }
    static QString read(const nlohmann::ordered_json& j, const std::string& path) {
        if (!j.is_string()) throw JsonTypeError(path, "a string");
        return QString::fromStdString(j.get<std::string>());
    }
};
template <>
struct JsonOps<bool> {
    static nlohmann::ordered_json write(bool v) { return v; }
    static bool read(const nlohmann::ordered_json& j, const std::string& path) {
        if (!j.is_boolean()) throw JsonTypeError(path, "a boolean");
        return j.get<bool>();
    }
};
template <class I>
struct JsonOps<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static nlohmann::ordered_json write(I v) { return v; }
    static I read(const nlohmann::ordered_json& j, const std::string& path) {
        if (!j.is_number_integer()) throw JsonTypeError(path, "an integer");
        // Out-of-range integers are a wrong value, not something to wrap around.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) throw JsonTypeError(path, "an integer in range");
            return static_cast<I>(u);
        }
        const auto v = j.get<std::int64_t>();
        if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))) {
            throw JsonTypeError(path, "an integer in range");
        }
        return static_cast<I>(v);
    }
};
template <>
struct JsonOps<double> {
    static nlohmann::ordered_json write(double v) { return v; }
    static double read(const nlohmann::ordered_json& j, const std::string& path) {
        if (!j.is_number()) throw JsonTypeError(path, "a number");
        return j.get<double>();
    }
};
template <>
struct JsonOps<Num> {
    static nlohmann::ordered_json write(const Num& v) {
        if (v.isInt()) return v.toInt();
        return v.toDouble();
    }
    static Num read(const nlohmann::ordered_json& j, const std::string& path) {
        if (j.is_number_integer()) return Num(JsonOps<qint64>::read(j, path));
        if (!j.is_number()) throw JsonTypeError(path, "a number");
        return Num(j.get<double>());
    }
};
template <>
struct JsonOps<JsonValue> {
    static nlohmann::ordered_json write(const JsonValue& v) { return v.json(); }
    static JsonValue read(const nlohmann::ordered_json& j, const std::string&) { return JsonValue(j); }
};
template <class T>
struct JsonOps<std::optional<T>> {
    static nlohmann::ordered_json write(const std::optional<T>& v) {
        return v ? JsonOps<T>::write(*v) : nlohmann::ordered_json();
    }
    static std::optional<T> read(const nlohmann::ordered_json& j, const std::string& path) {
        if (j.is_null()) return std::nullopt;
        return JsonOps<T>::read(j, path);
    }
};
template <class T>
struct JsonOps<std::vector<T>> {
    static nlohmann::ordered_json write(const std::vector<T>& v) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& e : v) out.push_back(JsonOps<T>::write(e));
        return out;
    }
    static std::vector<T> read(const nlohmann::ordered_json& j, const std::string& path) {
        if (!j.is_array()) throw JsonTypeError(path, "a list");
        std::vector<T> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            out.push_back(JsonOps<T>::read(j[i], path + "[" + std::to_string(i) + "]"));
        }
        return out;
    }
};
template <class T>
struct JsonOps<T, std::enable_if_t<Record<T>>> {
    static nlohmann::ordered_json write(const T& v) {
        auto out = nlohmann::ordered_json::object();
        std::apply([&](const auto&... f) { (writeField(out, v, f), ...); }, EntityOf<T>::fields);
        return out;
    }
    static T read(const nlohmann::ordered_json& j, const std::string& path) {
        if (!j.is_object()) throw JsonTypeError(path, "an object");
        T out{};
        std::apply([&](const auto&... f) { (readField(j, out, path, f), ...); }, EntityOf<T>::fields);
        return out;
    }

private:
    template <class F>
    static nlohmann::ordered_json writeValue(const T& v, const F& f) {
        if constexpr (std::is_same_v<typename F::Converter, PlainJson>) {
            return JsonOps<typename F::Member>::write(v.*(f.member));
        } else {
            return F::Converter::write(v.*(f.member));
        }
    }
    template <class F>
    static void writeField(nlohmann::ordered_json& out, const T& v, const F& f) {
        if (f.flags & notInJson) return;
        out[f.name] = writeValue(v, f);
    }
    template <class F>
    static void readField(const nlohmann::ordered_json& j, T& out, const std::string& path, const F& f) {
        if (f.flags & notInJson) return;
        using M = typename F::Member;
        const std::string key = json_detail::child(path, f.name);
        const auto it = j.find(f.name);
        static const nlohmann::ordered_json null;
        const nlohmann::ordered_json& value = it == j.end() ? null : *it;
        if constexpr (!std::is_same_v<typename F::Converter, PlainJson>) {
            // A converter decides itself what a missing value means.
            out.*(f.member) = F::Converter::read(value, key);
        } else if constexpr (json_detail::isOptional<M>) {
            out.*(f.member) = JsonOps<M>::read(value, key);
        } else {
            if (value.is_null()) return;  // keep the declared default
            out.*(f.member) = JsonOps<M>::read(value, key);
        }
    }
};

template <Record T>
nlohmann::ordered_json recordToJson(const T& value) {
    return JsonOps<T>::write(value);
}

template <Record T>
T recordFromJson(const nlohmann::ordered_json& json) {
    return JsonOps<T>::read(json, std::string());
}

}  // namespace marvo
