/*
 * Pairs a shop id with optional shop details, so an id can stand without them.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/models/user_shop_detail_snapshot.h"

namespace marvo {

struct UserShopSnapshot {
    std::optional<QString> shopId;
    std::optional<UserShopDetailSnapshot> shop;
    bool operator==(const UserShopSnapshot&) const = default;
};

}  // namespace marvo
