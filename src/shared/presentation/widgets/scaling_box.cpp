/*
 * Holds one child either directly or, when the box is too narrow, inside a graphics scene that
 * shrinks it. Each resize goes to scaleTo(), which picks the mode: embed() moves the child into
 * the scene, release() takes it back, and both do nothing when already in the wanted state.
 */
#include "shared/presentation/widgets/scaling_box.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QResizeEvent>

namespace marvo {

ScalingBox::ScalingBox(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    _child->setParent(this);
    _child->move(0, 0);
}

ScalingBox::~ScalingBox() {
    // The content belongs to the box, not to the scene: take it back before the view goes.
    release();
}

void ScalingBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scaleTo(event->size());
}

void ScalingBox::scaleTo(QSize window) {
    if (window.width() <= 0 || window.height() <= 0) return;
    if (window.width() >= minimumLayoutWidth) {
        release();
        _scale = 1;
        _child->setGeometry(QRect(QPoint(0, 0), window));
        return;
    }
    embed();
    // A box of 695 x 500 gives a scale of 0.5: the child is laid out at 1390 x 1000 and drawn at
    // half size.
    _scale = static_cast<double>(window.width()) / minimumLayoutWidth;
    const QSizeF layout(minimumLayoutWidth, window.height() / _scale);
    _view->setGeometry(QRect(QPoint(0, 0), window));
    _proxy->resize(layout);
    _view->scene()->setSceneRect(QRectF(QPointF(0, 0), layout));
    _view->setTransform(QTransform::fromScale(_scale, _scale));
}

void ScalingBox::embed() {
    if (_view) return;
    // Asked before the child moves, because reparenting takes the focus away from it.
    const bool hadFocus = _child->isAncestorOf(QApplication::focusWidget());
    _view = new QGraphicsView(this);
    _view->setScene(new QGraphicsScene(_view));
    _view->setFrameShape(QFrame::NoFrame);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _view->setObjectName(QStringLiteral("ScalingBoxView"));
    // A scene accepts only a widget without a parent outside it.
    _child->setParent(nullptr);
    _proxy = _view->scene()->addWidget(_child);
    _view->show();
    if (hadFocus) _view->setFocus();
}

void ScalingBox::release() {
    if (!_view) return;
    // Must come before the view is deleted: the scene goes with the view, and a proxy deletes the
    // widget it still holds.
    _proxy->setWidget(nullptr);  // hands the content back without deleting it
    _child->setParent(this);
    _child->move(0, 0);
    // setParent() hides a widget, so it has to be shown again.
    _child->show();
    _proxy = nullptr;
    delete _view;
    _view = nullptr;
}

bool isLocalImagePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1String("http"))) return false;
    return QDir::isAbsolutePath(path);
}

}  // namespace marvo
