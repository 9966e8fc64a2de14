/*
 * Keeps the tables, indexes and repairs of the schema in maps ordered by position, so walking a
 * map yields creation order. Registration fills the maps through add(), addIndex() and
 * addBeforeOpenRepair(). The one shared registry is filled on first use and handed out as const,
 * so later callers only look things up. Lookups return pointers into the map nodes, which stay
 * valid when further entries are added, and null when nothing is registered.
 */
#include "core/database_sqlite/schema_registry.h"

#include <stdexcept>

namespace marvo {

void registerAllTables(SchemaRegistry& registry);  // schema_tables.cpp

// Both the position and the name must be new. The name needs its own search because the map is
// keyed by position alone.
void SchemaRegistry::add(TableEntry entry) {
    if (_tables.contains(entry.position) || table(entry.name))
        throw std::logic_error("SchemaRegistry: table registered twice: " + entry.name.toStdString());
    _tables.emplace(entry.position, std::move(entry));
}

void SchemaRegistry::addIndex(int position, QString member, QString createSql) {
    if (_indexes.contains(position))
        throw std::logic_error("SchemaRegistry: index position used twice: " + std::to_string(position));
    _indexes.emplace(position, IndexEntry{position, std::move(member), std::move(createSql)});
}

// Unlike tables and indexes, a second repair at the same step replaces the first without an error.
void SchemaRegistry::addBeforeOpenRepair(int step, QString name, Repair repair) {
    _repairs[step] = {std::move(name), std::move(repair)};
}

const SchemaRegistry::TableEntry* SchemaRegistry::table(const QString& name) const {
    for (const auto& [_, entry] : _tables)
        if (entry.name == name) return &entry;
    return nullptr;
}

const SchemaRegistry::TableEntry* SchemaRegistry::tableAt(int position) const {
    const auto it = _tables.find(position);
    return it == _tables.end() ? nullptr : &it->second;
}

const SchemaRegistry::IndexEntry* SchemaRegistry::indexAt(int position) const {
    const auto it = _indexes.find(position);
    return it == _indexes.end() ? nullptr : &it->second;
}

std::vector<const SchemaRegistry::TableEntry*> SchemaRegistry::tablesInOrder() const {
    std::vector<const TableEntry*> out;
    for (const auto& [_, entry] : _tables) out.push_back(&entry);
    return out;
}

std::vector<const SchemaRegistry::IndexEntry*> SchemaRegistry::indexesInOrder() const {
    std::vector<const IndexEntry*> out;
    for (const auto& [_, entry] : _indexes) out.push_back(&entry);
    return out;
}

const SchemaRegistry::Repair* SchemaRegistry::beforeOpenRepair(int step) const {
    const auto it = _repairs.find(step);
    return it == _repairs.end() ? nullptr : &it->second.second;
}

// The static is built by the first call, and concurrent first callers wait for it. If registration
// throws, the next call tries again.
const SchemaRegistry& schemaRegistry() {
    static const SchemaRegistry registry = [] {
        SchemaRegistry r;
        registerAllTables(r);
        return r;
    }();
    return registry;
}

QStringList SchemaRegistry::withCascades(const QStringList& tables) const {
    QStringList out;
    // Names passed twice are kept once, at their first place.
    for (const auto& t : tables)
        if (!out.contains(t)) out << t;
    // Grows while walking: each added child is itself checked for children further on.
    for (qsizetype i = 0; i < out.size(); ++i) {
        // If B cascades from A and C from B, {A} becomes A, B, C: B is appended while A is looked
        // at, and C when the walk reaches B. A cycle ends because a listed name is not added
        // again.
        for (const auto& [position, entry] : _tables) {
            if (entry.cascadeParents.contains(out[i]) && !out.contains(entry.name)) out << entry.name;
        }
    }
    return out;
}

}  // namespace marvo
