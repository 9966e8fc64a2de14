#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

#include "core/config/env_config.h"
#include "core/config/server_environment.h"

namespace marvo {

class ServerConfig;

// A company name or subdomain that is not a plain DNS label; it would otherwise choose the host
// that every request (the password sign-in included) is sent to.
class InvalidCompanyNameException : public std::invalid_argument {
public:
    InvalidCompanyNameException() : std::invalid_argument("InvalidCompanyNameException: not a valid company name") {}
};

// Every back-office address, from the server environment (read afresh on each call) and the
// company subdomain. The addresses of each environment are settings of the build (EnvConfig).
class ApiUrls {
public:
    ApiUrls(const ServerConfig& config, EnvConfig env) : _config(config), _env(std::move(env)) {}

    // Throws InvalidCompanyNameException in production when the name is not a DNS label.
    [[nodiscard]] QString baseUrlFor(const std::optional<QString>& companyName = std::nullopt) const;
    [[nodiscard]] QString webSocketUrl() const;
    [[nodiscard]] QString refererUrl() const;
    [[nodiscard]] QString eposBaseUrl() const;
    [[nodiscard]] static bool isDnsLabel(const QString& name);
    [[nodiscard]] const EnvConfig& env() const { return _env; }

private:
    const ServerConfig& _config;
    EnvConfig _env;
};

}  // namespace marvo
