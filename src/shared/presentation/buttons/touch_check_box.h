#pragma once

#include <QCheckBox>

namespace marvo {

// A check box for touch screens: at least 44 × 44 and pressed anywhere in that square, not only
// on its small indicator.
class TouchCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TouchCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;
};

}  // namespace marvo
