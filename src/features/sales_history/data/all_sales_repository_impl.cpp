#include "features/sales_history/data/all_sales_repository_impl.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/data/shop_table_mapper.h"

namespace marvo::sales_history {
namespace {

bool given(const std::optional<QString>& text) { return text && !text->isEmpty(); }
std::optional<QString> ifGiven(const std::optional<QString>& text) { return given(text) ? text : std::nullopt; }

bool refused(OutboundEntityStatus s) {
    return s == OutboundEntityStatus::failed || s == OutboundEntityStatus::blockedByConflict;
}

bool belongsToTab(OutboundEntityStatus s, const std::optional<QString>& key) {
    if (!key) return true;
    if (*key == QLatin1String(tabOffline)) return s != OutboundEntityStatus::notQueued;
    if (*key == QLatin1String(tabSuccess)) return s == OutboundEntityStatus::synced;
    if (*key == QLatin1String(tabProcess)) return s == OutboundEntityStatus::sending || s == OutboundEntityStatus::blocked;
    if (*key == QLatin1String(tabFail)) return refused(s);
    return true;  // "all", "deleted" and any other key
}

QDate day(const QString& text) {
    return text.size() < 10 ? QDate() : QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDate bound(const QString& text, const char* which) {
    const QDate d = day(text);
    if (!d.isValid() || text.size() != 10)
        throw std::invalid_argument(std::string("unreadable ") + which + " date: " + text.toStdString());
    return d;
}

using Snapshots = std::vector<OrderSnapshot>;

// One re-read at a time; changes during a read fold into one more read.
struct Refresh {
    OrderDao* orders = nullptr;
    std::function<QStringList()> shownIds;
    std::optional<Stream<Snapshots>::WeakRef> out;
    Subscription source;
    bool reading = false;
    bool pending = false;
};

QCoro::Task<> readUntilCurrent(std::shared_ptr<Refresh> r) {
    r->reading = true;
    do {
        r->pending = false;
        try {
            auto read = r->orders->hydrateIds(r->shownIds ? r->shownIds() : QStringList{});
            auto found = co_await read;
            if (auto out = r->out->lock()) out->add(found);
        } catch (...) {
            if (auto out = r->out->lock()) out->addError(std::current_exception());
        }
        const auto out = r->out->lock();
        if (!out || !out->hasListeners()) break;
    } while (r->pending);
    r->reading = false;
}

std::vector<OrderEntity> entitiesOf(const Snapshots& snapshots) {
    std::vector<OrderEntity> out;
    out.reserve(snapshots.size());
    for (const auto& s : snapshots) out.push_back(dbOrderToEntity(s));
    return out;
}

}  // namespace

AllSalesRepositoryImpl::AllSalesRepositoryImpl(MarvoSqliteDatabase& db, LocalStorage& storage,
                                               const OutboundStatusSnapshots* statuses)
    : _db(db), _storage(storage), _statuses(statuses) {}

OutboundStatusSnapshot AllSalesRepositoryImpl::snapshot() const {
    return _statuses ? _statuses->current() : OutboundStatusSnapshot{};
}

OutboundEntityStatus AllSalesRepositoryImpl::deliveryOf(const OrderListRow& row, const OutboundStatusSnapshot& snapshot) {
    return snapshot.of(row.id, recordedOutboundStatus(row.createdOffline, row.serverConfirmedAtMs),
                       OutboundEntityKind::order);
}

std::vector<const OrderListRow*> AllSalesRepositoryImpl::matchingRows(const std::vector<OrderListRow>& rows,
                                                                      const OutboundStatusSnapshot& snapshot,
                                                                      const SalesQuery& query, bool withTab) {
    const std::optional<QString> tab = withTab ? query.status : std::nullopt;
    const QDate start = bound(query.startDate, "start");
    const QDate end = bound(query.endDate, "end");
    std::vector<const OrderListRow*> kept;
    kept.reserve(rows.size());
    for (const OrderListRow& row : rows) {
        const OutboundEntityStatus state = deliveryOf(row, snapshot);
        if (!belongsToTab(state, tab)) continue;
        // A refused order stays in sight whatever its day, so that it is dealt with.
        if (refused(state)) {
            kept.push_back(&row);
            continue;
        }
        const QDate sold = day(row.displaySoldAt.value_or(QString()));
        if (!sold.isValid() || sold < start || sold > end) continue;
        kept.push_back(&row);
    }
    return kept;
}

std::pair<qsizetype, qsizetype> AllSalesRepositoryImpl::pageSpan(qsizetype total, int limit, int page) {
    if (limit <= 0 || limit >= total) return {0, total};
    const qsizetype from = std::clamp<qsizetype>(qsizetype(limit) * (std::max(page, 1) - 1), 0, total);
    const qsizetype to = std::clamp<qsizetype>(qsizetype(limit) * std::max(page, 1), from, total);
    return {from, to};
}

QCoro::Task<std::vector<OrderListRow>> AllSalesRepositoryImpl::candidateRows(const SalesQuery& query, bool withTab) {
    OrderSearch search;
    search.companyId = _storage.companyId();
    search.search = query.search.value_or(QString());
    search.scannedNumber = latinFromCyrillicLayout(search.search).value_or(QString());
    search.deleted = withTab && query.status == QLatin1String(tabDeleted);
    search.minTotal = query.sumFrom;
    search.maxTotal = query.sumTo;
    if (withTab && query.transactionType) search.fiscalised = *query.transactionType == TransactionType::epos;
    search.userId = ifGiven(query.userId);
    search.shopIds = ifGiven(query.shopIds);
    search.paymentTypeIds = ifGiven(query.paymentTypeIds);
    search.sellerId = ifGiven(query.sellerId);
    auto read = _db.dao<OrderDao>().searchOrderList(std::move(search));
    auto rows = co_await read;
    co_return rows;
}

QCoro::Task<OrderByDateEntity> AllSalesRepositoryImpl::getOrdersByDate(SalesQuery query) {
    const OutboundStatusSnapshot statuses = snapshot();
    auto reading = candidateRows(query, true);
    const auto rows = co_await reading;
    const auto kept = matchingRows(rows, statuses, query, true);
    const auto [from, to] = pageSpan(qsizetype(kept.size()), query.limit, query.page);
    QStringList ids;
    for (qsizetype i = from; i < to; ++i) ids << kept[std::size_t(i)]->id;
    auto hydrating = _db.dao<OrderDao>().hydrateIds(ids);
    const auto snapshots = co_await hydrating;
    OrderByDateEntity out;
    out.count = qsizetype(kept.size());
    for (const OrderSnapshot& s : snapshots) {
        const QDate sold = day(s.displaySoldAt.value_or(QString()));
        const QString key = sold.isValid() ? sold.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        auto group = std::find_if(out.groups.begin(), out.groups.end(), [&](const OrdersDay& g) { return g.day == key; });
        if (group == out.groups.end()) group = out.groups.insert(out.groups.end(), OrdersDay{key, {}});
        group->orders.push_back(dbOrderToEntity(s));
    }
    co_return out;
}

QCoro::Task<SalesStatsEntity> AllSalesRepositoryImpl::getOrdersStats(SalesQuery query) {
    const OutboundStatusSnapshot statuses = snapshot();
    auto reading = candidateRows(query, false);
    const auto rows = co_await reading;
    const auto kept = matchingRows(rows, statuses, query, false);
    SalesStatsEntity stats;
    stats.count = qsizetype(kept.size());
    QStringList ids;
    ids.reserve(qsizetype(kept.size()));
    for (const OrderListRow* row : kept) {
        const OutboundEntityStatus state = deliveryOf(*row, statuses);
        if (refused(state)) ++stats.fail;
        if (state == OutboundEntityStatus::synced) ++stats.success;
        if (state != OutboundEntityStatus::notQueued) ++stats.offline;
        const QString type = row->orderType.value_or(QString());
        if (type == QLatin1String("RETURN")) {
            ++stats.returnOrderCount;
            // A return may be stored with a negative total: the sum says how much went back.
            stats.returnOrderSum += std::abs(row->totalPrice.value_or(0.0));
        } else if (type == QLatin1String("EXCHANGE")) {
            ++stats.exchangeOrderCount;
            stats.exchangeOrderSum += row->totalPrice.value_or(0.0);
        }
        stats.productCount += row->totalProductsMeasurementValue.value_or(0.0);
        stats.serviceCount += row->totalServicesMeasurementValue.value_or(0.0);
        ids << row->id;
    }
    stats.online = stats.count - stats.offline;
    // The report's sums need the payments and lines: the matching orders are loaded for them.
    auto hydrating = _db.dao<OrderDao>().hydrateIds(ids);
    const auto snapshots = co_await hydrating;
    stats.report = ordersStatsOf(entitiesOf(snapshots));
    co_return stats;
}

QCoro::Task<std::vector<OrderEntity>> AllSalesRepositoryImpl::getAllMatchingOrders(SalesQuery query) {
    const OutboundStatusSnapshot statuses = snapshot();
    auto reading = candidateRows(query, true);
    const auto rows = co_await reading;
    QStringList ids;
    for (const OrderListRow* row : matchingRows(rows, statuses, query, true)) ids << row->id;
    auto hydrating = _db.dao<OrderDao>().hydrateIds(ids);
    const auto snapshots = co_await hydrating;
    co_return entitiesOf(snapshots);
}

QCoro::Task<QString> AllSalesRepositoryImpl::getOrderPrefix() { co_return _storage.orderPrefix(); }

Stream<std::vector<OrderEntity>> AllSalesRepositoryImpl::watchOrders(std::function<QStringList()> shownIds) {
    Stream<Snapshots> raw;
    auto refresh = std::make_shared<Refresh>();
    refresh->orders = &_db.dao<OrderDao>();
    refresh->shownIds = std::move(shownIds);
    refresh->out = raw.weakRef();
    Stream<QSet<QString>> changes = refresh->orders->watchChanges();
    raw.setOnFirstListen([refresh, changes] {
        std::weak_ptr<Refresh> weak = refresh;
        refresh->source = changes.listen([weak](const QSet<QString>& tables) {
            auto r = weak.lock();
            if (!r || tables.isEmpty()) return;
            if (r->reading) {
                r->pending = true;
                return;
            }
            startDetached(readUntilCurrent(r), QStringLiteral("AllSalesRepository: refresh"));
        });
    });
    raw.setOnLastCancel([refresh] { refresh->source.cancel(); });
    return raw.map([](const Snapshots& s) { return entitiesOf(s); });
}

Stream<std::vector<ShopEntity>> AllSalesRepositoryImpl::watchShops() {
    return _db.dao<ShopDao>().watchAll().map([](const std::vector<ShopSnapshot>& shops) {
        std::vector<ShopEntity> out;
        for (const auto& s : shops) out.push_back(ShopTableMapper::toEntity(s));
        return out;
    });
}

Stream<std::vector<UserEntity>> AllSalesRepositoryImpl::getUsers() {
    return _db.dao<UserDao>().watchAll().map([](const std::vector<UserSnapshot>& users) {
        std::vector<UserEntity> out;
        for (const auto& u : users) {
            UserEntity e;
            e.id = u.id;
            e.name = (u.firstName.value_or(QString()) + QLatin1Char(' ') + u.lastName.value_or(QString())).trimmed();
            e.firstName = u.firstName;
            e.lastName = u.lastName;
            e.currentCashboxId = u.currentCashboxId.value_or(QString());
            e.currentShopId = u.currentShopId;
            e.companyId = u.companyId;
            e.imageUrl = u.imageUrl;
            out.push_back(std::move(e));
        }
        return out;
    });
}

Stream<std::vector<PaymentTypeEntity>> AllSalesRepositoryImpl::getCompanyPaymentTypes() {
    return _db.dao<CompanyPaymentTypeDao>().watchAll().map([](const std::vector<CompanyPaymentTypeSnapshot>& types) {
        std::vector<PaymentTypeEntity> out;
        for (const auto& t : types) {
            PaymentTypeEntity e;
            e.id = t.id;
            e.companyId = t.companyId;
            e.paymentTypeId = t.paymentType ? t.paymentType->id : std::nullopt;
            e.token = t.token;
            e.name = t.name;
            e.isCashPaymentType = t.isCashPaymentType;
            e.dontShowInMakePayment = t.dontShowInMakePayment;
            out.push_back(std::move(e));
        }
        return out;
    });
}

Stream<PermissionsBySlug> AllSalesRepositoryImpl::getUserPermissions() {
    return _db.dao<UserPermissionsDao>().watch().map(
        [](const UserPermissionsSnapshot& p) { return UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(p); });
}

}  // namespace marvo::sales_history
