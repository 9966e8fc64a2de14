#pragma once

#include <QPointer>

#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/debts/presentation/payment_for_debt_bloc.h"

class QBoxLayout;
class QLabel;

namespace marvo {
class CustomButton;
class LoadingOverlayWidget;
class PaymentTypesGrid;
}

namespace marvo::debts {

// The repayment sheet: one debt, or (given a customer) every debt of that customer, repaid over
// the company's payment types. It closes with true once the repayment is done.
class PaymentForDebtSheet : public Page<PaymentForClientDebtBloc> {
    Q_OBJECT

public:
    PaymentForDebtSheet(std::shared_ptr<PaymentForClientDebtBloc> bloc, std::optional<ClientDebtEntity> debt,
                        std::optional<CustomerWithDebtEntity> customer, QString currency, QWidget* parent = nullptr);
    ~PaymentForDebtSheet() override;

    [[nodiscard]] CustomButton* payButton() const { return _pay; }
    // The tile of a payment type, by its name.
    [[nodiscard]] QWidget* typeTile(const QString& name) const;
    // The amount field of a chosen payment type, by its name.
    [[nodiscard]] QWidget* amountField(const QString& name) const;
    // The cover that lies over the sheet while a request is under way.
    [[nodiscard]] LoadingOverlayWidget* cover() const { return _cover; }

protected:
    void render(const PaymentForDebtState& state) override;
    void onEffect(const PaymentForDebtEffect& effect) override;

private:
    void renderSummary(const PaymentForDebtState& state);
    void renderTypes(const PaymentForDebtState& state);
    void renderChosen(const PaymentForDebtState& state);

    std::optional<ClientDebtEntity> _debt;
    std::optional<CustomerWithDebtEntity> _customer;
    QString _currency;
    CustomButton* _pay = nullptr;
    QLabel* _current = nullptr;
    QLabel* _remaining = nullptr;
    QBoxLayout* _summary = nullptr;
    QBoxLayout* _types = nullptr;
    QBoxLayout* _chosen = nullptr;
    QWidget* _body = nullptr;
    LoadingOverlayWidget* _cover = nullptr;
    std::vector<PaymentTypeEntity> _shownTypes;
    std::vector<ChosenRepaymentType> _shownChosen;
    std::optional<ClientDebtEntity> _shownDebt;
    std::optional<CustomerDebtStatisticsEntity> _shownStats;
};

// Opens the sheet over `context`'s window, 1152 wide (the window's width when narrower); true
// after a repayment.
QCoro::Task<bool> showPaymentForDebtSheet(QWidget* context, std::shared_ptr<PaymentForClientDebtBloc> bloc,
                                          std::optional<ClientDebtEntity> debt, std::optional<CustomerWithDebtEntity> customer,
                                          QString currency);

}  // namespace marvo::debts
