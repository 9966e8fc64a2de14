#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/sql_value_types.h"
#include "core/record/fields.h"
#include "core/record/value_ops.h"

namespace marvo {

// A table is declared once: a row struct, its field list (Fields<Row>, core/record/fields.h: the
// members, their names in the text and JSON forms, and the row's class name) and a TableOf<Row>
// specialisation that adds only the SQL facts: the table's name and one column per field, in the
// same order, with its SQL name, key flag, default and reference. Everything else (CREATE TABLE
// text, binding, reading, inserts, upserts) is derived from the columns; equality, hash, the text
// form and JSON come from the field list through the record core.
//
//   struct ShopTableData { QString id; std::optional<QString> address; bool isActive = true; };
//   template <> struct Fields<ShopTableData> {
//       using T = ShopTableData;
//       static constexpr auto name = "ShopTableData";
//       static constexpr auto fields = entries(
//           field("id", &T::id), field("address", &T::address), field("isActive", &T::isActive));
//   };
//   template <> struct TableOf<ShopTableData> {
//       using R = ShopTableData;
//       static constexpr const char* name = "shops";
//       static constexpr auto columns = entries(
//           col("id", &R::id, PrimaryKey),
//           col("address", &R::address),
//           col("is_active", &R::isActive).defaultsTo("1"),
//       );
//       // optional: static constexpr std::array<const char*, N> constraints{"UNIQUE (...)"};
//       // a child table: col("shop_id", &R::shopId, PrimaryKey).references<ShopTableData>(OnDelete::cascade)
//   };
//
// The two lists are checked against each other wherever a table is used: the struct's every
// member is a field, and the columns name the fields' members one by one in the fields' order, so
// a member left out of either list, or listed out of order, does not compile.
//
// The SQL type follows the member type (QString/QDateTime/named enum -> TEXT, integers/bool/int
// enum -> INTEGER, double -> REAL); std::optional members are the nullable columns.
template <typename Row>
struct TableOf;

enum ColumnFlag : unsigned { NoFlags = 0, PrimaryKey = 1u << 0 };

// What a delete of the referenced parent row does to this row.
enum class OnDelete { noAction, cascade, setNull };

// A reference over several columns to a composite key of the parent, declared beside the columns:
//   static constexpr std::array foreignKeys{
//       foreignKey<OrderItemTableData>("order_id, item_id", "order_id, item_id", OnDelete::cascade)};
struct TableReference {
    const char* columns;
    const char* table;
    const char* parentColumns;
    OnDelete onDelete;
};
template <typename Parent>
constexpr TableReference foreignKey(const char* columns, const char* parentColumns, OnDelete onDelete) {
    return {columns, TableOf<Parent>::name, parentColumns, onDelete};
}

// The column of Parent that a reference without a named column points at: its only key column.
template <typename Parent>
constexpr const char* soleKeyColumn();
template <typename Parent, typename PM>
constexpr const char* columnOf(PM Parent::*member);

template <typename Row, typename M>
struct Column {
    using RowType = Row;
    using Member = M;
    using Value = typename ColumnValueType<M>::type;
    static constexpr bool nullable = ColumnValueType<M>::nullable;

    const char* sqlName;
    M Row::*member;
    unsigned flags = NoFlags;
    const char* defaultSql = nullptr;     // SQL literal: 'ru', 0, 0.0
    const char* constraintSql = nullptr;  // e.g. REFERENCES products (id) ON DELETE CASCADE
    const char* refTable = nullptr;       // REFERENCES refTable (refColumn) [ON DELETE ...]
    const char* refColumn = nullptr;
    OnDelete refOnDelete = OnDelete::noAction;

    constexpr Column defaultsTo(const char* literal) const {
        Column c = *this;
        c.defaultSql = literal;
        return c;
    }
    constexpr Column constraint(const char* text) const {
        Column c = *this;
        c.constraintSql = text;
        return c;
    }
    // A reference to the parent table's only key column:
    //   col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade)
    // The schema registry follows these to know which tables a delete cascades into.
    template <typename Parent>
    constexpr Column references(OnDelete onDelete = OnDelete::noAction) const {
        return references<Parent>(soleKeyColumn<Parent>(), onDelete);
    }
    // A reference to a named column of the parent table.
    template <typename Parent, typename PM>
    constexpr Column references(PM Parent::*parentMember, OnDelete onDelete = OnDelete::noAction) const {
        return references<Parent>(columnOf(parentMember), onDelete);
    }
    template <typename Parent>
    constexpr Column references(const char* parentColumn, OnDelete onDelete) const {
        Column c = *this;
        c.refTable = TableOf<Parent>::name;
        c.refColumn = parentColumn;
        c.refOnDelete = onDelete;
        return c;
    }
    [[nodiscard]] constexpr bool isPrimaryKey() const { return (flags & PrimaryKey) != 0; }
    // Required on insert: not nullable and no default.
    [[nodiscard]] constexpr bool requiredOnInsert() const { return !nullable && defaultSql == nullptr; }
};

template <typename Row, typename M>
constexpr Column<Row, M> col(const char* sqlName, M Row::*member, unsigned flags = NoFlags) {
    return Column<Row, M>{sqlName, member, flags};
}

template <typename Row>
concept DeclaredTable = Record<Row> && requires {
    TableOf<Row>::name;
    TableOf<Row>::columns;
};

template <DeclaredTable Row>
inline constexpr std::size_t columnCount = std::tuple_size_v<std::decay_t<decltype(TableOf<Row>::columns)>>;

namespace table_detail {

// Whether column I names the member of field I.
template <typename Row, std::size_t I>
constexpr bool columnFollowsField() {
    const auto& column = entryAt<I>(TableOf<Row>::columns);
    const auto& field = entryAt<I>(Fields<Row>::fields);
    using C = std::decay_t<decltype(column)>;
    using F = std::decay_t<decltype(field)>;
    if constexpr (!isField<F> || !std::is_same_v<typename C::Member, typename F::Member>) {
        return false;
    } else {
        return column.member == field.member;
    }
}

template <typename Row>
constexpr bool columnsFollowFields() {
    if constexpr (columnCount<Row> != std::tuple_size_v<std::decay_t<decltype(Fields<Row>::fields)>>) {
        return false;
    } else {
        return []<std::size_t... I>(std::index_sequence<I...>) {
            return (columnFollowsField<Row, I>() && ...);
        }(std::make_index_sequence<columnCount<Row>>{});
    }
}

}  // namespace table_detail

// The table's two lists agree: every member of the row is a field, and column i names the member
// of field i.
template <DeclaredTable Row>
constexpr void requireConsistentTable() {
    requireEveryMember<Row>();
    static_assert(columnCount<Row> == fieldCount<Row>(), "the columns must name every field of the row, one column each");
    static_assert(table_detail::columnsFollowFields<Row>(),
                  "the columns must name the members of the row's fields one by one, in the fields' order");
}

// The field names of the columns, in column order (the keys of the row's field list).
template <DeclaredTable Row>
inline constexpr auto fieldKeys = applyEntries(
    [](const auto&... f) { return std::array<const char*, sizeof...(f)>{f.key...}; }, Fields<Row>::fields);

// Calls f(column, index) for every column in declared order.
template <DeclaredTable Row, typename F>
constexpr void forEachColumn(F&& f) {
    requireConsistentTable<Row>();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(entryAt<I>(TableOf<Row>::columns), I), ...);
    }(std::make_index_sequence<columnCount<Row>>{});
}

template <typename Parent>
constexpr const char* soleKeyColumn() {
    constexpr std::size_t keys = applyEntries([](const auto&... c) { return (static_cast<std::size_t>(c.isPrimaryKey()) + ... + 0); },
                                            TableOf<Parent>::columns);
    static_assert(keys == 1, "the parent has a composite key: name the referenced column");
    return applyEntries(
        [](const auto&... c) {
            const char* name = nullptr;
            ((c.isPrimaryKey() ? (name = c.sqlName) : nullptr), ...);
            return name;
        },
        TableOf<Parent>::columns);
}
template <typename Parent, typename PM>
constexpr const char* columnOf(PM Parent::*member) {
    const char* name = nullptr;
    forEachColumn<Parent>([&](const auto& c, std::size_t) {
        if constexpr (std::is_same_v<typename std::decay_t<decltype(c)>::Member, PM>)
            if (c.member == member) name = c.sqlName;
    });
    return name;
}

// The SQL names of the given tables, for the tables a write announces:
//   co_await db.write(tablesOf<ShopTableData, ShopPhoneNumberTableData>(), ...);
template <DeclaredTable... Rows>
QStringList tablesOf() {
    return QStringList{QString::fromLatin1(TableOf<Rows>::name)...};
}

// The parent tables whose deletes cascade into Row's table.
template <DeclaredTable Row>
QStringList cascadeParentsOf() {
    QStringList parents;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        if (c.refTable && c.refOnDelete == OnDelete::cascade) parents << QString::fromLatin1(c.refTable);
    });
    if constexpr (requires { TableOf<Row>::foreignKeys; }) {
        for (const TableReference& key : TableOf<Row>::foreignKeys)
            if (key.onDelete == OnDelete::cascade) parents << QString::fromLatin1(key.table);
    }
    return parents;
}

// The field name of column `index` of Row.
template <DeclaredTable Row>
QString fieldNameOf(std::size_t index) {
    return QString::fromLatin1(fieldKeys<Row>[index]);
}

[[nodiscard]] inline QString quoted(const char* identifier) {
    return u'"' + QString::fromLatin1(identifier) + u'"';
}

// "name" TYPE NULL|NOT NULL [DEFAULT x] [CHECK ("name" IN (0, 1))] [constraint]
template <typename C>
QString columnDefinition(const C& c) {
    using Traits = SqlTraits<typename C::Value>;
    QString def = quoted(c.sqlName) + u' ' + QLatin1String(Traits::sqlType);
    def += C::nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (c.defaultSql) def += QStringLiteral(" DEFAULT ") + QString::fromUtf8(c.defaultSql);
    if constexpr (Traits::isBool) def += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted(c.sqlName));
    if (c.constraintSql) def += u' ' + QString::fromUtf8(c.constraintSql);
    if (c.refTable) {
        def += QStringLiteral(" REFERENCES %1 (%2)").arg(QLatin1String(c.refTable), QLatin1String(c.refColumn));
        if (c.refOnDelete == OnDelete::cascade) def += QStringLiteral(" ON DELETE CASCADE");
        if (c.refOnDelete == OnDelete::setNull) def += QStringLiteral(" ON DELETE SET NULL");
    }
    return def;
}

template <DeclaredTable Row>
QString tableName() {
    return QString::fromLatin1(TableOf<Row>::name);
}

template <DeclaredTable Row>
QStringList primaryKeyColumns() {
    QStringList keys;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        if (c.isPrimaryKey()) keys << QString::fromLatin1(c.sqlName);
    });
    return keys;
}

template <DeclaredTable Row>
QString createTableSql() {
    QStringList parts;
    forEachColumn<Row>([&](const auto& c, std::size_t) { parts << columnDefinition(c); });
    QStringList keys;
    for (const auto& k : primaryKeyColumns<Row>()) keys << u'"' + k + u'"';
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(TableOf<Row>::name) + QStringLiteral(" (") +
                  parts.join(QStringLiteral(", ")) + QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) +
                  u')';
    if constexpr (requires { TableOf<Row>::constraints; }) {
        for (const char* constraint : TableOf<Row>::constraints) sql += QStringLiteral(", ") + QString::fromUtf8(constraint);
    }
    if constexpr (requires { TableOf<Row>::foreignKeys; }) {
        for (const TableReference& key : TableOf<Row>::foreignKeys) {
            sql += QStringLiteral(", foreign key (%1) references %2 (%3)")
                       .arg(QLatin1String(key.columns), QLatin1String(key.table), QLatin1String(key.parentColumns));
            if (key.onDelete == OnDelete::cascade) sql += QStringLiteral(" on delete cascade");
            if (key.onDelete == OnDelete::setNull) sql += QStringLiteral(" on delete set null");
        }
    }
    return sql + QStringLiteral(");");
}

// ALTER TABLE "t" ADD COLUMN <definition>; empty when the table has no such column.
template <DeclaredTable Row>
QString addColumnSql(const QString& sqlName) {
    QString sql;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        if (sqlName == QLatin1String(c.sqlName))
            sql = QStringLiteral("ALTER TABLE ") + quoted(TableOf<Row>::name) + QStringLiteral(" ADD COLUMN ") +
                  columnDefinition(c) + u';';
    });
    return sql;
}

template <DeclaredTable Row>
QString dropTableSql() {
    return QStringLiteral("DROP TABLE IF EXISTS ") + quoted(TableOf<Row>::name) + u';';
}

// Column list for joins: "t"."a" AS "prefix.a", ...
template <DeclaredTable Row>
QString selectColumns(const QString& tableAlias, const QString& prefix) {
    QStringList parts;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        parts << QStringLiteral("\"%1\".\"%2\" AS \"%3.%2\"").arg(tableAlias, QLatin1String(c.sqlName), prefix);
    });
    return parts.join(QStringLiteral(", "));
}

// A partial row: the row's values plus which columns are present. Writes only present columns
// (a present null writes NULL). Use set() with the row's member pointer:
//   AppSettingsTableCompanion c; c.set(&AppSettingsTableData::id, "default");
template <DeclaredTable Row>
class Companion {
public:
    Companion() = default;
    // Every column present (the row's toCompanion).
    static Companion of(const Row& row) {
        Companion c;
        c._row = row;
        c._present.set();
        return c;
    }

    template <typename M, typename V>
    Companion& set(M Row::*member, V&& value) {
        _row.*member = std::forward<V>(value);
        markPresent(member);
        return *this;
    }
    template <typename M>
    [[nodiscard]] bool isPresent(M Row::*member) const {
        bool present = false;
        forEachColumn<Row>([&](const auto& c, std::size_t i) {
            if constexpr (std::is_same_v<typename std::decay_t<decltype(c)>::Member, M>)
                if (c.member == member) present = _present.test(i);
        });
        return present;
    }
    [[nodiscard]] bool isPresent(std::size_t index) const { return _present.test(index); }
    [[nodiscard]] const Row& values() const { return _row; }
    bool operator==(const Companion&) const = default;

private:
    template <typename M>
    void markPresent(M Row::*member) {
        forEachColumn<Row>([&](const auto& c, std::size_t i) {
            if constexpr (std::is_same_v<typename std::decay_t<decltype(c)>::Member, M>)
                if (c.member == member) _present.set(i);
        });
    }
    Row _row{};
    std::bitset<columnCount<Row>> _present;
};

template <DeclaredTable Row>
QString companionClassName() {
    QString name = QString::fromLatin1(Fields<Row>::name);
    if (name.endsWith(QStringLiteral("Data"))) name.chop(4);
    return name + QStringLiteral("Companion");
}

struct ColumnValue {
    QString column;
    SqlValue value;
};
using ColumnValues = std::vector<ColumnValue>;

// Column values of a whole row: every column, except nullable ones whose value is null (an
// insert gives those their default).
template <DeclaredTable Row>
ColumnValues columnValues(const Row& row) {
    ColumnValues out;
    forEachColumn<Row>([&](const auto& c, std::size_t) {
        SqlValue v = bindMember(row.*(c.member));
        if (std::decay_t<decltype(c)>::nullable && isNull(v)) return;
        out.push_back({QString::fromLatin1(c.sqlName), std::move(v)});
    });
    return out;
}

template <DeclaredTable Row>
ColumnValues columnValues(const Companion<Row>& companion) {
    ColumnValues out;
    forEachColumn<Row>([&](const auto& c, std::size_t i) {
        if (companion.isPresent(i)) out.push_back({QString::fromLatin1(c.sqlName), bindMember(companion.values().*(c.member))});
    });
    return out;
}

// Text form: AppSettingsTableData(id: default, readScaleWeight: false, priceTagId: null, ...), the
// record core's text form of the row.
template <DeclaredTable Row>
QString toText(const Row& row) {
    return toString(row);
}

template <DeclaredTable Row>
QString toText(const Companion<Row>& companion) {
    QString out = companionClassName<Row>() + u'(';
    forEachColumn<Row>([&](const auto& c, std::size_t i) {
        using M = typename std::decay_t<decltype(c)>::Member;
        out += fieldNameOf<Row>(i) + QStringLiteral(": ");
        if (companion.isPresent(i)) {
            out += QStringLiteral("Value(");
            ValueOps<M>::text(out, companion.values().*(c.member));
            out += u')';
        } else {
            out += QStringLiteral("Value.absent()");
        }
        out += QStringLiteral(", ");
    });
    return out + QStringLiteral("rowid: Value.absent())");
}

// One member read from the current row at a known position (-1: the result has no such column,
// read as null). Stored values of the member's own type are taken directly; anything else (a
// conversion, a null in a NOT NULL column, an enum name, a date-time) goes through readMember, so
// both paths give the same value or the same failure.
template <typename M>
M readColumn(const Query& q, int index, const char* sqlName) {
    using T = typename ColumnValueType<M>::type;
    if (index < 0) return readMember<M>(SqlValue{}, sqlName);
    const Query::Cell cell = q.cell(index);
    if constexpr (IsOptional<M>::value) {
        if (cell.type == SqlType::null) return std::nullopt;
    }
    if constexpr (std::is_same_v<T, QString>) {
        if (cell.type == SqlType::text) return q.text(index, cell);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (cell.type == SqlType::integer) return cell.integer != 0;
    } else if constexpr (std::is_integral_v<T> || IntEnum<T>) {
        if (cell.type == SqlType::integer) return static_cast<T>(cell.integer);
    } else if constexpr (std::is_same_v<T, double>) {
        if (cell.type == SqlType::real) return cell.real;
        if (cell.type == SqlType::integer) return static_cast<double>(cell.integer);
    }
    return readMember<M>(q.value(index), sqlName);
}

// Reads rows of one statement. The position of every column is looked up by name ("prefix.name"
// when a prefix is given) once, when the reader is made, not again for every row; any column
// order works, and a missing column reads as null. A null or unreadable value in a NOT NULL
// column fails the read with DbException.
template <DeclaredTable Row>
class RowReader {
public:
    explicit RowReader(const Query& q, const QString& prefix = {}) {
        static const char tag = 0;
        const auto& positions = q.columnPositions(&tag, prefix, [&] {
            const QString p = prefix.isEmpty() ? QString() : prefix + u'.';
            std::vector<int> found(columnCount<Row>);
            forEachColumn<Row>([&](const auto& c, std::size_t i) { found[i] = q.columnIndex(p + QLatin1String(c.sqlName)); });
            return found;
        });
        std::copy(positions.begin(), positions.end(), _index.begin());
    }
    [[nodiscard]] Row read(const Query& q) const {
        Row row{};
        readInto(q, row);
        return row;
    }
    // Sets every member of row from the current row.
    void readInto(const Query& q, Row& row) const {
        forEachColumn<Row>([&](const auto& c, std::size_t i) {
            using M = typename std::decay_t<decltype(c)>::Member;
            row.*(c.member) = readColumn<M>(q, _index[i], c.sqlName);
        });
    }

private:
    std::array<int, columnCount<Row>> _index{};
};

// Reads one row by column name; for many rows of one statement make one RowReader instead.
template <DeclaredTable Row>
Row readRow(const Query& q, const QString& prefix = {}) {
    return RowReader<Row>(q, prefix).read(q);
}

// Every remaining row of the statement.
template <DeclaredTable Row>
std::vector<Row> readRows(Query& q) {
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(q.expectedRows()));
    std::optional<RowReader<Row>> reader;
    while (q.next()) {
        if (!reader) reader.emplace(q);
        // Read in place: order rows are wide, and a temporary would be moved member by member.
        reader->readInto(q, rows.emplace_back());
    }
    return rows;
}

enum class OnConflict { abort, replace, ignore };

namespace detail {
[[noreturn]] void throwIntegrity(const QString& rowText, const QStringList& failures);
int insertValues(Sql& sql, const char* table, const ColumnValues& values, OnConflict conflict);
int upsertValues(Sql& sql, const char* table, const ColumnValues& values, const QStringList& keys);
}  // namespace detail

// Integrity check of a partial row before an insert: every column required on insert is present.
template <DeclaredTable Row>
void validateForInsert(const Companion<Row>& companion) {
    QStringList failures;
    forEachColumn<Row>([&](const auto& c, std::size_t i) {
        if (c.requiredOnInsert() && !companion.isPresent(i))
            failures << fieldNameOf<Row>(i) + QStringLiteral(": This value was required, but isn't present");
    });
    if (!failures.isEmpty()) detail::throwIntegrity(toText(companion), failures);
}

template <DeclaredTable Row>
int insert(Sql& sql, const Row& row, OnConflict conflict = OnConflict::abort) {
    return detail::insertValues(sql, TableOf<Row>::name, columnValues(row), conflict);
}
template <DeclaredTable Row>
int insert(Sql& sql, const Companion<Row>& companion, OnConflict conflict = OnConflict::abort) {
    validateForInsert(companion);
    return detail::insertValues(sql, TableOf<Row>::name, columnValues(companion), conflict);
}
// INSERT ... ON CONFLICT (primary key) DO UPDATE SET <the written non-key columns>. Never a
// delete-and-insert, so no cascade fires on a parent row.
template <DeclaredTable Row>
int upsert(Sql& sql, const Row& row) {
    return detail::upsertValues(sql, TableOf<Row>::name, columnValues(row), primaryKeyColumns<Row>());
}
template <DeclaredTable Row>
int upsert(Sql& sql, const Companion<Row>& companion) {
    validateForInsert(companion);
    return detail::upsertValues(sql, TableOf<Row>::name, columnValues(companion), primaryKeyColumns<Row>());
}

// SELECT * FROM "t" [WHERE ...] [ORDER BY ...], read into rows.
template <DeclaredTable Row>
std::vector<Row> selectRows(Sql& sql, const QString& whereAndOrder = {}, const SqlValues& values = {}) {
    QString text = QStringLiteral("SELECT * FROM ") + quoted(TableOf<Row>::name);
    if (!whereAndOrder.isEmpty()) text += u' ' + whereAndOrder;
    Query q = sql.query(text, values);
    return readRows<Row>(q);
}

template <DeclaredTable Row>
std::optional<Row> selectOne(Sql& sql, const QString& where, const SqlValues& values) {
    auto rows = selectRows<Row>(sql, where + QStringLiteral(" LIMIT 1"), values);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

template <DeclaredTable Row>
int deleteAll(Sql& sql) {
    return sql.exec(QStringLiteral("DELETE FROM ") + quoted(TableOf<Row>::name));
}

}  // namespace marvo
