#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "core/local_source/shop_clock.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/catalog/presentation/catalog_controllers.h"
#include "shared/presentation/dialogs/export_progress.h"
#include "shared/domain/outbound_status.h"
#include "shared/presentation/dialogs/save_excel_dialog.h"

class QLabel;
class QTableView;

namespace marvo {

class CatalogFilterPanel;
class CatalogPagesSection;
class CatalogTableModel;
class CatalogTabsSection;
class CustomButton;
class PageSearchBar;
namespace layout {
class NamedStack;
}

// A formatted number as the language writes it: its decimal separator ("12,5" in Russian), the
// grouping blanks kept.
[[nodiscard]] QString catalogNumberText(QString formatted);
// A figure of a tab's label in short form, in the language's words and separator ("198,9 тыс.").
[[nodiscard]] QString catalogShortFigure(double value);

// Opens the correction of a refused card over `context`; returns when the cashier is done (the grid
// follows the stored products by itself).
using ProductCorrectionOpener = std::function<QCoro::Task<>(QWidget* context, QString productId)>;

// Opens the price-tag printing of one product over `context` for the till's shop; returns when the
// dialog is done.
using PriceTagOpener = std::function<QCoro::Task<>(QWidget* context, CatalogProductEntity product, QString shopId)>;

// The catalogue: stock tabs with their figures, search with its filter panel, the page of products
// in a grid sorted by its headers, the pages below, statistics on request and the spreadsheet
// export. It composes the catalogue's controllers (the grid, its columns, the export, the label
// scales): it draws their states together and turns their effects into notices and dialogs.
class CatalogPage final : public Page<CatalogBloc> {
public:
    // `chooseFile` asks where the export goes (the system dialog unless a test answers); the
    // export's file name carries the time on `shopClock`.
    CatalogPage(CatalogControllers controllers, SaveFileChooser chooseFile, ShopClock shopClock = ShopClock(),
                QWidget* parent = nullptr);

    // The details of a refused card offer its correction through `open`; none without it.
    void setProductCorrection(ProductCorrectionOpener open) { _correct = std::move(open); }
    // The details offer price tags through `open`; none without it.
    void setPriceTagPrinting(PriceTagOpener open) { _printTags = std::move(open); }
    // Where the details read the delivery state of a card made here (the session's reader unless
    // a test gives one).
    // The grid's names follow it too.
    void setOutboundStatuses(std::shared_ptr<OutboundStatusSnapshots> statuses);
    // The label scales the upload sheet talks to; without them the page opens no upload.
    void setLabelScales(ShtrihScalesRepositoryFactory scales) { _scales = std::move(scales); }

    [[nodiscard]] const CatalogControllers& controllers() const { return _controllers; }
    [[nodiscard]] QTableView* table() const { return _table; }
    [[nodiscard]] CatalogTableModel* model() const { return _model; }
    // The export's progress while one runs (none otherwise).
    [[nodiscard]] ExportProgress* exportProgress() const { return _exportProgress.shown(); }

protected:
    void render(const CatalogState& state) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onEffect(const CatalogEffect& effect) override;

private:
    QWidget* buildHeader();
    QWidget* buildStatistics();
    QWidget* buildTable();
    // Hears the effects of the controllers beside the grid's, each handled on the next turn of the
    // event loop as the grid's are, and only while the page lives.
    void hearControllers();
    void onColumnsEffect(const CatalogColumnsEffect& effect);
    void onExportEffect(const CatalogExportEffect& effect);
    void onScalesEffect(const CatalogScalesEffect& effect);
    void fitNameColumn();
    void renderStatistics(const CatalogState& state);
    void renderFilter(const CatalogState& state);
    QCoro::Task<> startExport();
    QCoro::Task<> showDetails(ShowProductDetails shown);
    QCoro::Task<> chooseColumns(ShowTableSettings settings);
    QCoro::Task<> uploadToScales(ScalableProductLoader products);
    QCoro::Task<> showBarcodes(CatalogProductEntity product);

    CatalogControllers _controllers;
    std::vector<Subscription> _heard;  // the other controllers' states and effects
    SaveFileChooser _chooseFile;
    ProductCorrectionOpener _correct;
    PriceTagOpener _printTags;
    std::shared_ptr<OutboundStatusSnapshots> _statuses;
    std::optional<Stream<OutboundStatusSnapshot>> _statusStream;  // kept beside its subscription
    Subscription _statusesSubscription;
    ShtrihScalesRepositoryFactory _scales;
    ShopClock _shopClock;
    TaskScope _tasks;
    ExportProgressDialog _exportProgress;
    PageSearchBar* _search = nullptr;
    QWidget* _filterHolder = nullptr;
    CatalogFilterPanel* _filter = nullptr;
    CatalogTabsSection* _tabs = nullptr;
    QWidget* _scalesUpload = nullptr;
    QWidget* _scalesBanner = nullptr;
    layout::NamedStack* _access = nullptr;
    CustomButton* _statsButton = nullptr;
    QWidget* _statistics = nullptr;
    QWidget* _statSupplyBox = nullptr;
    QLabel* _statProducts = nullptr;
    QLabel* _statUnits = nullptr;
    QLabel* _statSupply = nullptr;
    QLabel* _statRetail = nullptr;
    QLabel* _statSupplyCode = nullptr;
    QLabel* _statRetailCode = nullptr;
    CustomButton* _export = nullptr;
    CatalogTableModel* _model = nullptr;
    QTableView* _table = nullptr;
    layout::NamedStack* _views = nullptr;
    CatalogPagesSection* _pages = nullptr;
};

}  // namespace marvo
