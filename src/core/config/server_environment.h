#pragma once

#include <QString>

#include <optional>

namespace marvo {

class EnvConfig;

// The back-office installation a login works against; every server address derives from it.
enum class ServerEnvironment { production, staging, development, qualityAssurance };

// The stored `serverType` text of an environment: "PROD", "STAGING", "DEV", "QA".
[[nodiscard]] QString serverTypeOf(ServerEnvironment environment);
// The environment of a stored `serverType`; nothing for a text that names none (never a guess:
// an unknown text must not send a login's traffic to a test installation).
[[nodiscard]] std::optional<ServerEnvironment> serverEnvironmentOf(const QString& serverType);

// Addresses of the back office per environment. They are settings of the build, read from the
// .env (EnvConfig): MARVO_API_DOMAIN_PRODUCTION, MARVO_API_URL_<ENV>, MARVO_WS_URL_<ENV>,
// MARVO_WEB_SUFFIX_<ENV>, MARVO_EPOS_LOCAL_PORT, MARVO_EPOS_DEV_URL (<ENV> is PRODUCTION, STAGING,
// DEVELOPMENT or QA).

// REST base address. Production: https://<host>.<api domain>/api/ where host is the company name
// or subdomain, already checked to be a DNS label by the caller; other environments: their fixed
// address, whatever the host.
[[nodiscard]] QString apiUrl(ServerEnvironment environment, const EnvConfig& env, const QString& host);
// The referer header: https://<subdomain><web suffix of the environment>.
[[nodiscard]] QString refererUrl(ServerEnvironment environment, const EnvConfig& env, const QString& subDomain);
[[nodiscard]] QString websocketUrl(ServerEnvironment environment, const EnvConfig& env);
// Production talks to the local fiscal module on the loopback interface.
[[nodiscard]] QString fiscalModuleUrl(ServerEnvironment environment, const EnvConfig& env);

// How this build is delivered and updated; fixed when the program is built.
enum class DesktopDistribution { legacy, pilot };

struct DesktopDistributionInfo {
    static constexpr DesktopDistribution current = DesktopDistribution::pilot;
};

// Whether an unusable database file is left in place (true) or moved aside (legacy distribution).
[[nodiscard]] constexpr bool keepsUnusableDatabaseFile(DesktopDistribution distribution) {
    return distribution != DesktopDistribution::legacy;
}

}  // namespace marvo
