#pragma once

#include <QFrame>

#include "core/shared_ui/styles/app_tokens.h"

#include <functional>
#include <vector>

namespace marvo {

class WidgetButton;

namespace dashboard {

// The dashboard's shop menu: a panel 320 by 224 at a fixed place of the window, a scrolling list of
// rows 56 high (every shop first, then each shop by name), the chosen row with a check mark. A
// pressed row becomes the chosen one and closes the panel; a click beside it closes it too.
// `onClosed` hears the chosen row however the panel closes.
class DashboardShopMenu final : public QFrame {
public:
    static constexpr int panelWidth = 320;
    static constexpr int panelHeight = 224;
    static constexpr int rowHeight = 56;
    static constexpr QPoint placeInWindow{288, 96};
    static constexpr Space shadowMargin = Space::m;  // the see-through edge its shadow falls on

    DashboardShopMenu(QWidget* window, const QStringList& rows, int chosen, std::function<void(int)> onClosed);

    [[nodiscard]] QWidget* panel() const { return _panel; }
    [[nodiscard]] int chosen() const { return _chosen; }
    [[nodiscard]] const std::vector<WidgetButton*>& rows() const { return _rows; }
    [[nodiscard]] bool marked(int row) const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* _panel = nullptr;
    std::vector<WidgetButton*> _rows;
    std::vector<QWidget*> _marks;
    int _chosen;
    std::function<void(int)> _onClosed;
    bool _told = false;
};

}  // namespace dashboard
}  // namespace marvo
