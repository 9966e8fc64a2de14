#pragma once

#include <functional>
#include <memory>

#include "core/presentation/page.h"
#include "features/dashboard/presentation/dashboard_bloc.h"

class QLabel;

namespace marvo {

class CustomButton;

namespace dashboard {

// The home page: how far the local data is synchronised. Products here against the back office's,
// its customers, and the orders made here by delivery state, with a way to the refused ones.
class DashboardPage final : public Page<DashboardBloc> {
public:
    DashboardPage(std::shared_ptr<DashboardBloc> bloc, std::function<void()> openSyncErrors, QWidget* parent = nullptr);
    ~DashboardPage() override;

    [[nodiscard]] QLabel* productsFigure() const { return _products; }
    [[nodiscard]] QLabel* productsPercent() const { return _percent; }
    [[nodiscard]] CustomButton* syncErrorsButton() const { return _syncErrors; }

protected:
    void render(const DashboardState& state) override;

private:
    [[nodiscard]] QWidget* card(const char* title, QLabel* figure, std::initializer_list<QWidget*> below);

    std::function<void()> _openSyncErrors;
    QLabel* _products = nullptr;
    QLabel* _percent = nullptr;
    QLabel* _customers = nullptr;
    QLabel* _orders = nullptr;
    QLabel* _synced = nullptr;
    QLabel* _process = nullptr;
    QLabel* _failed = nullptr;
    CustomButton* _syncErrors = nullptr;
};

}  // namespace dashboard
}  // namespace marvo
