#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

class LocalStorage;
class MarvoSqliteDatabase;
class OutboundStatusSnapshots;
struct ApplicationTableData;
struct LoyaltyProgramSnapshot;
struct UserSnapshot;

// The company facts and reference data the sale keeps in its state, from the local database and
// the settings store: one stream per fact (the current value on listening, a new one after every
// change of its source) and the one-shot reads of single handlers.
class SaleReferenceData {
public:
    // `outbound` is the outbound queue's status reader; without one, order counts use the
    // statuses recorded on the orders alone.
    SaleReferenceData(MarvoSqliteDatabase& db, LocalStorage& storage,
                      std::shared_ptr<OutboundStatusSnapshots> outbound = nullptr);

    // Whether the fiscal-service (E-POS) integration is on for the company.
    [[nodiscard]] Stream<bool> watchEposEnabled();
    [[nodiscard]] Stream<bool> watchMultipleBarcodesEnabled();
    [[nodiscard]] Stream<bool> watchGs1Enabled();
    [[nodiscard]] Stream<bool> watchAllowNegativeBalance();
    // The users that may be chosen as sellers (see SaleSellers: the choice fails closed).
    [[nodiscard]] Stream<std::vector<UserEntity>> watchUsers();
    [[nodiscard]] Stream<std::vector<ShopEntity>> watchShops();
    // Emits only while the company has a programme.
    [[nodiscard]] Stream<LoyaltyProgramEntity> listenLoyaltyProgram();
    [[nodiscard]] Stream<std::vector<ChequeEntity>> listenCheques();
    [[nodiscard]] Stream<PermissionsBySlug> listenUserPermissions();
    // Skips the moments when the company has no stored row.
    [[nodiscard]] Stream<CompanyEntity> listenCompany(QString companyId);

    QCoro::Task<std::optional<CompanyEntity>> getCompany(QString companyId);
    QCoro::Task<std::vector<ShopEntity>> getShops();
    // The cashboxes of `shopId` (all cashboxes when none is given; "" matches no shop) whose shop
    // is one of `allowedShopIds`, in stored order.
    QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QStringList allowedShopIds, std::optional<QString> shopId);
    // Every field empty when no customer is stored under the id.
    QCoro::Task<CustomerEntity> getCustomer(QString customerId);
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId);
    // The company's local orders (paid or not yet known, not deleted) by delivery state; zeros
    // when they cannot be read.
    QCoro::Task<OrderSyncCounts> getOrderSyncCounts();

    // Mappings, for tests and the other sale readers.
    [[nodiscard]] static bool eposEnabledIn(const std::vector<ApplicationTableData>& catalogue);
    [[nodiscard]] static UserEntity userEntityOf(const UserSnapshot& user);
    [[nodiscard]] static LoyaltyProgramEntity loyaltyProgramOf(const LoyaltyProgramSnapshot& program);

private:
    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
    std::shared_ptr<OutboundStatusSnapshots> _outbound;
};

}  // namespace marvo
