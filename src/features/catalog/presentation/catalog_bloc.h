#pragma once

#include <QString>

#include <memory>
#include <variant>
#include <vector>

#include "core/async/serial_queue.h"
#include "core/async/timer_source.h"
#include "core/presentation/bloc.h"
#include "features/catalog/domain/catalog_access.h"
#include "features/catalog/domain/catalog_cells.h"
#include "features/catalog/domain/catalog_repository.h"
#include "features/scales/public/presentation/label_scale_upload.h"
#include "shared/data/xlsx/xlsx_workbook.h"
#include "shared/domain/request_status.h"

namespace marvo {

// The stock tab shown at an index: the quantity tabs (the negative one only when the company sells
// below zero), then the label-scales tab while the scales integration is on.
struct CatalogTabChoice {
    ProductQuantityTab tab = ProductQuantityTab::all;
    bool scalable = false;
    bool operator==(const CatalogTabChoice&) const = default;
};
[[nodiscard]] std::vector<CatalogTabChoice> catalogTabs(bool allowNegativeBalance, bool scales);

struct CatalogState {
    std::vector<CatalogProductEntity> products;
    // The tab labels' figures and the statistics, read apart from the page (its `count` comes
    // with the page); shown while `statisticsStatus` is success, as loading before.
    CatalogStatistics statistics;
    RequestStatus productsStatus = RequestStatus::inProgress;
    RequestStatus statisticsStatus = RequestStatus::initial;
    RequestStatus exportStatus = RequestStatus::initial;
    double exportProgress = 0;  // the share of the sheet's rows built, 0 to 1
    CatalogSearchFilter filter;  // what is asked (the page shown follows once it is read)
    ProductQuantityTab productsTab = ProductQuantityTab::all;  // the tab the products shown were read for
    int currentTab = 0;
    bool showStats = false;
    bool filterOpen = false;  // the filter panel is shown under the search
    CatalogFilterChoices filterChoices;  // what the panel offers, read as it opens
    bool allowNegativeBalance = false;
    std::vector<TableSettingOption> tableOptions = defaultTableOptions();
    CatalogCurrency currency;  // the second currency's rate and the codes shown with amounts
    bool showByShops = false;  // the per-shop columns are shown
    std::vector<CatalogShop> shops;  // the company's shops, one per-shop column option each
    CatalogAccess access;  // what the signed-in user may see and do here
    std::vector<QString> userShopIds;  // the shops the signed-in user works in
    // The label scales: the integration is on, the weighed products at the last check, whether they
    // differ from the last upload, and whether the user closed the banner that says so.
    bool isScalesIntegrationInstalled = false;
    int scalableCount = 0;
    bool scalesDataChanged = false;
    bool scalesBannerDismissed = false;
    bool operator==(const CatalogState&) const = default;

    // The index of the label-scales tab (it exists only while the integration is on).
    [[nodiscard]] int scalesTab() const { return allowNegativeBalance ? 6 : 5; }
    [[nodiscard]] bool onScalesTab() const { return isScalesIntegrationInstalled && currentTab == scalesTab(); }
    [[nodiscard]] bool scalesUploadShown() const { return isScalesIntegrationInstalled && scalableCount > 0; }
    // The scales tab's badge: the weighed products differ from the last upload (dismissed or not).
    [[nodiscard]] bool scalesChangeMarked() const { return scalesUploadShown() && scalesDataChanged; }
    [[nodiscard]] bool scalesBannerShown() const { return onScalesTab() && scalesChangeMarked() && !scalesBannerDismissed; }

    // The shops whose stock and prices the user may see by shop: every shop of the company with
    // "product-list", else those the user works in (none until the permissions are read).
    [[nodiscard]] std::optional<std::vector<QString>> shopIdsByRight() const;
    [[nodiscard]] std::vector<CatalogShop> shopsByRight() const;
    // The chosen columns less what the user may not see.
    [[nodiscard]] std::vector<CatalogColumn> columns() const {
        return shownColumns(tableOptions, access, showByShops, shopIdsByRight());
    }
    // The grid's: the chosen ones, then the PLU on the label-scales tab.
    [[nodiscard]] std::vector<CatalogColumn> gridColumns() const;
    // The sheet's: the chosen ones but the picture.
    [[nodiscard]] std::vector<CatalogColumn> sheetColumns() const;
    // Whose stock and prices the grid and the sheet add up, for the tab of the products shown.
    [[nodiscard]] CatalogCounting counting() const;
    // The statistics only for a user allowed them, and only while asked for.
    [[nodiscard]] bool statisticsShown() const { return showStats && access.statistics; }
};

// Things the page does once.
struct CatalogLoadFailed {};
struct CatalogExportSaved {
    QString path;
};
struct CatalogExportFailed {
    QString reasonKey = QStringLiteral("CATALOG_EXPORT_FAILED");  // what the user is told
    bool operator==(const CatalogExportFailed&) const = default;
};
struct ShowProductDetails {
    CatalogProductDetails details;
    bool supplyPrices = false;  // the supply prices and the markup over them may be shown
    bool mayEdit = false;       // a refused card may be corrected
    CatalogCurrency currency;   // the codes the grid shows its amounts with
};
struct ShowTableSettings {
    std::vector<TableSettingOption> options;
    bool showByShops = false;
    std::vector<CatalogShop> shops;  // those the user may see: another shop's columns are not offered
    CatalogCurrency currency;
};
struct CatalogSettingsSaveFailed {};
// More weighed products than the scale was last given: the user is told once per new count.
struct ScalesProductsAdded {};
// The label-scale upload over the catalogue's weighed products.
struct ShowScalesUpload {
    ScalableProductLoader products;
};
using CatalogEffect = std::variant<CatalogLoadFailed, CatalogExportSaved, CatalogExportFailed, ShowProductDetails,
                                   ShowTableSettings, CatalogSettingsSaveFailed, ScalesProductsAdded, ShowScalesUpload>;

// Whose column choice the catalogue shows and stores.
struct CatalogTableScope {
    QString companyId;
    QString shopId;
};

// Events.
struct GetCatalogProducts {
    CatalogSearchFilter filter;
};
// The read of the newest request, once requests have been quiet (`request` numbers them).
struct QueryCatalogProducts {
    CatalogSearchFilter filter;
    int request = 0;
};
// The figures of what the search and the filter's narrowing find (the tab, page and sort do not
// change them). `refresh`: the store changed under figures already shown, which stay until the new
// ones come.
struct QueryCatalogStatistics {
    CatalogSearchFilter filter;
    bool refresh = false;
};
struct ChangeCatalogTab {
    int tab = 0;
};
struct SearchCatalog {
    QString query;
};
struct ChangeCatalogPage {
    int page = 1;
};
struct ChangeCatalogLimit {
    int limit = 10;
};
struct SortCatalog {
    CatalogSortColumn column = CatalogSortColumn::none;
};
// The filter panel's narrowing applied (its shops, price ranges, brands, categories, suppliers,
// SKUs, units, free price and delivery states):
// the panel closes and the first page is read again; search, tab, page size and sort stay.
struct ApplyCatalogFilter {
    CatalogSearchFilter filter;
};
// The filter button: the panel opens with its choices read afresh, or closes.
struct OpenCatalogFilter {};
struct OpenCatalogStats {};
// The signed-in user's permissions, now and after each change.
struct SetCatalogPermissions {
    PermissionsBySlug permissions;
};
// The shops the signed-in user works in, now and after each change.
struct SetCatalogUserShops {
    std::vector<QString> shopIds;
};
struct SetAllowNegativeBalance {
    bool allow = false;
};
// Every match in the grid's columns, written to `path` (the user chose it): read, built in parts
// with the progress shown, encoded off the user-interface thread, then written.
struct DownloadCatalogTable {
    QString path;
};
// Stops the export running: nothing is written.
struct CancelCatalogExport {};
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
struct OpenProductDetails {
    QString productId;
};
// Whether the scales integration is on (and the weighed products, when it just came on).
struct CheckScalesIntegration {};
// Whether the weighed products differ from what the label scale was last given.
struct CheckScalesDataChanged {};
struct DismissScalesBanner {};
struct OpenScalesUpload {};

// The catalogue screen's controller: one page of products, asked for through a 300 ms quiet time
// (a burst of keystrokes or clicks costs one read, and only the newest read is shown), with its
// figures read beside it only when the search or the filter's narrowing changed (another page, tab
// or sort reads none); changes of products in the database read the page and the figures again
// once they have been quiet for 800 ms, and (with the scales integration on) check the weighed
// products against the label scale's last upload then too.
class CatalogBloc : public Bloc<CatalogState, CatalogEffect> {
public:
    static constexpr std::chrono::milliseconds queryQuiet{300};
    static constexpr std::chrono::milliseconds changesQuiet{800};
    static constexpr std::size_t exportPart = 500;  // products read and written a page at a time

    // `scales` holds the last label-scale upload; without it the catalogue offers no label scales.
    CatalogBloc(std::shared_ptr<CatalogRepository> repository, CatalogSearchFilter initial,
                CatalogTableScope scope = {}, TimerSource& timers = TimerSource::instance(),
                std::shared_ptr<ShtrihScalesRepository> scales = {});
    ~CatalogBloc() override;
    void close() override;

private:
    void _registerQueries();
    void _registerFilterChanges();
    void _registerTogglesAndExport();
    void _registerColumns();
    void _registerScales();
    void _watchScales();
    QCoro::Task<> _onCheckIntegration(Emit emit);
    QCoro::Task<> _onCheckScalesData(Emit emit);
    QCoro::Task<> _onLoadSettings(Emit emit);
    QCoro::Task<> _onUpdateOptions(std::vector<TableSettingOption> options, std::optional<bool> showByShops, Emit emit);
    QCoro::Task<> _onQuery(QueryCatalogProducts e, Emit emit);
    QCoro::Task<> _onStatistics(QueryCatalogStatistics e, Emit emit);
    // Asks for the figures of `filter` unless those shown (or being read) are its own and current.
    void _askFiguresFor(const CatalogSearchFilter& filter);
    QCoro::Task<> _onDownload(QString path, Emit emit);
    // Whether the export numbered `run` is still the one asked for (not cancelled).
    [[nodiscard]] bool _exporting(int run) const { return run == _exports; }
    QCoro::Task<> _onDetails(OpenProductDetails e, Emit emit);
    QCoro::Task<> _onOpenFilter(Emit emit);
    void _ask(CatalogSearchFilter filter);

    std::shared_ptr<CatalogRepository> _repository;
    TimerSource& _changeTimers;
    Stream<bool> _changes;
    Subscription _changesSubscription;
    Stream<PermissionsBySlug> _permissions;
    Subscription _permissionsSubscription;
    Stream<std::vector<QString>> _userShops;
    Subscription _userShopsSubscription;
    std::unique_ptr<Timer> _changesTimer;
    std::shared_ptr<ShtrihScalesRepository> _scales;
    Stream<bool> _integrations;
    Subscription _integrationsSubscription;
    std::unique_ptr<Timer> _integrationsTimer;
    std::optional<int> _lastScalableCount;  // the weighed products at the previous check
    int _requests = 0;  // a read started before the newest request is not shown
    // The search and narrowing the figures shown or being read are of; whether the store changed
    // since they were asked.
    std::optional<CatalogSearchFilter> _figuresOf;
    bool _figuresStale = false;
    int _exports = 0;   // bumped by each export and each cancel
    int _optionEdits = 0;  // the user's column choices so far
    CatalogTableScope _scope;
    SerialQueue _saves;  // the choices are written in the order they were made
};


}  // namespace marvo
