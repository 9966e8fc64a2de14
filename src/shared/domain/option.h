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
struct EntityOf<Option> {
    static constexpr auto name = "Option";
    static constexpr bool braces = true;
    static constexpr auto fields = std::tuple{
        entityField("key", &Option::key),
        entityField("name", &Option::name),
        entityField("subtitle", &Option::subtitle),
    };
};

}  // namespace marvo
