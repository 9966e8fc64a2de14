#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/async/serial_queue.h"
#include "core/presentation/bloc.h"
#include "features/catalog/domain/catalog_access.h"
#include "features/catalog/domain/catalog_repository.h"
#include "features/catalog/presentation/catalog_viewer.h"

namespace marvo {

// The catalogue's columns: the user's choice kept per company and shop, with the company's
// currencies and shops that decide which columns exist.
struct CatalogColumnsState {
    std::vector<TableSettingOption> tableOptions = defaultTableOptions();
    bool showByShops = false;  // the per-shop columns are shown
    CatalogCurrency currency;  // the second currency's rate and the codes shown with amounts
    std::vector<CatalogShop> shops;  // the company's shops, one per-shop column option each
    CatalogViewer viewer;  // another shop's columns are offered only to a user who may see them
    bool operator==(const CatalogColumnsState&) const = default;

    // The chosen columns less what the user may not see.
    [[nodiscard]] std::vector<CatalogColumn> columns() const {
        return shownColumns(tableOptions, viewer.access, showByShops, viewer.shopIdsByRight());
    }
    // The sheet's: the chosen ones but the picture.
    [[nodiscard]] std::vector<CatalogColumn> sheetColumns() const;
    [[nodiscard]] std::vector<CatalogShop> shopsByRight() const { return viewer.shopsByRight(shops); }
};

// The grid's columns: the chosen ones, then the PLU on the label-scales tab.
[[nodiscard]] std::vector<CatalogColumn> catalogGridColumns(const CatalogColumnsState& columns, bool onScalesTab);

// Things the page does once.
struct ShowTableSettings {
    std::vector<TableSettingOption> options;
    bool showByShops = false;
    std::vector<CatalogShop> shops;  // those the user may see: another shop's columns are not offered
    CatalogCurrency currency;
};
struct CatalogSettingsSaveFailed {};
using CatalogColumnsEffect = std::variant<ShowTableSettings, CatalogSettingsSaveFailed>;

// Whose column choice the catalogue shows and stores.
struct CatalogTableScope {
    QString companyId;
    QString shopId;
};

// Events.
struct LoadTableSettings {};
struct OpenTableSettings {};
// The whole new choice (the settings dialog), with whether the per-shop columns show (none: as
// they are).
struct UpdateTableOptions {
    std::vector<TableSettingOption> options;
    std::optional<bool> showByShops;
};
// A shown column dragged to `visualIndex` among the shown columns (the grid's header).
struct MoveCatalogColumn {
    CatalogColumn column;
    int visualIndex = 0;
};

// The column choice's controller: read with the currencies and shops it depends on, changed by the
// settings dialog and by dragging a header, shown at once and written in the order it was made.
class CatalogColumnsBloc : public Bloc<CatalogColumnsState, CatalogColumnsEffect> {
public:
    CatalogColumnsBloc(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<CatalogViewerSource> viewer,
                       CatalogTableScope scope);
    ~CatalogColumnsBloc() override;
    void close() override;

private:
    QCoro::Task<> _onLoadSettings(Emit emit);
    QCoro::Task<> _onUpdateOptions(std::vector<TableSettingOption> options, std::optional<bool> showByShops, Emit emit);

    std::shared_ptr<CatalogRepository> _repository;
    std::shared_ptr<CatalogViewerSource> _viewer;
    Subscription _viewerHeard;
    CatalogTableScope _scope;
    int _optionEdits = 0;  // the user's column choices so far
    SerialQueue _saves;  // the choices are written in the order they were made
};

}  // namespace marvo
