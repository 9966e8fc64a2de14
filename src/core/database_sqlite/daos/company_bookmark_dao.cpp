/*
 * Reads the bookmarks of one company or of the whole table as snapshots, and replaces them the
 * same way. The methods that return a task wrap the static ones taking a Sql, so a caller already
 * inside a read or write can use the latter directly. Both replacements delete first and then
 * write through _putAll, inside one transaction.
 */
#include "core/database_sqlite/daos/company_bookmark_dao.h"

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"

namespace marvo {

// The values are matched by place, so their order must follow the members of
// CompanyBookmarkSnapshot. _row is the reverse mapping and has to change together with this one.
CompanyBookmarkSnapshot CompanyBookmarkDao::_snapshot(const CompanyBookmarkTableData& r) {
    return {r.localId,    r.companyId, r.entityType, r.entityId,  r.bookmarkPosition, r.serverId,
            r.cachedEntityName, r.entityImage, r.syncStatus, r.pendingOp, r.updatedAt, r.serverUpdatedAt};
}

CompanyBookmarkTableData CompanyBookmarkDao::_row(const CompanyBookmarkSnapshot& s) {
    return {s.localId,    s.companyId,   s.entityType, s.entityId,  s.position,  s.serverId,
            s.entityName, s.entityImage, s.syncStatus, s.pendingOp, s.updatedAt, s.serverUpdatedAt};
}

namespace {
std::vector<CompanyBookmarkSnapshot> snapshotsOf(const std::vector<CompanyBookmarkTableData>& rows) {
    std::vector<CompanyBookmarkSnapshot> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(CompanyBookmarkDao::_snapshot(r));
    return out;
}
}  // namespace

std::vector<CompanyBookmarkSnapshot> CompanyBookmarkDao::getForCompany(Sql& sql, const QString& companyId) {
    return snapshotsOf(selectRows<CompanyBookmarkTableData>(
        sql, QStringLiteral("WHERE company_id = ? ORDER BY bookmark_position ASC, rowid ASC"), {companyId}));
}

std::vector<CompanyBookmarkSnapshot> CompanyBookmarkDao::getAll(Sql& sql) {
    return snapshotsOf(selectRows<CompanyBookmarkTableData>(sql, QStringLiteral("ORDER BY rowid ASC")));
}

void CompanyBookmarkDao::_putAll(Sql& sql, const std::vector<CompanyBookmarkSnapshot>& bookmarks) {
    // A favourite is one company's: the same local id in two companies names two favourites.
    const auto kept = keepFirstPerKey(bookmarks, [](const CompanyBookmarkSnapshot& b) {
        // The line break keeps the two ids apart: without it, company "1" with local id "23" and
        // company "12" with local id "3" would both give "123", and one favourite would be dropped
        // as a duplicate.
        return std::optional(b.companyId + u'\n' + b.localId);
    });
    // Every column written: an absent server id, name or image clears the stored one.
    for (const auto& b : kept) upsert(sql, CompanyBookmarkTableCompanion::of(_row(b)));
}

void CompanyBookmarkDao::replaceForCompany(Sql& sql, const QString& companyId,
                                           const std::vector<CompanyBookmarkSnapshot>& bookmarks) {
    // One transaction, so that a failure while writing the list also takes back the delete. An
    // empty list leaves the company without bookmarks.
    sql.transaction([&] {
        sql.exec(QStringLiteral("DELETE FROM company_bookmarks WHERE company_id = ?"), {companyId});
        _putAll(sql, bookmarks);
    });
}

void CompanyBookmarkDao::replaceAll(Sql& sql, const std::vector<CompanyBookmarkSnapshot>& bookmarks) {
    sql.transaction([&] {
        deleteAll<CompanyBookmarkTableData>(sql);
        _putAll(sql, bookmarks);
    });
}

QCoro::Task<std::vector<CompanyBookmarkSnapshot>> CompanyBookmarkDao::getForCompany(QString companyId) {
    // The id is captured by value because the parameter is gone once this function has returned
    // its task.
    return _db.read([companyId](Sql& sql) { return getForCompany(sql, companyId); });
}

QCoro::Task<std::vector<CompanyBookmarkSnapshot>> CompanyBookmarkDao::getAll() {
    return _db.read([](Sql& sql) { return getAll(sql); });
}

QCoro::Task<> CompanyBookmarkDao::replaceForCompany(QString companyId, std::vector<CompanyBookmarkSnapshot> bookmarks) {
    return _db.write(tablesOf<CompanyBookmarkTableData>(),
                     [companyId, bookmarks](Sql& sql) { replaceForCompany(sql, companyId, bookmarks); });
}

QCoro::Task<> CompanyBookmarkDao::replaceAll(std::vector<CompanyBookmarkSnapshot> bookmarks) {
    return _db.write(tablesOf<CompanyBookmarkTableData>(), [bookmarks](Sql& sql) { replaceAll(sql, bookmarks); });
}

}  // namespace marvo
