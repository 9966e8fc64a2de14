/*
 * Stores the debug proxy's switch and address in a single settings row.
 */
#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// The debug network proxy: one row, id "default".
struct DebugProxySettingsTableData {
    // The struct leaves this empty and the table does not limit the row count. The single row
    // exists only as long as writers set the id to "default".
    QString id;
    bool enabled = false;
    QString host;
    // The port is text, so "8080" and "abc" are both accepted here; a reader has to convert and
    // check it.
    QString port;
};

template <>
struct Fields<DebugProxySettingsTableData> {
    using T = DebugProxySettingsTableData;
    static constexpr auto name = "DebugProxySettingsTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("enabled", &T::enabled),
        field("host", &T::host),
        field("port", &T::port)
    );
};
template <>
struct TableOf<DebugProxySettingsTableData> {
    static constexpr const char* name = "debug_proxy_settings";
    // A row inserted with only an id is switched off and has an empty host and port, like a
    // default-built struct.
    static constexpr auto columns = entries(
        col("id", &DebugProxySettingsTableData::id, PrimaryKey),
        col("enabled", &DebugProxySettingsTableData::enabled).defaultsTo("0"),
        col("host", &DebugProxySettingsTableData::host).defaultsTo("''"),
        col("port", &DebugProxySettingsTableData::port).defaultsTo("''")
    );
};
using DebugProxySettingsTableCompanion = Companion<DebugProxySettingsTableData>;

}  // namespace marvo
