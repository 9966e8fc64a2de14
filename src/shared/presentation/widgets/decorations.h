#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QVariantAnimation;

namespace marvo {

// A filled circle.
class Circle : public QWidget {
    Q_OBJECT
public:
    explicit Circle(QColor color, std::optional<int> size = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
};

// Dashes along the top edge of a canvas: dash, gap, dash… The last dash is not shortened.
struct DashedLinePainter {
    double dashWidth;
    double gap;
    std::optional<QColor> color;  // 0xFFEAEAEA
    [[nodiscard]] std::vector<std::pair<double, double>> dashes(double canvasWidth) const;
    void paint(QPainter& painter, double canvasWidth) const;
};

// A dotted rule across the available width (or `width`).
class DottedLine : public QWidget {
    Q_OBJECT
public:
    explicit DottedLine(std::optional<int> width = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// `child` framed by a dashed rounded rectangle.
class DashedBorder : public QWidget {
    Q_OBJECT
public:
    explicit DashedBorder(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Paints `child` through a moving highlight while loading (skeleton rows of lists).
class MakeShimmer : public QWidget {
    Q_OBJECT
public:
    MakeShimmer(QWidget* child, bool isLoading, QWidget* parent = nullptr);
    void setLoading(bool isLoading);
    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] bool isAnimating() const;
    // Where the sweep is, 0 … 1.
    [[nodiscard]] double phase() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _child;
    bool _loading = false;
    QVariantAnimation* _sweep;
};

// The 48 × 32 on/off switch: white knob, blue track when on. The caller keeps the value: a press
// calls `onToggle` with the flipped value, and the caller sets it back with setValue.
class OnOffSwitch : public QWidget {
    Q_OBJECT
public:
    OnOffSwitch(bool value, std::function<void(bool)> onToggle, QWidget* parent = nullptr);
    void setValue(bool value);
    // The track's colour while on (the accent colour unless told).
    void setOnColour(QColor colour);
    [[nodiscard]] bool value() const { return _value; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _value;
    double _pos = 0;
    std::function<void(bool)> _onToggle;
    QVariantAnimation* _move;
    std::optional<QColor> _onColour;
};

// A settings card: name and explanation at the left, an on/off switch at the right.
class SettingToggleCard : public QWidget {
    Q_OBJECT
public:
    SettingToggleCard(const QString& title, const QString& text, bool value, std::function<void(bool)> onToggle,
                      QWidget* parent = nullptr);
    void setValue(bool value);
    [[nodiscard]] OnOffSwitch* toggle() const { return _toggle; }

private:
    OnOffSwitch* _toggle;
};

// A settings section: its name in a 196-wide column, its controls in a 672-wide one.
class SettingsSectionRow : public QWidget {
    Q_OBJECT
public:
    SettingsSectionRow(const QString& label, QWidget* child, QWidget* parent = nullptr);
};

// The 2-pixel bar between settings sections.
class SettingsDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDivider(QWidget* parent = nullptr);
};

}  // namespace marvo
