#pragma once

#include <QString>

#include <optional>

#include "shared/domain/record.h"

namespace marvo {

// An entry of a picker, drop-down or filter.
struct Option {
    QString key;
    QString name;
    std::optional<QString> subtitle;
};
template <>
struct Fields<Option> {
    static constexpr auto name = "Option";
    static constexpr bool braces = true;
    static constexpr auto fields = entries(
        field("key", &Option::key),
        field("name", &Option::name),
        field("subtitle", &Option::subtitle)
    );
};

}  // namespace marvo
