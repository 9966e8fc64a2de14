#pragma once

#include <QString>

#include "core/config/server_environment.h"

namespace marvo {

// What the address builder reads of the settings: the environment and the company subdomain.
class ServerConfig {
public:
    virtual ~ServerConfig() = default;
    [[nodiscard]] virtual ServerEnvironment environment() const = 0;
    [[nodiscard]] virtual QString subDomain() const = 0;  // empty when absent
};

}  // namespace marvo
