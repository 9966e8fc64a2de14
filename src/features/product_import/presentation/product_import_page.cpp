/*
 * Builds the goods-receipt list screen and ties it to its controller: widget callbacks become
 * events, states return through render and effects through onEffect. Most widgets are made once in
 * the constructor, but the filter panel exists only while it is open and the size selector is
 * remade for a new limit. Dialogs and opened documents are awaited in coroutines owned by _tasks,
 * which end before the controller is closed.
 */
#include "features/product_import/presentation/product_import_page.h"

#include <QLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/product_import/presentation/widgets/product_import_filter_panel.h"
#include "features/product_import/presentation/widgets/product_import_info_sheet.h"
#include "features/product_import/presentation/widgets/product_import_table.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

ProductImportPage::ProductImportPage(std::shared_ptr<ProductImportListBloc> bloc, ProductImportPageParams params,
                                     QWidget* parent)
    : Page(std::move(bloc), parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("ProductImportPage"));
    _search = new PageSearchBar({.hintText = l10n("PRODUCT_IMPORT_SEARCH_HINT"),
                                 .onChanged = [this](const QString& text) { controller().add(ProductImportListSearchChanged{text}); },
                                 .onFilterTap = [this] { toggleFilter(); }});
    _search->setObjectName(QStringLiteral("product-import-search"));
    _create = button(l10n("PRODUCT_IMPORT_CREATE"), ButtonKind::primary,
                     [this] { _tasks.start(createImport(), QStringLiteral("ProductImportPage: create")); });
    _create->setObjectName(QStringLiteral("product-import-create"));
    _filterHolder = layout::Column{}.spacing(Space::none).widget();
    // Hidden while it has no panel, so that it takes no room in the column.
    _filterHolder->setVisible(false);
    _table = new ProductImportTable(
        {.onOpen = [this](const ProductImportEntity& d) { controller().add(ProductImportListOpenRequested{d}); },
         .onDelete = [this](const ProductImportEntity& d) { _tasks.start(confirmDelete(d), QStringLiteral("ProductImportPage: delete")); },
         .currency = _p.currency,
         .purchaseCurrency = _p.purchaseCurrency,
         .shopClock = _p.shopClock});
    // These names must match the strings emptyViewOf returns, since render picks the view by name.
    _views = layout::stack(
        {{QStringLiteral("table"), _table},
         {QStringLiteral("loading"), new AppLoadingIndicator(48, QColor::fromRgba(AppColors::primary))},
         {QStringLiteral("empty"), new EmptyCart(l10n("PRODUCT_IMPORT_EMPTY_TITLE"), l10n("PRODUCT_IMPORT_EMPTY_SUBTITLE"), true)},
         {QStringLiteral("notFound"),
          new EmptyCart(l10n("PRODUCT_IMPORT_NOT_FOUND_TITLE"), l10n("PRODUCT_IMPORT_NOT_FOUND_SUBTITLE"), true)},
         {QStringLiteral("denied"), new EmptyCart(l10n("PRODUCT_IMPORT_NO_ACCESS"), std::nullopt, true)}});
    _pages = new PaginationWidget(1, 1, [this](int page) { controller().add(ProductImportListPageChanged{page}); });
    // The same 10 as the state's default limit and _shownLimit, so the first render does not
    // replace the selector.
    _sizes = new PaginationSortWidget(10, [this](int limit) { controller().add(ProductImportListLimitChanged{limit}); });
    _pagesRow = layout::Row{_pages, layout::stretch, _sizes}.widget();
    layout::Column{
        styledText(l10n("MENU_PRODUCT_IMPORT"), TextStyle::pageTitle, Tone::strong),
        layout::Row{layout::Cell{_search, 1}, _create}.spacing(Space::l),
        _filterHolder,
        layout::Cell{_views, 1},
        _pagesRow,
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
    // These two calls come last because render and onEffect use the widgets above without checking
    // for null.
    controller().add(ProductImportListStarted{});
    start();
}

ProductImportPage::~ProductImportPage() {
    // createImport and confirmDelete add events to the controller after their waits, so the tasks
    // are ended while it is still open.
    _tasks.end();
    controller().close();
}

// The name goes down to the second, so two documents begun within one minute can still be told
// apart.
QString ProductImportPage::draftNameAt(const QDateTime& now) {
    return Localization::text(QStringLiteral("PRODUCT_IMPORT_DRAFT_NAME"),
                              {{QStringLiteral("date"), now.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"))}});
}

void ProductImportPage::toggleFilter() {
    // Decided before the branch below clears _filter, because the new position is the opposite of
    // the old one.
    const bool open = _filter == nullptr;
    if (_filter) {
        // Hidden before it is detached, since a widget without a parent is a window of its own.
        // Deletion waits for the event loop, while clearing the pointer at once makes render skip
        // the panel.
        _filter->hide();
        _filter->setParent(nullptr);
        _filter->deleteLater();
        _filter = nullptr;
    }
    if (open) {
        const auto& state = controller().state();
        // A reopened panel starts from the applied filter, so choices that were never applied are
        // lost on closing.
        _filter = new ProductImportListFilterPanel(state.filter, state.shops, [this](ProductImportListFilterEntity filter) {
            controller().add(ProductImportListFilterApplied{std::move(filter)});
        });
        _filterHolder->layout()->addWidget(_filter);
    }
    _search->filterButton()->setOpen(open);
    _filterHolder->setVisible(open);
}

QString ProductImportPage::emptyViewOf(const ProductImportListState& state) const {
    // The order decides. Denied outranks everything, and rows outrank loading, so a table stays up
    // while a new query runs.
    if (state.access == ProductImportListAccess::denied) return QStringLiteral("denied");
    if (!state.imports.empty()) return QStringLiteral("table");
    if (state.isLoading || state.access == ProductImportListAccess::checking) return QStringLiteral("loading");
    // A search of spaces with no filter gives "empty", as if nothing had been searched; "abc"
    // without results gives "notFound".
    return !state.search.trimmed().isEmpty() || !state.filter.isEmpty() ? QStringLiteral("notFound") : QStringLiteral("empty");
}

void ProductImportPage::render(const ProductImportListState& state) {
    // The parameters are read, changed and written back, so the label and the callback stay as
    // they were.
    auto create = _create->params();
    create.isLoading = state.isCreating;
    // Also disabled while access is still being checked, not only when it is denied.
    create.isDisabled = state.isCreating || state.access != ProductImportListAccess::allowed;
    _create->setParams(create);
    // Only differing text is written: setting a line edit's text moves the cursor to the end,
    // which would disturb someone typing in the middle.
    if (_search->field()->text() != state.search) {
        // The field follows a search set elsewhere without reporting it back as typed.
        const QSignalBlocker quiet(_search->field()->lineEdit());
        _search->field()->setText(state.search);
    }
    // Runs on every state, yet choices not yet applied survive, because the panel drops them only
    // when the applied filter itself changes.
    if (_filter) _filter->setApplied(state.filter, state.shops);
    // Runs parallel to the imports: the name at index i belongs to the document at index i.
    std::vector<QString> shopNames;
    for (const auto& summary : state.imports) shopNames.push_back(state.shopName(summary.document.shopId));
    _table->present(state.imports, shopNames);
    _views->showPage(emptyViewOf(state));
    _pagesRow->setVisible(!state.imports.empty());
    _pages->setPage(state.page, state.pageCount());
    // A limit picked in the selector itself passes through here as well, since _shownLimit changes
    // nowhere else.
    if (state.limit != _shownLimit) {
        // The size selector shows the limit it was made with: a new limit from elsewhere makes a new one.
        _shownLimit = state.limit;
        auto* sizes = new PaginationSortWidget(state.limit, [this](int limit) { controller().add(ProductImportListLimitChanged{limit}); });
        // The old selector must still be in the layout for the swap. It is deleted later rather
        // than at once, because the change may have begun in its own callback.
        _pagesRow->layout()->replaceWidget(_sizes, sizes);
        _sizes->deleteLater();
        _sizes = sizes;
    }
}

// The variant holds one alternative at a time, so at most one of the two branches runs.
void ProductImportPage::onEffect(const ProductImportListEffect& effect) {
    if (const auto* failure = std::get_if<ProductImportListFailure>(&effect))
        AppFlashBar::show(this, l10n(failure->key), FlashBarType::error);
    // A draft just created and a document tapped in the table both arrive here and open the same
    // way.
    if (const auto* open = std::get_if<ProductImportListOpen>(&effect))
        _tasks.start(openDocument(open->document), QStringLiteral("ProductImportPage: open"));
}

QCoro::Task<> ProductImportPage::createImport() {
    // This reference is read only before the wait; by the time the sheet closes the state may have
    // moved on.
    const auto& state = controller().state();
    if (state.isCreating) co_return;
    // Without a shop clock the computer's own time is used.
    const QDateTime now = _p.now ? _p.now() : QDateTime::currentDateTime();
    auto asking = ProductImportInfoSheet::show(this, {.title = l10n("PRODUCT_IMPORT_CREATE"),
                                                      .submitLabel = l10n("CREATE"),
                                                      .name = draftNameAt(now),
                                                      .shopId = state.tillShopId,
                                                      .shops = state.shops});
    const auto info = co_await _tasks.guard(std::move(asking));
    // A sheet closed without a result adds no event. The controller trims and checks the name and
    // the shop itself.
    if (info) controller().add(ProductImportListCreateDraftRequested{info->name, info->shopId});
}

// The document is taken by value, because the coroutine outlives the call that started it and
// needs the id after the dialog closes.
QCoro::Task<> ProductImportPage::confirmDelete(ProductImportEntity document) {
    // Stays false unless the confirm button is pressed, so closing the dialog in another way
    // deletes nothing. The callback writes to it by reference, which holds while this coroutine
    // waits for the dialog.
    bool confirmed = false;
    auto* dialog = new CommonAlertDialog({.icon = QStringLiteral("warning_circular"),
                                          .title = l10n("PRODUCT_IMPORT_DELETE_TITLE"),
                                          .text = l10n("PRODUCT_IMPORT_DELETE_TEXT"),
                                          .cancelText = l10n("CANCEL"),
                                          .confirmText = l10n("DELETE"),
                                          .onConfirm = [&confirmed](QWidget* d) {
                                              confirmed = true;
                                              closeDialogOf(d, 1);
                                          }});
    dialog->setObjectName(QStringLiteral("product-import-delete-dialog"));
    auto shown = showDialogCustom(this, dialog);
    co_await _tasks.guard(std::move(shown));
    if (confirmed) controller().add(ProductImportListDeleteDraftRequested{document.id});
}

QCoro::Task<> ProductImportPage::openDocument(ProductImportEntity document) {
    // Without an opener, tapping a document does nothing.
    if (!_p.open) co_return;
    auto opening = _p.open(this, std::move(document));
    const bool accepted = co_await _tasks.guard(std::move(opening));
    // Only an accepted document is announced; one closed without acceptance ends quietly.
    if (accepted) AppFlashBar::show(this, l10n("PRODUCT_IMPORT_ACCEPT_SUCCESS"), FlashBarType::success);
}

}  // namespace marvo
