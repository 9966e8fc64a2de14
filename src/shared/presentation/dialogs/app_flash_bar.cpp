#include "shared/presentation/dialogs/app_flash_bar.h"

#include <algorithm>

#include <QLayout>
#include <QPointer>

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

QString toString(FlashBarType type) {
    static const char* names[] = {"success", "warning", "info", "error"};
    return QStringLiteral("FlashBarType.") + QString::fromLatin1(names[static_cast<int>(type)]);
}

namespace {
QWidget* iconFor(FlashBarType type) {
    auto* label = new PlainLabel;
    switch (type) {
    case FlashBarType::success: label->setPixmap(AppIcons::checkCircle(AppColors::color(AppColors::success), 24)); break;
    case FlashBarType::error: label->setPixmap(AppIcons::deleteIcon()); break;
    case FlashBarType::info:
        label->setText(QStringLiteral("i"));
        label->setFont(AppStyle::baseFont(26, QFont::Bold));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(36, 36);
        label->setObjectName(QStringLiteral("FlashBarInfoMark"));
        break;
    case FlashBarType::warning: delete label; return nullptr;
    }
    return label;
}
}  // namespace

namespace {

// The page a notice raised from `context` belongs to: the nearest widget above it that the router
// shows for a route (it carries the property "route"); from a sheet or card over the window, the
// route's page shown under it. None in a window without routes (a dialog of its own).
QWidget* routePageOf(QWidget* context, QWidget* window) {
    for (QWidget* at = context; at; at = at->parentWidget())
        if (at->property("route").isValid()) return at;
    for (auto* page : window->findChildren<QWidget*>())
        if (page->property("route").isValid() && page->isVisible()) return page;
    return nullptr;
}

// The window rectangles of the widgets a notice must leave in sight (a screen marks them with the
// property "keepClearOfNotices"): the sale page's search field and cart.
QList<QRect> keptClear(QWidget* window) {
    QList<QRect> out;
    for (auto* w : window->findChildren<QWidget*>())
        if (w->property(AppFlashBar::keepClearProperty).toBool() && w->isVisible())
            out << QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return out;
}

// The widest stretch of the band [top, top + height) that no kept-clear widget reaches.
std::pair<int, int> widestFreeStretch(const QList<QRect>& clear, int windowWidth, int top, int height) {
    QList<std::pair<int, int>> taken;
    for (const QRect& r : clear)
        if (r.top() < top + height && r.bottom() >= top) taken.push_back({r.left(), r.right() + 1});
    std::sort(taken.begin(), taken.end());
    std::pair<int, int> best{0, 0};
    int from = 0;
    for (const auto& [left, right] : taken) {
        if (left - from > best.second - best.first) best = {from, left};
        from = std::max(from, right);
    }
    if (windowWidth - from > best.second - best.first) best = {from, windowWidth};
    return best;
}

}  // namespace

// Centred 32 below the top edge, below the notices already shown; where that would cover a
// kept-clear widget, in the widest stretch beside them, narrowed to fit it; where no stretch of the
// band is wide enough, in the first band further down that has one (below the widgets that fill
// the band: the sale's search row and customer field take the whole top of a window without a
// side menu).
QPoint AppFlashBar::placeIn(QWidget* window, int width) {
    // Never wider than the window leaves with 16 on either side.
    width = std::max(1, std::min(width, window->width() - 32));
    int top = 32;
    // Below the notices shown before this one (the window's children in the order they came).
    for (auto* other : window->findChildren<AppFlashBar*>(Qt::FindDirectChildrenOnly)) {
        if (other == this) break;
        if (other->isVisible() && !other->_closing) top = std::max(top, other->_target.y() + other->height() + 8);
    }
    const auto fit = [this](int w) {
        // The height the wrapped message needs at this width (adjustSize alone keeps one line).
        setFixedWidth(w);
        adjustSize();
        if (layout() && layout()->hasHeightForWidth()) resize(w, std::max(height(), layout()->totalHeightForWidth(w)));
    };
    fit(width);
    QRect place(QPoint((window->width() - width) / 2, top), size());
    const QList<QRect> clear = keptClear(window);
    const auto covers = [&clear](const QRect& at) {
        return std::any_of(clear.begin(), clear.end(), [&](const QRect& r) { return r.intersects(at); });
    };
    const int enough = std::min(width, kNarrowest);
    for (int band = top; covers(place) && band + height() <= window->height();) {
        const auto [left, right] = widestFreeStretch(clear, window->width(), band, height());
        const int room = right - left - 32;
        if (room >= enough) {
            const int fitted = std::min(width, room);
            fit(fitted);
            place = QRect(QPoint(left + (right - left - fitted) / 2, band), size());
            if (!covers(place)) break;
            fit(width);
        }
        // The next band starts below the nearest kept-clear widget in this one.
        int next = window->height();
        for (const QRect& r : clear)
            if (r.top() < band + height() && r.bottom() >= band) next = std::min(next, r.bottom() + 1 + 8);
        band = std::max(next, band + 1);
    }
    if (covers(place)) {  // nowhere free: where it stood, as before
        fit(width);
        place = QRect(QPoint((window->width() - width) / 2, top), size());
    }
    // Wholly inside the window, however many notices stand above it.
    place.moveTop(std::max(0, std::min(place.top(), window->height() - place.height())));
    place.moveLeft(std::max(0, std::min(place.left(), window->width() - place.width())));
    _target = place.topLeft();
    return _target;
}

// Where the card slides in from (and out to): beyond the top edge, else the right or the left one,
// whichever way passes over no kept-clear widget; where every way does, it appears in place.
QPoint AppFlashBar::offWindowFrom(QWidget* window, QPoint at) const {
    const QList<QRect> clear = keptClear(window);
    const QRect stands(at, size());
    for (const QPoint from : {QPoint(at.x(), -height()), QPoint(window->width(), at.y()), QPoint(-width(), at.y())}) {
        const QRect way = stands.united(QRect(from, size()));
        if (std::none_of(clear.begin(), clear.end(), [&](const QRect& r) { return r.intersects(way); })) return from;
    }
    return at;
}

bool AppFlashBar::eventFilter(QObject* watched, QEvent* event) {
    const auto t = event->type();
    // Its page hidden by a route change (not the whole window minimised): the notice goes with it.
    if (watched == _page && t == QEvent::Hide && !event->spontaneous()) {
        _closing = true;
        close();
        return QWidget::eventFilter(watched, event);
    }
    if (!_closing && (t == QEvent::Show || t == QEvent::Resize || t == QEvent::Move) && parentWidget()) {
        // At once, so that no frame shows the card over the widget that just appeared under it,
        // and once more when the layouts have settled.
        placeAgain();
        QPointer<AppFlashBar> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->placeAgain();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void AppFlashBar::placeAgain() {
    if (_closing || !parentWidget()) return;
    QWidget* window = parentWidget();
    const QPoint before = _target;
    const QPoint to = placeIn(window, _width);
    const auto slides = findChildren<QPropertyAnimation*>();
    if (slides.isEmpty()) {
        move(to);
        return;
    }
    // A slide goes on while the rest of its way is clear; else the card stands in its place at
    // once: a slide across the window would pass over what it must keep clear.
    const QRect rest = geometry().united(QRect(to, size()));
    const QList<QRect> clear = keptClear(window);
    const bool crosses = std::any_of(clear.begin(), clear.end(), [&](const QRect& r) { return r.intersects(rest); });
    if (to == before && !crosses) return;
    for (auto* slide : slides) slide->stop();
    move(to);
}

AppFlashBar* AppFlashBar::show(QWidget* context, const QString& message, FlashBarType type, std::optional<int> width) {
    return shown(new AppFlashBar(context->window(), message, type, width.value_or(420), std::nullopt), context);
}

AppFlashBar* AppFlashBar::show(QWidget* context, const QString& message, FlashBarType type, FlashBarAction action) {
    return shown(new AppFlashBar(context->window(), message, type, 420, std::move(action)), context);
}

AppFlashBar* AppFlashBar::shown(AppFlashBar* bar, QWidget* context) {
    QWidget* window = context->window();
    if (QWidget* page = routePageOf(context, window)) {
        bar->_page = page;
        page->installEventFilter(bar);
        // The page deleted (the router frees the one it left): the notice goes too.
        connect(page, &QObject::destroyed, bar, [bar] {
            bar->_closing = true;
            bar->close();
        });
    }
    bar->QWidget::show();
    bar->raise();
    return bar;
}

AppFlashBar::AppFlashBar(QWidget* window, QString message, FlashBarType type, int width, std::optional<FlashBarAction> action)
    : QWidget(window), _message(std::move(message)), _type(type) {
    setObjectName(QStringLiteral("AppFlashBar"));
    setAttribute(Qt::WA_DeleteOnClose);
    QWidget* icon = iconFor(type);
    _hasIcon = icon != nullptr;
    auto* text = new PlainLabel(_message);
    text->setObjectName(QStringLiteral("FlashBarMessage"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto* close = new PlainLabel;
    close->setObjectName(QStringLiteral("FlashBarClose"));
    close->setPixmap(AppIcons::close());
    close->setCursor(Qt::PointingHandCursor);
    if (action) {
        // The notice goes first: the way onward usually leaves the page it stands over.
        _action = button(action->label, ButtonKind::secondary,
                         [this, onPressed = std::move(action->onPressed)] {
                             const auto run = onPressed;
                             dismiss();
                             if (run) run();
                         },
                         {.height = 40, .fontSize = 14});
        _action->setObjectName(QStringLiteral("FlashBarAction"));
    }
    // The message takes the width left; the way onward, if any, stands centred under it.
    const layout::Item middle = _action ? layout::Item(layout::Column{layout::Cell{text, 1}, layout::Cell{_action, 0, Qt::AlignHCenter}}
                                                           .spacing(Space::m)
                                                           .grow(1))
                                        : layout::Item(layout::Cell{text, 1});
    layout::Row{
        icon,
        layout::Gap{icon ? Space::l : Space::none},
        middle,
        layout::Gap{Space::l},
        close,
    }
        .margins(Space::xxl)
        .spacing(Space::none)
        .attachTo(this);
    _width = width;
    const QPoint target = placeIn(window, width);
    for (auto* w : window->findChildren<QWidget*>())
        if (w->property(keepClearProperty).toBool()) w->installEventFilter(this);
    move(offWindowFrom(window, target));
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setStartValue(pos());
    slide->setDuration(500);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setEndValue(target);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(autoCloseMs, this, &AppFlashBar::dismiss);
}

void AppFlashBar::dismiss() {
    if (_closing) return;
    _closing = true;
    auto* out = new QPropertyAnimation(this, "pos", this);
    out->setDuration(200);
    out->setEndValue(parentWidget() ? offWindowFrom(parentWidget(), pos()) : QPoint(x(), -height()));
    connect(out, &QPropertyAnimation::finished, this, &QWidget::close);
    out->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppFlashBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 1; i <= 4; ++i) {
        QPainterPath shadow;
        shadow.addRoundedRect(QRectF(rect()).adjusted(4 - i, 4 - i + 2, i - 4, i - 4 + 2), 24, 24);
        p.fillPath(shadow, AppColors::color(AppColors::flashBarShadow));
    }
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 24, 24);
    p.fillPath(card, Qt::white);
}

void AppFlashBar::mousePressEvent(QMouseEvent* event) { _pressAt = event->position().toPoint(); }

void AppFlashBar::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    auto* close = findChild<QLabel*>(QStringLiteral("FlashBarClose"));
    const bool onClose = close && close->geometry().contains(at) && close->geometry().contains(_pressAt);
    const bool swiped = (at - _pressAt).manhattanLength() > 40;
    if (onClose || swiped) dismiss();
}

namespace {
// A dialog that, when not dismissible, closes only through its content: Escape and the window
// system's close request are refused.
class CustomDialog : public QDialog {
public:
    CustomDialog(QWidget* parent, bool dismissible)
        : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), _dismissible(dismissible) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!_dismissible && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!_dismissible && event->spontaneous()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }
    // The window itself is cut to the body's rounded card: a see-through window needs a
    // compositor, and without one its corners show black squares.
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        setMask(QRegion(card.toFillPolygon().toPolygon()));
    }

private:
    static constexpr int kCornerRadius = 24;  // the body's corners in the application sheet
    bool _dismissible;
};
}  // namespace

QCoro::Task<int> showDialogCustom(QWidget* context, QWidget* content, std::optional<QColor> backgroundColor,
                                 bool barrierDismissible) {
    auto* dialog = new CustomDialog(context ? context->window() : nullptr, barrierDismissible);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    auto* body = new QWidget(dialog);
    body->setObjectName(QStringLiteral("DialogBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    // The body's fill is a colour role (white unless the caller names another, transparent for
    // content that draws its own card); its corners come from the stylesheet.
    if (!setFillColour(body, backgroundColor ? backgroundColor->rgba() : AppColors::white))
        setFillColour(body, AppColors::white);
    layout::Column{body}.attachTo(dialog);
    layout::Column{content}.styleMargins().spacing(Space::xs).attachTo(body);
    const int result = co_await awaitDialog(dialog);
    co_return result;
}

}  // namespace marvo
