#include "core/database_sqlite/daos/user_permissions_dao.h"

#include <map>
#include <set>

#include "core/database_sqlite/daos/logged_watch.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/permission_section_table.h"
#include "core/database_sqlite/tables/permission_table.h"
#include "core/database_sqlite/tables/user_permissions_table.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

const QStringList permissionTables = schemaRegistry().withCascades(tablesOf<UserPermissionsTableData>());

// Depth-first pre-order; within one section the first occurrence of an id wins, and a later
// node with an id already seen is left out with its whole subtree.
void addTree(const std::vector<PermissionNodeSnapshot>& nodes, const std::optional<QString>& sectionId,
             std::set<QString>& seen, const std::optional<QString>& parentId, const QString& userKey,
             std::vector<PermissionTableData>& out) {
    for (const auto& n : nodes) {
        if (n.id) {
            if (seen.contains(*n.id)) continue;
            seen.insert(*n.id);
        }
        out.push_back(PermissionTableData{userKey, sectionId, parentId, n.id, n.name, n.route, n.description,
                                          n.sequenceNumber, n.isActive, n.slug});
        // Children of a node without an id could not name their parent.
        if (n.id) addTree(n.children, sectionId, seen, n.id, userKey, out);
    }
}

using GroupKey = std::pair<std::optional<QString>, std::optional<QString>>;

std::vector<PermissionNodeSnapshot> nodesOf(const std::map<GroupKey, std::vector<PermissionTableData>>& groups,
                                            const GroupKey& key, std::set<GroupKey>& visiting) {
    std::vector<PermissionNodeSnapshot> out;
    const auto it = groups.find(key);
    if (it == groups.end() || visiting.contains(key)) return out;
    visiting.insert(key);
    for (const auto& r : it->second) {
        PermissionNodeSnapshot n{r.permissionId, r.name, r.route, r.description, r.sequenceNumber, {}, r.isActive, r.slug};
        if (r.permissionId) n.children = nodesOf(groups, {key.first, r.permissionId}, visiting);
        out.push_back(std::move(n));
    }
    visiting.erase(key);
    return out;
}

}  // namespace

std::optional<UserPermissionsSnapshot> UserPermissionsDao::first(Sql& sql) {
    return sql.readTransaction([&]() -> std::optional<UserPermissionsSnapshot> {
        auto owner = selectOne<UserPermissionsTableData>(sql, QStringLiteral("ORDER BY rowid ASC"), {});
        if (!owner) return std::nullopt;
        const QString user = owner->userId;
        const auto sections =
            selectRows<PermissionSectionTableData>(sql, QStringLiteral("WHERE user_id = ? ORDER BY rowid ASC"), {user});
        std::map<GroupKey, std::vector<PermissionTableData>> groups;
        for (auto& r : selectRows<PermissionTableData>(sql, QStringLiteral("WHERE user_id = ? ORDER BY rowid ASC"), {user}))
            groups[{r.sectionId, r.nestedUnderId}].push_back(std::move(r));
        UserPermissionsSnapshot tree;
        if (!user.isEmpty()) tree.userId = user;
        for (const auto& s : sections) {
            // Stored rows only ever nest under earlier rows; the guard keeps a hand-edited cycle
            // from recursing forever.
            std::set<GroupKey> visiting;
            tree.sections.push_back(PermissionSectionSnapshot{s.sectionId, s.key, s.sequenceNumber,
                                                              nodesOf(groups, {s.sectionId, std::nullopt}, visiting)});
        }
        return tree;
    });
}

void UserPermissionsDao::putAll(Sql& sql, const std::vector<UserPermissionsSnapshot>& permissions) {
    std::vector<std::pair<QString, const UserPermissionsSnapshot*>> kept;
    std::set<QString> keys;
    for (const auto& p : permissions) {
        const QString key = p.userId.value_or(QString());
        if (keys.insert(key).second) kept.emplace_back(key, &p);
    }
    if (kept.empty()) return;
    sql.transaction([&] {
        SqlValues keyValues;
        for (const auto& [key, _] : kept) keyValues.emplace_back(key);
        const InList keys = InList::of(keyValues);
        const QString in = QStringLiteral(" WHERE user_id IN ") + keys.sql();
        sql.exec(QStringLiteral("DELETE FROM permissions") + in, keys.values());
        sql.exec(QStringLiteral("DELETE FROM permission_sections") + in, keys.values());

        std::vector<PermissionSectionTableData> sectionRows;
        std::vector<PermissionTableData> permissionRows;
        for (const auto& [key, tree] : kept) {
            std::set<std::optional<QString>> sectionIds;
            for (const auto& s : tree->sections) {
                if (!sectionIds.insert(s.id).second) continue;
                sectionRows.push_back(PermissionSectionTableData{key, s.id, s.key, s.sequenceNumber});
                std::set<QString> seen;
                addTree(s.permissions, s.id, seen, std::nullopt, key, permissionRows);
            }
        }
        for (const auto& [key, _] : kept) insert(sql, UserPermissionsTableData{key}, OnConflict::ignore);
        for (const auto& r : sectionRows) insert(sql, r, OnConflict::replace);
        for (const auto& r : permissionRows) insert(sql, r, OnConflict::replace);
    });
}

void UserPermissionsDao::clear(Sql& sql) {
    sql.transaction([&] {
        deleteAll<PermissionTableData>(sql);
        deleteAll<PermissionSectionTableData>(sql);
        deleteAll<UserPermissionsTableData>(sql);
    });
}

Stream<UserPermissionsSnapshot> UserPermissionsDao::watch() {
    return watchPresent<UserPermissionsSnapshot>(_db, permissionTables, &first,
                                                 QStringLiteral("watch userPermissions error"), EqualValues::deliver);
}

QCoro::Task<std::optional<UserPermissionsSnapshot>> UserPermissionsDao::get() {
    auto read = _db.read([](Sql& sql) { return first(sql); });
    try {
        auto tree = co_await read;
        co_return tree;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get userPermissions error"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> UserPermissionsDao::replace(UserPermissionsSnapshot permissions) {
    return loggedWrite(
        _db, permissionTables,
        [permissions](Sql& sql) {
            clear(sql);
            putAll(sql, {permissions});
        },
        QStringLiteral("replace userPermissions error"));
}

QCoro::Task<> UserPermissionsDao::putAll(std::vector<UserPermissionsSnapshot> permissions) {
    return _db.write(permissionTables, [permissions](Sql& sql) { putAll(sql, permissions); });
}

QCoro::Task<int> UserPermissionsDao::count() {
    return _db.read([](Sql& sql) {
        const auto n = sql.scalar(QStringLiteral("SELECT COUNT(*) FROM user_permissions"));
        return (!n || isNull(*n)) ? 0 : static_cast<int>(std::get<qint64>(*n));
    });
}

QCoro::Task<> UserPermissionsDao::clear() {
    return _db.write(permissionTables, [](Sql& sql) { clear(sql); });
}

}  // namespace marvo
