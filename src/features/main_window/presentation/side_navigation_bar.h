#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "features/main_window/public/main_window_entities.h"

class QBoxLayout;

namespace marvo {

class PressablePicture;

// The side menu: the entries the permissions allow, each opening its pages. Expanded it shows
// titles and drills into one entry; collapsed it shows icons, each with a pop-up of its pages.
class SideNavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapsedWidth = 96;
    static constexpr int expandedWidth = 256;

    struct Params {
        AppPagesEnum selectedPage = AppPagesEnum::dashboardPage;
        std::vector<MenuItem> items;
        std::function<void(AppPagesEnum)> onPageSelected;
        QWidget* footer = nullptr;  // taken over
        bool expanded = true;
        std::function<void()> onToggle;
        std::function<void()> onLogoTap;
        std::function<void()> onLogoLongPress;
    };
    explicit SideNavigationBar(Params params, QWidget* parent = nullptr);
    // The pop-up lives on the window: it goes with the menu.
    ~SideNavigationBar() override;

    // Rebuilds with new inputs; the drill-down survives unless the menu is collapsed.
    void update(Params params);

    [[nodiscard]] bool subMenuOpen() const { return _subMenuOpen; }
    [[nodiscard]] int openedIndex() const { return _openedIndex; }
    // What the body shows now (translated titles): the entries, or the opened entry's heading
    // followed by its pages.
    [[nodiscard]] QStringList visibleTitles() const;
    // Test and keyboard seams for the clicks a cashier makes.
    void openEntry(int index);
    void closeEntry();
    void choose(AppPagesEnum page);
    // Collapsed: the pop-up of the entry under the pointer.
    void hoverEntry(int index);
    [[nodiscard]] QWidget* popup() const { return _popup; }
    // Closes the pop-up without a choice (a press beside it, Escape): nothing else happens.
    void closePopup();
    [[nodiscard]] PressablePicture* logo() const { return _logo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    Params _p;
    int _openedIndex = 0;
    bool _subMenuOpen = false;
    PressablePicture* _logo = nullptr;
    QWidget* _body = nullptr;
    QBoxLayout* _bodyLayout = nullptr;
    QPointer<QWidget> _footer;
    QPointer<QWidget> _popup;
    QBoxLayout* _root = nullptr;
};

}  // namespace marvo
