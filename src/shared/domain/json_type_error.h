#pragma once

#include <stdexcept>
#include <string>

namespace marvo {

// A JSON form held a value of the wrong type. `key` is the path of the offending value
// ("cashBoxes[0].name"); empty for the top-level value.
class JsonTypeError : public std::runtime_error {
public:
    JsonTypeError(std::string key, std::string expected)
        : std::runtime_error(describe(key, expected)), _key(std::move(key)), _expected(std::move(expected)) {}

    [[nodiscard]] const std::string& key() const { return _key; }
    [[nodiscard]] const std::string& expected() const { return _expected; }

private:
    static std::string describe(const std::string& key, const std::string& expected) {
        return (key.empty() ? std::string("JSON value") : "JSON key \"" + key + "\"") + " is not " + expected;
    }

    std::string _key;
    std::string _expected;
};

}  // namespace marvo
