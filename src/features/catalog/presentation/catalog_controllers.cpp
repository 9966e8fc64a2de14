/*
 * Builds the catalogue's controllers over one repository and one viewer source, and closes them
 * together. The grid and the label scales are joined here: the grid's state is cut down to its
 * scales-tab facts and streamed to the scales controller.
 */
#include "features/catalog/presentation/catalog_controllers.h"

namespace marvo {

namespace {

CatalogScalesTab scalesTabOf(const CatalogState& grid) {
    return {grid.isScalesIntegrationInstalled, grid.onScalesTab(), grid.scalesTabChoices};
}

}  // namespace

void CatalogControllers::close() const {
    grid->close();
    columns->close();
    exports->close();
    scales->close();
}

CatalogControllers makeCatalogControllers(std::shared_ptr<CatalogRepository> repository, CatalogOpening opening,
                                          TimerSource& timers) {
    auto viewer = std::make_shared<CatalogViewerSource>(*repository);
    // Read before opening.scales is moved into the scales controller, which leaves this pointer
    // empty.
    const bool labelScales = bool(opening.scales);
    CatalogControllers made{
        std::make_shared<CatalogBloc>(repository, viewer,
                                      CatalogGridStart{opening.filter, opening.allowNegativeBalance, labelScales}, timers),
        std::make_shared<CatalogColumnsBloc>(repository, viewer, opening.scope),
        std::make_shared<CatalogExportBloc>(repository, viewer),
        std::make_shared<CatalogScalesBloc>(repository, std::move(opening.scales), timers),
    };
    // distinct() keeps grid changes that leave these facts alone from reaching the hooks.
    made.scales->follow(made.grid->stream().map(scalesTabOf).distinct(), scalesTabOf(made.grid->state()));
    return made;
}

}  // namespace marvo
