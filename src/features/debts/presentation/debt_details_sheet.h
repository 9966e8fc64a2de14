#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/presentation/page.h"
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
    std::function<void(const ClientDebtEntity&)> repay;
    std::function<void(const ClientDebtEntity&)> edit;
};

// One debt: its repayments and its particulars, with the way to repay or edit it. It opens
// reading the debt afresh (see DebtDetailsBloc) and shows the copy it was given meanwhile.
class DebtDetailsSheet : public Page<DebtDetailsBloc> {
    Q_OBJECT

public:
    DebtDetailsSheet(std::shared_ptr<DebtDetailsBloc> bloc, QString currency, DebtDetailsActions actions, QWidget* parent = nullptr);
    ~DebtDetailsSheet() override;
    void showTab(int index);

    [[nodiscard]] CustomButton* particularsTab() const { return _particularsTab; }

protected:
    void render(const DebtDetailsState& state) override;
    void onEffect(const DebtDetailsEffect& effect) override;

private:
    void renderDebt(const ClientDebtEntity& debt);

    QString _currency;
    DebtDetailsActions _actions;
    int _tab = 0;
    std::optional<ClientDebtEntity> _shown;
    QLabel* _title = nullptr;
    CustomButton* _repay = nullptr;
    CustomButton* _edit = nullptr;
    CustomButton* _historyTab = nullptr;
    CustomButton* _particularsTab = nullptr;
    QWidget* _history = nullptr;
    QWidget* _particulars = nullptr;
    QBoxLayout* _historyRows = nullptr;
    QBoxLayout* _particularRows = nullptr;
    layout::NamedStack* _views = nullptr;
};

QCoro::Task<> showDebtDetailsSheet(QWidget* context, std::shared_ptr<DebtDetailsBloc> bloc, QString currency, DebtDetailsActions actions);

}  // namespace marvo::debts
