#pragma once

#include <QString>

namespace marvo {

// The user-interface language code ("ru", "en" or "uz") that requests carry, read at each request.
class RequestLanguage {
public:
    virtual ~RequestLanguage() = default;
    [[nodiscard]] virtual QString code() const = 0;
};

}  // namespace marvo
