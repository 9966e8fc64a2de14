/*
 * Compares the weighed products with the fingerprint and count held by `_scales`, and turns the
 * result into the state behind the banner, the badge and the upload. News of the tab enters
 * through `follow` and `_fold`, news of the products through the watched stream, and both end in
 * the same `CheckScalesDataChanged` event. Its handler makes three reads in turn and touches the
 * state only when all of them have succeeded.
 */
#include "features/catalog/presentation/catalog_scales_bloc.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"

namespace marvo {

CatalogScalesBloc::CatalogScalesBloc(std::shared_ptr<CatalogRepository> repository,
                                     std::shared_ptr<ShtrihScalesRepository> scales, TimerSource& timers)
    : Bloc(CatalogScalesState{}, timers), _repository(std::move(repository)), _scales(std::move(scales)), _changeTimers(timers) {
    on<CheckScalesDataChanged>([this](CheckScalesDataChanged, Emit emit) { return _onCheckScalesData(std::move(emit)); },
                               EventMode::restartable);
    on<DismissScalesBanner>([](DismissScalesBanner, Emit emit) -> QCoro::Task<> {
        CatalogScalesState next = emit.state();
        next.scalesBannerDismissed = true;
        emit(next);
        co_return;
    });
    on<OpenScalesUpload>([this](OpenScalesUpload, Emit emit) -> QCoro::Task<> {
        if (!_scales || !emit.state().scalesUploadShown()) co_return;
        // The loader holds its own shared pointer, so it can still read products after this bloc
        // is gone.
        auto repository = _repository;
        emit.effect(ShowScalesUpload{[repository] { return repository->getScalableProducts(); }});
        co_return;
    });
    if (!_scales) return;
    _changes = _repository->watchProducts();
    _changesSubscription = _changes.listen([this](bool relevant) {
        if (!relevant || isClosed()) return;
        // Each relevant change replaces the timer and so starts the wait again: changes at 0, 300
        // and 700 ms lead to one check at about 1500 ms.
        _changesTimer = _changeTimers.singleShot(changesQuiet, [this] {
            if (!isClosed() && state().isScalesIntegrationInstalled) add(CheckScalesDataChanged{});
        });
    });
}

CatalogScalesBloc::~CatalogScalesBloc() { CatalogScalesBloc::close(); }

void CatalogScalesBloc::close() {
    _changesSubscription.cancel();
    _changesTimer.reset();
    _tabHeard.cancel();
    Bloc::close();
}

void CatalogScalesBloc::follow(Stream<CatalogScalesTab> changes, CatalogScalesTab now) {
    _tab = std::move(changes);
    _tabHeard = _tab.listen([this](const CatalogScalesTab& tab) { _fold(tab); });
    // Listening starts before `now` is folded, and `now` takes the same path as later news, so an
    // integration already on gets its first check here.
    _fold(now);
}

// An integration that comes on, and each choice of its tab, check the weighed products; one that
// goes counts none.
void CatalogScalesBloc::_fold(const CatalogScalesTab& tab) {
    if (isClosed()) return;
    const CatalogScalesState before = state();
    CatalogScalesState next = before;
    next.isScalesIntegrationInstalled = tab.installed;
    next.onScalesTab = tab.shown;
    if (!tab.installed) next.scalableCount = 0;
    emit(std::move(next));
    const bool cameOn = tab.installed && !before.isScalesIntegrationInstalled;
    // The exchange stores the new number while comparing the old one, so hearing the same number
    // again, as when only `shown` changes, starts no check.
    const bool chosen = tab.choices != std::exchange(_tabChoices, tab.choices);
    if (cameOn || chosen) add(CheckScalesDataChanged{});
}

// The products differ when a list was uploaded before and its fingerprint is not the current
// list's; nothing uploaded yet is no difference.
QCoro::Task<> CatalogScalesBloc::_onCheckScalesData(Emit emit) {
    if (!_scales) co_return;
    auto failed = [](const std::exception_ptr& failure) {
        Log::e(QStringLiteral("CatalogScalesBloc: the label-scale check failed"), failure);
    };
    auto loading = attempt(_repository->getScalableProducts());
    const Attempt<std::vector<ScalableProductEntity>> loaded = co_await emit.guard(std::move(loading));
    if (loaded.failure) co_return failed(loaded.failure);
    const QString hash = ShtrihScalesSnapshot::hashOf(*loaded.value);
    auto snapshotReading = attempt(_scales->getSnapshot());
    const Attempt<std::optional<QString>> stored = co_await emit.guard(std::move(snapshotReading));
    if (stored.failure) co_return failed(stored.failure);
    auto countReading = attempt(_scales->getCount());
    const Attempt<std::optional<int>> storedCount = co_await emit.guard(std::move(countReading));
    if (storedCount.failure) co_return failed(storedCount.failure);
    const bool changed = stored.value->has_value() && **stored.value != hash;
    const int count = int(loaded.value->size());
    const std::optional<int> previous = std::exchange(_lastScalableCount, count);
    // The state is read after the awaits, so tab news folded in meanwhile is kept.
    CatalogScalesState next = emit.state();
    next.scalableCount = count;
    next.scalesDataChanged = changed;
    // A check without a difference lifts the dismissal, so the next difference shows the banner
    // again.
    if (!changed) next.scalesBannerDismissed = false;
    emit(next);
    // With 5 stored, a first check finding 7 tells the user, a second finding 7 stays silent, and
    // one finding 8 tells again.
    if (storedCount.value->has_value() && count > **storedCount.value && previous != count)
        emit.effect(ScalesProductsAdded{});
}

}  // namespace marvo
