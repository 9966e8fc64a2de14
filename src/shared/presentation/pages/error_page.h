#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace marvo {

// The page for a location the router cannot match: a notice and a way back to the dashboard.
class ErrorPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* homeLocation = "/dashboardPage";
    // `goTo` is the router's navigation; the page asks it for the dashboard.
    explicit ErrorPage(std::function<void(const QString&)> goTo, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* homeButton() const { return _home; }

private:
    QWidget* _home;
};

}  // namespace marvo
