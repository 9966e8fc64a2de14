/*
 * Builds the grid's tab row and its paging row from slices, and passes presses out through the
 * callbacks given at construction. Each constructor only attaches an empty row; the widgets appear
 * at the first `render`. The tabs are replaced at every render, while the pages widget is kept and
 * updated and the page-size chooser is replaced only when its size changes.
 */
#include "features/catalog/presentation/catalog_sections.h"

#include <QBoxLayout>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/page_search_bar.h"

namespace marvo {

CatalogTabsSection::CatalogTabsSection(std::function<void(int tab)> choose, QWidget* parent)
    : Section(parent), _choose(std::move(choose)) {
    layout::Row{}.margins(Space::none).spacing(Space::none).into(_row).attachTo(this);
}

// The tabs are made again with their labels: each takes the width its label needs.
void CatalogTabsSection::render(const CatalogTabsSlice& slice) {
    // On the first render this deletes a null pointer, which does nothing. Later, deleting the
    // widget also takes it out of the row, so the new one can go in at index 0.
    delete _tabs;
    PageTabSelection::Params params;
    params.tabs = slice.labels;
    params.selectedIndex = slice.selected;
    params.warningIndex = slice.badged;
    params.wrap = true;
    params.onTabSelected = _choose;
    _tabs = new PageTabSelection(std::move(params));
    _tabs->setObjectName(QStringLiteral("catalogTabs"));
    _row->insertWidget(0, _tabs, 1);  // the whole width, the tabs wrapping within it
}

CatalogPagesSection::CatalogPagesSection(std::function<void(int limit)> chooseLimit, std::function<void(int page)> choosePage,
                                         QWidget* parent)
    : Section(parent), _chooseLimit(std::move(chooseLimit)), _choosePage(std::move(choosePage)) {
    layout::Row{layout::stretch}.margins(Space::none).spacing(Space::l).into(_row).attachTo(this);
}

void CatalogPagesSection::render(const CatalogPagesSlice& slice) {
    if (!_pages) {
        _pages = new PaginationWidget(slice.page, slice.pageCount, _choosePage);
        _pages->setObjectName(QStringLiteral("catalogPages"));
        _row->addWidget(_pages);
    }
    // The chooser shows the size it was made with: another size makes it again.
    if (_shownLimit != slice.limit) {
        // `_shownLimit` starts at 0, so a first slice with a limit of 10 makes the chooser.
        auto* chooser = new PaginationSortWidget(slice.limit, _chooseLimit);
        chooser->setObjectName(QStringLiteral("catalogPageSize"));
        if (_limit) {
            // `replaceWidget` hands back the old layout item, which the caller must delete. That
            // item does not own its widget, so the old chooser is deleted separately.
            delete _row->replaceWidget(_limit, chooser);
            delete _limit;
        } else {
            // The pages are already in the row by now, so index 0 puts the chooser before them.
            _row->insertWidget(0, chooser);
        }
        _limit = chooser;
        _shownLimit = slice.limit;
    }
    _pages->setPage(slice.page, slice.pageCount);
}

}  // namespace marvo
