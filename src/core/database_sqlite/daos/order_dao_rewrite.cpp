// The changed-rows write of one stored order: what an edit of an open order (a scan, a quantity,
// a discount) writes instead of the whole order.

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/database_sqlite/daos/known_stored_orders.h"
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
// in place (changed under the same key), and the rows to store after every other row of the
// table, in their new order. Rows are read back in the order stored and grouped under their
// parent, so what counts is the order among siblings: rows that stay where they are keep their
// order and come first; a new row is stored after every row of the table, and a row that moves (a
// line a scan moves to the end of the order) is given a row number after them too, keeping its
// key, so nothing that references it is touched. The siblings from the first one out of place on
// (a new row, or a row stored before one already kept) are all stored again at the end.
template <typename Row>
struct ListChange {
    struct Tail {
        const Row* row;
        bool stored;   // moves: it keeps its key and gets a new row number
        bool changed;  // new, or a stored row with other values
    };
    std::vector<const Row*> deletes;
    std::vector<const Row*> upserts;
    std::vector<Tail> tail;
    [[nodiscard]] bool empty() const { return deletes.empty() && upserts.empty() && tail.empty(); }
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
    QSet<QString> groupsStoredAgain;  // from its first row out of place on
    for (std::size_t i = head; i < after.size(); ++i) {
        const Row& row = after[i];
        auto [key, group] = rowKeys(row);
        const auto at = positionBefore.constFind(key);
        keysAfter.insert(std::move(key));
        if (at == positionBefore.cend()) {
            groupsStoredAgain.insert(std::move(group));
            change.tail.push_back({&row, false, true});
            continue;
        }
        const bool changed = !(before[*at] == row);
        const auto last = lastKeptOfGroup.constFind(group);
        if (groupsStoredAgain.contains(group) || (last != lastKeptOfGroup.cend() && *at < *last)) {
            groupsStoredAgain.insert(std::move(group));
            change.tail.push_back({&row, true, changed});
            continue;
        }
        lastKeptOfGroup.insert(std::move(group), *at);
        if (changed) change.upserts.push_back(&row);
    }
    for (std::size_t i = head; i < before.size(); ++i)
        if (!keysAfter.contains(rowKeys(before[i]).first)) change.deletes.push_back(&before[i]);
    return change;
}

template <typename Row>
SqlValues primaryKeyValues(const Row& row) {
    SqlValues values;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        if (c.isPrimaryKey()) values.push_back(bindMember(row.*(c.member)));
    });
    return values;
}

template <typename Row>
QString whereKey() {
    QStringList conditions;
    for (const auto& key : primaryKeyColumns<Row>()) conditions << u'"' + key + QStringLiteral("\" = ?");
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// The stored row under the row's key gets the next row number of the table: it reads back after
// every row stored so far, with its key and whatever references it unchanged.
template <typename Row>
void storeLast(Sql& sql, const Row& row) {
    static const QString text = QStringLiteral("UPDATE ") + quoted(TableOf<Row>::name) +
                                QStringLiteral(" SET rowid = (SELECT max(rowid) FROM ") + quoted(TableOf<Row>::name) +
                                QStringLiteral(") + 1") + whereKey<Row>();
    sql.exec(text, primaryKeyValues(row));
}

template <typename Row>
void deleteByKey(Sql& sql, const Row& row) {
    static const QString text = QStringLiteral("DELETE FROM ") + quoted(TableOf<Row>::name) + whereKey<Row>();
    sql.exec(text, primaryKeyValues(row));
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

// True when every value of the row reads back from the store as it is: SQLite stores a NaN as
// NULL, and text goes through UTF-8, which has no form for a lone surrogate.
template <typename Row>
bool readsBackAsWritten(const Row& row) {
    bool same = true;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        using M = typename std::decay_t<decltype(c)>::Member;
        if (!same) return;
        SqlValue stored = bindMember(row.*(c.member));
        if (const auto* d = std::get_if<double>(&stored); d && std::isnan(*d)) {
            stored = std::monostate{};
        } else if (const auto* s = std::get_if<QString>(&stored)) {
            stored = QString::fromUtf8(s->toUtf8());
        }
        try {
            same = readMember<M>(stored, c.sqlName) == row.*(c.member);
        } catch (...) {
            same = false;
        }
    });
    return same;
}

// Writes `after` over the stored `before` of the same order.
// `readsBack` is cleared when an upserted row would not read back as written.
void writeChangedRows(Sql& sql, const OrderRows& before, const OrderRows& after, bool& readsBack) {
    std::vector<std::function<void()>> writes;
    OrderRows::forEachMember([&](auto member) {
        auto change = compareRows(before.*member, after.*member);
        if (change.empty()) return;
        if (readsBack) {
            readsBack = std::all_of(change.upserts.begin(), change.upserts.end(),
                                    [](const auto* row) { return readsBackAsWritten(*row); }) &&
                        std::all_of(change.tail.begin(), change.tail.end(),
                                    [](const auto& t) { return !t.changed || readsBackAsWritten(*t.row); });
        }
        // Per table, parents before children: deletes first (a line that goes takes its children
        // with it, through the foreign keys or key by key further on), then upserts in place,
        // then the rows stored last, one after the other in their new order.
        writes.push_back([&sql, change = std::move(change)] {
            for (const auto* row : change.deletes) deleteByKey(sql, *row);
            for (const auto* row : change.upserts) upsertWhole(sql, *row);
            for (const auto& t : change.tail) {
                if (t.changed) upsertWhole(sql, *t.row);
                if (t.stored) storeLast(sql, *t.row);
            }
        });
    });
    for (const auto& write : writes) write();
}

// OrderDao::rewrite, from the order's stored image when one is given (its rows are the store's).
std::optional<OrderSnapshot> rewriteOrder(Sql& sql, const QString& id, const std::function<void(OrderSnapshot&)>& change,
                                          const StoredOrderImage* known,
                                          std::shared_ptr<const StoredOrderImage>* written) {
    if (written) written->reset();
    return sql.transaction([&]() -> std::optional<OrderSnapshot> {
        // The rows the order is read from and compared with: the image's, which are what a read
        // gives (the store reads back the rows it was given), or those of the order read now,
        // which are the rows written for it (OrderRows::addOrder of the snapshot read).
        OrderSnapshot before;
        OrderRows read;
        if (known) {
            auto assembled = known->rows.assemble();
            if (assembled.empty()) return std::nullopt;
            before = std::move(assembled.front());
        } else {
            auto found = OrderDao::hydrateIds(sql, {id});
            if (found.empty()) return std::nullopt;
            before = std::move(found.front());
            read.addOrder(id, before);
        }
        const OrderRows& stored = known ? known->rows : read;
        OrderSnapshot changed = before;
        change(changed);
        // As putAll: a rewrite without a confirmation time keeps the stored one.
        OrderSnapshot target = changed;
        if (!target.serverConfirmedAtMs) target.serverConfirmedAtMs = before.serverConfirmedAtMs;
        if (!target.id || target.id->isEmpty() || target.id != before.id) {
            OrderDao::putAll(sql, {target});
            return changed;
        }
        // Both sides are derived from snapshots: rows the stored order holds but no snapshot
        // reads (child rows of kinds this build does not know) are on neither side and stay.
        OrderRows next;
        next.addOrder(id, target);
        bool readsBack = true;
        writeChangedRows(sql, stored, next, readsBack);
        if (target.createdOffline && !before.createdOffline)
            sql.exec(QStringLiteral("INSERT OR IGNORE INTO till_orders (order_id) VALUES (?1)"), {id});
        if (written && readsBack) {
            auto image = std::make_shared<StoredOrderImage>(StoredOrderImage::stateOf(sql));
            image->orderId = id;
            image->rows = std::move(next);
            *written = std::move(image);
        }
        return changed;
    });
}

}  // namespace

std::optional<OrderSnapshot> OrderDao::rewrite(Sql& sql, const QString& id,
                                               const std::function<void(OrderSnapshot&)>& change) {
    return rewriteOrder(sql, id, change, nullptr, nullptr);
}

bool StoredOrderImage::stillStored(Sql& sql) const {
    const StoredOrderImage now = stateOf(sql);
    return now.connection == connection && now.changes == changes && now.dataVersion == dataVersion;
}

StoredOrderImage StoredOrderImage::stateOf(Sql& sql) {
    StoredOrderImage state;
    state.connection = sql.handle();
    state.changes = static_cast<qint64>(sqlite3_total_changes64(sql.handle()));
    // Changes when another connection commits; this connection's own commits leave it alone.
    const auto version = sql.scalar(QStringLiteral("PRAGMA data_version"));
    state.dataVersion = version ? SqlTraits<qint64>::read(*version, "data_version").value_or(-1) : -1;
    return state;
}

KnownStoredOrders::KnownStoredOrders(MarvoSqliteDatabase&) {}

std::shared_ptr<const StoredOrderImage> KnownStoredOrders::find(const QString& orderId) const {
    for (const auto& image : _images)
        if (image->orderId == orderId) return image;
    return nullptr;
}

void KnownStoredOrders::keep(const QString& orderId, std::shared_ptr<const StoredOrderImage> image) {
    forget(orderId);
    if (!image) return;
    if (image->orderId != orderId) return;
    if (_images.size() >= capacity) _images.erase(_images.begin());
    _images.push_back(std::move(image));
}

void KnownStoredOrders::forget(const QString& orderId) {
    std::erase_if(_images, [&](const auto& image) { return image->orderId == orderId; });
}

std::optional<OrderSnapshot> KnownStoredOrders::rewrite(Sql& sql, const QString& id,
                                                        const std::function<void(OrderSnapshot&)>& change,
                                                        const std::shared_ptr<const StoredOrderImage>& known,
                                                        std::shared_ptr<const StoredOrderImage>* written) {
    const bool usable = known && known->orderId == id && known->stillStored(sql);
    return rewriteOrder(sql, id, change, usable ? known.get() : nullptr, written);
}

}  // namespace marvo
