#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"
#include "shared/presentation/text_fields/number_field_notice.h"

class QLabel;
class QPlainTextEdit;
class QBoxLayout;

namespace marvo {

class CustomButton;
class CustomTextField;
class DateSelectOverlay;

// The local customers whose name or phone matches the text (the first page of them); throws when
// the search fails.
using DebtCustomerSearch = std::function<QCoro::Task<std::vector<CustomerEntity>>(QString)>;

// What the payment screen gives the debt sheet.
struct NewDebtPageArgs {
    double maxAmount = 0;  // the largest amount the sheet accepts
    QString orderId;       // empty when the order has none
    bool isEdit = false;
    double editAmount = 0;  // the debt payment's current amount when editing
    QString orderNumber;
    QString shopId;
    QString shopName;
    QString cashierName;
    QString userId;  // the settings' "userId": who gives the debt
    QString currency = QStringLiteral("UZS");
    bool showBalance = true;  // the settings' "internetConnection"
    DebtCustomerSearch searchCustomers;
    std::optional<QDateTime> now;  // the moment the repayment range counts from; the clock's when none
};

// The debt sheet of the payment screen: the debtor (searched among the local customers), the
// debtor's current debt figures, the amount, the repayment date and a comment. It works on the
// payment screen's controller (neither creating nor closing it) and closes with the debt amount
// after the controller has taken the debt, with nothing after a failure, Cancel or the close mark.
class NewDebtPage : public Page<MakePaymentBloc> {
public:
    static constexpr int sheetWidth = 768;

    NewDebtPage(NewDebtPageArgs args, std::shared_ptr<MakePaymentBloc> bloc, QWidget* parent = nullptr);
    ~NewDebtPage() override;

    // Shows the sheet over `context` and gives the amount it closes with.
    static QCoro::Task<std::optional<double>> open(QWidget* context, NewDebtPageArgs args,
                                                   std::shared_ptr<MakePaymentBloc> bloc);

    // Called with the result when the sheet is not inside a side sheet.
    std::function<void(std::optional<double>)> onClose;

    // The amount text read as a number: blanks removed, not a number is 0.
    [[nodiscard]] double amount() const;
    // Give is pressable: a repayment date, an amount above 0 and a debtor with an id.
    [[nodiscard]] bool canGive() const;
    void setRepaymentDate(std::optional<QDate> date);
    [[nodiscard]] const std::optional<QDate>& repaymentDate() const { return _date; }
    [[nodiscard]] QDateTime earliestDate() const;
    [[nodiscard]] QDateTime latestDate() const;
    [[nodiscard]] bool isClosed() const { return _closed; }

    [[nodiscard]] CustomTextField* amountField() const { return _amount; }
    [[nodiscard]] QPlainTextEdit* commentField() const { return _comment; }
    [[nodiscard]] DateSelectOverlay* dateField() const { return _dateField; }
    [[nodiscard]] CustomButton* giveButton() const { return _give; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }
    [[nodiscard]] CustomTextField* customerSearchField() const { return _search; }
    [[nodiscard]] QWidget* customerTile() const { return _customerTile; }
    [[nodiscard]] QWidget* customerResults() const { return _results; }
    // The three figures as shown: active debt, last debt, last repayment.
    [[nodiscard]] QStringList figures() const;

protected:
    void render(const MakePaymentState& state) override;
    void onEffect(const PaymentEffect& effect) override;

private:
    void onAmountChanged(const QString& text);
    void give();
    void finish(std::optional<double> result);
    void buildCustomer(const MakePaymentState& state);
    QWidget* buildAmountField();
    QWidget* buildDateField();
    QWidget* buildCommentField();
    layout::Row buildButtons();
    QCoro::Task<> search(QString query);
    void choose(const CustomerEntity& customer);
    [[nodiscard]] QDateTime now() const;

    NewDebtPageArgs _args;
    std::shared_ptr<MakePaymentBloc> _bloc;
    std::optional<QDate> _date;
    bool _submitted = false;
    bool _closed = false;
    bool _replacing = false;
    NumberFieldNotice _amountNotice;
    std::optional<QString> _shownCustomerId;
    quint64 _searchGeneration = 0;
    TaskScope _tasks;  // the customer searches

    QLabel* _activeDebt = nullptr;
    QLabel* _lastDebt = nullptr;
    QLabel* _lastRepayment = nullptr;
    QBoxLayout* _customerBox = nullptr;
    CustomTextField* _search = nullptr;
    QWidget* _results = nullptr;
    QLabel* _searchState = nullptr;
    QWidget* _customerTile = nullptr;
    CustomTextField* _amount = nullptr;
    DateSelectOverlay* _dateField = nullptr;
    QPlainTextEdit* _comment = nullptr;
    CustomButton* _cancel = nullptr;
    CustomButton* _give = nullptr;
};

}  // namespace marvo
