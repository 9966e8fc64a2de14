#pragma once

#include <QWidget>

class QGraphicsProxyWidget;
class QGraphicsView;

namespace marvo {

// Keeps the window content laid out at least 1390 logical pixels wide: a narrower window shows
// the content laid out at 1390 and scaled down uniformly, pointer positions included. At 1390
// and wider the content is an ordinary child filling the box (no scene, no proxy: text, popups
// and input methods work natively); the scene and its proxy exist only while the box is narrower.
class ScalingBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumLayoutWidth = 1390;
    explicit ScalingBox(QWidget* child, QWidget* parent = nullptr);
    ~ScalingBox() override;
    [[nodiscard]] QWidget* child() const { return _child; }
    [[nodiscard]] double scaleFactor() const { return _scale; }
    // The view that shows the scaled content, or nullptr while the content is not scaled.
    [[nodiscard]] QGraphicsView* view() const { return _view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scaleTo(QSize window);
    void embed();
    void release();

    QWidget* _child;
    QGraphicsView* _view = nullptr;
    QGraphicsProxyWidget* _proxy = nullptr;
    double _scale = 1;
};

// True for an absolute local file path; false for an empty text and for web addresses.
[[nodiscard]] bool isLocalImagePath(const QString& path);

}  // namespace marvo
