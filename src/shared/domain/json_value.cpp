/*
 * Compares and hashes JSON trees by content, and wraps a tree in JsonValue, whose copies share one
 * immutable value. jsonDeepEquals and jsonDeepHash have to change together, because values that
 * are equal must hash alike; both send numbers through numberOf for that reason.
 */
#include "shared/domain/json_value.h"

#include "core/utils/num.h"
#include "core/utils/ordered_json.h"

namespace marvo {

namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

Num numberOf(const nlohmann::ordered_json& v) {
    // Whole numbers stay integers, since a double would merge neighbours above 2^53.
    if (v.is_number_integer()) return Num(v.get<qint64>());
    return Num(v.get<double>());
}

const std::shared_ptr<const nlohmann::ordered_json>& nullJson() {
    // Built once and shared by default-constructed values, so they need no allocation of their
    // own.
    static const auto value = std::make_shared<const nlohmann::ordered_json>();
    return value;
}

}  // namespace

bool jsonDeepEquals(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    // Has to come before the type check: 1 and 1.0 have different JSON types and would be rejected
    // there.
    if (a.is_number() && b.is_number()) return numberOf(a) == numberOf(b);
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        // With equal sizes and unique keys, finding each key of a in b is enough; b need not be
        // walked as well.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !jsonDeepEquals(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!jsonDeepEquals(a[i], b[i])) return false;
        }
        return true;
    }
    return a == b;
}

std::size_t jsonDeepHash(const nlohmann::ordered_json& value) {
    // Numbers start from one common seed because type() differs between 1 and 1.0, which compare
    // equal.
    std::size_t seed = static_cast<std::size_t>(value.is_number() ? 0xA1 : static_cast<int>(value.type()));
    if (value.is_number()) {
        combine(seed, numberOf(value).hash());
    } else if (value.is_object()) {
        // Entry hashes are summed so that key order does not matter, as in equality.
        std::size_t sum = 0;
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::size_t entry = std::hash<std::string>{}(it.key());
            combine(entry, jsonDeepHash(it.value()));
            sum += entry;
        }
        combine(seed, sum);
    } else if (value.is_array()) {
        for (const auto& element : value) combine(seed, jsonDeepHash(element));
    } else if (value.is_string()) {
        combine(seed, std::hash<std::string>{}(value.get<std::string>()));
    } else if (value.is_boolean()) {
        combine(seed, value.get<bool>() ? 1 : 2);
    }
    return seed;
}

JsonValue::JsonValue() : _value(nullJson()) {}

JsonValue::JsonValue(const nlohmann::ordered_json& value)
    : _value(std::make_shared<const nlohmann::ordered_json>(value)) {}

bool JsonValue::isNull() const { return _value->is_null(); }

QString JsonValue::toString() const { return QString::fromStdString(_value->dump()); }

std::size_t JsonValue::hash() const { return jsonDeepHash(*_value); }

bool operator==(const JsonValue& a, const JsonValue& b) {
    // Copies share a pointer, which settles their comparison without walking the tree.
    return a._value == b._value || jsonDeepEquals(*a._value, *b._value);
}

}  // namespace marvo
