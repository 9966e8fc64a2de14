/*
 * Turns the till's references, the connectivity service and the application's key and layer
 * streams into the streams the quick sale listens to. Connectivity is forwarded from construction
 * on, while a till switch is followed only between the first listener and the last cancel of the
 * stream returned. The source of keys and of the covered state is picked when the stream is asked
 * for, so useGate has to come before those calls: a stream handed out earlier stays on the
 * application's source.
 */
#include "features/quick_sale/di/quick_sale_live_sources.h"

#include <QPointer>
#include <QWidget>

#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/utils/functions/app_streams.h"
#include "features/quick_sale/presentation/quick_sale_key_gate.h"
#include "features/till/public/till_references.h"

namespace marvo {

GroceryLiveSourcesOverSession::GroceryLiveSourcesOverSession(std::shared_ptr<TillReferences> references,
                                                             std::shared_ptr<ConnectivityService> connectivity,
                                                             std::shared_ptr<LocalStorage> storage)
    : _references(std::move(references)), _connectivity(std::move(connectivity)), _storage(std::move(storage)) {
    if (_connectivity) {
        // The callback holds its own copy of the stream handle, which feeds the same listeners as
        // the one connectivity() returns.
        Stream<bool> connection = _connection;
        _connectivity->subscribe(&_context, [connection](bool online) { connection.add(online); });
    }
}

Stream<std::map<QString, PermissionEntity>> GroceryLiveSourcesOverSession::permissions() {
    return _references->listenUserPermissions();
}
namespace {

// One switch of the till's, from the moment it is told, each change once; followed while listened to.
template <typename Value>
Stream<Value> switchOf(const Stream<TillSwitches>& switches, std::optional<Value> TillSwitches::*which) {
    // The member pointer picks the switch, so one body serves them all. The callbacks stored in
    // this stream hold it weakly, as a strong handle would make it own itself and never be freed.
    Stream<Value> out;
    auto upstream = std::make_shared<Subscription>();
    out.setOnFirstListen([switches, which, upstream, weak = out.weakRef()] {
        // Made anew at each first listen, so a listener coming after everyone has left is given
        // the current value again, even if it did not change meanwhile.
        auto last = std::make_shared<std::optional<Value>>();
        *upstream = switches.listen(
            [which, last, weak](const TillSwitches& s) {
                const std::optional<Value>& told = s.*which;
                // A switch told as nothing, true, true, false comes out as true, false.
                if (!told || *last == told) return;
                *last = told;
                if (auto o = weak.lock()) o->add(*told);
            },
            [weak](std::exception_ptr error) {
                if (auto o = weak.lock()) o->addError(error);
            });
    });
    out.setOnLastCancel([upstream] { upstream->cancel(); });
    return out;
}

}  // namespace

Stream<bool> GroceryLiveSourcesOverSession::gs1Enabled() { return switchOf(_references->watchSwitches(), &TillSwitches::gs1Enabled); }
Stream<bool> GroceryLiveSourcesOverSession::multipleBarcodesEnabled() {
    return switchOf(_references->watchSwitches(), &TillSwitches::multipleBarcodesEnabled);
}
Stream<bool> GroceryLiveSourcesOverSession::eposEnabled() { return switchOf(_references->watchSwitches(), &TillSwitches::eposEnabled); }
Stream<std::optional<DiscountLimitSettings>> GroceryLiveSourcesOverSession::discountLimitSettings() {
    // The value is itself optional here: an empty outer level means not told yet and is held back,
    // while an empty inner one is passed on as having no settings.
    return switchOf(_references->watchSwitches(), &TillSwitches::discountLimitSettings);
}
Stream<int> GroceryLiveSourcesOverSession::keys() { return _gate ? _gate->keys() : AppStreams::keyStream(); }
Stream<bool> GroceryLiveSourcesOverSession::layerOpen() {
    if (_gate) return _gate->covered();
    // QPointer turns null once its widget is destroyed, so a layer already gone counts as closed.
    return AppStreams::layerStateStream().map([](const QPointer<QWidget>& layer) { return !layer.isNull(); });
}

QCoro::Task<GrocerySyncOutcome> GroceryLiveSourcesOverSession::runInboundSync(QString resource) {
    auto run = _references->runInboundSync(std::move(resource));
    const InboundSyncOutcome outcome = co_await std::move(run);
    co_return GrocerySyncOutcome{outcome.success, outcome.text, outcome.error};
}

void GroceryLiveSourcesOverSession::sendAnalytics(QString event, QString subEvent) {
    AnalyticsService::sendEvent(_storage ? _storage->serverType() : QString(), event, subEvent);
}

}  // namespace marvo
