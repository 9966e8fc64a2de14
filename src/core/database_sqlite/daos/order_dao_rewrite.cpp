// The changed-rows write of one stored order: what an edit of an open order (a scan, a quantity,
// a discount) writes instead of the whole order.

#include <QHash>
#include <QSet>

#include <functional>
#include <utility>
#include <vector>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"

namespace marvo {

namespace {

// The primary key of a row as one text (kind and value of each key column), and the key of its
// group of siblings: every key column but the last (a line's sellers share the order and line).
template <typename Row>
std::pair<QString, QString> rowKeys(const Row& row) {
    QString key;
    qsizetype groupEnd = 0;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        if (!c.isPrimaryKey()) return;
        groupEnd = key.size();
        const SqlValue value = bindMember(row.*(c.member));
        key += QString::number(value.index()) + u':' + sqlValueText(value) + QChar(u'\x1f');
    });
    QString group = key.left(groupEnd);
    return {std::move(key), std::move(group)};
}

// What one table's rows of the order need: rows to delete (their key is gone), rows to upsert
// (new, or changed under the same key), and whether the read order would differ from a whole
// rewrite's. Rows are read back in the order stored and grouped under their parent, so what
// counts is the order among siblings: rows that stay must keep it, and a new row is stored
// after every row that stays, so it must come after its staying siblings.
template <typename Row>
struct ListChange {
    std::vector<const Row*> deletes;
    std::vector<const Row*> upserts;
    bool reordered = false;
};

template <typename Row>
ListChange<Row> compareRows(const std::vector<Row>& before, const std::vector<Row>& after) {
    ListChange<Row> change;
    // Most rows stay as they are and where they are: the equal head is skipped without building
    // keys (its rows come before every other row on both sides).
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    if (head == before.size() && head == after.size()) return change;

    QHash<QString, std::size_t> positionBefore;
    for (std::size_t i = head; i < before.size(); ++i) positionBefore.insert(rowKeys(before[i]).first, i);
    QSet<QString> keysAfter;
    QHash<QString, std::size_t> lastKeptOfGroup;
    QSet<QString> groupsWithNewRows;
    for (std::size_t i = head; i < after.size(); ++i) {
        const Row& row = after[i];
        auto [key, group] = rowKeys(row);
        const auto at = positionBefore.constFind(key);
        keysAfter.insert(std::move(key));
        if (at == positionBefore.cend()) {
            groupsWithNewRows.insert(std::move(group));
            change.upserts.push_back(&row);
            continue;
        }
        const auto last = lastKeptOfGroup.constFind(group);
        if (groupsWithNewRows.contains(group) || (last != lastKeptOfGroup.cend() && *at < *last))
            change.reordered = true;
        lastKeptOfGroup.insert(std::move(group), *at);
        if (!(before[*at] == row)) change.upserts.push_back(&row);
    }
    for (std::size_t i = head; i < before.size(); ++i)
        if (!keysAfter.contains(rowKeys(before[i]).first)) change.deletes.push_back(&before[i]);
    return change;
}

template <typename Row>
void deleteByKey(Sql& sql, const Row& row) {
    static const QString text = [] {
        QStringList conditions;
        for (const auto& key : primaryKeyColumns<Row>()) conditions << u'"' + key + QStringLiteral("\" = ?");
        return QStringLiteral("DELETE FROM ") + quoted(TableOf<Row>::name) + QStringLiteral(" WHERE ") +
               conditions.join(QStringLiteral(" AND "));
    }();
    SqlValues values;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        if (c.isPrimaryKey()) values.push_back(bindMember(row.*(c.member)));
    });
    sql.exec(text, values);
}

// The whole row in place: every column bound (nulls as NULL, as the whole rewrite writes them),
// every other column updated on a key conflict. Never a delete-and-insert, so no cascade removes
// the children of a changed parent row.
template <typename Row>
void upsertWhole(Sql& sql, const Row& row) {
    static const QString text = [] {
        QStringList names;
        QStringList updates;
        forEachColumn<Row>([&](const auto& c, std::size_t) {
            names << quoted(c.sqlName);
            if (!c.isPrimaryKey()) updates << quoted(c.sqlName) + QStringLiteral(" = excluded.") + quoted(c.sqlName);
        });
        QStringList keys;
        for (const auto& key : primaryKeyColumns<Row>()) keys << u'"' + key + u'"';
        return QStringLiteral("INSERT INTO ") + quoted(TableOf<Row>::name) + QStringLiteral(" (") +
               names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + placeholders(names.size()) +
               QStringLiteral(") ON CONFLICT (") + keys.join(QStringLiteral(", ")) + QStringLiteral(") DO ") +
               (updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", ")));
    }();
    SqlValues values;
    values.reserve(columnCount<Row>);
    forEachColumn<Row>([&](const auto& c, std::size_t) { values.push_back(bindMember(row.*(c.member))); });
    sql.exec(text, values);
}

// Writes `after` over the stored `before` of the same order; false (nothing written) when a
// table's rows would come back in another order, so the caller rewrites the order whole.
bool writeChangedRows(Sql& sql, const OrderRows& before, const OrderRows& after) {
    std::vector<std::function<void()>> writes;
    bool reordered = false;
    OrderRows::forEachMember([&](auto member) {
        if (reordered) return;
        auto change = compareRows(before.*member, after.*member);
        reordered = change.reordered;
        if (change.deletes.empty() && change.upserts.empty()) return;
        // Per table, parents before children: deletes first (a line that goes takes its children
        // with it, through the foreign keys or key by key further on), then upserts in place.
        writes.push_back([&sql, change = std::move(change)] {
            for (const auto* row : change.deletes) deleteByKey(sql, *row);
            for (const auto* row : change.upserts) upsertWhole(sql, *row);
        });
    });
    if (reordered) return false;
    for (const auto& write : writes) write();
    return true;
}

}  // namespace

std::optional<OrderSnapshot> OrderDao::rewrite(Sql& sql, const QString& id,
                                               const std::function<void(OrderSnapshot&)>& change) {
    return sql.transaction([&]() -> std::optional<OrderSnapshot> {
        auto found = hydrateIds(sql, {id});
        if (found.empty()) return std::nullopt;
        const OrderSnapshot before = found.front();
        OrderSnapshot changed = std::move(found.front());
        change(changed);
        // As putAll: a rewrite without a confirmation time keeps the stored one.
        OrderSnapshot target = changed;
        if (!target.serverConfirmedAtMs) target.serverConfirmedAtMs = before.serverConfirmedAtMs;
        if (!target.id || target.id->isEmpty() || target.id != before.id) {
            putAll(sql, {target});
            return changed;
        }
        // Both sides are derived from snapshots: rows the stored order holds but no snapshot
        // reads (child rows of kinds this build does not know) are on neither side and stay.
        OrderRows stored;
        stored.addOrder(id, before);
        OrderRows next;
        next.addOrder(id, target);
        if (!writeChangedRows(sql, stored, next)) putAll(sql, {target});
        return changed;
    });
}

}  // namespace marvo
