#pragma once

#include <QWidget>

#include <vector>

namespace marvo {

// Lays its widgets out left to right and wraps them into rows.
class WrapBox : public QWidget {
    Q_OBJECT
public:
    WrapBox(int spacing, int rowSpacing, QWidget* parent = nullptr);
    void add(QWidget* child);
    // Removes and deletes every child.
    void clear();
    [[nodiscard]] const std::vector<QWidget*>& items() const { return _children; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool apply) const;
    std::vector<QWidget*> _children;
    int _spacing;
    int _rowSpacing;
};

}  // namespace marvo
