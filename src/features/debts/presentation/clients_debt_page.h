#pragma once

#include <functional>
#include <memory>

#include "core/presentation/page.h"
#include "core/presentation/route_arguments.h"
#include "core/presentation/task_scope.h"
#include "features/debts/presentation/client_debts_bloc.h"
#include "features/debts/presentation/customers_with_debt_cubit.h"
#include "features/debts/presentation/debt_details_bloc.h"
#include "features/debts/presentation/debt_editing_bloc.h"
#include "features/debts/presentation/payment_for_debt_bloc.h"
#include "shared/presentation/components/customer/customer_search.h"

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace marvo {
class CustomButton;
class CustomSwitch;
class PageSearchBar;
class PaginationWidget;
class PageTabSelection;
class WidgetButton;
namespace layout {
class NamedStack;
}
}  // namespace marvo

namespace marvo::debts {

class ClientDebtFilter;

// What the page needs beyond its controller.
struct ClientsDebtPageParams {
    QString retailCurrency = QStringLiteral("UZS");
    QString defaultCurrency = QStringLiteral("UZS");
    std::function<bool()> isOnline;  // the stored connection flag; absent counts as online
    std::function<std::shared_ptr<PaymentForClientDebtBloc>(Num totalPrice)> repayment;
    std::function<std::shared_ptr<DebtEditingBloc>(ClientDebtEntity debt, bool online)> editing;
    std::function<std::shared_ptr<CustomersWithDebtCubit>()> debtors;  // the bulk repayment's customer picker
    std::function<std::shared_ptr<DebtDetailsBloc>(ClientDebtEntity debt)> details;
    std::function<OutboundStatusSnapshot()> uploads;  // the queue's statuses now; absent: none queued
    CustomerSearchSource customers;                   // the local customers, for the filter's customer
    std::function<QDateTime()> now;                   // the local time; absent: the system clock
    // Leaves the debts for the sales history ("/allSales") on a debt's sale.
    std::function<void(AllSalesPageArgument)> openSales;
};

// The customer debts page: the debts of the company page by page, or their repayments by day,
// by status tab, search and date range, with statistics; it leads to a debt's details, its
// repayment and its editing. Repaying and editing need the user's debt permission.
class ClientsDebtPage : public Page<ClientDebtsBloc> {
    Q_OBJECT

public:
    ClientsDebtPage(std::shared_ptr<ClientDebtsBloc> bloc, ClientsDebtPageParams params, QWidget* parent = nullptr);
    ~ClientsDebtPage() override;

    [[nodiscard]] PageSearchBar* searchBar() const { return _search; }
    [[nodiscard]] CustomSwitch* viewSwitch() const { return _switch; }
    [[nodiscard]] PageTabSelection* statusTabs() const { return _tabs; }
    [[nodiscard]] int view() const { return _view; }
    [[nodiscard]] ClientDebtFilter* filterPanel() const { return _filter; }
    [[nodiscard]] WidgetButton* datesButton() const { return _dates; }
    // The date button's two lines: the preset chosen and the range it stands for.
    [[nodiscard]] QLabel* datesPreset() const { return _datesPreset; }
    [[nodiscard]] QLabel* datesRange() const { return _datesRange; }
    [[nodiscard]] CustomButton* bulkButton() const { return _bulk; }

    // The flows, also reached from the details sheet.
    void repay(const ClientDebtEntity& debt);
    void openDetails(const ClientDebtEntity& debt);
    void edit(const ClientDebtEntity& debt);
    void repayInBulk();

protected:
    void render(const ClientDebtsState& state) override;

private:
    void switchView();
    void toggleFilter();
    void revealFilter();
    void applyFilter(ClientDebtsFilterEntity filter);
    [[nodiscard]] QWidget* titleBar();
    [[nodiscard]] QDateTime now() const;
    QCoro::Task<> pickDates();
    void chooseTab(int index);
    void request(ClientDebtsFilterEntity filter, int page, std::optional<int> limit, bool withStats);
    void renderList(const ClientDebtsState& state);
    void renderStats(const ClientDebtsState& state);
    // Each answers true once the debt was repaid or saved.
    QCoro::Task<bool> repayFlow(ClientDebtEntity debt);
    QCoro::Task<> detailsFlow(ClientDebtEntity debt);
    QCoro::Task<bool> editFlow(ClientDebtEntity debt);
    QCoro::Task<> bulkFlow();
    QCoro::Task<> offlineNotice();
    [[nodiscard]] bool online() const { return !_p.isOnline || _p.isOnline(); }

    ClientsDebtPageParams _p;
    int _view = 0;
    int _tab = 0;
    CustomSwitch* _switch = nullptr;
    PageTabSelection* _tabs = nullptr;
    QWidget* _tabsBox = nullptr;
    PageSearchBar* _search = nullptr;
    QWidget* _filterHolder = nullptr;
    ClientDebtFilter* _filter = nullptr;
    bool _filterOpen = false;
    bool _revealFilter = false;  // the open panel is kept whole in sight
    WidgetButton* _dates = nullptr;
    QLabel* _datesPreset = nullptr;
    QLabel* _datesRange = nullptr;
    CustomButton* _bulk = nullptr;
    QString _rangeLabel;  // the label of the last range applied in the picker
    QBoxLayout* _list = nullptr;
    QBoxLayout* _side = nullptr;
    PaginationWidget* _pages = nullptr;
    QWidget* _pagesRow = nullptr;
    layout::NamedStack* _views = nullptr;
    QScrollArea* _scroll = nullptr;  // the page's column
    TaskScope _tasks;
};

}  // namespace marvo::debts
