#include "features/catalog/presentation/catalog_bloc.h"

#include "core/async/attempt.h"
#include "features/catalog/domain/catalog_workbook.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "shared/data/xlsx/xlsx_workbook.h"
#include "shared/presentation/dialogs/sheet_export.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"

namespace marvo {

std::vector<CatalogTabChoice> catalogTabs(bool allowNegativeBalance, bool scales) {
    using T = ProductQuantityTab;
    std::vector<CatalogTabChoice> tabs{{T::all}, {T::active}, {T::noneActive}, {T::smallReminded}, {T::zero}};
    if (allowNegativeBalance) tabs.push_back({T::negative});
    if (scales) tabs.push_back({T::all, true});
    return tabs;
}

std::vector<CatalogColumn> CatalogState::gridColumns() const {
    std::vector<CatalogColumn> shown = columns();
    if (onScalesTab()) shown.emplace_back(CatalogColumnType::plu);
    return shown;
}

std::vector<CatalogColumn> CatalogState::sheetColumns() const {
    std::vector<CatalogColumn> shown = columns();
    std::erase(shown, CatalogColumn{CatalogColumnType::photo});
    return shown;
}

std::optional<std::vector<QString>> CatalogState::shopIdsByRight() const {
    if (access.productList) return std::nullopt;
    return userShopIds;
}

std::vector<CatalogShop> CatalogState::shopsByRight() const {
    const auto ids = shopIdsByRight();
    if (!ids) return shops;
    std::vector<CatalogShop> out;
    for (const auto& shop : shops)
        if (std::find(ids->begin(), ids->end(), shop.id) != ids->end()) out.push_back(shop);
    return out;
}

CatalogCounting CatalogState::counting() const {
    CatalogCounting out;
    if (!access.productList) out.shopIds = userShopIds;
    out.tab = productsTab;
    return out;
}


CatalogBloc::CatalogBloc(std::shared_ptr<CatalogRepository> repository, CatalogSearchFilter initial,
                         CatalogTableScope scope, TimerSource& timers, std::shared_ptr<ShtrihScalesRepository> scales)
    : Bloc(CatalogState{.filter = initial}, timers),
      _repository(std::move(repository)),
      _changeTimers(timers),
      _scales(std::move(scales)),
      _scope(std::move(scope)) {
    _registerQueries();
    _registerColumns();
    _registerFilterChanges();
    _registerTogglesAndExport();
    _registerScales();
    _permissions = _repository->watchPermissions();
    _permissionsSubscription = _permissions.listen([this](const PermissionsBySlug& permissions) {
        if (!isClosed()) add(SetCatalogPermissions{permissions});
    });
    _userShops = _repository->watchUserShops();
    _userShopsSubscription = _userShops.listen([this](const std::vector<QString>& ids) {
        if (!isClosed()) add(SetCatalogUserShops{ids});
    });
    // A price written alone changes what a label scale shows too, so every watched change (prices
    // included) checks the weighed products once the burst is over.
    _changes = _repository->watchProducts();
    _changesSubscription = _changes.listen([this](bool relevant) {
        if (!relevant || isClosed()) return;
        _changesTimer = _changeTimers.singleShot(changesQuiet, [this] {
            if (isClosed()) return;
            _figuresStale = true;
            _ask(state().filter);
            if (_scales && state().isScalesIntegrationInstalled) add(CheckScalesDataChanged{});
        });
    });
    _watchScales();
}

void CatalogBloc::_watchScales() {
    if (!_scales) return;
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
        const auto tabs = catalogTabs(emit.state().allowNegativeBalance, emit.state().isScalesIntegrationInstalled);
        if (e.tab < 0 || e.tab >= int(tabs.size())) co_return;
        CatalogState next = emit.state();
        next.filter.page = 1;
        next.filter.productQuantityTab = tabs[std::size_t(e.tab)].tab;
        next.filter.isScalable = tabs[std::size_t(e.tab)].scalable;
        next.currentTab = e.tab;
        emit(next);
        _ask(next.filter);
        if (next.filter.isScalable) add(CheckScalesDataChanged{});
    });
    on<SearchCatalog>([this](SearchCatalog e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        if (next.filter.query == e.query) co_return;
        next.filter.query = e.query;
        next.filter.page = 1;
        emit(next);
        _ask(next.filter);
    });
    on<ApplyCatalogFilter>([this](ApplyCatalogFilter e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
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
        next.filter.page = std::max(1, e.page);
        emit(next);
        _ask(next.filter);
        co_return;
    });
    on<ChangeCatalogLimit>([this](ChangeCatalogLimit e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        next.filter.limit = std::max(1, e.limit);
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
            sort.direction = sort.direction == SortDirection::asc ? SortDirection::desc : SortDirection::none;
        }
        emit(next);
        _ask(next.filter);
        co_return;
    });
}

void CatalogBloc::_registerTogglesAndExport() {
    on<SetCatalogPermissions>([](SetCatalogPermissions e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        next.access = CatalogAccess::of(e.permissions);
        emit(next);
        co_return;
    });
    on<SetCatalogUserShops>([](SetCatalogUserShops e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        next.userShopIds = std::move(e.shopIds);
        emit(next);
        co_return;
    });
    on<OpenCatalogFilter>([this](OpenCatalogFilter, Emit emit) { return _onOpenFilter(std::move(emit)); },
                          EventMode::droppable);
    on<OpenCatalogStats>([](OpenCatalogStats, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        if (!next.access.statistics) co_return;
        next.showStats = !next.showStats;
        emit(next);
        co_return;
    });
    on<SetAllowNegativeBalance>([](SetAllowNegativeBalance e, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        next.allowNegativeBalance = e.allow;
        emit(next);
        co_return;
    });
    on<OpenProductDetails>([this](OpenProductDetails e, Emit emit) { return _onDetails(std::move(e), std::move(emit)); },
                           EventMode::droppable);
    on<DownloadCatalogTable>([this](DownloadCatalogTable e, Emit emit) { return _onDownload(std::move(e.path), std::move(emit)); },
                             EventMode::droppable);
    on<CancelCatalogExport>([this](CancelCatalogExport, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        if (next.exportStatus != RequestStatus::inProgress) co_return;
        ++_exports;  // the running export stops at its next step
        next.exportStatus = RequestStatus::initial;
        next.exportProgress = 0;
        emit(next);
    });
}

CatalogBloc::~CatalogBloc() { CatalogBloc::close(); }

void CatalogBloc::close() {
    _permissionsSubscription.cancel();
    _userShopsSubscription.cancel();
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
    const bool same = _figuresOf == figures;
    if (same && !_figuresStale) return;
    _figuresStale = false;
    _figuresOf = figures;
    add(QueryCatalogStatistics{std::move(figures), same});
}

QCoro::Task<> CatalogBloc::_onQuery(QueryCatalogProducts e, Emit emit) {
    // The figures are read beside the page, which never waits for them.
    _askFiguresFor(e.filter);
    const Emit current = emit.whileCurrent([this, request = e.request] { return request == _requests; });
    auto reading = current.track(
        &CatalogState::productsStatus, _repository->getProducts(e.filter),
        [filter = e.filter](CatalogState& s, CatalogPageResult read) {
            s.products = std::move(read.products);
            s.statistics.count = read.count;
            s.filter = filter;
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
            const qint64 count = s.statistics.count;
            s.statistics = std::move(read);
            s.statistics.count = count;
        },
        [this](CatalogState&, const std::exception_ptr&) { _figuresOf.reset(); },  // the next page asks again
        QStringLiteral("CatalogBloc: the catalogue's figures could not be read"));
    co_await std::move(reading);
}

void CatalogBloc::_registerColumns() {
    on<LoadTableSettings>([this](LoadTableSettings, Emit emit) { return _onLoadSettings(std::move(emit)); },
                          EventMode::restartable);
    on<OpenTableSettings>([](OpenTableSettings, Emit emit) -> QCoro::Task<> {
        const CatalogState& s = emit.state();
        emit.effect(ShowTableSettings{s.tableOptions, s.showByShops, s.shopsByRight(), s.currency});
        co_return;
    });
    on<UpdateTableOptions>([this](UpdateTableOptions e, Emit emit) {
        return _onUpdateOptions(std::move(e.options), e.showByShops, std::move(emit));
    });
    on<MoveCatalogColumn>([this](MoveCatalogColumn e, Emit emit) {
        const CatalogState& s = emit.state();
        auto options = reorderVisibleTableOption(e.column, e.visualIndex, s.tableOptions, s.showByShops, s.shopIdsByRight());
        return _onUpdateOptions(std::move(options), std::nullopt, std::move(emit));
    });
}

// The company's currencies decide whether the second-currency columns exist; the stored choice
// orders and shows the columns.
QCoro::Task<> CatalogBloc::_onLoadSettings(Emit emit) {
    const int edits = _optionEdits;
    auto currencyReading = attempt(_repository->getCurrency());
    const Attempt<CatalogCurrency> currency = co_await emit.guard(std::move(currencyReading));
    if (currency.failure) Log::e(QStringLiteral("CatalogBloc: the currencies could not be read"), currency.failure);
    auto shopsReading = attempt(_repository->getFilterChoices());
    const Attempt<CatalogFilterChoices> choices = co_await emit.guard(std::move(shopsReading));
    if (choices.failure) Log::e(QStringLiteral("CatalogBloc: the shops could not be read"), choices.failure);
    auto reading = attempt(_repository->getTableSettings(_scope.companyId, _scope.shopId));
    const Attempt<std::optional<CatalogTableSettingsEntity>> read = co_await emit.guard(std::move(reading));
    if (read.failure) Log::e(QStringLiteral("CatalogBloc: the column choice could not be read"), read.failure);
    CatalogState next = emit.state();
    if (!currency.failure) next.currency = *currency.value;
    if (!choices.failure) {
        next.shops.clear();
        for (const auto& shop : choices.value->shops) next.shops.push_back({shop.id, shop.name});
    }
    // A choice the user made meanwhile is newer than the stored one; it was made among the columns
    // offered before the currencies and shops came in, so it gets the columns they add, as the
    // next opening builds them from the saved choice.
    if (edits == _optionEdits) {
        const std::optional<CatalogTableSettingsEntity> stored = read.failure ? std::nullopt : *read.value;
        next.tableOptions = buildTableOptions(stored, next.currency, next.shops);
        next.showByShops = stored && stored->showByShops;
    } else {
        next.tableOptions =
            buildTableOptions(CatalogTableSettingsEntity{next.tableOptions, next.showByShops}, next.currency, next.shops);
    }
    emit(next);
}

QCoro::Task<> CatalogBloc::_onUpdateOptions(std::vector<TableSettingOption> options, std::optional<bool> showByShops,
                                            Emit emit) {
    ++_optionEdits;
    CatalogState next = emit.state();
    if (showByShops) next.showByShops = *showByShops;
    const bool byShops = next.showByShops;
    // A choice made among the columns offered earlier (a settings dialog opened before the shops
    // came in) gets the columns offered now, as the next opening builds them from the saved choice.
    options = buildTableOptions(CatalogTableSettingsEntity{std::move(options), byShops}, next.currency, next.shops);
    next.tableOptions = options;
    emit(next);  // the grid follows at once, before the choice is written
    auto repository = _repository;
    const CatalogTableScope scope = _scope;
    auto save = [repository, scope, options, byShops]() {
        return repository->saveTableSettings(CatalogTableSettingsEntity{options, byShops}, scope.companyId, scope.shopId);
    };
    auto saving = attempt(_saves.run(save));
    const Attempt<void> saved = co_await emit.guard(std::move(saving));
    if (!saved.failure) co_return;
    Log::e(QStringLiteral("CatalogBloc: the column choice could not be saved"), saved.failure);
    emit.effect(CatalogSettingsSaveFailed{});
}

QCoro::Task<> CatalogBloc::_onDetails(OpenProductDetails e, Emit emit) {
    auto reading = attempt(_repository->getDetails(e.productId));
    const Attempt<std::optional<CatalogProductDetails>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("CatalogBloc: the product could not be read"), read.failure);
        emit.effect(CatalogLoadFailed{});
        co_return;
    }
    const CatalogAccess& access = emit.state().access;
    if (*read.value) emit.effect(ShowProductDetails{**read.value, access.supplyPrice, access.productEdit, emit.state().currency});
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
    next = emit.state();
    next.filterChoices = *read.value;
    next.filterOpen = true;
    emit(next);
}

namespace {

// The export's pages: the sheet rows of each part of the products as it is read, numbered on.
struct CatalogSheetSource {
    CatalogExportReader reader;
    std::vector<CatalogColumn> columns;
    CatalogCurrency currency;
    CatalogCounting counting;
    std::size_t given = 0;
};

QCoro::Task<std::optional<SheetPage>> nextCatalogPage(std::shared_ptr<CatalogSheetSource> source) {
    auto reading = source->reader.next();
    std::optional<std::vector<CatalogProductEntity>> part = co_await std::move(reading);
    if (!part) co_return std::nullopt;
    auto products = std::make_shared<const std::vector<CatalogProductEntity>>(std::move(*part));
    const std::size_t first = source->given;
    source->given += products->size();
    SheetPage page;
    page.rows = [products, first, columns = source->columns, currency = source->currency, counting = source->counting] {
        return catalogSheetRows(*products, 0, products->size(), columns, currency, counting, first);
    };
    page.share = source->reader.total ? double(source->given) / double(source->reader.total) : 1.0;
    co_return page;
}

}  // namespace

QCoro::Task<> CatalogBloc::_onDownload(QString path, Emit emit) {
    CatalogState next = emit.state();
    if (!next.access.excelExport) co_return;
    const int run = ++_exports;
    next.exportStatus = RequestStatus::inProgress;
    next.exportProgress = 0;
    emit(next);
    const auto fail = [&emit](const char* what, const std::exception_ptr& failure) {
        Log::e(QString::fromLatin1(what), failure);
        CatalogState failed = emit.state();
        failed.exportStatus = RequestStatus::failure;
        emit(failed);
        emit.effect(CatalogExportFailed{exportFailureKey(failure, QStringLiteral("CATALOG_EXPORT_FAILED"))});
    };
    CatalogSearchFilter all = next.filter;
    all.page = 1;
    all.limit = 0;
    // The sheet adds up what the grid does, for the tab it is made of.
    CatalogCounting counting = next.counting();
    counting.tab = all.productQuantityTab;
    // Only the list of the matches is read here; the products follow a part at a time as the
    // rows before them go to the file.
    auto reading = attempt(_repository->readForExport(all, exportPart));
    Attempt<CatalogExportReader> read = co_await emit.guard(std::move(reading));
    if (!_exporting(run)) co_return;
    if (read.failure) co_return fail("CatalogBloc: the catalogue could not be read for the export", read.failure);
    CatalogSheetTitles titles{l10n("CATALOG_XLSX_NUMBER"), {}, l10n("CATALOG_XLSX_MEASUREMENT_UNIT")};
    const auto columns = emit.state().sheetColumns();
    for (const auto& column : columns)
        titles.columns.push_back(perShop(column.type) ? CatalogTableModel::titleOf(column, emit.state().shops, emit.state().currency)
                                                      : l10n(columnXlsxKey(column.type)));
    auto source = std::make_shared<CatalogSheetSource>(CatalogSheetSource{std::move(*read.value), columns, next.currency, counting});
    SheetPages pages = [source] { return nextCatalogPage(source); };
    SheetStream job{path, QStringLiteral("Catalog"), catalogSheetHeader(titles), std::move(pages)};
    const auto progress = [emit](double share) {
        CatalogState shown = emit.state();
        shown.exportProgress = share;
        emit(shown);
    };
    const auto wanted = [this, emit, run] { return !emit.isDone() && _exporting(run); };
    auto exporting = attempt(exportSheetStreamed(std::move(job), progress, wanted));
    const Attempt<SheetExportEnd> exported = co_await emit.guard(std::move(exporting));
    if (!_exporting(run)) co_return;  // cancelled: the file there before stays as it was
    if (exported.failure) co_return fail("Error saving Excel file", exported.failure);
    next = emit.state();
    next.exportStatus = RequestStatus::success;
    next.exportProgress = 1;
    emit(next);
    emit.effect(CatalogExportSaved{path});
}

void CatalogBloc::_registerScales() {
    on<CheckScalesIntegration>([this](CheckScalesIntegration, Emit emit) { return _onCheckIntegration(std::move(emit)); },
                               EventMode::restartable);
    on<CheckScalesDataChanged>([this](CheckScalesDataChanged, Emit emit) { return _onCheckScalesData(std::move(emit)); },
                               EventMode::restartable);
    on<DismissScalesBanner>([](DismissScalesBanner, Emit emit) -> QCoro::Task<> {
        CatalogState next = emit.state();
        next.scalesBannerDismissed = true;
        emit(next);
        co_return;
    });
    on<OpenScalesUpload>([this](OpenScalesUpload, Emit emit) -> QCoro::Task<> {
        if (!_scales || !emit.state().scalesUploadShown()) co_return;
        auto repository = _repository;
        emit.effect(ShowScalesUpload{[repository] { return repository->getScalableProducts(); }});
        co_return;
    });
}

// An integration that goes leaves its tab: the first tab's products are read again from page 1.
QCoro::Task<> CatalogBloc::_onCheckIntegration(Emit emit) {
    auto asking = _repository->isScalesInstalled();
    const bool installed = co_await emit.guard(std::move(asking));
    const bool changed = installed != emit.state().isScalesIntegrationInstalled;
    int count = installed ? emit.state().scalableCount : 0;
    if (installed && changed) {
        auto loading = attempt(_repository->getScalableProducts());
        const Attempt<std::vector<ScalableProductEntity>> loaded = co_await emit.guard(std::move(loading));
        if (loaded.failure) Log::e(QStringLiteral("CatalogBloc: the weighed products could not be read"), loaded.failure);
        else count = int(loaded.value->size());
    }
    CatalogState next = emit.state();
    const bool leave = !installed && next.currentTab == next.scalesTab();
    next.isScalesIntegrationInstalled = installed;
    next.scalableCount = count;
    if (leave) {
        next.currentTab = 0;
        next.filter.page = 1;
        next.filter.productQuantityTab = ProductQuantityTab::all;
        next.filter.isScalable = false;
    }
    emit(next);
    if (leave) _ask(next.filter);
    else if (installed && changed) add(CheckScalesDataChanged{});
}

// The products differ when a list was uploaded before and its fingerprint is not the current
// list's; nothing uploaded yet is no difference.
QCoro::Task<> CatalogBloc::_onCheckScalesData(Emit emit) {
    if (!_scales) co_return;
    auto failed = [](const std::exception_ptr& failure) {
        Log::e(QStringLiteral("CatalogBloc: the label-scale check failed"), failure);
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
    CatalogState next = emit.state();
    next.scalableCount = count;
    next.scalesDataChanged = changed;
    if (!changed) next.scalesBannerDismissed = false;
    emit(next);
    if (storedCount.value->has_value() && count > **storedCount.value && previous != count)
        emit.effect(ScalesProductsAdded{});
}

}  // namespace marvo
