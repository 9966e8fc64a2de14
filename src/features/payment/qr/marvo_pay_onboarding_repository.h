#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/single_flight.h"

namespace marvo {

class MarvoPayApiClient;

enum class MarvoPayShopStatus { active, inactive, unknown };

// The payment service's configuration of one shop.
struct MarvoPayShopConfigEntity {
    QString shopId;
    QString multicardStoreId;
    MarvoPayShopStatus status = MarvoPayShopStatus::unknown;
    QString paymegoCashboxId;
    QString paymegoSecret;  // never logged
    bool operator==(const MarvoPayShopConfigEntity&) const = default;
    // A Multicard store serves the Click and Uzum wallets.
    [[nodiscard]] bool hasMulticard() const { return !multicardStoreId.trimmed().isEmpty(); }
    [[nodiscard]] bool hasPayme() const {
        return !paymegoCashboxId.trimmed().isEmpty() && !paymegoSecret.trimmed().isEmpty();
    }
};

class MarvoPayOnboardingRepository {
public:
    virtual ~MarvoPayOnboardingRepository() = default;
    // The configurations of the company's shops; the first answer is kept for later calls.
    virtual QCoro::Task<std::vector<MarvoPayShopConfigEntity>> getMarvoPayShops() = 0;
};

// One request for everybody who asks while it runs; a failure throws and is not kept.
class MarvoPayOnboardingRepositoryImpl final : public MarvoPayOnboardingRepository {
public:
    explicit MarvoPayOnboardingRepositoryImpl(MarvoPayApiClient& api) : _api(api) {}
    QCoro::Task<std::vector<MarvoPayShopConfigEntity>> getMarvoPayShops() override;

private:
    QCoro::Task<std::vector<MarvoPayShopConfigEntity>> load();
    MarvoPayApiClient& _api;
    std::optional<std::vector<MarvoPayShopConfigEntity>> _shops;
    SingleFlight<std::vector<MarvoPayShopConfigEntity>> _flight;
};

}  // namespace marvo
