#pragma once

#include <QString>

#include <vector>

#include "features/payment/public/marvo_pay_onboarding.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// A shop connected to the payment service, with its provider ids as stored.
struct ConnectedShop {
    QString shopName;
    QString paymeId;
    QString paymeSecret;
    QString clickUzumId;
    bool operator==(const ConnectedShop&) const = default;
};

// The company's shops, in their order, that have a Click and Uzum id or a whole Payme pair. A
// configuration whose shop the company does not have is left out; the later of two for one shop wins.
[[nodiscard]] std::vector<ConnectedShop> resolveConnectedShops(const std::vector<MarvoPayShopConfigEntity>& configs,
                                                               const std::vector<ShopEntity>& shops);

// Keeps the first four and last four characters and every dash; the rest become "*". Texts of
// eight characters or fewer are left as they are.
[[nodiscard]] QString maskIntegrationId(const QString& id);
// A Payme secret is never shown whole: its first and last four characters only when they are at
// most half of it (16 characters or more), every character masked otherwise.
[[nodiscard]] QString maskSecret(const QString& secret);

}  // namespace marvo
