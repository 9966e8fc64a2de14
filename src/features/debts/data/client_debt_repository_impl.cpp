/*
 * Turns the debt list's filter into a store query, runs it on the database's worker and maps what
 * comes back to entities. The list and its statistics share one path: searchOf builds the query on
 * the calling thread, and the worker then runs it over the column copy that KeptHolder::of
 * supplies. The list search gives only a count and ids, so whole debts are read in a second step
 * and, unless repayments were asked for, joined to their orders' origins by withSales. The lookups
 * by id skip the search and use the same join.
 */
#include "features/debts/data/client_debt_repository_impl.h"

#include "core/async/clock.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/client_debt_kept_columns.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "features/debts/data/client_debt_mappers.h"
#include "features/debts/domain/debt_figures.h"

// The debt list: its search, statistics and the debts it shows, read from the local store. The
// reference lists and local writes are in client_debt_repository_impl_store.cpp, the back-office
// calls in client_debt_repository_impl_online.cpp.

namespace marvo::debts {

namespace {

// A sum as the debt figures add money: nothing added is the integer 0, else the real sum kept to
// four places.
Num moneySum(qint64 amounts, double total) { return amounts == 0 ? Num(0) : addMoney(Num(0.0), Num(total)); }

ClientDebtStatsEntity statisticsOf(const ClientDebtListFigures& figures) {
    ClientDebtStatsEntity s;
    s.totalDebtAmount = moneySum(figures.debtAmounts, figures.debtTotal);
    s.totalPaidAmount = moneySum(figures.paidAmounts, figures.paidTotal);
    s.totalUniqueClientCount = static_cast<int>(figures.customers);
    s.totalPaidDebts = static_cast<int>(figures.fullyPaid);
    // Every debt not yet repaid, partly repaid ones too: the two counts add up to the debts listed.
    s.notPaidDebtsAmount = static_cast<int>(figures.debts - figures.fullyPaid);
    s.totalOverdueClientsCount = static_cast<int>(figures.overdue);
    s.totalSystemRepaymentAmount = moneySum(figures.systemAmounts, figures.systemTotal);
    s.totalRepaymentAmount = moneySum(figures.namedAmounts, figures.namedTotal);
    for (const auto& type : figures.byType) s.totalRepaymentAmountByType.insert({type.name, moneySum(type.amounts, type.total)});
    return s;
}

// No status and the status "all" both give an empty state, so the query carries no repaid-state
// condition for either.
std::optional<ClientDebtRepaidState> repaidStateOf(const std::optional<ClientDebtStatus>& status) {
    if (!status) return std::nullopt;
    switch (*status) {
    case ClientDebtStatus::notPaid: return ClientDebtRepaidState::notPaid;
    case ClientDebtStatus::partialPaid: return ClientDebtRepaidState::partlyPaid;
    case ClientDebtStatus::fullyPaid: return ClientDebtRepaidState::fullyPaid;
    case ClientDebtStatus::overdue: return ClientDebtRepaidState::overdue;
    case ClientDebtStatus::all: return std::nullopt;
    }
    // Reached only by a value outside the enumerators. With no default branch above, a compiler
    // can warn when a new status is left out of the switch.
    return std::nullopt;
}

// The local day "dd.MM.yyyy" as milliseconds from its start to the next day's; a text that is not
// such a day matches no debt.
ClientDebtSearchFilter::Day repaymentDayOf(const QString& text) {
    const QDate day = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    // Formatting the parsed day back must give the very same text, so a day that was read
    // leniently is turned down as well. The empty Day returned here is still set in the query by
    // searchOf.
    if (!day.isValid() || day.toString(QStringLiteral("dd.MM.yyyy")) != text) return {};
    // For "05.03.2024" this gives "2024-03-05" and the span from local midnight on 5 March to
    // local midnight on 6 March. The end is found by calendar, not by adding 24 hours, because a
    // day on which the clocks change has 23 or 25.
    return {day.toString(Qt::ISODate), day.startOfDay().toMSecsSinceEpoch(), day.addDays(1).startOfDay().toMSecsSinceEpoch()};
}

}  // namespace

// Parts holds references, so the copy in _p owns nothing and the services must outlive the
// repository. The holder is shared because each queued read captures it and may still need it
// after the repository is gone.
ClientDebtRepositoryImpl::ClientDebtRepositoryImpl(Parts parts) : _p(parts), _kept(std::make_shared<KeptHolder>()) {}

ClientDebtKeptColumns* ClientDebtRepositoryImpl::KeptHolder::of(Sql& sql) {
    // The copy is bound to one connection: a first call, or a call on another connection, takes a
    // new one. The holder has no lock, so it may be used only inside the database's read
    // callbacks.
    if (!copy || !copy->readsOn(sql)) {
        // A copy left by repositories gone has its notes taken away before it is taken anew.
        copy.reset();
        // Must follow the reset, as this holder's own reference would otherwise still count as a
        // hold on the old copy.
        ClientDebtKeptColumns::releaseUnheld(sql);
        copy = ClientDebtKeptColumns::of(sql);
    }
    // The raw pointer is valid only while the holder keeps this copy, so callers use it within the
    // same callback and do not store it.
    return copy.get();
}

Stream<QSet<QString>> ClientDebtRepositoryImpl::watchDebtChanges() { return _p.db.dao<ClientDebtDao>().watchChanges(); }

// Runs while the read's lambda is being built, before the worker gets it, so storage, clock and
// filter are not touched from the worker's thread.
ClientDebtSearchFilter ClientDebtRepositoryImpl::searchOf(const ClientDebtsFilterEntity& filter, const std::optional<QDateTime>& start,
                                                           const std::optional<QDateTime>& end) const {
    ClientDebtSearchFilter query;
    query.companyId = _p.storage.companyId();
    // An empty search text, like an empty customer or seller key below, leaves its condition unset
    // instead of searching for an empty value.
    if (filter.search && !filter.search->isEmpty()) query.searchText = filter.search->toLower();
    for (const auto& shop : filter.selectedShops) query.shopIds << shop.key;
    if (filter.selectedClient && !filter.selectedClient->key.isEmpty()) query.customerId = filter.selectedClient->key;
    if (filter.selectedSeller && !filter.selectedSeller->key.isEmpty()) query.createdById = filter.selectedSeller->key;
    if (filter.sumFrom) query.fromAmount = filter.sumFrom->toDouble();
    if (filter.sumTo) query.toAmount = filter.sumTo->toDouble();
    for (const auto& p : filter.selectedPayments) query.companyPaymentTypeIds << p.key;
    if (filter.redumptionDate) query.repaymentDay = repaymentDayOf(*filter.redumptionDate);
    // Both ends or no range; each end counts by its local calendar day, both days included.
    if (start && end)
        query.createdWithinMs = {start->toLocalTime().date().startOfDay().toMSecsSinceEpoch(),
                                 end->toLocalTime().date().addDays(1).startOfDay().toMSecsSinceEpoch()};
    query.state = repaidStateOf(filter.status);
    // One clock reading feeds both the instant and the local day, so the two cannot fall on
    // different sides of midnight.
    const QDateTime now = _p.clock.nowUtc();
    query.nowMs = now.toMSecsSinceEpoch();
    query.today = now.toLocalTime().date().toString(Qt::ISODate);
    return query;
}

QCoro::Task<ClientDebtPage> ClientDebtRepositoryImpl::getClientDebts(ClientDebtsFilterEntity filter,
                                                                     std::optional<QDateTime> start,
                                                                     std::optional<QDateTime> end, int page, int limit,
                                                                     bool withRepayments) {
    try {
        // The worker filters, sorts, counts and pages; the user-interface thread maps the page.
        const int offset = (page < 1 || limit < 1) ? -1 : (page - 1) * limit;
        auto finding = _p.db.read([query = searchOf(filter, start, end), withRepayments, offset, limit, kept = _kept](Sql& sql) {
            ClientDebtKeptColumns* copy = kept->of(sql);
            // With repayments, page and limit are ignored: the search is given offset 0 and limit
            // -1 instead.
            if (withRepayments) return ClientDebtDao::searchPage(sql, query, 0, -1, copy);
            if (offset < 0) return ClientDebtDao::searchPage(sql, query, 0, 0, copy);
            return ClientDebtDao::searchPage(sql, query, offset, limit, copy);
        });
        const ClientDebtSearchPage found = co_await std::move(finding);
        ClientDebtPage out;
        out.maxCount = found.count;
        const QStringList& ids = found.ids;
        // These debts are mapped without an order origin, since this branch does not go through
        // withSales.
        if (withRepayments) {
            auto reading = _p.db.dao<ClientDebtDao>().getWithRepayments(ids);
            const auto debts = co_await reading;
            for (const auto& d : debts) out.debts.push_back(ClientDebtMappers::fromSnapshot(d));
            co_return out;
        }
        // A page without ids still carries the count set above.
        if (ids.isEmpty()) co_return out;
        auto reading = _p.db.dao<ClientDebtDao>().getAll(ids);
        auto debts = co_await reading;
        auto joining = withSales(std::move(debts));
        out.debts = co_await joining;
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("get all debts error"), std::current_exception());
        throw;
    }
}

QCoro::Task<ClientDebtStatsEntity> ClientDebtRepositoryImpl::getClientDebtStats(ClientDebtsFilterEntity filter,
                                                                               std::optional<QDateTime> start,
                                                                               std::optional<QDateTime> end) {
    // Summed on the database's worker; no debt is loaded. The user-interface thread gets the
    // figures only.
    auto counting = _p.db.read([query = searchOf(filter, start, end), kept = _kept](Sql& sql) {
        return ClientDebtDao::listFigures(sql, query, kept->of(sql));
    });
    try {
        const ClientDebtListFigures figures = co_await std::move(counting);
        co_return statisticsOf(figures);
    } catch (...) {
        Log::e(QStringLiteral("debt statistics error"), std::current_exception());
        throw;
    }
}

// Looks up the origins of all orders in one read and gives back exactly one entity per snapshot,
// in the same order. getDebtById relies on that count.
QCoro::Task<std::vector<ClientDebtEntity>> ClientDebtRepositoryImpl::withSales(std::vector<ClientDebtSnapshot> snapshots) {
    if (snapshots.empty()) co_return std::vector<ClientDebtEntity>{};
    QStringList orderIds;
    for (const auto& s : snapshots) orderIds << s.orderId.value_or(QString());
    auto looking = _p.db.dao<OrderDao>().getOriginsOf(orderIds);
    const auto origins = co_await looking;
    QHash<QString, OrderOrigin> byOrder;
    // Origins are keyed by order id because the join below does not depend on the order they
    // arrive in. One without an id is passed over, and a repeated id keeps the last.
    for (const auto& o : origins)
        if (o.orderId) byOrder.insert(*o.orderId, o);
    std::vector<ClientDebtEntity> out;
    out.reserve(snapshots.size());
    for (const auto& s : snapshots) {
        // A debt whose order is not found is still listed, mapped with no origin.
        const auto found = byOrder.constFind(s.orderId.value_or(QString()));
        out.push_back(ClientDebtMappers::fromSnapshot(
            s, found == byOrder.cend() ? std::nullopt : std::optional<OrderOrigin>(*found)));
    }
    co_return out;
}

QCoro::Task<std::vector<ClientDebtEntity>> ClientDebtRepositoryImpl::getDebtsByIds(QStringList ids) {
    if (ids.isEmpty()) co_return std::vector<ClientDebtEntity>{};
    auto reading = _p.db.dao<ClientDebtDao>().getAll(ids);
    auto debts = co_await reading;
    auto joining = withSales(std::move(debts));
    auto joined = co_await joining;
    co_return joined;
}

// An empty result means either that the debt is not stored or that reading it failed; only the log
// tells them apart. getDebtsByIds lets its failures reach the caller.
QCoro::Task<std::optional<ClientDebtEntity>> ClientDebtRepositoryImpl::getDebtById(QString id) {
    try {
        auto reading = _p.db.dao<ClientDebtDao>().find(id);
        auto found = co_await reading;
        if (!found) co_return std::nullopt;
        std::vector<ClientDebtSnapshot> one{std::move(*found)};
        auto joining = withSales(std::move(one));
        auto debts = co_await joining;
        // front() has an element, because one snapshot went in and withSales gives one entity for
        // each.
        co_return debts.front();
    } catch (...) {
        Log::e(QStringLiteral("get debt by id error"), std::current_exception());
        co_return std::nullopt;
    }
}

}  // namespace marvo::debts
