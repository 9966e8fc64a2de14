#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "features/main_window/public/di/main_window_pages.h"

class QWidget;

namespace marvo {

class AppRouter;
class ServiceLocator;

namespace dashboard {
class DashboardBloc;
class DashboardRepository;
}  // namespace dashboard

// The one dashboard controller of a signed-in window, over the session's clients and stores: the
// home page draws it and the side menu's sync indicator reads its figures from it, so both show
// the same counts from one set of queries. It asks for the figures once when made; when the
// session ends it closes the controller and lets go of the session's services.
class DashboardHub final : public MainWindowHome {
public:
    explicit DashboardHub(ServiceLocator& locator);
    ~DashboardHub() override;
    DashboardHub(const DashboardHub&) = delete;
    DashboardHub& operator=(const DashboardHub&) = delete;

    [[nodiscard]] std::shared_ptr<dashboard::DashboardBloc> bloc() const { return _bloc; }
    // The window's reset of the local data, which the hidden reset ends in.
    void setResetAction(std::function<QCoro::Task<>()> reset) override { *_reset = std::move(reset); }
    // The hidden reset of the local data as the controller runs it (told to analytics), ending in
    // the reset action.
    void resetLocalData() override;

    [[nodiscard]] std::optional<SyncFigures> figures() const override;
    void onFiguresChanged(std::function<void()> changed) override { _changed = std::move(changed); }
    void refresh() override;

private:
    void release();

    std::shared_ptr<dashboard::DashboardRepository> _repository;
    std::shared_ptr<std::function<QCoro::Task<>()>> _reset = std::make_shared<std::function<QCoro::Task<>()>>();
    std::shared_ptr<dashboard::DashboardBloc> _bloc;
    std::optional<SyncFigures> _shown;
    std::function<void()> _changed;
    Subscription _states;
    QPointer<QObject> _sessionWatch;
};

// "/dashboardPage": the home page, how far the local data is synchronised, drawn over the
// window's `hub`; without one, over a controller of its own.
[[nodiscard]] QWidget* makeDashboardRoute(AppRouter& router, ServiceLocator& locator, std::shared_ptr<DashboardHub> hub = nullptr);

}  // namespace marvo
