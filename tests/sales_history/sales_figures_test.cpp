// The sales history's page and statistics, counted and summed in SQL, against the same figures
// worked out the long way on the same real database file: every candidate order read, kept by tab
// and range in C++, and the kept orders loaded whole and counted one by one.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <random>

#include <sqlite3.h>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_dao_search_text.h"
#include "core/database_sqlite/table.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "features/printing/public/orders_report_document.h"
#include "random_sales.h"
#include "sales_support.h"
#include "support/held_connection.h"
#include "shared/data/order_deliveries_of.h"
#include "shared/data/order_snapshot_entity_mapper.h"

namespace marvo::test::sales_figures_test {
namespace {

using namespace marvo::sales_history;

struct TimeZone {
    TimeZone() { qputenv("TZ", "Asia/Tashkent"); }
    ~TimeZone() { qunsetenv("TZ"); }
};

bool refused(OutboundEntityStatus s) {
    return s == OutboundEntityStatus::failed || s == OutboundEntityStatus::blockedByConflict;
}

// Where the order is: where the outbound queue says, for an order it holds; else held by the
// back office when it was made elsewhere (downloaded) or confirmed since, and still waiting to be
// handed to the queue otherwise (notQueued).
OutboundEntityStatus deliveryOf(SalesRig& rig, const OrderListRow& row) {
    const auto queued = rig.statuses.snapshot.of(row.id, OutboundEntityStatus::notQueued, OutboundEntityKind::order);
    if (queued != OutboundEntityStatus::notQueued) return queued;
    return !row.createdOffline || row.serverConfirmedAtMs ? OutboundEntityStatus::synced : OutboundEntityStatus::notQueued;
}

bool inTab(OutboundEntityStatus s, bool madeHere, const std::optional<QString>& tab) {
    if (!tab) return true;
    if (*tab == QLatin1String(tabOffline)) return madeHere;
    if (*tab == QLatin1String(tabSuccess)) return s == OutboundEntityStatus::synced;
    if (*tab == QLatin1String(tabProcess)) return s == OutboundEntityStatus::sending || s == OutboundEntityStatus::blocked;
    if (*tab == QLatin1String(tabFail)) return refused(s);
    return true;
}

QDate dayOf(const std::optional<QString>& text) {
    const QString t = text.value_or(QString());
    return t.size() < 10 ? QDate() : QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
}

struct Kept {
    QStringList ids;
    std::vector<OrderListRow> rows;
};

// The orders the query keeps, worked out in C++ over every candidate row of the store's search.
Kept keptTheLongWay(SalesRig& rig, const SalesQuery& query, bool withTab) {
    OrderSearch search;
    search.companyId = QStringLiteral("C1");
    search.search = query.search.value_or(QString());
    search.scannedNumber = latinFromCyrillicLayout(search.search).value_or(QString());
    search.deleted = withTab && query.status == QLatin1String(tabDeleted);
    search.minTotal = query.sumFrom;
    search.maxTotal = query.sumTo;
    if (withTab && query.transactionType) search.fiscalised = *query.transactionType == TransactionType::epos;
    search.userId = query.userId;
    search.shopIds = query.shopIds;
    search.paymentTypeIds = query.paymentTypeIds;
    search.sellerId = query.sellerId;
    const QDate start = QDate::fromString(query.startDate, QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(query.endDate, QStringLiteral("yyyy-MM-dd"));
    Kept kept;
    for (const OrderListRow& row : runSync(rig.orders.searchOrderList(search))) {
        const auto state = deliveryOf(rig, row);
        if (!inTab(state, row.createdOffline, withTab ? query.status : std::nullopt)) continue;
        const QDate sold = dayOf(row.displaySoldAt);
        if (!refused(state) && (!sold.isValid() || sold < start || sold > end)) continue;
        kept.ids << row.id;
        kept.rows.push_back(row);
    }
    return kept;
}

SalesStatsEntity statsTheLongWay(SalesRig& rig, const SalesQuery& query) {
    const Kept kept = keptTheLongWay(rig, query, false);
    SalesStatsEntity stats;
    stats.count = kept.ids.size();
    for (const OrderListRow& row : kept.rows) {
        const auto state = deliveryOf(rig, row);
        if (refused(state)) ++stats.fail;
        if (state == OutboundEntityStatus::synced) ++stats.success;
        if (row.createdOffline) ++stats.madeHere;
        const QString type = row.orderType.value_or(QString());
        if (type == QLatin1String("RETURN")) {
            ++stats.returnOrderCount;
            stats.returnOrderSum += std::abs(row.totalPrice.value_or(0));
        } else if (type == QLatin1String("EXCHANGE")) {
            ++stats.exchangeOrderCount;
            stats.exchangeOrderSum += row.totalPrice.value_or(0);
        }
        stats.productCount += row.totalProductsMeasurementValue.value_or(0);
        stats.serviceCount += row.totalServicesMeasurementValue.value_or(0);
    }
    stats.madeElsewhere = stats.count - stats.madeHere;
    stats.waiting = stats.count - stats.success - stats.fail;
    std::vector<OrderEntity> orders;
    for (const auto& s : runSync(rig.orders.hydrateIds(kept.ids))) orders.push_back(dbOrderToEntity(s));
    stats.report = ordersStatsOf(orders);
    return stats;
}

void expectSameStats(const SalesStatsEntity& sql, const SalesStatsEntity& loaded) {
    EXPECT_EQ(sql.count, loaded.count);
    EXPECT_EQ(sql.fail, loaded.fail);
    EXPECT_EQ(sql.success, loaded.success);
    EXPECT_EQ(sql.madeHere, loaded.madeHere);
    EXPECT_EQ(sql.madeElsewhere, loaded.madeElsewhere);
    EXPECT_EQ(sql.waiting, loaded.waiting);
    EXPECT_EQ(sql.productCount, loaded.productCount);
    EXPECT_EQ(sql.serviceCount, loaded.serviceCount);
    EXPECT_EQ(sql.returnOrderCount, loaded.returnOrderCount);
    EXPECT_EQ(sql.returnOrderSum, loaded.returnOrderSum);
    EXPECT_EQ(sql.exchangeOrderCount, loaded.exchangeOrderCount);
    EXPECT_EQ(sql.exchangeOrderSum, loaded.exchangeOrderSum);
    const OrdersStatsEntity& a = sql.report;
    const OrdersStatsEntity& b = loaded.report;
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.totalTransactionsSum, b.totalTransactionsSum);
    EXPECT_EQ(a.returnOrderCount, b.returnOrderCount);
    EXPECT_EQ(a.returnOrderSum, b.returnOrderSum);
    EXPECT_EQ(a.exchangeOrderCount, b.exchangeOrderCount);
    EXPECT_EQ(a.exchangeOrderSum, b.exchangeOrderSum);
    EXPECT_EQ(a.totalProductsMeasurementValue, b.totalProductsMeasurementValue);
    EXPECT_EQ(a.totalReturnedMeasurementValue, b.totalReturnedMeasurementValue);
    EXPECT_EQ(a.creditCount, b.creditCount);
    EXPECT_EQ(a.creditSum, b.creditSum);
    ASSERT_EQ(a.paymentTypesStats.size(), b.paymentTypesStats.size());
    for (std::size_t i = 0; i < a.paymentTypesStats.size(); ++i) {
        SCOPED_TRACE(b.paymentTypesStats[i].name.toStdString());
        EXPECT_EQ(a.paymentTypesStats[i].name, b.paymentTypesStats[i].name);
        EXPECT_EQ(a.paymentTypesStats[i].count, b.paymentTypesStats[i].count);
        EXPECT_EQ(a.paymentTypesStats[i].amount, b.paymentTypesStats[i].amount);
    }
}

// February's sales and their neighbours in every shape the figures tell apart. Amounts are sums
// of halves and quarters, so that any order of adding gives the same number.
void storeTheMonth(SalesRig& rig) {
    const auto status = [&](const char* id, OutboundEntityStatus s) {
        rig.statuses.snapshot.set(OutboundEntityKind::order, q(id), s);
    };
    // The newest order pays in cash first, then by card (with change): cash is listed first.
    auto split = soldOrder(q("S20"), q("AB-20"), q("2026-02-20 18:00:00"));
    split.orderDetail->totalPrice = 30.5;
    split = paidWith(paidWith(split, q("CASH"), q("Cash"), 12.5), q("CARD"), q("Card"), 20, 2);
    rig.store(lineSold(split, 2.5, 0));
    auto cash = paidWith(soldOrder(q("S10"), q("AB-10"), q("2026-02-10 10:00:00")), q("CASH"), q("Cash"), 30);
    rig.store(cash);
    status("S10", OutboundEntityStatus::sending);
    auto twice = soldOrder(q("S11"), q("AB-11"), q("2026-02-11 09:30:00"));
    twice = paidWith(paidWith(twice, q("CASH"), q("Cash"), 10.25), q("UZC"), q("Uzcard"), 19.75);
    twice.createdOffline = true;
    twice.serverConfirmedAtMs = 1'770'000'000'000;
    twice.orderDetail->orderItems->front().sellers = std::vector<OrderSellersRecord>{{q("SL1"), q("U7"), std::nullopt}};
    rig.store(twice);
    auto back = soldOrder(q("R12"), q("AB-12"), q("2026-02-12 12:00:00"));
    back.orderType = q("RETURN");
    back.orderDetail->totalPrice = -10.5;
    rig.store(lineSold(paidWith(back, q("CASH"), q("Cash"), 10.5), 1, 1));
    status("R12", OutboundEntityStatus::blocked);
    auto exchange = soldOrder(q("E13"), q("AB-13"), q("2026-02-13 13:00:00"));
    exchange.orderType = q("EXCHANGE");
    exchange.orderDetail->totalPrice = -4.5;
    exchange.orderDetail->shopId = q("S2");
    exchange.orderDetail->userId = q("U2");
    rig.store(lineSold(paidWith(exchange, q("UZC"), q("Uzcard"), 5, 0.5), 2, 0.5));
    status("E13", OutboundEntityStatus::synced);
    auto nameless = soldOrder(q("N14"), q("AB-14"), q("2026-02-14 14:00:00"));
    OrderPaymentRecord untyped;
    untyped.id = q("N14-P");
    untyped.paidAmount = 30;
    nameless.orderDetail->orderPayments = std::vector<OrderPaymentRecord>{untyped};
    nameless.orderDetail->totalServicesMeasurementValue = 1.5;
    rig.store(nameless);
    auto gone = paidWith(soldOrder(q("X15"), q("AB-15"), q("2026-02-15 15:00:00")), q("CASH"), q("Cash"), 30);
    gone.deleted = true;
    rig.store(gone);
    auto bare = soldOrder(q("B16"), q("AB-16"), q("2026-02-16 16:00:00"));
    bare.orderDetail.reset();  // no detail stored: a sale of nothing
    rig.store(bare);
    rig.store(paidWith(soldOrder(q("F01"), q("AB-01"), q("2026-01-05 10:00:00")), q("CARD"), q("Card"), 30));
    status("F01", OutboundEntityStatus::failed);
    rig.store(paidWith(soldOrder(q("C00"), q("AB-00"), q("")), q("CASH"), q("Cash"), 30));
    status("C00", OutboundEntityStatus::blockedByConflict);
    rig.store(paidWith(soldOrder(q("M03"), q("AB-03"), q("2026-03-01 00:00:00")), q("CASH"), q("Cash"), 30));
    rig.store(paidWith(soldOrder(q("U17"), q("AB-17"), q("17/02/2026")), q("CASH"), q("Cash"), 30));
    auto notQueued = soldOrder(q("Q18"), q("AB-18"), q("2026-02-18 08:00:00"));
    notQueued.createdOffline = true;
    notQueued.serverConfirmedAtMs = 1'770'000'000'000;
    rig.store(paidWith(notQueued, q("CARD"), q("Card"), 30));
    status("Q18", OutboundEntityStatus::notQueued);
}

struct Filter {
    const char* name;
    std::function<void(SalesQuery&)> change;
};

const Filter filters[] = {
    {"the month", [](SalesQuery&) {}},
    {"a text", [](SalesQuery& x) { x.search = q("ab-1"); }},
    {"a text on the Cyrillic layout", [](SalesQuery& x) { x.search = q("ФИ-2"); }},
    {"a customer's name", [](SalesQuery& x) { x.search = q("VALI"); }},
    {"a cashier's name", [](SalesQuery& x) { x.search = q("dilno"); }},
    {"two characters", [](SalesQuery& x) { x.search = q("-1"); }},
    {"cash", [](SalesQuery& x) { x.paymentTypeIds = q("CASH"); }},
    {"card or uzcard", [](SalesQuery& x) { x.paymentTypeIds = q("CARD,UZC"); }},
    {"a seller", [](SalesQuery& x) { x.sellerId = q("U7"); }},
    {"a shop", [](SalesQuery& x) { x.shopIds = q("S2"); }},
    {"two shops", [](SalesQuery& x) { x.shopIds = q("S1,S2"); }},
    {"a cashier", [](SalesQuery& x) { x.userId = q("U2"); }},
    {"totals from 10 to 30", [](SalesQuery& x) {
         x.sumFrom = 10;
         x.sumTo = 30;
     }},
    {"one day", [](SalesQuery& x) { x.startDate = x.endDate = q("2026-02-11"); }},
    {"the quarter", [](SalesQuery& x) {
         x.startDate = q("2026-01-01");
         x.endDate = q("2026-03-31");
     }},
    {"a year with no sales", [](SalesQuery& x) {
         x.startDate = q("2027-01-01");
         x.endDate = q("2027-12-31");
     }},
};


// The orders whose line and payment sums in the search's copy of the rows are not those of their
// own lines and payments.
QStringList ordersWhoseCopiedSumsDiffer(SalesRig& rig) {
    return runSync(rig.f.t.db->read([](Sql& sql) {
        using Sums = std::map<QString, std::pair<qint64, double>>;
        std::map<QString, Sums> paid;
        Query p = sql.query(q("select p.order_id, coalesce(t.name, ''), abs(coalesce(p.paid_amount, 0)) - "
                              "abs(coalesce(p.returned_amount, 0)) from order_payments p left join "
                              "order_payment_company_payment_types t on t.order_id = p.order_id and t.payment_id = p.payment_id"));
        while (p.next()) {
            auto& sums = paid[readColumn<QString>(p, 0, "order_id")][readColumn<QString>(p, 1, "name")];
            ++sums.first;
            sums.second += readColumn<double>(p, 2, "amount");
        }
        QStringList differ;
        Query r = sql.query(q("select r.id, r.line_sold is (select total(measurement_value) from order_items i where "
                              "i.order_id = r.id) and r.line_returned is (select total(returned_measurement_value) from "
                              "order_items i where i.order_id = r.id), r.payment_sums from order_search_rows r"));
        while (r.next()) {
            const QString id = readColumn<QString>(r, 0, "id");
            Sums kept;
            const QByteArray packed = readColumn<std::optional<QString>>(r, 2, "payment_sums").value_or(QString()).toUtf8();
            for (order_search_text::PaymentSumsReader sums(packed); sums.next();)
                kept[order_search_text::PaymentSumsReader::nameOf(sums.name())] = {sums.payments(), sums.amount()};
            if (!readColumn<bool>(r, 1, "lines") || kept != paid[id]) differ << id;
        }
        return differ;
    }));
}

// The first statistics read makes the kept figures and the text index; the list reads use them
// from then on.
void keepTheSearchTables(SalesRig& rig) { (void)runSync(rig.repository.getOrdersStats(SalesRig::february())); }

QCoro::Task<> answerInto(QCoro::Task<SalesStatsEntity> asked, std::optional<SalesStatsEntity>& answer) {
    answer = co_await std::move(asked);
}

}  // namespace

// The figures kept per sale day answer a range of days with no other filter, and the sums kept
// per order any other search. After every kind of write (new, written again, edited, deleted
// softly and for good, a page from the back office, a row or a line changed by hand) the
// statistics equal the orders loaded whole: read before the changed days are kept again (those
// days summed from their orders, the rest kept) and after (all kept), and the list counts the
// same orders.
TEST(SalesFigures, daysKeptThroughEveryKindOfWriteSumAsTheOrdersLoadedWhole) {
    TimeZone zone;
    SalesRig rig;
    RandomSales sales{rig};
    for (int n = 0; n < 40; ++n) sales.newOrder();
    const SalesQuery month = SalesRig::february();
    SalesQuery oneWeek = month;
    oneWeek.startDate = q("2026-02-08");
    oneWeek.endDate = q("2026-02-14");
    // Not a bare range: summed order by order, from each order's kept sums.
    SalesQuery searched = month;
    searched.search = q("ab-");
    searched.paymentTypeIds = q("CASH,UZC");
    const auto searchOf = [&](const SalesQuery& query) {
        OrderSearch search;
        search.companyId = q("C1");
        search.search = query.search.value_or(QString());
        search.paymentTypeIds = query.paymentTypeIds;
        search.soldFrom = query.startDate;
        search.soldTo = query.endDate;
        search.deliveries = orderDeliveriesOf(rig.statuses.snapshot);
        return search;
    };
    const auto rowsOf = [&](const char* select) {
        return runSync(rig.f.t.db->read([text = q(select)](Sql& sql) { return std::get<qint64>(*sql.scalar(text)); }));
    };
    // Typed texts: through the trigram index from three characters on (order numbers, customer
    // and cashier names, the Cyrillic layout's order number, "%", "_" and a quote as themselves),
    // shorter ones looked for in every order.
    const char* const texts[] = {"ab-", "AB-1", "фио", "ФИ-Щ1", "50%", "a_b", "\"hi\"", "zq-o", "ab", "%", "bobur ab-"};
    // Payment-type and seller filters beside a text, which the text index narrows, and without.
    const Filter narrowing[] = {
        {"cash", [](SalesQuery& x) { x.paymentTypeIds = q("CASH"); }},
        {"card or humo", [](SalesQuery& x) { x.paymentTypeIds = q("CARD,HUMO"); }},
        {"a seller", [](SalesQuery& x) { x.sellerId = q("U7"); }},
        {"a seller whose id holds the separator", [](SalesQuery& x) { x.sellerId = q("U8\x1fU7"); }},
        {"a seller whose id holds the escape", [](SalesQuery& x) { x.sellerId = q("U7\x1e"); }},
        {"uzcard and a seller", [](SalesQuery& x) {
             x.paymentTypeIds = q("UZC");
             x.sellerId = q("U8");
         }},
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (int n = 0; n < 6; ++n) sales.write();
        for (const SalesQuery& query : {month, oneWeek, searched}) {
            SCOPED_TRACE(query.startDate.toStdString());
            const SalesStatsEntity expected = statsTheLongWay(rig, query);
            const OrderSearch search = searchOf(query);
            const auto beforeKeeping = runSync(
                rig.f.t.db->read([search](Sql& sql) { return OrderDao::searchOrderFigures(sql, search); }));
            expectSameStats(AllSalesRepositoryImpl::statsOf(beforeKeeping), expected);
            expectSameStats(runSync(rig.repository.getOrdersStats(query)), expected);
            // That read kept the range's days anew: the next read of them is of kept rows alone.
            EXPECT_EQ(rowsOf("select count(*) from order_days_changed where sale_day like '2026-02-%'"), 0);
            SalesQuery all = query;
            all.status = q(tabAll);
            qint64 count = -1;
            (void)rig.listed(all, &count);
            EXPECT_EQ(count, keptTheLongWay(rig, all, true).ids.size());
        }
        EXPECT_GT(rowsOf("select count(*) from order_day_figures"), 0);
        for (const char* typed : texts) {
            SCOPED_TRACE(typed);
            SalesQuery query = month;
            query.search = q(typed);
            expectSameStats(runSync(rig.repository.getOrdersStats(query)), statsTheLongWay(rig, query));
            query.status = q(tabAll);
            qint64 count = -1;
            EXPECT_EQ(rig.listed(query, &count), keptTheLongWay(rig, query, true).ids);
            EXPECT_EQ(count, keptTheLongWay(rig, query, true).ids.size());
        }
        for (const Filter& filter : narrowing) {
            for (const char* typed : {"ab-", "ab"}) {
                SCOPED_TRACE(testing::Message() << filter.name << ", " << typed);
                SalesQuery query = month;
                query.search = q(typed);
                filter.change(query);
                expectSameStats(runSync(rig.repository.getOrdersStats(query)), statsTheLongWay(rig, query));
                query.status = q(tabAll);
                qint64 count = -1;
                EXPECT_EQ(rig.listed(query, &count), keptTheLongWay(rig, query, true).ids);
                EXPECT_EQ(count, keptTheLongWay(rig, query, true).ids.size());
            }
        }
        // The text index holds every order's names as stored, and nothing else.
        EXPECT_EQ(rowsOf("select count(*) from orders o left join order_search_text s on s.rowid = o.rowid where s.rowid is "
                         "null or s.order_number_lower is not o.order_number_lower or s.customer_name_lower is not "
                         "o.customer_name_lower or s.user_name_lower is not o.user_name_lower"),
                  0);
        EXPECT_EQ(rowsOf("select count(*) from order_search_text where rowid not in (select rowid from orders)"), 0);
        // The search's copy of the rows holds each order's columns as stored, and nothing else.
        QString differs = q("r.rowid is null or r.sale_day is not ") +
                          QString::fromLatin1(orderSaleDaySql).replace(q("display_sold_at"), q("o.display_sold_at")) +
                          q(" or r.detail_order_id is not nullif(o.detail_order_id is not null, 0) or "
                            "(r.epos_qr_code_url = '1') is not (o.epos_qr_code_url <> '')");
        for (const char* column : {"id", "company_id", "display_sold_at", "order_number_lower", "customer_name_lower",
                                   "user_name_lower", "future_time", "is_paid", "park_status", "order_type", "deleted",
                                   "total_price", "user_id", "has_epos_info", "shop_id", "created_offline",
                                   "server_confirmed_at_ms", "total_products_measurement_value",
                                   "total_services_measurement_value"})
            differs += QStringLiteral(" or r.%1 is not o.%1").arg(QLatin1String(column));
        EXPECT_EQ(runSync(rig.f.t.db->read([differs](Sql& sql) {
                      return std::get<qint64>(*sql.scalar(
                          q("select count(*) from orders o left join order_search_rows r on r.rowid = o.rowid where ") + differs));
                  })),
                  0);
        EXPECT_EQ(rowsOf("select count(*) from order_search_rows where rowid not in (select rowid from orders)"), 0);
        EXPECT_EQ(ordersWhoseCopiedSumsDiffer(rig), QStringList());
        runSync(rig.f.t.db->write(TableNames("order_search_text"), [](Sql& sql) {
            sql.exec(q("insert into order_search_text (order_search_text) values ('integrity-check')"));
        }));
    }
}

// A search narrowed by the text index reads each candidate's payment types, sellers, line sums and
// payment sums from the search's copy of the rows: every write by hand to them, or to the order's
// own row, keeps them, and the filters list, count and sum what the orders' own rows say.
TEST(SalesFigures, theFiltersOfATextFollowPaymentsAndSellersWrittenByHand) {
    TimeZone zone;
    SalesRig rig;
    const auto withSellers = [](OrderSnapshot o, std::vector<const char*> ids) {
        std::vector<OrderSellersRecord> sellers;
        for (const char* id : ids) sellers.push_back({QStringLiteral("SL-") + q(id), q(id), std::nullopt});
        o.orderDetail->orderItems->front().sellers = sellers;
        return o;
    };
    rig.store(withSellers(paidWith(soldOrder(q("H1"), q("HX-1"), q("2026-02-10 10:00:00")), q("CASH"), q("Cash"), 10), {"U7", "U8"}));
    rig.store(withSellers(paidWith(paidWith(soldOrder(q("H2"), q("HX-2"), q("2026-02-11 10:00:00")), q("CARD"), q("Card"), 5),
                                   q("CASH"), q("Cash"), 5),
                          {"U8\x1fU7"}));
    rig.store(withSellers(paidWith(soldOrder(q("H3"), q("HX-3"), q("2026-02-12 10:00:00")), q("UZC"), q("Uzcard"), 10), {"U8", "U7"}));
    rig.store(paidWith(soldOrder(q("H4"), q("HX-4"), q("2026-02-13 10:00:00")), q("CASH"), q("Cash"), 10));
    keepTheSearchTables(rig);
    struct Write {
        const char* name;
        const char* sql;
    };
    const Write writes[] = {
        {"as stored", "select 1"},
        {"a payment's type changed in place", "update order_payments set company_payment_type_id = 'HUMO' where order_id = 'H1'"},
        {"a payment added", "insert into order_payments (order_id, payment_id, company_payment_type_id, paid_amount) "
                            "values ('H4', 'by-hand', 'UZC', 5)"},
        {"a payment removed", "delete from order_payments where order_id = 'H2' and company_payment_type_id = 'CASH'"},
        {"a line's first seller removed", "delete from order_item_sellers where rowid = (select min(rowid) from "
                                          "order_item_sellers where order_id = 'H1')"},
        {"a seller changed in place", "update order_item_sellers set seller_id = 'U9' where order_id = 'H2'"},
        {"the first seller written again after the other", "insert or replace into order_item_sellers select * from "
                                                           "order_item_sellers where rowid = (select min(rowid) from "
                                                           "order_item_sellers where order_id = 'H3')"},
        {"a seller added to a line with none", "insert into order_item_sellers (order_id, item_id, seller_id) select "
                                               "order_id, item_id, 'U7' from order_items where order_id = 'H4'"},
        {"an order's row replaced by a copy of itself", "insert or replace into orders select * from orders where id = 'H3'"},
        {"a payment type renamed", "update order_payment_company_payment_types set name = 'Humo' where order_id = 'H1'"},
        {"a payment's amount changed", "update order_payments set paid_amount = paid_amount + 2.5 where order_id = 'H4'"},
        {"a payment's type row removed", "delete from order_payment_company_payment_types where order_id = 'H3'"},
        {"a line's measures changed", "update order_items set measurement_value = measurement_value + 1.5, "
                                      "returned_measurement_value = 0.5 where order_id = 'H2'"},
        {"an order's lines removed", "delete from order_items where order_id = 'H3'"},
        {"an order made a return in place", "update orders set order_type = 'RETURN', total_price = -total_price where id = 'H2'"},
        {"an order moved to another shop alone", "update orders set shop_id = 'S9' where id = 'H4'"},
        {"an order's number changed alone", "update orders set order_number_lower = 'zz-1' where id = 'H1'"},
    };
    const Filter filters[] = {
        {"cash", [](SalesQuery& x) { x.paymentTypeIds = q("CASH"); }},
        {"card", [](SalesQuery& x) { x.paymentTypeIds = q("CARD"); }},
        {"uzcard or humo", [](SalesQuery& x) { x.paymentTypeIds = q("UZC,HUMO"); }},
        {"seller U7", [](SalesQuery& x) { x.sellerId = q("U7"); }},
        {"seller U8", [](SalesQuery& x) { x.sellerId = q("U8"); }},
        {"seller U9", [](SalesQuery& x) { x.sellerId = q("U9"); }},
        {"a seller whose id holds the separator", [](SalesQuery& x) { x.sellerId = q("U8\x1fU7"); }},
        {"shop S9", [](SalesQuery& x) { x.shopIds = q("S9"); }},
    };
    for (const Write& write : writes) {
        runSync(rig.f.t.db->write(TableNames("orders", "order_payments", "order_item_sellers", "order_items",
                                             "order_payment_company_payment_types"),
                                  [text = q(write.sql)](Sql& sql) { sql.exec(text); }));
        for (const Filter& filter : filters) {
            SCOPED_TRACE(testing::Message() << write.name << ", " << filter.name);
            SalesQuery query = SalesRig::february();
            query.search = q("hx-");
            filter.change(query);
            expectSameStats(runSync(rig.repository.getOrdersStats(query)), statsTheLongWay(rig, query));
            query.status = q(tabAll);
            qint64 count = -1;
            EXPECT_EQ(rig.listed(query, &count), keptTheLongWay(rig, query, true).ids);
            EXPECT_EQ(count, keptTheLongWay(rig, query, true).ids.size());
        }
    }
}

// A store whose copy of the rows was made before it kept payment types and sellers (no such
// columns, no triggers on payments and sellers) gets it made anew by the next statistics read,
// and a text with a seller filter lists the seller's order.
TEST(SalesFigures, aCopyOfTheRowsWithoutPaymentsAndSellersIsMadeAnew) {
    TimeZone zone;
    SalesRig rig;
    auto sold = paidWith(soldOrder(q("K1"), q("KQ-1"), q("2026-02-10 10:00:00")), q("CASH"), q("Cash"), 10);
    sold.orderDetail->orderItems->front().sellers = std::vector<OrderSellersRecord>{{q("SL1"), q("U7"), std::nullopt}};
    rig.store(sold);
    keepTheSearchTables(rig);
    runSync(rig.f.t.db->write(TableNames("orders"), [](Sql& sql) {
        for (const char* table : {"payments", "sellers"})
            for (const char* event : {"insert", "update", "delete"})
                sql.exec(QStringLiteral("drop trigger order_search_%1_after_%2").arg(QLatin1String(table), QLatin1String(event)));
        sql.exec(q("alter table order_search_rows drop column payment_type_ids"));
        sql.exec(q("alter table order_search_rows drop column seller_ids"));
    }));
    SalesQuery searched = SalesRig::february();
    searched.search = q("kq-1");
    searched.sellerId = q("U7");
    searched.paymentTypeIds = q("CASH");
    EXPECT_EQ(runSync(rig.repository.getOrdersStats(searched)).count, 1);
    searched.status = q(tabAll);
    EXPECT_EQ(rig.listed(searched), QStringList{q("K1")});
}

// A store whose copy of the rows was made before it kept the line and payment sums (no such
// columns, no triggers on lines and payment types) gets it made anew by the next statistics read,
// and a text's statistics hold the order's lines and payments.
TEST(SalesFigures, aCopyOfTheRowsWithoutTheSumsIsMadeAnew) {
    TimeZone zone;
    SalesRig rig;
    rig.store(lineSold(paidWith(soldOrder(q("K1"), q("KQ-1"), q("2026-02-10 10:00:00")), q("CASH"), q("Cash"), 10), 2.5, 0.5));
    keepTheSearchTables(rig);
    runSync(rig.f.t.db->write(TableNames("orders"), [](Sql& sql) {
        for (const char* table : {"items", "payment_types"})
            for (const char* event : {"insert", "update", "delete"})
                sql.exec(QStringLiteral("drop trigger order_search_%1_after_%2").arg(QLatin1String(table), QLatin1String(event)));
        for (const char* column : {"line_sold", "line_returned", "payment_sums"})
            sql.exec(QStringLiteral("alter table order_search_rows drop column %1").arg(QLatin1String(column)));
    }));
    SalesQuery searched = SalesRig::february();
    searched.search = q("kq-1");
    const SalesStatsEntity stats = runSync(rig.repository.getOrdersStats(searched));
    expectSameStats(stats, statsTheLongWay(rig, searched));
    EXPECT_EQ(stats.report.totalProductsMeasurementValue, 2.5);
    ASSERT_EQ(stats.report.paymentTypesStats.size(), 1u);
    EXPECT_EQ(stats.report.paymentTypesStats[0].amount, 10);
}

// A store whose copy of the rows was made before the copy had its index of sale days gets that
// index alone, by the next statistics read: the copy is not made anew (a row changed by hand past
// the triggers stays as it is), and a short text over one day finds its orders through it.
TEST(SalesFigures, aCopyOfTheRowsWithoutItsIndexOfDaysGetsItAlone) {
    TimeZone zone;
    SalesRig rig;
    rig.store(paidWith(soldOrder(q("K1"), q("KQ-1"), q("2026-02-10 10:00:00")), q("CASH"), q("Cash"), 10));
    rig.store(paidWith(soldOrder(q("K2"), q("KQ-2"), q("2026-02-11 10:00:00")), q("CASH"), q("Cash"), 10));
    keepTheSearchTables(rig);
    const auto objects = [&](const char* sql) {
        return runSync(rig.f.t.db->read([sql](Sql& s) { return std::get<qint64>(*s.scalar(q(sql))); }));
    };
    runSync(rig.f.t.db->write(TableNames("orders"), [](Sql& sql) {
        sql.exec(q("drop index order_search_rows_day"));
        sql.exec(q("update order_search_rows set created_offline = 7 where id = 'K1'"));
    }));
    SalesQuery day = SalesRig::february();
    day.startDate = day.endDate = q("2026-02-11");
    day.search = q("kq");
    expectSameStats(runSync(rig.repository.getOrdersStats(day)), statsTheLongWay(rig, day));
    EXPECT_EQ(objects("select count(*) from sqlite_master where name = 'order_search_rows_day'"), 1);
    EXPECT_EQ(objects("select count(*) from order_search_rows where created_offline = 7"), 1);
    day.status = q(tabAll);
    EXPECT_EQ(rig.listed(day), QStringList{q("K2")});
}

// A store whose text index was made with the former triggers, which took an order's entry out
// before its insert, gets the index and its copy of the orders made anew by the next statistics
// read: an insert over the stored id that is then ignored no longer loses the order's entry.
TEST(SalesFigures, aTextIndexMadeTheFormerWayIsMadeAnewAndKeepsAnIgnoredInsertsOrder) {
    TimeZone zone;
    SalesRig rig;
    rig.store(paidWith(soldOrder(q("K1"), q("KQ-1"), q("2026-02-10 10:00:00")), q("CASH"), q("Cash"), 10));
    SalesQuery searched = SalesRig::february();
    searched.search = q("kq-1");
    searched.status = q(tabAll);
    ASSERT_EQ(runSync(rig.repository.getOrdersStats(searched)).count, 1);
    const auto write = [&](const char* text) {
        runSync(rig.f.t.db->write(TableNames("orders"), [text = q(text)](Sql& sql) { sql.execScript(text); }));
    };
    write("create trigger order_search_text_before_insert before insert on orders begin delete from order_search_text "
          "where rowid = (select rowid from orders where id = NEW.id); end;");
    ASSERT_EQ(runSync(rig.repository.getOrdersStats(searched)).count, 1);
    write("insert or ignore into orders select * from orders where id = 'K1';");
    EXPECT_EQ(rig.listed(searched), QStringList{q("K1")});
    EXPECT_EQ(runSync(rig.repository.getOrdersStats(searched)).count, 1);
}

// An order stored again whole replaces its row: the day it leaves is no longer counted, also when
// no line or payment of it was there to tell (a row replaced fires no delete trigger).
TEST(SalesFigures, anOrderWithoutDetailStoredAgainOnAnotherDayLeavesItsKeptDay) {
    TimeZone zone;
    SalesRig rig;
    auto bare = soldOrder(q("B1"), q("AB-1"), q("2026-02-10 10:00:00"));
    bare.orderDetail.reset();
    rig.store(bare);
    SalesQuery tenth = SalesRig::february();
    tenth.startDate = tenth.endDate = q("2026-02-10");
    ASSERT_EQ(runSync(rig.repository.getOrdersStats(tenth)).count, 1);
    bare.displaySoldAt = q("2026-02-12 10:00:00");
    rig.store(bare);
    EXPECT_EQ(runSync(rig.repository.getOrdersStats(tenth)).count, 0);
    EXPECT_EQ(runSync(rig.repository.getOrdersStats(SalesRig::february())).count, 1);
}

// Payment names go in the order of their first use down the list: orders of the same sale time by
// id (whatever order they were stored in), an order without a sale time last. The same through
// the range's orders, through the text index and from the kept day figures.
TEST(SalesFigures, aNameFirstUsedAtTheSameSaleTimeGoesByTheLesserOrderId) {
    TimeZone zone;
    SalesRig rig;
    // T2 pays by Click, then Humo; T1 by Humo alone: Humo is first used on T1, ahead of T2.
    rig.store(paidWith(paidWith(soldOrder(q("T2"), q("TT-2"), q("2026-02-10 10:00:00")), q("CLICK"), q("Click"), 10),
                       q("HUMO"), q("Humo"), 5));
    rig.store(paidWith(soldOrder(q("T1"), q("TT-1"), q("2026-02-10 10:00:00")), q("HUMO"), q("Humo"), 10));
    rig.store(paidWith(soldOrder(q("T0"), q("TT-0"), q("")), q("CASH"), q("Cash"), 10));
    rig.statuses.snapshot.set(OutboundEntityKind::order, q("T0"), OutboundEntityStatus::failed);
    rig.store(paidWith(soldOrder(q("T3"), q("TT-3"), q("2026-02-09 10:00:00")), q("UZC"), q("Uzcard"), 10));
    SalesQuery searched = SalesRig::february();
    searched.search = q("tt-");
    for (int read = 0; read < 2; ++read) {  // the first read keeps the day figures and the text index
        for (const SalesQuery& query : {SalesRig::february(), searched}) {
            SCOPED_TRACE(testing::Message() << "read " << read << ", text " << query.search.value_or(QString()).toStdString());
            const SalesStatsEntity stats = runSync(rig.repository.getOrdersStats(query));
            expectSameStats(stats, statsTheLongWay(rig, query));
            QStringList names;
            for (const auto& p : stats.report.paymentTypesStats) names << p.name;
            EXPECT_EQ(names, (QStringList{q("Humo"), q("Click"), q("Uzcard"), q("Cash")}));
        }
    }
}

TEST(SalesFigures, sqlSumsEqualTheSumsOfTheOrdersLoadedWhole) {
    TimeZone zone;
    SalesRig rig;
    storeTheMonth(rig);
    // A sale paid partly in cash and the rest on credit, and a deleted one on credit.
    auto credit = paidWith(lineSold(soldOrder(q("K19"), q("AB-19"), q("2026-02-19 19:00:00")), 3, 1), q("CASH"), q("Cash"), 10);
    credit.debt = OrderDebtRecord{};
    credit.debt->id = q("DEBT-K19");
    credit.debt->amount = 20.5;
    rig.store(credit);
    credit.id = q("K20");
    credit.orderNumber = q("AB-20K");
    credit.deleted = true;
    credit.orderDetail->id = q("D-K20");
    credit.orderDetail->orderId = q("K20");
    credit.orderDetail->orderPayments.reset();
    rig.store(credit);
    // The fixture holds what the sums tell apart: the month's statistics see four payment names,
    // returns and exchanges, refused orders of other days, a sale on credit.
    const auto month = statsTheLongWay(rig, SalesRig::february());
    ASSERT_EQ(month.report.creditCount, 1);
    ASSERT_EQ(month.report.paymentTypesStats.size(), 4u);
    ASSERT_EQ(month.report.paymentTypesStats.front().name, q("Cash"));
    ASSERT_EQ(month.fail, 2);
    ASSERT_EQ(month.returnOrderCount, 1);
    ASSERT_EQ(month.exchangeOrderCount, 1);
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.name);
        SalesQuery query = SalesRig::february();
        f.change(query);
        // The tab and the fiscal filter do not narrow the statistics.
        query.status = q(tabProcess);
        query.transactionType = TransactionType::epos;
        expectSameStats(runSync(rig.repository.getOrdersStats(query)), statsTheLongWay(rig, query));
    }
}

TEST(SalesFigures, everyTabListsAndCountsWhatTheRowsByHandKeep) {
    TimeZone zone;
    SalesRig rig;
    storeTheMonth(rig);
    const char* tabs[] = {tabAll, tabOffline, tabSuccess, tabProcess, tabFail, tabDeleted};
    for (const bool indexed : {false, true}) {
        if (indexed) keepTheSearchTables(rig);
        for (const Filter& f : filters) {
            for (const char* tab : tabs) {
                SCOPED_TRACE(testing::Message() << f.name << ", tab " << tab << (indexed ? ", text index" : ""));
                SalesQuery query = SalesRig::february();
                f.change(query);
                query.status = q(tab);
                qint64 count = -1;
                const QStringList listed = rig.listed(query, &count);
                const Kept kept = keptTheLongWay(rig, query, true);
                EXPECT_EQ(listed, kept.ids);
                EXPECT_EQ(count, kept.ids.size());
            }
        }
    }
}

// The list read in two parts (the range's orders off the index, the refused ones outside the
// range by id) and merged a page at a time: page after page gives the orders the rows by hand
// keep, in their order, with refused orders after the range, before it, within it and without a
// sale time, and an order whose day text within the range is no date left out.
TEST(SalesFigures, pagesMergeTheRangeAndTheRefusedOrdersOutsideItInListOrder) {
    TimeZone zone;
    SalesRig rig;
    storeTheMonth(rig);
    const auto refusedOrder = [&](const char* id, const char* soldAt) {
        rig.store(paidWith(soldOrder(q(id), q(id), q(soldAt)), q("CASH"), q("Cash"), 30));
        rig.statuses.snapshot.set(OutboundEntityKind::order, q(id), OutboundEntityStatus::failed);
    };
    refusedOrder("L04", "2026-04-01 09:00:00");
    refusedOrder("Z01", "2026-02-01");
    rig.store(paidWith(soldOrder(q("X1x"), q("AB-1x"), q("2026-02-1x 10:00:00")), q("CASH"), q("Cash"), 30));
    const char* tabs[] = {tabAll, tabFail, tabProcess};
    for (const bool indexed : {false, true}) {
        if (indexed) keepTheSearchTables(rig);
        for (const Filter& f : filters) {
            for (const char* tab : tabs) {
                SCOPED_TRACE(testing::Message() << f.name << ", tab " << tab << (indexed ? ", text index" : ""));
                SalesQuery query = SalesRig::february();
                f.change(query);
                query.status = q(tab);
                const Kept kept = keptTheLongWay(rig, query, true);
                query.limit = 2;
                QStringList paged;
                // Two a page up to the end (a page that holds them all shows them whatever its number),
                // and nothing past it.
                const qsizetype pages = std::max<qsizetype>(1, (kept.ids.size() + 1) / 2);
                for (query.page = 1; query.page <= pages + 1; ++query.page) {
                    qint64 count = -1;
                    const QStringList page = rig.listed(query, &count);
                    EXPECT_EQ(count, kept.ids.size());
                    if (query.page <= pages) {
                        paged << page;
                    } else if (kept.ids.size() > 2) {
                        EXPECT_TRUE(page.isEmpty());
                    }
                }
                EXPECT_EQ(paged, kept.ids);
            }
        }
    }
    SalesQuery all = SalesRig::february();
    all.status = q(tabAll);
    const QStringList listed = rig.listed(all);
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.front(), q("L04"));
    EXPECT_EQ(listed.back(), q("C00"));
    EXPECT_TRUE(listed.contains(q("Z01")));
    EXPECT_FALSE(listed.contains(q("X1x")));
}

// The statistics are read on the database's second connection beside whatever the main one is
// doing (the page of the same keystroke), and on the main one while the second is held by a long
// read (a step of the catalogue's making): neither waits for the other. A bare range whose days are
// kept and a text, each with the figures of every order loaded whole.
TEST(SalesFigures, theStatisticsAnswerWhileEitherConnectionIsHeldByALongRead) {
    TimeZone zone;
    SalesRig rig;
    storeTheMonth(rig);
    keepTheSearchTables(rig);
    SalesQuery searched = SalesRig::february();
    searched.search = q("ab-1");
    searched.paymentTypeIds = q("CASH,UZC");
    const struct {
        const char* name;
        DbJobKind held;
    } cases[] = {{"the main connection held", DbJobKind::read}, {"the second connection held", DbJobKind::readAside}};
    for (const auto& c : cases) {
        for (const SalesQuery& query : {SalesRig::february(), searched}) {
            SCOPED_TRACE(testing::Message() << c.name << ", text " << query.search.value_or(QString()).toStdString());
            const SalesStatsEntity expected = statsTheLongWay(rig, query);
            std::optional<SalesStatsEntity> answer;
            {
                HeldConnection holding(*rig.f.t.db, c.held);
                startDetached(answerInto(rig.repository.getOrdersStats(query), answer), q("statistics"));
                EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
            }
            ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
            expectSameStats(*answer, expected);
        }
    }
}

// What was written before the statistics are asked is in them, on whichever connection they are
// read: the second connection, having read the figures before the write, does not answer from what
// it saw then. The page and the statistics asked at once, as the screen asks them, count the same.
TEST(SalesFigures, theStatisticsAskedAfterAWriteHoldIt) {
    TimeZone zone;
    SalesRig rig;
    storeTheMonth(rig);
    keepTheSearchTables(rig);
    SalesQuery searched = SalesRig::february();
    searched.search = q("ab-");
    searched.paymentTypeIds = q("CASH");
    int written = 0;
    for (const SalesQuery& query : {SalesRig::february(), searched}) {
        SCOPED_TRACE(query.search.value_or(QString()).toStdString());
        const SalesStatsEntity before = runSync(rig.repository.getOrdersStats(query));
        expectSameStats(before, statsTheLongWay(rig, query));
        const QString id = QStringLiteral("W%1").arg(++written);
        rig.store(paidWith(soldOrder(id, QStringLiteral("AB-3") + id, q("2026-02-21 09:00:00")), q("CASH"), q("Cash"), 7.25));
        // A payment of a stored order changed by hand: no new row, the same order count.
        runSync(rig.f.t.db->write(TableNames("order_payments"), [](Sql& sql) {
            sql.exec(q("update order_payments set paid_amount = paid_amount + 1.5 where order_id = 'S10'"));
        }));
        SalesQuery list = query;
        list.status = q(tabAll);
        auto page = rig.repository.getOrdersByDate(list);
        auto stats = rig.repository.getOrdersStats(query);
        const OrderByDateEntity shown = runSync(std::move(page));
        const SalesStatsEntity after = runSync(std::move(stats));
        EXPECT_EQ(after.count, before.count + 1);
        EXPECT_EQ(shown.count, after.count);
        expectSameStats(after, statsTheLongWay(rig, query));
    }
}

// A statistics read asked after a write was posted, but before the write ran, counts it: the
// second connection, free while the main one is busy, does not answer from what was committed
// before that write.
TEST(SalesFigures, theStatisticsAskedWhileAnEarlierWriteWaitsCountIt) {
    TimeZone zone;
    SalesRig rig;
    storeTheMonth(rig);
    keepTheSearchTables(rig);
    SalesQuery searched = SalesRig::february();
    searched.search = q("ab-");
    const qint64 before = runSync(rig.repository.getOrdersStats(searched)).count;
    std::optional<SalesStatsEntity> answer;
    {
        HeldConnection holding(*rig.f.t.db, DbJobKind::read);
        const OrderSnapshot sale = paidWith(soldOrder(q("W1"), q("AB-31"), q("2026-02-21 09:00:00")), q("CASH"), q("Cash"), 7.25);
        startDetached(rig.f.t.db->write(TableNames(OrderDao::allTables()), [sale](Sql& sql) { OrderDao::putAll(sql, {sale}); }),
                      q("sale"));
        startDetached(answerInto(rig.repository.getOrdersStats(searched), answer), q("statistics"));
        // The second connection runs its jobs in order: once this one is done, so is the ask's.
        (void)runSync(rig.f.t.db->readAside([](Sql&) { return 0; }));
    }
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->count, before + 1);
    expectSameStats(*answer, statsTheLongWay(rig, searched));
}

// Each order's payment sums, kept in the search's copy of its row as text, come back as the very
// numbers summed (an amount no binary fraction holds), under names holding the characters that
// text separates and escapes with.
TEST(SalesFigures, paymentSumsKeptInTheCopyOfTheRowsKeepEveryDigitAndEveryName) {
    TimeZone zone;
    SalesRig rig;
    auto sale = soldOrder(q("P1"), q("PZ-1"), q("2026-02-10 10:00:00"));
    sale = paidWith(paidWith(sale, q("CASH"), q("Naqd\x1fN"), 0.1), q("CARD"), q("Karta\x1e"), 1.0 / 3);
    sale = paidWith(sale, q("CASH2"), q("Naqd\x1fN"), 0.2);
    rig.store(sale);
    auto other = soldOrder(q("P2"), q("PZ-2"), q("2026-02-11 10:00:00"));
    rig.store(paidWith(other, q("HUMO"), q("\x1e\x1d"), 2.0 / 3));
    keepTheSearchTables(rig);
    SalesQuery searched = SalesRig::february();
    searched.search = q("pz-");
    const SalesStatsEntity stats = runSync(rig.repository.getOrdersStats(searched));
    expectSameStats(stats, statsTheLongWay(rig, searched));
    ASSERT_EQ(stats.report.paymentTypesStats.size(), 3u);
    EXPECT_EQ(stats.report.paymentTypesStats[0].name, q("\x1e\x1d"));
    EXPECT_EQ(stats.report.paymentTypesStats[0].amount, 2.0 / 3);
    EXPECT_EQ(stats.report.paymentTypesStats[1].name, q("Naqd\x1fN"));
    EXPECT_EQ(stats.report.paymentTypesStats[1].count, 2);
    EXPECT_EQ(stats.report.paymentTypesStats[1].amount, 0.1 + 0.2);
    EXPECT_EQ(stats.report.paymentTypesStats[2].name, q("Karta\x1e"));
    EXPECT_EQ(stats.report.paymentTypesStats[2].amount, 1.0 / 3);
}

// The store's search of a query with its tab, as the repository asks it.
OrderSearch storeSearchOf(SalesRig& rig, const SalesQuery& query) {
    OrderSearch search;
    search.companyId = QStringLiteral("C1");
    search.search = query.search.value_or(QString());
    search.scannedNumber = latinFromCyrillicLayout(search.search).value_or(QString());
    search.deleted = query.status == QLatin1String(tabDeleted);
    search.minTotal = query.sumFrom;
    search.maxTotal = query.sumTo;
    search.userId = query.userId;
    search.shopIds = query.shopIds;
    search.paymentTypeIds = query.paymentTypeIds;
    search.sellerId = query.sellerId;
    search.soldFrom = query.startDate;
    search.soldTo = query.endDate;
    search.deliveries = orderDeliveriesOf(rig.statuses.snapshot);
    search.delivery = AllSalesRepositoryImpl::deliveryFilterOf(query.status);
    return search;
}

// The statements one search's page and figures run, read on one connection.
QStringList statementsOf(SalesRig& rig, const OrderSearch& search) {
    return runSync(rig.f.t.db->read([search](Sql& sql) {
        QStringList run;
        sqlite3_trace_v2(
            sql.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* into, void* statement, void*) {
                static_cast<QStringList*>(into)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
                return 0;
            },
            &run);
        (void)OrderDao::searchOrderPage(sql, search, 50, 1);
        (void)OrderDao::searchOrderFigures(sql, search);
        sqlite3_trace_v2(sql.handle(), 0, nullptr, nullptr);
        return run;
    }));
}

// Short texts (one and two characters, too short for the text index), a text every order holds,
// with each filter of the panel, over a month and over one day: the page, its count and the
// statistics are those of the orders read one by one from their own rows. None of these reads
// walks the orders' own rows (wide, with the payments and sellers in other tables): the orders
// table is only looked up by id, for the refused orders outside the range.
TEST(SalesFigures, shortAndBroadTextsWithEveryFilterReadTheCopyOfTheRowsAndAnswerAsTheOrdersDo) {
    TimeZone zone;
    SalesRig rig;
    storeTheMonth(rig);
    RandomSales sales{rig};
    for (int n = 0; n < 60; ++n) sales.newOrder();
    keepTheSearchTables(rig);
    const char* const texts[] = {"a", "-1", "%", "ab", "b-"};
    const Filter panel[] = {
        {"no filter", [](SalesQuery&) {}},
        {"cash", [](SalesQuery& x) { x.paymentTypeIds = q("CASH"); }},
        {"a seller", [](SalesQuery& x) { x.sellerId = q("U7"); }},
        {"card or uzcard and a seller", [](SalesQuery& x) {
             x.paymentTypeIds = q("CARD,UZC");
             x.sellerId = q("U8\x1fU7");
         }},
        {"two shops and a cashier", [](SalesQuery& x) {
             x.shopIds = q("S1,S2");
             x.userId = q("U2");
         }},
        {"totals from 10 to 30", [](SalesQuery& x) {
             x.sumFrom = 10;
             x.sumTo = 30;
         }},
        {"one day, cash", [](SalesQuery& x) {
             x.startDate = x.endDate = q("2026-02-11");
             x.paymentTypeIds = q("CASH");
         }},
        {"no text, a seller", [](SalesQuery& x) {
             x.search.reset();
             x.sellerId = q("U7");
         }},
    };
    const char* tabs[] = {tabAll, tabFail, tabDeleted};
    for (const char* text : texts) {
        for (const Filter& f : panel) {
            SalesQuery query = SalesRig::february();
            query.search = q(text);
            f.change(query);
            for (const char* tab : tabs) {
                SCOPED_TRACE(testing::Message() << '"' << text << "\", " << f.name << ", tab " << tab);
                query.status = q(tab);
                qint64 count = -1;
                const QStringList listed = rig.listed(query, &count);
                const Kept kept = keptTheLongWay(rig, query, true);
                EXPECT_EQ(listed, kept.ids);
                EXPECT_EQ(count, kept.ids.size());
                for (const QString& statement : statementsOf(rig, storeSearchOf(rig, query))) {
                    const qsizetype from = statement.indexOf(q("from orders o"));
                    if (from < 0) continue;
                    EXPECT_TRUE(statement.mid(from).contains(q(" where o.id in (select value from json_each(")))
                        << statement.toStdString();
                }
            }
            query.status.reset();
            SCOPED_TRACE(testing::Message() << '"' << text << "\", " << f.name << ", statistics");
            expectSameStats(runSync(rig.repository.getOrdersStats(query)), statsTheLongWay(rig, query));
        }
    }
}

}  // namespace marvo::test::sales_figures_test
