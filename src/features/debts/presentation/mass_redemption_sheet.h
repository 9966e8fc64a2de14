#pragma once

#include <functional>
#include <memory>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/debts/presentation/customers_with_debt_cubit.h"
#include "features/debts/presentation/payment_for_debt_bloc.h"

class QBoxLayout;

namespace marvo {
class CustomButton;
class CustomerSearch;
}  // namespace marvo

namespace marvo::debts {

// The first step of a bulk repayment: the cashier finds a customer who owes among the back
// office's customers with debts; once one is picked the repayment of all of that customer's debts
// opens. The sheet closes with true after that repayment.
class MassRedemptionSheet : public Page<CustomersWithDebtCubit> {
    Q_OBJECT

public:
    using RepaymentFactory = std::function<std::shared_ptr<PaymentForClientDebtBloc>(Num totalPrice)>;
    MassRedemptionSheet(std::shared_ptr<CustomersWithDebtCubit> cubit, RepaymentFactory repayment, QString currency,
                        QWidget* parent = nullptr);
    ~MassRedemptionSheet() override;

    [[nodiscard]] CustomerSearch* search() const { return _search; }
    [[nodiscard]] CustomButton* repayButton() const { return _repay; }

protected:
    void render(const CustomersWithDebtState& state) override;
    void onEffect(const CustomersWithDebtEffect& effect) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list of customers opens under the field once the sheet has slid in (it is placed in the
    // window where the field is when it opens).
    void placeList();
    QCoro::Task<> repayFlow(CustomerWithDebtEntity customer);

    RepaymentFactory _repayment;
    QString _currency;
    CustomerSearch* _search = nullptr;
    CustomButton* _repay = nullptr;
    QBoxLayout* _body = nullptr;
    bool _watching = false;
    bool _asked = false;  // a page was asked for
    TaskScope _tasks;
};

// Opens the picker over `context`'s window, 768 wide (the window's width when narrower); true
// after a bulk repayment.
QCoro::Task<bool> showMassRedemptionSheet(QWidget* context, std::shared_ptr<CustomersWithDebtCubit> cubit,
                                          MassRedemptionSheet::RepaymentFactory repayment, QString currency);

}  // namespace marvo::debts
