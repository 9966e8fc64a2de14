/*
 * Turns rows of the local database and switches of the settings store into the entities the sale
 * keeps in its state. Streams map every emission of a DAO or storage stream through small mapping
 * functions, while the one-shot reads await a DAO task and apply the same kind of mapping once.
 * Where a source may have no row, presentOnly drops the empty moments. The order counts go
 * further: they combine what is recorded on each order with the live status of the outbound queue.
 * No result is cached here, so each call asks its source again.
 */
#include "features/till/data/sale_reference_data.h"

#include <QSet>

#include <exception>

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/loyalty_program_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "features/till/data/sale_sellers.h"
#include "shared/data/cashbox_table_mapper.h"
#include "shared/data/cheque_mappings.h"
#include "shared/data/shop_table_mapper.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

namespace {

// The fiscal-service integration's id in the integrations catalogue.
const QString kEposApplicationId = QStringLiteral("dd2462f2-099d-49be-be54-830bd06212ba");

// Only the finance switch is carried over; an unset column reads as off. getCompany and
// listenCompany share this mapping, so a new company field has to be added here to reach both.
CompanyEntity companyOf(const CompanyTableData& row) {
    CompanyEntity c;
    c.financesEnabled = row.financesEnabled.value_or(false);
    return c;
}

// The present values of a stream of optional values, mapped; the moments without one are skipped.
template <typename In, typename F>
auto presentOnly(Stream<std::optional<In>> source, F map) -> Stream<std::decay_t<std::invoke_result_t<F, const In&>>> {
    using Out = std::decay_t<std::invoke_result_t<F, const In&>>;
    // `out` is returned at once but does no work yet: the source is subscribed to when `out` gets
    // its first listener. The subscription sits behind a shared pointer because two callbacks need
    // it, one to fill it and one to cancel it.
    Stream<Out> out;
    auto upstream = std::make_shared<Subscription>();
    auto weak = out.weakRef();
    // The callbacks capture only a weak reference to `out`, so listening to the source does not by
    // itself keep `out` alive. Once `out` is gone, lock() yields nothing and the event is dropped.
    out.setOnFirstListen([source, upstream, weak, map] {
        *upstream = source.listen(
            [weak, map](const std::optional<In>& v) {
                // An empty moment is swallowed, not announced: for the source values 5, none, 7
                // the listener gets map(5) and map(7), and keeps the first result in between. It
                // can't learn from this stream that the row has gone.
                if (!v) return;
                if (auto s = weak.lock()) s->add(map(*v));
            },
            [weak](std::exception_ptr error) {
                // Errors of the source are passed on, so a failed read does not look like a row
                // that is merely absent.
                if (auto s = weak.lock()) s->addError(error);
            });
    });
    out.setOnLastCancel([upstream] { upstream->cancel(); });
    return out;
}

// Keeps the order of the rows; shared by watchShops and getShops so both give the same entities.
std::vector<ShopEntity> shopsOf(const std::vector<ShopSnapshot>& shops) {
    std::vector<ShopEntity> out;
    out.reserve(shops.size());
    for (const auto& s : shops) out.push_back(ShopTableMapper::toEntity(s));
    return out;
}

}  // namespace

// The database and the storage are held by reference and must outlive this object. `outbound` may
// be null, which getOrderSyncCounts allows for.
SaleReferenceData::SaleReferenceData(MarvoSqliteDatabase& db, LocalStorage& storage,
                                     std::shared_ptr<OutboundStatusSnapshots> outbound)
    : _db(db), _storage(storage), _outbound(std::move(outbound)) {}

// The first row with the id decides and the search stops there. Only status 1 counts as on; any
// other status, an empty catalogue or a catalogue without the row gives false.
bool SaleReferenceData::eposEnabledIn(const std::vector<ApplicationTableData>& catalogue) {
    for (const auto& row : catalogue)
        if (row.id == kEposApplicationId) return row.appCompanyStatus == 1;
    return false;
}

// A missing current cashbox becomes an empty string, while the current shop is passed on as
// stored. The user's shops carry just an id and a name, so they are no substitute for the full
// entities of getShops.
UserEntity SaleReferenceData::userEntityOf(const UserSnapshot& u) {
    UserEntity e;
    e.id = u.id;
    e.firstName = u.firstName;
    e.lastName = u.lastName;
    e.currentCashboxId = u.currentCashboxId.value_or(QString());
    e.currentShopId = u.currentShopId;
    e.companyId = u.companyId;
    e.imageUrl = u.imageUrl;
    for (const auto& s : u.shops) {
        ShopEntity shop;
        shop.id = s.shopId;
        // The link to a shop can exist without its shop record; the id is then still listed, with
        // no name.
        shop.name = s.shop ? s.shop->name : std::nullopt;
        e.shops.push_back(shop);
    }
    return e;
}

// Percentages are converted only when stored, so an absent one leaves the entity's default in
// place. A level without a discount is still listed with its id, which keeps a customer's
// loyaltyProgramLevelId resolvable.
LoyaltyProgramEntity SaleReferenceData::loyaltyProgramOf(const LoyaltyProgramSnapshot& program) {
    LoyaltyProgramEntity e;
    if (program.cashbackPaymentPercent) e.cashbackPaymentPercent = Num(*program.cashbackPaymentPercent);
    e.loyaltyProgramType = program.loyaltyProgramType;
    std::vector<LoyaltyProgramLevelEntity> levels;
    for (const auto& l : program.loyaltyProgramLevels) {
        LoyaltyProgramLevelEntity level;
        level.id = l.id;
        if (l.discount) level.discount = Num(*l.discount);
        levels.push_back(level);
    }
    e.loyaltyProgramLevels = std::move(levels);
    return e;
}

// The whole catalogue is examined again at each emission, so a removed integration row turns the
// value to false.
Stream<bool> SaleReferenceData::watchEposEnabled() {
    return _db.dao<ApplicationDao>().watchAll().map([](const std::vector<ApplicationTableData>& rows) {
        return eposEnabledIn(rows);
    });
}

Stream<bool> SaleReferenceData::watchMultipleBarcodesEnabled() { return _storage.watchMultipleBarcodesEnabled(); }
Stream<bool> SaleReferenceData::watchGs1Enabled() { return _storage.watchGs1Enabled(); }
Stream<bool> SaleReferenceData::watchAllowNegativeBalance() { return _storage.watchAllowNegativeBalance(); }

// Who may be chosen is decided by SaleSellers alone; this step only maps the users it lets through
// and filters nothing further.
Stream<std::vector<UserEntity>> SaleReferenceData::watchUsers() {
    return SaleSellers::watch(_db.dao<UserDao>(), _storage).map([](const std::vector<UserSnapshot>& users) {
        std::vector<UserEntity> out;
        out.reserve(users.size());
        for (const auto& u : users) out.push_back(userEntityOf(u));
        return out;
    });
}

Stream<std::vector<ShopEntity>> SaleReferenceData::watchShops() { return _db.dao<ShopDao>().watchAll().map(shopsOf); }

// Goes through presentOnly, so a listener waits without a value until a programme is stored.
Stream<LoyaltyProgramEntity> SaleReferenceData::listenLoyaltyProgram() {
    return presentOnly(_db.dao<LoyaltyProgramDao>().watch(),
                       [](const LoyaltyProgramSnapshot& p) { return loyaltyProgramOf(p); });
}

Stream<std::vector<ChequeEntity>> SaleReferenceData::listenCheques() {
    return _db.dao<ChequeDao>().watchAll().map([](const std::vector<ChequeSnapshot>& cheques) {
        std::vector<ChequeEntity> out;
        out.reserve(cheques.size());
        for (const auto& c : cheques) out.push_back(dbChequeToEntity(c));
        return out;
    });
}

Stream<PermissionsBySlug> SaleReferenceData::listenUserPermissions() {
    return _db.dao<UserPermissionsDao>().watch().map([](const UserPermissionsSnapshot& p) {
        return UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(p);
    });
}

Stream<CompanyEntity> SaleReferenceData::listenCompany(QString companyId) {
    return presentOnly(_db.dao<CompanyDao>().watchCompany(companyId), companyOf);
}

// Answers nullopt at once when no row is stored, whereas listenCompany stays silent until there is
// one.
QCoro::Task<std::optional<CompanyEntity>> SaleReferenceData::getCompany(QString companyId) {
    auto companyRow = _db.dao<CompanyDao>().get(companyId);
    const auto row = co_await companyRow;
    if (!row) co_return std::nullopt;
    co_return companyOf(*row);
}

QCoro::Task<std::vector<ShopEntity>> SaleReferenceData::getShops() {
    auto shopRows = _db.dao<ShopDao>().getAll();
    const auto shops = co_await shopRows;
    co_return shopsOf(shops);
}

// Two filters apply in turn: the query narrows by `shopId`, then the allowed set removes the rest.
// With no `shopId`, allowed shops A and B and stored cashboxes in A, C, B, the result holds those
// of A and B. An empty allowed list gives an empty result, not all cashboxes.
QCoro::Task<std::vector<CashboxEntity>> SaleReferenceData::getCashBoxes(QStringList allowedShopIds,
                                                                        std::optional<QString> shopId) {
    auto cashboxRows = _db.dao<CashboxDao>().getCashBoxes(shopId);
    const auto cashboxes = co_await cashboxRows;
    const QSet<QString> allowed(allowedShopIds.begin(), allowedShopIds.end());
    std::vector<CashboxEntity> out;
    for (const auto& c : cashboxes)
        if (allowed.contains(c.cashbox.shopId)) out.push_back(cashboxEntityOf(c.cashbox));
    co_return out;
}

// An unknown customer is no error: the untouched entity comes back, so the caller has to check its
// id. Phone numbers and balance are assigned only when stored.
QCoro::Task<CustomerEntity> SaleReferenceData::getCustomer(QString customerId) {
    auto customerRow = _db.dao<CustomerDao>().get(customerId);
    const auto customer = co_await customerRow;
    CustomerEntity e;
    if (!customer) co_return e;
    e.id = customer->id;
    e.firstName = customer->firstName;
    e.lastName = customer->lastName;
    if (customer->phoneNumbers)
        e.phoneNumbers = std::vector<QString>(customer->phoneNumbers->begin(), customer->phoneNumbers->end());
    if (customer->balance) e.balance = Num(*customer->balance);
    e.loyaltyProgramLevelId = customer->loyaltyProgramLevelId;
    co_return e;
}

// The summary covers this customer within the company held in the storage, whose id is read before
// the first suspension.
QCoro::Task<CustomerDebtEntity> SaleReferenceData::getClientDebt(QString customerId) {
    auto debtSummary = _db.dao<ClientDebtDao>().getCustomerSummary(customerId, _storage.companyId());
    const ClientDebtSummary summary = co_await debtSummary;
    CustomerDebtEntity e;
    e.totalUnpaidDebtsCount = 0;
    e.totalActiveDebtAmount = Num(summary.totalActiveDebtAmount);
    e.lastDebtAmount = Num(summary.lastDebtAmount);
    e.lastRepaymentDate = summary.lastRepaymentDate;
    co_return e;
}

QCoro::Task<OrderSyncCounts> SaleReferenceData::getOrderSyncCounts() {
    // The queue's reader is held here: the sale page that asked may close, and this object with
    // it, before the store answers.
    const std::shared_ptr<OutboundStatusSnapshots> outbound = _outbound;
    auto originRows = _db.dao<OrderDao>().getOrigins(_storage.companyId(), std::nullopt);
    const std::vector<OrderOrigin> origins = co_await originRows;
    // After the await above only locals are used, since this object may be gone by then; reading
    // `_db`, `_storage` or `_outbound` from here on would break that. The snapshot is taken after
    // the orders were read, so it reflects the queue at the time of counting.
    const OutboundStatusSnapshot snapshot = outbound ? outbound->current() : OutboundStatusSnapshot{};
    OrderSyncCounts counts;
    for (const auto& origin : origins) {
        // The status recorded on the order is the fallback handed to the snapshot lookup together
        // with the order's id.
        const OutboundEntityStatus recorded = recordedOutboundStatus(origin.createdOffline, origin.serverConfirmedAtMs);
        const OutboundEntityStatus status =
            snapshot.of(origin.orderId.value_or(QString()), recorded, OutboundEntityKind::order);
        // Each order adds to at most one of synced, needsAttention and onItsWay; beingSent rises
        // together with onItsWay. Orders synced, failed, sending and notQueued give 1 for each of
        // the four counters, and the last order is counted nowhere. The sum can therefore be below
        // the number of orders. There is no default branch, so a new status needs a case here to
        // be counted.
        switch (status) {
            case OutboundEntityStatus::synced: ++counts.synced; break;
            case OutboundEntityStatus::failed:
            case OutboundEntityStatus::blockedByConflict: ++counts.needsAttention; break;
            case OutboundEntityStatus::sending:
            case OutboundEntityStatus::blocked:
                // The queue's own snapshot carries no time of its own, so an order it shows on
                // its way is still being sent.
                ++counts.onItsWay;
                ++counts.beingSent;
                break;
            case OutboundEntityStatus::notQueued: break;
        }
    }
    co_return counts;
}

}  // namespace marvo
