#pragma once

#include <QString>

#include <stdexcept>

namespace marvo {

// A write refused before any database work because its input breaks a store's precondition
// (an empty id, a detail row of another parent, a repeated id). Messages are fixed lower-case
// texts that callers and logs can match.
class StoreStateError : public std::logic_error {
public:
    explicit StoreStateError(const char* message) : std::logic_error(message) {}
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace marvo
