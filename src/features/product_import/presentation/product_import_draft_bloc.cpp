#include "features/product_import/presentation/product_import_draft_bloc.h"

#include <cmath>

#include "core/async/attempt.h"
#include "core/services/logging/log.h"

namespace marvo {

ProductImportDraftState ProductImportDraftState::initial(ProductImportEntity document) {
    ProductImportDraftState state;
    state.tab = document.status == ProductImportStatus::draft ? ProductImportDraftTab::all
                                                               : ProductImportDraftTab::toImport;
    state.document = std::move(document);
    return state;
}

bool ProductImportDraftState::operator==(const ProductImportDraftState& o) const {
    auto sameShops = [](const std::vector<ShopEntity>& a, const std::vector<ShopEntity>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].id != b[i].id || a[i].name != b[i].name) return false;
        return true;
    };
    auto sameSuppliers = [](const std::vector<SupplierEntity>& a, const std::vector<SupplierEntity>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].id != b[i].id || a[i].name != b[i].name) return false;
        return true;
    };
    return document == o.document && isLoading == o.isLoading && isSavingHeader == o.isSavingHeader &&
           isAccepting == o.isAccepting && isDeleting == o.isDeleting && isScanEnabled == o.isScanEnabled &&
           receivingLineCount == o.receivingLineCount && rows == o.rows && totalCount == o.totalCount &&
           catalogueCount == o.catalogueCount && totalQuantity == o.totalQuantity &&
           totalSupplySum == o.totalSupplySum && totalRetailSum == o.totalRetailSum &&
           isStatisticsShown == o.isStatisticsShown && tab == o.tab && search == o.search && page == o.page &&
           limit == o.limit && isFiltersShown == o.isFiltersShown && supplyPriceFrom == o.supplyPriceFrom &&
           supplyPriceTo == o.supplyPriceTo && hiddenColumns == o.hiddenColumns && isDownloading == o.isDownloading &&
           isPreparingPriceTags == o.isPreparingPriceTags && sameShops(shops, o.shops) &&
           sameSuppliers(suppliers, o.suppliers) && isDeleted == o.isDeleted && isAccepted == o.isAccepted &&
           editResetVersion == o.editResetVersion && downloadShare == o.downloadShare && canOperate == o.canOperate;
}

ProductImportSummary summaryOf(const ProductImportDraftState& state) {
    return {state.receivingLineCount, state.totalQuantity, state.totalSupplySum, state.totalRetailSum};
}

ProductImportDraftBloc::ProductImportDraftBloc(ProductImportEntity document,
                                               std::shared_ptr<ProductImportExporter> exporter,
                                               std::shared_ptr<ProductImportRepository> repository)
    : Bloc(ProductImportDraftState::initial(std::move(document))),
      _exporter(std::move(exporter)),
      _repository(std::move(repository)) {
    registerViewHandlers();
    registerStreamHandlers();
    registerEditHandlers();
    registerActionHandlers();
}

ProductImportDraftBloc::~ProductImportDraftBloc() { ProductImportDraftBloc::close(); }

void ProductImportDraftBloc::close() {
    if (_exportWanted) *_exportWanted = false;
    _rows.cancel();
    _document.cancel();
    _shops.cancel();
    _suppliers.cancel();
    _lines.cancel();
    Bloc::close();
}

void ProductImportDraftBloc::report(const std::exception_ptr& error) {
    Log::e(QStringLiteral("ProductImportDraftBloc error"), error);
}

bool ProductImportDraftBloc::allowed(const Emit& emit) {
    if (emit.state().canOperate) return true;
    fail(emit, QStringLiteral("PRODUCT_IMPORT_NOT_ALLOWED"));
    return false;
}

void ProductImportDraftBloc::registerViewHandlers() {
    on<ProductImportDraftStarted>([this](ProductImportDraftStarted, Emit emit) { return onStarted(std::move(emit)); });
    on<ProductImportDraftTabChanged>([this](ProductImportDraftTabChanged e, Emit emit) -> QCoro::Task<> {
        if (e.tab == emit.state().tab) co_return;
        auto next = emit.state();
        next.tab = e.tab;
        next.page = 1;
        next.isLoading = true;
        showRows(std::move(next), emit);
    });
    on<ProductImportDraftSearchChanged>([this](ProductImportDraftSearchChanged e, Emit emit) -> QCoro::Task<> {
        if (e.search == emit.state().search) co_return;
        auto next = emit.state();
        next.search = e.search;
        next.page = 1;
        showRows(std::move(next), emit);
    });
    on<ProductImportDraftPageChanged>([this](ProductImportDraftPageChanged e, Emit emit) -> QCoro::Task<> {
        if (e.page == emit.state().page) co_return;
        auto next = emit.state();
        next.page = e.page;
        showRows(std::move(next), emit);
    });
    on<ProductImportDraftLimitChanged>([this](ProductImportDraftLimitChanged e, Emit emit) -> QCoro::Task<> {
        if (e.limit == emit.state().limit) co_return;
        auto next = emit.state();
        next.limit = e.limit;
        next.page = 1;
        showRows(std::move(next), emit);
    });
    on<ProductImportDraftStatisticsToggled>([](ProductImportDraftStatisticsToggled, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.isStatisticsShown = !next.isStatisticsShown;
        emit(std::move(next));
        co_return;
    });
    on<ProductImportDraftFiltersToggled>([](ProductImportDraftFiltersToggled, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.isFiltersShown = !next.isFiltersShown;
        emit(std::move(next));
        co_return;
    });
    on<ProductImportDraftSupplyPriceFilterApplied>(
        [this](ProductImportDraftSupplyPriceFilterApplied e, Emit emit) -> QCoro::Task<> {
            const auto& now = emit.state();
            if (e.from == now.supplyPriceFrom && e.to == now.supplyPriceTo) co_return;
            auto next = now;
            next.supplyPriceFrom = e.from;
            next.supplyPriceTo = e.to;
            next.page = 1;
            next.isLoading = true;
            showRows(std::move(next), emit);
        });
    on<ProductImportDraftColumnsChanged>([this](ProductImportDraftColumnsChanged e, Emit emit) {
        return onColumnsChanged(std::move(e), std::move(emit));
    });
    on<ProductImportDraftHeaderSaveRequested>([this](ProductImportDraftHeaderSaveRequested e, Emit emit) {
        return onHeaderSave(std::move(e), std::move(emit));
    });
}

void ProductImportDraftBloc::registerStreamHandlers() {
    on<ProductImportDraftRowsLoaded>([this](ProductImportDraftRowsLoaded e, Emit emit) -> QCoro::Task<> {
        onRowsLoaded(std::move(e), emit);
        co_return;
    });
    on<ProductImportDraftDocumentLoaded>([this](ProductImportDraftDocumentLoaded e, Emit emit) -> QCoro::Task<> {
        onDocumentLoaded(std::move(e), emit);
        co_return;
    });
    on<ProductImportDraftShopsLoaded>([](ProductImportDraftShopsLoaded e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.shops = std::move(e.shops);
        emit(std::move(next));
        co_return;
    });
    on<ProductImportDraftSuppliersLoaded>([](ProductImportDraftSuppliersLoaded e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.suppliers = std::move(e.suppliers);
        emit(std::move(next));
        co_return;
    });
    on<ProductImportDraftLinesLoaded>([this](ProductImportDraftLinesLoaded e, Emit emit) -> QCoro::Task<> {
        onLinesLoaded(e, emit);
        co_return;
    });
    on<ProductImportDraftFailed>([](ProductImportDraftFailed e, Emit emit) -> QCoro::Task<> {
        report(e.error);
        auto next = emit.state();
        next.isLoading = false;
        emit(std::move(next));
        fail(emit, e.failureKey);
        co_return;
    });
}

template <typename T, typename ToEvent>
void ProductImportDraftBloc::follow(Watch<T>& watch, Stream<T> stream, QString failureKey, ToEvent toEvent) {
    watch.subscription.cancel();
    watch.stream = std::move(stream);
    watch.subscription = watch.stream.listen([this, toEvent](const T& value) { add(toEvent(value)); },
                                             [this, failureKey](std::exception_ptr error) {
                                                 add(ProductImportDraftFailed{error, failureKey});
                                             });
}

QCoro::Task<> ProductImportDraftBloc::onStarted(Emit emit) {
    auto loading = emit.state();
    loading.isLoading = true;
    emit(loading);
    watchRows(emit.state());
    const QString id = emit.state().document.id;
    const QString loadFailed = QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED");
    follow(_document, _repository->watchImport(id), loadFailed,
           [](const std::optional<ProductImportEntity>& d) { return ProductImportDraftDocumentLoaded{d}; });
    follow(_shops, _repository->watchShops(), QStringLiteral("PRODUCT_IMPORT_SHOPS_LOAD_FAILED"),
           [](const std::vector<ShopEntity>& shops) { return ProductImportDraftShopsLoaded{shops}; });
    follow(_suppliers, _repository->watchSuppliers(), QStringLiteral("PRODUCT_IMPORT_SUPPLIERS_LOAD_FAILED"),
           [](const std::vector<SupplierEntity>& suppliers) { return ProductImportDraftSuppliersLoaded{suppliers}; });
    follow(_lines, _repository->watchLines(id), loadFailed,
           [](const std::vector<ProductImportLineEntity>& lines) { return ProductImportDraftLinesLoaded{lines}; });
    auto permissions = attempt(_repository->getPermissions());
    const Attempt<QSet<QString>> granted = co_await emit.guard(std::move(permissions));
    if (granted.failure) report(granted.failure);
    auto allowedNow = emit.state();
    allowedNow.canOperate = granted.value && granted.value->contains(QLatin1String(productImportPermission));
    emit(std::move(allowedNow));
    auto reading = attempt(_repository->getHiddenColumns());
    const Attempt<std::set<ProductImportColumn>> saved = co_await emit.guard(std::move(reading));
    if (saved.failure) {
        report(saved.failure);
        co_return;
    }
    // Columns the user chose meanwhile win over the stored ones.
    if (!emit.state().hiddenColumns.empty()) co_return;
    auto next = emit.state();
    next.hiddenColumns = *saved.value;
    emit(std::move(next));
}

void ProductImportDraftBloc::watchRows(const ProductImportDraftState& s) {
    follow(_rows,
           _repository->watchDraftPage(s.document.id, s.limit, s.page, s.search.trimmed(), s.document.shopId,
                                       s.supplyPriceFrom, s.supplyPriceTo, s.tab),
           QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED"), [](const ProductImportDraftPageEntity& page) {
               return ProductImportDraftRowsLoaded{page.rows, int(page.total), int(page.catalogueTotal)};
           });
}

void ProductImportDraftBloc::showRows(ProductImportDraftState next, const Emit& emit) {
    emit(std::move(next));
    watchRows(emit.state());
}

void ProductImportDraftBloc::onRowsLoaded(ProductImportDraftRowsLoaded e, const Emit& emit) {
    auto next = emit.state();
    next.isLoading = false;
    next.rows = std::move(e.rows);
    next.totalCount = e.total;
    next.catalogueCount = e.catalogueTotal;
    emit(next);
    const int last = e.total <= 0 ? 1 : (e.total + next.limit - 1) / next.limit;
    // Rows that vanished (lines deleted from the receipt tab) move the table back.
    if (emit.state().page > last) add(ProductImportDraftPageChanged{last});
}

void ProductImportDraftBloc::onDocumentLoaded(ProductImportDraftDocumentLoaded e, const Emit& emit) {
    if (!e.document) {
        auto gone = emit.state();
        gone.isDeleted = true;
        const bool wasDeleted = emit.state().isDeleted;
        emit(std::move(gone));
        if (!wasDeleted) emit.effect(ProductImportDraftLeave{false});
        return;
    }
    const auto& now = emit.state();
    const bool shopChanged = e.document->shopId != now.document.shopId;
    const bool toReceipt = e.document->status != ProductImportStatus::draft && now.tab != ProductImportDraftTab::toImport;
    const bool reload = shopChanged || toReceipt;
    auto next = now;
    next.document = *e.document;
    if (reload) {
        next.isLoading = true;
        next.rows.clear();
    }
    if (!next.isDraft()) next.isScanEnabled = false;
    if (toReceipt) {
        next.tab = ProductImportDraftTab::toImport;
        next.page = 1;
    }
    if (reload) showRows(std::move(next), emit);
    else emit(std::move(next));
}

void ProductImportDraftBloc::onLinesLoaded(const ProductImportDraftLinesLoaded& e, const Emit& emit) {
    auto next = emit.state();
    next.totalQuantity = 0;
    next.totalSupplySum = 0;
    next.totalRetailSum = 0;
    next.receivingLineCount = 0;
    for (const auto& line : e.lines) {
        next.totalQuantity += line.measurementValue;
        next.totalSupplySum += line.measurementValue * line.supplyPrice.value_or(0);
        next.totalRetailSum += line.measurementValue * line.retailPrice.value_or(0);
        if (line.measurementValue > 0) ++next.receivingLineCount;
    }
    emit(std::move(next));
}

QCoro::Task<> ProductImportDraftBloc::onColumnsChanged(ProductImportDraftColumnsChanged e, Emit emit) {
    auto next = emit.state();
    next.hiddenColumns = e.hiddenColumns;
    emit(std::move(next));
    auto saving = attempt(_repository->saveHiddenColumns(e.hiddenColumns));
    const Attempt<void> saved = co_await emit.guard(std::move(saving));
    if (saved.failure) report(saved.failure);
}

QCoro::Task<> ProductImportDraftBloc::onHeaderSave(ProductImportDraftHeaderSaveRequested e, Emit emit) {
    const QString name = e.name.trimmed();
    if (name.isEmpty()) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_NO_NAME"));
    if (e.shopId.isEmpty()) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_NO_SHOP"));
    if (emit.state().isSavingHeader) co_return;
    if (!allowed(emit)) co_return;
    bool taken = false;
    auto saving = emit.track(
        &ProductImportDraftState::isSavingHeader, _repository->updateHeader(emit.state().document.id, name, e.shopId),
        [&taken](ProductImportDraftState&, bool accepted) { taken = accepted; }, {}, QStringLiteral("ProductImportDraftBloc error"));
    const bool saved = co_await std::move(saving);
    if (!saved) fail(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED"));
    else if (!taken) fail(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED"));
}

}  // namespace marvo
