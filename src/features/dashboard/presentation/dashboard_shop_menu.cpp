/*
 * Builds a popup window holding a card with a scrolling list of rows, and reports one row index
 * when the window goes away. Pressing a row stores its index in `_chosen` and closes the window;
 * closing hides it, and `hideEvent` hands `_chosen` to the callback. A close without a press takes
 * the same path, so the callback then gets the index given to the constructor. `_told` keeps the
 * report to a single call, however often the window is hidden.
 */
#include "features/dashboard/presentation/dashboard_shop_menu.h"

#include <QGraphicsDropShadowEffect>
#include <QHideEvent>
#include <QScrollArea>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo::dashboard {

DashboardShopMenu::DashboardShopMenu(QWidget* window, const QStringList& rows, int chosen, std::function<void(int)> onClosed)
    : QFrame(window, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), _chosen(chosen), _onClosed(std::move(onClosed)) {
    setObjectName(QStringLiteral("dashboardShopMenu"));
    // Closing also deletes the object, so whoever keeps a pointer to it needs one that clears
    // itself, as the page's QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    // The panel is a white card with a shadow on a see-through window a little larger than it, so
    // it stands out over the page's white cards.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(panelWidth + 2 * int(shadowMargin), panelHeight + 2 * int(shadowMargin));
    auto* body = new QWidget;
    _panel = body;
    body->setFixedSize(panelWidth, panelHeight);
    setSurface(body, Surface::card);
    auto* shadow = new QGraphicsDropShadowEffect(body);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(AppColors::color(AppColors::popupShadow));
    body->setGraphicsEffect(shadow);
    QBoxLayout* list = nullptr;
    auto* content = layout::Column{}.spacing(Space::none).margins(Space::none).into(list).widget();
    for (int row = 0; row < rows.size(); ++row) {
        auto* mark = new PlainLabel;
        mark->setPixmap(AppIcons::asset(QStringLiteral("check_mark.svg"), QSize(20, 20), QColor::fromRgba(AppColors::primary)));
        mark->setFixedSize(20, 20);
        mark->setVisible(row == chosen);
        auto* name = styledText(rows[row], TextStyle::body, Tone::normal);
        name->setWordWrap(true);  // a long shop name takes two lines of the row
        auto* line = layout::Row{layout::Cell{name, 1}, mark}.spacing(Space::s).widget();
        // `row` is captured by value, so each button keeps its own index. `_chosen` is set before
        // close() because close() hides the window at once, and `hideEvent` reads it there.
        auto* button = new WidgetButton(line, {.onTap = [this, row] {
                                                   _chosen = row;
                                                   close();
                                               },
                                               .color = QColor::fromRgba(AppColors::white),
                                               .borderRadius = 0,
                                               .padding = {16, 0, 16, 0},
                                               .height = rowHeight});
        list->addWidget(button);
        _rows.push_back(button);
        _marks.push_back(mark);
    }
    // Holds a short list at the top: two rows take 112 of the panel's 224 pixels, and the stretch
    // fills the rest.
    list->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    layout::Column{scroll}.margins(Space::s).spacing(Space::none).attachTo(body);
    layout::Column{body}.margins(shadowMargin).spacing(Space::none).attachTo(this);
    // A popup is placed in screen coordinates. Taking the shadow margin off first puts the card,
    // not the see-through edge, at (288, 96) of the window.
    move(window->mapToGlobal(placeInWindow - QPoint(int(shadowMargin), int(shadowMargin))));
}

// An index outside the list gives false: with three rows, both -1 and 3 do.
bool DashboardShopMenu::marked(int row) const {
    return row >= 0 && row < int(_marks.size()) && !_marks[std::size_t(row)]->isHidden();
}

void DashboardShopMenu::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (_told) return;
    _told = true;
    if (_onClosed) _onClosed(_chosen);
}

}  // namespace marvo::dashboard
