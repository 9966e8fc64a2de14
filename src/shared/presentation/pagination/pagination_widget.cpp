/*
 * Builds a bar of page buttons and a menu for choosing how many rows a page holds. Page numbers
 * flow one way: paginationItems turns the page and count into a list, rebuild makes a widget for
 * each entry, and a tap only calls back with the wanted page. The bar changes when the caller
 * answers with setPage. The size chooser likewise reports a pick and keeps its own limit as it
 * was.
 */
#include "shared/presentation/pagination/pagination_widget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

// Above seven pages the result has seven entries in every branch, so the bar keeps its number of
// slots while paging. With n = 10, page 4 gives 1 2 3 4 5 ... 10, page 5 gives 1 ... 4 5 6 ... 10
// and page 7 gives 1 ... 6 7 8 9 10. A count of zero gives an empty list.
std::vector<PaginationItem> paginationItems(int p, int n) {
    std::vector<int> pages;  // 0 stands for an ellipsis
    if (n <= 7) {
        for (int i = 1; i <= n; ++i) pages.push_back(i);
    } else if (p <= 4) {
        pages = {1, 2, 3, 4, 5, 0, n};
    } else if (p > n - 4) {
        pages = {1, 0, n - 4, n - 3, n - 2, n - 1, n};
    } else {
        pages = {1, 0, p - 1, p, p + 1, 0, n};
    }
    std::vector<PaginationItem> items;
    // The zero test keeps an ellipsis from being marked current if p is 0.
    for (int page : pages) items.push_back({page, page != 0 && page == p});
    return items;
}

namespace {
QWidget* box(const QString& text, bool selected, std::function<void()> onTap) {
    auto* label = new PlainLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(selected ? AppStyle::baseFont() : AppStyle::baseFont(14));
    label->setObjectName(QStringLiteral("PaginationNumber"));
    WidgetButton::Params p{.onTap = std::move(onTap), .color = QColor(Qt::transparent), .padding = {0, 0, 0, 0},
                           .width = AppStyle::minTouchTarget, .height = AppStyle::minTouchTarget};
    if (selected) p.borderColor = AppColors::color(AppColors::borderGrey);
    return new WidgetButton(label, p);
}

QWidget* arrow(const char* file, std::function<void()> onTap) {
    return new CircularButton({.onTap = std::move(onTap),
                               .icon = AppIcons::asset(QString::fromLatin1(file), {16, 16},
                                                       AppColors::color(AppColors::link)),
                               .padding = 14, .width = AppStyle::minTouchTarget,
                               .height = AppStyle::minTouchTarget,
                               .color = QColor(Qt::transparent)});
}
}  // namespace

PaginationWidget::PaginationWidget(int page, int pageCount, std::function<void(int)> onPageChanged, QWidget* parent)
    : QWidget(parent), _page(page), _pageCount(pageCount), _onPageChanged(std::move(onPageChanged)) {
    // The row must be attached before rebuild, which fetches it through layout() and casts it
    // without a check.
    layout::Row{}.spacing(Space::s).attachTo(this);
    rebuild();
}

// Neither value is clamped and the callback is not called, so a caller may use this from inside
// onPageChanged. A page outside the range leaves no number marked as current.
void PaginationWidget::setPage(int page, int pageCount) {
    _page = page;
    _pageCount = pageCount;
    rebuild();
}

void PaginationWidget::rebuild() {
    auto* row = static_cast<QBoxLayout*>(layout());
    // The replaced buttons go later (a press may be running in one of them), but out of sight at
    // once: left shown, they would be drawn over the new row until the event loop deletes them.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete the widget it held.
        delete item;
    }
    // The button handlers copy this lambda, since they outlive the call to rebuild.
    auto report = [this](int page) {
        if (_onPageChanged) _onPageChanged(page);
    };
    // Both arrows stay in place at the ends of the range, where the bounds test turns their taps
    // into nothing.
    auto* previous = arrow("chevron_left.svg", [this, report] {
        if (_page > 1) report(_page - 1);
    });
    previous->setObjectName(QStringLiteral("previous_page"));
    row->addWidget(previous);
    for (const PaginationItem& item : paginationItems(_page, _pageCount)) {
        QWidget* w = nullptr;
        if (item.isEllipsis()) {
            w = box(QStringLiteral("..."), false, {});
        } else if (item.current) {
            w = box(QString::number(item.page), true, {});
            w->setObjectName(QString::number(item.page));
        } else {
            // The page number is copied into the handler because the item list is gone once the
            // loop ends.
            w = box(QString::number(item.page), false, [report, page = item.page] { report(page); });
            w->setObjectName(QString::number(item.page) + QStringLiteral("_button"));
        }
        row->addWidget(w);
    }
    auto* next = arrow("chevron_right.svg", [this, report] {
        if (_page < _pageCount) report(_page + 1);
    });
    next->setObjectName(QStringLiteral("next_page"));
    row->addWidget(next);
}

// The label is filled in once from the limit given here, so showing another limit takes a new
// widget.
PaginationSortWidget::PaginationSortWidget(int limit, std::function<void(int)> onLimitChanged, QWidget* parent)
    : QWidget(parent), _limit(limit), _onLimitChanged(std::move(onLimitChanged)) {
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("filter"), std::nullopt, 20));
    auto* text = new PlainLabel(Localization::text(QString::fromLatin1(msgKey("SHARED_PAGINATION_SHOW_BY")),
                                               {{QStringLiteral("limit"), QString::number(limit)}}));
    text->setFont(AppStyle::baseFont(14));
    text->setFixedWidth(128);
    auto* face = new QWidget;
    layout::Row{icon, text}.margins(Space::ml, Space::none, Space::s, Space::none).spacing(Space::ml).attachTo(face);
    auto* button = new WidgetButton(face, {.onTap = [this] { openMenu(); },
                                           .color = QColor(Qt::transparent),
                                           .borderColor = AppColors::color(AppColors::borderGrey),
                                           .padding = {0, 0, 0, 0},
                                           .height = 48});
    layout::Row{button}.attachTo(this);
}

// popup returns at once, so the menu lives on the heap and deletes itself on closing.
void PaginationSortWidget::openMenu() {
    auto* m = new QMenu(this);
    m->setObjectName(QStringLiteral("PaginationSizes"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->setFont(AppStyle::baseFont(14));
    for (int size : sizes) {
        QAction* a = m->addAction(l10nPlural("SHARED_PAGINATION_ROWS", size));
        a->setObjectName(QString::number(size));
        a->setCheckable(true);
        // A limit that is not in sizes, such as 15, leaves every row unchecked.
        a->setChecked(size == _limit);
        connect(a, &QAction::triggered, this, [this, size] {
            if (_onLimitChanged) _onLimitChanged(size);
        });
    }
    // The point is this widget's lower left corner, so the menu drops down beneath it.
    m->popup(mapToGlobal(QPoint(0, height())));
}

// Finds the menu by the name openMenu gave it, and returns null before one has been opened.
QWidget* PaginationSortWidget::menu() const { return findChild<QMenu*>(QStringLiteral("PaginationSizes")); }

}  // namespace marvo
