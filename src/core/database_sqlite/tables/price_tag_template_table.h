/*
 * Maps the local price-tag template table, one row per template id. The id, name and position are
 * non-optional and the layout columns are nullable, so a template can be listed before its layout
 * is stored.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Local copy of the back office's price-tag templates: summary (id, name, position) and layout.
struct PriceTagTemplateTableData {
    QString id;
    QString name;
    // Null means that no size is stored, which differs from a size of 0; readers have to test for
    // it before laying out a tag.
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::optional<QString> barcodeType;
    // Held as plain text: nothing at this level parses or checks it, so a reader has to cope with
    // null and with malformed JSON.
    std::optional<QString> propertiesJson;
    qint64 sortOrder = 0;
    std::optional<QDateTime> updatedAt;
};

template <>
struct Fields<PriceTagTemplateTableData> {
    using T = PriceTagTemplateTableData;
    static constexpr auto name = "PriceTagTemplateTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("widthMm", &T::widthMm),
        field("heightMm", &T::heightMm),
        field("barcodeType", &T::barcodeType),
        field("propertiesJson", &T::propertiesJson),
        field("sortOrder", &T::sortOrder),
        field("updatedAt", &T::updatedAt)
    );
};
template <>
struct TableOf<PriceTagTemplateTableData> {
    static constexpr const char* name = "price_tag_templates";
    // An INSERT that leaves out name or sort_order gets the column default. Templates sharing a
    // sort_order, such as several left at 0, have no fixed order among themselves unless the query
    // adds a second sort column.
    static constexpr auto columns = entries(
        col("id", &PriceTagTemplateTableData::id, PrimaryKey),
        col("name", &PriceTagTemplateTableData::name).defaultsTo("''"),
        col("width_mm", &PriceTagTemplateTableData::widthMm),
        col("height_mm", &PriceTagTemplateTableData::heightMm),
        col("barcode_type", &PriceTagTemplateTableData::barcodeType),
        col("properties_json", &PriceTagTemplateTableData::propertiesJson),
        col("sort_order", &PriceTagTemplateTableData::sortOrder).defaultsTo("0"),
        col("updated_at", &PriceTagTemplateTableData::updatedAt)
    );
};
using PriceTagTemplateTableCompanion = Companion<PriceTagTemplateTableData>;

}  // namespace marvo
