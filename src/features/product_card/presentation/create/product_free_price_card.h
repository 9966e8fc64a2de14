#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace marvo::product_card {

// A pill with a white knob: at the end on the accent colour when on, at the start on grey when
// off. A click asks for the other value; the pill moves only when its owner gives it.
class ProductPillToggle : public QWidget {
public:
    static constexpr int moveMs = 200;
    ProductPillToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    void setValue(bool value);
    [[nodiscard]] bool value() const { return _value; }
    // Where the knob stands now: 0 at the start, 1 at the end.
    [[nodiscard]] double knobPosition() const { return _position; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool _value;
    std::function<void(bool)> _onChanged;
    double _position;
    QVariantAnimation* _move;
};

// The grey card that makes a product sold at a price the cashier types: the toggle, and beside
// it what it means.
class ProductFreePriceCard : public QWidget {
public:
    ProductFreePriceCard(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    void setValue(bool value) { _toggle->setValue(value); }
    [[nodiscard]] ProductPillToggle* toggle() const { return _toggle; }

private:
    ProductPillToggle* _toggle;
};

}  // namespace marvo::product_card
