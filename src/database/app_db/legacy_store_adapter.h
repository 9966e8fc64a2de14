#pragma once

// The outbound synchronisation's view of the legacy store, over the application database facade.

#include <memory>

#include "features/sync_engine/public/legacy_outbound_migration.h"

namespace marvo {

class AppDB;

class AppDbLegacyIsarStore final : public LegacyIsarStore {
public:
    explicit AppDbLegacyIsarStore(std::shared_ptr<AppDB> appDb) : _appDb(std::move(appDb)) {}

    // False without reading anything once the start-up migration has completed; until then
    // whether the legacy store holds work SQLite lacks.
    QCoro::Task<bool> hasLegacyBacklog() override;
    QCoro::Task<std::vector<LegacyUnsentOrder>> getLegacyUnsentOrders(QString companyId) override;
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString companyId) override;
    QCoro::Task<> markLegacyOrdersQueued(QSet<QString> orderIds) override;
    QCoro::Task<> markLegacyCustomersQueued(QSet<QString> customerIds) override;
    QCoro::Task<bool> forgetLegacyClientDebts(QSet<QString> debtIds) override;

private:
    std::shared_ptr<AppDB> _appDb;
};

}  // namespace marvo
