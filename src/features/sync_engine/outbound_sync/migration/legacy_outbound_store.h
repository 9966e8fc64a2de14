#pragma once

// The gateway's legacy side over the application database facade: the session's one-time move of
// the legacy unsent work into the outbound queue, and the legacy backlog a logout would lose.

#include <functional>
#include <memory>

#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "features/sync_engine/public/outbound_intent_service.h"

namespace marvo {

class AppDB;
class LegacyIsarStore;
class LegacySyncState;
class SyncSessionContext;

class AppDbLegacyOutboundStore final : public LegacyOutboundStore {
public:
    struct Parts {
        std::shared_ptr<AppDB> appDb;
        std::shared_ptr<LegacyIsarStore> legacy;
        std::shared_ptr<LegacySyncState> state;
        std::shared_ptr<SyncSessionContext> session;
        std::shared_ptr<MarvoSqliteDatabase> db;
        std::shared_ptr<OutboundIntentService> intents;
        std::function<QString()> userId;
    };
    explicit AppDbLegacyOutboundStore(Parts parts) : _p(std::move(parts)) {}

    QCoro::Task<int> migrate(QString companyId) override;
    // While the start-up migration has not completed the legacy store may hold work SQLite lacks.
    [[nodiscard]] bool inUse() const override;
    QCoro::Task<int> backlogSize() override;

private:
    Parts _p;
};

}  // namespace marvo
