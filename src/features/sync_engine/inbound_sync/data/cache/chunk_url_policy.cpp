/*
 * The constructor turns the configured addresses into a list of lower-case host names with
 * optional ports, and allows checks each address against that list. A default-constructed policy
 * has an empty list and so refuses every address.
 */
#include "features/sync_engine/inbound_sync/data/cache/chunk_url_policy.h"

namespace marvo {

ChunkUrlPolicy::ChunkUrlPolicy(const QString& backOfficeUrl, const QStringList& storageHosts) {
    const QUrl office(backOfficeUrl);
    if (office.isValid() && !office.host().isEmpty()) _hosts.append({office.host().toLower(), office.port(-1)});
    for (const QString& entry : storageHosts) {
        // The scheme is added only so that QUrl reads the entry as host and port; without a port,
        // port(-1) yields -1, which matches any.
        const QUrl parsed(QStringLiteral("http://") + entry.trimmed());
        if (!parsed.isValid() || parsed.host().isEmpty()) continue;
        _hosts.append({parsed.host().toLower(), parsed.port(-1)});
    }
}

bool ChunkUrlPolicy::allows(const QString& url) const {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return false;
    if (!parsed.userInfo().isEmpty()) return false;
    const QString host = parsed.host().toLower();
    if (host.isEmpty()) return false;
    for (const Host& allowed : _hosts) {
        if (allowed.name != host) continue;
        // An address without a port counts as using its scheme's default: an entry with port 443
        // accepts a plain https address but not a plain http one. A mismatch moves on to the next
        // entry, as one host may be listed with several ports.
        if (allowed.port != -1 && parsed.port(scheme == QStringLiteral("https") ? 443 : 80) != allowed.port) continue;
        return true;
    }
    return false;
}

QString ChunkUrlPolicy::forDisplay(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid()) return QStringLiteral("(unreadable address)");
    return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

}  // namespace marvo
