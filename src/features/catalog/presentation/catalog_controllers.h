#pragma once

#include <memory>

#include "features/catalog/presentation/catalog_bloc.h"
#include "features/catalog/presentation/catalog_columns_bloc.h"
#include "features/catalog/presentation/catalog_export_bloc.h"
#include "features/catalog/presentation/catalog_scales_bloc.h"

namespace marvo {

// The catalogue's controllers, each over a state of its own, as the page composes them: the grid,
// its columns, the export and the label-scale hooks. All of them that need it follow one viewer
// (what the signed-in user may see); the hooks follow the grid's scales tab as a stream. None reads
// another's state.
struct CatalogControllers {
    std::shared_ptr<CatalogBloc> grid;
    std::shared_ptr<CatalogColumnsBloc> columns;
    std::shared_ptr<CatalogExportBloc> exports;
    std::shared_ptr<CatalogScalesBloc> scales;

    void close() const;
};

// What the catalogue screen is opened with.
struct CatalogOpening {
    CatalogSearchFilter filter;  // the first filter
    CatalogTableScope scope;     // whose column choice is shown and stored
    bool allowNegativeBalance = false;
    // The last label-scale upload; without it the catalogue offers no label scales.
    std::shared_ptr<ShtrihScalesRepository> scales;
};

[[nodiscard]] CatalogControllers makeCatalogControllers(std::shared_ptr<CatalogRepository> repository, CatalogOpening opening,
                                                        TimerSource& timers = TimerSource::instance());

}  // namespace marvo
