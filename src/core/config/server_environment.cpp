#include "core/config/server_environment.h"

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

std::optional<ServerEnvironment> serverEnvironmentOf(const QString& serverType) {
    if (serverType == QLatin1String("PROD")) return ServerEnvironment::production;
    if (serverType == QLatin1String("STAGING")) return ServerEnvironment::staging;
    if (serverType == QLatin1String("DEV")) return ServerEnvironment::development;
    if (serverType == QLatin1String("QA")) return ServerEnvironment::qualityAssurance;
    return std::nullopt;
}

ServerHosts ServerHosts::fromEnv(const QMap<QString, QString>& env) {
    ServerHosts hosts;
    const auto take = [&](const char* key, QString& field) {
        const QString value = env.value(QLatin1String(key)).trimmed();
        if (!value.isEmpty()) field = value;
    };
    take("PROD_API_DOMAIN", hosts.productionApiDomain);
    take("PROD_WEB_SUFFIX", hosts.productionWebSuffix);
    take("TEST_WEB_SUFFIX", hosts.testWebSuffix);
    take("STAGING_API_URL", hosts.stagingApiUrl);
    take("DEV_API_URL", hosts.developmentApiUrl);
    take("QA_API_URL", hosts.qualityAssuranceApiUrl);
    take("PROD_WS_URL", hosts.productionWebsocketUrl);
    take("STAGING_WS_URL", hosts.stagingWebsocketUrl);
    take("DEV_WS_URL", hosts.developmentWebsocketUrl);
    take("QA_WS_URL", hosts.qualityAssuranceWebsocketUrl);
    take("DEV_FISCAL_URL", hosts.developmentFiscalUrl);
    return hosts;
}

QString apiUrl(ServerEnvironment environment, const ServerHosts& hosts, const std::optional<QString>& companyName,
               const QString& subDomain) {
    switch (environment) {
    case ServerEnvironment::production: {
        const QString host = companyName && !companyName->isEmpty() ? *companyName : subDomain;
        return QStringLiteral("https://%1.%2/api/").arg(host, hosts.productionApiDomain);
    }
    case ServerEnvironment::staging: return hosts.stagingApiUrl;
    case ServerEnvironment::development: return hosts.developmentApiUrl;
    case ServerEnvironment::qualityAssurance: return hosts.qualityAssuranceApiUrl;
    }
    return {};
}

QString refererUrl(ServerEnvironment environment, const ServerHosts& hosts, const QString& subDomain) {
    const QString& suffix =
        environment == ServerEnvironment::production ? hosts.productionWebSuffix : hosts.testWebSuffix;
    return QStringLiteral("https://%1.%2").arg(subDomain, suffix);
}

QString websocketUrl(ServerEnvironment environment, const ServerHosts& hosts) {
    switch (environment) {
    case ServerEnvironment::production: return hosts.productionWebsocketUrl;
    case ServerEnvironment::staging: return hosts.stagingWebsocketUrl;
    case ServerEnvironment::development: return hosts.developmentWebsocketUrl;
    case ServerEnvironment::qualityAssurance: return hosts.qualityAssuranceWebsocketUrl;
    }
    return {};
}

QString fiscalModuleUrl(ServerEnvironment environment, const ServerHosts& hosts) {
    if (environment == ServerEnvironment::production) return QStringLiteral("http://127.0.0.1:8092/v1/send-epos");
    return hosts.developmentFiscalUrl;
}

}  // namespace marvo
