// The sales history's search answered from the search's copy of the rows held in memory
// (OrderKeptRows) against the same search run by its statements on the same connection and the
// same view: every text with every filter and tab, the count, three pages and every figure, after
// new orders, edits, deletes and rows written by hand on the store's connection, after writes the
// held copy did not see being made (another connection's, the other reading connection's view),
// which it takes in from the copy's change log, and at another opening of the file, which starts
// from the held rows' copy on disk.

#include <gtest/gtest.h>

#include <QFile>
#include <QThreadPool>

#include <sqlite3.h>

#include <stdexcept>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_dao_kept_rows.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "random_sales.h"
#include "sales_support.h"
#include "shared/data/order_deliveries_of.h"

namespace marvo::test::sales_kept_rows_test {
namespace {

using namespace marvo::sales_history;

struct TimeZone {
    TimeZone() { qputenv("TZ", "Asia/Tashkent"); }
    ~TimeZone() { qunsetenv("TZ"); }
};

struct Answer {
    OrderListPage first, second, all;
    OrderListFigures figures;
    bool operator==(const Answer&) const = default;
};

const char* const texts[] = {"", "a", "AB", "ab-1", "-1", "%", "_", "vali", "фи", "dilno", "b-", "zz"};

struct Panel {
    const char* name;
    std::function<void(OrderSearch&)> change;
};
const Panel panels[] = {
    {"no filter", [](OrderSearch&) {}},
    {"cash", [](OrderSearch& f) { f.paymentTypeIds = q("CASH"); }},
    {"card or uzcard", [](OrderSearch& f) { f.paymentTypeIds = q("CARD,UZC"); }},
    {"a seller", [](OrderSearch& f) { f.sellerId = q("U7"); }},
    {"a seller whose id holds a separator", [](OrderSearch& f) { f.sellerId = q("U8\x1fU7"); }},
    {"two shops and a cashier", [](OrderSearch& f) {
         f.shopIds = q("S1,S2");
         f.userId = q("U2");
     }},
    {"totals from 10 to 30", [](OrderSearch& f) {
         f.minTotal = 10;
         f.maxTotal = 30;
     }},
    {"totals up to 5", [](OrderSearch& f) { f.maxTotal = 5; }},
    {"fiscalised", [](OrderSearch& f) { f.fiscalised = true; }},
    {"not fiscalised, from 20", [](OrderSearch& f) {
         f.fiscalised = false;
         f.minTotal = 20;
     }},
    {"one day, cash", [](OrderSearch& f) {
         f.soldFrom = f.soldTo = q("2026-02-11");
         f.paymentTypeIds = q("CASH");
     }},
    {"from a day on", [](OrderSearch& f) { f.soldTo.reset(); }},
    {"no range, a seller and card", [](OrderSearch& f) {
         f.soldFrom.reset();
         f.soldTo.reset();
         f.sellerId = q("U7\x1e");
         f.paymentTypeIds = q("CARD");
     }},
    {"another company", [](OrderSearch& f) { f.companyId = q("C2"); }},
};

struct Tab {
    const char* name;
    bool deleted;
    OrderDeliveryFilter delivery;
};
const Tab tabs[] = {{"all", false, OrderDeliveryFilter::any},
                    {"made here", false, OrderDeliveryFilter::madeHere},
                    {"delivered", false, OrderDeliveryFilter::delivered},
                    {"underway", false, OrderDeliveryFilter::underway},
                    {"refused", false, OrderDeliveryFilter::refused},
                    {"deleted", true, OrderDeliveryFilter::any}};

std::vector<std::pair<std::string, OrderSearch>> everySearch(SalesRig& rig) {
    std::vector<std::pair<std::string, OrderSearch>> out;
    const OrderDeliveries deliveries = orderDeliveriesOf(rig.statuses.snapshot);
    for (const char* text : texts) {
        for (const Panel& panel : panels) {
            for (const Tab& tab : tabs) {
                OrderSearch f;
                f.companyId = q("C1");
                f.search = q(text);
                f.scannedNumber = latinFromCyrillicLayout(f.search).value_or(QString());
                f.soldFrom = q("2026-02-01");
                f.soldTo = q("2026-02-28");
                f.deliveries = deliveries;
                f.deleted = tab.deleted;
                f.delivery = tab.delivery;
                panel.change(f);
                out.emplace_back(std::string("\"") + text + "\", " + panel.name + ", " + tab.name, f);
            }
        }
    }
    return out;
}

Answer answerOf(Sql& sql, const OrderSearch& f) {
    Answer a;
    a.first = OrderDao::searchOrderPage(sql, f, 3, 1);
    a.second = OrderDao::searchOrderPage(sql, f, 3, 2);
    a.all = OrderDao::searchOrderPage(sql, f, 0, 1);
    a.figures = OrderDao::searchOrderFigures(sql, f);
    return a;
}

struct Compared {
    QStringList differ;  // the searches whose answers differ
    int searches = 0;
    int wholeReads = 0;  // of the held rows, after the searches
    bool fromDisk = false;  // the held rows started from their copy on disk
    std::size_t held = 0;
};

// Every search (every `stride`-th from `from`) answered both ways in one view of `kind`'s
// connection to `db` (the rig's own when none).
Compared compare(SalesRig& rig, DbJobKind kind, std::size_t stride = 1, std::size_t from = 0, MarvoSqliteDatabase* db = nullptr) {
    if (!db) db = rig.f.t.db.get();
    const auto searches = everySearch(rig);
    auto body = [searches, stride, from](Sql& sql) {
        return sql.readTransaction([&] {
            Compared c;
            for (std::size_t i = from; i < searches.size(); i += stride) {
                const auto& [name, f] = searches[i];
                OrderKeptRows::setUsed(false);
                const Answer statements = answerOf(sql, f);
                OrderKeptRows::setUsed(true);
                const Answer held = answerOf(sql, f);
                ++c.searches;
                if (!(held == statements))
                    c.differ << QString::fromStdString(name) + QStringLiteral(": count %1 / %2, figures count %3 / %4")
                                                                   .arg(held.all.count)
                                                                   .arg(statements.all.count)
                                                                   .arg(held.figures.count)
                                                                   .arg(statements.figures.count);
            }
            const OrderKeptRows& rows = OrderKeptRows::of(sql);
            c.wholeReads = rows.wholeReads();
            c.fromDisk = rows.readFromDisk();
            c.held = rows.usable() ? rows.rows() : 0;
            return c;
        });
    };
    if (kind == DbJobKind::readAside) return runSync(db->readAside(body));
    return runSync(db->read(body));
}

void expectSame(const Compared& c) {
    EXPECT_GT(c.held, 0u) << "no rows held in memory";
    EXPECT_TRUE(c.differ.isEmpty()) << c.differ.size() << " of " << c.searches << " differ, first: "
                                    << c.differ.value(0).toStdString();
}

// The first statistics read makes the search's copy of the rows and the kept days.
void keepTheSearchTables(SalesRig& rig) { (void)runSync(rig.repository.getOrdersStats(SalesRig::february())); }

// A write on a connection of its own, as another program's would be.
void writeFromAnotherConnection(SalesRig& rig, const char* statement) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(rig.f.t.db->path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    char* error = nullptr;
    const int done = sqlite3_exec(other, statement, nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(other);
    ASSERT_EQ(done, SQLITE_OK) << message;
}

TEST(SalesKeptRows, everyTextFilterAndTabAnswersAsTheStatementsThroughEveryKindOfWrite) {
    TimeZone zone;
    SalesRig rig;
    RandomSales sales{rig};
    for (int n = 0; n < 50; ++n) sales.newOrder();
    keepTheSearchTables(rig);
    {
        SCOPED_TRACE("first read");
        expectSame(compare(rig, DbJobKind::read));
    }
    const int wholeReadsAtFirst = compare(rig, DbJobKind::read, 1000).wholeReads;
    // Writes on the store's connection are followed row by row, never read again whole.
    for (int round = 0; round < 6; ++round) {
        for (int n = 0; n < 6; ++n) sales.write();
        SCOPED_TRACE(testing::Message() << "after the writes of round " << round);
        const Compared c = compare(rig, DbJobKind::read, 7, std::size_t(round));
        expectSame(c);
        EXPECT_EQ(c.wholeReads, wholeReadsAtFirst);
    }
    // The other reading connection holds its own rows: the writes made since it read them are in
    // what it answers.
    {
        SCOPED_TRACE("the second connection, first read");
        expectSame(compare(rig, DbJobKind::readAside, 5));
    }
    for (int n = 0; n < 8; ++n) sales.write();
    {
        SCOPED_TRACE("the second connection after the first one's writes");
        expectSame(compare(rig, DbJobKind::readAside, 5, 2));
    }
    // Another connection's writes: a name, a total, a deletion, a new order copied from another.
    writeFromAnotherConnection(rig,
                               "UPDATE orders SET customer_name_lower = 'vali zz', total_price = 12.5 WHERE id = "
                               "(SELECT min(id) FROM orders);"
                               "UPDATE orders SET deleted = 1 WHERE id = (SELECT max(id) FROM orders);"
                               "INSERT INTO orders SELECT * FROM orders WHERE id = 'O3' ON CONFLICT (id) DO UPDATE SET "
                               "display_sold_at = '2026-02-11 08:00:00', order_number_lower = 'ab-zz';");
    {
        SCOPED_TRACE("after another connection's writes");
        const Compared c = compare(rig, DbJobKind::read, 3);
        expectSame(c);
        EXPECT_EQ(c.wholeReads, wholeReadsAtFirst) << "the rows it wrote are in the log: only they are read again";
    }
    // Changes the log no longer holds (pruned, here by hand) leave the held rows to be read whole.
    sales.write();
    writeFromAnotherConnection(rig, "UPDATE orders SET total_price = 3.25 WHERE id = (SELECT max(id) FROM orders);"
                                    "DELETE FROM order_search_rows_log;");
    {
        SCOPED_TRACE("after changes pruned from the log");
        const Compared c = compare(rig, DbJobKind::read, 5, 2);
        expectSame(c);
        EXPECT_EQ(c.wholeReads, wholeReadsAtFirst + 1);
    }
    // The copy made anew on this connection (with another log) is read again whole.
    runSync(rig.f.t.db->write(TableNames(OrderDao::allTables()), [](Sql& sql) {
        sql.exec(q("DROP TABLE order_search_rows"));
    }));
    keepTheSearchTables(rig);
    for (int n = 0; n < 4; ++n) sales.write();
    {
        SCOPED_TRACE("after the copy was made anew");
        const Compared c = compare(rig, DbJobKind::read, 5, 1);
        expectSame(c);
        EXPECT_EQ(c.wholeReads, wholeReadsAtFirst + 2);
    }
}

// The held rows are written to disk after a whole read: another opening of the file starts from
// that copy and reads again only the rows the log names since (the store's writes and another
// connection's), on either connection, and answers as the statements do.
TEST(SalesKeptRows, anotherOpeningStartsFromTheCopyOnDiskAndTheChangesSince) {
    TimeZone zone;
    SalesRig rig;
    RandomSales sales{rig};
    for (int n = 0; n < 50; ++n) sales.newOrder();
    keepTheSearchTables(rig);
    expectSame(compare(rig, DbJobKind::read, 9));
    QThreadPool::globalInstance()->waitForDone();  // the copy on disk written
    ASSERT_TRUE(QFile::exists(rig.f.t.db->path() + q("-history-rows")));
    for (int n = 0; n < 8; ++n) sales.write();
    writeFromAnotherConnection(rig, "UPDATE orders SET customer_name_lower = 'dilnoza', total_price = 21.75 WHERE id = "
                                    "(SELECT min(id) FROM orders);");
    DatabaseOpenOptions options;
    options.path = rig.f.t.db->path();
    const std::unique_ptr<MarvoSqliteDatabase> again = runSync(MarvoSqliteDatabase::open(true, options));
    for (const DbJobKind kind : {DbJobKind::read, DbJobKind::readAside}) {
        SCOPED_TRACE(kind == DbJobKind::read ? "the main connection" : "the reading connection beside it");
        const Compared c = compare(rig, kind, 4, kind == DbJobKind::read ? 0 : 1, again.get());
        expectSame(c);
        EXPECT_TRUE(c.fromDisk);
        EXPECT_EQ(c.wholeReads, 0);
    }
}

// A copy on disk that no longer tells the rows is not taken: the first search of another opening
// reads them whole, and answers as the statements do.
TEST(SalesKeptRows, aCopyOnDiskThatNoLongerTellsTheRowsIsNotTaken) {
    const auto rewrite = [](const QString& path, const std::function<void(QByteArray&)>& change) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        change(bytes);
        ASSERT_TRUE(file.resize(0));
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const struct {
        const char* what;
        std::function<void(SalesRig&, const QString& copy)> meanwhile;
    } cases[] = {
        {"the copy of the rows made anew, its new log past the old one's end", [](SalesRig& rig, const QString&) {
             runSync(rig.f.t.db->write(TableNames(OrderDao::allTables()), [](Sql& sql) { sql.exec(q("DROP TABLE order_search_rows")); }));
             keepTheSearchTables(rig);
             // Every total changed by the new log's first changes, then more changes than the old log had.
             std::string writes = "UPDATE orders SET total_price = coalesce(total_price, 0) + 100;";
             for (int n = 0; n < 400; ++n)
                 writes += "UPDATE orders SET park_status = 'p" + std::to_string(n) + "' WHERE id = 'O" + std::to_string(n % 2) + "';";
             writeFromAnotherConnection(rig, writes.c_str());
         }},
        {"the changes since pruned from the log", [](SalesRig& rig, const QString&) {
             writeFromAnotherConnection(rig, "UPDATE orders SET total_price = 3.25 WHERE id = (SELECT max(id) FROM orders);"
                                             "DELETE FROM order_search_rows_log;");
         }},
        {"the file cut short", [&](SalesRig&, const QString& copy) { rewrite(copy, [](QByteArray& b) { b.chop(b.size() / 3); }); }},
        {"a byte of it changed", [&](SalesRig&, const QString& copy) { rewrite(copy, [](QByteArray& b) { b[b.size() / 2] ^= 0x5a; }); }},
        {"the orders wiped, then sold again", [](SalesRig& rig, const QString& copy) {
             (void)runSync(rig.orders.clear());
             EXPECT_FALSE(QFile::exists(copy)) << "the wipe leaves the customers' names on disk";
             RandomSales more{rig};
             for (int n = 0; n < 20; ++n) more.newOrder();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TimeZone zone;
        SalesRig rig;
        RandomSales sales{rig};
        for (int n = 0; n < 30; ++n) sales.newOrder();
        keepTheSearchTables(rig);
        // The copy on disk then follows some changes of the log (one to every order).
        writeFromAnotherConnection(rig, "UPDATE orders SET total_price = coalesce(total_price, 0) + 1;");
        expectSame(compare(rig, DbJobKind::read, 97));
        QThreadPool::globalInstance()->waitForDone();
        const QString copy = rig.f.t.db->path() + q("-history-rows");
        ASSERT_TRUE(QFile::exists(copy));
        c.meanwhile(rig, copy);
        for (int n = 0; n < 3; ++n) sales.write();
        DatabaseOpenOptions options;
        options.path = rig.f.t.db->path();
        const std::unique_ptr<MarvoSqliteDatabase> again = runSync(MarvoSqliteDatabase::open(true, options));
        const Compared answered = compare(rig, DbJobKind::read, 11, 3, again.get());
        expectSame(answered);
        EXPECT_FALSE(answered.fromDisk);
        EXPECT_EQ(answered.wholeReads, 1);
    }
}

// A search made inside a write that is then rolled back answers by its statements: the rows held
// in memory never take in what may not stay.
TEST(SalesKeptRows, aSearchInsideAWriteThatIsRolledBackLeavesTheHeldRowsAsTheyWere) {
    TimeZone zone;
    SalesRig rig;
    RandomSales sales{rig};
    for (int n = 0; n < 20; ++n) sales.newOrder();
    keepTheSearchTables(rig);
    OrderSearch f;
    f.companyId = q("C1");
    f.search = q("ab-");
    f.soldFrom = q("2026-02-01");
    f.soldTo = q("2026-02-28");
    const auto countOf = [&] {
        return runSync(rig.f.t.db->read([f](Sql& sql) { return OrderDao::searchOrderPage(sql, f, 3, 1).count; }));
    };
    const qint64 before = countOf();
    const OrderSnapshot sale = paidWith(soldOrder(q("W9"), q("AB-W9"), q("2026-02-21 09:00:00")), q("CASH"), q("Cash"), 5);
    qint64 inside = -1;
    EXPECT_ANY_THROW(runSync(rig.f.t.db->write(TableNames(OrderDao::allTables()), [&inside, f, sale](Sql& sql) {
        OrderDao::putAll(sql, {sale});
        inside = OrderDao::searchOrderPage(sql, f, 3, 1).count;
        throw std::runtime_error("rolled back");
    })));
    EXPECT_EQ(inside, before + 1);
    EXPECT_EQ(countOf(), before);
    expectSame(compare(rig, DbJobKind::read, 11));
}

// The repository's page and statistics, asked at once as the screen asks them, come from the
// rows held in memory and hold a sale written just before.
TEST(SalesKeptRows, thePageAndTheStatisticsAskedAfterASaleHoldIt) {
    TimeZone zone;
    SalesRig rig;
    RandomSales sales{rig};
    for (int n = 0; n < 20; ++n) sales.newOrder();
    keepTheSearchTables(rig);
    SalesQuery query = SalesRig::february();
    query.search = q("a");
    const qint64 before = runSync(rig.repository.getOrdersStats(query)).count;
    rig.store(paidWith(soldOrder(q("W1"), q("AB-W1"), q("2026-02-21 09:00:00")), q("CASH"), q("Cash"), 7.25));
    query.status = q(tabAll);
    auto page = rig.repository.getOrdersByDate(query);
    query.status.reset();
    auto stats = rig.repository.getOrdersStats(query);
    const OrderByDateEntity shown = runSync(std::move(page));
    const SalesStatsEntity counted = runSync(std::move(stats));
    EXPECT_EQ(counted.count, before + 1);
    EXPECT_EQ(shown.count, counted.count);
    QStringList ids;
    for (const auto& day : shown.groups)
        for (const auto& order : day.orders) ids << order.id.value_or(QString());
    EXPECT_TRUE(ids.contains(q("W1")));
}

}  // namespace
}  // namespace marvo::test::sales_kept_rows_test
