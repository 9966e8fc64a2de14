// What the quick sale follows while it lives: the signed-in user's permissions, the company's
// flags and discount limits, hardware keys, the layer state and the connection.
#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

// The two barcode flags have an event each because their streams report separately; a change of
// one must not overwrite the other.
void GroceryBloc::registerLiveHandlers() {
    on<GrocerySetGs1EnabledEvent>([](GrocerySetGs1EnabledEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.gs1Enabled = e.gs1Enabled;
        emit(std::move(next));
        co_return;
    });
    on<GrocerySetMultipleBarcodesEnabledEvent>([](GrocerySetMultipleBarcodesEnabledEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.multipleBarcodesEnabled = e.multipleBarcodesEnabled;
        emit(std::move(next));
        co_return;
    });
    on<GroceryConnectedEvent>([this](GroceryConnectedEvent, Emit emit) -> QCoro::Task<> {
        const Running running(_running);
        // Refused favourites are put back before the reload is queued, so the load reads the list
        // after that step. If putting them back fails, no reload follows.
        auto retrying = attempt(_favourites.retryFailed());
        const Attempt<void> retried = co_await emit.guard(std::move(retrying));
        if (retried.failure) {
            Log::e(QStringLiteral("GroceryBloc: putting refused favourites back failed"), retried.failure);
            co_return;
        }
        add(GroceryLoadFavouritesEvent{});
    });
}

// Turns what the sources report into events, so state changes stay in the handlers. The pointer is
// kept without ownership: `live` must outlive its use here. Call this once, since a second call
// would add subscriptions beside the first ones.
void GroceryBloc::follow(GroceryLiveSources& live) {
    _live = &live;
    // A stream delivers only while someone holds it: the controller keeps each one it listens to.
    auto keep = [this](auto stream, auto... handlers) {
        // Listening comes before the stream is moved into its holder on the next line; afterwards
        // the local one is moved from. The handlers are a pack, so a stream may come with an error
        // handler too.
        _subscriptions.push_back(stream.listen(std::move(handlers)...));
        _streams.push_back(std::make_shared<decltype(stream)>(std::move(stream)));
    };
    keep(live.keys(), [this](int key) { add(GroceryKeyEvent{key}); });
    keep(live.layerOpen(), [this](bool open) { add(GrocerySetLayerOpenEvent{open}); });
    // Only a report of being connected matters here; losing the connection adds no event.
    keep(live.connectivity(), [this](bool connected) {
        if (connected) add(GroceryConnectedEvent{});
    });
    keep(live.permissions(),
         [this](const std::map<QString, PermissionEntity>& permissions) { add(GrocerySetPermissionsEvent{permissions}); });
    keep(live.gs1Enabled(), [this](bool on) { add(GrocerySetGs1EnabledEvent{on}); });
    keep(live.multipleBarcodesEnabled(), [this](bool on) { add(GrocerySetMultipleBarcodesEnabledEvent{on}); });
    keep(live.eposEnabled(), [this](bool on) { add(GrocerySetEposEnabledEvent{on}); });
    // This stream also gets an error handler. An error is logged and adds no event, so the limits
    // in the state stay as they were.
    keep(
        live.discountLimitSettings(),
        [this](const std::optional<DiscountLimitSettings>& settings) { add(GrocerySetDiscountLimitSettingsEvent{settings}); },
        [](const std::exception_ptr& error) { Log::e(QStringLiteral("GroceryBloc: discount limit settings stream"), LogError(error)); });
}

// Asks for a synchronisation without emitting any state itself. It does nothing before follow() or
// while the stored connection flag is false; a flag never stored counts as connected.
QCoro::Task<> GroceryBloc::_refreshProductSettings() {
    if (!_live || !_settings.getBool(QStringLiteral("internetConnection")).value_or(true)) co_return;
    // There is no event handler behind this call to pass an Emit in, so it takes one of its own to
    // guard the wait.
    const Emit emit = emitter();
    auto syncing = attempt(_live->runInboundSync(QStringLiteral("productSettings")));
    const Attempt<GrocerySyncOutcome> synced = co_await emit.guard(std::move(syncing));
    // New settings reach the state through their stream; a failure is only reported.
    if (synced.failure) {
        // A synchronisation can fail in two ways: by throwing, caught here as the failure, or by
        // returning an outcome that is not a success, handled below.
        Log::e(QStringLiteral("GroceryBloc: product settings refresh"), synced.failure);
    } else if (!synced.value->success) {
        const auto& outcome = *synced.value;
        // The outcome's error is preferred; its text is logged when there is no error object.
        Log::e(QStringLiteral("GroceryBloc: product settings refresh"), outcome.error ? LogError(outcome.error) : LogError(outcome.text));
    }
}

void GroceryBloc::sendAnalytics(const char* event, const char* subEvent) {
    // Before follow() has set the sources, the event is dropped silently, so callers need no check
    // of their own.
    if (_live) _live->sendAnalytics(QString::fromLatin1(event), QString::fromLatin1(subEvent));
}

}  // namespace marvo
