#include "features/integrations/domain/connected_shops.h"

#include <QHash>

namespace marvo {

std::vector<ConnectedShop> resolveConnectedShops(const std::vector<MarvoPayShopConfigEntity>& configs,
                                                 const std::vector<ShopEntity>& shops) {
    QHash<QString, const MarvoPayShopConfigEntity*> byShop;
    for (const auto& c : configs) byShop.insert(c.shopId, &c);
    std::vector<ConnectedShop> out;
    for (const ShopEntity& shop : shops) {
        const MarvoPayShopConfigEntity* c = byShop.value(shop.id.value_or(QString()), nullptr);
        if (!c || !c->isConfigured()) continue;
        out.push_back({shop.name.value_or(QString()), c->paymegoCashboxId, c->paymegoSecret, c->multicardStoreId});
    }
    return out;
}

QString maskIntegrationId(const QString& id) {
    const qsizetype n = id.size();
    if (n <= 8) return id;
    QString out = id;
    for (qsizetype i = 4; i < n - 4; ++i)
        if (out[i] != u'-') out[i] = u'*';
    return out;
}

QString maskSecret(const QString& secret) {
    // The ends are shown only where they are at most half of it: a nine-character secret shown as
    // the id is would give away eight of its nine characters.
    constexpr qsizetype shownEnds = 8;
    if (secret.size() < 2 * shownEnds) return QString(secret.size(), u'*');
    return maskIntegrationId(secret);
}

}  // namespace marvo
