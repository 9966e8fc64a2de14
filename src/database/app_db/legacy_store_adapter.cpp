/*
 * Passes the synchronisation's requests on to the application database and awaits the answers.
 * Each method first copies the shared pointer into its own coroutine frame, so the database stays
 * alive across the suspension even if the adapter is destroyed meanwhile.
 */
#include "database/app_db/legacy_store_adapter.h"

#include "database/app_db/app_db.h"

namespace marvo {

QCoro::Task<bool> AppDbLegacyIsarStore::hasLegacyBacklog() {
    auto appDb = _appDb;
    // Checked before the task is created, so no read is started in the finished case.
    if (!appDb->migrationUnfinished()) co_return false;
    auto read = appDb->legacyBacklog();
    const LegacyBacklog backlog = co_await std::move(read);
    co_return !backlog.isEmpty();
}

QCoro::Task<std::vector<LegacyUnsentOrder>> AppDbLegacyIsarStore::getLegacyUnsentOrders(QString companyId) {
    auto appDb = _appDb;
    auto read = appDb->getLegacyUnsentOrders(std::move(companyId));
    co_return co_await std::move(read);
}

QCoro::Task<QStringList> AppDbLegacyIsarStore::getLegacyUnsentCustomerIds(QString companyId) {
    auto appDb = _appDb;
    auto read = appDb->getLegacyUnsentCustomerIds(std::move(companyId));
    co_return co_await std::move(read);
}

QCoro::Task<> AppDbLegacyIsarStore::markLegacyOrdersQueued(QSet<QString> orderIds) {
    auto appDb = _appDb;
    auto mark = appDb->markLegacyOrdersQueued(std::move(orderIds));
    co_await std::move(mark);
}

QCoro::Task<> AppDbLegacyIsarStore::markLegacyCustomersQueued(QSet<QString> customerIds) {
    auto appDb = _appDb;
    auto mark = appDb->markLegacyCustomersQueued(std::move(customerIds));
    co_await std::move(mark);
}

// The database's answer is returned unchanged; the ids are moved, as they are not needed here
// afterwards.
QCoro::Task<bool> AppDbLegacyIsarStore::forgetLegacyClientDebts(QSet<QString> debtIds) {
    auto appDb = _appDb;
    auto forget = appDb->forgetLegacyClientDebts(std::move(debtIds));
    co_return co_await std::move(forget);
}

}  // namespace marvo
