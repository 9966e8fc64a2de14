/*
 * Binds one plain struct to the SQLite table catalog_table_settings through two template
 * specialisations: Fields pairs each member with a camelCase key, and TableOf pairs the same
 * member with a snake_case column. Neither list is derived from the other, so a new member needs
 * an entry in both.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// Column layout of the catalogue grid per company and shop.
struct CatalogTableSettingsTableData {
    // This and shopId form the key together: ("c1", "s1") and ("c1", "s2") are two rows, while a
    // second ("c1", "s1") conflicts with the first.
    QString companyId;
    QString shopId;
    QString columnsJson;
    // Starts false to agree with the column default of 0.
    bool showByShops = false;
    QDateTime updatedAt;
};

template <>
struct Fields<CatalogTableSettingsTableData> {
    using T = CatalogTableSettingsTableData;
    static constexpr auto name = "CatalogTableSettingsTableData";
    static constexpr auto fields = entries(
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("columnsJson", &T::columnsJson),
        field("showByShops", &T::showByShops),
        field("updatedAt", &T::updatedAt)
    );
};
template <>
struct TableOf<CatalogTableSettingsTableData> {
    static constexpr const char* name = "catalog_table_settings";
    static constexpr auto columns = entries(
        col("company_id", &CatalogTableSettingsTableData::companyId, PrimaryKey),
        col("shop_id", &CatalogTableSettingsTableData::shopId, PrimaryKey),
        col("columns_json", &CatalogTableSettingsTableData::columnsJson),
        col("show_by_shops", &CatalogTableSettingsTableData::showByShops).defaultsTo("0"),
        col("updated_at", &CatalogTableSettingsTableData::updatedAt)
    );
};
using CatalogTableSettingsTableCompanion = Companion<CatalogTableSettingsTableData>;

}  // namespace marvo
