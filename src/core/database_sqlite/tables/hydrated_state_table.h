/*
 * Keeps saved state as a plain key and value table, so storing a new kind of state needs a new
 * key, not a new column.
 */
#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// Saved screen-controller states as JSON text, one row per storage key.
struct HydratedStateTableData {
    // The primary key allows one value per key, so saving again has to overwrite the old row.
    QString key;
    // The column is ordinary text and SQLite does not check that it is valid JSON, so parsing can
    // still fail on reading.
    QString value;
};

template <>
struct Fields<HydratedStateTableData> {
    using T = HydratedStateTableData;
    static constexpr auto name = "HydratedStateTableData";
    static constexpr auto fields = entries(
        field("key", &T::key),
        field("value", &T::value)
    );
};
template <>
struct TableOf<HydratedStateTableData> {
    static constexpr const char* name = "hydrated_state";
    static constexpr auto columns = entries(
        col("key", &HydratedStateTableData::key, PrimaryKey),
        col("value", &HydratedStateTableData::value)
    );
};
using HydratedStateTableCompanion = Companion<HydratedStateTableData>;

}  // namespace marvo
