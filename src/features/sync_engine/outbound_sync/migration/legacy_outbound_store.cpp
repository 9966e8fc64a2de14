/*
 * Builds and runs the outbound migration from the held parts, and asks the application database
 * whether its start-up migration is unfinished and how large the legacy backlog is.
 */
#include "features/sync_engine/outbound_sync/migration/legacy_outbound_store.h"

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/legacy_sync_state.h"
#include "core/local_source/sync_session_context.h"
#include "database/app_db/app_db.h"
#include "features/sync_engine/public/legacy_outbound_migration.h"

namespace marvo {

QCoro::Task<int> AppDbLegacyOutboundStore::migrate(QString companyId) {
    // The coroutine keeps its own copy of the shared pointers, so the objects handed to the
    // migration by reference outlive this store if it is destroyed mid-run.
    auto p = std::make_shared<Parts>(_p);
    auto migration = std::make_shared<LegacyOutboundMigration>(*p->db, *p->legacy, *p->state, *p->session, p->intents->factory(),
                                                               p->userId);
    auto run = migration->run(std::move(companyId));
    co_return co_await std::move(run);
}

bool AppDbLegacyOutboundStore::inUse() const { return _p.appDb->migrationUnfinished(); }

QCoro::Task<int> AppDbLegacyOutboundStore::backlogSize() {
    auto appDb = _p.appDb;
    auto read = appDb->legacyBacklog();
    const LegacyBacklog backlog = co_await std::move(read);
    co_return backlog.size();
}

}  // namespace marvo
