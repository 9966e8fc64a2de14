/*
 * Settles at compile time, from the build's distribution, how an unusable file is treated, then
 * opens the database and passes its ownership to the caller.
 */
#include "core/database_sqlite/open_app_database.h"

#include "core/config/server_environment.h"
#include "core/database_sqlite/marvo_sqlite_database.h"

namespace marvo {

QCoro::Task<std::unique_ptr<MarvoSqliteDatabase>> openAppDatabase() {
    constexpr bool keep = keepsUnusableDatabaseFile(DesktopDistributionInfo::current);
    auto db = co_await MarvoSqliteDatabase::open(keep);
    co_return db;
}

}  // namespace marvo
