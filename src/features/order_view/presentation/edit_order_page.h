#pragma once

#include <QHash>

#include <functional>
#include <memory>

#include "core/presentation/page.h"
#include "features/order_view/presentation/edit_order_bloc.h"

class QLabel;

namespace marvo {
class CustomButton;
class CustomTextField;
namespace layout {
class NamedStack;
}
}  // namespace marvo

namespace marvo::order_view {

// The edit screen of a finished order: its particulars (customer, comment) on one tab, its
// payments over the company's payment types on the other. `done(true)` after a save.
class EditOrderPage : public Page<EditOrderBloc> {
public:
    EditOrderPage(std::shared_ptr<EditOrderBloc> bloc, QString currency, std::function<void(bool saved)> done,
                  QWidget* parent = nullptr);

    void showTab(int index);
    [[nodiscard]] CustomTextField* commentField() const { return _comment; }
    [[nodiscard]] CustomTextField* amountField(const QString& paymentTypeId) const { return _amounts.value(paymentTypeId); }
    [[nodiscard]] CustomButton* saveButton() const { return _save; }
    [[nodiscard]] CustomButton* tab(int index) const { return index == 0 ? _detailsTab : _paymentsTab; }

protected:
    void render(const EditOrderState& state) override;
    void onEffect(const EditOrderEffect& effect) override;

private:
    QWidget* detailsTab();
    QWidget* paymentsTab();

    QString _currency;
    std::function<void(bool)> _done;
    CustomButton* _detailsTab = nullptr;
    CustomButton* _paymentsTab = nullptr;
    layout::NamedStack* _views = nullptr;
    QLabel* _customer = nullptr;
    QLabel* _lockNote = nullptr;
    CustomTextField* _comment = nullptr;
    QHash<QString, CustomTextField*> _amounts;
    QLabel* _toPay = nullptr;
    QLabel* _paid = nullptr;
    QLabel* _change = nullptr;
    CustomButton* _save = nullptr;
};

// Shows the edit screen in a side sheet over `over`'s window; true when the edit was saved.
QCoro::Task<bool> showEditOrderSheet(QWidget* over, std::shared_ptr<EditOrderBloc> bloc, QString currency);

}  // namespace marvo::order_view
