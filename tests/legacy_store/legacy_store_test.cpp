// The store file in a real documents folder: pages, keys, replace, clear, queries, damaged
// records, the layout freeze, reads inside a database write, a killed write and the version guard.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/open_app_database.h"
#include "core/services/app_paths.h"
#include "database/legacy/legacy_store.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/legacy_collections.h"
#include "database/legacy/types/legacy_query_filters.h"
#include "database/legacy/types/order_types.h"
#include "legacy_test_support.h"
#include "support/run_sync.h"
#include "support/sqlite_file.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;
using Kind = LegacyStoreError::Kind;

namespace {

// Exercises LegacyStore against a real SQLite file in temporary folders. Most tests put orders
// built by one helper through the fixture's store, then read them back by key, page or filter.
// Tests that touch the file behind the store's back close the store first and open it again
// afterwards, because layouts and version are checked at opening. The crash test starts this same
// program as a child, which does its write during static initialisation and ends before main.
IsarOrder order(const QString& id, const QString& company = QStringLiteral("company-1"),
                std::optional<QString> syncStatus = QStringLiteral("SUCCESS")) {
    // The fixed seed makes two calls with the same arguments give equal orders, so a test can
    // compare a record it read with a freshly built one. It also gives the texts that the filters
    // look for, such as editStatus-7.
    IsarOrder o = filled<IsarOrder>(7);
    o.id = id;
    o.companyId = company;
    o.syncStatus = std::move(syncStatus);
    // Cleared so that a test starts from an absent errorType and sets one only where it matters.
    o.errorType = std::nullopt;
    return o;
}

std::vector<QString> idsOf(const LegacyPage<IsarOrder>& page) {
    std::vector<QString> ids;
    for (const auto& [key, o] : page.objects) ids.push_back(o.id.value_or(QStringLiteral("<none>")));
    return ids;
}

// A file that cannot be opened gives an empty array instead of a test failure.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// When the test program is started with LEGACY_CRASH_DIR, it only puts three orders into the store
// there inside one write and, for LEGACY_CRASH_MODE=kill, dies before the commit.
const bool crashChildRan = [] {
    // This initialiser runs before main. Without the variable it yields false and the tests run as
    // usual; with it, the process ends inside the lambda and no test starts.
    const char* dir = std::getenv("LEGACY_CRASH_DIR");
    if (!dir) return false;
    const bool kill = std::getenv("LEGACY_CRASH_MODE") && std::string(std::getenv("LEGACY_CRASH_MODE")) == "kill";
    auto store = LegacyStore::open(QString::fromUtf8(dir), legacyCollections());
    // The batch and the removal share one outer write, so they take effect together: after a
    // commit crash-1 and crash-2 exist and "before" is gone, after a kill neither change may show.
    store->write([&] {
        store->putAll(std::vector<IsarOrder>{order(QStringLiteral("crash-1")), order(QStringLiteral("crash-2"))});
        store->remove<IsarOrder>(fastHash(QStringLiteral("before")));
        // SIGKILL cannot be caught, so no destructor and no rollback code runs; the file stays
        // exactly as the open transaction left it.
        if (kill) std::raise(SIGKILL);
    });
    // The store is closed by hand because _Exit runs no destructors.
    store.reset();
    std::_Exit(0);
}();

class LegacyStoreTest : public ::testing::Test {
protected:
    // Declared before the store on purpose: members are built in this order and destroyed in
    // reverse, so the folders exist when the store opens and outlast it.
    TempFolders folders;
    std::unique_ptr<LegacyStore> store = LegacyStore::open(AppPaths::documentsDir(), legacyCollections());

    void reopen() {
        // Closing comes first; a plain assignment would open the second store while the first
        // still held the file.
        store.reset();
        store = LegacyStore::open(AppPaths::documentsDir(), legacyCollections());
    }
};

TEST_F(LegacyStoreTest, TheFileIsMarvoDbIsarInTheDocumentsFolder) {
    EXPECT_EQ(store->path(), QDir(folders.documents()).filePath(QStringLiteral("marvo_db.isar")));
    EXPECT_TRUE(QFileInfo::exists(store->path()));
    SqliteFile file(store->path(), SqliteFile::Mode::readOnly);
    EXPECT_EQ(file.scalar(QStringLiteral("PRAGMA user_version")), SqlValue(qint64{1}));
    EXPECT_EQ(file.scalar(QStringLiteral("PRAGMA journal_mode")), SqlValue(QStringLiteral("delete")));
    EXPECT_EQ(file.scalar(QStringLiteral("SELECT value FROM legacy_meta WHERE key = 'description'")),
              SqlValue(QString::fromUtf8(legacyDescription(legacyCollections()))));
    // Slots start at 2, behind the static size, and take 3 bytes each: companyId at 2, id at 5,
    // logo at 8, name at 11.
    EXPECT_EQ(file.scalar(QStringLiteral("SELECT slot_offset FROM legacy_layout WHERE type = 'IsarBrand' AND property = 'name'")),
              SqlValue(qint64{11}));
}

// With 2001 records and a limit of 2000, offset 0 gives a full page, offset 2000 gives the one
// left over and offset 4000 gives an empty page, not an error.
TEST_F(LegacyStoreTest, PagesOf2000CutAtTheEdgeInKeyOrder) {
    std::vector<IsarOrder> orders;
    for (int i = 0; i < 2001; ++i) orders.push_back(order(QStringLiteral("o-%1").arg(i)));
    store->putAll(orders);
    EXPECT_EQ(store->count<IsarOrder>(), 2001U);
    const auto first = store->findAll<IsarOrder>(std::nullopt, 0, 2000);
    const auto second = store->findAll<IsarOrder>(std::nullopt, 2000, 2000);
    const auto third = store->findAll<IsarOrder>(std::nullopt, 4000, 2000);
    EXPECT_EQ(first.objects.size(), 2000U);
    ASSERT_EQ(second.objects.size(), 1U);
    EXPECT_TRUE(third.objects.empty());
    EXPECT_TRUE(first.errors.empty());
    // Strictly rising keys prove both the order and that no record appears twice.
    for (std::size_t i = 1; i < first.objects.size(); ++i) EXPECT_LT(first.objects[i - 1].first, first.objects[i].first);
    EXPECT_LT(first.objects.back().first, second.objects.front().first);
    for (const auto& [key, o] : first.objects) EXPECT_EQ(key, legacyKey(o));
    const IsarOrder& last = second.objects.front().second;
    // Keys are hashes, so the record on the second page is not the last one inserted. Its index is
    // read back from its id: "o-17" without the first two characters is 17.
    EXPECT_EQ(last, orders[std::size_t(last.id->mid(2).toInt())]);
}

TEST_F(LegacyStoreTest, PutReplacesByKeyAndMissingKeysReadAsNothing) {
    store->put(order(QStringLiteral("o1"), QStringLiteral("c"), QStringLiteral("PROCESS")));
    store->put(order(QStringLiteral("o2")));
    store->put(order(QStringLiteral("o1"), QStringLiteral("c"), QStringLiteral("SUCCESS")));
    EXPECT_EQ(store->count<IsarOrder>(), 2U);

    // The result has one entry per requested key, in the order asked, and a missing key leaves an
    // empty entry in its place.
    const auto fetch = store->getAll<IsarOrder>(
        {fastHash(QStringLiteral("o1")), fastHash(QStringLiteral("missing")), fastHash(QStringLiteral("o2"))});
    ASSERT_EQ(fetch.objects.size(), 3U);
    ASSERT_TRUE(fetch.objects[0]);
    EXPECT_EQ(fetch.objects[0]->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_FALSE(fetch.objects[1]);
    EXPECT_EQ(fetch.objects[2], order(QStringLiteral("o2")));
    EXPECT_EQ(store->get<IsarOrder>(fastHash(QStringLiteral("missing"))), std::nullopt);

    // Objects without id share the key of the empty text.
    store->put(IsarOrder{});
    IsarOrder emptyId;
    emptyId.id = QString();
    emptyId.orderNumber = QStringLiteral("7");
    store->put(emptyId);
    EXPECT_EQ(store->count<IsarOrder>(), 3U);
    EXPECT_EQ(store->get<IsarOrder>(-3750763034362895579LL), emptyId);

    // The result counts records actually removed, so the missing key adds nothing. What remains is
    // o1 and the record with the empty id.
    EXPECT_EQ(store->deleteAll<IsarOrder>({fastHash(QStringLiteral("o2")), fastHash(QStringLiteral("missing"))}), 1U);
    EXPECT_EQ(store->count<IsarOrder>(), 2U);
}

TEST_F(LegacyStoreTest, ClearEmptiesOneCollectionOnly) {
    store->putAll(std::vector<IsarOrder>{order(QStringLiteral("a")), order(QStringLiteral("b"))});
    store->put(filled<IsarCustomer>(2));
    store->clear<IsarOrder>();
    EXPECT_EQ(store->count<IsarOrder>(), 0U);
    EXPECT_EQ(store->count<IsarCustomer>(), 1U);
    EXPECT_TRUE(store->findAll<IsarOrder>().objects.empty());
}

TEST_F(LegacyStoreTest, QueriesCompareStoredTextsExactly) {
    // Takes the order by value, so the change stays in the copy that goes into the batch.
    auto withError = [](IsarOrder o, std::optional<QString> errorType) {
        o.errorType = std::move(errorType);
        return o;
    };
    store->putAll(std::vector<IsarOrder>{
        withError(order(QStringLiteral("1"), QStringLiteral("company-1"), QStringLiteral("PROCESS")), std::nullopt),
        withError(order(QStringLiteral("2"), QStringLiteral("COMPANY-1"), QStringLiteral("PROCESS")), QString()),
        withError(order(QStringLiteral("3"), QStringLiteral("company-1"), QStringLiteral("FAIL")), QStringLiteral("PRICE")),
        withError(order(QStringLiteral("4"), QStringLiteral("company-1"), std::nullopt), QString()),
        withError(order(QStringLiteral("5"), QStringLiteral("company-2"), QStringLiteral("process")), std::nullopt),
    });
    using F = LegacyFilter;
    using Q = IsarOrderQueryFilter;
    const auto unsent = Q::syncStatusEqualTo(QStringLiteral("PROCESS")) || Q::syncStatusEqualTo(QStringLiteral("FAIL"));
    // The expected ids are written in ascending order to match the sorted result. Negation also
    // takes in absent values: "not PROCESS" matches 3 (FAIL), 4 (no status) and 5 (lower-case
    // process).
    const struct {
        const char* what;
        F filter;
        std::vector<QString> ids;
    } cases[] = {
        {"company, case-sensitive", Q::companyIdEqualTo(QStringLiteral("company-1")), {"1", "3", "4"}},
        {"upper-case company", Q::companyIdEqualTo(QStringLiteral("COMPANY-1")), {"2"}},
        {"errorType empty", Q::errorTypeEqualTo(QString()), {"2", "4"}},
        {"errorType absent", Q::errorTypeIsNull(), {"1", "5"}},
        {"empty or absent", Q::errorTypeEqualTo(QString()) || Q::errorTypeIsNull(), {"1", "2", "4", "5"}},
        {"any of PROCESS, FAIL", F::anyOf("syncStatus", {QStringLiteral("PROCESS"), QStringLiteral("FAIL")}), {"1", "2", "3"}},
        {"company and unsent", Q::companyIdEqualTo(QStringLiteral("company-1")) && unsent, {"1", "3"}},
        {"not PROCESS", !Q::syncStatusEqualTo(QStringLiteral("PROCESS")), {"3", "4", "5"}},
        {"absent status", F::isNull("syncStatus"), {"4"}},
        {"edit status", Q::editStatusEqualTo(QStringLiteral("editStatus-7")), {"1", "2", "3", "4", "5"}},
        {"delete status in another case", Q::deleteStatusEqualTo(QStringLiteral("DeleteStatus-7")), {}},
    };
    for (const auto& c : cases) {
        auto ids = idsOf(store->findAll<IsarOrder>(c.filter));
        // The store returns records in the order of their hashed keys, which says nothing about
        // the order of the ids.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.what;
    }
    // Offset and limit count matching records only.
    EXPECT_EQ(store->findAll<IsarOrder>(F::equalTo("companyId", QStringLiteral("company-1")), 1, 1).objects.size(), 1U);
    // A filter on an unknown property name throws instead of matching nothing.
    EXPECT_EQ(errorKind([&] { (void)store->findAll<IsarOrder>(F::equalTo("noSuchProperty", QString())); }), Kind::notRegistered);

    // An enumerated property compares its stored name.
    IsarProduct pending = filled<IsarProduct>(1);
    pending.id = QStringLiteral("p1");
    pending.outboundSyncState = OutboundProductSyncState::pending;
    IsarProduct synced = pending;
    // The copy needs its own id, or it would replace the first product under the same key.
    synced.id = QStringLiteral("p2");
    synced.outboundSyncState = OutboundProductSyncState::synced;
    store->putAll(std::vector<IsarProduct>{pending, synced});
    using P = IsarProductQueryFilter;
    const auto backlog = store->findAll<IsarProduct>(P::outboundSyncStateEqualTo(OutboundProductSyncState::pending) ||
                                                     P::outboundSyncStateEqualTo(OutboundProductSyncState::failed));
    ASSERT_EQ(backlog.objects.size(), 1U);
    EXPECT_EQ(backlog.objects.front().second.id, QStringLiteral("p1"));
}

TEST_F(LegacyStoreTest, AnUndecodableRecordIsReportedAndTheReadGoesOn) {
    store->putAll(std::vector<IsarOrder>{order(QStringLiteral("a")), order(QStringLiteral("b"))});
    const qint64 bad = fastHash(QStringLiteral("bad"));
    // A record opens with its static size, low byte first, so this one claims 65535 bytes while
    // holding three. putRaw stores it without decoding, and the damage shows only on reading.
    store->putRaw(legacyType<IsarOrder>(), bad, QByteArray::fromHex("ffff00"));
    const auto page = store->findAll<IsarOrder>();
    EXPECT_EQ(page.objects.size(), 2U);
    ASSERT_EQ(page.errors.size(), 1U);
    EXPECT_EQ(page.errors.front().key, bad);
    // Reads of several records leave the damaged entry empty and list its key among the errors,
    // whereas get() for the single key throws.
    const auto fetch = store->getAll<IsarOrder>({bad, fastHash(QStringLiteral("a"))});
    EXPECT_FALSE(fetch.objects[0]);
    EXPECT_TRUE(fetch.objects[1]);
    ASSERT_EQ(fetch.errors.size(), 1U);
    EXPECT_EQ(fetch.errors.front().key, bad);
    EXPECT_EQ(errorKind([&] { (void)store->get<IsarOrder>(bad); }), Kind::format);
    // A filtered scan reports it too.
    EXPECT_EQ(store->findAll<IsarOrder>(LegacyFilter::isNull("errorType")).errors.size(), 1U);
    // Raw bytes come back as they were put.
    EXPECT_EQ(store->getRaw(legacyType<IsarOrder>(), bad), QByteArray::fromHex("ffff00"));
}

TEST_F(LegacyStoreTest, AnObjectThatCannotBeEncodedStoresNothingOfItsBatch) {
    store->put(order(QStringLiteral("before")));
    IsarOrder broken = order(QStringLiteral("broken"));
    // A lone high surrogate has no valid UTF-8 form, so encoding this order fails.
    broken.orderDetail->comment = QString(QChar(0xD800));
    // The valid order "x" comes first in the batch, so a count of 1 shows that it was not kept
    // either.
    EXPECT_EQ(errorKind([&] { store->putAll(std::vector<IsarOrder>{order(QStringLiteral("x")), broken}); }), Kind::range);
    EXPECT_EQ(store->count<IsarOrder>(), 1U);
    // Inside a write, the failure rolls back what the write did before it.
    EXPECT_EQ(errorKind([&] {
                  // The clear has already run when put() throws, so finding the old order
                  // afterwards proves that the whole write was undone.
                  store->write([&] {
                      store->clear<IsarOrder>();
                      store->put(broken);
                  });
              }),
              Kind::range);
    EXPECT_EQ(store->count<IsarOrder>(), 1U);
}

TEST_F(LegacyStoreTest, ANewPropertyGetsASlotAfterTheFrozenStaticSize) {
    // Make the file look as if it was written before IsarBrand had `logo` (id 2, at 8..10): the
    // old layout had companyId @2, id @5, name @11 and S = 14 -- the freed slot stays unused.
    store.reset();
    {
        SqliteFile file(QDir(folders.documents()).filePath(QStringLiteral("marvo_db.isar")));
        file.exec(QStringLiteral("DELETE FROM legacy_layout WHERE type = 'IsarBrand' AND property = 'logo'"));
    }
    reopen();
    const LegacyLayout& layout = store->layouts().of(legacyType<IsarBrand>());
    // Offsets follow the property order companyId, id, logo, name. The three known properties keep
    // their places, logo gets the 3 bytes from 14, and the static size grows to 17.
    EXPECT_EQ(layout.offsets, (std::vector<quint32>{2, 5, 14, 11}));
    EXPECT_EQ(layout.staticSize, 17U);

    // A record of the old form (S = 14) reads logo as absent; a new record carries it.
    const QByteArray old = QByteArray::fromHex("0e00" "0e0000" "110000" "000000" "150000" "000000" "010000" "62" "010000" "6e");
    store->putRaw(legacyType<IsarBrand>(), fastHash(QStringLiteral("b")), old);
    // The slot for logo begins at 14, which is where the static part of this record ends, so it
    // reads as absent.
    EXPECT_EQ(store->get<IsarBrand>(fastHash(QStringLiteral("b"))), (IsarBrand{QStringLiteral("b"), QStringLiteral("n"), QString(), std::nullopt}));
    IsarBrand withLogo{QStringLiteral("c"), QStringLiteral("n"), QString(), QStringLiteral("logo.png")};
    store->put(withLogo);
    EXPECT_EQ(store->getRaw(legacyType<IsarBrand>(), legacyKey(withLogo))->left(2), QByteArray::fromHex("1100"));
    reopen();
    EXPECT_EQ(store->get<IsarBrand>(legacyKey(withLogo)), withLogo);
    // Opening again must not move the slot or grow the size further, or records already written
    // with 17 would be misread.
    EXPECT_EQ(store->layouts().of(legacyType<IsarBrand>()).staticSize, 17U);
}

TEST_F(LegacyStoreTest, ReadsRunInsideADatabaseWriteBody) {
    store->putAll(std::vector<IsarOrder>{order(QStringLiteral("a")), order(QStringLiteral("b"))});
    auto db = runSync(openAppDatabase());
    // The task captures a plain pointer, so the store has to stay open until runSync returns.
    LegacyStore* legacy = store.get();
    auto task = db->write(TableNames{}, [legacy](Sql&) {
        // The page is taken before the third order is put, which is why the body returns 2 and the
        // later count is 3.
        const auto page = legacy->findAll<IsarOrder>(std::nullopt, 0, 2000);
        legacy->put(order(QStringLiteral("c")));
        return page.objects.size();
    });
    EXPECT_EQ(runSync(std::move(task)), 2U);
    EXPECT_EQ(store->count<IsarOrder>(), 3U);
}

int runCrashChild(const QString& dir, const QString& mode) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LEGACY_CRASH_DIR"), dir);
    env.insert(QStringLiteral("LEGACY_CRASH_MODE"), mode);
    child.setProcessEnvironment(env);
    // Should the child ever reach main, this argument makes it list the tests instead of running
    // them, so it cannot start children of its own.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
    EXPECT_TRUE(child.waitForFinished(60000));
    // A death by signal is mapped to -1, which keeps it apart from the normal exit code 0.
    return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
}

TEST_F(LegacyStoreTest, AWriteKilledBeforeItsCommitLeavesTheFileAsBefore) {
    ASSERT_FALSE(crashChildRan);
    store->put(order(QStringLiteral("before")));
    const QString path = store->path();
    store.reset();
    // Read only after the store is closed, so the bytes are those of a file at rest.
    const QByteArray before = fileBytes(path);

    EXPECT_EQ(runCrashChild(folders.documents(), QStringLiteral("kill")), -1);
    // Reopening comes before the byte comparison because SQLite rolls back a journal left by the
    // killed process when the file is next read.
    reopen();
    EXPECT_EQ(store->count<IsarOrder>(), 1U);
    EXPECT_TRUE(store->get<IsarOrder>(fastHash(QStringLiteral("before"))));
    store.reset();
    EXPECT_EQ(fileBytes(path), before);

    // The same child without the kill shows that its write does change the file, so the unchanged
    // bytes above are due to the missing commit.
    EXPECT_EQ(runCrashChild(folders.documents(), QStringLiteral("commit")), 0);
    reopen();
    auto ids = idsOf(store->findAll<IsarOrder>());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("crash-1"), QStringLiteral("crash-2")}));
}

TEST_F(LegacyStoreTest, AFileOfANewerContainerVersionIsRefusedAndLeftUntouched) {
    store->put(order(QStringLiteral("kept")));
    const QString path = store->path();
    store.reset();
    {
        SqliteFile file(path);
        file.exec(QStringLiteral("PRAGMA user_version = 2"));
    }
    // Taken after the version was raised and that connection closed, so a difference later could
    // come only from the refused open.
    const QByteArray before = fileBytes(path);
    EXPECT_EQ(errorKind([&] { (void)LegacyStore::open(folders.documents(), legacyCollections()); }), Kind::version);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

TEST_F(LegacyStoreTest, ACollectionTheStoreWasNotOpenedWithIsRefused) {
    // A folder of its own keeps this store away from the fixture's file, which is open with the
    // full set of collections.
    const QString other = QDir(folders.root()).filePath(QStringLiteral("other"));
    auto brands = LegacyStore::open(other, {&legacyType<IsarBrand>()});
    EXPECT_EQ(errorKind([&] { (void)brands->count<IsarOrder>(); }), Kind::notRegistered);
    EXPECT_EQ(brands->count<IsarBrand>(), 0U);
}

}  // namespace
