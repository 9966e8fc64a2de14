#pragma once

#include <memory>
#include <utility>

namespace marvo {

// An optional value held indirectly, so that a type can contain itself (an order's sync
// error carries the server's version of the order). Immutable and shared on copy; compares
// by the value it holds, an empty box equal only to another empty box.
template <class T>
class Box {
public:
    Box() = default;
    Box(T value) : _value(std::make_shared<const T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool has_value() const { return _value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *_value; }
    const T* operator->() const { return _value.get(); }
    void reset() { _value.reset(); }

    friend bool operator==(const Box& a, const Box& b) {
        if (!a._value || !b._value) return a._value == b._value;
        return a._value == b._value || *a._value == *b._value;
    }

private:
    std::shared_ptr<const T> _value;
};

}  // namespace marvo
