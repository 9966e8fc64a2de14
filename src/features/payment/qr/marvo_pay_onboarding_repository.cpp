#include "features/payment/qr/marvo_pay_onboarding_repository.h"

#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"

namespace marvo {

QCoro::Task<std::vector<MarvoPayShopConfigEntity>> MarvoPayOnboardingRepositoryImpl::getMarvoPayShops() {
    if (_shops) co_return *_shops;
    auto work = [this]() { return load(); };
    auto flight = _flight.run(work);
    std::vector<MarvoPayShopConfigEntity> shops = co_await flight;
    co_return shops;
}

QCoro::Task<std::vector<MarvoPayShopConfigEntity>> MarvoPayOnboardingRepositoryImpl::load() {
    auto call = _api.getMarvoPayShops();
    const marvo_pay::MarvoPayShopsResponse answer = co_await call;
    std::vector<MarvoPayShopConfigEntity> shops;
    for (const auto& s : answer.shops.value_or(std::vector<marvo_pay::MarvoPayShopResponse>{})) {
        MarvoPayShopConfigEntity e;
        e.shopId = s.shopId.value_or(QString());
        e.multicardStoreId = s.multicardStoreId.value_or(QString());
        e.paymegoCashboxId = s.paymegoCashboxId.value_or(QString());
        e.paymegoSecret = s.paymegoSecret.value_or(QString());
        switch (s.status.value_or(marvo_pay::MarvoPayShopStatusDto::unknown)) {
        case marvo_pay::MarvoPayShopStatusDto::active: e.status = MarvoPayShopStatus::active; break;
        case marvo_pay::MarvoPayShopStatusDto::inactive: e.status = MarvoPayShopStatus::inactive; break;
        case marvo_pay::MarvoPayShopStatusDto::unknown: e.status = MarvoPayShopStatus::unknown; break;
        }
        shops.push_back(std::move(e));
    }
    _shops = shops;
    co_return shops;
}

}  // namespace marvo
