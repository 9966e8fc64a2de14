#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>

namespace marvo {

// Any decoded JSON value carried inside an entity. Compared and hashed deeply: objects by
// their entries whatever the key order, arrays element by element, 1 equal to 1.0.
// Kept behind a pointer so that entity headers need not pull in the whole JSON library.
class JsonValue {
public:
    JsonValue();  // JSON null
    explicit JsonValue(const nlohmann::ordered_json& value);

    [[nodiscard]] const nlohmann::ordered_json& json() const { return *_value; }
    [[nodiscard]] bool isNull() const;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    std::shared_ptr<const nlohmann::ordered_json> _value;
};

bool jsonDeepEquals(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
std::size_t jsonDeepHash(const nlohmann::ordered_json& value);

}  // namespace marvo
