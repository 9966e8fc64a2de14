#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include "core/async/timer_source.h"
#include "core/presentation/page.h"
#include "core/presentation/route_arguments.h"
#include "features/dashboard/presentation/dashboard_bloc.h"
#include "features/dashboard/presentation/dashboard_shop_menu.h"

class QLabel;
class QProgressBar;

namespace marvo {

class CustomButton;
class WidgetButton;

namespace dashboard {

// Where the page's rows lead: the refused sales, and the catalogue on some delivery states.
struct DashboardLinks {
    std::function<void()> openSyncErrors;
    std::function<void(CatalogPageArgument)> openCatalog;
};

// The home page: how far the local data is synchronised. The catalogue downloaded here against the
// back office's, the customers and the reference stores with their last downloads, the orders made
// here by delivery state (of every shop or of one, from the title's shop menu) and the products
// created here, each row of them a way into the sales history or the catalogue. It reads the
// counts each time it comes on screen (after the first download, too) and refreshes the download
// times and the product counts every 30 s while shown.
class DashboardPage final : public Page<DashboardBloc> {
public:
    static constexpr int refreshMs = 30000;

    DashboardPage(std::shared_ptr<DashboardBloc> bloc, DashboardLinks links, QWidget* parent = nullptr);
    ~DashboardPage() override;

    [[nodiscard]] QLabel* productsFigure() const { return _products; }
    [[nodiscard]] QLabel* productsPercent() const { return _percent; }
    [[nodiscard]] WidgetButton* syncErrorsButton() const { return _orderRows.back().button; }
    // The products card's rows: made here, synced, on their way, refused.
    [[nodiscard]] WidgetButton* productRow(int index) const { return _productRows.at(std::size_t(index)).button; }
    [[nodiscard]] QLabel* productCount(int index) const { return _productRows.at(std::size_t(index)).count; }
    [[nodiscard]] QLabel* orderCount(int index) const { return _orderRows.at(std::size_t(index)).count; }
    [[nodiscard]] QLabel* customersLastDownload() const { return _customersFooter; }
    [[nodiscard]] QLabel* settingsLastDownload() const { return _settingsFooter; }
    [[nodiscard]] QLabel* productsLastDownload() const { return _productsFooter; }
    [[nodiscard]] QLabel* settingsPercent() const { return _settingsPercent; }
    [[nodiscard]] CustomButton* shopButton() const { return _shopButton; }
    [[nodiscard]] DashboardShopMenu* shopMenu() const { return _shopMenu; }
    [[nodiscard]] bool refreshing() const { return _refresh != nullptr; }

protected:
    void render(const DashboardState& state) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct CountRow {
        WidgetButton* button = nullptr;
        QLabel* count = nullptr;
    };
    [[nodiscard]] QWidget* card(const QString& title, std::initializer_list<QWidget*> rows);
    [[nodiscard]] CountRow countRow(const char* label, const char* unit, std::function<void()> onTap);
    void openShopMenu();
    void shopChosen(int row);
    void loadDashboard();

    DashboardLinks _links;
    QLabel* _products = nullptr;
    QLabel* _percent = nullptr;
    QProgressBar* _productsBar = nullptr;
    QLabel* _customers = nullptr;
    QLabel* _customersFooter = nullptr;
    QProgressBar* _settingsBar = nullptr;
    QLabel* _settingsPercent = nullptr;
    QLabel* _settingsFooter = nullptr;
    QProgressBar* _ordersBar = nullptr;
    QLabel* _ordersPercent = nullptr;
    QLabel* _ordersFooter = nullptr;
    std::vector<CountRow> _orderRows;
    QProgressBar* _madeHereBar = nullptr;
    QLabel* _madeHerePercent = nullptr;
    QLabel* _productsFooter = nullptr;
    std::vector<CountRow> _productRows;
    CustomButton* _shopButton = nullptr;
    QPointer<DashboardShopMenu> _shopMenu;
    int _shopRow = 0;  // 0: every shop; i: the i-th shop of the state's list
    std::unique_ptr<Timer> _refresh;  // while shown
};

}  // namespace dashboard
}  // namespace marvo
