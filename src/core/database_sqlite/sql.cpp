/*
 * Runs SQL on one SQLite connection and turns error codes into thrown DbExceptions. prepare()
 * takes a compiled statement from a cache keyed by SQL text, or compiles one, binds the values and
 * lends it to a Query; when the Query ends, giveBack() resets the statement and stores it for the
 * next run of that text. Transactions share the counter _depth: the outermost level is a real
 * transaction and deeper ones are savepoints, so levels must end in the reverse order of their
 * beginning. The free functions at the end build SQL fragments and arguments.
 */
#include "core/database_sqlite/sql.h"

#include <QAnyStringView>
#include <QUtf8StringView>

#include <cstdio>
#include <stdexcept>
#include <utility>

#include <sqlite3.h>

#include "core/database_sqlite/db_exception.h"

namespace marvo {

namespace {

[[noreturn]] void fail(sqlite3* db, const QString& sql, int rc) {
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The connection's last error may be stale when rc came from elsewhere; trust rc's primary code.
    const int code = (ext & 0xff) == (rc & 0xff) ? ext : rc;
    throw DbException(sql, message, code);
}

void bindAll(sqlite3* db, sqlite3_stmt* stmt, const QString& sql, const SqlValues& values) {
    // SQLite numbers parameters from 1, not 0.
    int index = 1;
    for (const auto& v : values) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(v)) {
            rc = sqlite3_bind_null(stmt, index);
        } else if (const auto* i = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(stmt, index, *i);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else if (const auto* s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone at the end of
            // this branch, before the statement is stepped.
            rc = sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto* b = std::get_if<QByteArray>(&v)) {
            rc = sqlite3_bind_blob(stmt, index, b->constData(), static_cast<int>(b->size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) fail(db, sql, rc);
        ++index;
    }
}

}  // namespace

QString sqlValueText(const SqlValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return QStringLiteral("null");
    if (const auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
    // 17 significant digits are enough to read back exactly the same double.
    if (const auto* d = std::get_if<double>(&v)) return QString::number(*d, 'g', 17);
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    return QStringLiteral("<%1 bytes>").arg(std::get<QByteArray>(v).size());
}

Query::Query(sqlite3* db, sqlite3_stmt* stmt, QString sql, Sql* owner)
    : _db(db), _stmt(stmt), _sql(std::move(sql)), _owner(owner) {}

// The source is left with a null statement, so its destructor returns early and the statement is
// given back once.
Query::Query(Query&& other) noexcept
    : _db(other._db), _stmt(std::exchange(other._stmt, nullptr)), _sql(std::move(other._sql)), _owner(other._owner),
      _names(std::move(other._names)), _lastText(std::move(other._lastText)), _expectedRows(other._expectedRows),
      _rows(other._rows) {}

// The statement goes back with its row count and column names for the next run. The owner is
// called here, so the Sql must outlive its queries.
Query::~Query() {
    if (!_stmt) return;
    if (_owner) {
        _owner->giveBack(_sql, _stmt, _rows, std::move(_names));
    } else {
        sqlite3_finalize(_stmt);
    }
}

bool Query::next() {
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) {
        ++_rows;
        return true;
    }
    if (rc == SQLITE_DONE) return false;
    fail(_db, _sql, rc);
}

int Query::columnCount() const { return sqlite3_column_count(_stmt); }

Query::ColumnNames& Query::columnNames() const {
    // SQLite recompiles a statement by itself after a schema change, which can alter its columns.
    // The recompile counter shows this: the name map is rebuilt when the count differs from the
    // one it was built at.
    const int reprepares = sqlite3_stmt_status(_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!_names || _names->reprepares != reprepares) {
        auto names = std::make_shared<ColumnNames>();
        names->reprepares = reprepares;
        const int n = sqlite3_column_count(_stmt);
        names->byName.reserve(n);
        for (int i = 0; i < n; ++i) names->byName.insert(QString::fromUtf8(sqlite3_column_name(_stmt, i)), i);
        _names = std::move(names);
    }
    return *_names;
}

int Query::columnIndex(const QString& name) const {
    const ColumnNames& names = columnNames();
    const auto it = names.byName.constFind(name);
    return it == names.byName.constEnd() ? -1 : it.value();
}

SqlValue Query::value(int index) const {
    switch (sqlite3_column_type(_stmt, index)) {
    case SQLITE_INTEGER:
        return static_cast<qint64>(sqlite3_column_int64(_stmt, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(_stmt, index);
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, so that the count belongs to the UTF-8 form
        // just returned.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(_stmt, index));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(_stmt, index));
        return QByteArray(data, sqlite3_column_bytes(_stmt, index));
    }
    default:
        return std::monostate{};
    }
}

Query::Cell Query::cell(int index) const {
    sqlite3_value* v = sqlite3_column_value(_stmt, index);
    // Text is not copied: the cell points into SQLite's memory, valid only until the statement is
    // stepped, reset or finalized. A blob cell carries its type but no bytes, and NULL leaves the
    // cell as constructed.
    Cell c;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        c.type = SqlType::integer;
        c.integer = static_cast<qint64>(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        c.type = SqlType::real;
        c.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        c.type = SqlType::text;
        c.text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        c.size = sqlite3_value_bytes(v);
        break;
    case SQLITE_BLOB:
        c.type = SqlType::blob;
        break;
    default:
        break;
    }
    return c;
}

// Remembers the last text of each column, so a run of rows with the same value shares one QString
// instead of decoding and allocating for each row. An index outside the result's columns is
// decoded without being remembered.
QString Query::text(int index, const Cell& cell) const {
    if (index < 0 || index >= sqlite3_column_count(_stmt)) return QString::fromUtf8(cell.text, cell.size);
    if (_lastText.empty()) _lastText.resize(static_cast<std::size_t>(sqlite3_column_count(_stmt)));
    QString& last = _lastText[static_cast<std::size_t>(index)];
    // UTF-16 never needs more units than UTF-8 has bytes: a longer last text cannot be equal.
    if (!last.isNull() && last.size() <= cell.size && QAnyStringView::equal(QUtf8StringView(cell.text, cell.size), last))
        return last;
    last = QString::fromUtf8(cell.text, cell.size);
    return last;
}

// An unknown column name reads as null, so a caller cannot tell it from a stored NULL.
SqlValue Query::value(const QString& name) const {
    const int index = columnIndex(name);
    return index < 0 ? SqlValue{} : value(index);
}

Sql::~Sql() { clearStatementCache(); }

// Finalizes the statements at rest in the cache; one lent to a living Query is not in it and comes
// back later through giveBack().
void Sql::clearStatementCache() noexcept {
    for (const Cached& c : std::as_const(_cache)) sqlite3_finalize(c.stmt);
    _cache.clear();
}

Query Sql::prepare(const QString& sql, const SqlValues& values) {
    sqlite3_stmt* stmt = nullptr;
    int rows = 0;
    std::shared_ptr<Query::ColumnNames> names;
    // The statement leaves the cache while it is lent. A second query with the same text, started
    // while the first is still being read, therefore compiles its own and cannot disturb the
    // first.
    if (const auto it = _cache.find(sql); it != _cache.end()) {
        stmt = it->stmt;
        rows = it->rows;
        names = std::move(it->names);
        _cache.erase(it);
    } else {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) fail(_db, sql, rc);
    }
    try {
        bindAll(_db, stmt, sql, values);
    } catch (...) {
        // No Query owns the statement yet, so it must be finalized here or it would leak.
        sqlite3_finalize(stmt);
        throw;
    }
    Query q(_db, stmt, sql, this);
    // The row count of the previous run of this text serves as the estimate for this one; it is 0
    // for a newly compiled statement.
    q._expectedRows = rows;
    q._names = std::move(names);
    return q;
}

void Sql::giveBack(const QString& sql, sqlite3_stmt* stmt, int rows, std::shared_ptr<Query::ColumnNames> names) noexcept {
    // A reset statement holds no read lock and keeps no bound text alive.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Two queries with the same text were alive together and the other came back first; one copy
    // is enough.
    if (_cache.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    // When the cache is full, the statement given back longest ago makes room. The use counter is
    // stamped on return, so the smallest lastUse marks it.
    if (_cache.size() >= statementCacheSize) {
        auto oldest = _cache.begin();
        for (auto it = _cache.begin(); it != _cache.end(); ++it) {
            if (it->lastUse < oldest->lastUse) oldest = it;
        }
        sqlite3_finalize(oldest->stmt);
        _cache.erase(oldest);
    }
    _cache.insert(sql, Cached{stmt, ++_useCounter, rows, std::move(names)});
}

// Steps to the end, discarding rows. The returned count is that of the latest INSERT, UPDATE or
// DELETE on the connection; statements such as BEGIN do not reset it.
int Sql::exec(const QString& sql, const SqlValues& values) {
    Query q = prepare(sql, values);
    while (q.next()) {
    }
    return sqlite3_changes(_db);
}

// Runs several statements in one string, without a transaction of its own: those before a failing
// one keep their effect. The separate error text is freed unread because fail() takes the message
// from the connection.
void Sql::execScript(const QString& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (error) sqlite3_free(error);
    if (rc != SQLITE_OK) fail(_db, sql, rc);
}

Query Sql::query(const QString& sql, const SqlValues& values) { return prepare(sql, values); }

// No row gives nullopt, while a row holding NULL gives a value that contains monostate.
std::optional<SqlValue> Sql::scalar(const QString& sql, const SqlValues& values) {
    Query q = query(sql, values);
    if (!q.next()) return std::nullopt;
    return q.value(0);
}

// From depth 0 a first begin opens the transaction, a second makes savepoint nested_1 and a third
// nested_2. The kind counts only for the outermost. The depth grows after the statement succeeds,
// so a failed begin needs no rollback.
void Sql::begin(Begin kind) {
    // (Prepared once and kept, as other statements are: most reads are a few small statements,
    // and parsing their BEGIN and COMMIT anew cost about as much as one of them.)
    if (_depth == 0) {
        exec(kind == Begin::immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN DEFERRED"));
    } else {
        exec(QStringLiteral("SAVEPOINT nested_%1").arg(_depth));
    }
    ++_depth;
}

Sql::Open Sql::openTransaction() {
    if (_depth > 0) throw std::logic_error("a transaction left open must be the outermost one");
    begin(Begin::immediate);
    return Open(*this);
}

Sql::Open Sql::openReadTransaction() {
    if (_depth > 0) throw std::logic_error("a transaction left open must be the outermost one");
    begin(Begin::deferred);
    return Open(*this);
}

void Sql::Open::commit() {
    // Letting go of the Sql first means a second commit() throws rather than ending some other
    // level.
    Sql* sql = std::exchange(_sql, nullptr);
    if (!sql) throw std::logic_error("the transaction has ended");
    try {
        sql->commit();
    } catch (...) {
        // A failed commit leaves _depth unchanged, so this rollback ends the same level.
        sql->rollback();
        throw;
    }
}

void Sql::commit() {
    const int level = _depth - 1;
    if (level == 0) {
        exec(QStringLiteral("COMMIT"));
    } else {
        exec(QStringLiteral("RELEASE nested_%1").arg(level));
    }
    // Lowered only after success, since rollback() works out its level from the depth.
    _depth = level;
}

void Sql::rollback() noexcept {
    const int level = _depth - 1;
    // The depth drops whatever SQLite answers. Errors are ignored, as this function must not
    // throw.
    _depth = level;
    if (level == 0) {
        // A failed COMMIT may already have ended the transaction.
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray name = QStringLiteral("nested_%1").arg(level).toUtf8();
        // ROLLBACK TO undoes the changes but keeps the savepoint on the stack; RELEASE removes it,
        // so its name is free for the next level.
        sqlite3_exec(_db, ("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr, nullptr, nullptr);
    }
}

// Rows 3 and 15 give [3,15], and no rows give [], so a whole list can be bound as one parameter.
// The reserved 8 bytes per row are an estimate; longer numbers make the buffer grow.
QString jsonRowList(const std::vector<qint64>& rows) {
    QByteArray text;
    text.reserve(qsizetype(rows.size()) * 8 + 2);
    text.append('[');
    // The longest value, -9223372036854775808, takes 20 characters plus the closing zero.
    char digits[24];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) text.append(',');
        const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(rows[i]));
        text.append(digits, n);
    }
    text.append(']');
    return QString::fromLatin1(text);
}

QString trigramPhrase(const QString& loweredText) {
    int codePoints = 0;
    // A character outside the basic plane is two UTF-16 units but one code point, so low halves
    // are not counted. Fewer than three code points form no trigram, and the result is empty.
    for (const QChar c : loweredText)
        if (!c.isLowSurrogate()) ++codePoints;
    if (codePoints < 3) return {};
    QString escaped = loweredText;
    // Inside a quoted phrase a quote is written twice: ab" becomes "ab""".
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

// Turns 50%_a into 50\%\_a. SQLite's LIKE has no default escape character, so the statement must
// say ESCAPE '\'.
QString escapeLike(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    return out;
}

// 3 gives "?, ?, ?" and 0 gives an empty string.
QString placeholders(std::size_t n) {
    QString out;
    out.reserve(static_cast<qsizetype>(n * 3));
    for (std::size_t i = 0; i < n; ++i) out += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return out;
}

}  // namespace marvo
