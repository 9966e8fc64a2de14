#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace marvo {

// The back-office installation a login works against; every server address derives from it.
enum class ServerEnvironment { production, staging, development, qualityAssurance };

// The stored `serverType` text of an environment: "PROD", "STAGING", "DEV", "QA".
[[nodiscard]] QString serverTypeOf(ServerEnvironment environment);
// The environment of a stored `serverType`; nothing for a text that names none (never a guess:
// an unknown text must not send a login's traffic to a test installation).
[[nodiscard]] std::optional<ServerEnvironment> serverEnvironmentOf(const QString& serverType);

// Host names of the back office. They are configuration, read from the .env map; the defaults are
// placeholders that resolve nowhere.
struct ServerHosts {
    QString productionApiDomain = QStringLiteral("api.example.invalid");  // host = <company>.<this>
    QString productionWebSuffix = QStringLiteral("example.invalid");      // host = <subdomain>.<this>
    QString testWebSuffix = QStringLiteral("test.example.invalid");
    QString stagingApiUrl = QStringLiteral("https://staging.example.invalid/api");
    QString developmentApiUrl = QStringLiteral("https://dev.example.invalid/api");
    QString qualityAssuranceApiUrl = QStringLiteral("https://qa.example.invalid/api");
    QString productionWebsocketUrl = QStringLiteral("wss://ws.example.invalid/ws");
    QString stagingWebsocketUrl = QStringLiteral("wss://staging.example.invalid/ws");
    QString developmentWebsocketUrl = QStringLiteral("wss://dev.example.invalid/ws");
    QString qualityAssuranceWebsocketUrl = QStringLiteral("wss://qa.example.invalid/ws");
    QString developmentFiscalUrl = QStringLiteral("https://fiscal.dev.example.invalid/v1/send-epos");

    // Keys: PROD_API_DOMAIN, PROD_WEB_SUFFIX, TEST_WEB_SUFFIX, STAGING_API_URL, DEV_API_URL,
    // QA_API_URL, PROD_WS_URL, STAGING_WS_URL, DEV_WS_URL, QA_WS_URL, DEV_FISCAL_URL.
    // Missing keys keep their placeholder.
    [[nodiscard]] static ServerHosts fromEnv(const QMap<QString, QString>& env);
};

// REST base address. Production: https://<company name, else subdomain>.<api domain>/api/;
// other environments: their fixed address, whatever the arguments.
[[nodiscard]] QString apiUrl(ServerEnvironment environment, const ServerHosts& hosts,
                             const std::optional<QString>& companyName, const QString& subDomain);
// The referer header: https://<subdomain>.<web suffix of the environment>.
[[nodiscard]] QString refererUrl(ServerEnvironment environment, const ServerHosts& hosts, const QString& subDomain);
[[nodiscard]] QString websocketUrl(ServerEnvironment environment, const ServerHosts& hosts);
// Production talks to the local fiscal module on the loopback interface.
[[nodiscard]] QString fiscalModuleUrl(ServerEnvironment environment, const ServerHosts& hosts);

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
