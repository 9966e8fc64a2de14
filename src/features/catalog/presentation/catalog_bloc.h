#pragma once

#include <QString>

#include <memory>
#include <variant>
#include <vector>

#include "core/async/timer_source.h"
#include "core/presentation/bloc.h"
#include "features/catalog/domain/catalog_access.h"
#include "features/catalog/domain/catalog_cells.h"
#include "features/catalog/domain/catalog_repository.h"
#include "features/catalog/presentation/catalog_viewer.h"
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

// The grid's part of the catalogue: the page of products asked for and read, its tab, the figures,
// the filter panel and the statistics panel.
struct CatalogState {
    std::vector<CatalogProductEntity> products;
    // The tab labels' figures and the statistics, read apart from the page (its `count` comes
    // with the page); shown while `statisticsStatus` is success, as loading before.
    CatalogStatistics statistics;
    RequestStatus productsStatus = RequestStatus::inProgress;
    RequestStatus statisticsStatus = RequestStatus::initial;
    CatalogSearchFilter filter;  // what is asked (the page shown follows once it is read)
    ProductQuantityTab productsTab = ProductQuantityTab::all;  // the tab the products shown were read for
    int currentTab = 0;
    bool showStats = false;
    bool filterOpen = false;  // the filter panel is shown under the search
    CatalogFilterChoices filterChoices;  // what the panel offers, read as it opens
    bool allowNegativeBalance = false;
    CatalogViewer viewer;  // who looks: what they may see and do here, the shops they work in
    bool isScalesIntegrationInstalled = false;  // the label-scales tab exists
    int scalesTabChoices = 0;  // times the label-scales tab was chosen: each choice checks the scale's data
    bool operator==(const CatalogState&) const = default;

    // The index of the label-scales tab (it exists only while the integration is on).
    [[nodiscard]] int scalesTab() const { return allowNegativeBalance ? 6 : 5; }
    [[nodiscard]] bool onScalesTab() const { return isScalesIntegrationInstalled && currentTab == scalesTab(); }
    // Whose stock and prices the grid adds up, for the tab of the products shown.
    [[nodiscard]] CatalogCounting counting() const { return viewer.counting(productsTab); }
    // The statistics only for a user allowed them, and only while asked for.
    [[nodiscard]] bool statisticsShown() const { return showStats && viewer.access.statistics; }
};

// Things the page does once.
struct CatalogLoadFailed {};
struct ShowProductDetails {
    CatalogProductDetails details;
    bool supplyPrices = false;  // the supply prices and the markup over them may be shown
    bool mayEdit = false;       // a refused card may be corrected
};
using CatalogEffect = std::variant<CatalogLoadFailed, ShowProductDetails>;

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
struct OpenProductDetails {
    QString productId;
};
// Whether the scales integration is on: its tab comes, or goes.
struct CheckScalesIntegration {};

// How the grid starts: the first filter, whether the company sells below zero (the negative tab),
// and whether the till offers label scales at all (without them no scales tab is ever shown).
struct CatalogGridStart {
    CatalogSearchFilter filter;
    bool allowNegativeBalance = false;
    bool labelScales = false;
};

// The catalogue grid's controller: one page of products, asked for through a 300 ms quiet time
// (a burst of keystrokes or clicks costs one read, and only the newest read is shown), with its
// figures read beside it only when the search or the filter's narrowing changed (another page, tab
// or sort reads none); changes of products in the database read the page and the figures again
// once they have been quiet for 800 ms. It follows who looks (`viewer`) and, with label scales,
// the scales integration, whose tab comes and goes with it.
class CatalogBloc : public Bloc<CatalogState, CatalogEffect> {
public:
    static constexpr std::chrono::milliseconds queryQuiet{300};
    static constexpr std::chrono::milliseconds changesQuiet{800};

    CatalogBloc(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<CatalogViewerSource> viewer,
                CatalogGridStart start, TimerSource& timers = TimerSource::instance());
    ~CatalogBloc() override;
    void close() override;

private:
    void _registerQueries();
    void _registerFilterChanges();
    void _registerPanels();
    void _watchScales();
    QCoro::Task<> _onCheckIntegration(Emit emit);
    QCoro::Task<> _onQuery(QueryCatalogProducts e, Emit emit);
    QCoro::Task<> _onStatistics(QueryCatalogStatistics e, Emit emit);
    // Asks for the figures of `filter` unless those shown (or being read) are its own and current.
    void _askFiguresFor(const CatalogSearchFilter& filter);
    QCoro::Task<> _onDetails(OpenProductDetails e, Emit emit);
    QCoro::Task<> _onOpenFilter(Emit emit);
    void _ask(CatalogSearchFilter filter);

    std::shared_ptr<CatalogRepository> _repository;
    std::shared_ptr<CatalogViewerSource> _viewer;
    Subscription _viewerHeard;
    TimerSource& _changeTimers;
    Stream<bool> _changes;
    Subscription _changesSubscription;
    std::unique_ptr<Timer> _changesTimer;
    bool _labelScales = false;
    Stream<bool> _integrations;
    Subscription _integrationsSubscription;
    std::unique_ptr<Timer> _integrationsTimer;
    int _requests = 0;  // a read started before the newest request is not shown
    // The search and narrowing the figures shown or being read are of; whether the store changed
    // since they were asked.
    std::optional<CatalogSearchFilter> _figuresOf;
    bool _figuresStale = false;
};

}  // namespace marvo
