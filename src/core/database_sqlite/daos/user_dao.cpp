/*
 * Stores users with their shops and roles in three tables and puts them together again as
 * snapshots. Reads pass through hydrate, which joins the child rows to the user rows in memory;
 * writes of users end in putAll, which rewrites the children of each user it is given. The static
 * functions work on a caller's Sql, and the task and stream functions run them through the
 * database. Some of the task functions log a failure and return a plain result, while others let
 * the exception reach the caller.
 */
#include "core/database_sqlite/daos/user_dao.h"

#include <QHash>

#include <stdexcept>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/logged_watch.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/user_role_table.h"
#include "core/database_sqlite/tables/user_shop_table.h"
#include "core/database_sqlite/tables/user_table.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// The watches and writes below pass this same list, so a write here reaches the watchers of the
// same tables.
const QStringList userTables = schemaRegistry().withCascades(tablesOf<UserTableData>());

// The values are matched to the columns by position, so their order must follow the fields of
// UserTableData; swapping two neighbours of one type would still compile. The id must be set, as
// it is dereferenced. A new column needs a place here and in snapshotOf.
UserTableData rowOf(const UserSnapshot& u) {
    return UserTableData{*u.id,          u.externalId,   u.companyId,   u.phoneNumber,       u.firstName,
                         u.lastName,     u.birthDate,    u.gender,      u.canLoginFromMobileApp,
                         u.canLoginFromMultipleDevices,  u.numOfDevices, u.statusId,         u.isActive,
                         u.image,        u.imageUrl,     u.isImageAvatar, u.language,        u.theme,
                         u.currentCashboxId, u.currentShopId, u.createdAt, u.updatedAt,      u.deletedAt,
                         u.telegramId};
}

UserSnapshot snapshotOf(const UserTableData& r, std::vector<UserShopSnapshot> shops, std::vector<UserRoleSnapshot> roles) {
    UserSnapshot u;
    u.id = r.id;
    u.externalId = r.externalId;
    u.companyId = r.companyId;
    u.phoneNumber = r.phoneNumber;
    u.firstName = r.firstName;
    u.lastName = r.lastName;
    u.birthDate = r.birthDate;
    u.gender = r.gender;
    u.canLoginFromMobileApp = r.canLoginFromMobileApp;
    u.canLoginFromMultipleDevices = r.canLoginFromMultipleDevices;
    u.numOfDevices = r.numOfDevices;
    u.statusId = r.statusId;
    u.isActive = r.isActive;
    u.image = r.image;
    u.imageUrl = r.imageUrl;
    u.isImageAvatar = r.isImageAvatar;
    u.language = r.language;
    u.theme = r.theme;
    u.currentCashboxId = r.currentCashboxId;
    u.currentShopId = r.currentShopId;
    u.shops = std::move(shops);
    u.roles = std::move(roles);
    u.createdAt = r.createdAt;
    u.updatedAt = r.updatedAt;
    u.deletedAt = r.deletedAt;
    u.telegramId = r.telegramId;
    return u;
}

// `restrictToRows` reads the children of the given users only; otherwise the child tables whole.
std::vector<UserSnapshot> hydrate(Sql& sql, const std::vector<UserTableData>& rows, bool restrictToRows) {
    if (rows.empty()) return {};
    QString where = QStringLiteral("ORDER BY rowid ASC");
    SqlValues values;
    // The same condition and values serve both child queries below, so both tables need a user_id
    // column.
    if (restrictToRows) {
        std::vector<QString> ids;
        for (const auto& r : rows) ids.push_back(r.id);
        const InList in = InList::of(ids);
        where = QStringLiteral("WHERE user_id IN ") + in.sql() + u' ' + where;
        values = in.values();
    }
    QHash<QString, std::vector<UserShopSnapshot>> shops;
    for (const auto& s : selectRows<UserShopTableData>(sql, where, values)) {
        std::optional<UserShopDetailSnapshot> detail;
        // A detail exists only where a name was stored, so a snapshot saved with a detail but no
        // name reads back without the detail.
        if (s.shopName) detail = UserShopDetailSnapshot{s.shopName};
        shops[s.userId].push_back(UserShopSnapshot{s.shopId, detail});
    }
    QHash<QString, std::vector<UserRoleSnapshot>> roles;
    for (const auto& r : selectRows<UserRoleTableData>(sql, where, values)) {
        std::optional<UserRoleDetailSnapshot> detail;
        if (r.roleName) detail = UserRoleDetailSnapshot{r.roleName};
        roles[r.userId].push_back(UserRoleSnapshot{r.roleId, detail});
    }
    std::vector<UserSnapshot> out;
    // value() gives an empty list for a user who has no child rows.
    for (const auto& r : rows) out.push_back(snapshotOf(r, shops.value(r.id), roles.value(r.id)));
    return out;
}

std::vector<UserSnapshot> readAll(Sql& sql) {
    return sql.readTransaction(
        [&] { return hydrate(sql, selectRows<UserTableData>(sql, QStringLiteral("ORDER BY rowid ASC")), false); });
}

// Children go before their users. No transaction is opened here, so a caller that needs all three
// deletes to hold together must supply one.
void deleteAllIn(Sql& sql) {
    deleteAll<UserRoleTableData>(sql);
    deleteAll<UserShopTableData>(sql);
    deleteAll<UserTableData>(sql);
}

}  // namespace

std::optional<UserSnapshot> UserDao::find(Sql& sql, const QString& id) {
    if (id.isEmpty()) return std::nullopt;
    return sql.readTransaction([&]() -> std::optional<UserSnapshot> {
        auto row = selectOne<UserTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
        if (!row) return std::nullopt;
        // The row was found, so hydrate returns exactly one snapshot.
        return hydrate(sql, {*row}, true).front();
    });
}

// Adds or updates the given users and leaves all others alone. A user with a missing or empty id
// is dropped without an error, which is also what makes the later *u.id valid. The shops and roles
// of a given user are replaced whole, so an empty list removes them.
void UserDao::putAll(Sql& sql, const std::vector<UserSnapshot>& users) {
    std::vector<UserSnapshot> withId;
    for (const auto& u : users)
        if (u.id && !u.id->isEmpty()) withId.push_back(u);
    const auto kept = keepFirstPerKey(withId, [](const UserSnapshot& u) { return u.id; });
    if (kept.empty()) return;
    std::vector<QString> ids;
    for (const auto& u : kept) ids.push_back(*u.id);
    sql.transaction([&] {
        // Goes chunk by chunk, since the number of users may exceed what one IN list carries.
        for (const InList& in : InList::chunks(ids)) {
            const QString where = QStringLiteral(" WHERE user_id IN ") + in.sql();
            sql.exec(QStringLiteral("DELETE FROM user_roles") + where, in.values());
            sql.exec(QStringLiteral("DELETE FROM user_shops") + where, in.values());
        }
        // An upsert keeps the user's row (and its place in reading order); a replace would also
        // fire the cascade on its shops and roles.
        for (const auto& u : kept) upsert(sql, Companion<UserTableData>::of(rowOf(u)));
        // Child rows are written only after all the users, so the user each one refers to is
        // already there. A shop id repeated within one user is reduced to one entry first.
        for (const auto& u : kept)
            for (const auto& s : keepFirstPerKey(u.shops, [](const UserShopSnapshot& s) { return s.shopId; }))
                insert(sql, UserShopTableData{*u.id, s.shopId, s.shop ? s.shop->name : std::nullopt}, OnConflict::replace);
        for (const auto& u : kept)
            for (const auto& r : keepFirstPerKey(u.roles, [](const UserRoleSnapshot& r) { return r.roleId; }))
                insert(sql, UserRoleTableData{*u.id, r.roleId, r.role ? r.role->name : std::nullopt}, OnConflict::replace);
    });
}

// Puts the record in the place of the first user with its id, or at the end when there is none.
// Users [A, B] with a stored B give [A, stored B]; with a stored C they give [A, B, C].
std::vector<UserSnapshot> UserDao::withRecord(std::vector<UserSnapshot> users, const std::optional<UserSnapshot>& record) {
    if (!record) return users;
    for (auto& u : users)
        if (u.id == record->id) {
            u = *record;
            return users;
        }
    users.push_back(*record);
    return users;
}

QCoro::Task<std::optional<UserSnapshot>> UserDao::find(QString id) {
    if (id.isEmpty()) co_return std::nullopt;
    auto read = _db.read([id](Sql& sql) { return find(sql, id); });
    auto found = co_await read;
    co_return found;
}

Stream<UserSnapshot> UserDao::watch(QString id) {
    return watchPresent<UserSnapshot>(
        _db, userTables, [id](Sql& sql) { return find(sql, id); }, QStringLiteral("watch user error"),
        EqualValues::skip);
}

Stream<std::vector<UserSnapshot>> UserDao::watchAll() {
    return _db.watchReads<std::vector<UserSnapshot>>(userTables, &readAll);
}

// A failed read is logged and comes back as an empty list, so the caller can't tell it from a
// table with no users.
QCoro::Task<std::vector<UserSnapshot>> UserDao::getAll() {
    auto read = _db.read([](Sql& sql) { return readAll(sql); });
    try {
        auto users = co_await read;
        co_return users;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get users error"), e);
    }
    co_return std::vector<UserSnapshot>{};
}

QCoro::Task<bool> UserDao::put(UserSnapshot user) {
    return loggedWrite(_db, userTables, [user](Sql& sql) { putAll(sql, {user}); }, QStringLiteral("add user error"));
}

QCoro::Task<> UserDao::putAll(std::vector<UserSnapshot> users) {
    return _db.write(userTables, [users](Sql& sql) { putAll(sql, users); });
}

QCoro::Task<bool> UserDao::replaceAll(std::vector<UserSnapshot> users, QString keepId) {
    return loggedWrite(
        _db, userTables,
        [users, keepId](Sql& sql) {
            // Must be read before the delete, or there would be nothing left to keep. The stored
            // user wins over an incoming one of the same id, and survives even if the new list
            // lacks it. An empty keepId finds nothing, so just the new list remains.
            const auto record = find(sql, keepId);
            deleteAllIn(sql);
            putAll(sql, withRecord(users, record));
        },
        QStringLiteral("replace users error"));
}

// Reads the user, applies `change` and saves the result within one write job. `change` gets the
// full snapshot, and whatever shops and roles it returns replace the stored ones.
QCoro::Task<bool> UserDao::updateUser(QString id, std::function<UserSnapshot(const UserSnapshot&)> change) {
    return loggedWrite(
        _db, userTables,
        [id, change](Sql& sql) {
            const auto stored = find(sql, id);
            // An unknown or empty id writes nothing, and `change` is not called.
            if (!stored) return false;
            const UserSnapshot changed = change(*stored);
            // A cleared id counts as different too. Without this check putAll would drop a user
            // with no id, or store one with another id as a second user while the old row stayed.
            if (changed.id != id)
                throw std::invalid_argument(
                    QStringLiteral("Invalid argument (change): must keep the id %1: %2")
                        .arg(id, changed.id.value_or(QStringLiteral("null")))
                        .toStdString());
            putAll(sql, {changed});
            return true;
        },
        QStringLiteral("update user error"));
}

QCoro::Task<int> UserDao::count() {
    return _db.read([](Sql& sql) {
        const auto n = sql.scalar(QStringLiteral("SELECT COUNT(*) FROM users"));
        // A missing or null result counts as zero; otherwise the 64-bit count is narrowed to int.
        return (!n || isNull(*n)) ? 0 : static_cast<int>(std::get<qint64>(*n));
    });
}

// Runs in whatever transaction the caller has open, whereas the task version below opens its own
// around the three deletes.
void UserDao::clear(Sql& sql) { deleteAllIn(sql); }

const QStringList& UserDao::tables() { return userTables; }

QCoro::Task<> UserDao::clear() {
    return _db.write(userTables, [](Sql& sql) { sql.transaction([&] { deleteAllIn(sql); }); });
}

}  // namespace marvo
