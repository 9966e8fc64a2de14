/*
 * Turns what the grid shows into a sheet order and writes that order to a file, one part of the
 * products at a time. The download handler first opens a reader over the matches, then gives the
 * sheet writer a function that pulls pages from it, so the products are not read all at once. A
 * run number shared with the cancel handler ties the steps together: it is checked again after
 * each wait, and a run that is no longer current ends without touching the state.
 */
#include "features/catalog/presentation/catalog_export_bloc.h"

#include "core/async/attempt.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/catalog/domain/catalog_workbook.h"
#include "features/catalog/presentation/catalog_bloc.h"
#include "features/catalog/presentation/catalog_columns_bloc.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "shared/presentation/dialogs/sheet_export.h"

namespace marvo {

CatalogSheetOrder catalogSheetOf(const CatalogState& grid, const CatalogColumnsState& columns) {
    CatalogSheetOrder sheet{grid.filter, columns.sheetColumns(), columns.shops, columns.currency, grid.counting()};
    // The sheet holds every match, so the page the grid stands on must not carry over into the
    // read.
    sheet.filter.page = 1;
    sheet.filter.limit = 0;
    // The sheet adds up what the grid does, for the tab it is made of.
    sheet.counting.tab = sheet.filter.productQuantityTab;
    return sheet;
}

CatalogExportBloc::CatalogExportBloc(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<CatalogViewerSource> viewer)
    : Bloc(CatalogExportState{}), _repository(std::move(repository)), _viewer(std::move(viewer)) {
    // Cancel has a handler of its own, so it is heard while a download is still waiting on its
    // read or its file.
    on<DownloadCatalogTable>([this](DownloadCatalogTable e, Emit emit) { return _onDownload(std::move(e), std::move(emit)); },
                             EventMode::droppable);
    on<CancelCatalogExport>([this](CancelCatalogExport, Emit emit) -> QCoro::Task<> {
        CatalogExportState next = emit.state();
        // With nothing running a cancel changes nothing, so the success or failure of an earlier
        // export stays shown.
        if (next.exportStatus != RequestStatus::inProgress) co_return;
        ++_exports;  // the running export stops at its next step
        next.exportStatus = RequestStatus::initial;
        next.exportProgress = 0;
        emit(next);
    });
    _viewerHeard = _viewer->follow([this](const CatalogViewer& viewer) {
        if (isClosed()) return;
        // Only the viewer is replaced in a copy of the state, so a change of rights during an
        // export keeps its status and progress.
        CatalogExportState next = state();
        next.viewer = viewer;
        emit(std::move(next));
    });
}

CatalogExportBloc::~CatalogExportBloc() { CatalogExportBloc::close(); }

// The viewer is let go first, so that no change of it arrives at a closed controller. The
// destructor calls this too, so it can run a second time after an explicit close.
void CatalogExportBloc::close() {
    _viewerHeard.cancel();
    Bloc::close();
}

namespace {

// The export's pages: the sheet rows of each part of the products as it is read, numbered on.
struct CatalogSheetSource {
    CatalogExportReader reader;
    std::vector<CatalogColumn> columns;
    CatalogCurrency currency;
    CatalogCounting counting;
    // Products handed out so far: where the next page's numbering starts, and the upper part of
    // the progress share.
    std::size_t given = 0;
};

// Reads one part and wraps it as a page; no part means the sheet has ended. With 1200 products in
// parts of 500, the pages start at 0, 500 and 1000 and their shares are about 0.42, 0.83 and 1.
QCoro::Task<std::optional<SheetPage>> nextCatalogPage(std::shared_ptr<CatalogSheetSource> source) {
    auto reading = source->reader.next();
    std::optional<std::vector<CatalogProductEntity>> part = co_await std::move(reading);
    if (!part) co_return std::nullopt;
    auto products = std::make_shared<const std::vector<CatalogProductEntity>>(std::move(*part));
    const std::size_t first = source->given;
    source->given += products->size();
    SheetPage page;
    // The rows are built only when this function is called, perhaps after the coroutine has
    // returned, so it shares ownership of the products and holds copies of the rest.
    page.rows = [products, first, columns = source->columns, currency = source->currency, counting = source->counting] {
        return catalogSheetRows(*products, 0, products->size(), columns, currency, counting, first);
    };
    // A total of zero counts as complete instead of dividing by zero.
    page.share = source->reader.total ? double(source->given) / double(source->reader.total) : 1.0;
    co_return page;
}

}  // namespace

QCoro::Task<> CatalogExportBloc::_onDownload(DownloadCatalogTable e, Emit emit) {
    CatalogExportState next = emit.state();
    // The right is checked here as well, whatever the page offers; without it the event ends with
    // no state change and no message.
    if (!next.viewer.access.excelExport) co_return;
    const int run = ++_exports;
    next.exportStatus = RequestStatus::inProgress;
    next.exportProgress = 0;
    emit(next);
    const auto fail = [&emit](const char* what, const std::exception_ptr& failure) {
        Log::e(QString::fromLatin1(what), failure);
        // The state is read afresh, as the viewer may have changed during the wait and an older
        // copy would undo that.
        CatalogExportState failed = emit.state();
        failed.exportStatus = RequestStatus::failure;
        emit(failed);
        emit.effect(CatalogExportFailed{exportFailureKey(failure, QStringLiteral("CATALOG_EXPORT_FAILED"))});
    };
    CatalogSheetOrder& sheet = e.sheet;
    // Only the list of the matches is read here; the products follow a part at a time as the
    // rows before them go to the file.
    auto reading = attempt(_repository->readForExport(sheet.filter, exportPart));
    Attempt<CatalogExportReader> read = co_await emit.guard(std::move(reading));
    // The cancel has already set the status back to initial, so a stale run must not report even a
    // failure.
    if (!_exporting(run)) co_return;
    if (read.failure) co_return fail("CatalogExportBloc: the catalogue could not be read for the export", read.failure);
    CatalogSheetTitles titles{l10n("CATALOG_XLSX_NUMBER"), {}, l10n("CATALOG_XLSX_MEASUREMENT_UNIT")};
    // A per-shop column's title depends on the order's shops and currency, so the table model
    // makes it; the others have a fixed text.
    for (const auto& column : sheet.columns)
        titles.columns.push_back(perShop(column.type) ? CatalogTableModel::titleOf(column, sheet.shops, sheet.currency)
                                                      : l10n(columnXlsxKey(column.type)));
    // Shared, so that each call for a page goes on from where the reader and the count were left.
    auto source = std::make_shared<CatalogSheetSource>(
        CatalogSheetSource{std::move(*read.value), sheet.columns, sheet.currency, sheet.counting});
    SheetPages pages = [source] { return nextCatalogPage(source); };
    SheetStream job{e.path, QStringLiteral("Catalog"), catalogSheetHeader(titles), std::move(pages)};
    const auto progress = [emit](double share) {
        CatalogExportState shown = emit.state();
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
    emit.effect(CatalogExportSaved{e.path});
}

}  // namespace marvo
