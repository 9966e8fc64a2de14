#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// The key-value settings of the device and the session.
struct LocalStorageTableData {
    QString key;
    QString value;
    bool operator==(const LocalStorageTableData&) const = default;
};

template <>
struct TableOf<LocalStorageTableData> {
    static constexpr const char* name = "local_storage";
    static constexpr const char* rowClass = "LocalStorageTableData";
    static constexpr auto columns = std::tuple{
        col("key", &LocalStorageTableData::key, PrimaryKey),
        col("value", &LocalStorageTableData::value),
    };
};

}  // namespace marvo
