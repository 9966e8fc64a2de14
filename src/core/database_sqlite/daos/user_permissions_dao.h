#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// Keeps the signed-in user's permission tree flattened into one row per node.
class UserPermissionsDao {
public:
    explicit UserPermissionsDao(MarvoSqliteDatabase& db) : _db(db) {}

    // The stored tree now and after every change; nothing while none is stored.
    [[nodiscard]] Stream<UserPermissionsSnapshot> watch();
    // Nothing when none is stored or the read failed (logged).
    QCoro::Task<std::optional<UserPermissionsSnapshot>> get();
    // Leaves exactly this tree; false after an error (logged), with the previous tree kept.
    QCoro::Task<bool> replace(UserPermissionsSnapshot permissions);
    QCoro::Task<> putAll(std::vector<UserPermissionsSnapshot> permissions);
    QCoro::Task<int> count();
    QCoro::Task<> clear();

    static std::optional<UserPermissionsSnapshot> first(Sql& sql);
    static void putAll(Sql& sql, const std::vector<UserPermissionsSnapshot>& permissions);
    static void clear(Sql& sql);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
