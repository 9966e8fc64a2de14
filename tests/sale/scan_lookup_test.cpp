#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "features/till/data/sale_product_lookup.h"
#include "sale_test_support.h"
#include "support/held_connection.h"

namespace marvo::test::scan_lookup_test {
namespace {

// The ways the till scans a barcode: the store's three barcode reads and the sale page's scan (the
// products and the order's line of them in one read).
enum class Way { mainBarcode, anyBarcode, additionalBarcode, salePage };

const char* nameOf(Way way) {
    switch (way) {
        case Way::mainBarcode: return "main barcode";
        case Way::anyBarcode: return "main or additional barcode";
        case Way::additionalBarcode: return "additional barcode";
        case Way::salePage: return "the sale page's scan";
    }
    return "";
}

// What a scan found: the products' ids, and the quantity of the order's line of them (the sale
// page's scan only).
struct Found {
    QStringList ids;
    std::optional<Num> lineQuantity;
};

// A product with its main barcode "BC-<id>", an additional one "ADD-<id>" and stock in "S1".
ProductSnapshot scannable(const QString& id) {
    const ProductSnapshot p = saleProduct(id, 100, 10);
    ProductBarcodeTableData extra;
    extra.productId = id;
    extra.barcode = QStringLiteral("ADD-") + id;
    extra.barcodeLower = extra.barcode.toLower();
    return ProductSnapshot(p.product(), {extra}, p.shopStocks(), p.shopPrices());
}

struct ScanLookup : ::testing::Test, SaleFixture {
    SaleProductLookup lookup{*t.db, *storage};
    QString order;

    ScanLookup() {
        addProduct(scannable(QStringLiteral("P1")));
        order = newOrder();
    }

    QCoro::Task<Found> scan(Way way, QString id) {
        auto& store = t.db->dao<ProductDao>();
        Found found;
        if (way == Way::salePage) {
            auto scanning = lookup.searchByBarcode(QStringLiteral("BC-") + id, order, QStringLiteral("S1"));
            const BarcodeSearchResult result = co_await std::move(scanning);
            for (const auto& p : result.products) found.ids << p.id.value_or(QString());
            if (result.item) found.lineQuantity = result.item->measurementValue;
            co_return found;
        }
        auto reading = way == Way::mainBarcode  ? store.barcodeSearch(QStringLiteral("BC-") + id)
                       : way == Way::anyBarcode ? store.anyBarcodeSearch(QStringLiteral("ADD-") + id)
                                                : store.additionalBarcodesSearch(QStringLiteral("ADD-") + id);
        const std::vector<ProductSnapshot> products = co_await std::move(reading);
        for (const auto& p : products) found.ids << p.product().id;
        co_return found;
    }

    // Starts the scan; its answer lands in `answer`.
    void startScan(Way way, const QString& id, std::optional<Found>& answer) {
        startDetached([](ScanLookup* self, Way w, QString i, std::optional<Found>* out) -> QCoro::Task<> {
            *out = co_await self->scan(w, i);
        }(this, way, id, &answer), QStringLiteral("scan"));
    }

    // Once this returns, the sale index's connection has run every job asked of it before (it runs
    // them in order, and their answers arrive in order).
    void lookupsDone() {
        auto done = std::make_shared<bool>(false);
        t.db->submit(DbJobKind::readIndex, [](Sql&) {}, [done](std::exception_ptr) { *done = true; });
        EXPECT_TRUE(waitUntil([&] { return *done; }));
    }

    // A cart write of 4 of P1 asked (its write posted) and left to run.
    void startAddingToTheCart(std::optional<OrderSnapshot>& written) {
        AddItemRequest add;
        add.orderId = order;
        add.productId = QStringLiteral("P1");
        add.quantity = 4;
        const quint64 before = t.db->writesPosted();
        startDetached([](SaleDbClient* c, AddItemRequest r, std::optional<OrderSnapshot>* out) -> QCoro::Task<> {
            *out = co_await c->addItem(r);
        }(client.get(), add, &written), QStringLiteral("cart write"));
        EXPECT_GT(t.db->writesPosted(), before);
    }
};

constexpr Way everyWay[] = {Way::mainBarcode, Way::anyBarcode, Way::additionalBarcode, Way::salePage};

// A scan does not wait behind a long job on the till's connection (a catalogue page, the making's
// notes, a server page): it is answered while the job still runs.
TEST_F(ScanLookup, aScanIsAnsweredWhileALongJobHoldsTheTillsConnection) {
    for (const Way way : everyWay) {
        SCOPED_TRACE(nameOf(way));
        std::optional<Found> answer;
        {
            HeldConnection holding(*t.db, DbJobKind::read);
            startScan(way, QStringLiteral("P1"), answer);
            EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
            EXPECT_FALSE(holding.ended());
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->ids, QStringList{QStringLiteral("P1")});
    }
}

// A scan asked after a write sees it, also while the write still waits behind a long job on the
// till's connection: a write of the tables the scan reads (or one that names no tables) holds the
// scan until it has ended; a write of other tables does not.
TEST_F(ScanLookup, aScanSeesTheWritesAskedBeforeItOfWhatItReads) {
    const auto add = [](const char* id, MarvoSqliteDatabase& db, TableNames tables) {
        const ProductSnapshot p = scannable(QString::fromLatin1(id));
        startDetached(db.write(std::move(tables), [p](Sql& sql) { ProductDao::putAll(sql, {p}); }), QStringLiteral("product"));
    };
    struct Case {
        const char* write;
        std::function<void(MarvoSqliteDatabase&)> start;
        Way way;
        QString scanned;
        bool waits;
    };
    const Case cases[] = {
        {"a product added", [&](MarvoSqliteDatabase& db) { add("P2", db, TableNames(ProductDao::tables())); }, Way::mainBarcode,
         QStringLiteral("P2"), true},
        {"a product added", [&](MarvoSqliteDatabase& db) { add("P3", db, TableNames(ProductDao::tables())); }, Way::salePage,
         QStringLiteral("P3"), true},
        {"a product added by a write naming no tables", [&](MarvoSqliteDatabase& db) { add("P4", db, TableNames()); },
         Way::anyBarcode, QStringLiteral("P4"), true},
        {"another table written",
         [](MarvoSqliteDatabase& db) {
             startDetached(db.write(TableNames(OrderDao::allTables()), [](Sql& sql) {
                 sql.exec(QStringLiteral("UPDATE orders SET comment = 'edited'"));
             }), QStringLiteral("orders"));
         },
         Way::mainBarcode, QStringLiteral("P1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.write << ", " << nameOf(c.way));
        std::optional<Found> answer;
        {
            HeldConnection holding(*t.db, DbJobKind::read);
            c.start(*t.db);
            startScan(c.way, c.scanned, answer);
            lookupsDone();
            EXPECT_EQ(answer.has_value(), !c.waits);
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->ids, QStringList{c.scanned});
    }
}

// The sale page's scan asked after a cart write shows the line that write added, though the write
// still waited behind a long job when the scan was asked; a scan of the store alone does not wait
// for the cart.
TEST_F(ScanLookup, theSalePagesScanShowsTheCartWriteAskedBeforeIt) {
    std::optional<OrderSnapshot> written;
    std::optional<Found> onThePage;
    std::optional<Found> inTheStore;
    {
        HeldConnection holding(*t.db, DbJobKind::read);
        startAddingToTheCart(written);
        startScan(Way::salePage, QStringLiteral("P1"), onThePage);
        startScan(Way::mainBarcode, QStringLiteral("P1"), inTheStore);
        EXPECT_TRUE(waitUntil([&] { return inTheStore.has_value(); }));
        lookupsDone();
        EXPECT_FALSE(onThePage.has_value());
    }
    ASSERT_TRUE(waitUntil([&] { return onThePage.has_value() && written.has_value() && inTheStore.has_value(); }));
    EXPECT_EQ(onThePage->ids, QStringList{QStringLiteral("P1")});
    EXPECT_EQ(onThePage->lineQuantity, Num(4));
}


// A scan the sale index's connection answered, whose answer is still on its way when the database is
// destroyed, ends with the database's "closed" error (its read asked again of the first connection,
// which is gone) rather than reaching a stopped worker.
TEST(ScanLookupClosing, aScanAnsweredAsTheDatabaseIsDestroyedFailsCleanly) {
    TempDatabase t;
    runSync(t.db->write(TableNames(ProductDao::tables()), [](Sql& sql) { ProductDao::putAll(sql, {scannable(QStringLiteral("P1"))}); }));
    // The first connection is held until the sale index's connection has run the scan, so that one takes it.
    auto lookupRan = std::make_shared<std::promise<void>>();
    std::shared_future<void> ran = lookupRan->get_future().share();
    t.db->submit(DbJobKind::read, [ran](Sql&) { ran.wait(); }, [](std::exception_ptr) {});
    auto outcome = std::make_shared<std::optional<bool>>();  // true: answered, false: failed
    startDetached([](QCoro::Task<std::vector<ProductSnapshot>> scan, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
        try {
            (void)co_await std::move(scan);
            *out = true;
        } catch (const std::exception&) {
            *out = false;
        }
    }(t.db->dao<ProductDao>().barcodeSearch(QStringLiteral("BC-P1")), outcome), QStringLiteral("scan"));
    t.db->submit(DbJobKind::readIndex, [lookupRan](Sql&) { lookupRan->set_value(); }, [](std::exception_ptr) {});
    ran.wait();  // (not on the event loop: the scan's answer stays queued)
    t.db.reset();
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
    EXPECT_FALSE(**outcome);
}

}  // namespace
}  // namespace marvo::test::scan_lookup_test
