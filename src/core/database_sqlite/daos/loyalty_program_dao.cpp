/*
 * Stores loyalty programmes with their levels in two tables and streams the first stored programme
 * to listeners. Writes funnel into one helper that drops duplicates, removes the old levels,
 * upserts the programmes and inserts the new levels. Public methods differ in what surrounds that
 * helper: a prior clearing of both tables, a transaction of their own, or the caller's
 * transaction. Reads and writes share one table list.
 */
#include "core/database_sqlite/daos/loyalty_program_dao.h"

#include <set>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/logged_watch.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/loyalty_program_level_table.h"
#include "core/database_sqlite/tables/loyalty_program_table.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

const QStringList loyaltyTables = schemaRegistry().withCascades(tablesOf<LoyaltyProgramTableData>());

// Undoes the storage form of a missing id: putAllIn writes it as an empty text, and reading turns
// that back into nullopt.
std::optional<QString> nonEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<LoyaltyProgramSnapshot> first(Sql& sql) {
    // One transaction covers both selects, so the levels belong to the same state of the store as
    // the programme row.
    return sql.transaction([&]() -> std::optional<LoyaltyProgramSnapshot> {
        // The lowest rowid decides which programme is shown when several are stored.
        auto row = selectOne<LoyaltyProgramTableData>(sql, QStringLiteral("ORDER BY rowid ASC"), {});
        if (!row) return std::nullopt;
        // Values are matched by position, so a change to the field order of the snapshot must be
        // repeated here.
        LoyaltyProgramSnapshot p{nonEmpty(row->id),
                                 row->companyId,
                                 row->loyaltyProgramType,
                                 row->isAddedByOneTimePurchase,
                                 row->oneTimePurchaseAmount,
                                 row->notifyOnEntrance,
                                 row->notifyOnNewLevel,
                                 row->cashbackPaymentPercent,
                                 row->bonusExpirePeriod,
                                 row->joiningPoint,
                                 {}};
        for (const auto& l : selectRows<LoyaltyProgramLevelTableData>(
                 sql, QStringLiteral("WHERE program_id = ? ORDER BY rowid ASC"), {row->id}))
            p.loyaltyProgramLevels.push_back({l.levelId, l.name, l.purchasePrice, l.discount, l.sequenceNumber});
        return p;
    });
}

void putAllIn(Sql& sql, const std::vector<LoyaltyProgramSnapshot>& programs) {
    std::vector<LoyaltyProgramSnapshot> kept;
    std::set<QString> keys;
    // The first programme of each id wins, and those without an id share the empty key. For ids
    // "a", none, "a", none, the first two are kept.
    for (const auto& p : programs)
        if (keys.insert(p.id.value_or(QString())).second) kept.push_back(p);
    // An empty list changes nothing; it does not clear the tables. It also keeps the IN list below
    // from being empty.
    if (kept.empty()) return;
    SqlValues values;
    for (const auto& p : kept) values.emplace_back(p.id.value_or(QString()));
    const InList in = InList::of(values);
    // Old levels go first, so a level missing from the new list does not linger. Programmes
    // outside the list keep theirs.
    sql.exec(QStringLiteral("DELETE FROM loyalty_program_levels WHERE program_id IN ") + in.sql(), in.values());
    // An upsert, not a replace: the programme keeps its rowid (and so stays the one shown).
    for (const auto& p : kept)
        upsert(sql, LoyaltyProgramTableCompanion::of(LoyaltyProgramTableData{
                        p.id.value_or(QString()), p.companyId, p.loyaltyProgramType, p.isAddedByOneTimePurchase,
                        p.oneTimePurchaseAmount, p.notifyOnEntrance, p.notifyOnNewLevel, p.cashbackPaymentPercent,
                        p.bonusExpirePeriod, p.joiningPoint}));
    // Runs after the programmes are upserted, so each level's program_id refers to a row already
    // there. Of levels with the same id the first is kept, while levels without an id all pass:
    // ids "x", none, "x", none give three inserts.
    for (const auto& p : kept)
        for (const auto& l :
             keepFirstPerKey(p.loyaltyProgramLevels, [](const LoyaltyProgramLevelSnapshot& l) { return l.id; }))
            insert(sql,
                   LoyaltyProgramLevelTableData{p.id.value_or(QString()), l.id, l.name, l.purchasePrice, l.discount,
                                                l.sequenceNumber},
                   OnConflict::replace);
}

void deleteAllIn(Sql& sql) {
    // Levels are deleted before the programmes they refer to.
    deleteAll<LoyaltyProgramLevelTableData>(sql);
    deleteAll<LoyaltyProgramTableData>(sql);
}

}  // namespace

Stream<std::optional<LoyaltyProgramSnapshot>> LoyaltyProgramDao::watch() {
    // Delivering a missing value tells listeners that the tables were emptied; equal values are
    // delivered again too.
    return watchLogged<LoyaltyProgramSnapshot>(_db, loyaltyTables, &first, QStringLiteral("watchLoyaltyProgram error"),
                                               MissingValue::deliver, EqualValues::deliver);
}

QCoro::Task<bool> LoyaltyProgramDao::replace(LoyaltyProgramSnapshot program) {
    return loggedWrite(
        _db, loyaltyTables,
        [program](Sql& sql) {
            // Clearing first removes other programmes as well, which putAllIn alone would leave
            // stored.
            deleteAllIn(sql);
            putAllIn(sql, {program});
        },
        QStringLiteral("replace loyaltyProgram error"));
}

QCoro::Task<> LoyaltyProgramDao::putAll(std::vector<LoyaltyProgramSnapshot> programs) {
    // The transaction makes the level delete and the inserts one unit: an exception midway must
    // not leave programmes without their levels.
    return _db.write(loyaltyTables, [programs](Sql& sql) { sql.transaction([&] { putAllIn(sql, programs); }); });
}

// Opens no transaction itself, so the caller's must cover the whole call.
void LoyaltyProgramDao::putAll(Sql& sql, const std::vector<LoyaltyProgramSnapshot>& programs) { putAllIn(sql, programs); }
void LoyaltyProgramDao::clear(Sql& sql) { deleteAllIn(sql); }

const QStringList& LoyaltyProgramDao::tables() { return loyaltyTables; }

QCoro::Task<> LoyaltyProgramDao::clear() {
    return _db.write(loyaltyTables, [](Sql& sql) { sql.transaction([&] { deleteAllIn(sql); }); });
}

}  // namespace marvo
