/*
 * Draws the main window's side menu and turns clicks, keys and hovering into page choices. The
 * body is thrown away and built again by rebuild() from _p, _subMenuOpen and _openedIndex, so the
 * other methods change these first and then call it. Expanded, a click on an entry goes through
 * openEntry() to the list of its pages, and a click on a page ends in choose(), which hands it to
 * the owner's callback. Collapsed, hovering calls hoverEntry(), whose pop-up lines end in the same
 * choose(). While the pop-up is open, an event filter on the whole application watches for what
 * closes it.
 */
#include "features/main_window/presentation/side_navigation_bar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/widgets/pressable_picture.h"

namespace marvo {
namespace {

// One clickable row of the menu: icon, title, optional arrows.
class MenuTile : public QFrame {
public:
    MenuTile(const QString& icon, const QString& title, bool showTitle, bool forward, bool back, bool highlighted,
             std::function<void()> onTap, std::function<void(bool)> onHover = {})
        : _onTap(std::move(onTap)), _onHover(std::move(onHover)) {
        setObjectName(QStringLiteral("menuTile"));
        // visibleTitles() reads the title from this property, so it is found even when a collapsed
        // menu shows the icon alone.
        setProperty("menuTitle", title);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setProperty("highlighted", highlighted);  // the application sheet draws the tile
        // Reached with Tab and chosen with Enter or Space; a click does not take the keys away.
        setFocusPolicy(Qt::TabFocus);
        const auto picture = [](const QString& name) {
            auto* label = new PlainLabel;
            label->setPixmap(AppIcons::get(name));
            return label;
        };
        layout::Row{
            back ? picture(QStringLiteral("arrowBack")) : nullptr,
            layout::Cell{icon.isEmpty() ? nullptr : picture(icon), 0, showTitle ? Qt::Alignment() : Qt::AlignHCenter},
            layout::Cell{showTitle ? styledText(title, TextStyle::bodySmall, highlighted ? Tone::primary : Tone::strong) : nullptr, 1},
            forward && showTitle ? picture(QStringLiteral("arrowRight")) : nullptr,
        }.margins(Space::m, Space::s).spacing(Space::sm).attachTo(this);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        // The handler may rebuild the menu or close the pop-up this tile belongs to. The tile
        // outlives the call because both remove it with deleteLater().
        if (_onTap) _onTap();
    }
    void keyPressEvent(QKeyEvent* e) override {
        const int key = e->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && _onTap) {
            e->accept();
            _onTap();
            return;
        }
        QFrame::keyPressEvent(e);
    }
    // Hovering is reported on the side: the event still goes on to QFrame for its normal handling.
    bool event(QEvent* e) override {
        if (_onHover && e->type() == QEvent::Enter) _onHover(true);
        if (_onHover && e->type() == QEvent::Leave) _onHover(false);
        return QFrame::event(e);
    }

private:
    std::function<void()> _onTap;
    std::function<void(bool)> _onHover;
};

}  // namespace

SideNavigationBar::SideNavigationBar(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("SideNavigationBar"));
    setAttribute(Qt::WA_StyledBackground);
    _logo = new PressablePicture;
    _logo->setObjectName(QStringLiteral("menuLogo"));
    // The callbacks are looked up in _p at the moment of the click, so update() can replace them
    // without connecting anything again.
    _logo->onTap = [this] {
        if (_p.onLogoTap) _p.onLogoTap();
    };
    _logo->onLongPress = [this] {
        if (_p.onLogoLongPress) _p.onLogoLongPress();
    };
    auto* toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("menuToggle"));
    toggle->setAutoRaise(true);
    toggle->setFixedSize(32, 32);
    connect(toggle, &QToolButton::clicked, this, [this] {
        if (_p.onToggle) _p.onToggle();
    });
    _body = layout::Column{}.margins(Space::none, Space::s, Space::none, Space::none).spacing(Space::xxs).into(_bodyLayout).widget();
    // The body takes the spare height, which keeps a footer added to _root later at the bottom.
    layout::Column{layout::Row{_logo, layout::stretch, toggle}.spacing(Space::xs), layout::Cell{_body, 1}}
        .margins(Space::l)
        .spacing(Space::m)
        .into(_root)
        .attachTo(this);
    rebuild();
}

SideNavigationBar::~SideNavigationBar() { closePopup(); }

void SideNavigationBar::update(Params params) {
    // Passing the same footer again keeps the widget in place; a different one, or null, retires
    // the old one here, and rebuild() adds the new one.
    if (_footer && params.footer != _footer) {
        _footer->hide();  // gone from the menu now, deleted on the next turn of the loop
        _footer->deleteLater();
    }
    _p = std::move(params);
    rebuild();
}

void SideNavigationBar::rebuild() {
    // Collapsing drops the drill-down, so the branch below that draws an opened entry runs in the
    // expanded menu alone.
    if (!_p.expanded) _subMenuOpen = false;
    setFixedWidth(_p.expanded ? expandedWidth : collapsedWidth);
    _logo->setPixmap(AppIcons::get(_p.expanded ? QStringLiteral("marvoLogoFull") : QStringLiteral("marvoLogo")));
    if (auto* toggle = findChild<QToolButton*>(QStringLiteral("menuToggle"))) {
        QPixmap arrow = AppIcons::get(QStringLiteral("expanding"));
        if (!_p.expanded) arrow = arrow.transformed(QTransform().rotate(180));
        toggle->setIcon(QIcon(arrow));
    }
    // A menu worked from the keyboard keeps the keys: the rebuilt menu's tile for the next step
    // (the first page of an opened entry, the entry just closed) takes the focus.
    const QWidget* focus = QApplication::focusWidget();
    // Asked before the old tiles are hidden, since hiding the focused tile makes it lose the
    // focus.
    const bool keysInMenu = focus && _body->isAncestorOf(focus);
    // takeAt() hands over the layout item but not the widget, so the two are released separately.
    // The stretch at the end has no widget. Tiles go with deleteLater() because this may be
    // running inside the click of one of them.
    while (QLayoutItem* item = _bodyLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The opened entry is remembered by position, not by identity. With entry 3 open and a new
    // list of three items, 3 >= 3 closes the drill-down, which keeps the indexing below in range.
    if (_openedIndex >= int(_p.items.size())) _subMenuOpen = false;
    if (!_subMenuOpen) {
        for (int i = 0; i < int(_p.items.size()); ++i) {
            const MenuItem& item = _p.items[size_t(i)];
            // Both handlers check the mode: a click opens the entry when expanded, the pointer
            // entering shows the pop-up when collapsed. Leaving the tile does nothing, so the
            // pointer can travel to the pop-up.
            auto* tile = new MenuTile(item.icon, l10n(item.titleKey), _p.expanded, true, false, false,
                                      [this, i] {
                                          if (_p.expanded) openEntry(i);
                                      },
                                      [this, i](bool entered) {
                                          if (entered && !_p.expanded) hoverEntry(i);
                                      });
            _bodyLayout->addWidget(tile);
        }
    } else {
        const MenuItem& item = _p.items[size_t(_openedIndex)];
        _bodyLayout->addWidget(new MenuTile(item.icon, l10n(item.titleKey), true, false, true, false, [this] { closeEntry(); }));
        for (const SubMenuItem& sub : item.subItems) {
            const AppPagesEnum page = sub.page;
            // The highlight follows selectedPage from the last update(). choose() does not change
            // it, so the mark moves when the owner passes the new page in.
            _bodyLayout->addWidget(new MenuTile({}, l10n(sub.titleKey), true, false, false, page == _p.selectedPage,
                                                [this, page] { choose(page); }));
        }
    }
    _bodyLayout->addStretch();
    // The menu is the first stop of Tab after the frame that holds the keys: its entries, then the
    // arrow, then the page. New tiles would otherwise join the window's Tab chain behind the page
    // shown. (Qt orders only widgets that take the focus.)
    QWidget* previous = nullptr;
    // The nearest ancestor that accepts the focus is the anchor of the chain. If there is none,
    // the chain starts at the first tile.
    for (QWidget* p = parentWidget(); p && !previous; p = p->parentWidget())
        if (p->focusPolicy() != Qt::NoFocus) previous = p;
    for (int i = 0; i < _bodyLayout->count(); ++i) {
        QWidget* tile = _bodyLayout->itemAt(i)->widget();
        if (!tile) continue;
        if (previous) QWidget::setTabOrder(previous, tile);
        previous = tile;
    }
    if (auto* toggle = findChild<QToolButton*>(QStringLiteral("menuToggle")); toggle && previous)
        QWidget::setTabOrder(previous, toggle);
    if (keysInMenu) {
        // Opening entry 2 focuses item 1, the first page below the heading at 0; closing it
        // focuses item 2, the entry itself. An entry without pages has the stretch at 1, which has
        // no widget, so the focus is not set.
        const int next = _subMenuOpen ? 1 : _openedIndex;
        if (auto* item = _bodyLayout->itemAt(next); item && item->widget()) item->widget()->setFocus(Qt::TabFocusReason);
    }
    if (_p.footer && _p.footer != _footer) {
        _footer = _p.footer;
        _root->addWidget(_footer);
    }
}

QStringList SideNavigationBar::visibleTitles() const {
    QStringList out;
    // Retired tiles stay children of the body until the event loop deletes them. They have already
    // left the layout, so indexOf() gives -1 and they are not listed.
    for (auto* tile : _body->findChildren<QFrame*>(QStringLiteral("menuTile"), Qt::FindDirectChildrenOnly))
        if (!tile->property("deleting").toBool() && _bodyLayout->indexOf(tile) >= 0) out << tile->property("menuTitle").toString();
    return out;
}

void SideNavigationBar::openEntry(int index) {
    // A refused call leaves the state and the tiles as they were.
    if (index < 0 || index >= int(_p.items.size()) || !_p.expanded) return;
    _openedIndex = index;
    _subMenuOpen = true;
    rebuild();
}

void SideNavigationBar::closeEntry() {
    // _openedIndex is kept on purpose: rebuild() uses it to put the focus back on the entry just
    // left.
    _subMenuOpen = false;
    rebuild();
}

void SideNavigationBar::choose(AppPagesEnum page) {
    // The pop-up goes first, so the owner's callback already finds popup() empty.
    closePopup();
    if (_p.onPageSelected) _p.onPageSelected(page);
}

void SideNavigationBar::closePopup() {
    // Removed before the check, so the filter also goes when the pop-up was destroyed with its
    // window and the pointer has become null. Removing a filter that is not installed does
    // nothing.
    qApp->removeEventFilter(this);
    if (!_popup) return;
    _popup->hide();
    _popup->deleteLater();
    _popup = nullptr;
}

// Sees the events of the whole application while a pop-up is open. A press outside closes the
// pop-up and still reaches its target, whereas Escape is consumed by returning true.
bool SideNavigationBar::eventFilter(QObject* watched, QEvent* event) {
    if (!_popup) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // By position: the press travels up to the parents, and the pop-up's own lines pass it on.
        const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
        const QRect popup(_popup->mapToGlobal(QPoint(0, 0)), _popup->size());
        if (!popup.contains(at.toPoint())) closePopup();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closePopup();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SideNavigationBar::hoverEntry(int index) {
    if (index < 0 || index >= int(_p.items.size())) return;
    // At most one pop-up exists, and the filter is taken off here before it is installed again
    // below.
    closePopup();
    // The window is the parent, not the menu, because a child of the menu would be clipped to its
    // 96 pixels.
    auto* popup = new QFrame(window());
    popup->setObjectName(QStringLiteral("menuPopup"));
    popup->setAttribute(Qt::WA_StyledBackground);
    QBoxLayout* column = nullptr;
    layout::Column{}.margins(Space::s).spacing(Space::xs).into(column).attachTo(popup);
    for (const SubMenuItem& sub : _p.items[size_t(index)].subItems) {
        const AppPagesEnum page = sub.page;
        auto* line = new MenuTile({}, l10n(sub.titleKey), true, false, false, false, [this, page] { choose(page); });
        line->setFixedHeight(48);
        column->addWidget(line);
    }
    popup->setMinimumWidth(200);
    popup->adjustSize();
    // Window coordinates, computed from the index and not read from the tile: entry 0 opens at y
    // 150, entry 2 at y 250. The x of 100 clears a collapsed menu 96 wide at the window's left
    // edge.
    popup->move(100, 150 + 50 * index);
    // A child added to a window already on screen stays hidden until shown; raising it puts it
    // above the page.
    popup->show();
    popup->raise();
    _popup = popup;
    qApp->installEventFilter(this);
}

}  // namespace marvo
