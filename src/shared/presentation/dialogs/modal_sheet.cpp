#include "shared/presentation/dialogs/modal_sheet.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>


#include "core/async/completer.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

QString toString(Side side) {
    static const char* names[] = {"left", "right", "top", "bottom"};
    return QStringLiteral("Side.") + QString::fromLatin1(names[static_cast<int>(side)]);
}

namespace {
// The panel: only the corners that face into the window are rounded.
class SheetPanel : public QWidget {
public:
    SheetPanel(Side side, int radius, QColor fill, QWidget* parent)
        : QWidget(parent), _side(side), _radius(radius), _fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const double d = _radius;
        const bool tl = _side == Side::right || _side == Side::bottom;
        const bool tr = _side == Side::left || _side == Side::bottom;
        const bool bl = _side == Side::right || _side == Side::top;
        const bool br = _side == Side::left || _side == Side::top;
        QPainterPath path;
        path.moveTo(r.left() + (tl ? d : 0), r.top());
        path.lineTo(r.right() - (tr ? d : 0), r.top());
        if (tr) path.quadTo(r.topRight(), QPointF(r.right(), r.top() + d));
        path.lineTo(r.right(), r.bottom() - (br ? d : 0));
        if (br) path.quadTo(r.bottomRight(), QPointF(r.right() - d, r.bottom()));
        path.lineTo(r.left() + (bl ? d : 0), r.bottom());
        if (bl) path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - d));
        path.lineTo(r.left(), r.top() + (tl ? d : 0));
        if (tl) path.quadTo(r.topLeft(), QPointF(r.left() + d, r.top()));
        p.fillPath(path, _fill);
    }

private:
    Side _side;
    int _radius;
    QColor _fill;
};

Qt::Alignment alignmentFor(Side side) {
    switch (side) {
    case Side::left: return Qt::AlignLeft | Qt::AlignVCenter;
    case Side::top: return Qt::AlignTop | Qt::AlignHCenter;
    case Side::bottom: return Qt::AlignBottom | Qt::AlignHCenter;
    default: return Qt::AlignRight | Qt::AlignVCenter;
    }
}
}  // namespace

ModalSheet::ModalSheet(QWidget* window, QWidget* content, ModalSheetOptions options)
    : QWidget(window), _o(std::move(options)),
      _panel(new SheetPanel(_o.side, _o.radius.value_or(64), _o.backgroundColor, this)), _keysBefore(keysHolder(window)) {
    setGeometry(window->rect());
    layout::Column{content}.spacing(Space::xs).attachTo(_panel);
    content->setProperty("marvoModalSheet", QVariant::fromValue(static_cast<QObject*>(this)));
    window->installEventFilter(this);
    const QRect target = panelTarget();
    QRect start = target;
    switch (_o.side) {
    case Side::right: start.moveLeft(width()); break;
    case Side::left: start.moveRight(-1); break;
    case Side::top: start.moveBottom(-1); break;
    case Side::bottom: start.moveTop(height()); break;
    }
    _panel->setGeometry(start);
    auto* slide = new QPropertyAnimation(_panel, "geometry", this);
    slide->setDuration(300);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setEndValue(target);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    show();
    raise();
    // The keyboard goes with the sheet: its window takes the activation, its first field the focus
    // unless the content chose, and while it is the top sheet the focus does not leave it for the screen under the barrier
    // (nor is lost when the control holding it is rebuilt).
    _panel->setFocusPolicy(Qt::StrongFocus);
    QTimer::singleShot(0, this, [this] { takeFocus(); });
    _focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (_closing || !isVisible() || !isTopSheet()) return;
        if (now && (isAncestorOf(now) || now->window() != this->window())) return;
        QTimer::singleShot(0, this, [this] {
            QWidget* focus = QApplication::focusWidget();
            if (_closing || !isVisible() || !isTopSheet() || (focus && (isAncestorOf(focus) || focus->window() != this->window()))) return;
            takeFocus();
        });
    });
}

ModalSheet::~ModalSheet() {
    _closing = true;
    disconnect(_focusWatch);
}

bool ModalSheet::isTopSheet() const {
    const auto siblings = parentWidget()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it)
        if (auto* sheet = qobject_cast<ModalSheet*>(*it); sheet && sheet->isVisible() && !sheet->_closing) return sheet == this;
    return false;
}

void ModalSheet::takeFocus() {
    if (_closing) return;
    if (QWidget* focus = QApplication::focusWidget(); focus && _panel->isAncestorOf(focus)) return;
    QWidget* content = _panel->layout() && _panel->layout()->count() > 0 ? _panel->layout()->itemAt(0)->widget() : nullptr;
    if (auto* edit = content ? firstTypingField(content) : nullptr)
        edit->setFocus(Qt::OtherFocusReason);
    else
        _panel->setFocus(Qt::OtherFocusReason);
    // Its window takes the keys, unless a question over it has them.
    if (QWidget* active = QApplication::activeWindow(); !active || !active->isVisible()) activateForKeys(window());
}

ModalSheet* ModalSheet::of(const QWidget* content) {
    for (const QWidget* w = content; w; w = w->parentWidget()) {
        const QVariant v = w->property("marvoModalSheet");
        if (v.isValid()) return qobject_cast<ModalSheet*>(v.value<QObject*>());
    }
    return nullptr;
}

void ModalSheet::setWidth(std::optional<int> width) {
    if (_o.width == width) return;
    _o.width = width;
    for (auto* slide : findChildren<QPropertyAnimation*>())
        if (slide->targetObject() == _panel && slide->state() == QAbstractAnimation::Running) slide->setEndValue(panelTarget());
    _panel->setGeometry(panelTarget());
}

QRect ModalSheet::panelTarget() const {
    const QRect area = rect().marginsRemoved(_o.padding);
    const QSize hint = _panel->sizeHint().expandedTo(_panel->minimumSizeHint());
    // A size asked for is the most the sheet takes: a window made smaller while the sheet is open
    // (a till's window restored from full screen) keeps all of it in sight.
    const QSize size(std::min(_o.width.value_or(hint.width()), area.width()),
                     _o.fullHeight ? area.height() : std::min(_o.height.value_or(hint.height()), area.height()));
    const Qt::Alignment a = _o.alignment.value_or(alignmentFor(_o.side));
    int x = area.left() + (area.width() - size.width()) / 2;
    int y = area.top() + (area.height() - size.height()) / 2;
    if (a & Qt::AlignLeft) x = area.left();
    if (a & Qt::AlignRight) x = area.right() + 1 - size.width();
    if (a & Qt::AlignTop) y = area.top();
    if (a & Qt::AlignBottom) y = area.bottom() + 1 - size.height();
    return {QPoint(x, y), size};
}

bool ModalSheet::focusNextPrevChild(bool next) {
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from)) from = this;
    QWidget* w = from;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != from && w != nullptr);
    return true;  // nothing else to go to: the focus stays in the sheet
}

QColor ModalSheet::barrierColor() const { return _o.isFirstLayer ? AppColors::color(AppColors::barrier) : QColor(Qt::transparent); }

void ModalSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), barrierColor());
}

void ModalSheet::mouseReleaseEvent(QMouseEvent* event) {
    if (_o.barrierDismissible && !_panel->geometry().contains(event->position().toPoint())) close();
}

bool ModalSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // A slide still under way ends where the panel now belongs, not where it did when it began.
        for (auto* slide : findChildren<QPropertyAnimation*>())
            if (slide->targetObject() == _panel && slide->state() == QAbstractAnimation::Running) slide->setEndValue(panelTarget());
        _panel->setGeometry(panelTarget());
    }
    return QWidget::eventFilter(watched, event);
}

void ModalSheet::close(std::optional<QVariant> result) {
    if (_closing) return;
    _closing = true;
    Q_EMIT finished(result);
    // The keys go back to what had them when the sheet opened, unless the step after it (the
    // caller, resumed by `finished`) has given them to a field of its own.
    QWidget* focus = QApplication::focusWidget();
    const bool keysHere = !focus || isAncestorOf(focus) || (!QApplication::activeWindow() && isAncestorOf(window()->focusWidget()));
    hide();
    if (keysHere) handKeysBack(_keysBefore);
    deleteLater();
}

QCoro::Task<std::optional<QVariant>> showModalSheet(QWidget* context, QWidget* content, ModalSheetOptions options) {
    auto* sheet = new ModalSheet(context->window(), content, std::move(options));
    Completer<std::optional<QVariant>> done;
    QObject::connect(sheet, &ModalSheet::finished, sheet, [done](std::optional<QVariant> result) { done.complete(std::move(result)); });
    // A sheet destroyed with its window, never closed, counts as dismissed: otherwise the waiting
    // caller (and all it holds) would never be resumed. Not resumed inside the sheet's destructor,
    // where the caller would meet a half-destroyed window.
    QObject::connect(sheet, &QObject::destroyed,
                     [done] { QTimer::singleShot(0, [done] { done.complete(std::nullopt); }); });
    auto closed = done.future();
    std::optional<QVariant> result = co_await std::move(closed);
    co_return result;
}

}  // namespace marvo
