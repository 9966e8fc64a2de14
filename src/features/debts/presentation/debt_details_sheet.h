#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/presentation/page.h"
#include "core/presentation/route_arguments.h"
#include "core/presentation/task_scope.h"
#include "features/debts/presentation/debt_details_bloc.h"

class QBoxLayout;
class QLabel;

namespace marvo {
class CustomButton;
namespace layout {
class NamedStack;
}
}  // namespace marvo

namespace marvo::debts {

struct DebtDetailsActions {
    bool canChange = false;  // the user may repay and edit debts
    // Each opens its sheet over the details and answers true once the debt was repaid or saved;
    // the details then read it again.
    std::function<QCoro::Task<bool>(ClientDebtEntity)> repay;
    std::function<QCoro::Task<bool>(ClientDebtEntity)> edit;
    // Leaves for the sales history on the debt's sale (the sheet has closed by then).
    std::function<void(AllSalesPageArgument)> openSale;
};

// What the sale link of a debt opens: the first tab of the sales history, searched for the sale's
// number in the debt's shop from the day the debt was made.
[[nodiscard]] AllSalesPageArgument saleOfDebt(const ClientDebtEntity& debt);

// One debt: who owes how much until when, its repayments and its particulars, with the way to
// repay or edit it. It opens reading the debt afresh (see DebtDetailsBloc) and shows the copy it
// was given meanwhile.
class DebtDetailsSheet : public Page<DebtDetailsBloc> {
    Q_OBJECT

public:
    DebtDetailsSheet(std::shared_ptr<DebtDetailsBloc> bloc, QString currency, DebtDetailsActions actions, QWidget* parent = nullptr);
    ~DebtDetailsSheet() override;
    void showTab(int index);

    [[nodiscard]] CustomButton* particularsTab() const { return _particularsTab; }
    [[nodiscard]] CustomButton* repayButton() const { return _repay; }
    [[nodiscard]] CustomButton* editButton() const { return _edit; }

protected:
    void render(const DebtDetailsState& state) override;
    void onEffect(const DebtDetailsEffect& effect) override;

private:
    void renderDebt(const ClientDebtEntity& debt);
    QCoro::Task<> changeThenReload(std::function<QCoro::Task<bool>(ClientDebtEntity)> DebtDetailsActions::*change);
    void openSale();

    QString _currency;
    DebtDetailsActions _actions;
    int _tab = 0;
    std::optional<ClientDebtEntity> _shown;
    QLabel* _title = nullptr;
    QLabel* _until = nullptr;
    CustomButton* _repay = nullptr;
    CustomButton* _edit = nullptr;
    CustomButton* _historyTab = nullptr;
    CustomButton* _particularsTab = nullptr;
    QWidget* _history = nullptr;
    QWidget* _particulars = nullptr;
    QBoxLayout* _historyRows = nullptr;
    QBoxLayout* _particularRows = nullptr;
    layout::NamedStack* _views = nullptr;
    TaskScope _tasks;
};

QCoro::Task<> showDebtDetailsSheet(QWidget* context, std::shared_ptr<DebtDetailsBloc> bloc, QString currency, DebtDetailsActions actions);

}  // namespace marvo::debts
