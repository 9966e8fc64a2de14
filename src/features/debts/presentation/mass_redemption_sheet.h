#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/debts/presentation/customers_with_debt_cubit.h"
#include "features/debts/presentation/payment_for_debt_bloc.h"

class QBoxLayout;
class QScrollArea;

namespace marvo {
class AppLoadingIndicator;
class CustomTextField;
class LoadingOverlayWidget;
class WidgetButton;
}  // namespace marvo

namespace marvo::debts {

// The first step of a bulk repayment: the back office's customers who owe, searched and read 10 at
// a time as the list is scrolled to its end, one card each. A tap on a card opens the repayment of
// all of that customer's debts; the sheet closes with true after that repayment.
class MassRedemptionSheet : public Page<CustomersWithDebtCubit> {
    Q_OBJECT

public:
    using RepaymentFactory = std::function<std::shared_ptr<PaymentForClientDebtBloc>(Num totalPrice)>;
    MassRedemptionSheet(std::shared_ptr<CustomersWithDebtCubit> cubit, RepaymentFactory repayment, QString currency,
                        QWidget* parent = nullptr);
    ~MassRedemptionSheet() override;

    [[nodiscard]] CustomTextField* searchField() const { return _search; }
    [[nodiscard]] QScrollArea* list() const { return _list; }
    // The shown customer cards, in list order (objectName "clientTotalDebtCard", property "customerId").
    [[nodiscard]] std::vector<WidgetButton*> cards() const;
    [[nodiscard]] LoadingOverlayWidget* loadingOverlay() const { return _overlay; }

protected:
    void render(const CustomersWithDebtState& state) override;
    void onEffect(const CustomersWithDebtEffect& effect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fetch(bool isPagination);
    // Near the end of the list the next page is asked for; so it is while the cards are too few to
    // fill the list (nothing to scroll).
    void askMoreNearTheEnd();
    [[nodiscard]] WidgetButton* card(const CustomerWithDebtEntity& customer);
    QCoro::Task<> repayFlow(CustomerWithDebtEntity customer);

    RepaymentFactory _repayment;
    QString _currency;
    CustomTextField* _search = nullptr;
    QScrollArea* _list = nullptr;
    QWidget* _content = nullptr;
    LoadingOverlayWidget* _overlay = nullptr;
    QBoxLayout* _cards = nullptr;
    QWidget* _empty = nullptr;
    AppLoadingIndicator* _paginating = nullptr;
    std::vector<CustomerWithDebtEntity> _shown;
    TaskScope _tasks;
};

// Opens the picker over `context`'s window, 768 wide (the window's width when narrower); true
// after a bulk repayment.
QCoro::Task<bool> showMassRedemptionSheet(QWidget* context, std::shared_ptr<CustomersWithDebtCubit> cubit,
                                          MassRedemptionSheet::RepaymentFactory repayment, QString currency);

}  // namespace marvo::debts
