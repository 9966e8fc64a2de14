#pragma once

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace marvo {

// A tappable, rounded, filled box around any content.
class WidgetButton : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::function<void()> onTap;
        std::function<void(bool)> onHover;
        std::optional<QColor> color;        // 0xFFF5F5F5
        std::optional<QColor> borderColor;  // a 1-pixel frame when given
        std::optional<int> borderRadius;    // 16
        QMargins padding{8, 8, 8, 8};
        std::optional<int> width;
        std::optional<int> height;
        std::optional<QColor> hoverColor;
        std::optional<QColor> highlightColor;
    };
    WidgetButton(QWidget* child, Params params, QWidget* parent = nullptr);
    void setParams(Params params);
    [[nodiscard]] const Params& params() const { return _p; }
    [[nodiscard]] QWidget* child() const { return _child; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Tab reaches a button that does something; Space or Enter taps it.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Params _p;
    QWidget* _child;
    QHBoxLayout* _layout;
    bool _hovered = false;
    bool _pressed = false;
};

// A round icon button (48 × 48, padding 16 around the icon).
class CircularButton : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::function<void()> onTap;
        QPixmap icon;  // AppIcons arrowBack when empty
        int padding = 16;
        int width = 48;
        int height = 48;
        std::optional<QColor> color;  // 0xFFF5F5F5
    };
    explicit CircularButton(Params params, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Params _p;
    bool _pressed = false;
};

// Text that acts as a button: no underline, no hover or press overlay.
class AppTextButton : public QWidget {
    Q_OBJECT
public:
    AppTextButton(QString text, QColor color, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString _text;
    QColor _color;
    std::function<void()> _onTap;
};

// The 192 × 56 button that opens a list page's filter panel; its chevron turns while it is open.
class FilterButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double chevronTurn READ chevronTurn WRITE setChevronTurn)
public:
    FilterButton(std::function<void()> onTap, bool isOpen, QWidget* parent = nullptr);
    void setOpen(bool isOpen);
    [[nodiscard]] double chevronTurn() const { return _turn; }
    void setChevronTurn(double turn);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onTap;
    bool _open = false;
    double _turn = 0;  // 0 closed, 0.5 open (half a turn)
};

}  // namespace marvo
