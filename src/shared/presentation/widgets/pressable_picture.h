#pragma once

#include <QLabel>

#include <functional>

#include "core/shared_ui/styles/plain_label.h"

class QTimer;

namespace marvo {

// A picture that answers a click and a long press (held for `longPressMs`), not both for one press.
class PressablePicture : public PlainLabel {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;
    explicit PressablePicture(QWidget* parent = nullptr);
    std::function<void()> onTap;
    std::function<void()> onLongPress;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTimer* _timer;
    bool _longFired = false;
};

}  // namespace marvo
