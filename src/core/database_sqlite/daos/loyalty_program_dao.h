#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/loyalty_program_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The only reader and writer of loyalty_programs and loyalty_program_levels.
class LoyaltyProgramDao {
public:
    explicit LoyaltyProgramDao(MarvoSqliteDatabase& db) : _db(db) {}

    // The first stored programme now and after every change; nothing once the tables were
    // emptied, so a listener never goes on applying a programme that no longer exists.
    [[nodiscard]] Stream<std::optional<LoyaltyProgramSnapshot>> watch();
    // Leaves exactly this programme; false after an error (logged), with the previous one kept.
    QCoro::Task<bool> replace(LoyaltyProgramSnapshot program);
    QCoro::Task<> putAll(std::vector<LoyaltyProgramSnapshot> programs);
    QCoro::Task<> clear();

    // The write and the clear inside the caller's transaction; the tables they write.
    static void putAll(Sql& sql, const std::vector<LoyaltyProgramSnapshot>& programs);
    static void clear(Sql& sql);
    [[nodiscard]] static const QStringList& tables();

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
