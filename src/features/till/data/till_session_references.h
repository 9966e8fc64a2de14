#pragma once

#include <memory>

#include "features/till/public/till_references.h"

namespace marvo {

class CompanyPaymentTypesRepository;
class DiscountLimitRepository;
class FeatureFlagsService;
class InboundSyncEngine;
class LocalStorage;
class MarvoPayShopsPrefetch;
class SaleReferenceData;

// The till's reference data over the session's settings and store: the sale's reference data and
// discount-limit settings, the cashbox's payment types, the payment service's shops, the inbound
// synchronisation's on-demand runs, the feature flags and analytics. A part the session does not
// hand in (a test's session) fails with SaleOperationUnavailable or reports an incomplete run.
class TillSessionReferences : public TillReferences {
public:
    struct Parts {
        std::shared_ptr<SaleReferenceData> reference;
        std::shared_ptr<DiscountLimitRepository> discountLimits;
        LocalStorage* storage = nullptr;
        std::shared_ptr<CompanyPaymentTypesRepository> paymentTypes;
        std::shared_ptr<MarvoPayShopsPrefetch> marvoPayShops;
        std::shared_ptr<InboundSyncEngine> inboundSync;
        std::shared_ptr<FeatureFlagsService> featureFlags;
    };
    explicit TillSessionReferences(Parts parts) : _p(std::move(parts)) {}

    QCoro::Task<OrderSyncCounts> getOrderSyncCounts() override;
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId) override;
    QCoro::Task<std::optional<CompanyEntity>> getCompany(QString companyId) override;
    Stream<CompanyEntity> listenCompany(QString companyId) override;
    Stream<std::map<QString, PermissionEntity>> listenUserPermissions() override;
    Stream<std::vector<ChequeEntity>> listenCheques() override;
    Stream<LoyaltyProgramEntity> listenLoyaltyProgram() override;
    QCoro::Task<std::vector<ShopEntity>> getShops() override;
    Stream<std::vector<ShopEntity>> watchShops() override;
    Stream<std::vector<UserEntity>> watchUsers() override;
    Stream<TillSwitches> watchSwitches() override;

    QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(QString cashboxId) override;
    QCoro::Task<> prefetchMarvoPayShops() override;
    bool isFullyPaidByMarvoPay(const OrderEntity& order) override;
    bool isSalesQuickCreateProductEnabled() override;
    QCoro::Task<InboundSyncOutcome> runInboundSync(QString resource) override;
    void sendAnalytics(QString event) override;

private:
    Parts _p;
};

}  // namespace marvo
