#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "features/debts/public/client_debt_entities.h"

namespace marvo {
class CustomButton;
}

namespace marvo::debts {

struct DebtDetailsActions {
    bool canChange = false;  // the user may repay and edit debts
    std::function<void(const ClientDebtEntity&)> repay;
    std::function<void(const ClientDebtEntity&)> edit;
};

// One debt: its repayments and its particulars, with the way to repay or edit it.
class DebtDetailsSheet : public QWidget {
    Q_OBJECT

public:
    DebtDetailsSheet(ClientDebtEntity debt, QString currency, DebtDetailsActions actions, QWidget* parent = nullptr);
    void showTab(int index);

    [[nodiscard]] CustomButton* particularsTab() const { return _particularsTab; }

private:
    CustomButton* _historyTab;
    CustomButton* _particularsTab;
    QWidget* _history;
    QWidget* _particulars;
};

QCoro::Task<> showDebtDetailsSheet(QWidget* context, ClientDebtEntity debt, QString currency, DebtDetailsActions actions);

}  // namespace marvo::debts
