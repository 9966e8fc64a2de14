#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace marvo {

// Keeps the window content laid out at least 1390 logical pixels wide: a narrower window shows
// the content laid out at 1390 and scaled down uniformly, pointer positions included.
class ScalingBox : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int minimumLayoutWidth = 1390;
    explicit ScalingBox(QWidget* child, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* child() const { return _child; }
    [[nodiscard]] double scaleFactor() const { return _scale; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _child;
    QGraphicsProxyWidget* _proxy;
    double _scale = 1;
};

// True for an absolute local file path; false for an empty text and for web addresses.
[[nodiscard]] bool isLocalImagePath(const QString& path);

}  // namespace marvo
