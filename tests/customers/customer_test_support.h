#pragma once

#include <QString>

#include "core/database_sqlite/db_exception.h"
#include "core/services/logging/log.h"
#include "database/database_test_support.h"

namespace marvo::test {

// Entries are matched by message; every test runs with a fresh viewer history count.
inline int errorsLogged(const QString& message) {
    Log::init();
    int n = 0;
    for (const auto& e : Log::viewer().history())
        if (e.level == LogLevel::error && e.message == message) ++n;
    return n;
}

inline qint64 countRows(TempDatabase& t, const QString& table) {
    return std::get<qint64>(t.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table));
}

}  // namespace marvo::test
