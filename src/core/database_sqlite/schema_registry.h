#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include "core/database_sqlite/table.h"

namespace marvo {

class Sql;

// Every table and named index of the local database, with its place in the creation order, and
// the repairs that run at every open. There is one registry for the whole program
// (schemaRegistry()); each subsystem adds its tables from one registration function listed in
// schema_tables.cpp:
//
//   void registerOrderTables(SchemaRegistry& r) {
//       r.addTable<OrderTableData>(35);
//       r.addTable<OrderCustomerTableData>(36);
//       r.addIndex(24, "orderCompanyId", "CREATE INDEX order_company_id ON orders (company_id)");
//   }
//
// Positions are the creation order of the schema; the upgrade ladder (schema_migration.cpp) names
// tables and indexes and skips the ones not registered, so registering a table is all it takes for
// new files and upgraded files to get it.
class SchemaRegistry {
public:
    struct TableEntry {
        int position = 0;
        QString name;
        QString createSql;
        QString dropSql;
        std::function<QString(const QString& column)> addColumnSql;  // empty when no such column
        QStringList cascadeParents;  // tables whose deletes cascade into this one
    };
    struct IndexEntry {
        int position = 0;
        QString member;
        QString createSql;
    };
    using Repair = std::function<void(Sql&)>;

    template <DeclaredTable Row>
    void addTable(int position) {
        add(TableEntry{position, tableName<Row>(), createTableSql<Row>(), dropTableSql<Row>(),
                       [](const QString& column) { return addColumnSql<Row>(column); }, cascadeParentsOf<Row>()});
    }
    void addIndex(int position, QString member, QString createSql);
    // A repair of the before-open step (runs inside its transaction), at its place among the steps.
    void addBeforeOpenRepair(int step, QString name, Repair repair);

    [[nodiscard]] const TableEntry* table(const QString& name) const;
    [[nodiscard]] const TableEntry* tableAt(int position) const;
    [[nodiscard]] const IndexEntry* indexAt(int position) const;
    [[nodiscard]] std::vector<const TableEntry*> tablesInOrder() const;
    [[nodiscard]] std::vector<const IndexEntry*> indexesInOrder() const;
    [[nodiscard]] const Repair* beforeOpenRepair(int step) const;
    // `tables` followed by every registered table that a delete in them reaches through ON DELETE
    // CASCADE references, directly or through other cascading tables (each name once, children in
    // creation order): what a write that deletes parent rows must announce.
    [[nodiscard]] QStringList withCascades(const QStringList& tables) const;

private:
    void add(TableEntry entry);
    std::map<int, TableEntry> _tables;
    std::map<int, IndexEntry> _indexes;
    std::map<int, std::pair<QString, Repair>> _repairs;
};

// The registry of the whole program, built once from schema_tables.cpp.
[[nodiscard]] const SchemaRegistry& schemaRegistry();

}  // namespace marvo
