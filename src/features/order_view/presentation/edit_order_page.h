#pragma once

#include <QHash>

#include <functional>
#include <memory>

#include "core/presentation/page.h"
#include "features/order_view/presentation/edit_order_bloc.h"
#include "shared/domain/option.h"
#include "shared/presentation/components/customer/customer_search.h"

class QBoxLayout;
class QLabel;

namespace marvo {
class CustomButton;
class FormattedLineEdit;
class PaymentTypeTile;
class PaymentTypesWidget;
class SelectedPaymentTypesWidget;
class CustomTextField;
class DateSelectOverlay;
class SearchOption;
namespace layout {
class NamedStack;
}
}  // namespace marvo

namespace marvo::order_view {

// The edit screen of a finished order: its particulars (sale time, customer, cashier, seller,
// comment) on one tab, its payments over the company's payment types on the other. The sale time
// and the seller are offered with their permissions only, the customer is picked from `search`
// with its permission and while it does not follow a sale. `done(true)` after a save.
class EditOrderPage : public Page<EditOrderBloc> {
public:
    EditOrderPage(std::shared_ptr<EditOrderBloc> bloc, QString currency, std::function<void(bool saved)> done,
                  CustomerSearchSource search = {}, QWidget* parent = nullptr);

    void showTab(int index);
    [[nodiscard]] CustomTextField* commentField() const { return _comment; }
    [[nodiscard]] DateSelectOverlay* dateField() const { return _date; }
    [[nodiscard]] CustomerSearch* customerField() const { return _customerSearch; }
    [[nodiscard]] SearchOption* cashierField() const { return _cashier; }
    [[nodiscard]] SearchOption* sellerField() const { return _seller; }
    // The amount field of a chosen payment ("debt", "balance", a certificate: read only); none
    // while the type is not chosen.
    [[nodiscard]] FormattedLineEdit* amountField(const QString& paymentTypeId) const;
    // The tile that chooses an offered type; none for a type not offered.
    [[nodiscard]] PaymentTypeTile* typeTile(const QString& paymentTypeId) const;
    [[nodiscard]] SelectedPaymentTypesWidget* chosenPayments() const { return _chosen; }
    [[nodiscard]] CustomButton* saveButton() const { return _save; }
    [[nodiscard]] CustomButton* tab(int index) const { return index == 0 ? _detailsTab : _paymentsTab; }

protected:
    void render(const EditOrderState& state) override;
    void onEffect(const EditOrderEffect& effect) override;
    // The comment takes the first focus: a picker that opens on focus stays closed until asked.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* detailsTab();
    [[nodiscard]] std::vector<Option> people() const;
    [[nodiscard]] std::optional<Option> personOf(const std::optional<QString>& userId, const std::optional<QString>& storedName) const;
    QWidget* paymentsTab();
    void renderPayments(const EditOrderState& state);

    QString _currency;
    std::function<void(bool)> _done;
    CustomButton* _detailsTab = nullptr;
    CustomButton* _paymentsTab = nullptr;
    layout::NamedStack* _views = nullptr;
    CustomerSearchSource _search;
    DateSelectOverlay* _date = nullptr;
    CustomerSearch* _customerSearch = nullptr;
    SearchOption* _cashier = nullptr;
    SearchOption* _seller = nullptr;
    QLabel* _lockNote = nullptr;
    CustomTextField* _comment = nullptr;
    bool _isReturn = false;               // the order's total is negative
    PaymentTypesWidget* _types = nullptr;  // none without the "payment-type" right
    SelectedPaymentTypesWidget* _chosen = nullptr;
    QLabel* _total = nullptr;
    QLabel* _remainingTitle = nullptr;
    QLabel* _remaining = nullptr;
    CustomButton* _save = nullptr;
};

// Shows the edit screen in a side sheet over `over`'s window; true when the edit was saved.
QCoro::Task<bool> showEditOrderSheet(QWidget* over, std::shared_ptr<EditOrderBloc> bloc, QString currency,
                                     CustomerSearchSource search = {});

}  // namespace marvo::order_view
