#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/shop_table.h"

namespace marvo {

// The cash boxes as the shop record lists them; the cashboxes themselves live in "cashboxes".
// `ePos` and `webKassa` are flags: 1 is on, anything else off.
struct ShopCashBoxTableData {
    QString shopId;
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    std::optional<qint64> ePos;
    std::optional<qint64> webKassa;
};

template <>
struct Fields<ShopCashBoxTableData> {
    using T = ShopCashBoxTableData;
    static constexpr auto name = "ShopCashBoxTableData";
    static constexpr auto fields = entries(
        field("shopId", &T::shopId),
        field("id", &T::id),
        field("name", &T::name),
        field("isActive", &T::isActive),
        field("ePos", &T::ePos),
        field("webKassa", &T::webKassa)
    );
};
template <>
struct TableOf<ShopCashBoxTableData> {
    using R = ShopCashBoxTableData;
    static constexpr const char* name = "shop_cash_boxes";
    static constexpr auto columns = entries(
        col("shop_id", &R::shopId, PrimaryKey).references<ShopTableData>(&ShopTableData::id, OnDelete::cascade),
        col("id", &R::id, PrimaryKey),
        col("name", &R::name),
        col("is_active", &R::isActive),
        col("e_pos", &R::ePos),
        col("web_kassa", &R::webKassa)
    );
};

}  // namespace marvo
