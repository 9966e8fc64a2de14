#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/user_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The only reader and writer of users, user_shops and user_roles.
class UserDao {
public:
    explicit UserDao(MarvoSqliteDatabase& db) : _db(db) {}

    // None for an empty id (no statement) or an unknown one; errors reach the caller.
    QCoro::Task<std::optional<UserSnapshot>> find(QString id);
    // The user as soon as it can be read, then only real changes; read errors are logged.
    [[nodiscard]] Stream<UserSnapshot> watch(QString id);
    // Every user after every change; a failed read is logged and the stream goes on.
    [[nodiscard]] Stream<std::vector<UserSnapshot>> watchAll();
    QCoro::Task<std::vector<UserSnapshot>> getAll();
    QCoro::Task<bool> put(UserSnapshot user);
    QCoro::Task<> putAll(std::vector<UserSnapshot> users);
    // Replaces the list; the stored record of `keepId` (the signed-in user) survives as stored.
    QCoro::Task<bool> replaceAll(std::vector<UserSnapshot> users, QString keepId);
    // Reads, changes and writes one user in one transaction; the change must keep the id.
    QCoro::Task<bool> updateUser(QString id, std::function<UserSnapshot(const UserSnapshot&)> change);
    QCoro::Task<int> count();
    QCoro::Task<> clear();

    static std::optional<UserSnapshot> find(Sql& sql, const QString& id);
    // The clear inside the caller's transaction; the tables it writes.
    static void clear(Sql& sql);
    [[nodiscard]] static const QStringList& tables();
    static void putAll(Sql& sql, const std::vector<UserSnapshot>& users);
    // The keep-id rule of replaceAll: the record takes the place of its id in the list, or is
    // appended when the list lacks it.
    [[nodiscard]] static std::vector<UserSnapshot> withRecord(std::vector<UserSnapshot> users,
                                                              const std::optional<UserSnapshot>& record);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
