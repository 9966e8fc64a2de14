#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/shop_table.h"

namespace marvo {

// `weekDay` runs from 1 (Monday) to 7 (Sunday). The nullable `id` is part of the key: rows
// without an id never collide.
struct ShopWorkingHourTableData {
    QString shopId;
    std::optional<QString> id;
    std::optional<qint64> weekDay;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> isActive;
};

template <>
struct Fields<ShopWorkingHourTableData> {
    using T = ShopWorkingHourTableData;
    static constexpr auto name = "ShopWorkingHourTableData";
    static constexpr auto fields = entries(
        field("shopId", &T::shopId),
        field("id", &T::id),
        field("weekDay", &T::weekDay),
        field("startTime", &T::startTime),
        field("endTime", &T::endTime),
        field("isActive", &T::isActive)
    );
};
template <>
struct TableOf<ShopWorkingHourTableData> {
    using R = ShopWorkingHourTableData;
    static constexpr const char* name = "shop_working_hours";
    static constexpr auto columns = entries(
        col("shop_id", &R::shopId, PrimaryKey).references<ShopTableData>(&ShopTableData::id, OnDelete::cascade),
        col("id", &R::id, PrimaryKey),
        col("week_day", &R::weekDay),
        col("start_time", &R::startTime),
        col("end_time", &R::endTime),
        col("is_active", &R::isActive)
    );
};

}  // namespace marvo
