#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/presentation/page.h"
#include "core/presentation/record_list_model.h"
#include "core/presentation/task_scope.h"
#include "features/sales_history/presentation/all_sales_bloc.h"
#include "features/sales_history/presentation/sales_rows.h"
#include "shared/presentation/dialogs/export_progress.h"

class QBoxLayout;
class QLabel;
class QListView;
class QModelIndex;

namespace marvo {

class PageSearchBar;
class PageTabSelection;
class PaginationWidget;
class PaginationSortWidget;
class CustomButton;

namespace layout {
class NamedStack;
}

namespace sales_history {

class SalesFilterPanel;
class SalesStatsSection;

// What the page hands on: the order a row opens, and the report dialog of the period.
struct AllSalesPageSeams {
    std::function<void(QWidget* page, const QString& orderId)> openOrder;
    std::function<void(QWidget* page, const ReportRequested& report)> printReport;
    std::function<QDateTime()> today;  // the day the picker's presets count from; none: the till's clock
    ShopClock shopClock;               // the sales' times as the shop's clock shows them
};

// The sales history: a period's sales by tab, search and filter, grouped by sale day and paged,
// with the statistics of the period beside them.
class AllSalesPage final : public Page<AllSalesBloc> {
public:
    AllSalesPage(std::shared_ptr<AllSalesBloc> bloc, QString currency, AllSalesPageSeams seams, QWidget* parent = nullptr);
    ~AllSalesPage() override;

    void toggleFilter();
    [[nodiscard]] QListView* list() const { return _list; }
    [[nodiscard]] PageSearchBar* searchBar() const { return _search; }
    [[nodiscard]] PageTabSelection* tabs() const { return _tabs; }
    [[nodiscard]] SalesFilterPanel* filterPanel() const { return _filter; }
    [[nodiscard]] CustomButton* printButton() const { return _print; }
    [[nodiscard]] CustomButton* dateButton() const { return _dates; }
    [[nodiscard]] const RecordListModel<SalesRow>& rows() const { return *_model; }
    // The export's progress while its file is built (none otherwise).
    [[nodiscard]] ExportProgress* exportProgress() const { return _exportProgress.shown(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void render(const AllSalesState& state) override;
    void onEffect(const AllSalesEffect& effect) override;

private:
    [[nodiscard]] QWidget* titleBar();
    [[nodiscard]] QWidget* pagingRow();
    void renderFilterPanel(const AllSalesState& state);
    void openRow(const QModelIndex& index);
    [[nodiscard]] QModelIndex saleRowFrom(int from, int step) const;
    void chooseRow(const QModelIndex& index);
    void showTabs(int selected);
    QCoro::Task<> pickDates(DatePickerRequested request);

    QString _currency;
    AllSalesPageSeams _seams;
    QLabel* _count = nullptr;
    CustomButton* _dates = nullptr;
    QWidget* _tabsHolder = nullptr;
    QBoxLayout* _tabsRow = nullptr;
    PageTabSelection* _tabs = nullptr;
    int _shownTab = -1;
    PageSearchBar* _search = nullptr;
    QWidget* _filterHolder = nullptr;  // the panel's scroll area
    QWidget* _filterBox = nullptr;
    SalesFilterPanel* _filter = nullptr;
    bool _filterOpen = false;
    RecordListModel<SalesRow>* _model = nullptr;
    QListView* _list = nullptr;
    layout::NamedStack* _views = nullptr;
    QWidget* _paging = nullptr;
    PaginationWidget* _pages = nullptr;
    CustomButton* _print = nullptr;
    SalesStatsSection* _stats = nullptr;
    std::vector<OrdersDay> _shownDays;
    QString _prefixApplied;
    TaskScope _tasks;
    ExportProgressDialog _exportProgress;
    bool _prefixSet = false;
};

}  // namespace sales_history
}  // namespace marvo
