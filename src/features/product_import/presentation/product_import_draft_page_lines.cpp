// The lower part of the document page: tabs, the search or scan field with the toolbar, the
// supply-price filter of an accepted document, the table and the paging.
#include <QLabel>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "features/product_import/presentation/product_import_draft_page.h"
#include "features/product_import/presentation/product_import_draft_search.h"
#include "features/product_import/presentation/product_import_draft_table.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/number_field_watch.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::product_import {

namespace {
// `key` becomes the object name by which the field can be found, so it should stay unique on the
// page. `changed` runs with the field's own change callback.
CustomTextField* sumField(const char* hint, const char* key, std::function<void(const QString&)> changed) {
    auto* field = new CustomTextField({.onChanged = std::move(changed),
                                       .hintText = l10n(hint),
                                       .inputFormatters = {std::make_shared<SumTextInputFormatter>(false)}});
    field->setObjectName(QLatin1String(key));
    return field;
}
// The cast is unchecked: pass only fields made by sumField(), which the page stores as plain
// QWidget pointers. Text that isNumber() refuses gives nullopt, the same value that stands for "no
// bound" in the state.
std::optional<double> readSum(QWidget* field) {
    const FieldNumber read = ParseExtensions::readFieldNumber(static_cast<CustomTextField*>(field)->text(), 0);
    return read.isNumber() ? std::optional(read.value) : std::nullopt;
}
}  // namespace

// Creates the widgets that renderLines() and its helpers use without null checks, including those
// of buildToolbar() and buildBottomBar(), which are called from inside the layouts here. A widget
// moved out of this path must still exist before the first render.
QWidget* ProductImportDraftPage::buildLines() {
    // Left empty on purpose: renderTabs() puts the tab widget in and replaces it when the labels
    // or the selection change.
    _tabHolder = layout::Column{}.spacing(Space::none).widget();
    _statsToggle = button(l10n("PRODUCT_IMPORT_STATISTICS_HIDE"), ButtonKind::quiet,
                          [this] { controller().add(ProductImportDraftStatisticsToggled{}); }, {.height = 48});
    _statsToggle->setObjectName(QStringLiteral("product-import-statistics-toggle"));
    _tabRow = layout::Row{layout::Cell{_tabHolder, 1}, _statsToggle}.spacing(Space::l).widget();

    // Typing does not change the bloc's state and so brings no render; the buttons have to be
    // re-evaluated from here. The callback uses both fields and both buttons, so it must not fire
    // before all four exist.
    auto typed = [this](const QString&) { enableFilterActions(controller().state()); };
    _filterFrom = sumField("FILTER_FROM", "product-import-filter-sum-from", typed);
    _filterTo = sumField("FILTER_TO", "product-import-filter-sum-to", typed);
    // Clears the texts as well as the bounds. If no bound was applied, the bounds in the state do
    // not change, and renderFilter() would then leave the typed text standing.
    auto* reset = _filterReset = button(l10n("FILTER_RESET_ALL"), ButtonKind::secondary, [this] {
        static_cast<CustomTextField*>(_filterFrom)->setText({});
        static_cast<CustomTextField*>(_filterTo)->setText({});
        controller().add(ProductImportDraftSupplyPriceFilterApplied{std::nullopt, std::nullopt});
    }, {.height = 48});
    reset->setObjectName(QStringLiteral("product-import-filter-reset"));
    // A sum whose text is no amount says why as it is typed and again at Apply, never applied as none.
    QPointer<NumberFieldWatch> fromWatch = new NumberFieldWatch(static_cast<CustomTextField*>(_filterFrom), 0);
    QPointer<NumberFieldWatch> toWatch = new NumberFieldWatch(static_cast<CustomTextField*>(_filterTo), 0);
    auto* apply = _filterApply = button(l10n("FILTER_APPLY"), ButtonKind::primary, [this, fromWatch, toWatch] {
        for (const auto& watch : {fromWatch, toWatch})
            if (watch && watch->refusesAgain()) return;
        controller().add(ProductImportDraftSupplyPriceFilterApplied{readSum(_filterFrom), readSum(_filterTo)});
    }, {.height = 48});
    apply->setObjectName(QStringLiteral("product-import-filter-apply"));
    _filterPanel = layout::Column{styledText(l10n("PRODUCT_IMPORT_SUMMARY_SUPPLY_SUM"), TextStyle::bodySmall, Tone::normal),
                                  layout::Row{layout::Cell{_filterFrom, 1}, layout::Cell{_filterTo, 1}}.spacing(Space::m),
                                  layout::Row{layout::stretch, reset, apply}.spacing(Space::m)}
                       .margins(Space::l)
                       .spacing(Space::m)
                       .widget();
    _filterPanel->setAttribute(Qt::WA_StyledBackground);
    setSurface(_filterPanel, Surface::panel);
    // Starts hidden; renderFilter() decides on the first render whether it is shown.
    _filterPanel->hide();

    // Cell edits and the apply-to-all actions go to the edits controller, while the page, search
    // and filter events go to the document's. Choosing columns has to wait for a dialog, so it
    // runs as a task of the page.
    _table = new ProductImportDraftTable(
        {.quantityChanged = [this](const auto& row, auto v) { _controllers.edits->add(ProductImportDraftQuantityChanged{row, v}); },
         .supplyPriceChanged = [this](const auto& row, auto v) { _controllers.edits->add(ProductImportDraftSupplyPriceChanged{row, v}); },
         .retailPriceChanged = [this](const auto& row, auto v) { _controllers.edits->add(ProductImportDraftRetailPriceChanged{row, v}); },
         .supplierChanged = [this](const auto& row, auto v) { _controllers.edits->add(ProductImportDraftSupplierChanged{row, v}); },
         .supplyPriceAppliedToAll = [this](auto v) { _controllers.edits->add(ProductImportDraftSupplyPriceAppliedToAll{v}); },
         .retailPriceAppliedToAll = [this](auto v) { _controllers.edits->add(ProductImportDraftRetailPriceAppliedToAll{v}); },
         .markupAppliedToAll = [this](double v) { _controllers.edits->add(ProductImportDraftMarkupAppliedToAll{v}); },
         .supplierAppliedToAll = [this](auto v) { _controllers.edits->add(ProductImportDraftSupplierAppliedToAll{v}); },
         .chooseColumns = [this] { _tasks.start(chooseColumns(), QStringLiteral("ProductImportDraftPage: columns")); }});
    _emptyTitle = styledText({}, TextStyle::sectionTitle, Tone::strong);
    _emptySubtitle = styledText({}, TextStyle::body, Tone::normal);
    for (auto* label : {_emptyTitle, _emptySubtitle}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    auto* empty = layout::Column{layout::stretch, _emptyTitle, _emptySubtitle, layout::stretch}.margins(Space::xxxl).spacing(Space::s).widget();
    empty->setObjectName(QStringLiteral("productImportDraftEmpty"));
    empty->setMinimumHeight(240);
    auto* loader = new AppLoadingIndicator(48, AppColors::color(AppColors::primary));
    // The names must match those renderLines() passes to showPage(). The bottom bar sits inside
    // the "table" page, so paging and the download button disappear together with the rows while
    // the list is loading or empty.
    _rows = layout::stack({{QStringLiteral("table"), layout::Column{_table, buildBottomBar()}.spacing(Space::l).widget()},
                           {QStringLiteral("loading"), loader},
                           {QStringLiteral("empty"), empty}});
    return layout::Column{_tabRow, buildToolbar(), _filterPanel, _rows}.spacing(Space::l).widget();
}

QWidget* ProductImportDraftPage::buildToolbar() {
    // The field starts with the search already in the state. canOfferCard is worked out at each
    // submit or scan, not once here, because rights, settings and the connection can change while
    // the page is open. Plain typing carries no such flag.
    _search = new ProductImportDraftSearchField(
        controller().state().search,
        {.searchChanged = [this](const QString& text) { controller().add(ProductImportDraftSearchChanged{text}); },
         .searchSubmitted = [this](const QString& text) {
             controller().add(ProductImportDraftSearchSubmitted{text, access().canOfferCard});
         },
         .scanned = [this](const QString& code) { controller().add(ProductImportDraftBarcodeScanned{code, access().canOfferCard}); }});
    _scanToggle = button(l10n("PRODUCT_IMPORT_SCAN_ON"), ButtonKind::secondary,
                         [this] { controller().add(ProductImportDraftScanToggled{}); }, {.height = 56});
    _scanToggle->setObjectName(QStringLiteral("product-import-scan-toggle"));
    _filters = button(l10n("PRODUCT_IMPORT_FILTERS"), ButtonKind::secondary,
                      [this] { controller().add(ProductImportDraftFiltersToggled{}); }, {.height = 56});
    _filters->setObjectName(QStringLiteral("product-import-filters"));
    // Handled by the files controller, whose state also drives this button's loading look in
    // renderLines().
    _priceTags = button(l10n("PRODUCT_IMPORT_PRICE_TAGS"), ButtonKind::secondary,
                        [this] { _controllers.files->add(ProductImportDraftPriceTagsRequested{}); }, {.height = 56});
    _priceTags->setObjectName(QStringLiteral("product-import-price-tags"));
    return layout::Row{layout::Cell{_search, 1}, _scanToggle, _filters, _priceTags}.spacing(Space::m).widget();
}

QWidget* ProductImportDraftPage::buildBottomBar() {
    // One page of one is a starting value; renderLines() sets the real numbers.
    _pages = new PaginationWidget(1, 1, [this](int page) { controller().add(ProductImportDraftPageChanged{page}); });
    _limits = new PaginationSortWidget(controller().state().limit,
                                       [this](int limit) { controller().add(ProductImportDraftLimitChanged{limit}); });
    _download = button(l10n("PRODUCT_IMPORT_DOWNLOAD"), ButtonKind::secondary,
                       [this] { _controllers.files->add(ProductImportDraftDownloadRequested{}); }, {.height = 48});
    _download->setObjectName(QStringLiteral("product-import-download"));
    _bottom = layout::Row{_pages, layout::stretch, _download, _limits}.spacing(Space::m).widget();
    return _bottom;
}

void ProductImportDraftPage::renderTabs(const ProductImportDraftState& state) {
    const QStringList labels{l10n("PRODUCT_IMPORT_TAB_ALL") + QStringLiteral(" (") + QString::number(state.catalogueCount) + QLatin1Char(')'),
                             l10n("PRODUCT_IMPORT_TAB_TO_IMPORT") + QStringLiteral(" (") + QString::number(state.receivingLineCount) +
                                 QLatin1Char(')')};
    // A key of what the tabs show: the two labels with their counts, then the selected tab's
    // number. Renders come for many unrelated changes, and an equal key keeps the existing widget.
    // If a count goes from 3 to 4 the label differs and the tabs are rebuilt. _tabsShown starts
    // empty and the key always contains '|', so the first call builds them.
    const QString shown = labels.join(QLatin1Char('|')) + QString::number(int(state.tab));
    if (shown == _tabsShown) return;
    _tabsShown = shown;
    // Null on the first call, which delete accepts. Destroying the old widget also takes it out of
    // the holder's layout, so the new one does not end up beside it.
    delete _tabs;
    _tabs = new PageTabSelection({.tabs = labels,
                                  .selectedIndex = state.tab == ProductImportDraftTab::all ? 0 : 1,
                                  .onTabSelected = [this](int index) {
                                      // The index follows the order of `labels`: 0 is the whole
                                      // catalogue, 1 the lines to import. selectedIndex above uses
                                      // the same mapping, so reordering the labels means changing
                                      // both.
                                      controller().add(ProductImportDraftTabChanged{index == 0 ? ProductImportDraftTab::all
                                                                                               : ProductImportDraftTab::toImport});
                                  }});
    _tabs->setObjectName(QStringLiteral("product-import-tabs"));
    _tabHolder->layout()->addWidget(_tabs);
}

void ProductImportDraftPage::enableFilterActions(const ProductImportDraftState& state) {
    const auto from = readSum(_filterFrom);
    const auto to = readSum(_filterTo);
    // Looks at the raw text and not at the parsed sums, so that text which is no number still
    // enables Reset and can be cleared. Spaces alone do not count as typed.
    const bool typed = !static_cast<CustomTextField*>(_filterFrom)->text().trimmed().isEmpty() ||
                       !static_cast<CustomTextField*>(_filterTo)->text().trimmed().isEmpty();
    auto enable = [](CustomButton* b, bool on, std::function<void()> press) {
        auto p = b->params();
        p.isDisabled = !on;
        p.onPressed = std::move(press);
        b->setParams(p);
    };
    // The action repeats the one given to the button in buildLines() and replaces it on each call,
    // so a change to one has to be made in the other.
    enable(_filterReset, typed || state.supplyPriceFrom || state.supplyPriceTo, [this] {
        static_cast<CustomTextField*>(_filterFrom)->setText({});
        static_cast<CustomTextField*>(_filterTo)->setText({});
        controller().add(ProductImportDraftSupplyPriceFilterApplied{std::nullopt, std::nullopt});
    });
    // Compares numbers, not text. With 100 applied as the lower bound, typing 200 enables the
    // button, and typing 100 again disables it.
    enable(_filterApply, from != state.supplyPriceFrom || to != state.supplyPriceTo, [this] {
        controller().add(ProductImportDraftSupplyPriceFilterApplied{readSum(_filterFrom), readSum(_filterTo)});
    });
}

void ProductImportDraftPage::renderFilter(const ProductImportDraftState& state) {
    // The panel belongs to documents that are not drafts; for a draft it stays hidden even if
    // isFiltersShown is true.
    _filterPanel->setVisible(!state.isDraft() && state.isFiltersShown);
    // The fields take newly applied bounds; what the user types stays until then.
    const std::pair<std::optional<double>, std::optional<double>> applied{state.supplyPriceFrom, state.supplyPriceTo};
    // The outer optional is empty until the first render, which sets "never shown" apart from
    // "shown with no bounds", so the first render always syncs the fields. Later, with 100 to 500
    // applied and 600 typed into the upper field, a render with unchanged bounds leaves the 600
    // alone.
    if (_filterShown != applied) {
        _filterShown = applied;
        auto show = [](QWidget* field, std::optional<double> bound) {
            auto* f = static_cast<CustomTextField*>(field);
            // Text that already reads as the bound is not rewritten, so the user's own way of
            // writing the number survives applying it.
            if (readSum(f) != bound) f->setText(bound ? ParseExtensions::fieldNumberText(*bound) : QString());
        };
        show(_filterFrom, state.supplyPriceFrom);
        show(_filterTo, state.supplyPriceTo);
    }
    // Comes after the fields are updated, because the buttons are judged by comparing their text
    // with the applied bounds.
    enableFilterActions(state);
}

void ProductImportDraftPage::renderLines(const ProductImportDraftState& state) {
    const bool edit = editable(state);
    _tabRow->setVisible(edit);
    // Tabs are skipped while hidden; the key kept by renderTabs() notices any change missed
    // meanwhile once they show again.
    if (edit) renderTabs(state);
    auto toggle = _statsToggle->params();
    toggle.text = l10n(state.isStatisticsShown ? "PRODUCT_IMPORT_STATISTICS_HIDE" : "PRODUCT_IMPORT_STATISTICS_SHOW");
    _statsToggle->setParams(toggle);
    _search->setScanMode(state.isScanEnabled);
    // In scan mode the search text is not written to the field, which then serves for codes.
    if (!state.isScanEnabled) _search->showNeedle(state.search);
    _scanToggle->setVisible(edit);
    auto scan = _scanToggle->params();
    scan.text = l10n(state.isScanEnabled ? "PRODUCT_IMPORT_SCAN_OFF" : "PRODUCT_IMPORT_SCAN_ON");
    _scanToggle->setParams(scan);
    _filters->setVisible(!state.isDraft());
    _priceTags->setVisible(!state.isDraft());
    auto tags = _priceTags->params();
    const ProductImportDraftFilesState& files = _controllers.files->state();
    tags.isLoading = files.isPreparingPriceTags;
    _priceTags->setParams(tags);
    renderFilter(state);

    // The version works as a signal: any value other than the last one seen resets the table once.
    // The reset comes before setInput(), so the rows handed over below are what the table holds
    // afterwards.
    const int resetVersion = _controllers.edits->state().editResetVersion;
    if (resetVersion != _resetShown) {
        _resetShown = resetVersion;
        _table->reset();
    }
    // Stricter than `edit`: the cells are also locked while the document is being accepted or
    // deleted, though the header and tabs remain visible.
    _table->setInput({.rows = state.rows,
                      .currency = _seams.currency,
                      .precision = _seams.precision,
                      .suppliers = state.suppliers,
                      .editable = edit && !state.isAccepting && !state.isDeleting,
                      .receivingLineCount = state.receivingLineCount,
                      .hiddenColumns = state.hiddenColumns});
    // The catalogue tab counts as filtered even without a search. So "nothing to import yet"
    // appears just on the import tab with an empty search and no bounds; with a search for "milk"
    // there, the "not found" texts are used.
    const bool filtered = state.tab == ProductImportDraftTab::all || !state.search.isEmpty() || state.supplyPriceFrom ||
                          state.supplyPriceTo;
    _emptyTitle->setText(l10n(filtered ? "PRODUCT_IMPORT_CARDS_NOT_FOUND_TITLE" : "PRODUCT_IMPORT_TO_IMPORT_EMPTY_TITLE"));
    _emptySubtitle->setText(l10n(filtered ? "PRODUCT_IMPORT_CARDS_NOT_FOUND_SUBTITLE" : "PRODUCT_IMPORT_TO_IMPORT_EMPTY_SUBTITLE"));
    // Rows win over loading: while a new page is being read the old rows stay in view, and the
    // loader appears only when there are none.
    _rows->showPage(!state.rows.empty() ? QStringLiteral("table") : state.isLoading ? QStringLiteral("loading") : QStringLiteral("empty"));
    // An empty list may count 0 pages; the widget is given at least 1.
    _pages->setPage(state.page, std::max(1, state.pageCount()));
    auto download = _download->params();
    // Stays in the loading look until the files controller lowers isDownloading, which also covers
    // the time between a cancel and the export's return.
    download.isLoading = files.isDownloading;
    _download->setParams(download);
}

}  // namespace marvo::product_import
