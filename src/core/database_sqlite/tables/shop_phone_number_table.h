#pragma once

#include <QString>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/shop_table.h"

namespace marvo {

struct ShopPhoneNumberTableData {
    QString shopId;
    QString phoneNumber;
};

template <>
struct Fields<ShopPhoneNumberTableData> {
    using T = ShopPhoneNumberTableData;
    static constexpr auto name = "ShopPhoneNumberTableData";
    static constexpr auto fields = entries(
        field("shopId", &T::shopId),
        field("phoneNumber", &T::phoneNumber)
    );
};
template <>
struct TableOf<ShopPhoneNumberTableData> {
    using R = ShopPhoneNumberTableData;
    static constexpr const char* name = "shop_phone_numbers";
    static constexpr auto columns = entries(
        col("shop_id", &R::shopId, PrimaryKey).references<ShopTableData>(&ShopTableData::id, OnDelete::cascade),
        col("phone_number", &R::phoneNumber, PrimaryKey)
    );
};

}  // namespace marvo
