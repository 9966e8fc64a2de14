#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// The debug network proxy: one row, id "default".
struct DebugProxySettingsTableData {
    QString id;
    bool enabled = false;
    QString host;
    QString port;
    bool operator==(const DebugProxySettingsTableData&) const = default;
};

template <>
struct TableOf<DebugProxySettingsTableData> {
    static constexpr const char* name = "debug_proxy_settings";
    static constexpr const char* rowClass = "DebugProxySettingsTableData";
    static constexpr auto columns = std::tuple{
        col("id", &DebugProxySettingsTableData::id, PrimaryKey),
        col("enabled", &DebugProxySettingsTableData::enabled).defaultsTo("0"),
        col("host", &DebugProxySettingsTableData::host).defaultsTo("''"),
        col("port", &DebugProxySettingsTableData::port).defaultsTo("''"),
    };
};
using DebugProxySettingsTableCompanion = Companion<DebugProxySettingsTableData>;

}  // namespace marvo
