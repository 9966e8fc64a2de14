/*
 * Maps a two-text record to the SQLite table local_storage, where key alone is the primary key, so
 * the table holds at most one value per key.
 */
#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// The key-value settings of the device and the session.
struct LocalStorageTableData {
    QString key;
    // This is a plain QString, so the struct has no state of its own for a setting without a
    // value.
    QString value;
};

template <>
struct Fields<LocalStorageTableData> {
    using T = LocalStorageTableData;
    static constexpr auto name = "LocalStorageTableData";
    static constexpr auto fields = entries(
        field("key", &T::key),
        field("value", &T::value)
    );
};
template <>
struct TableOf<LocalStorageTableData> {
    static constexpr const char* name = "local_storage";
    static constexpr auto columns = entries(
        col("key", &LocalStorageTableData::key, PrimaryKey),
        col("value", &LocalStorageTableData::value)
    );
};

}  // namespace marvo
