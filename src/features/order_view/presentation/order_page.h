#pragma once

#include <functional>
#include <memory>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/order_view/presentation/order_bloc.h"
#include "features/order_view/presentation/order_error_cards.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/components/customer/customer_search.h"

#include <QPointer>

class QBoxLayout;
class QLabel;

namespace marvo {
class CommonAlertDialog;
class CustomButton;
class PrintReceiptCubit;
namespace layout {
class NamedStack;
}
}  // namespace marvo

namespace marvo::order_view {

class ErrorsSection;
class OrderDetailsSection;

// What became of a product opened from the product conflict card: closed as it was, its card
// corrected or deleted, or not stored here at all.
enum class OpenedProduct { closed, saved, deleted, missing };

struct OrderPageParams {
    QString orderId;
    QString companyId;
    QString currency = QStringLiteral("UZS");
    bool canDelete = false;  // the "order-delete" permission
    std::shared_ptr<PrintReceiptCubit> print;
    // Opens the edit screen of the order over the page; true when the edit was saved. Empty: no edit.
    std::function<QCoro::Task<bool>(QWidget* over, OrderEntity order)> edit;
    // The local customers a deleted customer's replacement is picked from.
    CustomerSearchSource searchCustomers;
    // Closes the page: "deleted", "edited", or empty text for the close button.
    std::function<void(const QString& result)> close;
    // The product conflict card's ways out, for who may use the catalogue; empty: not offered.
    // Opens a product's details over the page.
    std::function<QCoro::Task<OpenedProduct>(QWidget* over, QString productId)> openProduct;
    // Leaves for the catalogue of the products whose delivery failed (the page is closed first).
    std::function<void()> goToProducts;
};

// One finished order: header and delivery state, the details (payments, cart, particulars) or
// the resolution cards of its refused delivery, with printing and deletion.
class OrderPage : public Page<OrderBloc> {
public:
    OrderPage(std::shared_ptr<OrderBloc> bloc, OrderPageParams params, QWidget* parent = nullptr);
    ~OrderPage() override;

    [[nodiscard]] CustomSwitch* bodySwitch() const { return _switch; }
    [[nodiscard]] CustomButton* printButton() const { return _printButton; }
    [[nodiscard]] CustomButton* deleteButton() const { return _deleteButton; }
    [[nodiscard]] CustomButton* editButton() const { return _editButton; }

protected:
    void render(const OrderState& state) override;
    void onEffect(const OrderEffect& effect) override;

private:
    [[nodiscard]] bool syncProblem(const OrderState& state) const;
    void showBody(const OrderState& state);
    void showPill(OutboundEntityStatus status, bool shown);
    [[nodiscard]] CustomSwitch::Params switchParams();
    void onCardAction(const CardAction& action);
    QCoro::Task<> confirmDeletion(bool deleteLocal);
    QCoro::Task<> editFlow(OrderEntity order);
    QCoro::Task<> openProductFlow(QString productId);
    void goToProducts();
    // The replacement customer picked in the side sheet, confirmed in the dialog, sent to the controller.
    QCoro::Task<> replaceCustomerFlow(OrderEntity order);
    void close(const QString& result);

    OrderPageParams _p;
    bool _detailsToggle = false;
    TaskScope _tasks;
    Subscription _printFailures;
    QLabel* _title = nullptr;
    QLabel* _total = nullptr;
    QLabel* _pill = nullptr;
    QWidget* _pillBox = nullptr;
    QBoxLayout* _pillIcon = nullptr;
    std::optional<OutboundEntityStatus> _pillStatus;  // the status the pill's icon shows
    QPointer<CommonAlertDialog> _deleteDialog;        // while the cashier is asked
    CustomSwitch* _switch = nullptr;
    layout::NamedStack* _views = nullptr;
    OrderDetailsSection* _details = nullptr;
    ErrorsSection* _errors = nullptr;
    QWidget* _actions = nullptr;
    CustomButton* _printButton = nullptr;
    CustomButton* _deleteButton = nullptr;
    CustomButton* _editButton = nullptr;
};

}  // namespace marvo::order_view
