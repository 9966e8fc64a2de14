#pragma once

#include <QMap>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/debts/presentation/payment_for_debt_bloc.h"

class QBoxLayout;
class QLabel;

namespace marvo {
class AppFlashBar;
class CustomButton;
class LoadingOverlayWidget;
class PaymentTypesGrid;
}

namespace marvo::debts {

class RepaymentAmountCard;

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
    // The summary's figures: the repayment as the amounts stand, and what is left owing after it.
    [[nodiscard]] QLabel* currentRepayment() const { return _current; }
    [[nodiscard]] QLabel* remainingBalance() const { return _remaining; }
    // The cover that lies over the sheet while a request is under way.
    [[nodiscard]] LoadingOverlayWidget* cover() const { return _cover; }
    // The repayment in doubt that locks the sheet: what is known of it, and the two answers a
    // person gives once the back office has been asked.
    [[nodiscard]] QWidget* doubtBox() const { return _doubtBox; }
    [[nodiscard]] QLabel* doubtText() const { return _doubtText; }
    [[nodiscard]] CustomButton* answerBooked() const { return _answerBooked; }
    [[nodiscard]] CustomButton* answerNotBooked() const { return _answerNotBooked; }

protected:
    void render(const PaymentForDebtState& state) override;
    void onEffect(const PaymentForDebtEffect& effect) override;

private:
    void renderSummary(const PaymentForDebtState& state);
    void renderTypes(const PaymentForDebtState& state);
    void renderChosen(const PaymentForDebtState& state);
    // Pay is on while something is to be repaid and no amount field holds a text that is no amount.
    void renderPay(const PaymentForDebtState& state);
    void renderDoubt(const PaymentForDebtState& state);
    [[nodiscard]] bool holdsNoAmount() const;
    // An error notice; the same one is not raised again while it stands.
    void say(const QString& message);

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
    QWidget* _doubtBox = nullptr;
    QLabel* _doubtText = nullptr;
    QLabel* _doubtAsk = nullptr;
    CustomButton* _answerBooked = nullptr;
    CustomButton* _answerNotBooked = nullptr;
    std::vector<PaymentTypeEntity> _shownTypes;
    QStringList _shownChosen;  // the chosen types' ids, in the order laid out
    QMap<QString, QPointer<RepaymentAmountCard>> _cards;
    QPointer<AppFlashBar> _notice;
    std::optional<ClientDebtEntity> _shownDebt;
    std::optional<CustomerDebtStatisticsEntity> _shownStats;
};

// Opens the sheet over `context`'s window, 1152 wide (the window's width when narrower); true
// after a repayment.
QCoro::Task<bool> showPaymentForDebtSheet(QWidget* context, std::shared_ptr<PaymentForClientDebtBloc> bloc,
                                          std::optional<ClientDebtEntity> debt, std::optional<CustomerWithDebtEntity> customer,
                                          QString currency);

}  // namespace marvo::debts
