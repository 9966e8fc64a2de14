#include "shared/presentation/widgets/scaling_box.h"

#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QResizeEvent>

namespace marvo {

ScalingBox::ScalingBox(QWidget* child, QWidget* parent) : QGraphicsView(parent), _child(child) {
    setScene(new QGraphicsScene(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setStyleSheet(QStringLiteral("background: transparent;"));
    _proxy = scene()->addWidget(child);
}

void ScalingBox::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    const QSize window = event->size();
    if (window.width() <= 0 || window.height() <= 0) return;
    QSizeF layout(window);
    _scale = 1;
    if (window.width() < minimumLayoutWidth) {
        _scale = static_cast<double>(window.width()) / minimumLayoutWidth;
        layout = QSizeF(minimumLayoutWidth, window.height() / _scale);
    }
    _proxy->resize(layout);
    scene()->setSceneRect(QRectF(QPointF(0, 0), layout));
    setTransform(QTransform::fromScale(_scale, _scale));
}

bool isLocalImagePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1String("http"))) return false;
    return QDir::isAbsolutePath(path);
}

}  // namespace marvo
