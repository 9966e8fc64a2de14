/*
 * Checks how sync cursors are written, read, reset and cleared in a temporary database, and how
 * older cursor dates are moved into it. Each test works on its own Store, so no rows or flags
 * carry over between tests. Rows go in through the repository, or straight through the DAO where a
 * test needs a key or text chosen by hand. The migration tests run the adapter over a fake legacy
 * source and read the outcome back through the same repository.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/local_source/legacy_sync_state.h"
#include "database/database_test_support.h"
#include "features/sync_engine/inbound_sync/data/repositories/legacy_local_storage_migration_adapter.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_metadata_repository_impl.h"
#include "products/product_fixtures.h"
#include "support/fake_clock.h"

using namespace marvo;
using namespace marvo::test;
using std::chrono::seconds;

namespace {

const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::utc());
const QString staleText = "the run was killed mid-flight; its in-progress marker went stale";

QDateTime utc(int y, int mo, int d, int h, int mi = 0) { return {QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()}; }

// Members are built in this order: the DAO comes from the open database and the repository takes
// the DAO and the clock, so neither may move above what it uses.
struct Store {
    TempDatabase t;
    FakeClock clock{now};
    SyncMetadataDao& dao = t.db->dao<SyncMetadataDao>();
    SyncMetadataRepositoryImpl cursors{dao, clock};

    // Writes a raw row under any key, past the repository's mapping from resource to key.
    void putRow(const QString& key, std::optional<QString> inProgress, std::optional<QDateTime> startedAt,
                std::optional<QString> error = std::nullopt) {
        SyncMetadataTableData row;
        row.resource = key;
        row.inProgressWatermarkUtc = std::move(inProgress);
        row.lastStartedAt = std::move(startedAt);
        row.lastError = std::move(error);
        runSync(dao.upsert(SyncMetadataTableCompanion::of(row)));
    }
    std::optional<SyncMetadataTableData> row(const QString& key) { return runSync(dao.read(key)); }
};

// Only cursors matters here; a test may change it between two runs of the adapter, while the other
// answers are fixed.
class FakeLegacy : public LegacySyncState {
public:
    LegacyCursorSnapshot cursors;
    LegacyCursorSnapshot readCursors() const override { return cursors; }
    qint64 orderSyncAttemptsOf(const QString&) const override { return 0; }
    bool isMarked(const QString&) const override { return false; }
    QCoro::Task<> mark(QString) override { co_return; }
};

}  // namespace

TEST(InboundCursorStore, emptyCursorWritesAndReadsBackWithEveryFieldInItsStoredForm) {
    Store s;
    // A resource without a row reads as an empty cursor, not as an error.
    const InboundSyncCursor empty = runSync(s.cursors.read(SyncResource::ordersDelta));
    EXPECT_EQ(empty, InboundSyncCursor::empty(SyncResource::ordersDelta));
    runSync(s.cursors.write(empty));
    SyncMetadataTableData bare;
    bare.resource = "sqlite.ordersDelta";  // the stores' resources live under their own keys
    // Writing an empty cursor still creates a row, with everything but the key unset.
    EXPECT_EQ(s.row("sqlite.ordersDelta"), bare);

    // Filled in field by field, so a value lost or changed in storage breaks the comparison after
    // reading back.
    InboundSyncCursor full = InboundSyncCursor::empty(SyncResource::company);
    full.lastSuccessfulWatermarkUtc = utc(2024, 5, 1, 5, 30).addMSecs(123);
    full.inProgressWatermarkUtc = utc(2024, 5, 2, 0);
    full.lastError = "InboundSyncTransportException: timeout";
    full.lastStartedAt = now.addSecs(-60);
    full.lastFinishedAt = now.addSecs(-30);
    full.lastAttemptAt = now.addSecs(-60);
    full.consecutiveFailures = 2;
    full.lastSkipReason = SyncSkipReason::prerequisiteMissing;
    full.lastPassId = "pass-7";
    full.lastDurationMs = 1500;
    runSync(s.cursors.write(full));
    EXPECT_EQ(s.row("company")->lastSuccessfulWatermarkUtc, QString("2024-05-01T05:30:00.123Z"));
    EXPECT_EQ(s.row("company")->lastSkipReason, QString("prerequisiteMissing"));
    EXPECT_EQ(runSync(s.cursors.read(SyncResource::company)), full);

    // Stored texts of other shapes: an offset applies, garbage reads as absent.
    SyncMetadataTableData odd = *s.row("company");
    // 10:00 at +05:00 is 05:00 UTC, which is what the read must give.
    odd.lastSuccessfulWatermarkUtc = "2024-05-01T10:00:00+05:00";
    odd.inProgressWatermarkUtc = "not a time";
    odd.lastSkipReason = "sleeping";
    runSync(s.dao.upsert(SyncMetadataTableCompanion::of(odd)));
    const InboundSyncCursor read = runSync(s.cursors.read(SyncResource::company));
    EXPECT_EQ(read.lastSuccessfulWatermarkUtc, utc(2024, 5, 1, 5));
    EXPECT_EQ(read.inProgressWatermarkUtc, std::nullopt);
    EXPECT_EQ(read.lastSkipReason, std::nullopt);
    // read is const, so the watermark is missing from the returned cursor and not from read
    // itself.
    EXPECT_EQ(read.withoutSuccessfulWatermark().lastSuccessfulWatermarkUtc, std::nullopt);
}

TEST(InboundCursorStore, readAllKeepsRowsThatMapToAResource) {
    Store s;
    s.putRow("sqlite.ordersDelta", std::nullopt, std::nullopt);
    s.putRow("ordersDelta", std::nullopt, std::nullopt);          // leftover of an older release
    s.putRow("sqlite.company", std::nullopt, std::nullopt);       // not a store resource
    s.putRow("shops", std::nullopt, std::nullopt);
    s.putRow("somethingElse", std::nullopt, std::nullopt);
    const auto all = runSync(s.cursors.readAll());
    std::vector<SyncResource> keys;
    for (const auto& [r, _] : all) keys.push_back(r);
    // Two of the five rows survive: ordersDelta counts only under its "sqlite." key, and company
    // is refused with that prefix. shops comes first although its row was written later, so the
    // order does not follow insertion.
    EXPECT_EQ(keys, (std::vector<SyncResource>{SyncResource::shops, SyncResource::ordersDelta}));
}

TEST(InboundCursorStore, staleInProgressMarkersAreResetAfterTheLimit) {
    struct Case {
        const char* key;
        bool inProgress;
        qint64 startedSecondsAgo;
        std::optional<QString> error;
        bool cleared;
        std::optional<QString> errorAfter;
    };
    // With the clock at 12:00 and a limit of 1800 s, a marker set 1801 s ago goes and one from 600
    // s ago stays. The stale text is written only where no error was stored, so "boom" is not
    // lost.
    const Case cases[] = {
        {"sqlite.ordersDelta", true, 7200, std::nullopt, true, staleText},
        {"ordersDelta", true, 7200, std::nullopt, false, std::nullopt},  // bare leftovers are exempt
        {"company", true, 600, std::nullopt, false, std::nullopt},       // still within 1800 s
        {"shops", true, 1801, "boom", true, "boom"},                     // an earlier error is kept
        {"users", false, 7200, std::nullopt, false, std::nullopt},       // nothing in flight
    };
    Store s;
    for (const auto& c : cases)
        s.putRow(c.key, c.inProgress ? std::optional<QString>("2024-06-01T00:00:00.000Z") : std::nullopt,
                 now.addSecs(-c.startedSecondsAgo), c.error);
    runSync(s.cursors.resetStaleLocks(seconds(1800)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto row = s.row(c.key);
        // A marker remains just where one was set and the reset had to leave it.
        EXPECT_EQ(row->inProgressWatermarkUtc.has_value(), c.inProgress && !c.cleared);
        EXPECT_EQ(row->lastError, c.errorAfter);
    }
}

TEST(InboundCursorStore, clearLeavesNoCursorsAndMarksTheMigrationDone) {
    Store s;
    runSync(s.cursors.write(InboundSyncCursor::empty(SyncResource::shops)));
    runSync(s.cursors.writeInitialSyncCompleted());
    runSync(s.cursors.writeServerUtcOffsetSeconds(-42));
    EXPECT_TRUE(runSync(s.cursors.readInitialSyncCompleted()));
    EXPECT_EQ(runSync(s.cursors.readServerUtcOffsetSeconds()), -42);
    runSync(s.cursors.clear());
    EXPECT_TRUE(runSync(s.cursors.readAll()).empty());
    EXPECT_FALSE(runSync(s.cursors.readInitialSyncCompleted()));

    // The adapter would normally move these values. clear() has to leave the migration marked as
    // done, otherwise the old order date would come back right after the wipe.
    FakeLegacy legacy;
    legacy.cursors.lastUpdateDateOrder = "2024-05-01 10:00:00";
    legacy.cursors.initialDownload = true;
    LegacyLocalStorageMigrationAdapter adapter(s.dao, s.cursors, legacy);
    runSync(adapter.migrate());
    EXPECT_TRUE(runSync(s.cursors.readAll()).empty());
}

TEST(InboundLegacyCursorMigration, movesLegacyDatesOnceAndSeedsBootstraps) {
    Log::init();
    // Worked out in the zone of the machine that runs the test, so the expectation holds in any
    // zone.
    const QDateTime localTen = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime).toUTC();
    using W = std::map<SyncResource, QDateTime>;
    using R = SyncResource;
    struct Case {
        const char* name;
        // Filled by position: product, order, customer and debt dates, then whether the first load
        // was done, then the server offset in seconds.
        LegacyCursorSnapshot legacy;
        W before;  // watermarks already stored
        W after;
        bool initialDone;
        std::optional<qint64> offset;
        const char* logLine;
    };
    // Text without a zone is local time and text with one is converted: 12:00 at +02:00 gives
    // 10:00 UTC. Bootstraps are seeded only when the first load was done, from the delta watermark
    // as it stands after the move; so a stored 1 April for products beats the legacy 1 May and
    // also becomes productsBootstrap. An empty or unreadable date leaves both its delta and its
    // bootstrap without a watermark.
    const Case cases[] = {
        {"local wall-clock date becomes UTC; no first load",
         {std::nullopt, "2024-05-01 10:00:00", std::nullopt, std::nullopt, false, std::nullopt},
         {}, {{R::ordersDelta, localTen}}, false, std::nullopt, nullptr},
        {"first load done seeds the bootstraps from the moved watermarks",
         {"2024-05-01T10:00:00Z", "2024-05-01T12:00:00+02:00", "", "2024-05-02 00:00:00", true, 3600},
         {},
         {{R::productsDelta, utc(2024, 5, 1, 10)},
          {R::ordersDelta, utc(2024, 5, 1, 10)},
          {R::clientDebts, QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::LocalTime).toUTC()},
          {R::productsBootstrap, utc(2024, 5, 1, 10)},
          {R::ordersBootstrap, utc(2024, 5, 1, 10)}},
         true, 3600, nullptr},
        {"a stored watermark wins and is what seeds the bootstrap",
         {"2024-05-01T10:00:00Z", std::nullopt, std::nullopt, std::nullopt, true, std::nullopt},
         {{R::productsDelta, utc(2024, 4, 1, 0)}, {R::ordersBootstrap, utc(2024, 1, 1, 0)}},
         {{R::productsDelta, utc(2024, 4, 1, 0)}, {R::productsBootstrap, utc(2024, 4, 1, 0)},
          {R::ordersBootstrap, utc(2024, 1, 1, 0)}},
         true, std::nullopt, nullptr},
        {"an unparsable date is logged and skipped; the others move",
         {"yesterday", std::nullopt, "2024-05-01T10:00:00Z", std::nullopt, true, std::nullopt},
         {},
         {{R::customersDelta, utc(2024, 5, 1, 10)}, {R::customersBootstrap, utc(2024, 5, 1, 10)}},
         true, std::nullopt, "LegacyLocalStorageMigrationAdapter: cannot parse \"yesterday\" for productsDelta"},
        {"first load with an empty product date seeds nothing but sets the flag",
         {"", std::nullopt, std::nullopt, std::nullopt, true, std::nullopt}, {}, {}, true, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, because the done mark it keeps would turn the next
        // migration into a no-op.
        Store s;
        for (const auto& [r, w] : c.before) {
            InboundSyncCursor cursor = InboundSyncCursor::empty(r);
            cursor.lastSuccessfulWatermarkUtc = w;
            runSync(s.cursors.write(cursor));
        }
        FakeLegacy legacy;
        legacy.cursors = c.legacy;
        LegacyLocalStorageMigrationAdapter adapter(s.dao, s.cursors, legacy);
        runSync(adapter.migrate());

        W after;
        for (const auto& [r, cursor] : runSync(s.cursors.readAll()))
            if (cursor.lastSuccessfulWatermarkUtc) after[r] = *cursor.lastSuccessfulWatermarkUtc;
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(runSync(s.cursors.readInitialSyncCompleted()), c.initialDone);
        EXPECT_EQ(runSync(s.cursors.readServerUtcOffsetSeconds()), c.offset);
        // Set even when a date could not be read, so such a date is not tried again on the next
        // run.
        EXPECT_TRUE(runSync(s.dao.readGlobalState())->legacyCursorsMigrated);
        // A null logLine means no check, not that nothing was logged.
        if (c.logLine) {
            EXPECT_TRUE(logged(c.logLine));
        }

        // A second run changes nothing, even with other legacy values.
        legacy.cursors.lastUpdateDateCustomer = "2030-01-01T00:00:00Z";
        runSync(adapter.migrate());
        // If the case moved no customer date, the read must still give none: the 2030 value may
        // not slip in.
        EXPECT_EQ(runSync(s.cursors.read(R::customersDelta)).lastSuccessfulWatermarkUtc,
                  c.after.contains(R::customersDelta) ? std::optional(c.after.at(R::customersDelta)) : std::nullopt);
    }
}
