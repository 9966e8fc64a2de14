#pragma once

#include "core/debugging/debug_proxy_service.h"

namespace marvo {

class DebugProxySettingsDao;

// The stored proxy setting as the debug-proxy service reads and writes it: the one row of the
// database's proxy table.
class DebugProxySettingsDaoSource final : public DebugProxySettingsSource {
public:
    explicit DebugProxySettingsDaoSource(DebugProxySettingsDao& dao) : _dao(dao) {}
    QCoro::Task<std::optional<DebugProxyConfig>> read() override;
    QCoro::Task<> write(DebugProxyConfig config) override;

private:
    DebugProxySettingsDao& _dao;
};

}  // namespace marvo
