#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/completer.h"

namespace marvo {

class MarvoPayApiClient;

enum class MarvoPayShopStatus { active, inactive, unknown };
// "active", "inactive", "unknown": the service's own words, also sent in the "status" key.
[[nodiscard]] QString toString(MarvoPayShopStatus status);

// The payment service's configuration of one shop.
struct MarvoPayShopConfigEntity {
    QString shopId;
    QString multicardStoreId;
    MarvoPayShopStatus status = MarvoPayShopStatus::unknown;
    QString paymegoCashboxId;
    QString paymegoSecret;  // never logged: the text form shows a mask
    QString defaultIkpu;
    QString defaultPackageCode;
    bool operator==(const MarvoPayShopConfigEntity&) const = default;
    // A Multicard store serves the Click and Uzum wallets.
    [[nodiscard]] bool hasMulticard() const { return !multicardStoreId.trimmed().isEmpty(); }
    [[nodiscard]] bool hasPayme() const {
        return !paymegoCashboxId.trimmed().isEmpty() && !paymegoSecret.trimmed().isEmpty();
    }
    // Some provider is set up, whatever the status.
    [[nodiscard]] bool isConfigured() const { return hasMulticard() || hasPayme(); }
    [[nodiscard]] MarvoPayShopConfigEntity withStatus(MarvoPayShopStatus next) const {
        MarvoPayShopConfigEntity copy = *this;
        copy.status = next;
        return copy;
    }
};
// The configuration for logs: every field, the secret as "***" (or empty when there is none).
[[nodiscard]] QString toString(const MarvoPayShopConfigEntity& config);
size_t qHash(const MarvoPayShopConfigEntity& config, size_t seed = 0);

class MarvoPayOnboardingRepository {
public:
    virtual ~MarvoPayOnboardingRepository() = default;
    // The configurations of the company's shops, in the service's order. Everybody shares one read
    // until the cache is emptied.
    virtual QCoro::Task<std::vector<MarvoPayShopConfigEntity>> getMarvoPayShops() = 0;
    // Writes every given configuration with its own status in one request; the cache is emptied
    // afterwards whether it succeeded or not.
    virtual QCoro::Task<> saveMarvoPayOnboarding(std::vector<MarvoPayShopConfigEntity> configs) = 0;
    // Reads the configurations afresh and sends every configured shop back as inactive (nothing
    // when none is configured). Answers the configurations it switched off, as they were.
    virtual QCoro::Task<std::vector<MarvoPayShopConfigEntity>> deactivateConfiguredShops() = 0;
    // Forgets the cached read; a read still running ends for those already waiting on it.
    virtual void invalidateShops() = 0;
};

// One request for everybody who asks while it runs; a failure throws and is not kept.
class MarvoPayOnboardingRepositoryImpl final : public MarvoPayOnboardingRepository {
public:
    explicit MarvoPayOnboardingRepositoryImpl(MarvoPayApiClient& api) : _api(api) {}
    QCoro::Task<std::vector<MarvoPayShopConfigEntity>> getMarvoPayShops() override;
    QCoro::Task<> saveMarvoPayOnboarding(std::vector<MarvoPayShopConfigEntity> configs) override;
    QCoro::Task<std::vector<MarvoPayShopConfigEntity>> deactivateConfiguredShops() override;
    void invalidateShops() override { _cache.reset(); }

private:
    using Shops = std::vector<MarvoPayShopConfigEntity>;
    struct Read {
        Completer<Shops> done;
        int id = 0;
    };
    static QCoro::Task<> fetch(std::shared_ptr<MarvoPayOnboardingRepositoryImpl*> owner, MarvoPayApiClient* api,
                               Read read);
    QCoro::Task<> put(const std::vector<MarvoPayShopConfigEntity>& configs, std::optional<MarvoPayShopStatus> status);
    MarvoPayApiClient& _api;
    // Empty, a read in flight, or a finished read.
    std::optional<Read> _cache;
    int _reads = 0;
    std::shared_ptr<MarvoPayOnboardingRepositoryImpl*> _owner = std::make_shared<MarvoPayOnboardingRepositoryImpl*>(this);

public:
    ~MarvoPayOnboardingRepositoryImpl() override { *_owner = nullptr; }
};

}  // namespace marvo
