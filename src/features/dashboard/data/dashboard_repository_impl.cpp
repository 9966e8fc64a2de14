/*
 * Gathers the dashboard's figures from two web API clients, the local database and the stored
 * settings. The order and product sync counts combine what the database holds with one snapshot of
 * the outbound queue taken at the start of the call. Error handling differs by method: some log a
 * database failure and return what they have, while the others let it reach the caller. The shops
 * and the signed-in user are offered as streams that convert each stored snapshot into an entity.
 */
#include "features/dashboard/data/dashboard_repository_impl.h"

#include <QTimeZone>

#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/clients/users/users_dtos.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/data/order_deliveries_of.h"
#include "shared/data/shop_table_mapper.h"
#include "shared/data/user_dto_snapshot_mapper.h"

namespace marvo::dashboard {

DashboardRepositoryImpl::DashboardRepositoryImpl(ProductsApiClient& products, CustomersApiClient& customers,
                                                 MarvoSqliteDatabase& db, LocalStorage& storage,
                                                 const OutboundStatusSnapshots* statuses, TimerSource& timers,
                                                 std::chrono::milliseconds limit)
    : _products(products), _customers(customers), _db(db), _storage(storage), _statuses(statuses), _timers(timers),
      _limit(limit) {}

// Gives the server's total, or 0 when the answer carries none. Nothing is caught here, so a failed
// request reaches the caller instead of looking like an empty catalogue. getCustomers() works the
// same way.
QCoro::Task<qint64> DashboardRepositoryImpl::getProducts() {
    // One product a page: only the total is read.
    auto asking = withTimeout(_products.getProducts(1, 1, std::nullopt), _limit, _timers);
    const auto answer = co_await std::move(asking);
    co_return answer.count.value_or(0);
}

QCoro::Task<qint64> DashboardRepositoryImpl::getCustomers() {
    auto asking = withTimeout(_customers.getCustomers(1, 1, std::nullopt), _limit, _timers);
    const auto answer = co_await std::move(asking);
    co_return answer.count.value_or(0);
}

// Counts the locally stored products. A failure is logged and gives 0, so the caller cannot tell
// it from an empty table.
QCoro::Task<qint64> DashboardRepositoryImpl::getDbProductCount() {
    try {
        auto counting = _db.dao<ProductDao>().count();
        const qint64 n = co_await counting;
        co_return n;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get products error"), e);
        co_return 0;
    }
}

namespace {

// Sorts one status into the three dashboard figures. Something blocked still counts as on its way,
// whereas a block by conflict needs attention. There is no default case, so a status added to the
// enum counts nowhere until it is given a place here.
void countInto(OrderSyncCounts& counts, OutboundEntityStatus status) {
    switch (status) {
        case OutboundEntityStatus::synced: ++counts.synced; break;
        case OutboundEntityStatus::sending:
        case OutboundEntityStatus::blocked: ++counts.onItsWay; break;
        case OutboundEntityStatus::failed:
        case OutboundEntityStatus::blockedByConflict: ++counts.needsAttention; break;
        // Left out of all the figures, so their sum can be smaller than the number of products
        // counted.
        case OutboundEntityStatus::notQueued: break;
    }
}

}  // namespace

QCoro::Task<OrderSyncCounts> DashboardRepositoryImpl::getOrderSyncCounts(std::optional<QString> shopId) {
    // Without a status source an empty snapshot stands in, and the figures rest on what the
    // database has recorded.
    const OutboundStatusSnapshot snapshot = _statuses ? _statuses->current() : OutboundStatusSnapshot{};
    // The orders made here of every day, counted as the sales history counts its figures, the
    // queue's states bound into the query.
    OrderSearch search;
    search.companyId = _storage.companyId();
    // With no shop given the filter is left unset, so the search is not narrowed to one shop.
    if (shopId) search.shopIds = *shopId;
    search.madeHere = true;
    search.deliveries = orderDeliveriesOf(snapshot);
    auto counting = _db.dao<OrderDao>().searchOrderFigures(std::move(search));
    OrderSyncCounts counts;
    try {
        // All three figures come from one query and are assigned only after it succeeds, so a
        // failure never leaves some of them filled and the others not.
        const OrderListFigures found = co_await counting;
        counts.synced = found.delivered;
        counts.onItsWay = found.underway;
        counts.needsAttention = found.refused;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get order origins error"), e);
    }
    co_return counts;
}

// Reads the ids of the products created offline for the current company, loads those products, and
// sorts each by its status. For example, statuses synced, synced, sending, failed and notQueued
// give 2 synced, 1 on its way and 1 needing attention, with the fifth in none. Unlike the order
// counts, a database error here goes to the caller.
QCoro::Task<OrderSyncCounts> DashboardRepositoryImpl::getProductSyncCounts() {
    const OutboundStatusSnapshot snapshot = _statuses ? _statuses->current() : OutboundStatusSnapshot{};
    auto& dao = _db.dao<ProductDao>();
    auto reading = dao.getCreatedOfflineIds(_storage.companyId());
    std::vector<QString> ids = co_await reading;
    auto loading = dao.getAll(std::move(ids));
    const std::vector<ProductSnapshot> products = co_await loading;
    OrderSyncCounts counts;
    for (const ProductSnapshot& p : products) {
        const QString& id = p.product().id;
        // Only products made here are read, so a confirmation time alone tells they arrived.
        const OutboundEntityStatus recorded = recordedOutboundStatus(true, p.product().serverConfirmedAtMs);
        // Passes both sources to the snapshot: its own queue state for this product and the status
        // recorded in the database. The kind says which sort of entity the id belongs to.
        countInto(counts, snapshot.of(id, recorded, OutboundEntityKind::product));
    }
    co_return counts;
}

QCoro::Task<SyncDates> DashboardRepositoryImpl::getSyncDates() {
    auto reading = _db.dao<SyncMetadataDao>().readAll();
    const std::vector<SyncMetadataTableData> rows = co_await reading;
    // Stored in UTC; shown as the shop's wall clocks read it, as the sales are.
    const QString zone = _storage.timeZone();
    const auto onShopClock = [&zone](const QDateTime& utc) { return AppFunctions::shopNow(utc.toUTC(), zone); };
    SyncDates dates;
    for (const auto& row : rows) {
        // A resource without a valid finish time gets no entry at all, so its absence from the
        // result means no finished download is recorded.
        if (!row.lastFinishedAt || !row.lastFinishedAt->isValid()) continue;
        const auto resource = SyncMetadataDao::resourceOfKey(row.resource);
        // A key that maps to no known resource is kept under its raw name. Should two rows lead to
        // the same name, the one read later replaces the other.
        dates.lastDownloads[resource.value_or(row.resource)] = onShopClock(*row.lastFinishedAt);
    }
    // Written as UTC text, "yyyy-MM-dd HH:mm:ss", while the till is online.
    QDateTime online = QDateTime::fromString(_storage.lastDateTimeOnline(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (online.isValid()) {
        // fromString() yields a local time, and this relabels it as UTC without moving the clock:
        // 09:30:00 in the text becomes 09:30 UTC. Converting with toUTC() instead would shift it
        // by the till's own offset. An empty or unreadable text fails the check above and leaves
        // lastOnline unset.
        online.setTimeZone(QTimeZone::utc());
        dates.lastOnline = onShopClock(online);
    }
    co_return dates;
}

// Counts how many of ten kinds of settings are present, from the shops to the order prefix, so the
// result runs from 0 to 10. The reads run one after another, and the first that throws ends the
// count: if the fourth fails after three were found, the result is 3 and the later ones are not
// looked at.
QCoro::Task<int> DashboardRepositoryImpl::getSettings() {
    int filled = 0;
    try {
        auto shops = _db.dao<ShopDao>().getAll();
        if (!(co_await shops).empty()) ++filled;
        auto paymentTypes = _db.dao<CompanyPaymentTypeDao>().count();
        if (co_await paymentTypes > 0) ++filled;
        auto users = _db.dao<UserDao>().count();
        if (co_await users > 0) ++filled;
        auto permissions = _db.dao<UserPermissionsDao>().count();
        if (co_await permissions > 0) ++filled;
        auto company = _db.dao<CompanyDao>().getAll();
        if (!(co_await company).empty()) ++filled;
        auto currencies = _db.dao<CompanyCurrencyDao>().count();
        if (co_await currencies >= 1) ++filled;
        auto templates = _db.dao<ChequeDao>().count();
        if (co_await templates >= 1) ++filled;
        auto cashboxes = _db.dao<CashboxDao>().getAll();
        if (!(co_await cashboxes).empty()) ++filled;
        auto integrations = _db.dao<ApplicationDao>().getAll();
        if (!(co_await integrations).empty()) ++filled;
        if (!_storage.orderPrefix().isEmpty()) ++filled;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get settings error"), e);
    }
    co_return filled;
}

// Each change is turned into a fresh list in the order the database gives. The mapping captures
// nothing, so it does not depend on this repository staying alive.
Stream<std::vector<ShopEntity>> DashboardRepositoryImpl::watchShops() {
    return _db.dao<ShopDao>().watchAll().map([](const std::vector<ShopSnapshot>& shops) {
        std::vector<ShopEntity> out;
        out.reserve(shops.size());
        for (const ShopSnapshot& s : shops) out.push_back(ShopTableMapper::toEntity(s));
        return out;
    });
}

UserEntity DashboardRepositoryImpl::userOf(const UserSnapshot& snapshot) {
    const users::UserDto dto = UserSnapshotDtoMapper::toDto(snapshot);
    UserEntity user;
    user.id = dto.id;
    user.firstName = dto.firstName;
    user.lastName = dto.lastName;
    user.currentCashboxId = dto.currentCashboxId.value_or(QString());
    user.currentShopId = dto.currentShopId;
    user.companyId = dto.companyId;
    user.imageUrl = dto.imageUrl;
    QString shopName;
    // A user without a shop list is treated as having an empty one, which leaves both the shops
    // and the shop name empty.
    for (const users::ShopsDto& entry : dto.shops.value_or(std::vector<users::ShopsDto>{})) {
        ShopEntity shop;
        shop.id = entry.shopId;
        shop.name = entry.shop ? entry.shop->name : std::nullopt;
        // Repeated entries are all kept in the list, and a later one for the current shop replaces
        // the name even when it has none itself.
        user.shops.push_back(shop);
        // The last entry of the current shop names it.
        if (dto.currentShopId && entry.shopId == dto.currentShopId)
            shopName = entry.shop ? entry.shop->name.value_or(QString()) : QString();
    }
    user.shopName = shopName;
    return user;
}

Stream<UserEntity> DashboardRepositoryImpl::watchUserSelf() {
    // The user id is read once, when the stream is made. After another user signs in, this has to
    // be called again to follow that user.
    return _db.dao<UserDao>().watch(_storage.userId()).map([](const UserSnapshot& s) { return userOf(s); });
}

}  // namespace marvo::dashboard
