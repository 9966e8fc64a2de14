/*
 * Checks how products arriving from the server are combined with stored rows that may carry unsent
 * local changes. The rule is first tested alone through ProductDao::mergeFromServer, then through
 * addBulk, which asks a hook which of the page's products have pending operations. Some tests use
 * the hook connected to the outbound queue, others replace it to count calls or to fail. The rest
 * cover skipped rows, deletion marks and the clock behind the confirmation time.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "product_fixtures.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Differs from localVersion in each field the tests compare, so a merged value shows which side it
// came from. It has no confirmation time; tests that need one add it.
ProductSnapshot serverVersion(const QString& id) {
    ProductTableData p = productRow(id, "Server name", "111");
    p.createdAt = "server-created";
    p.totalRetailPrice = 500;
    p.scaleCode = 9;
    p.outboundProfitMargin = 3;
    ProductSupplierStockTableData supplierStock{id, "sup", "s1", 2.0};
    // The supplier stock is the last constructor argument, so the empty lists only fill the places
    // before it.
    return ProductSnapshot(p, {extraBarcode("server-bc")}, {stock("s1", 10)}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                           {supplierStock});
}

// A stored row with local state: offline creation, an outbound shop and revision 4. It has no
// supplier stock and no profit margin, so those can only come from the server's copy.
ProductSnapshot localVersion(const QString& id, std::optional<qint64> confirmed) {
    ProductTableData p = productRow(id, "Local name", "222");
    p.serverConfirmedAtMs = confirmed;
    p.createdOffline = true;
    p.outboundShopId = "s1";
    p.localRevision = 4;
    p.createdAt = "local-created";
    p.totalRetailPrice = 1;
    return ProductSnapshot(p, {extraBarcode("local-bc")}, {stock("s1", 1)});
}

}  // namespace

TEST(ProductMerge, mergeRuleTable) {
    const qint64 now = 777;
    // The first five members are the input of one merge; those from name on are the result
    // expected from it.
    struct Case {
        const char* what;
        bool hasStored;
        bool pending;
        std::optional<qint64> storedConfirmed;
        std::optional<qint64> incomingConfirmed;
        QString name;
        QString createdAt;
        double totalRetail;
        qint64 localRevision;
        QString barcode;
        qint64 confirmed;
    };
    // The confirmation time is taken from the stored row first, then from the incoming one, then
    // from now: stored 20 and incoming 50 give 20, no stored row and incoming 50 give 50, and
    // neither gives 777. A pending product keeps its local name and barcodes but still takes the
    // creation time and the total retail price from the server.
    const Case cases[] = {
        {"no stored row", false, false, std::nullopt, std::nullopt, "Server name", "server-created", 500, 0, "server-bc", now},
        {"no stored row, server time", false, false, std::nullopt, 50, "Server name", "server-created", 500, 0, "server-bc", 50},
        {"stored, not pending", true, false, 20, 50, "Server name", "server-created", 500, 4, "server-bc", 20},
        {"stored pending", true, true, std::nullopt, std::nullopt, "Local name", "server-created", 500, 4, "local-bc", now},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProductSnapshot incoming = serverVersion("p");
        // The product row is copied, changed and put back through withProduct, whose result has to
        // be assigned.
        ProductTableData in = incoming.product();
        in.serverConfirmedAtMs = c.incomingConfirmed;
        incoming = incoming.withProduct(in);
        // Kept in a local variable because the merge receives a pointer to it; a null pointer
        // stands for no stored row.
        const std::optional<ProductSnapshot> stored =
            c.hasStored ? std::optional(localVersion("p", c.storedConfirmed)) : std::nullopt;
        const auto merged = ProductDao::mergeFromServer(c.pending, stored ? &*stored : nullptr, incoming, now);
        EXPECT_EQ(merged.name(), c.name);
        EXPECT_EQ(merged.product().createdAt, c.createdAt);
        EXPECT_EQ(merged.product().totalRetailPrice, c.totalRetail);
        EXPECT_EQ(merged.product().localRevision, c.localRevision);
        EXPECT_EQ(merged.additionalBarcodes(), std::vector<QString>{c.barcode});
        EXPECT_EQ(merged.product().serverConfirmedAtMs, c.confirmed);
        EXPECT_EQ(merged.productSupplierStock().size(), 1u);  // the server's, also for a pending product
    }
    // Not pending: the outbound columns the server does not know are taken from the stored row.
    const ProductSnapshot stored = localVersion("p", 1);
    const auto kept = ProductDao::mergeFromServer(false, &stored, serverVersion("p"), now);
    EXPECT_EQ(kept.product().createdOffline, true);
    EXPECT_EQ(kept.product().outboundShopId, QString("s1"));
    // The stored row has no margin, so the server's 3 stays.
    EXPECT_EQ(kept.product().outboundProfitMargin, 3.0);
}

// The merge as the program runs it: the hook that start-up installs, over the outbound queue.
TEST(ProductMerge, addBulkKeepsProductsWithUnsentLocalChanges) {
    TempDatabase t;
    // Installs the hook that addBulk asks, so it has to run before the hook is fetched and wrapped
    // below.
    connectOutboundQueueToStores(*t.db);
    auto& dao = t.db->dao<ProductDao>();
    // The operation id and the deduplication key are built from the entity id, so different
    // products never share a key in the queue.
    const auto queued = [](const QString& id, OutboundOperationStatus status) {
        OutboundOperationRecord r;
        r.kind = OutboundOperationKind::productCreate;
        r.entityId = id;
        r.operationId = QStringLiteral("op-") + id;
        r.deduplicationKey = QStringLiteral("productCreate:") + id;
        r.companyId = QStringLiteral("C1");
        r.status = status;
        return r;
    };
    // "created" waits to be sent; "sent" was delivered; "dropped" was cancelled: only the first is
    // a local change the server's copy must spare.
    putProducts(*t.db, {localVersion("created", std::nullopt), localVersion("sent", std::nullopt),
                        localVersion("dropped", std::nullopt), localVersion("synced", 100)});
    // "synced" gets no operation at all, so it is the plain case of a stored product without local
    // changes.
    runSync(t.db->dao<OutboundOperationDao>().saveAll({queued("created", OutboundOperationStatus::retryWait),
                                                      queued("sent", OutboundOperationStatus::succeeded),
                                                      queued("dropped", OutboundOperationStatus::cancelled)}));
    int calls = 0;
    const auto installed = dao.pendingMutationsAmong();
    // Wraps the installed hook instead of replacing it: the answers stay real and the calls are
    // counted.
    dao.setPendingMutationsAmong([installed, &calls](Sql& sql, const std::vector<QString>& ids) {
        ++calls;
        return installed(sql, ids);
    });
    ASSERT_TRUE(runSync(dao.addBulk({serverVersion("created"), serverVersion("sent"), serverVersion("dropped"),
                                     serverVersion("synced"), serverVersion("new")})));
    // One call serves the whole page, however many stored products it contains.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(runSync(dao.find("created"))->name(), QString("Local name"));
    // Even the protected product takes the creation time from the server.
    EXPECT_EQ(runSync(dao.find("created"))->product().createdAt, QString("server-created"));
    EXPECT_EQ(runSync(dao.find("sent"))->name(), QString("Server name"));
    EXPECT_EQ(runSync(dao.find("dropped"))->name(), QString("Server name"));
    EXPECT_EQ(runSync(dao.find("synced"))->name(), QString("Server name"));
    // The stored confirmation time survives, since the server's copy brings none.
    EXPECT_EQ(runSync(dao.find("synced"))->product().serverConfirmedAtMs, 100);
    EXPECT_EQ(runSync(dao.find("new"))->name(), QString("Server name"));

    // A page of new products only does not ask the hook.
    ASSERT_TRUE(runSync(dao.addBulk({serverVersion("brand-new")})));
    EXPECT_EQ(calls, 1);
}

// Every kind of unsent operation that acts on a product protects it; no other kind does.
TEST(ProductMerge, theInstalledHookCountsEveryKindThatActsOnAProduct) {
    TempDatabase t;
    connectOutboundQueueToStores(*t.db);
    OutboundOperationDao::Records records;
    std::vector<QString> ids;
    std::set<QString> expected;
    // Goes through the enum's own description, so a kind added there is tested without a change
    // here. Each kind gets its own entity id, and a wrong answer therefore names the kind.
    for (const auto& [kind, name] : EnumDescription<OutboundOperationKind>::values) {
        OutboundOperationRecord r;
        r.kind = kind;
        r.entityId = QStringLiteral("e-") + QLatin1String(name);
        r.operationId = QStringLiteral("op-") + QLatin1String(name);
        r.deduplicationKey = QLatin1String(name);
        r.companyId = QStringLiteral("C1");
        r.status = OutboundOperationStatus::pending;
        records.push_back(r);
        ids.push_back(r.entityId);
        // The expected set follows entityKind, so the hook and that function must agree on what
        // acts on a product.
        if (entityKind(kind) == OutboundEntityKind::product) expected.insert(r.entityId);
    }
    runSync(t.db->dao<OutboundOperationDao>().saveAll(records));
    const auto hook = t.db->dao<ProductDao>().pendingMutationsAmong();
    // The hook is given the ids of all kinds, also those that are not products, so it has to
    // choose by kind and not just by id.
    EXPECT_EQ(runSync(t.db->read([hook, ids](Sql& sql) { return hook(sql, ids); })), expected);
}

TEST(ProductMerge, sameIdTwiceInAPageMergesBothAgainstTheStoredRowAndWritesTheLater) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    putProducts(*t.db, {localVersion("p", 100)});
    ProductTableData second = serverVersion("p").product();
    second.name = "Second";
    // Both copies carry the same id and differ only in the name, which shows which of them was
    // written.
    ASSERT_TRUE(runSync(dao.addBulk({serverVersion("p"), serverVersion("p").withProduct(second)})));
    const auto read = runSync(dao.find("p"));
    EXPECT_EQ(read->name(), QString("Second"));
    // Revision 4 and time 100 exist only in the stored row, so the copy that was written must have
    // been merged with it.
    EXPECT_EQ(read->product().localRevision, 4);
    EXPECT_EQ(read->product().serverConfirmedAtMs, 100);
}

TEST(ProductMerge, aFailingHookRollsThePageBack) {
    Log::init();
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    putProducts(*t.db, {localVersion("p", 100)});
    // Stands in for a queue that cannot be read.
    dao.setPendingMutationsAmong([](Sql&, const std::vector<QString>&) -> std::set<QString> {
        throw std::runtime_error("queue unreadable");
    });
    // "p" is stored, so the hook is asked and throws; a page of new products alone would not reach
    // it. The error comes back as false, not as an exception.
    EXPECT_FALSE(runSync(dao.addBulk({serverVersion("new"), serverVersion("p")})));
    EXPECT_TRUE(logged("add product error"));
    // "new" has no local changes and stands first in the page, yet it is not stored either: the
    // page is written whole or not at all.
    EXPECT_EQ(runSync(dao.find("new")), std::nullopt);
    EXPECT_EQ(runSync(dao.find("p"))->name(), QString("Local name"));
}

TEST(ProductMerge, serverProductsWithoutAnIdentifierAreSkipped) {
    Log::init();
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    ProductTableData nameless = productRow("", "No id");
    // Rows with an empty id do not fail the page: "p" is stored, the call succeeds, and the two
    // skipped rows appear in the log as one message with their count.
    ASSERT_TRUE(runSync(dao.addBulk({ProductSnapshot(nameless), ProductSnapshot(nameless), serverVersion("p")})));
    EXPECT_EQ(runSync(dao.getIds()), QSet<QString>{"p"});
    EXPECT_TRUE(logged("ProductDao: skipped 2 server product(s) without an identifier"));
    // An empty page counts as success.
    EXPECT_TRUE(runSync(dao.addBulk({})));
}

TEST(ProductMerge, markDeletedCountsOnlyRowsItChanges) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    std::vector<ProductSnapshot> many;
    std::vector<QString> ids;
    // Makes p0 to p699, each with one additional barcode and no barcode of its own.
    for (int i = 0; i < 700; ++i) {
        many.emplace_back(productRow(QString("p%1").arg(i)), std::vector{extraBarcode("b")});
        ids.push_back(QString("p%1").arg(i));
    }
    putProducts(*t.db, many);
    ids.push_back("missing");
    EXPECT_EQ(runSync(dao.markDeleted({})), 0);
    EXPECT_EQ(runSync(dao.markDeleted({"p0"})), 1);
    // The list holds 701 ids: 700 products and "missing". One was marked just before and one does
    // not exist, which leaves 699. The same call again changes nothing and returns 0.
    EXPECT_EQ(runSync(dao.markDeleted(ids)), 699);
    EXPECT_EQ(runSync(dao.markDeleted(ids)), 0);
    EXPECT_FALSE(runSync(dao.find("p5"))->product().isVisible);
    EXPECT_EQ(runSync(dao.find("p5"))->barcodes().size(), 1u);  // child rows stay
    // The 700 marked products and the one with an empty id are left out of the reconcilable ids,
    // so "alive" is the only one returned.
    putProducts(*t.db, {ProductSnapshot(productRow("alive")), ProductSnapshot(productRow(""))});
    EXPECT_EQ(runSync(dao.getReconcilableIds()), std::vector<QString>{"alive"});
    EXPECT_TRUE(runSync(dao.importAll({serverVersion("imported")})));
    EXPECT_TRUE(runSync(dao.importAll({})));
}

// A product the server sends without a confirmation time is confirmed at the program's now; one
// already confirmed keeps its time when the clock moves on.
TEST(ProductMerge, unconfirmedServerProductsAreStampedWithTheProgramClock) {
    // Declared before the database, so the controlled clock is there when the database is created
    // and is destroyed after it.
    VirtualTime time;
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    const qint64 start = time.clock().nowMs();
    ASSERT_TRUE(runSync(dao.addBulk({serverVersion("first")})));

    time.advance(std::chrono::hours(5));
    // "first" arrives again without a time but already has one stored, so it keeps the start time.
    // "second" is new and gets the current time, 18,000,000 ms later.
    ASSERT_TRUE(runSync(dao.addBulk({serverVersion("first"), serverVersion("second")})));
    EXPECT_EQ(runSync(dao.find("first"))->product().serverConfirmedAtMs, start);
    EXPECT_EQ(runSync(dao.find("second"))->product().serverConfirmedAtMs, start + 5 * 3600 * 1000);
}
