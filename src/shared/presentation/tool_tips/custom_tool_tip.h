#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace marvo {

// The outline of the tooltip bubble: a rounded body with a small arrow pointing at the control,
// up (bubble below the control) or down (bubble above it). The bottom 10 of the rectangle stay
// free for the downward arrow.
struct TooltipShapeBorder {
    double arrowWidth = 10;
    double arrowHeight = 10;
    double arrowArc = 0.5;
    double radius = 16;
    bool preferBelow = true;
    [[nodiscard]] QPainterPath outerPath(const QRectF& rect) const;
};

// The system's tooltip: a grey bubble with white text, shown while the pointer rests on `child`.
class CustomToolTip : public QObject {
    Q_OBJECT
public:
    // Attaches the tooltip to `child` (owned by it).
    static CustomToolTip* attach(QWidget* child, const QString& message, bool preferBelow,
                                 std::optional<int> verticalOffset = std::nullopt);
    [[nodiscard]] QWidget* bubble() const { return _bubble; }
    [[nodiscard]] const QString& message() const { return _message; }
    // An empty message shows no bubble.
    void setMessage(const QString& message);
    void showBubble();
    void hideBubble();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CustomToolTip(QWidget* child, QString message, bool preferBelow, int verticalOffset);
    QWidget* _child;
    QString _message;
    bool _preferBelow;
    int _verticalOffset;
    QPointer<QWidget> _bubble;
};

}  // namespace marvo
