/*
 * Reads the sales history out of the local SQLite database: pages of orders grouped by day, summed
 * figures, the parts of a sheet export and live streams. The page, the figures and the export all
 * turn their SalesQuery into an OrderSearch through searchOf(), so a filter added there reaches
 * all three. Order snapshots become entities through dbOrderToEntity(). The export first fixes the
 * list of matching ids and then reads the orders part by part, while watchOrders() re-reads the
 * shown orders after database changes.
 */
#include "features/sales_history/data/all_sales_repository_impl.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/snapshot_readers.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "features/sales_history/data/sales_workbook.h"
#include "shared/data/order_deliveries_of.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/data/shop_table_mapper.h"

namespace marvo::sales_history {
namespace {

// An empty string counts as not given, so ifGiven() turns an empty filter value into nullopt
// before it reaches the search.
bool given(const std::optional<QString>& text) { return text && !text->isEmpty(); }
std::optional<QString> ifGiven(const std::optional<QString>& text) { return given(text) ? text : std::nullopt; }

// Reads the date from the first ten characters and ignores what follows, such as a time. Shorter
// or unreadable text gives an invalid QDate, not an exception.
QDate day(const QString& text) {
    return text.size() < 10 ? QDate() : QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

// Stricter than day(): the text must be exactly ten characters long, so a date with a time after
// it is refused. It throws std::invalid_argument and names the bound in the message.
QDate bound(const QString& text, const char* which) {
    const QDate d = day(text);
    if (!d.isValid() || text.size() != 10)
        throw std::invalid_argument(std::string("unreadable ") + which + " date: " + text.toStdString());
    return d;
}

using Snapshots = std::vector<OrderSnapshot>;

// One re-read at a time; changes during a read fold into one more read.
struct Refresh {
    // Points to the database's DAO without owning it.
    OrderDao* orders = nullptr;
    // Asked anew before each read, so a read uses the ids shown at that moment.
    std::function<QStringList()> shownIds;
    // Weak, because the stream's own callbacks hold this Refresh; a strong reference would keep
    // the two alive through each other.
    std::optional<Stream<Snapshots>::WeakRef> out;
    Subscription source;
    bool reading = false;
    bool pending = false;
};

// Takes the shared pointer by value, so the state lives in the coroutine's frame across the await,
// even if the stream is dropped meanwhile.
QCoro::Task<> readUntilCurrent(std::shared_ptr<Refresh> r) {
    r->reading = true;
    do {
        // Cleared before the read starts: a change that arrives during the read sets it again and
        // causes another round. Clearing it afterwards would lose that change. Three changes
        // during one read lead to a single further read.
        r->pending = false;
        try {
            auto read = r->orders->hydrateIds(r->shownIds ? r->shownIds() : QStringList{});
            auto found = co_await read;
            if (auto out = r->out->lock()) out->add(found);
        } catch (...) {
            // A failed read is passed to the listeners as an error and does not end the
            // refreshing; the next change reads again.
            if (auto out = r->out->lock()) out->addError(std::current_exception());
        }
        // Without a stream or listeners the loop stops even if a change is pending. The flag left
        // behind does no harm, since the next run clears it first.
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

// Without a status source the search works on a default-constructed snapshot.
OutboundStatusSnapshot AllSalesRepositoryImpl::snapshot() const {
    return _statuses ? _statuses->current() : OutboundStatusSnapshot{};
}

// withTab is true for the list and the export and false for the figures. The figures thus ignore
// the chosen tab and the fiscal filter but obey all the others.
OrderSearch AllSalesRepositoryImpl::searchOf(const SalesQuery& query, bool withTab) const {
    // Called only for the exception on a malformed date; the search below takes the original
    // strings.
    bound(query.startDate, "start");
    bound(query.endDate, "end");
    OrderSearch search;
    search.companyId = _storage.companyId();
    search.search = query.search.value_or(QString());
    // The text is also offered as it would read had a scanner typed it on a Cyrillic layout; empty
    // when there is no such reading.
    search.scannedNumber = latinFromCyrillicLayout(search.search).value_or(QString());
    search.deleted = withTab && query.status == QLatin1String(tabDeleted);
    search.minTotal = query.sumFrom;
    search.maxTotal = query.sumTo;
    // Has three states: true for epos, false for another given type, and unset when no type is
    // given, so that neither kind is asked for.
    if (withTab && query.transactionType) search.fiscalised = *query.transactionType == TransactionType::epos;
    search.userId = ifGiven(query.userId);
    search.shopIds = ifGiven(query.shopIds);
    search.paymentTypeIds = ifGiven(query.paymentTypeIds);
    search.sellerId = ifGiven(query.sellerId);
    search.soldFrom = query.startDate;
    search.soldTo = query.endDate;
    search.deliveries = orderDeliveriesOf(snapshot());
    if (withTab) search.delivery = deliveryFilterOf(query.status);
    return search;
}

// Maps a tab to a delivery state. The deleted tab is not one: searchOf() selects it with its own
// flag, so here it restricts nothing.
OrderDeliveryFilter AllSalesRepositoryImpl::deliveryFilterOf(const std::optional<QString>& tab) {
    if (!tab) return OrderDeliveryFilter::any;
    if (*tab == QLatin1String(tabOffline)) return OrderDeliveryFilter::madeHere;
    if (*tab == QLatin1String(tabSuccess)) return OrderDeliveryFilter::delivered;
    if (*tab == QLatin1String(tabProcess)) return OrderDeliveryFilter::underway;
    if (*tab == QLatin1String(tabFail)) return OrderDeliveryFilter::refused;
    return OrderDeliveryFilter::any;  // "all", "deleted" and any other key
}

QCoro::Task<OrderByDateEntity> AllSalesRepositoryImpl::getOrdersByDate(SalesQuery query) {
    // The count, the page's ids and the page's orders in one job and one read of the database.
    auto reading = _db.read([search = searchOf(query, true), limit = query.limit, page = query.page](Sql& sql) {
        // One transaction keeps the count, the ids and the orders consistent with each other, even
        // if another connection writes meanwhile.
        return sql.readTransaction([&] {
            const OrderListPage found = OrderDao::searchOrderPage(sql, search, limit, page);
            return std::pair(found.count, OrderDao::hydrateIds(sql, found.ids));
        });
    });
    const auto [count, snapshots] = co_await reading;
    OrderByDateEntity out;
    out.count = count;
    for (const OrderSnapshot& s : snapshots) {
        const QDate sold = day(s.displaySoldAt.value_or(QString()));
        // Orders with a missing or unreadable sale date are not dropped; they gather in a group
        // with an empty key.
        const QString key = sold.isValid() ? sold.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        // Groups appear in the order in which their day is first met, and orders keep the page's
        // order inside them. An order joins its day's group even when other days came in between.
        auto group = std::find_if(out.groups.begin(), out.groups.end(), [&](const OrdersDay& g) { return g.day == key; });
        // The iterator returned by insert() must be used, since growing the vector can invalidate
        // the old one.
        if (group == out.groups.end()) group = out.groups.insert(out.groups.end(), OrdersDay{key, {}});
        group->orders.push_back(dbOrderToEntity(s));
    }
    co_return out;
}

// Copies the summed figures into two sets: the overall ones, and the report ones in stats.report,
// which come from separate sums and need not match the first.
SalesStatsEntity AllSalesRepositoryImpl::statsOf(const OrderListFigures& f) {
    SalesStatsEntity stats;
    stats.count = f.count;
    stats.madeHere = f.madeHere;
    // Derived and not summed: with 10 orders, 7 of them made here, 3 were made elsewhere.
    stats.madeElsewhere = f.count - f.madeHere;
    stats.success = f.delivered;
    stats.waiting = f.underway;
    stats.fail = f.refused;
    stats.returnOrderCount = f.returns;
    stats.returnOrderSum = f.returnsTotal;
    stats.exchangeOrderCount = f.exchanges;
    stats.exchangeOrderSum = f.exchangesTotal;
    stats.productCount = f.productsMeasurement;
    stats.serviceCount = f.servicesMeasurement;
    OrdersStatsEntity& r = stats.report;
    r.count = f.reportSales;
    r.totalTransactionsSum = f.reportSalesTotal;
    r.returnOrderCount = f.reportReturns;
    r.returnOrderSum = f.reportReturnsTotal;
    r.exchangeOrderCount = f.reportExchanges;
    r.exchangeOrderSum = f.reportExchangesTotal;
    r.totalProductsMeasurementValue = f.soldMeasurement;
    r.totalReturnedMeasurementValue = f.returnedMeasurement;
    for (const OrderPaymentFigures& p : f.payments) r.paymentTypesStats.push_back({p.name, p.count, p.amount});
    r.creditCount = f.credits;
    r.creditSum = f.creditsTotal;
    return stats;
}

QCoro::Task<SalesStatsEntity> AllSalesRepositoryImpl::getOrdersStats(SalesQuery query) {
    // Summed in SQL on the database's worker: no order is loaded for the figures.
    auto summing = _db.dao<OrderDao>().searchOrderFigures(searchOf(query, false));
    const OrderListFigures figures = co_await summing;
    co_return statsOf(figures);
}

// Passes limit 0 with page 1; the callers take the returned ids as the full list of matches.
QStringList AllSalesRepositoryImpl::sheetOrderIdsOf(Sql& sql, const OrderSearch& search) {
    return OrderDao::searchOrderPage(sql, search, 0, 1).ids;
}

std::vector<OrderEntity> AllSalesRepositoryImpl::sheetOrdersOf(Sql& sql, const QStringList& ids) {
    return entitiesOf(OrderDao::sheetOrders(sql, ids));
}

// Builds all rows in one go inside a single transaction, so the later parts see the same data as
// the id list. Orders are loaded 500 at a time and only their rows are kept: 1200 ids are read as
// 500, 500 and 200.
std::vector<std::vector<XlsxCell>> AllSalesRepositoryImpl::salesSheetRowsOf(Sql& sql, const OrderSearch& search) {
    constexpr qsizetype page = 500;
    return sql.readTransaction([&] {
        const QStringList ids = sheetOrderIdsOf(sql, search);
        std::vector<std::vector<XlsxCell>> rows;
        for (qsizetype first = 0; first < ids.size(); first += page) {
            const std::vector<OrderEntity> orders = sheetOrdersOf(sql, ids.mid(first, page));
            auto part = salesSheetRows(orders, 0, orders.size());
            rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        }
        return rows;
    });
}

namespace {

// The export's parts are read this many side by side, each on a connection of its own, while
// the parts before them are built and written: one connection reads the orders of a long period
// (scattered over the file in the list's order) slower than the pool writes their rows.
constexpr int sheetReaders = 2;
constexpr qsizetype firstSheetPart = 50;

// The state of one export, shared by the reader handed to the caller and the reads in progress.
struct SheetOrderIds {
    MarvoSqliteDatabase* db = nullptr;
    QStringList ids;
    // How many ids have been handed out, which is also the index of the next one.
    qsizetype given = 0;
    qsizetype part = 1;
    // On a database in a file: the parts read on connections of the export's own, on the view
    // the list was read on.
    std::shared_ptr<SnapshotReaders> readers;
    // Null when the export reads on the database's one connection. Declared last, so it is
    // destroyed first, while the ids its callback walks still exist.
    std::unique_ptr<PartsAhead<std::vector<OrderSnapshot>>> ahead;

    // The first part is a short one, so that the first rows reach the file (and the progress
    // shows) soon after the list is read.
    QStringList nextIds() {
        // With 1200 ids and a part size of 500, the calls give 50, 500, 500 and 150 ids, then an
        // empty list. A part size below 50 applies to the first part as well.
        QStringList out = ids.mid(given, given == 0 ? std::min(part, firstSheetPart) : part);
        given += out.size();
        return out;
    }
};

// The part as read: the rows alone. They become entities where the part's sheet rows are built,
// so the reading connection's thread only reads.
SalesSheetPart partOf(std::vector<OrderSnapshot> read) {
    // The closure shares the rows, so copying it does not copy them.
    auto snapshots = std::make_shared<std::vector<OrderSnapshot>>(std::move(read));
    SalesSheetPart part;
    // Taken now, so the size is known without building entities and stays right after the rows are
    // cleared.
    part.count = snapshots->size();
    // Meant to be called once: it clears the rows after the conversion to free their memory, so a
    // second call returns an empty list.
    part.orders = [snapshots] {
        std::vector<OrderEntity> out = entitiesOf(*snapshots);
        snapshots->clear();
        return out;
    };
    return part;
}

// The next part: from the export's own connections, or (a database in memory) on its one
// connection.
QCoro::Task<std::optional<SalesSheetPart>> nextSheetOrders(std::shared_ptr<SheetOrderIds> held) {
    // An empty optional from either branch means that the export has no more parts.
    if (held->ahead) {
        auto reading = held->ahead->next();
        std::optional<std::vector<OrderSnapshot>> read = co_await std::move(reading);
        if (!read) co_return std::nullopt;
        co_return partOf(std::move(*read));
    }
    if (held->given >= held->ids.size()) co_return std::nullopt;
    // nextIds() runs when the lambda is made, before the read. The position has then already moved
    // on, so a call after a failed read continues with the following part and does not repeat the
    // failed one.
    auto body = [ids = held->nextIds()](Sql& sql) { return OrderDao::sheetOrders(sql, ids); };
    auto reading = held->db->read(body);
    co_return partOf(co_await std::move(reading));
}

}  // namespace

QCoro::Task<SalesSheetReader> AllSalesRepositoryImpl::readSalesSheet(SalesQuery query, std::size_t part) {
    auto held = std::make_shared<SheetOrderIds>();
    // The reader returned below keeps using this pointer, so the database must outlive it.
    held->db = &_db;
    // At least 1: with a part size of 0, nextIds() would return nothing and never advance, so the
    // export would either end at once or hand out empty parts forever.
    held->part = qsizetype(std::max<std::size_t>(part, 1));
    if (_db.readsBeside()) held->readers = std::make_shared<SnapshotReaders>(_db.path(), sheetReaders);
    // The list of the matches first (the ids alone), on the first connection: it follows every
    // write posted before it, and none can land between it and the view the parts are read on,
    // begun in the same job.
    auto listing = _db.read([search = searchOf(query, true), readers = held->readers](Sql& sql) {
        QStringList ids = sheetOrderIdsOf(sql, search);
        if (readers) readers->begin();
        return ids;
    });
    held->ids = co_await std::move(listing);
    if (held->readers) {
        using Part = PartsAhead<std::vector<OrderSnapshot>>::Part;
        // The callback takes a plain pointer because held owns the object that stores the
        // callback; a shared pointer here would form a cycle, and neither would be freed.
        held->ahead = std::make_unique<PartsAhead<std::vector<OrderSnapshot>>>(
            held->readers, [parts = held.get()]() -> std::optional<Part> {
                QStringList ids = parts->nextIds();
                // An empty part marks the end of the list.
                if (ids.isEmpty()) return std::nullopt;
                return Part([ids = std::move(ids)](Sql& sql) { return OrderDao::sheetOrders(sql, ids); });
            });
    }
    SalesSheetReader reader;
    // Known before any order is read, so progress can be measured against it from the start.
    reader.total = std::size_t(held->ids.size());
    // This capture keeps the ids and the export's connections alive for as long as the caller
    // keeps the reader.
    reader.next = [held] { return nextSheetOrders(held); };
    co_return reader;
}

QCoro::Task<QString> AllSalesRepositoryImpl::getOrderPrefix() { co_return _storage.orderPrefix(); }

// Emits the orders named by shownIds again after each change of the database. The change source is
// subscribed to only while somebody listens.
Stream<std::vector<OrderEntity>> AllSalesRepositoryImpl::watchOrders(std::function<QStringList()> shownIds) {
    Stream<Snapshots> raw;
    auto refresh = std::make_shared<Refresh>();
    refresh->orders = &_db.dao<OrderDao>();
    refresh->shownIds = std::move(shownIds);
    refresh->out = raw.weakRef();
    Stream<QSet<QString>> changes = refresh->orders->watchChanges();
    raw.setOnFirstListen([refresh, changes] {
        // Weak, because refresh owns the subscription that stores this callback; a strong capture
        // would keep refresh alive through itself.
        std::weak_ptr<Refresh> weak = refresh;
        refresh->source = changes.listen([weak](const QSet<QString>& tables) {
            auto r = weak.lock();
            if (!r || tables.isEmpty()) return;
            // A running read is not joined by a second one; the flag makes it go round once more.
            if (r->reading) {
                r->pending = true;
                return;
            }
            startDetached(readUntilCurrent(r), QStringLiteral("AllSalesRepository: refresh"));
        });
    });
    // Stops new reads from starting. One already under way finishes and then ends its loop, as it
    // finds no listeners.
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
            // Trimming removes the space left over when one of the names is missing: "Ann" with no
            // last name gives "Ann", and two missing names give an empty string.
            e.name = (u.firstName.value_or(QString()) + QLatin1Char(' ') + u.lastName.value_or(QString())).trimmed();
            e.firstName = u.firstName;
            e.lastName = u.lastName;
            // A missing cashbox becomes an empty string here, while the shop id below is passed on
            // as it is.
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
            // Taken from the nested payment type and left unset when there is none; e.id above is
            // the id of the company's own entry.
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
