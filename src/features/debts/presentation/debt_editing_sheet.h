#pragma once

#include <memory>

#include "core/presentation/page.h"
#include "features/debts/presentation/debt_editing_bloc.h"

class QLabel;

namespace marvo {
class CustomButton;
class CustomTextField;
}

namespace marvo::debts {

// The editing sheet: comment, repayment date and, offline, the seller of one debt. It closes once
// the edit is saved (online: once the back office confirmed it).
class DebtEditingSheet : public Page<DebtEditingBloc> {
    Q_OBJECT

public:
    explicit DebtEditingSheet(std::shared_ptr<DebtEditingBloc> bloc, QWidget* parent = nullptr);
    ~DebtEditingSheet() override;

    [[nodiscard]] CustomTextField* commentField() const { return _comment; }
    [[nodiscard]] CustomTextField* dateField() const { return _date; }
    [[nodiscard]] CustomButton* saveButton() const { return _save; }

protected:
    void render(const DebtEditingState& state) override;
    void onEffect(const DebtEditingEffect& effect) override;

private:
    CustomTextField* _comment;
    CustomTextField* _date;
    QLabel* _title;
    QLabel* _seller;
    QLabel* _mode;
    CustomButton* _save;
    bool _filled = false;
};

// Opens the sheet, 768 wide; true once the edit was saved.
QCoro::Task<bool> showDebtEditingSheet(QWidget* context, std::shared_ptr<DebtEditingBloc> bloc);

}  // namespace marvo::debts
