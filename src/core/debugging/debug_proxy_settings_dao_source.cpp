/*
 * Maps the stored proxy row to a DebugProxyConfig and back through the DAO, field by field; a
 * missing row reads as nullopt, which stays distinct from a stored but disabled setting.
 */
#include "core/debugging/debug_proxy_settings_dao_source.h"

#include "core/database_sqlite/daos/device_settings_daos.h"

namespace marvo {

QCoro::Task<std::optional<DebugProxyConfig>> DebugProxySettingsDaoSource::read() {
    const std::optional<DebugProxySettingsTableData> row = co_await _dao.read();
    std::optional<DebugProxyConfig> config;
    if (row) config = DebugProxyConfig{row->enabled, row->host, row->port};
    co_return config;
}

QCoro::Task<> DebugProxySettingsDaoSource::write(DebugProxyConfig config) {
    co_await _dao.write(config.enabled, config.host, config.port);
}

}  // namespace marvo
