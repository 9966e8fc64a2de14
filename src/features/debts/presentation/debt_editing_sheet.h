#pragma once

#include <QDateTime>

#include <memory>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/debts/presentation/debt_editing_bloc.h"
#include "shared/presentation/buttons/custom_switch.h"

class QLabel;

namespace marvo::layout {
class NamedStack;
}

namespace marvo {
class CustomButton;
class CustomTextField;
class DateSelectOverlay;
class SearchOption;
}  // namespace marvo

namespace marvo::debts {

class DebtRepaymentPayments;

// The editing sheet: repayment date, seller and comment of one debt, and online the payments
// inside each of its repayments. Online a switch shows either the repayments (first) or those
// details; the seller is shown but stays (the update cannot carry it). Offline, for a sale still
// waiting for upload, only the details change, with the sale. It closes once the edit is saved
// (online: once the back office confirmed it); leaving without saving asks first.
class DebtEditingSheet : public Page<DebtEditingBloc> {
    Q_OBJECT

public:
    // `now`: the local time the repayment day may be chosen from (up to 365 days later).
    explicit DebtEditingSheet(std::shared_ptr<DebtEditingBloc> bloc, QDateTime now = QDateTime::currentDateTime(),
                              QString currency = QStringLiteral("UZS"), QWidget* parent = nullptr);
    ~DebtEditingSheet() override;

    [[nodiscard]] CustomTextField* commentField() const { return _comment; }
    [[nodiscard]] DateSelectOverlay* dateField() const { return _date; }
    [[nodiscard]] SearchOption* sellerField() const { return _seller; }
    [[nodiscard]] CustomButton* saveButton() const { return _save; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }
    // Online only (none offline): the switch between repayments (0) and details (1), and the
    // repayments' payments.
    [[nodiscard]] MultiOptionSwitch* sectionSwitch() const { return _switch; }
    [[nodiscard]] DebtRepaymentPayments* payments() const { return _payments; }

protected:
    void render(const DebtEditingState& state) override;
    void onEffect(const DebtEditingEffect& effect) override;

private:
    QCoro::Task<> askToLeave();
    [[nodiscard]] QWidget* datePicker();
    [[nodiscard]] QWidget* body(QWidget* details, const QString& currency);
    [[nodiscard]] MultiOptionSwitch::Params sectionSwitchParams(int index);
    void showSection(int index);

    QDateTime _now;
    CustomTextField* _comment = nullptr;
    DateSelectOverlay* _date = nullptr;
    SearchOption* _seller = nullptr;
    QLabel* _title = nullptr;
    QLabel* _mode = nullptr;
    CustomButton* _save = nullptr;
    CustomButton* _cancel = nullptr;
    MultiOptionSwitch* _switch = nullptr;
    layout::NamedStack* _views = nullptr;
    DebtRepaymentPayments* _payments = nullptr;
    std::vector<UserEntity> _shownUsers;
    bool _filled = false;
    TaskScope _tasks;
};

// Opens the sheet, 768 wide; true once the edit was saved.
QCoro::Task<bool> showDebtEditingSheet(QWidget* context, std::shared_ptr<DebtEditingBloc> bloc,
                                       QDateTime now = QDateTime::currentDateTime(), QString currency = QStringLiteral("UZS"));

}  // namespace marvo::debts
