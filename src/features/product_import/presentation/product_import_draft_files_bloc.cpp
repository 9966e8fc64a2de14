/*
 * Runs the two jobs that turn a receipt into files: its spreadsheet and the products for its price
 * tags. The bloc works from its own copy of the editor's sheet, which follow() keeps current, so a
 * job takes the document id and price bounds from that copy at its start. A flag in the state
 * marks a running job and turns a second request away. Results and failures leave as effects,
 * while the download also shares one heap flag with the exporter's callbacks; cancelling, closing
 * and finishing set it to false.
 */
#include "features/product_import/presentation/product_import_draft_files_bloc.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "shared/presentation/dialogs/sheet_export.h"

namespace marvo {

// Order counts for the suppliers: {1, A}, {2, B} differs from {2, B}, {1, A}. The size check comes
// first because the loop indexes b by a's length.
bool ProductImportDraftSheet::operator==(const ProductImportDraftSheet& o) const {
    const auto sameSuppliers = [](const std::vector<SupplierEntity>& a, const std::vector<SupplierEntity>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].id != b[i].id || a[i].name != b[i].name) return false;
        return true;
    };
    return document == o.document && hiddenColumns == o.hiddenColumns && sameSuppliers(suppliers, o.suppliers) &&
           supplyPriceFrom == o.supplyPriceFrom && supplyPriceTo == o.supplyPriceTo;
}

// Fields are filled by position, so the order here must follow the struct's. The two price bounds
// share a type, and swapping them would still compile.
ProductImportDraftSheet productImportSheetOf(const ProductImportDraftState& state) {
    return {state.document, state.hiddenColumns, state.suppliers, state.supplyPriceFrom, state.supplyPriceTo};
}

ProductImportDraftFilesBloc::ProductImportDraftFilesBloc(ProductImportDraftSheet sheet,
                                                         std::shared_ptr<ProductImportExporter> exporter,
                                                         std::shared_ptr<ProductImportRepository> repository)
    : Bloc(ProductImportDraftFilesState{.sheet = std::move(sheet)}),
      _exporter(std::move(exporter)),
      _repository(std::move(repository)) {
    on<ProductImportDraftPriceTagsRequested>([this](ProductImportDraftPriceTagsRequested, Emit emit) {
        return onPriceTagsRequested(std::move(emit));
    });
    on<ProductImportDraftDownloadRequested>([this](ProductImportDraftDownloadRequested, Emit emit) {
        return onDownloadRequested(std::move(emit));
    });
    // Cancelling lowers the flag and nothing else; isDownloading stays up until the exporter
    // returns and onDownloadRequested settles the state.
    on<ProductImportDraftDownloadCancelled>([this](ProductImportDraftDownloadCancelled, Emit) -> QCoro::Task<> {
        if (_exportWanted) *_exportWanted = false;
        co_return;
    });
}

ProductImportDraftFilesBloc::~ProductImportDraftFilesBloc() { ProductImportDraftFilesBloc::close(); }

// Lowering the flag matters for progress calls still queued on the event loop: they test it before
// touching the bloc, which may be destroyed by then.
void ProductImportDraftFilesBloc::close() {
    if (_exportWanted) *_exportWanted = false;
    _sheetHeard.cancel();
    Bloc::close();
}

void ProductImportDraftFilesBloc::follow(Stream<ProductImportDraftSheet> sheet, ProductImportDraftSheet now) {
    _sheet = std::move(sheet);
    // Replaces the sheet and keeps the rest of the state, so a running job's flag and share
    // survive a change in the editor.
    const auto fold = [this](const ProductImportDraftSheet& shown) {
        if (isClosed()) return;
        auto next = state();
        next.sheet = shown;
        emit(std::move(next));
    };
    _sheetHeard = _sheet.listen(fold);
    fold(now);
}

void ProductImportDraftFilesBloc::report(const std::exception_ptr& error) {
    Log::e(QStringLiteral("ProductImportDraftFilesBloc error"), error);
}

QCoro::Task<> ProductImportDraftFilesBloc::onPriceTagsRequested(Emit emit) {
    if (emit.state().isPreparingPriceTags) co_return;
    std::vector<ProductSnapshot> products;
    auto reading = emit.track(
        &ProductImportDraftFilesState::isPreparingPriceTags, _repository->readPriceTagProducts(emit.state().sheet.document.id),
        [&products](ProductImportDraftFilesState&, std::vector<ProductSnapshot> read) { products = std::move(read); }, {},
        QStringLiteral("ProductImportDraftFilesBloc error"));
    const bool read = co_await std::move(reading);
    if (!read) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS_FAILED"));
    if (products.empty()) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS_EMPTY"));
    emit.effect(ProductImportDraftPrintPriceTags{std::move(products), emit.state().sheet.document.shopId});
}

QCoro::Task<> ProductImportDraftFilesBloc::onDownloadRequested(Emit emit) {
    if (emit.state().isDownloading) co_return;
    // Raised before the first co_await, so a second request arriving meanwhile returns at the
    // check above.
    auto busy = emit.state();
    busy.isDownloading = true;
    emit(std::move(busy));
    // Only the list of the lines is read here; the lines follow a part at a time as the rows
    // before them go to the file.
    auto reading = attempt(_repository->readLinesForExport(emit.state().sheet.document.id, emit.state().sheet.supplyPriceFrom,
                                                           emit.state().sheet.supplyPriceTo, exportPart));
    Attempt<ProductImportLineReader> read = co_await emit.guard(std::move(reading));
    auto failed = [&emit](const std::exception_ptr& error) {
        report(error);
        auto next = emit.state();
        next.isDownloading = false;
        next.downloadShare = 0;
        emit(std::move(next));
        fail(emit, exportFailureKey(error, QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_FAILED")));
    };
    if (read.failure) co_return failed(read.failure);
    if (read.value->total == 0) {
        auto next = emit.state();
        next.isDownloading = false;
        emit(std::move(next));
        co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_EMPTY"));
    }
    const ProductImportDraftSheet& s = emit.state().sheet;
    // A new flag for this run: late progress of an earlier export holds its own flag, already
    // false, and cannot move this run's share.
    auto wanted = std::make_shared<bool>(true);
    _exportWanted = wanted;
    // The export reports from its worker: the share reaches the state on the event loop.
    std::function<void(double)> progress = [this, wanted](double share) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, wanted, share] {
                // *wanted is tested first because it lives on the heap, while `this` may be gone
                // once it is false.
                if (!*wanted || isClosed() || !state().isDownloading) return;
                auto next = state();
                next.downloadShare = share;
                this->emit(std::move(next));
            },
            Qt::QueuedConnection);
    };
    std::function<bool()> stillWanted = [wanted] { return *wanted; };
    auto exporting = attempt(_exporter->exportDocument(s.document, s.hiddenColumns, std::move(*read.value), s.suppliers,
                                                       std::move(progress), std::move(stillWanted)));
    const Attempt<std::optional<QString>> saved = co_await emit.guard(std::move(exporting));
    *wanted = false;
    if (saved.failure) co_return failed(saved.failure);
    auto next = emit.state();
    next.isDownloading = false;
    next.downloadShare = 0;
    emit(std::move(next));
    // An empty optional ends without a notice, though the state is reset either way.
    if (*saved.value) emit.effect(ProductImportDraftNotice{QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_SUCCESS"), true});
}

}  // namespace marvo
