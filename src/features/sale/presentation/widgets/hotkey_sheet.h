#pragma once

#include <QWidget>

#include <functional>

namespace marvo {

class CustomButton;

// The sheet that lists every shortcut of the sale screen, in four groups: search and add, the
// cart, customer and discount, payment. Its round button and a tap beside the panel close it.
class HotkeySheet final : public QWidget {
public:
    explicit HotkeySheet(std::function<void()> onClose, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* closeButton() const { return _close; }

private:
    CustomButton* _close = nullptr;
};

}  // namespace marvo
