#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace marvo {

// Two options on a grey track with a white knob over the chosen one; the caller keeps the value
// and flips it in `onTap`.
class CustomSwitch : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString firstLabel;
        QString secondLabel;
        std::function<void()> onTap;
        std::optional<int> height;  // 56
        std::optional<int> width;   // the parent's width
        int selectedIndex = 0;      // 0 the first label, anything else the second
    };
    explicit CustomSwitch(Params params, QWidget* parent = nullptr);
    void setParams(Params params);
    [[nodiscard]] bool secondSelected() const { return _p.selectedIndex != 0; }
    [[nodiscard]] QRectF knobRect() const;
    // Wide enough for the longer label inside the knob.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Tab reaches the switch; Space, Enter or an arrow flips it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Params _p;
    double _position = 0;  // 0 left … 1 right
    QVariantAnimation* _move;
};

// n options sharing the width evenly, with a white indicator that slides to the chosen one.
class MultiOptionSwitch : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QStringList labels;
        std::function<void(int)> onChanged;
        int height = 56;
        int selectedIndex = 0;
        int borderRadius = 16;
        std::optional<QColor> color;  // 0xFFF5F5F5
        std::optional<int> indicatorBorderRadius;
        bool hasShadow = true;
    };
    explicit MultiOptionSwitch(Params params, QWidget* parent = nullptr);
    void setParams(Params params);
    [[nodiscard]] QRectF indicatorRect() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Params _p;
    double _position = 0;  // index, animated
    QVariantAnimation* _move;
};

}  // namespace marvo
