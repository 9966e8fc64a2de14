#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace marvo {

class ShortCutContainerWidget;

// The labelled push button of every screen. `isDisabled` picks the grey look and detaches
// `onPressed` (the widget is disabled too, unless it has `onLongPress`); `isLoading` shows the
// loader and swallows presses; the two are independent.
class CustomButton : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString text;
        std::function<void()> onPressed;
        std::function<void()> onLongPress;
        QColor color;
        QColor textColor;
        std::optional<int> width;
        int height = 56;
        int fontSize = 16;
        std::optional<QMargins> padding;
        bool isLoading = false;
        QColor loaderColor = Qt::white;
        std::optional<double> loaderScale;
        std::optional<int> borderRadius;
        bool isDisabled = false;
        std::optional<QString> shortcut;  // label of the key cap shown right of the text
        QColor shortcutBorderColor;
        std::optional<QColor> shortcutTextColor;
    };

    explicit CustomButton(Params params, QWidget* parent = nullptr);
    void setParams(Params params);
    [[nodiscard]] const Params& params() const { return _p; }

    [[nodiscard]] QColor fillColor() const;
    [[nodiscard]] QColor labelColor() const;
    [[nodiscard]] double loaderStrokeWidth() const;
    [[nodiscard]] double loaderScaleValue() const { return _p.loaderScale.value_or(0.6); }
    [[nodiscard]] bool isPressedDown() const { return _pressed; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void apply();
    [[nodiscard]] bool pressable() const;

    Params _p;
    bool _pressed = false;
    bool _longPressFired = false;
    bool _keyboardFocus = false;  // the ring shows for keyboard focus only
    QTimer* _longPress;
    QVariantAnimation* _spin;
    QPointer<ShortCutContainerWidget> _cap;
};

}  // namespace marvo
