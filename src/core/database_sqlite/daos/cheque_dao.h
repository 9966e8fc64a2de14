#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/tables/cheque_item_table.h"
#include "core/database_sqlite/tables/cheque_table.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// Receipt templates with their option blocks, read in the order their rows were first written.
class ChequeDao {
public:
    explicit ChequeDao(MarvoSqliteDatabase& db) : _db(db) {}

    [[nodiscard]] Stream<std::vector<ChequeSnapshot>> watchAll();
    QCoro::Task<std::vector<ChequeSnapshot>> getAll();
    // Absent for an absent or unknown id; a failure is logged ("get cheque error") and answers absent.
    QCoro::Task<std::optional<ChequeSnapshot>> get(std::optional<QString> id);
    QCoro::Task<int> count();
    // True once committed; a failure is logged ("replace cheques error") and answers false.
    QCoro::Task<bool> replaceAll(std::vector<ChequeSnapshot> templates);
    QCoro::Task<> putAll(std::vector<ChequeSnapshot> templates);
    QCoro::Task<> clear();

    static std::vector<ChequeSnapshot> getAll(Sql& sql);
    static std::optional<ChequeSnapshot> get(Sql& sql, const QString& id);
    static void replaceAll(Sql& sql, const std::vector<ChequeSnapshot>& templates);
    static void putAll(Sql& sql, const std::vector<ChequeSnapshot>& templates);
    static void clear(Sql& sql);

    static ChequeSnapshot _snapshot(const ChequeTableData& row, std::vector<ChequeItemSnapshot> items);
    static ChequeItemSnapshot _item(const ChequeItemTableData& row);
    static ChequeTableData _row(const ChequeSnapshot& snapshot);
    static ChequeItemTableData _itemRow(const QString& chequeId, const ChequeItemSnapshot& item);

private:
    static std::vector<ChequeSnapshot> _hydrate(Sql& sql, const std::vector<ChequeTableData>& rows, bool allTemplates);
    static void _putAll(Sql& sql, const std::vector<ChequeSnapshot>& templates);
    static void _deleteAll(Sql& sql);
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
