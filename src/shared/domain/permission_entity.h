#pragma once

#include <QString>

#include "shared/domain/record.h"

namespace marvo {

// One permission of the signed-in user; screens look permissions up by `slug`.
struct PermissionEntity {
    QString id;
    QString name;
    bool isActive = false;
    QString slug;
};
template <>
struct Fields<PermissionEntity> {
    using T = PermissionEntity;
    static constexpr auto name = "PermissionEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("isActive", &T::isActive),
        field("slug", &T::slug)
    );
};

}  // namespace marvo
