// The facade over the legacy store at start-up, on real files in a fresh documents folder: the
// writes that reach both stores (bookmarks, debts), the legacy queue's move into sqlite and the
// copy of a large business store in pages.

#include "app_db_fixture.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;
using namespace marvo::test::app_db_fixture;

namespace {

// The SQLite-side form of a favourite. The update time ends in 123 ms, so a conversion that
// dropped the milliseconds would show in the legacy row.
CompanyBookmarkSnapshot favourite(const QString& localId, const QString& companyId, BookmarkSync sync) {
    CompanyBookmarkSnapshot b;
    b.localId = localId;
    b.companyId = companyId;
    b.entityType = QStringLiteral("product");
    b.entityId = localId + QStringLiteral("-p");
    b.position = 3;
    b.syncStatus = sync;
    b.updatedAt = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc());
    b.serverUpdatedAt = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    return b;
}

// Two debts built here differ only in id and amount, so a test can build one again to get the
// expected values of the other fields.
IsarClientDebt debt(const QString& id, double amount) {
    IsarClientDebt d = filled<IsarClientDebt>(8);
    d.id = id;
    d.amount = amount;
    return d;
}

}  // namespace

TEST(AppDbLegacyWrites, CompanyBookmarksAreReplacedInBothStoresAndAFailingLegacyWriteKeepsSqlite) {
    Workstation w;
    w.start();
    // These rows are put in after the start, so the import has not carried them into SQLite and
    // they exist on the legacy side alone.
    w.old().putAll(std::vector<IsarCompanyBookmark>{bookmark(QStringLiteral("old-1"), QStringLiteral("SUCCESS"))});
    IsarCompanyBookmark foreign = bookmark(QStringLiteral("foreign-1"), QStringLiteral("SUCCESS"));
    // A favourite of another company: replacing those of company-1 must leave it where it is.
    foreign.companyId = QStringLiteral("company-2");
    w.old().put(foreign);

    runSync(w.appDb->replaceCompanyBookmarks(QStringLiteral("company-1"),
                                             {favourite(QStringLiteral("new-1"), QStringLiteral("company-1"), BookmarkSync::success),
                                              favourite(QStringLiteral("new-2"), QStringLiteral("company-1"), BookmarkSync::process)}));
    const auto legacyMarks = w.old().findAll<IsarCompanyBookmark>();
    std::vector<QString> ids;
    // Id and status are joined so that one comparison covers both, including the upper-case text
    // the enum becomes in the legacy store. Sorting makes the check independent of the order in
    // which the store returns its rows.
    for (const auto& [key, b] : legacyMarks.objects) ids.push_back(b.localId + QLatin1Char(':') + b.syncStatus);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("foreign-1:SUCCESS"), QStringLiteral("new-1:SUCCESS"),
                                         QStringLiteral("new-2:PROCESS")}));
    const auto stored = w.old().get<IsarCompanyBookmark>(fastHash(QStringLiteral("new-1")));
    EXPECT_EQ(stored->updatedAtMs, 1700000000123);
    // Two and not three: the foreign favourite never reached SQLite.
    EXPECT_EQ(runSync(w.db->dao<CompanyBookmarkDao>().getAll()).size(), 2u);

    // A legacy store that refuses the write: logged, SQLite has the new favourites, no failure.
    QTemporaryDir elsewhere;
    // This store is opened with the product type alone, so it has no collection for bookmarks and
    // the write to it fails. It shares SQLite and the settings with w, but not w's legacy store.
    // The folder is declared first so that it outlives the store opened in it.
    AppDB failing(LegacyStore::open(elsewhere.path(), {&legacyType<IsarProduct>()}), *w.db, *w.settings);
    runSync(failing.replaceCompanyBookmarks(QStringLiteral("company-1"),
                                            {favourite(QStringLiteral("new-3"), QStringLiteral("company-1"), BookmarkSync::success)}));
    const auto marks = runSync(w.db->dao<CompanyBookmarkDao>().getAll());
    // The failure on the legacy side did not undo the replacement: new-1 and new-2 are gone and
    // new-3 stands alone.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].localId, QStringLiteral("new-3"));
    // Polled, so the entry may reach the history a little after the call has returned.
    EXPECT_TRUE(waitUntil([] { return logged(LogLevel::error, QStringLiteral("AppDB: the bookmarks of company-1 did not reach")) == 1; }));
}

// The result says whether the debt may be considered moved. It is true as well when there was
// nothing to move or one of the ids is empty, and false only when another debt already has the new
// id.
TEST(AppDbLegacyWrites, TheDebtMoveNeverOverwritesAnotherDebt) {
    struct Case {
        const char* name;
        const char* oldId;
        const char* newId;
        bool result;
        std::vector<QString> idsAfter;  // sorted
    };
    const Case cases[] = {
        {"moves", "d-1", "d-9", true, {QStringLiteral("d-2"), QStringLiteral("d-9")}},
        {"no such debt", "d-5", "d-9", true, {QStringLiteral("d-1"), QStringLiteral("d-2")}},
        {"empty new id", "d-1", "", true, {QStringLiteral("d-1"), QStringLiteral("d-2")}},
        {"empty old id", "", "d-9", true, {QStringLiteral("d-1"), QStringLiteral("d-2")}},
        {"new id taken", "d-1", "d-2", false, {QStringLiteral("d-1"), QStringLiteral("d-2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new workstation for each case, so the debts one case moves are not there for the next.
        Workstation w;
        w.start();
        w.old().putAll(std::vector<IsarClientDebt>{debt(QStringLiteral("d-1"), 10), debt(QStringLiteral("d-2"), 20)});
        CustomerIsar debtor;
        debtor.id = QStringLiteral("customer-new");
        debtor.name = QStringLiteral("New");
        const bool result = runSync(w.appDb->changeLegacyClientDebtId(QString::fromLatin1(c.oldId), QString::fromLatin1(c.newId), debtor));
        EXPECT_EQ(result, c.result);
        std::vector<QString> ids;
        for (const auto& [key, d] : w.old().findAll<IsarClientDebt>().objects) {
            ids.push_back(*d.id);
            // The id decides the key a row is stored under, so a move has to store the debt anew
            // under the hash of "d-9" and remove the old row. Changing the id field alone would
            // fail here.
            EXPECT_EQ(key, fastHash(*d.id));
            // Only the first case produces d-9. It keeps the amount 10 and the comment of d-1,
            // while its customer is replaced by the debtor passed in.
            if (*d.id == QLatin1String("d-9")) {
                EXPECT_EQ(d.customer, debtor);
                EXPECT_EQ(d.amount, 10.0);
                EXPECT_EQ(d.comment, debt(QStringLiteral("d-1"), 10).comment);
            }
            // In the case of the taken id an overwrite would leave 10 here, the amount of d-1.
            if (*d.id == QLatin1String("d-2")) {
                EXPECT_EQ(d.amount, 20.0);
            }
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.idsAfter);
    }
    // Counted over all the cases together: only the taken id is reported, and the cases with
    // nothing to move stay silent.
    EXPECT_EQ(logged(LogLevel::error, QStringLiteral("AppDB: the legacy client debt d-1 stayed under its id")), 1);
}

TEST(AppDbLegacyWrites, ForgettingDebtsDeletesTheOnesStoredUnderTheirIds) {
    Workstation w;
    w.start();
    w.old().putAll(std::vector<IsarClientDebt>{debt(QStringLiteral("d-1"), 10), debt(QStringLiteral("d-2"), 20)});
    // An id that no row has and an empty id do not turn the result to false, and they do not keep
    // d-1 from being deleted.
    EXPECT_TRUE(runSync(w.appDb->forgetLegacyClientDebts({QStringLiteral("d-1"), QStringLiteral("d-x"), QString()})));
    const auto left = w.old().findAll<IsarClientDebt>().objects;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].second.id, QStringLiteral("d-2"));
    EXPECT_TRUE(runSync(w.appDb->forgetLegacyClientDebts({QString()})));
}

TEST(AppDbStart, ALegacyStoreWithoutSettingsOrFavouritesLeavesTheSettingsSqliteHolds) {
    // A database from a build before the import: its settings are in SQLite, the legacy store is
    // new and empty.
    Workstation w;
    {
        // Opens the file without the Workstation, so it holds settings before any import has run
        // on it. It is closed again before start() opens the same path.
        DatabaseOpenOptions options;
        options.path = w.documents() + QStringLiteral("/marvo.sqlite");
        auto db = runSync(MarvoSqliteDatabase::open(true, options));
        runSync(db->dao<LocalStorageDao>().initialize());
        runSync(db->dao<LocalStorageDao>().write(QStringLiteral("companyId"), QStringLiteral("company-7")));
        runSync(db->close());
    }
    w.start();
    // The import finds no settings in the empty legacy store and must not take that as a reason to
    // clear these.
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-7"));
    w.old().put(IsarStorage{QStringLiteral("companyId"), QStringLiteral("company-legacy")});
    w.start();  // the guard is set: a later legacy change never comes over
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-7"));
}

namespace {

// The deduplication key identifies an entry on both sides; the operation id is derived from it,
// "k-run" giving "k-run-op". Both times are 1000, so a later change of updatedAtMs is easy to see.
IsarOutboundOperation queued(const QString& key, const QString& kind, const QString& entityId, qint64 attempts,
                             const QString& status = QStringLiteral("pending")) {
    IsarOutboundOperation op;
    op.operationId = key + QStringLiteral("-op");
    op.deduplicationKey = key;
    op.companyId = QStringLiteral("company-1");
    op.kind = kind;
    op.entityId = entityId;
    op.status = status;
    op.attemptCount = attempts;
    op.createdAtMs = 1000;
    op.updatedAtMs = 1000;
    return op;
}

}  // namespace

TEST(AppDbStart, TheLegacyQueueMovesIntoSqliteOnceTheLadderIsAtTheTop) {
    Workstation w;
    IsarOutboundOperation running = queued(QStringLiteral("k-run"), QStringLiteral("orderCreate"), QStringLiteral("order-1"), 2,
                                           QStringLiteral("running"));
    // An entry caught in the middle of a run on the earlier release: it still has a lease and the
    // failure class of an earlier attempt.
    running.leaseOwner = QStringLiteral("old-device");
    running.leaseUntilMs = 5000;
    running.lastFailureClass = QStringLiteral("offline");
    const IsarOutboundOperation behind = queued(QStringLiteral("k-behind"), QStringLiteral("orderEdit"), QStringLiteral("order-2"), 5);
    const IsarOutboundOperation ahead = queued(QStringLiteral("k-ahead"), QStringLiteral("customerCreate"), QStringLiteral("customer-1"), 5);
    const IsarOutboundOperation unknown = queued(QStringLiteral("k-unknown"), QStringLiteral("orderPrint"), QStringLiteral("order-3"), 0);
    w.old().putAll(std::vector<IsarOutboundOperation>{running, behind, ahead, unknown});
    w.start();
    // SQLite already holds two of them: one with fewer attempts than the legacy entry, one with more.
    OutboundOperationRecord heldBehind = *LegacyOutboundOperationRecordMapper::toSqliteRecord(behind);
    // The legacy entry has 5 attempts and this one 2, so the move must raise the count to 5. The
    // error code exists only here and shows that the row is updated and not replaced.
    heldBehind.attemptCount = 2;
    heldBehind.lastErrorCode = QStringLiteral("E1");
    OutboundOperationRecord heldAhead = *LegacyOutboundOperationRecordMapper::toSqliteRecord(ahead);
    // The opposite case: 7 attempts here against 5 in the legacy entry, and the count must not
    // fall.
    heldAhead.attemptCount = 7;
    ASSERT_TRUE(runSync(w.db->dao<OutboundOperationDao>().importAll({heldBehind, heldAhead})));
    w.migrate();
    // Version 8 is the top of the ladder, which the queue's move waits for.
    ASSERT_EQ(w.settings->dbVersion(), 8);
    EXPECT_FALSE(w.appDb->migrationUnfinished());

    auto& queue = w.db->dao<OutboundOperationDao>();
    const auto moved = runSync(queue.getByDeduplicationKey(QStringLiteral("k-run")));
    ASSERT_TRUE(moved);
    // A running entry cannot go on under its old lease, so it arrives as pending with lease and
    // failure class cleared. The interrupted run counts as an attempt: 2 becomes 3.
    EXPECT_EQ(moved->status, OutboundOperationStatus::pending);
    EXPECT_EQ(moved->attemptCount, 3);
    EXPECT_FALSE(moved->leaseOwner);
    EXPECT_FALSE(moved->leaseUntilMs);
    EXPECT_FALSE(moved->lastFailureClass);
    EXPECT_GT(moved->updatedAtMs, 1000);
    const auto raised = runSync(queue.getByDeduplicationKey(QStringLiteral("k-behind")));
    EXPECT_EQ(raised->attemptCount, 5);
    EXPECT_EQ(raised->lastErrorCode, QStringLiteral("E1"));
    EXPECT_EQ(runSync(queue.getByDeduplicationKey(QStringLiteral("k-ahead")))->attemptCount, 7);
    EXPECT_FALSE(runSync(queue.getByDeduplicationKey(QStringLiteral("k-unknown"))));

    // An entry whose kind has no counterpart in SQLite is neither moved nor deleted. It stays in
    // the legacy queue and is reported once, while the three others are gone from there.
    const auto left = w.old().findAll<IsarOutboundOperation>().objects;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].second.deduplicationKey, QStringLiteral("k-unknown"));
    EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("outbound operation k-unknown has the unknown kind \"orderPrint\"")), 1);
}

TEST(AppDbStart, MovingTheQueueMarksTheLegacyRowsItActsOn) {
    Workstation w;
    w.old().putAll(std::vector<IsarOutboundOperation>{
        queued(QStringLiteral("k-1"), QStringLiteral("orderCreate"), QStringLiteral("order-1"), 0),
        queued(QStringLiteral("k-2"), QStringLiteral("customerCreate"), QStringLiteral("customer-1"), 0)});
    w.start();
    // Only the marks are looked at here, so the rows are put in after the ladder has passed the
    // copies (the adoption of the second start brings them over with the queue).
    runSync(w.store->put(QStringLiteral("dbVersion"), QStringLiteral("8")));
    IsarOrder order;
    order.id = QStringLiteral("order-1");
    // The sync status has to change while the edit status already says SUCCESS and the delete
    // status is absent. The last must stay absent: marking a row does not invent a state it never
    // had.
    order.syncStatus = QStringLiteral("FAIL");
    order.editStatus = QStringLiteral("SUCCESS");
    IsarCustomer customer;
    customer.id = QStringLiteral("customer-1");
    customer.syncStatus = QStringLiteral("PROCESS");
    // An error left by an earlier attempt, which the mark is expected to clear together with the
    // status.
    customer.syncError = QStringLiteral("timeout");
    w.old().put(order);
    w.old().put(customer);
    // A new database with a version above 1 replays the ladder: the database is reopened first.
    w.start();
    // Both entries were waiting in the legacy queue since before the first start; this is the call
    // that moves them and marks their rows.
    w.migrate();
    EXPECT_EQ(w.old().count<IsarOutboundOperation>(), 0u);
    const auto o = w.old().get<IsarOrder>(fastHash(QStringLiteral("order-1")));
    EXPECT_EQ(o->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(o->editStatus, QStringLiteral("SUCCESS"));
    EXPECT_FALSE(o->deleteStatus);
    const auto c = w.old().get<IsarCustomer>(fastHash(QStringLiteral("customer-1")));
    EXPECT_EQ(c->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_FALSE(c->syncError);
}

namespace {

// Sets just these two columns. The watermark is wrapped in an optional because that is the
// column's type, and set() needs the value to match it.
SyncMetadataTableCompanion cursor(const QString& resource, const QString& watermark) {
    SyncMetadataTableCompanion row;
    row.set(&SyncMetadataTableData::resource, resource);
    row.set(&SyncMetadataTableData::lastSuccessfulWatermarkUtc, std::optional<QString>(watermark));
    return row;
}

}  // namespace

TEST(AppDbStart, A4500ProductStoreArrivesWholeInAFreshDatabaseInPagesOfTwoThousand) {
    Workstation w;
    seedCompanyData(w.old());
    seedBusinessRows(w.old(), 4500);
    const QString debtLine = QStringLiteral("copied 2 client debt(s) out of the legacy store, 1 without an id skipped");
    // Other tests in the same process may log this line too, so the check at the end looks for one
    // more than now.
    const int debtLinesBefore = logged(LogLevel::info, debtLine);
    int pageTurns = 0;
    // Set before start(), which hands the callback on. Points with other names are ignored.
    w.checkpoint = [&](const QString& point) {
        if (point == QLatin1String("between copy pages")) ++pageTurns;
    };
    w.start();
    // The cursors of the earlier release's synchronisation, found in the new file's bookkeeping.
    runSync(w.db->dao<SyncMetadataDao>().upsert(cursor(QStringLiteral("productsDelta"), QStringLiteral("2024-05-01T00:00:00Z"))));
    // Stored under the earlier names, without the "sqlite." prefix the checks below look for.
    runSync(w.db->dao<SyncMetadataDao>().upsert(cursor(QStringLiteral("clientDebts"), QStringLiteral("2024-05-02T00:00:00Z"))));
    // A precondition: a newly created file asks for the adoption by itself, and migrate() has to
    // clear the request.
    ASSERT_TRUE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    w.migrate();

    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_FALSE(w.appDb->migrationUnfinished());
    EXPECT_FALSE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    // The card without an id is read as well, which makes 4501 records in three pages and so two
    // turns between them. Orders, customers and debts fit in one page each and add none.
    EXPECT_EQ(pageTurns, 2);  // products: 2000, 2000 and 501 records

    // The fake clock makes the confirmation times exact, so they can be compared for equality.
    const qint64 now = w.clock.nowMs();
    auto& products = w.db->dao<ProductDao>();
    EXPECT_EQ(runSync(products.count()), 4500);
    EXPECT_FALSE(runSync(products.getIds()).contains(QString()));
    // Card 7 is one of the first twenty, the ones seeded with every property, so its prices and
    // categories have something to compare.
    const IsarProduct legacyCard = *w.old().get<IsarProduct>(fastHash(productId(7)));
    const ProductSnapshot card = *runSync(products.find(productId(7)));
    const ProductSnapshot expected = IsarProductTableMapper::toSqliteSnapshot(legacyCard, now);
    EXPECT_EQ(card.product().name, expected.product().name);
    EXPECT_EQ(card.product().serverConfirmedAtMs, now);
    EXPECT_EQ(card.product().nameLower, ProductDao::lowered(*expected.product().name));
    // A copied card must be visible unless it is archived or deleted.
    EXPECT_TRUE(card.product().isVisible || card.product().isArchived.value_or(false) || card.product().deleted.value_or(false));
    EXPECT_EQ(card.shopPrices().size(), expected.shopPrices().size());
    EXPECT_EQ(card.currencyPrices().size(), expected.currencyPrices().size());
    EXPECT_EQ(card.categoryParentIds().size(), expected.categoryParentIds().size());
    EXPECT_FALSE(runSync(products.find(productId(1)))->product().serverConfirmedAtMs);  // made here, not delivered
    EXPECT_EQ(runSync(products.find(productId(4499)))->product().barcode, QStringLiteral("478004499"));

    const auto orders = runSync(w.db->dao<OrderDao>().getAllOrders());
    // Four orders were seeded; the one without an id is left out.
    ASSERT_EQ(orders.size(), 3u);
    for (const auto& o : orders) {
        SCOPED_TRACE(o.id->toStdString());
        const auto legacyOrder = w.old().get<IsarOrder>(fastHash(*o.id));
        if (*o.id == QLatin1String("o-unsent")) {
            EXPECT_FALSE(o.serverConfirmedAtMs);
            EXPECT_TRUE(o.createdOffline);
        } else {
            // o-sent and o-server both count as confirmed, but only o-sent was made on this
            // machine: it has the status SUCCESS, while o-server has no sync status.
            EXPECT_EQ(o.serverConfirmedAtMs, now);
            EXPECT_EQ(o.createdOffline, *o.id == QLatin1String("o-sent"));
        }
        // o-server has no detail, so presence is compared first and the contents only where there
        // are any.
        EXPECT_EQ(o.orderDetail.has_value(), legacyOrder->orderDetail.has_value());
        if (o.orderDetail) {
            EXPECT_EQ(o.orderDetail->orderItems->size(), legacyOrder->orderDetail->orderItems->size());
            EXPECT_EQ(o.orderDetail->totalPrice, legacyOrder->orderDetail->totalPrice);
        }
    }

    auto& customers = w.db->dao<CustomerDao>();
    const auto people = runSync(customers.getAll({QStringLiteral("c-unsent"), QStringLiteral("c-known")}));
    ASSERT_EQ(people.size(), 2u);
    for (const auto& c : people) {
        // The customer still in PROCESS arrives without a confirmation time, the one without a
        // status arrives with it.
        EXPECT_EQ(c.serverConfirmedAtMs.has_value(), *c.id == QLatin1String("c-known")) << c.id->toStdString();
    }

    const auto debts = runSync(w.db->dao<ClientDebtDao>().getAll({QStringLiteral("d-1"), QStringLiteral("d-2")}));
    ASSERT_EQ(debts.size(), 2u);
    for (const auto& d : debts) {
        EXPECT_EQ(d.companyId, QStringLiteral("company-1"));
        // The company is passed to the mapper separately; it is the one the companyId setting
        // names. Comparing whole snapshots also covers d-2, whose transactions are absent.
        EXPECT_EQ(d, LegacyClientDebtTableMapper::toSqliteSnapshot(*w.old().get<IsarClientDebt>(fastHash(*d.id)), QStringLiteral("company-1")));
    }
    EXPECT_TRUE(waitUntil([&] { return logged(LogLevel::info, debtLine) == debtLinesBefore + 1; }));

    // The cursors were carried over to the current synchronisation's names before the copies.
    auto& sync = w.db->dao<SyncMetadataDao>();
    EXPECT_EQ(runSync(sync.read(QStringLiteral("sqlite.productsDelta")))->lastSuccessfulWatermarkUtc,
              QStringLiteral("2024-05-01T00:00:00Z"));
    EXPECT_EQ(runSync(sync.read(QStringLiteral("sqlite.clientDebts")))->lastSuccessfulWatermarkUtc,
              QStringLiteral("2024-05-02T00:00:00Z"));

    // The queue moved, its legacy entries gone and the rows it acts on marked.
    EXPECT_EQ(w.old().count<IsarOutboundOperation>(), 0u);
    EXPECT_TRUE(runSync(w.db->dao<OutboundOperationDao>().getByDeduplicationKey(QStringLiteral("order:o-unsent:create"))));
    // The mark has to come after the copy. Had the order been SUCCESS when it was copied, it would
    // have arrived as confirmed, as o-sent did, and the check on o-unsent above would fail.
    EXPECT_EQ(w.old().get<IsarOrder>(fastHash(QStringLiteral("o-unsent")))->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(w.old().get<IsarCustomer>(fastHash(QStringLiteral("c-unsent")))->syncStatus, QStringLiteral("SUCCESS"));
    // Tokens: only in the secure store.
    EXPECT_EQ(w.secure.entries().value(accessKey), QStringLiteral("access-secret"));
    EXPECT_FALSE(w.store->get(accessKey));
    EXPECT_FALSE(w.legacyValue(accessKey));

    // A second start copies nothing again, and a legacy card changed meanwhile stays as SQLite has it.
    IsarProduct changed = legacyCard;
    // legacyCard keeps the earlier name, so the last check can tell which of the two SQLite holds.
    changed.name = QStringLiteral("changed in the legacy store");
    w.old().put(changed);
    w.start();
    w.migrate();
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().count()), 4500);
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().find(productId(7)))->product().name, legacyCard.name);
}

TEST(AppDbStart, AnExistingDatabaseKeepsTheRowsItHoldsAndGetsThePlainQueueMove) {
    Workstation w;
    seedCompanyData(w.old());
    seedBusinessRows(w.old(), 30);
    w.start();
    // A database of an earlier build of this release: the ladder stood at 6, one card and one
    // debt already in SQLite, and nothing to adopt.
    ProductTableData held;
    // The same id as a seeded legacy card but another name, so an overwrite by the copy would be
    // seen.
    held.id = productId(3);
    held.name = QStringLiteral("as SQLite has it");
    ASSERT_TRUE(runSync(w.db->dao<ProductDao>().importAll({ProductSnapshot(held)})));
    ClientDebtSnapshot heldDebt;
    heldDebt.id = QStringLiteral("d-1");
    heldDebt.companyId = QStringLiteral("company-1");
    heldDebt.comment = QStringLiteral("as SQLite has it");
    runSync(w.db->dao<ClientDebtDao>().put(heldDebt));
    runSync(w.db->dao<SyncMetadataDao>().upsert(cursor(QStringLiteral("productsDelta"), QStringLiteral("2024-05-01T00:00:00Z"))));
    // The first start created the file, so the request for adoption is set; it is withdrawn to
    // make the database look like an existing one.
    runSync(w.db->dao<SyncMetadataDao>().writeLegacyRowAdoptionPending(false));
    // At 6 the copies are still to come, so the ladder does run them, over the rows put in above.
    runSync(w.store->put(QStringLiteral("dbVersion"), QStringLiteral("6")));
    const int adoptionsBefore = logged(LogLevel::warning, QStringLiteral("performMigrationDB: adopting"));
    // Reopened so that the migration starts from the stored version and flag.
    w.start();
    w.migrate();

    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_FALSE(w.appDb->migrationUnfinished());
    // The 29 missing cards are added to the one held, and the card without an id stays out.
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().count()), 30);
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().find(productId(3)))->product().name, QStringLiteral("as SQLite has it"));
    EXPECT_EQ(runSync(w.db->dao<ClientDebtDao>().getAll({QStringLiteral("d-1")}))[0].comment, QStringLiteral("as SQLite has it"));
    // d-1 was there already and only d-2 is added; the debt without an id is skipped.
    EXPECT_EQ(runSync(w.db->dao<ClientDebtDao>().getIds()).size(), 2u);
    // SQLite held business rows: its own cursors stand, nothing is carried over.
    EXPECT_FALSE(runSync(w.db->dao<SyncMetadataDao>().read(QStringLiteral("sqlite.productsDelta"))));
    EXPECT_EQ(w.old().count<IsarOutboundOperation>(), 0u);
    // The queue was moved without the adoption, so its warning has not been logged again.
    EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("performMigrationDB: adopting")), adoptionsBefore);
    EXPECT_FALSE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
}

TEST(AppDbStart, TheAdoptionBringsOverTheLegacyRowsTheQueueNamesAndSqliteLacks) {
    Workstation w;
    w.start();  // a new file: the database asks for the adoption
    runSync(w.store->put(QStringLiteral("dbVersion"), QStringLiteral("8")));
    // The legacy rows a rolled-back build left: named by the legacy queue, by the SQLite queue (and
    // what it waits for), or by nothing.
    IsarProduct named = filled<IsarProduct>(1);
    // Three cards for three ways of being named: p-named by a legacy queue entry, p-dependency
    // only by what a SQLite entry waits for, and p-unnamed by nothing. With the version already at
    // 8 the copies do not run, so only the adoption can bring them over.
    named.id = QStringLiteral("p-named");
    IsarProduct waitedFor = filled<IsarProduct>(2);
    waitedFor.id = QStringLiteral("p-dependency");
    IsarProduct unnamed = filled<IsarProduct>(3);
    unnamed.id = QStringLiteral("p-unnamed");
    w.old().putAll(std::vector<IsarProduct>{named, waitedFor, unnamed});
    IsarOrder legacyOnly = filled<IsarOrder>(4);
    legacyOnly.id = QStringLiteral("o-legacy");
    IsarOrder held = filled<IsarOrder>(5);
    held.id = QStringLiteral("o-held");
    IsarOrder ofSucceeded = filled<IsarOrder>(6);
    ofSucceeded.id = QStringLiteral("o-succeeded");
    w.old().putAll(std::vector<IsarOrder>{legacyOnly, held, ofSucceeded});
    IsarCustomer customer = filled<IsarCustomer>(7);
    customer.id = QStringLiteral("c-named");
    w.old().put(customer);
    // The status decides whether an entry counts. The permanently failed one is still unresolved
    // and brings its customer over; the succeeded one does not bring o-succeeded.
    w.old().putAll(std::vector<IsarOutboundOperation>{
        queued(QStringLiteral("k-product"), QStringLiteral("productCreate"), QStringLiteral("p-named"), 0),
        queued(QStringLiteral("k-customer"), QStringLiteral("customerCreate"), QStringLiteral("c-named"), 0, QStringLiteral("failedPermanent")),
        queued(QStringLiteral("k-done"), QStringLiteral("orderCreate"), QStringLiteral("o-succeeded"), 1, QStringLiteral("succeeded"))});
    w.start();
    // SQLite: the held order (as SQLite has it) and an unresolved edit of the legacy-only order that
    // waits for a product.
    OrderSnapshot heldInSqlite;
    // SQLite holds this order itself, so the entry k-held names it without a need to adopt it.
    heldInSqlite.id = QStringLiteral("o-held");
    heldInSqlite.orderNumber = QStringLiteral("as SQLite has it");
    ASSERT_TRUE(runSync(w.db->dao<OrderDao>().importAll({heldInSqlite})));
    OutboundOperationRecord edit = *LegacyOutboundOperationRecordMapper::toSqliteRecord(
        queued(QStringLiteral("k-edit"), QStringLiteral("orderEdit"), QStringLiteral("o-legacy"), 0));
    // The only mention of p-dependency, so it comes over only if the dependencies of an entry are
    // followed as well as its own entity.
    edit.dependencies = {OutboundEntityDependencyRecord{OutboundEntityType::product, QStringLiteral("p-dependency")}};
    OutboundOperationRecord heldEdit = *LegacyOutboundOperationRecordMapper::toSqliteRecord(
        queued(QStringLiteral("k-held"), QStringLiteral("orderEdit"), QStringLiteral("o-held"), 0));
    ASSERT_TRUE(runSync(w.db->dao<OutboundOperationDao>().importAll({edit, heldEdit})));
    // The request has survived the restart; without it migrate() would have no adoption to do.
    ASSERT_TRUE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    // The argument is the count with its noun, such as "2 card(s)", so the needle matches only
    // when exactly that many rows were adopted.
    const auto adopted = [](const char* what) {
        return logged(LogLevel::warning, QStringLiteral("performMigrationDB: adopting %1 a rolled-back build left in").arg(QLatin1String(what)));
    };
    const int cards = adopted("2 card(s)");
    const int sales = adopted("1 sale(s)");
    const int people = adopted("1 customer(s)");
    w.migrate();

    EXPECT_FALSE(w.appDb->migrationUnfinished());
    EXPECT_FALSE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    const QSet<QString> productIds = runSync(w.db->dao<ProductDao>().getIds());
    // Compared as a whole set, so an unwanted p-unnamed would fail the test just as a missing card
    // would.
    EXPECT_EQ(productIds, (QSet<QString>{QStringLiteral("p-named"), QStringLiteral("p-dependency")}));
    EXPECT_EQ(runSync(w.db->dao<OrderDao>().getIds()), (QSet<QString>{QStringLiteral("o-legacy"), QStringLiteral("o-held")}));
    EXPECT_EQ(runSync(w.db->dao<OrderDao>().get(QStringLiteral("o-held")))->orderNumber, QStringLiteral("as SQLite has it"));
    // The edit of o-legacy was in the SQLite queue, not the legacy one: both queues are searched
    // for names.
    EXPECT_EQ(runSync(w.db->dao<OrderDao>().get(QStringLiteral("o-legacy")))->orderNumber, legacyOnly.orderNumber);
    EXPECT_EQ(runSync(w.db->dao<CustomerDao>().getIds()), QSet<QString>{QStringLiteral("c-named")});
    // The succeeded entry has left the legacy queue too, although its order was not adopted.
    EXPECT_EQ(w.old().count<IsarOutboundOperation>(), 0u);
    EXPECT_EQ(adopted("2 card(s)"), cards + 1);
    EXPECT_EQ(adopted("1 sale(s)"), sales + 1);
    EXPECT_EQ(adopted("1 customer(s)"), people + 1);
}

TEST(AppDbStart, AFailingCopyLeavesTheLadderAtItsRungAndNothingOfTheCollection) {
    Workstation w;
    seedCompanyData(w.old());
    seedBusinessRows(w.old(), 2100);
    w.start();
    // The second page cannot be written: the first is rolled back with it.
    runSync(w.db->write(ProductDao::tables(), [](Sql& sql) {
        // The trigger refuses a single card. RAISE(ABORT) undoes only the statement that failed,
        // so the empty table expected below depends on the copy holding all its pages in one
        // transaction.
        sql.exec(QStringLiteral("CREATE TRIGGER refuse_second_page BEFORE INSERT ON products WHEN NEW.id = 'p-2050' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }));
    const int errorsBefore = logged(LogLevel::error, QStringLiteral("product, order and customer migration error"));
    // The error is logged and also reaches the caller, so a start cannot go on as if the copy had
    // succeeded.
    EXPECT_THROW(w.migrate(), StoreStateError);
    // The version stays at the last finished rung, and that is what makes the next start try the
    // copy again.
    EXPECT_EQ(w.settings->dbVersion(), 6);
    EXPECT_TRUE(w.appDb->migrationUnfinished());
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().count()), 0);
    EXPECT_EQ(logged(LogLevel::error, QStringLiteral("product, order and customer migration error")), errorsBefore + 1);
    // Once the cause is gone the next start runs the rung again and brings everything.
    runSync(w.db->write(ProductDao::tables(), [](Sql& sql) { sql.exec(QStringLiteral("DROP TRIGGER refuse_second_page")); }));
    w.start();
    w.migrate();
    EXPECT_EQ(w.settings->dbVersion(), 8);
    // All the cards with an id, once each: the failed run left nothing behind to collide with.
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().count()), 2100);
}
