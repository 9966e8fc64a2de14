/*
 * Keeps one row per sync resource and a single row of global sync flags. Resources owned by the
 * SQLite stores are filed under a prefixed key, so their cursors can sit beside rows of the same
 * bare name; keyOf and resourceOfKey translate between the two forms. The static functions work on
 * a caller's Sql, and the task versions pass the same work to the database with the list of tables
 * it changes. Writes to the global row go through writeGlobal, which fixes its id.
 */
#include "core/database_sqlite/daos/sync_metadata_dao.h"

#include <QStringList>

#include "core/database_sqlite/date_time_text.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"

namespace marvo {

namespace {

const QStringList tables = tablesOf<SyncMetadataTableData, SyncGlobalStateTableData>();
const QStringList metadataTable = tablesOf<SyncMetadataTableData>();
const QStringList globalTable = tablesOf<SyncGlobalStateTableData>();
// The id of the one row of global state; reads and writes must both use it.
const QString defaultId = QStringLiteral("default");
const QString prefix = QStringLiteral("sqlite.");

// Builds the inside of an SQL IN list from the unprefixed names. They are fixed literals without
// quote characters, so no escaping is needed, and sorting keeps the text the same although a QSet
// has no fixed order.
QString bareOwnedNamesList() {
    QStringList quoted;
    for (const auto& name : SyncMetadataDao::sqliteOwnedResources()) quoted << u'\'' + name + u'\'';
    quoted.sort();
    return quoted.join(QStringLiteral(", "));
}

// Each caller sets just the fields it means to change; the id added here makes the upsert land on
// the same row every time.
void writeGlobal(Sql& sql, SyncGlobalStateTableCompanion row) {
    row.set(&SyncGlobalStateTableData::id, defaultId);
    upsert(sql, row);
}

}  // namespace

const QSet<QString>& SyncMetadataDao::sqliteOwnedResources() {
    static const QSet<QString> names{
        QStringLiteral("productsBootstrap"),  QStringLiteral("productsDelta"),
        QStringLiteral("ordersBootstrap"),    QStringLiteral("ordersDelta"),
        QStringLiteral("customersBootstrap"), QStringLiteral("customersDelta"),
        QStringLiteral("deletedProductsReconcile"), QStringLiteral("clientDebts")};
    return names;
}

QString SyncMetadataDao::keyOf(const QString& resource) {
    return sqliteOwnedResources().contains(resource) ? prefix + resource : resource;
}

// Gives the resource a key stands for, or nothing when the key is not one that keyOf would produce
// for an owned name. "sqlite.ordersDelta" gives "ordersDelta"; "ordersDelta" gives nothing,
// because an owned resource is not read from its bare row; an unowned name without the prefix
// comes back unchanged.
std::optional<QString> SyncMetadataDao::resourceOfKey(const QString& key) {
    if (key.startsWith(prefix)) {
        const QString name = key.mid(prefix.size());
        if (sqliteOwnedResources().contains(name)) return name;
        return std::nullopt;
    }
    if (sqliteOwnedResources().contains(key)) return std::nullopt;
    return key;
}

// Takes the stored key, not the resource name: neither this nor upsert calls keyOf, so the caller
// must. The lambda copies the key because the parameter is gone once the task is returned.
QCoro::Task<std::optional<SyncMetadataTableData>> SyncMetadataDao::read(QString key) {
    return _db.read([key](Sql& sql) {
        return selectOne<SyncMetadataTableData>(sql, QStringLiteral("WHERE resource = ?"), {key});
    });
}

QCoro::Task<std::vector<SyncMetadataTableData>> SyncMetadataDao::readAll() {
    return _db.read([](Sql& sql) { return selectRows<SyncMetadataTableData>(sql); });
}

QCoro::Task<> SyncMetadataDao::upsert(SyncMetadataTableCompanion row) {
    // The qualifier is needed: inside the class, the member named upsert hides the free function.
    return _db.write(metadataTable, [row](Sql& sql) { marvo::upsert(sql, row); });
}

// Ends runs that still carry an in-progress marker but started before the given instant. Bare rows
// of owned resources are left alone, while their prefixed rows are included. A row with no start
// time is not matched either, since comparing NULL is never true in SQL.
void SyncMetadataDao::resetStaleLocks(Sql& sql, const QDateTime& before) {
    // Compared as instants, not as text: rows written by other builds may carry a different number
    // of fractional digits or an offset, and text order is only time order for identical shapes.
    const QString where = QStringLiteral(
                              "resource NOT IN (%1) AND in_progress_watermark_utc IS NOT NULL "
                              "AND julianday(last_started_at) < julianday(?)")
                              .arg(bareOwnedNamesList());
    const QString instant = dateTimeToSql(before.toUTC());
    // This must come before the marker is cleared, because the shared condition needs the marker
    // to find the rows. An error already recorded is kept.
    sql.exec(QStringLiteral("UPDATE sync_metadata SET last_error = ? WHERE ") + where + QStringLiteral(" AND last_error IS NULL"),
             {QStringLiteral("the run was killed mid-flight; its in-progress marker went stale"), instant});
    sql.exec(QStringLiteral("UPDATE sync_metadata SET in_progress_watermark_utc = NULL WHERE ") + where, {instant});
}

QCoro::Task<> SyncMetadataDao::resetStaleLocks(QDateTime before) {
    return _db.write(metadataTable, [before](Sql& sql) { resetStaleLocks(sql, before); });
}

// Copies the bare rows of the requested owned resources to their prefixed keys, such as
// "ordersDelta" to "sqlite.ordersDelta", and leaves the bare rows in place. Names that are not
// owned are passed over.
void SyncMetadataDao::seedOwnCursors(Sql& sql, const QSet<QString>& resources) {
    QStringList names;
    for (const auto& name : resources)
        if (sqliteOwnedResources().contains(name)) names << name;
    if (names.isEmpty()) return;
    sql.transaction([&] {
        const InList in = InList::of(names);
        const auto rows = selectRows<SyncMetadataTableData>(sql, QStringLiteral("WHERE resource IN ") + in.sql(), in.values());
        for (auto row : rows) {
            row.resource = prefix + row.resource;
            // A prefixed row that already exists wins, so seeding again does not set a cursor back
            // to the bare row's value.
            insert(sql, row, OnConflict::ignore);
        }
    });
}

QCoro::Task<> SyncMetadataDao::seedOwnCursors(QSet<QString> resources) {
    return _db.write(metadataTable, [resources](Sql& sql) { seedOwnCursors(sql, resources); });
}

// Removes bare and prefixed rows alike but leaves the global state as it is, unlike
// clearForLogout.
QCoro::Task<> SyncMetadataDao::clear() {
    return _db.write(metadataTable, [](Sql& sql) { deleteAll<SyncMetadataTableData>(sql); });
}

// One transaction: a logout must not leave the cursors gone but the first-load flag still set.
void SyncMetadataDao::clearForLogout(Sql& sql) {
    sql.transaction([&] {
        deleteAll<SyncMetadataTableData>(sql);
        SyncGlobalStateTableCompanion row;
        row.set(&SyncGlobalStateTableData::initialSyncCompleted, false);
        // Written as true, not reset with the flag above, so the migration still counts as done
        // after a logout.
        row.set(&SyncGlobalStateTableData::legacyCursorsMigrated, true);
        writeGlobal(sql, row);
    });
}

QCoro::Task<> SyncMetadataDao::clearForLogout() {
    return _db.write(tables, [](Sql& sql) { clearForLogout(sql); });
}

std::optional<SyncGlobalStateTableData> SyncMetadataDao::readGlobalState(Sql& sql) {
    return selectOne<SyncGlobalStateTableData>(sql, QStringLiteral("WHERE id = ?"), {defaultId});
}

QCoro::Task<std::optional<SyncGlobalStateTableData>> SyncMetadataDao::readGlobalState() {
    return _db.read([](Sql& sql) { return readGlobalState(sql); });
}

QCoro::Task<> SyncMetadataDao::writeInitialSyncCompleted() {
    return _db.write(globalTable, [](Sql& sql) {
        writeGlobal(sql, SyncGlobalStateTableCompanion().set(&SyncGlobalStateTableData::initialSyncCompleted, true));
    });
}

QCoro::Task<> SyncMetadataDao::writeServerUtcOffsetSeconds(qint64 seconds) {
    return _db.write(globalTable, [seconds](Sql& sql) {
        writeGlobal(sql, SyncGlobalStateTableCompanion().set(&SyncGlobalStateTableData::serverUtcOffsetSeconds,
                                                             std::optional<qint64>(seconds)));
    });
}

QCoro::Task<> SyncMetadataDao::writeLegacyCursorsMigrated() {
    return _db.write(globalTable, [](Sql& sql) {
        writeGlobal(sql, SyncGlobalStateTableCompanion().set(&SyncGlobalStateTableData::legacyCursorsMigrated, true));
    });
}

void SyncMetadataDao::writeLegacyRowAdoptionPending(Sql& sql, bool value) {
    writeGlobal(sql, SyncGlobalStateTableCompanion().set(&SyncGlobalStateTableData::legacyRowAdoptionPending, value));
}

void SyncMetadataDao::writeLegacyReferencesCopied(Sql& sql, bool value) {
    writeGlobal(sql, SyncGlobalStateTableCompanion().set(&SyncGlobalStateTableData::legacyReferencesCopied, value));
}

// Reads the set back from one text column with a label per line. A missing row or a null column
// gives an empty set.
QSet<QString> SyncMetadataDao::readLegacyReferenceBooksCopied(Sql& sql) {
    const auto row = readGlobalState(sql);
    if (!row || !row->legacyReferenceBooksCopied) return {};
    const QStringList labels = row->legacyReferenceBooksCopied->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(labels.begin(), labels.end());
}

// Replaces the whole stored set, so a caller adding a label must pass the earlier ones too. {"b",
// "a"} is stored as a, a newline, then b; a label must not contain a newline itself, or it would
// read back as two.
void SyncMetadataDao::writeLegacyReferenceBooksCopied(Sql& sql, const QSet<QString>& labels) {
    QStringList sorted(labels.begin(), labels.end());
    sorted.sort();
    writeGlobal(sql, SyncGlobalStateTableCompanion().set(&SyncGlobalStateTableData::legacyReferenceBooksCopied,
                                                         std::optional<QString>(sorted.join(QLatin1Char('\n')))));
}

QCoro::Task<> SyncMetadataDao::writeLegacyRowAdoptionPending(bool value) {
    return _db.write(globalTable,
                       [value](Sql& sql) { writeLegacyRowAdoptionPending(sql, value); });
}

QCoro::Task<> SyncMetadataDao::writeLegacyReferencesCopied(bool value) {
    return _db.write(globalTable,
                       [value](Sql& sql) { writeLegacyReferencesCopied(sql, value); });
}

// With no global row yet, the answer is false, as in readLegacyReferencesCopied.
QCoro::Task<bool> SyncMetadataDao::readLegacyRowAdoptionPending() {
    const auto row = co_await readGlobalState();
    co_return row && row->legacyRowAdoptionPending;
}

QCoro::Task<bool> SyncMetadataDao::readLegacyReferencesCopied() {
    const auto row = co_await readGlobalState();
    co_return row && row->legacyReferencesCopied;
}

}  // namespace marvo
