#pragma once

#include <QStringList>

#include <functional>
#include <optional>

#include "core/presentation/page.h"

class QBoxLayout;

namespace marvo {

class PageTabSelection;
class PaginationSortWidget;
class PaginationWidget;

// The stock tabs as the grid shows them: their labels, the one chosen, and the one badged (the
// label-scales tab while the weighed goods differ from the scale's).
struct CatalogTabsSlice {
    QStringList labels;
    int selected = 0;
    std::optional<int> badged;
    bool operator==(const CatalogTabsSlice&) const = default;
};

// The row of stock tabs; a press chooses a tab through `choose`.
class CatalogTabsSection final : public Section<CatalogTabsSlice> {
public:
    explicit CatalogTabsSection(std::function<void(int tab)> choose, QWidget* parent = nullptr);

protected:
    void render(const CatalogTabsSlice& slice) override;

private:
    std::function<void(int)> _choose;
    QBoxLayout* _row = nullptr;
    PageTabSelection* _tabs = nullptr;
};

// The grid's paging: the page size and the pages.
struct CatalogPagesSlice {
    int limit = 10;
    int page = 1;
    int pageCount = 1;
    bool operator==(const CatalogPagesSlice&) const = default;
};

// The page-size chooser on the left, the pages on the right; a choice goes out through
// `chooseLimit` or `choosePage`.
class CatalogPagesSection final : public Section<CatalogPagesSlice> {
public:
    CatalogPagesSection(std::function<void(int limit)> chooseLimit, std::function<void(int page)> choosePage,
                        QWidget* parent = nullptr);

protected:
    void render(const CatalogPagesSlice& slice) override;

private:
    std::function<void(int)> _chooseLimit;
    std::function<void(int)> _choosePage;
    QBoxLayout* _row = nullptr;
    PaginationSortWidget* _limit = nullptr;
    PaginationWidget* _pages = nullptr;
    int _shownLimit = 0;
};

}  // namespace marvo
