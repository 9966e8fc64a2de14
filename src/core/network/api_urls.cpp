/*
 * Answers each address question by passing the current environment and the build's settings to the
 * free URL functions; for the base address in production the company name is checked first.
 */
#include "core/network/api_urls.h"

#include <QRegularExpression>

#include "core/network/server_config.h"

namespace marvo {

bool ApiUrls::isDnsLabel(const QString& name) {
    // The label may have 1 + 61 + 1 = 63 characters: "a" and "my-shop" match, while "", "-shop"
    // and "a.b" do not.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return label.match(name).hasMatch();
}

QString ApiUrls::baseUrlFor(const std::optional<QString>& companyName) const {
    const ServerEnvironment e = _config.environment();
    // Outside production the company name is neither used nor checked, so nothing is thrown for it
    // here.
    if (e != ServerEnvironment::production) return apiUrl(e, _env, {});
    // A given name wins even when empty, and an empty one then throws instead of falling back to
    // the stored subdomain.
    const QString name = companyName ? *companyName : _config.subDomain();
    if (!isDnsLabel(name)) throw InvalidCompanyNameException();
    return apiUrl(e, _env, name);
}

QString ApiUrls::webSocketUrl() const { return websocketUrl(_config.environment(), _env); }

QString ApiUrls::refererUrl() const { return marvo::refererUrl(_config.environment(), _env, _config.subDomain()); }

QString ApiUrls::eposBaseUrl() const { return fiscalModuleUrl(_config.environment(), _env); }

}  // namespace marvo
