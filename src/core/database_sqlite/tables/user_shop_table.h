#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/user_table.h"

namespace marvo {

// One shop a user is attached to.
struct UserShopTableData {
    QString userId;
    std::optional<QString> shopId;
    std::optional<QString> shopName;
};

template <>
struct Fields<UserShopTableData> {
    using T = UserShopTableData;
    static constexpr auto name = "UserShopTableData";
    static constexpr auto fields = entries(
        field("userId", &T::userId),
        field("shopId", &T::shopId),
        field("shopName", &T::shopName)
    );
};
template <>
struct TableOf<UserShopTableData> {
    using R = UserShopTableData;
    static constexpr const char* name = "user_shops";
    static constexpr auto columns = entries(
        col("user_id", &R::userId, PrimaryKey).references<UserTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("shop_name", &R::shopName)
    );
};

}  // namespace marvo
