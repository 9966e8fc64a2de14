#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace marvo {

// A button that shows a floating panel over the window while the pointer rests on it.
class CustomPopupMenu : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QWidget* button = nullptr;
        std::function<QWidget*()> menu;  // builds the panel's content each time it opens
        int leftOffset = 0;
        int topOffset = 0;
        int right = 0;
        int bottom = 0;
        std::function<void()> onTap;
    };
    explicit CustomPopupMenu(Params params, QWidget* parent = nullptr);
    ~CustomPopupMenu() override;
    [[nodiscard]] QWidget* panel() const { return _panel; }
    void open();
    void close();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Params _p;
    QPointer<QWidget> _panel;
};

}  // namespace marvo
