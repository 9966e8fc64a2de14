#pragma once

#include "core/utils/ordered_json.h"

#include <cstddef>
#include <utility>

namespace marvo {

// The parser events every document builder answers alike: a scalar is placed where the next
// value goes, a container is opened there and closed again. `Builder` supplies `place(value)`,
// `open(container)` and `close()` (each returns whether the parse goes on), `key` and
// `parse_error`.
template <typename Builder>
class JsonValueEvents : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    using Value = nlohmann::ordered_json;

    bool null() override { return self().place(Value(nullptr)); }
    bool boolean(bool value) override { return self().place(Value(value)); }
    bool number_integer(number_integer_t value) override { return self().place(Value(value)); }
    bool number_unsigned(number_unsigned_t value) override { return self().place(Value(value)); }
    bool number_float(number_float_t value, const string_t&) override { return self().place(Value(value)); }
    bool string(string_t& value) override { return self().place(Value(std::move(value))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return self().open(Value::object()); }
    bool start_array(std::size_t) override { return self().open(Value::array()); }
    bool end_object() override { return self().close(); }
    bool end_array() override { return self().close(); }

private:
    Builder& self() { return static_cast<Builder&>(*this); }
};

}  // namespace marvo
