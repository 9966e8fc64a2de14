/*
 * Declares the single settings row as a plain struct, then gives each member a field name and a
 * column through two template specialisations. Both lists point at the struct's members, so a new
 * setting has to be added in three places.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// The device's application settings: one row, id "default".
struct AppSettingsTableData {
    // Empty in a fresh struct and without a column default, so the writer has to fill it in.
    QString id;
    bool readScaleWeight = false;
    QString localeCode = QStringLiteral("ru");
    QString printerType = QStringLiteral("pdf");
    std::optional<QString> priceTagId;
    QString priceTagQuantityMode = QStringLiteral("leftover");
};

template <>
struct Fields<AppSettingsTableData> {
    using T = AppSettingsTableData;
    static constexpr auto name = "AppSettingsTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("readScaleWeight", &T::readScaleWeight),
        field("localeCode", &T::localeCode),
        field("printerType", &T::printerType),
        field("priceTagId", &T::priceTagId),
        field("priceTagQuantityMode", &T::priceTagQuantityMode)
    );
};
template <>
struct TableOf<AppSettingsTableData> {
    static constexpr const char* name = "app_settings";
    // Column defaults are SQL text, so strings carry their own single quotes and false is written
    // as 0. They repeat the struct's initialisers: change both together, or a row inserted without
    // a column will differ from a fresh struct.
    static constexpr auto columns = entries(
        col("id", &AppSettingsTableData::id, PrimaryKey),
        col("read_scale_weight", &AppSettingsTableData::readScaleWeight).defaultsTo("0"),
        col("locale_code", &AppSettingsTableData::localeCode).defaultsTo("'ru'"),
        col("printer_type", &AppSettingsTableData::printerType).defaultsTo("'pdf'"),
        col("price_tag_id", &AppSettingsTableData::priceTagId),
        col("price_tag_quantity_mode", &AppSettingsTableData::priceTagQuantityMode).defaultsTo("'leftover'")
    );
};
using AppSettingsTableCompanion = Companion<AppSettingsTableData>;

}  // namespace marvo
