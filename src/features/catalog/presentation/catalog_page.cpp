/*
 * Builds the product grid page, redraws it from controller states and runs its dialogs as
 * coroutines. Presses in the tabs, search, headers and pages become events for the grid, columns,
 * export or scales controller, and what the page shows changes when render() reads the new states.
 * A change in any of the four states leads to the same render(), which draws from all of them.
 * One-time effects take another path: a handler shows a flash bar or starts a coroutine in the
 * page's task scope. The widgets must be built before start(), since render() uses them unchecked.
 */
#include "features/catalog/presentation/catalog_page.h"

#include <QDialog>
#include <QSignalBlocker>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

#include "core/async/attempt.h"
#include "core/database_sqlite/models/purchase_price_currency.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/catalog/presentation/catalog_cell_delegate.h"
#include "features/catalog/presentation/catalog_filter_panel.h"
#include "features/catalog/presentation/catalog_sections.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "features/catalog/presentation/product_barcodes_sheet.h"
#include "features/catalog/presentation/product_details_sheet.h"
#include "features/catalog/presentation/scales_changed_banner.h"
#include "features/catalog/presentation/table_settings_dialog.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/widgets/image_preview.h"
#include "shared/presentation/widgets/outbound_status_views.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

using layout::stretch;

namespace {

// The figures are shown once they are read for the search shown.
bool figuresShown(const CatalogState& state) { return state.statisticsStatus == RequestStatus::success; }

}  // namespace

// Works on text that is already formatted, so rounding and grouping are settled before it is
// called. With a comma as the separator, "198.9 тыс." becomes "198,9 тыс.": the first point has a
// digit on both sides, the last one has none after it.
QString catalogNumberText(QString formatted) {
    // Only a point between digits is the number's: "тыс." keeps its own.
    static const QRegularExpression point(QStringLiteral("(\\d)\\.(\\d)"));
    const QString separator = QLocale(Localization::locale()).decimalPoint();
    // A language that writes a point needs no replacement, so the text goes back as it came.
    if (separator == QStringLiteral(".")) return formatted;
    // The two captured digits are put back around the new separator; without \1 and \2 the
    // replacement would swallow them.
    return formatted.replace(point, QStringLiteral("\\1") + separator + QStringLiteral("\\2"));
}

QString catalogShortFigure(double value) { return catalogNumberText(FormatNumber::formatShortPrice(value)); }

namespace {

// The labels of the tabs `catalogTabs` lists, each with its figure in short form ("198,9 тыс.",
// so that the row of tabs keeps to the page's width), or its name alone while the figures load.
QStringList tabLabelsOf(const CatalogState& state) {
    const CatalogStatistics& s = state.statistics;
    const bool figures = figuresShown(state);
    // The two-argument arg() fills both places in one pass, so a percent sign in a translated name
    // is not taken for a place of the figure.
    const auto tabLabel = [figures](const char* key, double figure) {
        if (!figures) return l10n(key);
        return QStringLiteral("%1 (%2)").arg(l10n(key), catalogShortFigure(figure));
    };
    QStringList labels;
    // The labels follow the order of catalogTabs, one for each entry, so a label's position is
    // also the position of its tab. A new kind of tab needs its label here too, or the labels
    // after it move one place to the left.
    for (const auto& tab : catalogTabs(state.allowNegativeBalance, state.isScalesIntegrationInstalled)) {
        // The scales tab is told by its flag and not by its quantity kind, so it is dealt with
        // before the switch; going on into the switch could add a second label for the same tab.
        if (tab.scalable) {
            labels << tabLabel("SCALES_TAB", double(s.scalableProductsCount));
            continue;
        }
        switch (tab.tab) {
            case ProductQuantityTab::all: labels << tabLabel("CATALOG_TAB_ALL", s.allQuantity); break;
            case ProductQuantityTab::active: labels << tabLabel("CATALOG_TAB_ACTIVE", s.activeQuantity); break;
            case ProductQuantityTab::noneActive: labels << tabLabel("CATALOG_TAB_INACTIVE", s.inactiveQuantity); break;
            case ProductQuantityTab::smallReminded:
                labels << tabLabel("CATALOG_TAB_LOW_STOCK", double(s.smallLeftProductsCount));
                break;
            case ProductQuantityTab::zero: labels << tabLabel("CATALOG_TAB_ZERO_STOCK", double(s.zeroLeftProductsCount)); break;
            case ProductQuantityTab::negative: labels << tabLabel("CATALOG_TAB_NEGATIVE_STOCK", s.negativeQuantity); break;
        }
    }
    return labels;
}

// A figure under its title; an amount with its currency's code beside it.
QLabel* figure(QWidget* into, const char* key, QLabel*& value, QLabel** unit = nullptr) {
    // `value` is a reference to the caller's pointer: the page keeps the label through it, and
    // renderStatistics() later writes the number there. The label starts empty because no figure
    // is known while the page is built.
    value = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    value->setObjectName(QStringLiteral("catalogFigure_%1").arg(QString::fromLatin1(key)));
    auto* label = styledText(l10n(key), TextStyle::bodySmall, Tone::hint);
    QWidget* shown = value;
    // Only amounts pass `unit`; plain counts leave it null and get the bare number. The stretch at
    // the end of the row keeps the currency code next to the number instead of letting it drift to
    // the right edge.
    if (unit) {
        *unit = styledText(QString(), TextStyle::body, Tone::hint);
        (*unit)->setObjectName(QStringLiteral("catalogFigureUnit_%1").arg(QString::fromLatin1(key)));
        shown = layout::Row{value, layout::Cell{*unit, 0, Qt::AlignBottom}, stretch}.spacing(Space::xs).widget();
    }
    layout::Column{label, shown}.spacing(Space::xxs).attachTo(into);
    return value;
}

}  // namespace

// The base class takes controllers.grid before the members are initialised, so the pointer is read
// before the whole set is moved into _controllers. From then on the parameter must not be used,
// and the body goes through the member.
CatalogPage::CatalogPage(CatalogControllers controllers, SaveFileChooser chooseFile, ShopClock shopClock, QWidget* parent)
    : Page(controllers.grid, parent),
      _controllers(std::move(controllers)),
      _chooseFile(std::move(chooseFile)),
      _shopClock(std::move(shopClock)),
      _exportProgress(this, _tasks, l10n("EXPORT_PREPARING_FILE"), [this] { _controllers.exports->add(CancelCatalogExport{}); }) {
    setObjectName(QStringLiteral("catalogPage"));
    if (!_chooseFile) _chooseFile = systemSaveFileChooser(this);
    // The build methods also fill members used further down: buildHeader() makes _search, which
    // the content column places, and buildTable() makes _model, which setOutboundStatuses() writes
    // to. They have to run before those uses.
    QWidget* header = buildHeader();
    QWidget* statistics = buildStatistics();
    QWidget* table = buildTable();
    _tabs = new CatalogTabsSection([this](int tab) { controller().add(ChangeCatalogTab{tab}); });
    _pages = new CatalogPagesSection([this](int limit) { controller().add(ChangeCatalogLimit{limit}); },
                                     [this](int page) { controller().add(ChangeCatalogPage{page}); });
    _scalesBanner = new ScalesChangedBanner([this] { _controllers.scales->add(OpenScalesUpload{}); },
                                            [this] { _controllers.scales->add(DismissScalesBanner{}); });
    _scalesBanner->hide();
    QWidget* content = layout::Column{
        header,
        _search,
        _filterHolder = layout::Column{}.spacing(Space::none).widget(),
        _tabs,
        statistics,
        layout::Cell{table, 1},
        _scalesBanner,
        _pages,
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .widget();
    auto* denied = styledText(l10n("CATALOG_NO_ACCESS"), TextStyle::body, Tone::hint);
    denied->setObjectName(QStringLiteral("catalogNoAccess"));
    denied->setAlignment(Qt::AlignCenter);
    // The three names are the ones render() passes to showPage(), chosen from the user's access; a
    // name changed here must be changed there as well.
    _access = layout::stack({{QStringLiteral("content"), content},
                             {QStringLiteral("waiting"), new AppLoadingIndicator(40, QColor::fromRgba(AppColors::primary))},
                             {QStringLiteral("denied"), denied}});
    layout::Column{_access}.margins(Space::none).spacing(Space::none).attachTo(this);
    _filterHolder->hide();
    // Gives the page a default source of delivery states. A later call of the same method replaces
    // it, and needs the model to exist just as this one does.
    setOutboundStatuses(OutboundStatusBuilder::defaultReader());
    // Listening begins before start(), so a state or an effect that the starting page brings about
    // in the other controllers finds its listener in place.
    hearControllers();
    start();
}

void CatalogPage::hearControllers() {
    // Wraps a handler so that it runs on the next turn of the event loop. The effect is captured
    // by value because the reference given to the listener need not outlive the call. With the
    // page as the timer's context, Qt drops the pending call if the page is destroyed first.
    const auto later = [this](auto handle) {
        return [this, handle](const auto& effect) {
            QTimer::singleShot(0, this, [this, handle, effect] { (this->*handle)(effect); });
        };
    };
    // The states themselves are not used here: a change only asks for a redraw, and render() reads
    // the current state of each controller. Several changes before one redraw therefore lose
    // nothing but the steps between them.
    _heard.push_back(_controllers.columns->stream().listen([this](const CatalogColumnsState&) { scheduleRender(); }));
    _heard.push_back(_controllers.exports->stream().listen([this](const CatalogExportState&) { scheduleRender(); }));
    _heard.push_back(_controllers.scales->stream().listen([this](const CatalogScalesState&) { scheduleRender(); }));
    _heard.push_back(_controllers.columns->listenEffects(later(&CatalogPage::onColumnsEffect)));
    _heard.push_back(_controllers.exports->listenEffects(later(&CatalogPage::onExportEffect)));
    _heard.push_back(_controllers.scales->listenEffects(later(&CatalogPage::onScalesEffect)));
}

// Can be called again at any time after construction to change the source. The old subscription is
// cancelled before its stream is dropped, so no snapshot of the former source reaches the model
// after the new one is set. A null source clears the states shown and leaves the page with no
// subscription.
void CatalogPage::setOutboundStatuses(std::shared_ptr<OutboundStatusSnapshots> statuses) {
    _statuses = std::move(statuses);
    _statusesSubscription.cancel();
    _statusStream.reset();
    if (!_statuses) {
        _model->setStatuses({});
        return;
    }
    // The current snapshot is set at once, so the grid need not wait for the next change; the
    // subscription then brings the later ones.
    _model->setStatuses(_statuses->current());
    _statusStream = _statuses->snapshots();
    _statusesSubscription = _statusStream->listen([this](const OutboundStatusSnapshot& snapshot) { _model->setStatuses(snapshot); });
}

// Returns only the row of title and buttons. The search bar is made here too, but the constructor
// places it in a row of its own below. The upload button starts hidden, and render() shows it when
// the scales state asks for it.
QWidget* CatalogPage::buildHeader() {
    auto* title = styledText(l10n("MENU_CATALOG"), TextStyle::pageTitle, Tone::strong);
    _statsButton = button(l10n("CATALOG_SHOW_STATS"), ButtonKind::secondary, [this] { controller().add(OpenCatalogStats{}); });
    _statsButton->setObjectName(QStringLiteral("catalogStatsButton"));
    auto* columns = button(l10n("CATALOG_TABLE_SETTINGS_TITLE"), ButtonKind::secondary,
                           [this] { _controllers.columns->add(OpenTableSettings{}); });
    columns->setObjectName(QStringLiteral("catalogColumnsButton"));
    // The export state is checked at the press as well, because the button is disabled only when
    // render() next runs. startExport() first asks for the place, so the export state is not
    // touched until a file has been chosen.
    _export = button(l10n("CATALOG_DOWNLOAD"), ButtonKind::primary, [this] {
        if (_controllers.exports->state().exportStatus != RequestStatus::inProgress)
            _tasks.start(startExport(), QStringLiteral("CatalogPage: export"));
    });
    _export->setObjectName(QStringLiteral("catalogExportButton"));
    _scalesUpload = scalesUploadButton([this] { _controllers.scales->add(OpenScalesUpload{}); });
    _scalesUpload->hide();
    PageSearchBar::Params search;
    search.hintText = l10n("CATALOG_SEARCH_HINT");
    // The text is passed on at each change, with no delay on this side.
    search.onChanged = [this](const QString& text) { controller().add(SearchCatalog{text}); };
    search.onFilterTap = [this] { controller().add(OpenCatalogFilter{}); };
    _search = new PageSearchBar(std::move(search));
    _search->setObjectName(QStringLiteral("catalogSearch"));
    return layout::Row{title, stretch, _scalesUpload, columns, _statsButton, _export}.spacing(Space::m).widget();
}

QWidget* CatalogPage::buildStatistics() {
    _statistics = new QWidget;
    _statistics->setObjectName(QStringLiteral("catalogStatistics"));
    _statistics->setAttribute(Qt::WA_StyledBackground);
    setSurface(_statistics, Surface::panel);
    auto* products = new QWidget;
    auto* units = new QWidget;
    // The supply box is kept as a member because renderStatistics() hides it whole, title
    // included, from users who may not see purchase prices. The other three boxes are left alone
    // after this.
    auto* supply = _statSupplyBox = new QWidget;
    auto* retail = new QWidget;
    figure(products, "CATALOG_STATS_NAMES", _statProducts);
    figure(units, "CATALOG_STATS_UNITS", _statUnits);
    figure(supply, "CATALOG_STATS_SUPPLY_SUM", _statSupply, &_statSupplyCode);
    figure(retail, "CATALOG_STATS_RETAIL_SUM", _statRetail, &_statRetailCode);
    layout::Row{products, units, supply, retail, stretch}.margins(Space::l).spacing(Space::xxl).attachTo(_statistics);
    _statistics->hide();
    return _statistics;
}

// Makes the model, the grid and the views that can stand in its place, and connects the grid's
// signals. The model starts with neither columns nor rows set here; render() supplies both. What
// is returned is the stack, not the table itself.
QWidget* CatalogPage::buildTable() {
    _model = new CatalogTableModel(this);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("catalogTable"));
    _table->setModel(_model);
    auto* cells = new CatalogCellDelegate(_table);
    _table->setItemDelegate(cells);
    // The delegate reports which cell was pressed and the page decides what follows: a product
    // without a picture address is passed over, so no empty preview opens.
    connect(cells, &CatalogCellDelegate::picturePressed, this, [this](const QModelIndex& index) {
        const QString url = index.data(CatalogTableModel::imageUrlRole).toString();
        if (!url.isEmpty()) _tasks.start(showProductImagePreview(this, {url}), QStringLiteral("CatalogPage: picture"));
    });
    connect(cells, &CatalogCellDelegate::additionalBarcodesPressed, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < _model->rowCount())
            _tasks.start(showBarcodes(_model->at(index.row())), QStringLiteral("CatalogPage: barcodes"));
    });
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setWordWrap(false);
    // Texts are not cut with an ellipsis; the columns are sized to their contents instead, and
    // fitNameColumn() keeps the name column at least as wide as its names.
    _table->setTextElideMode(Qt::ElideNone);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(AppStyle::minTouchTarget);
    _table->horizontalHeader()->setMinimumHeight(
        std::max(AppStyle::minTouchTarget, _table->horizontalHeader()->minimumSizeHint().height()));
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The name column follows the grid's width and the rows shown.
    _table->viewport()->installEventFilter(this);
    // A model reset can bring longer or shorter names, so the width is worked out again even if
    // the viewport keeps its size.
    connect(_model, &QAbstractItemModel::modelReset, this, [this] { fitNameColumn(); });
    // The header's click and arrow are set up by hand, without the view's own sorting. A click
    // sends SortCatalog, and render() moves the arrow to match the filter in the state, so the
    // arrow follows the order asked for and does not bring it about.
    _table->horizontalHeader()->setSortIndicatorShown(true);
    _table->horizontalHeader()->setSectionsClickable(true);
    _table->horizontalHeader()->setSectionsMovable(true);
    // The section is a logical index, which matches the position in the model's columns. The range
    // is checked before indexing, and a column that maps to no sort order ignores the click.
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& columns = _model->columns();
        if (section < 0 || section >= int(columns.size())) return;
        const CatalogSortColumn sort = sortOf(columns[std::size_t(section)]);
        if (sort != CatalogSortColumn::none) controller().add(SortCatalog{sort});
    });
    // A dragged column takes its place in the choice; the grid is drawn again in that order.
    connect(_table->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int logical, int, int newVisual) {
        const auto& columns = _model->columns();
        if (logical < 0 || logical >= int(columns.size())) return;
        _controllers.columns->add(MoveCatalogColumn{columns[std::size_t(logical)], newVisual});
    });
    // Only the product's id is sent. The sheet opens later, when the grid's controller sends
    // ShowProductDetails and onEffect() receives it.
    connect(_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) controller().add(OpenProductDetails{_model->at(index.row()).id});
    });
    connect(_table, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid()) controller().add(OpenProductDetails{_model->at(index.row()).id});
    });
    auto* failed = styledText(l10n("CATALOG_TABLE_LOAD_FAILED"), TextStyle::body, Tone::danger);
    failed->setAlignment(Qt::AlignCenter);
    auto* empty = layout::Column{
        stretch,
        styledText(l10n("CATALOG_PRODUCTS_NOT_FOUND"), TextStyle::sectionTitle, Tone::strong),
        styledText(l10n("CATALOG_PRODUCTS_NOT_FOUND_SUBTITLE"), TextStyle::body, Tone::hint),
        stretch,
    }
                      .spacing(Space::s)
                      .widget();
    for (auto* line : empty->findChildren<QLabel*>()) line->setAlignment(Qt::AlignCenter);
    auto* noScalable = layout::Column{
        stretch,
        styledText(l10n("SCALES_EMPTY_TITLE"), TextStyle::sectionTitle, Tone::strong),
        styledText(l10n("SCALES_EMPTY_SUBTITLE"), TextStyle::body, Tone::hint),
        stretch,
    }
                           .spacing(Space::s)
                           .widget();
    for (auto* line : noScalable->findChildren<QLabel*>()) line->setAlignment(Qt::AlignCenter);
    noScalable->setObjectName(QStringLiteral("catalogScalesEmpty"));
    // These names are the ones render() picks from. The scales tab has an empty view of its own,
    // so that its text can differ from that of a search that found nothing.
    _views = layout::stack({{QStringLiteral("table"), _table},
                            {QStringLiteral("loading"), new AppLoadingIndicator(40, QColor::fromRgba(AppColors::primary))},
                            {QStringLiteral("failed"), failed},
                            {QStringLiteral("empty"), empty},
                            {QStringLiteral("scalesEmpty"), noScalable}});
    return _views;
}

// Draws the whole page anew from the four states. It may run often and for changes that concern
// only one part, so the costly or disruptive steps, new columns and the filter panel, are guarded
// by a comparison with what is already there.
void CatalogPage::render(const CatalogState& state) {
    const CatalogColumnsState& columns = _controllers.columns->state();
    const CatalogExportState& exports = _controllers.exports->state();
    const CatalogScalesState& scales = _controllers.scales->state();
    const CatalogAccess& access = state.viewer.access;
    // Unknown access is tested first: until it is known the page shows the waiting view, so a user
    // who has access does not see the refusal flash by.
    _access->showPage(!access.known     ? QStringLiteral("waiting")
                      : access.catalog ? QStringLiteral("content")
                                       : QStringLiteral("denied"));
    _statsButton->setVisible(access.statistics);
    _export->setVisible(access.excelExport);
    _scalesUpload->setVisible(scales.scalesUploadShown());
    _scalesBanner->setVisible(scales.scalesBannerShown());
    _tabs->present({tabLabelsOf(state), state.currentTab,
                    scales.scalesChangeMarked() ? std::optional<int>(state.scalesTab()) : std::nullopt});
    renderStatistics(state);
    renderFilter(state);
    _model->setContext({columns.currency, state.counting(), access.supplyPrice});
    _model->setShops(columns.shops);
    _model->setProducts(state.products);
    const auto shown = catalogGridColumns(columns, state.onScalesTab());
    // Columns are set only when they differ. Doing it on each render would also put the header
    // sections back and size them again while nothing about them had changed.
    if (shown != _model->columns()) {
        _model->setColumns(shown);
        // A shop's column holds four lines: stock and three prices; a picture its framed box.
        const bool byShops = std::any_of(shown.begin(), shown.end(), [](const CatalogColumn& c) { return perShop(c.type); });
        const bool pictures = std::find(shown.begin(), shown.end(), CatalogColumnType::photo) != shown.end();
        _table->verticalHeader()->setDefaultSectionSize(byShops    ? 4 * AppStyle::minTouchTarget / 2
                                                        : pictures ? CatalogCellDelegate::pictureSide + 16
                                                                   : AppStyle::minTouchTarget);
        QHeaderView* header = _table->horizontalHeader();
        // The moves below would otherwise emit sectionMoved, and the handler in buildTable() would
        // take each for a drag by the user and send MoveCatalogColumn for it.
        const QSignalBlocker quiet(header);
        // Puts the sections back in logical order, since the model's columns already hold the new
        // order. Take A, B, C with C dragged to the front: the model now has C, A, B, while the
        // header still shows section 2 first, which would read B, C, A. The loop restores sections
        // 0, 1, 2 and the grid reads C, A, B.
        for (int i = 0; i < header->count(); ++i) header->moveSection(header->visualIndex(i), i);
        // The mode is set for all sections because the one fitNameColumn() made Interactive may
        // now hold another column; the call after it frees the new name section.
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        fitNameColumn();
    }
    // The loading view is for an empty grid only: while a new page or search is read, the products
    // already there stay in sight. A failure is tested before emptiness, so a failed read is not
    // shown as "nothing found", and it hides older products too.
    const bool firstLoad = state.productsStatus == RequestStatus::inProgress && state.products.empty();
    _views->showPage(firstLoad                                        ? QStringLiteral("loading")
                     : state.productsStatus == RequestStatus::failure ? QStringLiteral("failed")
                     : state.products.empty() && state.onScalesTab()  ? QStringLiteral("scalesEmpty")
                     : state.products.empty()                         ? QStringLiteral("empty")
                                                                      : QStringLiteral("table"));
    // -1 stands for no sorted column, and Qt then draws no arrow. It stays so when the direction
    // is none or the sorted column is not among those shown.
    int sorted = -1;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (state.filter.sort.direction != SortDirection::none && sortOf(shown[i]) == state.filter.sort.column) sorted = int(i);
    _table->horizontalHeader()->setSortIndicator(
        sorted, state.filter.sort.direction == SortDirection::desc ? Qt::DescendingOrder : Qt::AscendingOrder);
    _export->setEnabled(exports.exportStatus != RequestStatus::inProgress);
    _exportProgress.render(exports.exportStatus == RequestStatus::inProgress, exports.exportProgress);
    // A limit below 1 is raised to 1, as it is the divisor on the next line.
    const int limit = std::max(1, state.filter.limit);
    // Rounds up to whole pages: 101 products at 50 a page give (101 + 49) / 50 = 3. With no
    // products 49 / 50 is 0, which is raised to 1, so there is a page to stand on. The page shown
    // is held to this count: page 5 is shown as 3 when only three are left.
    const int pageCount = std::max<int>(1, int((state.statistics.count + limit - 1) / limit));
    _pages->present({limit, std::min(state.filter.page, pageCount), pageCount});
}

// Each column is as wide as its texts; the name column takes the room the others leave, but never
// less than its names need (the grid scrolls sideways then).
void CatalogPage::fitNameColumn() {
    QHeaderView* header = _table->horizontalHeader();
    const auto& columns = _model->columns();
    const auto name = std::find(columns.begin(), columns.end(), CatalogColumnType::name);
    // The user may have left the name column out of the grid; the other columns then keep their
    // own widths and nothing takes up the spare room.
    if (name == columns.end()) return;
    const int section = int(name - columns.begin());
    // Sizes all sections to their contents whatever their mode, so the sum below is not taken from
    // widths left by an earlier fit.
    header->resizeSections(QHeaderView::ResizeToContents);
    int others = 0;
    for (int i = 0; i < header->count(); ++i)
        if (i != section) others += header->sectionSize(i);
    // The cast is there because QTableView makes sizeHintForColumn protected, while its base class
    // has it public. The header's own hint counts too, so a short list of names does not cut the
    // column's title.
    const int needed = std::max(static_cast<QAbstractItemView*>(_table)->sizeHintForColumn(section), header->sectionSizeHint(section));
    // A section in ResizeToContents mode keeps the width Qt works out for it, so the mode is
    // changed before the width is set. In a viewport of 1000 with 700 taken by the others, a name
    // column needing 250 gets 300; one needing 400 gets 400, and the grid, now 1100 wide, scrolls.
    header->setSectionResizeMode(section, QHeaderView::Interactive);
    header->resizeSection(section, std::max(needed, _table->viewport()->width() - others));
}

// The filter sits on the viewport and not on the table, because the viewport's width is the room
// the columns really have. The event is only watched: it goes on to the base class, so the grid
// still handles its own resize.
bool CatalogPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _table->viewport() && event->type() == QEvent::Resize) fitNameColumn();
    return Page::eventFilter(watched, event);
}

void CatalogPage::renderStatistics(const CatalogState& state) {
    _statistics->setVisible(state.statisticsShown());
    // The button's parameters are copied, changed in the text alone and set again, which keeps its
    // kind and its press handler.
    auto toggle = _statsButton->params();
    toggle.text = l10n(state.statisticsShown() ? "CATALOG_HIDE_STATS" : "CATALOG_SHOW_STATS");
    _statsButton->setParams(toggle);
    _statSupplyBox->setVisible(state.viewer.access.supplyPrice);
    const CatalogStatistics& s = state.statistics;
    // A dash for each figure while they load (or could not be read).
    const bool figures = figuresShown(state);
    // Zero is a real figure and is shown as one; the dash depends on the request's status and not
    // on the value.
    const auto shown = [figures](double value) {
        return figures ? catalogNumberText(FormatNumber::formatNumber(value)) : QStringLiteral("-");
    };
    _statProducts->setText(shown(double(s.totalCount)));
    _statUnits->setText(shown(s.totalQuantity));
    _statSupply->setText(shown(s.totalSupplyPrice));
    _statRetail->setText(shown(s.totalRetailPrice));
    // The sale prices' sum is in the retail currency, the purchase prices' in the currency new
    // purchase prices are kept in.
    const CatalogCurrency& currency = _controllers.columns->state().currency;
    _statRetailCode->setText(currency.retailCode);
    _statSupplyCode->setText(purchasePriceCurrency(std::nullopt, currency.supplyCode));
    // The codes go with the figures, so that a currency does not stand beside a dash.
    for (QLabel* code : {_statSupplyCode, _statRetailCode}) code->setVisible(figures);
}

// The panel is made as it opens, over the filter shown then, and goes with every edit not applied
// as it closes.
void CatalogPage::renderFilter(const CatalogState& state) {
    _search->filterButton()->setOpen(state.filterOpen);
    // _filter doubles as the record of whether the panel is open. When it agrees with the state
    // there is nothing to do, and this keeps an open panel, with the edits in it, through the many
    // renders that happen meanwhile. It also means that the choices and the filter are those of
    // the moment of opening.
    if (state.filterOpen == bool(_filter)) return;
    layout::clear(_filterHolder->layout());
    // The pointer is cleared together with the layout, so the next comparison sees a closed panel
    // and nothing reaches for the old one.
    _filter = nullptr;
    if (state.filterOpen) {
        _filter = new CatalogFilterPanel({state.filterChoices, state.filter, [this](CatalogSearchFilter filter) {
                                              controller().add(ApplyCatalogFilter{std::move(filter)});
                                          }});
        _filterHolder->layout()->addWidget(_filter);
    }
    _filterHolder->setVisible(state.filterOpen);
}

void CatalogPage::onEffect(const CatalogEffect& effect) {
    // An effect holds one alternative at a time, so at most one of these branches runs.
    if (std::holds_alternative<CatalogLoadFailed>(effect))
        AppFlashBar::show(this, l10n("CATALOG_LOAD_FAILED"), FlashBarType::error);
    if (const auto* details = std::get_if<ShowProductDetails>(&effect))
        _tasks.start(showDetails(*details), QStringLiteral("CatalogPage: details"));
}

void CatalogPage::onColumnsEffect(const CatalogColumnsEffect& effect) {
    if (std::holds_alternative<CatalogSettingsSaveFailed>(effect))
        AppFlashBar::show(this, l10n("CATALOG_TABLE_SETTINGS_SAVE_FAILED"), FlashBarType::error);
    if (const auto* settings = std::get_if<ShowTableSettings>(&effect))
        _tasks.start(chooseColumns(*settings), QStringLiteral("CatalogPage: columns"));
}

void CatalogPage::onExportEffect(const CatalogExportEffect& effect) {
    if (const auto* failed = std::get_if<CatalogExportFailed>(&effect))
        AppFlashBar::show(this, Localization::text(failed->reasonKey), FlashBarType::error);
    if (std::holds_alternative<CatalogExportSaved>(effect))
        AppFlashBar::show(this, l10n("CATALOG_EXPORT_SUCCESS"), FlashBarType::success);
}

void CatalogPage::onScalesEffect(const CatalogScalesEffect& effect) {
    if (std::holds_alternative<ScalesProductsAdded>(effect))
        AppFlashBar::show(this, l10n("SCALES_NEW_PRODUCT_ADDED"), FlashBarType::success);
    if (const auto* upload = std::get_if<ShowScalesUpload>(&effect))
        _tasks.start(uploadToScales(upload->products), QStringLiteral("CatalogPage: label scales"));
}

// The settings come by value: the coroutine outlives the effect it was started from, and its own
// copy stays valid while the dialog is open.
QCoro::Task<> CatalogPage::chooseColumns(ShowTableSettings settings) {
    auto* dialog = new TableSettingsDialog(std::move(settings.options), settings.showByShops, settings.shops, settings.currency);
    // The dialog may already be destroyed when the coroutine resumes, so it is watched and checked
    // before its choices are read. Closing it in any way but accepting leaves the columns as they
    // were.
    QPointer<TableSettingsDialog> choice(dialog);
    auto showing = showDialogCustom(this, dialog);
    const int result = co_await _tasks.guard(std::move(showing));
    if (result == QDialog::Accepted && choice)
        _controllers.columns->add(UpdateTableOptions{choice->options(), choice->showByShops()});
}

QCoro::Task<> CatalogPage::showDetails(ShowProductDetails shown) {
    const CatalogProductDetails details = std::move(shown.details);
    std::function<void(QWidget*)> printTags;
    // Without an opener the callback stays empty. When it is set, the opener is tested again at
    // the press, since setPriceTagPrinting() may have replaced it while the sheet was open. The
    // product is captured by copy, so the tags are for the card on the sheet even if the grid has
    // moved on.
    if (_printTags)
        printTags = [this, details](QWidget* sheet) {
            if (_printTags)
                _tasks.start(_printTags(sheet, details.product, details.currentShopId.value_or(QString())),
                             QStringLiteral("CatalogPage: price tags"));
        };
    // Only a user allowed to edit products is offered the correction of a refused card.
    auto showing = showProductDetailsSheet(this, details,
                                           {shown.supplyPrices, bool(_correct) && shown.mayEdit, bool(_printTags), _statuses,
                                            _controllers.columns->state().currency},
                                           true, std::move(printTags));
    const bool correcting = co_await _tasks.guard(std::move(showing));
    // The sheet's answer says whether the user asked for the correction. It opens once the sheet
    // is done, over the page and not over the sheet; the opener is tested again as it may have
    // changed during the wait.
    if (!correcting || !_correct) co_return;
    auto opening = _correct(this, details.product.id);
    co_await _tasks.guard(std::move(opening));
}

// The product is taken by value, so a grid reset while the sheet is open does not touch the
// barcodes shown.
QCoro::Task<> CatalogPage::showBarcodes(CatalogProductEntity product) {
    ModalSheetOptions options;
    // The sheet is 640 wide, or as wide as the window where that is narrower: in a window of 500
    // it gets 500.
    options.width = std::min(640, window()->width());
    options.fullHeight = true;
    auto* sheet = new ProductBarcodesSheet(product.barcode.value_or(QString()), product.additionalBarcodes,
                                           product.name.value_or(QString()), product.sku.value_or(QString()));
    auto showing = showModalSheet(this, sheet, options);
    co_await _tasks.guard(std::move(showing));
}

// A finished upload is checked against the weighed products again (the banner goes).
QCoro::Task<> CatalogPage::uploadToScales(ScalableProductLoader products) {
    if (!_scales) co_return;
    // The callback is handed to the sheet and may be called when the page no longer exists; the
    // guarded pointer turns such a call into nothing.
    QPointer<CatalogPage> self(this);
    std::function<void()> uploaded = [self] {
        if (self) self->_controllers.scales->add(CheckScalesDataChanged{});
    };
    auto showing = showScalesUploadSheet(this, std::move(products), std::move(uploaded), _scales);
    co_await _tasks.guard(std::move(showing));
}

// The user says where the sheet goes first; the controller then reads, builds and writes it.
QCoro::Task<> CatalogPage::startExport() {
    SaveFileRequest request{l10n("CATALOG_XLSX_SAVE_DIALOG_TITLE"), suggestedExcelFileName(l10n("CATALOG_EXPORT_FILE_NAME"), _shopClock),
                            QStringLiteral("xlsx")};
    auto asking = _chooseFile(std::move(request));
    const std::optional<QString> chosen = co_await _tasks.guard(std::move(asking));
    // No answer and an empty path both count as a cancelled choice, and the export is then not
    // started. The states are read only past this point, so a filter or column changed while the
    // dialog was open is in the sheet.
    if (!chosen || chosen->isEmpty()) co_return;
    // The sheet is of what the grid shows as the place is chosen.
    _controllers.exports->add(
        DownloadCatalogTable{withExcelExtension(*chosen), catalogSheetOf(controller().state(), _controllers.columns->state())});
}

}  // namespace marvo
