/*
 * Holds the state of one goods-receipt document and changes it from user events and from five
 * repository watches: rows, header, shops, suppliers and lines. A view event copies the state and
 * alters it; where the visible rows are affected, showRows emits the copy and reopens the row
 * watch from it. The watches write back through their own callbacks, each starting from the
 * current state so that one does not undo another. The start event opens them all and then reads
 * permissions and hidden columns. Until it is handled, nothing is loaded.
 */
#include "features/product_import/presentation/product_import_draft_bloc.h"

#include <cmath>

#include "core/async/attempt.h"
#include "core/services/logging/log.h"

namespace marvo {

ProductImportDraftState ProductImportDraftState::initial(ProductImportEntity document) {
    ProductImportDraftState state;
    // A draft opens on the catalogue, where products can be added; any other status opens on the
    // receipt's own lines. The status must be read before the document is moved away below.
    state.tab = document.status == ProductImportStatus::draft ? ProductImportDraftTab::all
                                                               : ProductImportDraftTab::toImport;
    state.document = std::move(document);
    return state;
}

// Shops and suppliers count as equal when ids and names match in the same order, so a change in
// their other fields alone does not make two states differ. A field added to the state has to be
// added here too, or a change to it alone goes unseen by this comparison.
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
           supplyPriceTo == o.supplyPriceTo && hiddenColumns == o.hiddenColumns && sameShops(shops, o.shops) &&
           sameSuppliers(suppliers, o.suppliers) && isDeleted == o.isDeleted && isAccepted == o.isAccepted &&
           canOperate == o.canOperate;
}

ProductImportSummary summaryOf(const ProductImportDraftState& state) {
    return {state.receivingLineCount, state.totalQuantity, state.totalSupplySum, state.totalRetailSum};
}

ProductImportDraftBloc::ProductImportDraftBloc(ProductImportEntity document,
                                               std::shared_ptr<ProductImportRepository> repository)
    : Bloc(ProductImportDraftState::initial(std::move(document))), _repository(std::move(repository)) {
    registerViewHandlers();
    registerScanHandlers();
    registerActionHandlers();
}

// The destructor closes as well, so close() runs twice when the owner has already called it.
ProductImportDraftBloc::~ProductImportDraftBloc() { ProductImportDraftBloc::close(); }

// The watches stop before the base closes, so that no later delivery works on a closed bloc;
// follow() checks isClosed() as well.
void ProductImportDraftBloc::close() {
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

// On refusal the not-allowed effect has already been sent, so a caller only has to return.
bool ProductImportDraftBloc::allowed(const Emit& emit) {
    if (emit.state().canOperate) return true;
    emit.effect(productImportNotAllowed());
    return false;
}

void ProductImportDraftBloc::registerViewHandlers() {
    on<ProductImportDraftStarted>([this](ProductImportDraftStarted, Emit emit) { return onStarted(std::move(emit)); });
    on<ProductImportDraftTabChanged>([this](ProductImportDraftTabChanged e, Emit emit) -> QCoro::Task<> {
        if (e.tab == emit.state().tab) co_return;
        auto next = emit.state();
        next.tab = e.tab;
        // The page number belonged to the other tab's rows, and the two tabs differ in length.
        next.page = 1;
        // Cleared again by onRowsLoaded, or by onWatchFailed when the query fails.
        next.isLoading = true;
        showRows(std::move(next), emit);
    });
    on<ProductImportDraftSearchChanged>([this](ProductImportDraftSearchChanged e, Emit emit) -> QCoro::Task<> {
        if (e.search == emit.state().search) co_return;
        auto next = emit.state();
        // Kept as typed; watchRows trims it for the query. Adding a trailing space therefore
        // reopens the watch with the same search text.
        next.search = e.search;
        next.page = 1;
        showRows(std::move(next), emit);
    });
    on<ProductImportDraftPageChanged>([this](ProductImportDraftPageChanged e, Emit emit) -> QCoro::Task<> {
        // Comes from onRowsLoaded as well as from the view, when the current page lies past the
        // end.
        if (e.page == emit.state().page) co_return;
        auto next = emit.state();
        next.page = e.page;
        showRows(std::move(next), emit);
    });
    on<ProductImportDraftLimitChanged>([this](ProductImportDraftLimitChanged e, Emit emit) -> QCoro::Task<> {
        if (e.limit == emit.state().limit) co_return;
        auto next = emit.state();
        next.limit = e.limit;
        // The same page number means other rows under a new limit: page 5 starts at row 41 with 10
        // rows a page, but at row 201 with 50.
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
            // Two absent bounds compare equal, so applying an empty filter to an unfiltered table
            // does not reload it.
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

// Points a watch at a new stream. The old subscription is cancelled first, so a late delivery of
// the previous query cannot overwrite the new one's result. The stream is stored beside its
// subscription, and both callbacks do nothing once the bloc is closed.
template <typename T, typename OnValue>
void ProductImportDraftBloc::follow(Watch<T>& watch, Stream<T> stream, QString failureKey, OnValue onValue) {
    watch.subscription.cancel();
    watch.stream = std::move(stream);
    watch.subscription = watch.stream.listen(
        [this, onValue](const T& value) {
            if (!isClosed()) onValue(value);
        },
        [this, failureKey](std::exception_ptr error) {
            if (!isClosed()) onWatchFailed(error, failureKey);
        });
}

// Ends the loading state so the page does not wait for rows that will not come; rows already shown
// stay.
void ProductImportDraftBloc::onWatchFailed(const std::exception_ptr& error, const QString& failureKey) {
    report(error);
    auto next = state();
    next.isLoading = false;
    emit(std::move(next));
    fail(emitter(), failureKey);
}

QCoro::Task<> ProductImportDraftBloc::onStarted(Emit emit) {
    auto loading = emit.state();
    loading.isLoading = true;
    emit(loading);
    // Opened before the permission read below, so the rows do not wait for it.
    watchRows(emit.state());
    const QString id = emit.state().document.id;
    const QString loadFailed = QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED");
    follow(_document, _repository->watchImport(id), loadFailed,
           [this](const std::optional<ProductImportEntity>& d) { onDocumentLoaded(d); });
    follow(_shops, _repository->watchShops(), QStringLiteral("PRODUCT_IMPORT_SHOPS_LOAD_FAILED"),
           [this](const std::vector<ShopEntity>& shops) {
               auto next = state();
               next.shops = shops;
               this->emit(std::move(next));
           });
    follow(_suppliers, _repository->watchSuppliers(), QStringLiteral("PRODUCT_IMPORT_SUPPLIERS_LOAD_FAILED"),
           [this](const std::vector<SupplierEntity>& suppliers) {
               auto next = state();
               next.suppliers = suppliers;
               this->emit(std::move(next));
           });
    follow(_lines, _repository->watchLines(id), loadFailed,
           [this](const std::vector<ProductImportLineEntity>& lines) { onLinesLoaded(lines); });
    auto permissions = attempt(_repository->getPermissions());
    const Attempt<QSet<QString>> granted = co_await emit.guard(std::move(permissions));
    if (granted.failure) report(granted.failure);
    // Taken afresh after the await, because the watches may have changed the state meanwhile;
    // writing back a copy made earlier would lose their values.
    auto allowedNow = emit.state();
    // A failed read leaves no value, so the user may not operate, just as when the permission is
    // missing.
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
           QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED"), [this](const ProductImportDraftPageEntity& page) { onRowsLoaded(page); });
}

// The order matters. Were the watch opened first, a delivery made at once would be overwritten by
// `next`, which still carries the old rows and loading flag.
void ProductImportDraftBloc::showRows(ProductImportDraftState next, const Emit& emit) {
    emit(std::move(next));
    watchRows(emit.state());
}

void ProductImportDraftBloc::onRowsLoaded(const ProductImportDraftPageEntity& page) {
    auto next = state();
    next.isLoading = false;
    next.rows = page.rows;
    next.totalCount = int(page.total);
    next.catalogueCount = int(page.catalogueTotal);
    emit(next);
    const int total = int(page.total);
    // Rounds up to whole pages: with a limit of 20, 40 rows give 59 / 20 = 2 and 41 rows give 60 /
    // 20 = 3. An empty table still has page 1. The limit must be above 0.
    const int last = total <= 0 ? 1 : (total + next.limit - 1) / next.limit;
    // Rows that vanished (lines deleted from the receipt tab) move the table back.
    if (state().page > last) add(ProductImportDraftPageChanged{last});
}

// Follows the stored header, so a deletion, a change of shop or an acceptance reaches the page
// this way whoever made it.
void ProductImportDraftBloc::onDocumentLoaded(const std::optional<ProductImportEntity>& document) {
    const Emit emit = emitter();
    if (!document) {
        auto gone = emit.state();
        gone.isDeleted = true;
        // Read before the emit, so the page is told to leave only once even if the watch reports
        // the absence again.
        const bool wasDeleted = emit.state().isDeleted;
        emit(std::move(gone));
        if (!wasDeleted) emit.effect(ProductImportDraftLeave{false});
        return;
    }
    const auto& now = emit.state();
    const bool shopChanged = document->shopId != now.document.shopId;
    // A document that is no longer a draft is shown by its own lines, so the catalogue tab is
    // left.
    const bool toReceipt = document->status != ProductImportStatus::draft && now.tab != ProductImportDraftTab::toImport;
    const bool reload = shopChanged || toReceipt;
    auto next = now;
    next.document = *document;
    if (reload) {
        next.isLoading = true;
        // Stock and prices in the rows belong to the previous shop or tab, so they are dropped
        // rather than shown under the new header until the query answers.
        next.rows.clear();
    }
    if (!next.isDraft()) next.isScanEnabled = false;
    if (toReceipt) {
        next.tab = ProductImportDraftTab::toImport;
        next.page = 1;
    }
    // When neither shop nor tab changes, a new name for example, the running row watch still fits
    // and is left alone.
    if (reload) showRows(std::move(next), emit);
    else emit(std::move(next));
}

// Sums are rebuilt from zero over all the document's lines, so they do not depend on the page,
// search or price filter in view.
void ProductImportDraftBloc::onLinesLoaded(const std::vector<ProductImportLineEntity>& lines) {
    auto next = state();
    next.totalQuantity = 0;
    next.totalSupplySum = 0;
    next.totalRetailSum = 0;
    next.receivingLineCount = 0;
    for (const auto& line : lines) {
        next.totalQuantity += line.measurementValue;
        // A missing price counts as 0 while the quantity still counts: 3 units at 2000 and 2 units
        // without a price give a quantity of 5 and a supply sum of 6000.
        next.totalSupplySum += line.measurementValue * line.supplyPrice.value_or(0);
        next.totalRetailSum += line.measurementValue * line.retailPrice.value_or(0);
        // A line of 0 stays in the document but is not counted as received.
        if (line.measurementValue > 0) ++next.receivingLineCount;
    }
    emit(std::move(next));
}

QCoro::Task<> ProductImportDraftBloc::onColumnsChanged(ProductImportDraftColumnsChanged e, Emit emit) {
    auto next = emit.state();
    next.hiddenColumns = e.hiddenColumns;
    // Shown before it is saved, so the table changes at once. If saving fails, the error is only
    // logged and the choice holds for this page.
    emit(std::move(next));
    auto saving = attempt(_repository->saveHiddenColumns(e.hiddenColumns));
    const Attempt<void> saved = co_await emit.guard(std::move(saving));
    if (saved.failure) report(saved.failure);
}

QCoro::Task<> ProductImportDraftBloc::onHeaderSave(ProductImportDraftHeaderSaveRequested e, Emit emit) {
    const QString name = e.name.trimmed();
    if (name.isEmpty()) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_NO_NAME"));
    if (e.shopId.isEmpty()) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_NO_SHOP"));
    // A second request while one is being saved is dropped without a message.
    if (emit.state().isSavingHeader) co_return;
    if (!allowed(emit)) co_return;
    // Tells a refusal from a failure: when updateHeader answers false the save ran but `taken`
    // stays false, whereas an error makes `saved` false. On success the new name and shop are not
    // set here; they arrive through the header watch.
    bool taken = false;
    auto saving = emit.track(
        &ProductImportDraftState::isSavingHeader, _repository->updateHeader(emit.state().document.id, name, e.shopId),
        [&taken](ProductImportDraftState&, bool accepted) { taken = accepted; }, {}, QStringLiteral("ProductImportDraftBloc error"));
    const bool saved = co_await std::move(saving);
    if (!saved) fail(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED"));
    else if (!taken) fail(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED"));
}

}  // namespace marvo
