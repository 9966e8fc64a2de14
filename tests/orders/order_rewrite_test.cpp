#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "core/database_sqlite/daos/known_stored_orders.h"
#include "core/database_sqlite/sql.h"
#include "order_test_support.h"

using namespace marvo;
using marvo::test::fullOrder;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

using Change = std::function<void(OrderSnapshot&)>;

std::vector<OrderItemRecord>& lines(OrderSnapshot& order) {
    return *order.orderDetail->orderItems;
}

OrderItemRecord newLine(const OrderSnapshot& order, const QString& id) {
    OrderItemRecord line = order.orderDetail->orderItems->front();
    line.id = id;
    line.productId = QStringLiteral("PR-") + id;
    line.product->id = line.productId;
    line.name = QStringLiteral("New ") + id;
    return line;
}

// Every row of one order in the order tables, in the order the store reads them (rowid), without
// the rowid.
std::vector<std::string> dump(TempDatabase& t, const QString& id) {
    return runSync(t.db->read([id](Sql& sql) {
        std::vector<std::string> out;
        for (const auto& table : OrderDao::allTables()) {
            const QString key = table == QLatin1String("orders") ? QStringLiteral("id") : QStringLiteral("order_id");
            Query q = sql.query(QStringLiteral("SELECT * FROM \"%1\" WHERE %2 = ? ORDER BY rowid").arg(table, key), {id});
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.columnCount(); ++i) values << sqlValueText(q.value(i));
                out.push_back((table + u'|' + values.join(u'|')).toStdString());
            }
        }
        return out;
    }));
}

// Writes `base`, then the change: through rewrite() in one database and as a whole putAll() of the
// changed order in another. Both must hold the same rows and read back as the same order (rows
// are stored in another order across lines, never among the siblings of one parent). A third
// database takes the changes through KnownStoredOrders::rewrite, each handed the image the one
// before left: it must hold the same rows too, and every image it keeps must be what reading the
// order would give (the snapshot read, and the rows written for that snapshot).
struct Twins {
    TempDatabase whole;
    TempDatabase changed;
    TempDatabase remembered;
    std::shared_ptr<const StoredOrderImage> image;
    int rowsTouched = 0;
    QString id;

    // Each case writes its own order into the same databases (opening one costs more than the
    // writes under test).
    void start(const OrderSnapshot& base) {
        id = *base.id;
        image.reset();
        for (auto* t : {&whole, &changed, &remembered}) runSync(t->db->write(OrderDao::allTables(), [base](Sql& sql) {
            OrderDao::putAll(sql, {base});
        }));
    }
    void expectSame() {
        auto rowsChanged = dump(changed, id);
        auto rowsWhole = dump(whole, id);
        auto rowsRemembered = dump(remembered, id);
        std::sort(rowsChanged.begin(), rowsChanged.end());
        std::sort(rowsWhole.begin(), rowsWhole.end());
        std::sort(rowsRemembered.begin(), rowsRemembered.end());
        EXPECT_EQ(rowsChanged, rowsWhole);
        EXPECT_EQ(rowsRemembered, rowsWhole);
        const auto read = [this](TempDatabase& t) {
            return runSync(t.db->read([id = id](Sql& sql) { return OrderDao::hydrateIds(sql, {id}); }));
        };
        const auto wholeRead = read(whole);
        EXPECT_EQ(read(changed), wholeRead);
        const auto rememberedRead = read(remembered);
        EXPECT_EQ(rememberedRead, wholeRead);
        if (image && rememberedRead.size() == 1) {
            EXPECT_EQ(image->rows.assemble(), rememberedRead);
            OrderRows written;
            written.addOrder(id, rememberedRead.front());
            EXPECT_TRUE(image->rows == written);
        }
    }
    void apply(const Change& change) {
        runSync(whole.db->write(OrderDao::allTables(), [id = id, change](Sql& sql) {
            auto order = OrderDao::hydrateIds(sql, {id}).front();
            change(order);
            OrderDao::putAll(sql, {order});
        }));
        rowsTouched = runSync(changed.db->write(OrderDao::allTables(), [id = id, change](Sql& sql) {
            const int before = sqlite3_total_changes(sql.handle());
            EXPECT_TRUE(OrderDao::rewrite(sql, id, change).has_value());
            return sqlite3_total_changes(sql.handle()) - before;
        }));
        image = runSync(remembered.db->write(OrderDao::allTables(), [id = id, change, known = image](Sql& sql) {
            std::shared_ptr<const StoredOrderImage> next;
            EXPECT_TRUE(KnownStoredOrders::rewrite(sql, id, change, known, &next).has_value());
            return next;
        }));
    }
};

struct NamedChange {
    const char* name;
    Change change;
    int mostRowsTouched;  // -1: the order is rewritten whole
};

const std::vector<NamedChange>& namedChanges() {
    static const std::vector<NamedChange> changes{
        {"nothing", [](OrderSnapshot&) {}, 0},
        {"one line's quantity and the totals",
         [](OrderSnapshot& o) {
             auto& line = lines(o)[7];
             line.measurementValue = *line.measurementValue + 1;
             line.totalPrice = *line.totalPrice + 100;
             o.orderDetail->totalPrice = *o.orderDetail->totalPrice + 100;
         },
         2},
        {"a line added at the end", [](OrderSnapshot& o) { lines(o).push_back(newLine(o, QStringLiteral("N1"))); }, 30},
        {"a line removed from the middle", [](OrderSnapshot& o) { lines(o).erase(lines(o).begin() + 3); }, 30},
        {"a line added at the front",
         [](OrderSnapshot& o) { lines(o).insert(lines(o).begin(), newLine(o, QStringLiteral("N0"))); }, -1},
        {"two lines swapped", [](OrderSnapshot& o) { std::swap(lines(o)[1], lines(o)[4]); }, -1},
        {"a seller of one line replaced",
         [](OrderSnapshot& o) { (*lines(o)[2].sellers)[1].sellerId = QStringLiteral("SEL9"); }, 4},
        {"a marking code added to one line",
         [](OrderSnapshot& o) { lines(o)[5].markingCodes->push_back(QStringLiteral("MC3")); }, 1},
        {"the customer removed",
         [](OrderSnapshot& o) {
             o.orderDetail->customer.reset();
             o.orderDetail->customerId.reset();
         },
         4},
        {"a payment added",
         [](OrderSnapshot& o) {
             auto payment = o.orderDetail->orderPayments->front();
             payment.id = QStringLiteral("PAY3");
             o.orderDetail->orderPayments->push_back(payment);
         },
         2},
        {"the confirmation time left out (the stored one stays)", [](OrderSnapshot& o) { o.serverConfirmedAtMs.reset(); },
         0},
        // SQLite stores a NaN as NULL: no image of such a write may be kept.
        {"a line's discount amount not a number",
         [](OrderSnapshot& o) { lines(o)[4].discountAmount = std::numeric_limits<double>::quiet_NaN(); }, 1},
        // A scan onto a line that is not the last moves it to the end: only that line and its
        // product row are stored again after the others (its sellers and codes stay as they are).
        {"a line moved to the end with one more unit",
         [](OrderSnapshot& o) {
             auto line = lines(o)[3];
             lines(o).erase(lines(o).begin() + 3);
             line.measurementValue = *line.measurementValue + 1;
             lines(o).push_back(line);
             o.orderDetail->totalPrice = *o.orderDetail->totalPrice + 100;
         },
         4},
        {"the last line moved to the front", [](OrderSnapshot& o) { std::rotate(lines(o).begin(), lines(o).end() - 1, lines(o).end()); },
         -1},
        {"two lines moved to the end, a new line between them",
         [](OrderSnapshot& o) {
             auto first = lines(o)[1];
             auto second = lines(o)[6];
             lines(o).erase(lines(o).begin() + 6);
             lines(o).erase(lines(o).begin() + 1);
             lines(o).push_back(second);
             lines(o).push_back(newLine(o, QStringLiteral("N2")));
             lines(o).push_back(first);
         },
         -1},
        {"a line's sellers in the other order",
         [](OrderSnapshot& o) { std::swap((*lines(o)[2].sellers)[0], (*lines(o)[2].sellers)[1]); }, -1},
        {"a removed line's id back at the end",
         [](OrderSnapshot& o) {
             auto line = lines(o)[2];
             lines(o).erase(lines(o).begin() + 2);
             line.name = QStringLiteral("Back");
             lines(o).push_back(line);
         },
         -1},
    };
    return changes;
}

TEST(OrderRewrite, leavesWhatAWholeRewriteLeavesAndTouchesOnlyChangedRows) {
    Twins twins;
    int n = 0;
    for (const auto& c : namedChanges()) {
        SCOPED_TRACE(c.name);
        twins.start(fullOrder(QStringLiteral("O%1").arg(++n), 10));
        twins.apply(c.change);
        twins.expectSame();
        if (c.mostRowsTouched >= 0) {
            EXPECT_LE(twins.rowsTouched, c.mostRowsTouched);
        }
    }
}

// Random runs of several changes in a row, each compared with the whole rewrite.
TEST(OrderRewrite, randomRunsOfChangesMatchWholeRewrites) {
    std::mt19937 random(20261217);
    const auto& changes = namedChanges();
    Twins twins;
    for (int run = 0; run < 10; ++run) {
        twins.start(fullOrder(QStringLiteral("R%1").arg(run), 10));
        for (int step = 0; step < 5; ++step) {
            const auto& c = changes[random() % changes.size()];
            const auto tag = random();  // both writes must make the same lines
            SCOPED_TRACE(QStringLiteral("run %1 step %2: %3").arg(run).arg(step).arg(QLatin1String(c.name)).toStdString());
            twins.apply([&](OrderSnapshot& o) {
                // The named changes expect ten lines or more: keep the order that long.
                while (lines(o).size() < 10) lines(o).push_back(newLine(o, QStringLiteral("R%1-%2").arg(tag).arg(lines(o).size())));
                c.change(o);
            });
            twins.expectSame();
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(OrderRewrite, anOrderNotStoredIsNotChanged) {
    TempDatabase t;
    bool called = false;
    const auto written = runSync(t.db->write(OrderDao::allTables(), [&](Sql& sql) {
        return OrderDao::rewrite(sql, QStringLiteral("missing"), [&](OrderSnapshot&) { called = true; });
    }));
    EXPECT_FALSE(written.has_value());
    EXPECT_FALSE(called);
}

// Statements that read (SELECT) run on the connection while `body` runs.
int selectsDuring(TempDatabase& t, const std::function<void()>& body) {
    auto count = std::make_shared<std::atomic<int>>(0);
    runSync(t.db->read([count](Sql& sql) {
        sqlite3_trace_v2(
            sql.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (text && QByteArray(text).trimmed().toUpper().startsWith("SELECT"))
                    ++*static_cast<std::atomic<int>*>(context);
                return 0;
            },
            count.get());
    }));
    body();
    runSync(t.db->read([](Sql& sql) { sqlite3_trace_v2(sql.handle(), 0, nullptr, nullptr); }));
    return count->load();
}

// A kept image stands in for reading the order only while nothing has been written since: a write
// on the same connection or a commit of another connection makes the next edit read the order,
// so it starts from what the store holds, not from the image.
TEST(OrderRewrite, aKeptImageStandsInForTheReadOnlyWhileNothingWasWrittenSince) {
    const auto setQuantity = [](double q) {
        return [q](OrderSnapshot& o) { lines(o)[7].measurementValue = q; };
    };
    struct Case {
        const char* name;
        std::function<void(TempDatabase&, const QString&)> between;
        bool reads;
        double quantityBefore;  // of line 7 when the next edit starts
    };
    const Case cases[] = {
        {"nothing", [](TempDatabase&, const QString&) {}, false, 2.0},
        {"the order changed on the same connection",
         [&](TempDatabase& t, const QString& id) {
             runSync(t.db->write(OrderDao::allTables(), [id, change = setQuantity(5)](Sql& sql) {
                 auto order = OrderDao::hydrateIds(sql, {id}).front();
                 change(order);
                 OrderDao::putAll(sql, {order});
             }));
         },
         true, 5.0},
        {"another table written on the same connection",
         [](TempDatabase& t, const QString&) { t.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS side (x); INSERT INTO side VALUES (1)")); },
         true, 2.0},
        {"the order changed by another connection",
         [](TempDatabase& t, const QString& id) {
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open(t.path.toUtf8().constData(), &other), SQLITE_OK);
             sqlite3_busy_timeout(other, 5000);
             const QByteArray update = QStringLiteral("UPDATE order_items SET measurement_value = 6 WHERE order_id = '%1' "
                                                      "AND item_id = 'L7'").arg(id).toUtf8();
             EXPECT_EQ(sqlite3_exec(other, update.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
             EXPECT_EQ(sqlite3_changes(other), 1);
             sqlite3_close(other);
         },
         true, 6.0},
    };
    TempDatabase t;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("K%1").arg(++n);
        runSync(t.db->write(OrderDao::allTables(), [base = fullOrder(id, 10)](Sql& sql) { OrderDao::putAll(sql, {base}); }));
        auto image = runSync(t.db->write(OrderDao::allTables(), [id, change = setQuantity(2)](Sql& sql) {
            std::shared_ptr<const StoredOrderImage> next;
            EXPECT_TRUE(KnownStoredOrders::rewrite(sql, id, change, nullptr, &next).has_value());
            return next;
        }));
        ASSERT_TRUE(image);
        c.between(t, id);
        double seen = -1;
        const int selects = selectsDuring(t, [&] {
            runSync(t.db->write(OrderDao::allTables(), [&, id, known = image](Sql& sql) {
                std::shared_ptr<const StoredOrderImage> next;
                KnownStoredOrders::rewrite(
                    sql, id,
                    [&](OrderSnapshot& o) {
                        seen = lines(o)[7].measurementValue.value_or(-1);
                        lines(o)[7].measurementValue = seen + 1;
                    },
                    known, &next);
            }));
        });
        EXPECT_EQ(seen, c.quantityBefore);
        EXPECT_EQ(selects > 0, c.reads);
        const auto stored = runSync(t.db->read([id](Sql& sql) { return OrderDao::hydrateIds(sql, {id}); }));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ((*stored.front().orderDetail->orderItems)[7].measurementValue, c.quantityBefore + 1);
    }
}

}  // namespace
