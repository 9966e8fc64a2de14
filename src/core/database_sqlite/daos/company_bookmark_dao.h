#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/database_sqlite/models/company_bookmark_snapshot.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The device's working copy of the quick-sale favourites with their pending changes.
class CompanyBookmarkDao {
public:
    explicit CompanyBookmarkDao(MarvoSqliteDatabase& db) : _db(db) {}

    // In grid order: position, then insertion order.
    QCoro::Task<std::vector<CompanyBookmarkSnapshot>> getForCompany(QString companyId);
    QCoro::Task<std::vector<CompanyBookmarkSnapshot>> getAll();
    // Deletes the company's rows, then writes the list with each snapshot's own company id.
    QCoro::Task<> replaceForCompany(QString companyId, std::vector<CompanyBookmarkSnapshot> bookmarks);
    QCoro::Task<> replaceAll(std::vector<CompanyBookmarkSnapshot> bookmarks);

    static std::vector<CompanyBookmarkSnapshot> getForCompany(Sql& sql, const QString& companyId);
    static std::vector<CompanyBookmarkSnapshot> getAll(Sql& sql);
    static void replaceForCompany(Sql& sql, const QString& companyId,
                                  const std::vector<CompanyBookmarkSnapshot>& bookmarks);
    static void replaceAll(Sql& sql, const std::vector<CompanyBookmarkSnapshot>& bookmarks);

    static CompanyBookmarkSnapshot _snapshot(const CompanyBookmarkTableData& row);
    static CompanyBookmarkTableData _row(const CompanyBookmarkSnapshot& snapshot);

private:
    static void _putAll(Sql& sql, const std::vector<CompanyBookmarkSnapshot>& bookmarks);
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
