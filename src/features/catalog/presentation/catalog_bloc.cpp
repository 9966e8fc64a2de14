/*
 * Drives the catalogue grid by turning events into new states and repository reads. A handler that
 * changes what is asked first emits the changed filter, then passes it to `_ask`, which leads
 * through GetCatalogProducts to the debounced QueryCatalogProducts. `_onQuery` reads the page and,
 * where needed, asks for the figures as an event of their own. Product changes take the same path
 * through `_ask` after their quiet time, with the figures marked stale. The handlers share
 * `_requests`, which tells the newest page request, and `_figuresOf` with `_figuresStale`, which
 * spare repeated figure reads.
 */
#include "features/catalog/presentation/catalog_bloc.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"

namespace marvo {

std::vector<CatalogTabChoice> catalogTabs(bool allowNegativeBalance, bool scales) {
    using T = ProductQuantityTab;
    // The order is the tab index the state keeps. These five take 0 to 4, the negative tab takes 5
    // when present, and the scales tab comes last, at 5 or 6. CatalogState::scalesTab() holds the
    // same numbers, so a tab added or moved here needs a change there too.
    std::vector<CatalogTabChoice> tabs{{T::all}, {T::active}, {T::noneActive}, {T::smallReminded}, {T::zero}};
    if (allowNegativeBalance) tabs.push_back({T::negative});
    if (scales) tabs.push_back({T::all, true});
    return tabs;
}

CatalogBloc::CatalogBloc(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<CatalogViewerSource> viewer,
                         CatalogGridStart start, TimerSource& timers)
    : Bloc(CatalogState{.filter = start.filter, .allowNegativeBalance = start.allowNegativeBalance}, timers),
      _repository(std::move(repository)),
      _viewer(std::move(viewer)),
      _changeTimers(timers),
      _labelScales(start.labelScales) {
    // The handlers are registered before anything is followed, since `_watchScales` adds its first
    // event at once.
    _registerQueries();
    _registerFilterChanges();
    _registerPanels();
    _viewerHeard = _viewer->follow([this](const CatalogViewer& viewer) {
        if (isClosed()) return;
        CatalogState next = state();
        next.viewer = viewer;
        emit(std::move(next));
    });
    _changes = _repository->watchProducts();
    _changesSubscription = _changes.listen([this](bool relevant) {
        if (!relevant || isClosed()) return;
        // Each relevant change replaces the waiting timer, so a burst ends in one read: changes at
        // 0, 500 and 1000 ms fire once, at 1800 ms. The request then still passes the 300 ms quiet
        // time of queries.
        _changesTimer = _changeTimers.singleShot(changesQuiet, [this] {
            if (isClosed()) return;
            // The filter is the same as before, so without this mark `_askFiguresFor` would take
            // the figures for current and skip them.
            _figuresStale = true;
            _ask(state().filter);
        });
    });
    _watchScales();
}

void CatalogBloc::_watchScales() {
    if (!_labelScales) return;
    // The first check does not wait for a change, so the tab can appear for an integration that is
    // already on.
    add(CheckScalesIntegration{});
    _integrations = _repository->watchScalesIntegration();
    _integrationsSubscription = _integrations.listen([this](bool) {
        if (isClosed()) return;
        _integrationsTimer = _changeTimers.singleShot(changesQuiet, [this] {
            if (!isClosed()) add(CheckScalesIntegration{});
        });
    });
}

void CatalogBloc::_registerQueries() {
    // Every request counts at once, so that a read already running when a newer request comes is
    // dropped even while the newer one waits out its quiet time.
    on<GetCatalogProducts>([this](GetCatalogProducts e, Emit) -> QCoro::Task<> {
        // The number is taken here and not in the debounced handler: with request 1 still reading,
        // request 2 raises `_requests` to 2 and the result of 1 is no longer current.
        add(QueryCatalogProducts{std::move(e.filter), ++_requests});
        co_return;
    });
    on<QueryCatalogProducts>([this](QueryCatalogProducts e, Emit emit) { return _onQuery(std::move(e), std::move(emit)); },
                             EventMode::restartableAfterDebounce(queryQuiet));
    on<QueryCatalogStatistics>(
        [this](QueryCatalogStatistics e, Emit emit) { return _onStatistics(std::move(e), std::move(emit)); },
        EventMode::restartable);
}

void CatalogBloc::_registerFilterChanges() {
    on<ChangeCatalogTab>([this](ChangeCatalogTab e, Emit emit) -> QCoro::Task<> {
        // The list is built from the state as it is now, because the same index can mean the
        // negative tab or the scales tab.
        const auto tabs = catalogTabs(emit.state().allowNegativeBalance, emit.state().isScalesIntegrationInstalled);
        // An index with no tab is ignored; with five tabs only 0 to 4 pass.
        if (e.tab < 0 || e.tab >= int(tabs.size())) co_return;
        CatalogState next = emit.state();
        next.filter.page = 1;
        next.filter.productQuantityTab = tabs[std::size_t(e.tab)].tab;
        next.filter.isScalable = tabs[std::size_t(e.tab)].scalable;
        next.currentTab = e.tab;
        // The count goes up even when the tab is already the current one, so choosing it again
        // still gives a state that differs from the last.
        if (next.filter.isScalable) ++next.scalesTabChoices;
        emit(next);
        _ask(next.filter);
    });
    on<SearchCatalog>([this](SearchCatalog e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        // An unchanged search returns early and so keeps the page the user is on.
        if (next.filter.query == e.query) co_return;
        next.filter.query = e.query;
        next.filter.page = 1;
        emit(next);
        _ask(next.filter);
    });
    on<ApplyCatalogFilter>([this](ApplyCatalogFilter e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        // Only the panel's own fields are copied, one by one. A new narrowing field must be added
        // here as well, or applying the panel would leave its old value in place.
        CatalogSearchFilter& f = next.filter;
        f.shopIds = std::move(e.filter.shopIds);
        f.supplyPrice = e.filter.supplyPrice;
        f.retailPrice = e.filter.retailPrice;
        f.wholesalePrice = e.filter.wholesalePrice;
        f.brandIds = std::move(e.filter.brandIds);
        f.categoryIds = std::move(e.filter.categoryIds);
        f.supplierIds = std::move(e.filter.supplierIds);
        f.skus = std::move(e.filter.skus);
        f.measurementUnitIds = std::move(e.filter.measurementUnitIds);
        f.showFreePrice = e.filter.showFreePrice;
        f.syncStatuses = std::move(e.filter.syncStatuses);
        f.page = 1;
        next.filterOpen = false;
        emit(next);
        _ask(next.filter);
        co_return;
    });
    on<ChangeCatalogPage>([this](ChangeCatalogPage e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        // Pages count from 1, so 0 or a negative number becomes 1; there is no upper bound here.
        next.filter.page = std::max(1, e.page);
        emit(next);
        _ask(next.filter);
        co_return;
    });
    on<ChangeCatalogLimit>([this](ChangeCatalogLimit e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        next.filter.limit = std::max(1, e.limit);
        // A page number means other rows under another size: page 5 holds rows 41 to 50 at 10 a
        // page, but 201 to 250 at 50.
        next.filter.page = 1;
        emit(next);
        _ask(next.filter);
        co_return;
    });
    // A header press sorts up, then down, then not at all; another column starts going up.
    on<SortCatalog>([this](SortCatalog e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        CatalogTableSorting& sort = next.filter.sort;
        if (sort.column != e.column || sort.direction == SortDirection::none) {
            sort = {e.column, SortDirection::asc};
        } else {
            // The column is kept when the direction becomes none, which is why the test above also
            // looks at the direction: the next press on that column starts at up again.
            sort.direction = sort.direction == SortDirection::asc ? SortDirection::desc : SortDirection::none;
        }
        emit(next);
        _ask(next.filter);
        co_return;
    });
}

void CatalogBloc::_registerPanels() {
    // Presses that come while the choices are still being read are dropped, so one opening costs
    // one read.
    on<OpenCatalogFilter>([this](OpenCatalogFilter, Emit emit) { return _onOpenFilter(std::move(emit)); },
                          EventMode::droppable);
    on<OpenCatalogStats>([](OpenCatalogStats, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        // The right is checked here too, so the event does nothing for a user who may not see
        // statistics.
        if (!next.viewer.access.statistics) co_return;
        next.showStats = !next.showStats;
        emit(next);
        co_return;
    });
    on<OpenProductDetails>([this](OpenProductDetails e, Emit emit) { return _onDetails(std::move(e), std::move(emit)); },
                           EventMode::droppable);
    on<CheckScalesIntegration>([this](CheckScalesIntegration, Emit emit) { return _onCheckIntegration(std::move(emit)); },
                               EventMode::restartable);
}

// The call names its class because a virtual call in a destructor does not reach further down
// anyway. It also runs after an earlier close(), so each step there must bear being repeated.
CatalogBloc::~CatalogBloc() { CatalogBloc::close(); }

void CatalogBloc::close() {
    // The subscriptions and timers stop before the base closes, so that none of them adds an event
    // to a closed bloc.
    _viewerHeard.cancel();
    _changesSubscription.cancel();
    _changesTimer.reset();
    _integrationsSubscription.cancel();
    _integrationsTimer.reset();
    Bloc::close();
}

void CatalogBloc::_ask(CatalogSearchFilter filter) { add(GetCatalogProducts{std::move(filter)}); }

namespace {

// What the figures depend on: the search and the filter's narrowing, not the tab, page or sort.
CatalogSearchFilter figuresFilterOf(CatalogSearchFilter filter) {
    // Fields that do not change the figures are set to their defaults, so two filters that differ
    // only there compare equal: page 3 of the zero tab and page 1 of all products give the same
    // figures.
    const CatalogSearchFilter plain;
    filter.page = plain.page;
    filter.limit = plain.limit;
    filter.productQuantityTab = plain.productQuantityTab;
    filter.isScalable = plain.isScalable;
    filter.sort = plain.sort;
    return filter;
}

}  // namespace

void CatalogBloc::_askFiguresFor(const CatalogSearchFilter& filter) {
    CatalogSearchFilter figures = figuresFilterOf(filter);
    // An empty `_figuresOf` equals no filter, so the first request and the one after a failure
    // always read.
    const bool same = _figuresOf == figures;
    if (same && !_figuresStale) return;
    // Cleared as the read is asked for, not when it ends, so a product change during the read
    // marks the figures stale again.
    _figuresStale = false;
    // Recorded before the result is in, so turning pages meanwhile does not ask for the same
    // figures twice.
    _figuresOf = figures;
    add(QueryCatalogStatistics{std::move(figures), same});
}

QCoro::Task<> CatalogBloc::_onQuery(QueryCatalogProducts e, Emit emit) {
    // The figures are read beside the page, which never waits for them.
    _askFiguresFor(e.filter);
    // The check compares against the live counter, so it turns false as soon as a newer request is
    // numbered, even in the middle of this read.
    const Emit current = emit.whileCurrent([this, request = e.request] { return request == _requests; });
    auto reading = current.track(
        &CatalogState::productsStatus, _repository->getProducts(e.filter),
        [filter = e.filter](CatalogState& s, CatalogPageResult read) {
            s.products = std::move(read.products);
            s.statistics.count = read.count;
            s.filter = filter;
            // Set together with the products, because counting() must fit the rows shown and not a
            // tab chosen since.
            s.productsTab = filter.productQuantityTab;
        },
        {}, QStringLiteral("CatalogBloc: the catalogue could not be read"));
    const bool read = co_await std::move(reading);
    if (!read) current.effect(CatalogLoadFailed{});
}

QCoro::Task<> CatalogBloc::_onStatistics(QueryCatalogStatistics e, Emit emit) {
    // A refresh keeps the figures shown while it reads.
    const RequestStatus running = e.refresh ? emit.state().statisticsStatus : RequestStatus::inProgress;
    auto reading = emit.track(
        trackSteps(&CatalogState::statisticsStatus).runningAs(running), _repository->getStatistics(e.filter),
        [](CatalogState& s, CatalogStatistics read) {
            // The count belongs to the page read, which may finish before or after this one, so it
            // is carried over the assignment.
            const qint64 count = s.statistics.count;
            s.statistics = std::move(read);
            s.statistics.count = count;
        },
        [this](CatalogState&, const std::exception_ptr&) { _figuresOf.reset(); },  // the next page asks again
        QStringLiteral("CatalogBloc: the catalogue's figures could not be read"));
    co_await std::move(reading);
}

QCoro::Task<> CatalogBloc::_onDetails(OpenProductDetails e, Emit emit) {
    auto reading = attempt(_repository->getDetails(e.productId));
    const Attempt<std::optional<CatalogProductDetails>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("CatalogBloc: the product could not be read"), read.failure);
        emit.effect(CatalogLoadFailed{});
        co_return;
    }
    // The rights are taken after the read, so a change of viewer during it is respected.
    const CatalogAccess& access = emit.state().viewer.access;
    // The outer value is the attempt's and the inner one the product itself; when no product is
    // found, nothing is shown.
    if (*read.value) emit.effect(ShowProductDetails{**read.value, access.supplyPrice, access.productEdit});
}

QCoro::Task<> CatalogBloc::_onOpenFilter(Emit emit) {
    CatalogState next = emit.state();
    if (next.filterOpen) {
        next.filterOpen = false;  // edits not applied go with the panel
        emit(next);
        co_return;
    }
    auto reading = attempt(_repository->getFilterChoices());
    const Attempt<CatalogFilterChoices> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("CatalogBloc: the filter's choices could not be read"), read.failure);
        emit.effect(CatalogLoadFailed{});
        co_return;
    }
    // The state is taken again after the wait: emitting the copy from before would undo whatever
    // changed meanwhile, such as the page or the search.
    next = emit.state();
    next.filterChoices = *read.value;
    next.filterOpen = true;
    emit(next);
}

// An integration that goes leaves its tab: the first tab's products are read again from page 1.
QCoro::Task<> CatalogBloc::_onCheckIntegration(Emit emit) {
    auto asking = _repository->isScalesInstalled();
    const bool installed = co_await emit.guard(std::move(asking));
    CatalogState next = emit.state();
    // Compared by index and not through onScalesTab(), which also depends on the installed flag
    // that is about to change.
    const bool leave = !installed && next.currentTab == next.scalesTab();
    next.isScalesIntegrationInstalled = installed;
    if (leave) {
        next.currentTab = 0;
        next.filter.page = 1;
        next.filter.productQuantityTab = ProductQuantityTab::all;
        next.filter.isScalable = false;
    }
    emit(next);
    // Asked only when the tab was left; otherwise the filter is unchanged and the products shown
    // still fit.
    if (leave) _ask(next.filter);
}

}  // namespace marvo
