#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace marvo {

// One item of the page bar: a page number, or an ellipsis (0).
struct PaginationItem {
    int page = 0;
    bool current = false;
    [[nodiscard]] bool isEllipsis() const { return page == 0; }
    bool operator==(const PaginationItem&) const = default;
};

// The items between the arrows for page `page` of `pageCount`: all pages up to seven, else the
// first and last page with the neighbourhood of the current one and ellipses between.
[[nodiscard]] std::vector<PaginationItem> paginationItems(int page, int pageCount);

// The bar of page numbers with previous and next arrows; the caller keeps the page.
class PaginationWidget : public QWidget {
    Q_OBJECT
public:
    PaginationWidget(int page, int pageCount, std::function<void(int)> onPageChanged, QWidget* parent = nullptr);
    void setPage(int page, int pageCount);

private:
    void rebuild();
    int _page;
    int _pageCount;
    std::function<void(int)> _onPageChanged;
};

// The page-size chooser: "Show by N" opening a menu of 5, 10, 20, 30, 40, 50 rows.
class PaginationSortWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int sizes[] = {5, 10, 20, 30, 40, 50};
    PaginationSortWidget(int limit, std::function<void(int)> onLimitChanged, QWidget* parent = nullptr);
    void openMenu();
    [[nodiscard]] QWidget* menu() const;

private:
    int _limit;
    std::function<void(int)> _onLimitChanged;
};

}  // namespace marvo
