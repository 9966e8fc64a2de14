#pragma once

#include <QString>

#include <optional>

#include "shared/domain/record.h"

namespace marvo {

// One component of a set (kit) product; the set components of an order line's product use it too.
struct SyncSetProductEntity {
    std::optional<QString> productId;
    std::optional<Num> measurementValue;
};

template <>
struct Fields<SyncSetProductEntity> {
    using T = SyncSetProductEntity;
    static constexpr auto name = "SyncSetProductEntity";
    static constexpr auto fields = entries(field("productId", &T::productId),
                                              field("measurementValue", &T::measurementValue));
};

}  // namespace marvo
