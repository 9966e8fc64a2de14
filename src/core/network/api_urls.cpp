#include "core/network/api_urls.h"

#include <QRegularExpression>

#include "core/network/server_config.h"

namespace marvo {

namespace {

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

bool ApiUrls::isDnsLabel(const QString& name) {
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return label.match(name).hasMatch();
}

QString ApiUrls::baseUrlFor(const std::optional<QString>& companyName) const {
    const ServerEnvironment e = _config.environment();
    if (e != ServerEnvironment::production) return _env.value(QStringLiteral("MARVO_API_URL_") + suffixOf(e));
    const QString name = companyName ? *companyName : _config.subDomain();
    if (!isDnsLabel(name)) throw InvalidCompanyNameException();
    return QStringLiteral("https://") + name + QLatin1Char('.') + _env.value(QStringLiteral("MARVO_API_DOMAIN_PRODUCTION")) +
           QStringLiteral("/api/");
}

QString ApiUrls::webSocketUrl() const {
    return _env.value(QStringLiteral("MARVO_WS_URL_") + suffixOf(_config.environment()));
}

QString ApiUrls::refererUrl() const {
    return QStringLiteral("https://") + _config.subDomain() +
           _env.value(QStringLiteral("MARVO_WEB_SUFFIX_") + suffixOf(_config.environment()));
}

QString ApiUrls::eposBaseUrl() const { return eposUrlFor(_config.environment(), _env); }

QString ApiUrls::eposUrlFor(ServerEnvironment environment, const EnvConfig& env) {
    if (environment == ServerEnvironment::production)
        return QStringLiteral("http://127.0.0.1:") + env.value(QStringLiteral("MARVO_EPOS_LOCAL_PORT"), QStringLiteral("8092")) +
               QStringLiteral("/v1/send-epos");
    return env.value(QStringLiteral("MARVO_EPOS_DEV_URL"));
}

}  // namespace marvo
