/*
 * Checks the small per-device tables through their DAOs: settings, saved bloc state, price tag
 * templates and sync bookkeeping. A test opens a fresh TempDatabase, waits for DAO calls with
 * runSync, and looks at the outcome through the DAO or with plain SQL where the stored row itself
 * matters. Steps within a test build on the rows left by earlier steps, so their order counts.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/drift_hydrated_storage.h"
#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

TEST(AppSettingsDao, readsFallBackAndEachWriteTouchesOnlyItsColumn) {
    TempDatabase t;
    auto& dao = t.db->dao<AppSettingsDao>();
    // The test has written nothing yet, so these reads must give the defaults the table declares,
    // such as 'ru' and 'leftover'.
    EXPECT_FALSE(runSync(dao.readScaleWeight()));
    EXPECT_EQ(runSync(dao.readLocaleCode()), "ru");
    EXPECT_EQ(runSync(dao.readPriceTagQuantityMode()), "leftover");
    runSync(dao.writeLocaleCode("uz"));
    runSync(dao.writeReadScaleWeight(true));
    runSync(dao.writePriceTagId(QString("t1")));
    runSync(dao.writePriceTagQuantityMode("one"));
    EXPECT_EQ(runSync(dao.readLocaleCode()), "uz");
    EXPECT_EQ(runSync(dao.readPriceTagId()), QString("t1"));
    // Writing nullopt clears the stored id; it is not taken as "leave the column alone".
    runSync(dao.writePriceTagId(std::nullopt));
    EXPECT_EQ(runSync(dao.readPriceTagId()), std::nullopt);
    EXPECT_EQ(runSync(dao.readPrinterType()), "pdf");
    // Five writes to four columns have ended up in one row.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM app_settings"), SqlValue(qint64{1}));
}

TEST(AppSettingsDao, watchLocaleCodeEmitsOnEveryChangeOfTheRow) {
    TempDatabase t;
    auto& dao = t.db->dao<AppSettingsDao>();
    std::vector<QString> values;
    auto stream = dao.watchLocaleCode();
    // The callback fills values by reference; sub is declared later, so it is destroyed before the
    // vector.
    auto sub = stream.listen([&](const QString& v) { values.push_back(v); });
    // The first value is awaited before the write, so the second one can be put down to the write.
    ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    runSync(dao.writePrinterType("thermal"));
    ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }));
    // The printer type changed, not the locale, yet 'ru' came again: the stream reports row
    // changes and does not filter out equal values.
    EXPECT_EQ(values, (std::vector<QString>{"ru", "ru"}));
}

TEST(DriftHydratedStorage, writeIsReadAtOnceAndUnreadableTextIsDropped) {
    TempDatabase t;
    auto& dao = t.db->dao<HydratedStateDao>();
    // A lone brace is not valid JSON. It has to be in the table before build(), which loads the
    // stored states.
    runSync(dao.put("GrocceryBloc", "{"));
    runSync(dao.put("Other", R"({"a":1})"));
    auto storage = runSync(DriftHydratedStorage::build(dao));
    EXPECT_EQ(storage->read("GrocceryBloc"), std::nullopt);
    // The bad row's removal is polled for, since it may finish after build() has returned; the
    // readable "Other" row is the one left.
    ASSERT_TRUE(waitUntil([&] { return t.scalar("SELECT count(*) FROM hydrated_state") == SqlValue(qint64{1}); }));
    // The result is held, not awaited, so the following read shows that a new value is visible
    // before the caller has waited for the write.
    auto write = storage->write("GrocceryBloc", {{"receipts", 2}});
    EXPECT_EQ(storage->read("GrocceryBloc")->dump(), R"({"receipts":2})");
    runSync(std::move(write));
    EXPECT_EQ(runSync(dao.readAll()).value("GrocceryBloc"), R"({"receipts":2})");
    runSync(storage->clear());
    EXPECT_TRUE(runSync(dao.readAll()).isEmpty());
    // "Other" was loaded by build(), so this shows that clear() drops the values held for reading
    // as well as the rows.
    EXPECT_EQ(storage->read("Other"), std::nullopt);
}

TEST(DeviceSettingsDaos, proxyGridAndHiddenColumns) {
    TempDatabase t;
    auto& proxy = t.db->dao<DebugProxySettingsDao>();
    EXPECT_EQ(runSync(proxy.read()), std::nullopt);
    runSync(proxy.write(true, "10.0.0.1", "8888"));
    // The second write replaces the first one's values, and the row keeps the fixed id "default".
    runSync(proxy.write(false, "h", "1"));
    EXPECT_EQ(runSync(proxy.read()), (DebugProxySettingsTableData{"default", false, "h", "1"}));

    auto& grid = t.db->dao<CatalogTableSettingsDao>();
    const QDateTime at(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    runSync(grid.write("c", "s1", "[1]", true, at));
    runSync(grid.write("c", "s2", "[2]", false, at));
    // Company and shop together form the key: this overwrites the first write ("[1]" becomes
    // "[3]") and leaves s2 as it was.
    runSync(grid.write("c", "s1", "[3]", false, at));
    EXPECT_EQ(runSync(grid.read("c", "s1"))->columnsJson, "[3]");
    EXPECT_EQ(runSync(grid.read("c", "s2"))->updatedAt, at);
    EXPECT_EQ(runSync(grid.read("c", "none")), std::nullopt);

    auto& hidden = t.db->dao<ProductImportHiddenColumnDao>();
    runSync(hidden.replace({"quantity"}, "c", "s1"));
    runSync(hidden.replace({"quantity"}, "c", "s2"));
    runSync(hidden.replace({"markup", "supplier"}, "c", "s1"));
    auto names = runSync(hidden.read("c", "s1"));
    // Sorted because the test does not rely on the order in which names are read.
    names.sort();
    EXPECT_EQ(names, (QStringList{"markup", "supplier"}));
    // The repeated name makes the replacement fail as a whole: the two earlier names of s1 are
    // still there afterwards, so removing the old set was undone too.
    EXPECT_THROW(runSync(hidden.replace({"markup", "markup"}, "c", "s1")), DbException);
    EXPECT_EQ(runSync(hidden.read("c", "s1")).size(), 2);
    EXPECT_EQ(runSync(hidden.read("c", "s2")), QStringList{"quantity"});
}

TEST(PriceTagTemplateDao, summariesAndLayoutsComplementEachOther) {
    TempDatabase t;
    auto& dao = t.db->dao<PriceTagTemplateDao>();
    // A layout may arrive before its summary; the row is then created with sort order 0.
    runSync(dao.writeLayout("b", "B", 40.0, 30.0, QString("ean13"), QString("{}"), std::nullopt));
    EXPECT_EQ(runSync(dao.readById("b"))->sortOrder, 0);
    // For "b" the summary changes name and order but keeps the 40 mm width from the layout; "a" is
    // new and gets a row without one.
    runSync(dao.writeSummaries({{"a", "A", 0}, {"b", "B2", 1}}));
    const auto b = runSync(dao.readById("b"));
    EXPECT_EQ(b->name, "B2");
    EXPECT_EQ(b->widthMm, 40.0);
    EXPECT_EQ(b->sortOrder, 1);
    // The argument lists the ids to keep, so "a" is deleted and "b" stays.
    runSync(dao.deleteMissing({"b"}));
    ASSERT_EQ(runSync(dao.readAll()).size(), 1u);
    // The duplicate id fails after the call was meant to drop the old rows, yet the single old row
    // survives.
    EXPECT_THROW(runSync(dao.replaceAll({{"x", "X"}, {"x", "X"}})), DbException);
    EXPECT_EQ(runSync(dao.readAll()).size(), 1u);
    EXPECT_TRUE(runSync(dao.replaceAll({{"x", "X", 1}, {"y", "Y", 0}})));
    // "y" has sort order 0 and "x" has 1, so "y" comes first although it was passed second.
    EXPECT_EQ(runSync(dao.readAll()).front().id, "y");
    EXPECT_TRUE(runSync(dao.replaceAll({})));
    EXPECT_TRUE(runSync(dao.readAll()).empty());
}

TEST(SyncMetadataDao, keysOfOwnedResources) {
    EXPECT_EQ(SyncMetadataDao::keyOf("shops"), "shops");
    EXPECT_EQ(SyncMetadataDao::keyOf("productsDelta"), "sqlite.productsDelta");
    // resourceOfKey accepts just the keys keyOf would produce. "productsDelta" needs the prefix,
    // "shops" must not have it, and a bare prefix names nothing; these give nullopt.
    EXPECT_EQ(SyncMetadataDao::resourceOfKey("productsDelta"), std::nullopt);
    EXPECT_EQ(SyncMetadataDao::resourceOfKey("sqlite.shops"), std::nullopt);
    EXPECT_EQ(SyncMetadataDao::resourceOfKey("sqlite."), std::nullopt);
    EXPECT_EQ(SyncMetadataDao::resourceOfKey("sqlite.clientDebts"), QString("clientDebts"));
    EXPECT_EQ(SyncMetadataDao::resourceOfKey("shops"), QString("shops"));
}

TEST(SyncMetadataDao, staleLocksCompareInstantsWhateverTheTextPrecision) {
    TempDatabase t;
    // Started 10:00:00.5 (microsecond text, as another build wrote it) and 10:00:00 without a
    // fraction; the cut-off is 10:00:00.200. As text, "10:00:00Z" sorts after "10:00:00.200Z".
    t.exec("INSERT INTO sync_metadata (resource, in_progress_watermark_utc, last_started_at, last_error) VALUES "
           "('shops', 'w', '2024-01-01T10:00:00.500000Z', NULL), "
           "('users', 'w', '2024-01-01T10:00:00Z', NULL), "
           "('sqlite.productsDelta', 'w', '2024-01-01T09:00:00.000Z', 'old error'), "
           "('productsDelta', 'w', '2024-01-01T09:00:00.000Z', NULL), "
           "('brands', 'w', NULL, NULL)");
    auto& dao = t.db->dao<SyncMetadataDao>();
    // With the cut-off at 10:00:00.200, "shops" (.500) is kept and "users" (.000) is released. The
    // bare "productsDelta" is older still but is not a key of this DAO, so it stays locked, as
    // does "brands", which has no start time.
    runSync(dao.resetStaleLocks(QDateTime(QDate(2024, 1, 1), QTime(10, 0, 0, 200), Qt::UTC)));
    const auto state = [&](const char* resource) {
        // In SQL, joining text with NULL gives NULL, so both columns are replaced by '-' when
        // empty.
        return sqlValueText(t.scalar(QString("SELECT ifnull(in_progress_watermark_utc, '-') || '|' || "
                                             "ifnull(last_error, '-') FROM sync_metadata WHERE resource = '%1'")
                                         .arg(resource)));
    };
    EXPECT_EQ(state("shops"), "w|-");
    EXPECT_TRUE(state("users").startsWith("-|the run was killed"));
    // The lock is released, but an error already recorded is not overwritten by the "run was
    // killed" text.
    EXPECT_EQ(state("sqlite.productsDelta"), "-|old error");
    EXPECT_EQ(state("productsDelta"), "w|-");
    EXPECT_EQ(state("brands"), "w|-");
}

TEST(SyncMetadataDao, clearForLogoutIsOneUnitAndKeepsTheLegacyFlags) {
    TempDatabase t;
    auto& dao = t.db->dao<SyncMetadataDao>();
    // Sets the flag first, so that finding it false at the end is the work of the logout.
    runSync(dao.writeInitialSyncCompleted());
    t.exec("INSERT INTO sync_metadata (resource) VALUES ('shops')");
    // A failing flag write must not leave the cursors gone and the first-load flag set.
    t.exec("CREATE TRIGGER no_flags BEFORE UPDATE ON sync_global_state BEGIN SELECT RAISE(ABORT, 'io'); END;");
    EXPECT_THROW(runSync(dao.clearForLogout()), DbException);
    // The cursor row is still there, so its deletion was rolled back together with the failed flag
    // update.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sync_metadata"), SqlValue(qint64{1}));
    t.exec("DROP TRIGGER no_flags");
    runSync(dao.clearForLogout());
    const auto state = runSync(dao.readGlobalState());
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->initialSyncCompleted);
    EXPECT_TRUE(state->legacyCursorsMigrated);
    EXPECT_TRUE(state->legacyRowAdoptionPending);  // set when the file was created, kept by logout
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sync_metadata"), SqlValue(qint64{0}));
}

TEST(SyncMetadataDao, seedOwnCursorsCopiesForeignRowsOnce) {
    TempDatabase t;
    auto& dao = t.db->dao<SyncMetadataDao>();
    t.exec("INSERT INTO sync_metadata (resource, in_progress_watermark_utc, last_error) VALUES "
           "('clientDebts', 'w1', 'e1'), ('shops', 'x', NULL)");
    // The key of "shops" is the same with or without ownership, so there is nothing to copy and
    // the count stays at 2.
    runSync(dao.seedOwnCursors({"shops"}));
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sync_metadata"), SqlValue(qint64{2}));
    runSync(dao.seedOwnCursors({"clientDebts"}));
    t.exec("UPDATE sync_metadata SET last_error = 'e2' WHERE resource = 'clientDebts'");
    // The source now says 'e2', but the copy exists already and must keep 'e1'; a second seeding
    // would otherwise overwrite progress made since the first.
    runSync(dao.seedOwnCursors({"clientDebts"}));
    EXPECT_EQ(t.scalar("SELECT in_progress_watermark_utc || last_error FROM sync_metadata WHERE resource = "
                       "'sqlite.clientDebts'"),
              SqlValue(QString("w1e1")));
}
