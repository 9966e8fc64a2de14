/*
 * Translates environments to and from their stored text and builds the server addresses for each
 * one. Address lookups append the environment's suffix to a key prefix and read the result from
 * the EnvConfig passed in. Production is the special case: its REST address is assembled from host
 * and domain, and its fiscal address from a local port. Nothing is cached, so each call reflects
 * the configuration it is given.
 */
#include "core/config/server_environment.h"

#include "core/config/env_config.h"

namespace marvo {

QString serverTypeOf(ServerEnvironment environment) {
    switch (environment) {
    case ServerEnvironment::production: return QStringLiteral("PROD");
    case ServerEnvironment::staging: return QStringLiteral("STAGING");
    case ServerEnvironment::development: return QStringLiteral("DEV");
    case ServerEnvironment::qualityAssurance: return QStringLiteral("QA");
    }
    return QStringLiteral("PROD");
}

// The match is exact and case-sensitive: "prod" or "PRODUCTION" gives nullopt.
std::optional<ServerEnvironment> serverEnvironmentOf(const QString& serverType) {
    if (serverType == QLatin1String("PROD")) return ServerEnvironment::production;
    if (serverType == QLatin1String("STAGING")) return ServerEnvironment::staging;
    if (serverType == QLatin1String("DEV")) return ServerEnvironment::development;
    if (serverType == QLatin1String("QA")) return ServerEnvironment::qualityAssurance;
    return std::nullopt;
}

namespace {

// Key suffixes are not the stored texts: production is "PRODUCTION" here but "PROD" in
// serverTypeOf, and development "DEVELOPMENT" instead of "DEV".
QString suffixOf(ServerEnvironment e) {
    switch (e) {
    case ServerEnvironment::production: return QStringLiteral("PRODUCTION");
    case ServerEnvironment::staging: return QStringLiteral("STAGING");
    case ServerEnvironment::development: return QStringLiteral("DEVELOPMENT");
    case ServerEnvironment::qualityAssurance: return QStringLiteral("QA");
    }
    return QStringLiteral("QA");
}

}  // namespace

QString apiUrl(ServerEnvironment environment, const EnvConfig& env, const QString& host) {
    // A key missing from the configuration gives an empty string, as no fallback is passed.
    if (environment != ServerEnvironment::production) return env.value(QStringLiteral("MARVO_API_URL_") + suffixOf(environment));
    return QStringLiteral("https://") + host + QLatin1Char('.') + env.value(QStringLiteral("MARVO_API_DOMAIN_PRODUCTION")) +
           QStringLiteral("/api/");
}

QString refererUrl(ServerEnvironment environment, const EnvConfig& env, const QString& subDomain) {
    // No dot is put between the two parts, so the configured suffix has to begin with its own.
    return QStringLiteral("https://") + subDomain + env.value(QStringLiteral("MARVO_WEB_SUFFIX_") + suffixOf(environment));
}

QString websocketUrl(ServerEnvironment environment, const EnvConfig& env) {
    return env.value(QStringLiteral("MARVO_WS_URL_") + suffixOf(environment));
}

QString fiscalModuleUrl(ServerEnvironment environment, const EnvConfig& env) {
    // Port 8092 applies only when the key is absent from the configuration.
    if (environment == ServerEnvironment::production)
        return QStringLiteral("http://127.0.0.1:") + env.value(QStringLiteral("MARVO_EPOS_LOCAL_PORT"), QStringLiteral("8092")) +
               QStringLiteral("/v1/send-epos");
    return env.value(QStringLiteral("MARVO_EPOS_DEV_URL"));
}

}  // namespace marvo
