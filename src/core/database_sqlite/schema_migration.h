#pragma once

#include <QString>

#include <functional>

namespace marvo {

class Sql;
class SchemaRegistry;

// Brings the schema of a freshly opened connection to MarvoSqliteDatabase::schemaVersion:
// creation for a file without schema, the upgrade ladder for an older one, refusal for a newer one,
// then the before-open step (foreign keys on, repairs). Returns whether this open created the schema.
class SchemaMigration {
public:
    SchemaMigration(const SchemaRegistry& registry, std::function<void(int)> afterUpgradeStep)
        : _registry(registry), _afterUpgradeStep(std::move(afterUpgradeStep)) {}

    // Brings the schema up to date. The version is read, and the schema created or upgraded and
    // the new version stored, in one immediate transaction: two programs opening one new file at
    // once cannot both create it, and a ladder that fails part-way stores nothing.
    bool run(Sql& sql);
    // Fails when the file was written by a newer build; reads only, so the file stays byte-identical.
    static void refuseNewerFile(Sql& sql);
    // Fails (as "not a database") when a file with a schema version lacks the tables every file
    // of this program has had since its first version ("hydrated_state", "app_settings"): the
    // upgrade counts on them. Reads only, so the file stays byte-identical.
    void refuseForeignFile(Sql& sql) const;

    // Create-if-missing helpers of the upgrade; they check first, so every step can run again.
    void createTableIfNotExists(Sql& sql, const QString& table);
    void addColumnIfNotExists(Sql& sql, const QString& table, const QString& column);

private:
    void create(Sql& sql);
    void upgrade(Sql& sql, int from);
    void beforeOpen(Sql& sql);
    void createIndexIfNotExists(Sql& sql, int position);
    void createTables(Sql& sql, int first, int last);
    void createIndexes(Sql& sql, int first, int last);
    void dropTable(Sql& sql, const QString& table);
    void rekeyBookmarksByCompany(Sql& sql);
    void step(int number);
    // Whether this build has the debt tables whose figures the database keeps.
    [[nodiscard]] bool keepsDebts() const;

    const SchemaRegistry& _registry;
    std::function<void(int)> _afterUpgradeStep;
};

}  // namespace marvo
