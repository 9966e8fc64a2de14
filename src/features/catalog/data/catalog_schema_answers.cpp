#include "features/catalog/data/catalog_schema_answers.h"

#include <sqlite3.h>

#include <array>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/database_sqlite/sql.h"
#include "features/catalog/data/catalog_sql_numbers.h"

namespace marvo::catalog_schema_answers {

namespace {

constexpr int questions = 2;

// What one connection kept: each question's answer with the schema version it was taken at.
struct Kept {
    std::array<std::optional<std::pair<qint64, qint64>>, questions> answers;  // (version, answer)
};

// The connections that keep answers. An entry is made with the connection's function below and
// goes when SQLite lets that function go (the connection closes), so that it never outlives it.
struct Registry {
    std::mutex lock;
    std::unordered_map<sqlite3*, Kept> kept;
};
Registry& registry() {
    static Registry r;
    return r;
}

constexpr const char* holderName = "marvo_catalog_schema_answers";

void noFunction(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }

void connectionGone(void* connection) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    r.kept.erase(static_cast<sqlite3*>(connection));
}

// Whether the connection's entry exists, made (with its function) when missing.
bool held(sqlite3* connection) {
    Registry& r = registry();
    {
        const std::lock_guard guard(r.lock);
        if (r.kept.contains(connection)) return true;
    }
    if (sqlite3_create_function_v2(connection, holderName, 0, SQLITE_UTF8, connection, noFunction, nullptr, nullptr,
                                   connectionGone) != SQLITE_OK)
        return false;
    const std::lock_guard guard(r.lock);
    r.kept.try_emplace(connection);
    return true;
}

}  // namespace

qint64 answer(Sql& sql, Question question, const std::function<qint64(Sql&)>& ask) {
    sqlite3* connection = sql.handle();
    // The kept sums' own file, when the connection has it attached, has a schema of its own.
    const bool keptFile = connection && sqlite3_db_filename(connection, "kept") != nullptr;
    if (!connection || sqlite3_txn_state(connection, "main") == SQLITE_TXN_WRITE ||
        (keptFile && sqlite3_txn_state(connection, "kept") == SQLITE_TXN_WRITE) || !held(connection))
        return ask(sql);
    const auto at = static_cast<std::size_t>(question);
    // In autocommit mode the pragma reads the file's version as it is now; in a read transaction,
    // as the transaction sees it.
    qint64 version = catalog_sql::whole(sql.scalar(QStringLiteral("PRAGMA schema_version")).value_or(SqlValue{}));
    if (keptFile)
        version = (version << 32) ^ catalog_sql::whole(sql.scalar(QStringLiteral("PRAGMA kept.schema_version")).value_or(SqlValue{}));
    Registry& r = registry();
    {
        const std::lock_guard guard(r.lock);
        const auto it = r.kept.find(connection);
        if (it != r.kept.end() && it->second.answers[at] && it->second.answers[at]->first == version)
            return it->second.answers[at]->second;
    }
    const qint64 asked = ask(sql);
    const std::lock_guard guard(r.lock);
    const auto it = r.kept.find(connection);
    if (it != r.kept.end()) it->second.answers[at] = std::pair{version, asked};
    return asked;
}

std::size_t connectionsKeeping() {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    return r.kept.size();
}

}  // namespace marvo::catalog_schema_answers
