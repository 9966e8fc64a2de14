#include "features/quick_sale/di/quick_sale_live_sources.h"

#include <QPointer>
#include <QWidget>

#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/utils/functions/app_streams.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_reference_data.h"
#include "features/quick_sale/presentation/quick_sale_key_gate.h"
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_engine.h"

namespace marvo {

GroceryLiveSourcesOverSession::GroceryLiveSourcesOverSession(std::shared_ptr<SaleReferenceData> references,
                                                             std::shared_ptr<DiscountLimitRepository> limits,
                                                             std::shared_ptr<ConnectivityService> connectivity,
                                                             std::shared_ptr<InboundSyncEngine> inboundSync,
                                                             std::shared_ptr<LocalStorage> storage)
    : _references(std::move(references)),
      _limits(std::move(limits)),
      _connectivity(std::move(connectivity)),
      _inboundSync(std::move(inboundSync)),
      _storage(std::move(storage)) {
    if (_connectivity) {
        Stream<bool> connection = _connection;
        _connectivity->subscribe(&_context, [connection](bool online) { connection.add(online); });
    }
}

Stream<std::map<QString, PermissionEntity>> GroceryLiveSourcesOverSession::permissions() {
    return _references->listenUserPermissions().map([](const PermissionsBySlug& bySlug) {
        return std::map<QString, PermissionEntity>(bySlug.begin(), bySlug.end());
    });
}
Stream<bool> GroceryLiveSourcesOverSession::gs1Enabled() { return _references->watchGs1Enabled(); }
Stream<bool> GroceryLiveSourcesOverSession::multipleBarcodesEnabled() { return _references->watchMultipleBarcodesEnabled(); }
Stream<bool> GroceryLiveSourcesOverSession::eposEnabled() { return _references->watchEposEnabled(); }
Stream<std::optional<DiscountLimitSettings>> GroceryLiveSourcesOverSession::discountLimitSettings() {
    return _limits ? _limits->watchSettings() : Stream<std::optional<DiscountLimitSettings>>{};
}
Stream<int> GroceryLiveSourcesOverSession::keys() { return _gate ? _gate->keys() : AppStreams::keyStream(); }
Stream<bool> GroceryLiveSourcesOverSession::layerOpen() {
    if (_gate) return _gate->covered();
    return AppStreams::layerStateStream().map([](const QPointer<QWidget>& layer) { return !layer.isNull(); });
}

QCoro::Task<GrocerySyncOutcome> GroceryLiveSourcesOverSession::runInboundSync(QString resource) {
    if (!_inboundSync) co_return GrocerySyncOutcome{false, resource + QStringLiteral(" synchronisation is not available"), nullptr};
    const auto which = enumFromName<SyncResource>(resource);
    if (!which) co_return GrocerySyncOutcome{false, QStringLiteral("unknown resource ") + resource, nullptr};
    auto run = _inboundSync->runResource(*which);
    const InboundSyncResult result = co_await std::move(run);
    if (result.success()) co_return GrocerySyncOutcome{true, result.toString(), nullptr};
    std::exception_ptr error;
    if (const auto* failure = result.failure()) error = failure->error;
    co_return GrocerySyncOutcome{false, result.toString(), error};
}

void GroceryLiveSourcesOverSession::sendAnalytics(QString event, QString subEvent) {
    AnalyticsService::sendEvent(_storage ? _storage->serverType() : QString(), event, subEvent);
}

}  // namespace marvo
