#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace marvo {

// One value bound to or read from SQL. Booleans travel as integers (0/1).
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;
using SqlValues = std::vector<SqlValue>;

[[nodiscard]] inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }
[[nodiscard]] QString sqlValueText(const SqlValue& v);

// Storage class of one value of the current row.
enum class SqlType { null, integer, real, text, blob };

// A prepared statement being stepped through. Values are read by column index or by the
// column's result name ("name" or "prefix.name" for joins). Move-only.
class Sql;

class Query {
public:
    // With an owner, the finished statement goes back to the owner's cache instead of being finalised.
    Query(sqlite3* db, sqlite3_stmt* stmt, QString sql, Sql* owner = nullptr);
    Query(Query&& other) noexcept;
    Query& operator=(Query&&) = delete;
    Query(const Query&) = delete;
    ~Query();

    // Steps to the next row; false when there is none.
    bool next();
    [[nodiscard]] int columnCount() const;
    // -1 when the result has no such column.
    [[nodiscard]] int columnIndex(const QString& name) const;
    // The positions a reader of this statement found for its columns, kept with the statement
    // under the reader's `tag` and `prefix`: `resolve()` makes them the first time only.
    template <typename Resolve>
    [[nodiscard]] const std::vector<int>& columnPositions(const void* tag, const QString& prefix, Resolve&& resolve) const {
        ColumnNames& names = columnNames();
        for (const auto& r : names.resolved)
            if (r.tag == tag && r.prefix == prefix) return r.positions;
        std::vector<int> positions = resolve();
        return names.resolved.emplace_back(ColumnNames::Resolved{tag, prefix, std::move(positions)}).positions;
    }
    [[nodiscard]] SqlValue value(int index) const;
    [[nodiscard]] SqlValue value(const QString& name) const;  // monostate when missing
    [[nodiscard]] const QString& sql() const { return _sql; }
    // Rows the same statement gave the last time it ran on this connection (0 when unknown): a
    // size to reserve for the result, never a promise.
    [[nodiscard]] int expectedRows() const { return _expectedRows; }

    // One value of the current row as stored, for row mapping over thousands of rows: one call
    // per value instead of one for its type and more for its content. Text points into the
    // statement and is valid until the next step; read it with text(). Blobs carry no content
    // here (read them with value()).
    struct Cell {
        SqlType type = SqlType::null;
        qint64 integer = 0;
        double real = 0;
        const char* text = nullptr;
        int size = 0;
    };
    [[nodiscard]] Cell cell(int index) const;
    // The text of a text cell of this column. A text equal to the one this column held in the
    // previous row comes back as a shared copy of it: repeated values (company, shop, user,
    // status) cost no new string per row.
    [[nodiscard]] QString text(int index, const Cell& cell) const;

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt;
    QString _sql;
    Sql* _owner;
    // The result's column names, kept with the statement in the connection's cache: made once per
    // statement rather than once per run, and made again when SQLite prepared it anew (a schema
    // change may change the columns of a statement like SELECT *).
    struct ColumnNames {
        QHash<QString, int> byName;
        int reprepares = 0;
        struct Resolved {
            const void* tag;
            QString prefix;
            std::vector<int> positions;
        };
        std::vector<Resolved> resolved;
    };
    [[nodiscard]] ColumnNames& columnNames() const;
    mutable std::shared_ptr<ColumnNames> _names;
    mutable std::vector<QString> _lastText;
    int _expectedRows = 0;
    int _rows = 0;
    friend class Sql;
};

// The connection as the worker hands it to a read or write body. Every value goes in as a bound
// parameter; SQL text is built only from constant identifiers. Failures throw DbException with the
// SQL text as the operation.
//
// Prepared statements are kept per SQL text and reused: preparing costs more than running most of
// the small statements a write is made of. A statement in use is taken out of the cache, so a query
// nested inside another with the same text gets a statement of its own. The connection must outlive
// every Query it handed out.
class Sql {
public:
    explicit Sql(sqlite3* db) : _db(db) {}
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;
    ~Sql();

    // Statements kept at most; the least recently used one is finalised beyond that.
    static constexpr int statementCacheSize = 256;

    // Runs one statement (stepped to its end); returns the number of rows it changed.
    int exec(const QString& sql, const SqlValues& values = {});
    // Runs a script of statements without parameters (schema changes, pragmas).
    void execScript(const QString& sql);
    [[nodiscard]] Query query(const QString& sql, const SqlValues& values = {});
    // The first column of the first row, or nothing when there is no row.
    [[nodiscard]] std::optional<SqlValue> scalar(const QString& sql, const SqlValues& values = {});

    // Runs fn in a transaction: the outermost one is BEGIN IMMEDIATE ... COMMIT; one opened while
    // another runs joins it as a savepoint, so a failing inner unit undoes only its own work when
    // the outer body catches the error. Any exception rolls back and propagates.
    template <typename F>
    auto transaction(F&& fn) -> decltype(fn()) {
        return inTransactionOf(Begin::immediate, std::forward<F>(fn));
    }
    // Runs fn, which only reads, on one consistent view of the database: the outermost one is
    // BEGIN DEFERRED ... COMMIT, which takes no write lock, so a long read never holds up a writer
    // on another connection (the file is in WAL mode; the read keeps the snapshot it started on).
    // Nested in another transaction it joins it as a savepoint, as transaction() does.
    template <typename F>
    auto readTransaction(F&& fn) -> decltype(fn()) {
        return inTransactionOf(Begin::deferred, std::forward<F>(fn));
    }
    // A write transaction begun now (BEGIN IMMEDIATE; outside any other) whose end is left to its
    // holder: commit(), or a rollback when it is dropped first. For a job that answers before its
    // commit (after_answer.h). Transactions run inside it join it as savepoints.
    class Open {
    public:
        Open(Open&& other) noexcept : _sql(std::exchange(other._sql, nullptr)) {}
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;
        Open& operator=(Open&&) = delete;
        ~Open() {
            if (_sql) _sql->rollback();
        }
        // A commit that fails rolls back and throws.
        void commit();

    private:
        friend class Sql;
        explicit Open(Sql& sql) : _sql(&sql) {}
        Sql* _sql;
    };
    [[nodiscard]] Open openTransaction();
    // The same for a read (BEGIN DEFERRED): the view it reads is fixed by its first read, and
    // transactions run inside it join it as savepoints.
    [[nodiscard]] Open openReadTransaction();
    [[nodiscard]] bool inTransaction() const { return _depth > 0; }
    [[nodiscard]] sqlite3* handle() const { return _db; }
    // Finalises every kept statement (before a schema change that must not see stale plans, or a close).
    void clearStatementCache() noexcept;
    [[nodiscard]] int cachedStatementCount() const { return static_cast<int>(_cache.size()); }
    // What a reader keeps of this connection between its jobs (a copy of some rows in memory),
    // under a name of its own: empty until it sets it, and gone with the connection. Only the
    // connection's own thread uses it.
    [[nodiscard]] std::shared_ptr<void>& keptState(const QString& name) { return _kept[name]; }

private:
    friend class Query;
    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        quint64 lastUse = 0;
        int rows = 0;  // rows of its last run
        std::shared_ptr<Query::ColumnNames> names;  // none until a run asked for a column by name
    };
    enum class Begin { immediate, deferred };

    template <typename F>
    auto inTransactionOf(Begin kind, F&& fn) -> decltype(fn()) {
        begin(kind);
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                commit();
            } else {
                auto result = fn();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    void begin(Begin kind);
    void commit();
    void rollback() noexcept;
    Query prepare(const QString& sql, const SqlValues& values);
    void giveBack(const QString& sql, sqlite3_stmt* stmt, int rows, std::shared_ptr<Query::ColumnNames> names) noexcept;

    sqlite3* _db;
    int _depth = 0;
    QHash<QString, Cached> _cache;
    quint64 _useCounter = 0;
    QHash<QString, std::shared_ptr<void>> _kept;
};

// Escapes user text for a LIKE pattern used with ESCAPE '\': %, _ and \ lose their meaning.
[[nodiscard]] QString escapeLike(const QString& text);
inline constexpr const char* likeEscapeClause = " ESCAPE '\\'";

// "?, ?, ?" with n placeholders (n >= 1), for the values of one row (INSERT, VALUES groups). A list
// of ids for IN goes through InList (in_list.h), which pads it to a few fixed lengths.
[[nodiscard]] QString placeholders(std::size_t n);

// A JSON array of row ids ("[1,2,3]"), bound as one parameter and read with json_each: tens of
// thousands of rows at a time, written directly.
[[nodiscard]] QString jsonRowList(const std::vector<qint64>& rows);

// The MATCH phrase of a lower-case text for a trigram full-text index (quoted, its quotes
// doubled), or empty when the text is shorter than three characters, which such an index cannot find.
[[nodiscard]] QString trigramPhrase(const QString& loweredText);

}  // namespace marvo
