/*
 * Reads, watches and replaces the stored application rows through jobs handed to the database
 * object. Each job receives the Sql connection to work on, and the watch and both writes name the
 * same table list. Whole-table reads, watched or single, share one query function.
 */
#include "core/database_sqlite/daos/application/application_dao.h"

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/tables/application_table.h"

namespace marvo {

namespace {
const QStringList applicationTable = tablesOf<ApplicationTableData>();

std::vector<ApplicationTableData> allRows(Sql& sql) {
    return selectRows<ApplicationTableData>(sql);
}
}  // namespace

Stream<std::vector<ApplicationTableData>> ApplicationDao::watchAll() {
    return _db.watchReads<std::vector<ApplicationTableData>>(applicationTable, &allRows);
}

QCoro::Task<std::vector<ApplicationTableData>> ApplicationDao::getAll() {
    return _db.read(&allRows);
}

QCoro::Task<bool> ApplicationDao::replaceAll(std::vector<ApplicationTableData> rows) {
    // The rows are captured by value, so the job does not depend on the caller's vector.
    return _db.write(applicationTable, [rows](Sql& sql) {
        // Deleting and inserting share one transaction, so a failed insert does not leave the
        // table emptied.
        return sql.transaction([&] {
            deleteAll<ApplicationTableData>(sql);
            // A plain insert: two rows with one id are an error, not a silent overwrite.
            for (const auto& row : rows) insert(sql, Companion<ApplicationTableData>::of(row));
            const auto n = sql.scalar(QStringLiteral("SELECT COUNT(id) FROM applications"));
            // No row or a NULL counts as 0. Replacing with three rows returns true only when the
            // table then holds exactly three; an empty list expects 0.
            const qint64 stored = (!n || isNull(*n)) ? 0 : std::get<qint64>(*n);
            return stored == static_cast<qint64>(rows.size());
        });
    });
}

QCoro::Task<std::optional<ApplicationTableData>> ApplicationDao::get() {
    return _db.read([](Sql& sql) {
        // Looks up the single row with this fixed id, whatever other rows are stored.
        return selectOne<ApplicationTableData>(sql, QStringLiteral("WHERE id = ?"), {scalesApplicationId});
    });
}

QCoro::Task<> ApplicationDao::clear() {
    return _db.write(applicationTable, [](Sql& sql) { deleteAll<ApplicationTableData>(sql); });
}

}  // namespace marvo
