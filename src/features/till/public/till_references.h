#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/permission_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

// The outcome of one inbound synchronisation run.
struct InboundSyncOutcome {
    bool success = false;
    QString text;                  // what to log about it
    std::exception_ptr error;      // the failure, when it carries one
};

// The till's switches as the session's settings hold them; a switch not told yet is nothing.
struct TillSwitches {
    std::optional<bool> allowNegativeBalance;
    std::optional<bool> gs1Enabled;
    std::optional<bool> multipleBarcodesEnabled;
    std::optional<bool> eposEnabled;
    // Told as none when the company has no limits.
    std::optional<std::optional<DiscountLimitSettings>> discountLimitSettings;
    bool operator==(const TillSwitches&) const = default;
};

// The session's settings and reference data as a selling screen reads and follows them, and what
// it asks of the session besides its orders: the cashbox's payment types, the payment service,
// feature flags, synchronisation runs and analytics.
class TillReferences {
public:
    virtual ~TillReferences() = default;

    virtual QCoro::Task<OrderSyncCounts> getOrderSyncCounts() = 0;
    virtual QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId) = 0;
    virtual QCoro::Task<std::optional<CompanyEntity>> getCompany(QString companyId) = 0;
    virtual Stream<CompanyEntity> listenCompany(QString companyId) = 0;
    virtual Stream<std::map<QString, PermissionEntity>> listenUserPermissions() = 0;
    virtual Stream<std::vector<ChequeEntity>> listenCheques() = 0;
    virtual Stream<LoyaltyProgramEntity> listenLoyaltyProgram() = 0;
    virtual QCoro::Task<std::vector<ShopEntity>> getShops() = 0;
    virtual Stream<std::vector<ShopEntity>> watchShops() = 0;
    virtual Stream<std::vector<UserEntity>> watchUsers() = 0;
    // Every change of a switch, with every switch told so far.
    virtual Stream<TillSwitches> watchSwitches() = 0;

    // The company's payment types as the cashbox offers them.
    virtual QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(QString cashboxId) = 0;
    // Reads the payment service's shops once, for the payment screen.
    virtual QCoro::Task<> prefetchMarvoPayShops() = 0;
    virtual bool isFullyPaidByMarvoPay(const OrderEntity& order) = 0;
    // Products may be created from an unknown barcode at the sale.
    virtual bool isSalesQuickCreateProductEnabled() = 0;
    // One run of the inbound synchronisation of `resource` ("productSettings" or "company").
    virtual QCoro::Task<InboundSyncOutcome> runInboundSync(QString resource) = 0;
    virtual void sendAnalytics(QString event) = 0;
};

}  // namespace marvo
