#pragma once

#include <QString>

#include <memory>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/catalog/domain/catalog_cells.h"
#include "features/catalog/domain/catalog_repository.h"
#include "features/catalog/presentation/catalog_viewer.h"
#include "shared/domain/request_status.h"

namespace marvo {

struct CatalogState;
struct CatalogColumnsState;

// What a sheet of the catalogue holds: every match of the grid's search, narrowing and tab, in the
// grid's columns but the picture, added up as the grid adds up.
struct CatalogSheetOrder {
    CatalogSearchFilter filter;
    std::vector<CatalogColumn> columns;
    std::vector<CatalogShop> shops;  // the per-shop columns' titles
    CatalogCurrency currency;
    CatalogCounting counting;
    bool operator==(const CatalogSheetOrder&) const = default;
};
// The sheet of what the grid shows now.
[[nodiscard]] CatalogSheetOrder catalogSheetOf(const CatalogState& grid, const CatalogColumnsState& columns);

struct CatalogExportState {
    RequestStatus exportStatus = RequestStatus::initial;
    double exportProgress = 0;  // the share of the sheet's rows built, 0 to 1
    CatalogViewer viewer;       // only a user allowed the export makes one
    bool operator==(const CatalogExportState&) const = default;
};

// Things the page does once.
struct CatalogExportSaved {
    QString path;
};
struct CatalogExportFailed {
    QString reasonKey = QStringLiteral("CATALOG_EXPORT_FAILED");  // what the user is told
    bool operator==(const CatalogExportFailed&) const = default;
};
using CatalogExportEffect = std::variant<CatalogExportSaved, CatalogExportFailed>;

// Events.
// The sheet `sheet`, written to `path` (the user chose it): read, built in parts with the progress
// shown, encoded off the user-interface thread, then written.
struct DownloadCatalogTable {
    QString path;
    CatalogSheetOrder sheet;
};
// Stops the export running: nothing is written.
struct CancelCatalogExport {};

// The spreadsheet export's controller: one export at a time, cancellable at any step; a cancelled
// or failed one leaves the file there before as it was.
class CatalogExportBloc : public Bloc<CatalogExportState, CatalogExportEffect> {
public:
    static constexpr std::size_t exportPart = 500;  // products read and written a page at a time

    CatalogExportBloc(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<CatalogViewerSource> viewer);
    ~CatalogExportBloc() override;
    void close() override;

private:
    QCoro::Task<> _onDownload(DownloadCatalogTable e, Emit emit);
    // Whether the export numbered `run` is still the one asked for (not cancelled).
    [[nodiscard]] bool _exporting(int run) const { return run == _exports; }

    std::shared_ptr<CatalogRepository> _repository;
    std::shared_ptr<CatalogViewerSource> _viewer;
    Subscription _viewerHeard;
    int _exports = 0;  // bumped by each export and each cancel
};

}  // namespace marvo
