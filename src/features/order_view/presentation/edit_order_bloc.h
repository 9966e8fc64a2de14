#pragma once

#include <QDateTime>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/order_view/domain/order_repository.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo::order_view {

// The facts the edit screen changes.
struct EditDetails {
    std::optional<QDateTime> soldAt;
    std::optional<QString> customerId;
    QString customerName;
    std::optional<QString> cashierId;
    std::optional<QString> sellerId;
    QString comment;
    bool operator==(const EditDetails&) const = default;
};

using PaymentSelection = std::vector<std::pair<PaymentTypeEntity, double>>;  // in the order chosen

struct EditOrderState {
    Progress editOrderStatus = Progress::initial;
    std::vector<UserEntity> users;
    std::vector<PaymentTypeEntity> paymentTypes;
    PaymentSelection selected;
    double totalPrice = 0;
    double payAmount = 0;
    bool canSave = false;
    bool customerLocked = false;
    EditDetails details;
    bool operator==(const EditOrderState&) const;
};

// What the cashier may change beside the comment and the cashier.
struct EditPermissions {
    bool changeDate = false;    // "order-date"
    bool changeSeller = false;  // "order-seller"
    bool changeCustomer = false;  // "order-client"
    bool changePayments = false;  // "payment-type"
};

struct OrderEdited {};
struct OrderEditFailed { QString message; };
using EditOrderEffect = std::variant<OrderEdited, OrderEditFailed>;

struct SetSelectedPayment { std::vector<PaymentTypeEntity> paymentTypes; };  // initialAmount is the amount
struct SelectPaymentEvent { PaymentTypeEntity paymentType; };
struct DeletePaymentEvent { PaymentTypeEntity paymentType; };
struct UpdatePaymentEvent { PaymentTypeEntity paymentType; double amount = 0; };
struct CheckCustomerLocked {};
struct SetEditComment { QString comment; };
struct SetEditCustomer { QString customerId; QString name; };
struct SetEditCashier { QString userId; };
struct SetEditSeller { QString userId; };
struct SetEditSoldAt { QDateTime soldAt; };
struct EditOrder {};

// The amounts are compared at the smallest count of places, from `start` up to 6, at which every
// value is exact.
[[nodiscard]] int workingPrecision(const std::vector<double>& values, int start);
// Cash is what its flag says; the name "Наличные" only when the flag is absent.
[[nodiscard]] bool isCash(const PaymentTypeEntity& type);
// Whether an edit may put money on the type: not the QR service's, not the two system types, not
// one kept off the payment screen, and not the order's debt or loyalty-balance part.
[[nodiscard]] bool mayPayWith(const PaymentTypeEntity& type);
// The entries an edit starts from: what the order left on the customer's loyalty balance and on
// debt (neither editable nor removable), then its stored payments.
[[nodiscard]] std::vector<PaymentTypeEntity> initialPayments(const OrderEntity& order,
                                                             const std::vector<PaymentTypeEntity>& offered);

// The edit screen's controller: payments spread over the order's total at a working precision,
// the cash change, whether saving is allowed, and the save of the facts that changed. The debt
// and loyalty-balance parts of the order count towards its total and never change; the payments
// change only with the "payment-type" right, and only on the types `mayPayWith` lets through.
class EditOrderBloc : public Bloc<EditOrderState, EditOrderEffect> {
public:
    EditOrderBloc(std::shared_ptr<OrderRepository> repository, OrderEntity order, std::vector<PaymentTypeEntity> paymentTypes,
                  std::vector<UserEntity> users, int retailPrecision, EditPermissions permissions);

    [[nodiscard]] int precision() const { return _precision; }
    [[nodiscard]] const EditPermissions& permissions() const { return _permissions; }
    [[nodiscard]] const OrderEntity& order() const { return _order; }

private:
    void onDetailEvents();
    [[nodiscard]] PaymentSelection withCashChange(PaymentSelection selection) const;
    [[nodiscard]] bool canSave(const PaymentSelection& selection) const;
    [[nodiscard]] double rounded(double v) const;
    void applySelection(PaymentSelection selection);
    void changeDetails(const std::function<void(EditDetails&)>& change);
    QCoro::Task<> onSave(Emit emit);
    // What the save writes: the details and payments that changed and that the cashier may change.
    [[nodiscard]] OrderEdit editOf(const EditOrderState& s) const;
    // Puts into `s` what a refused save changes and answers the text the cashier is shown.
    [[nodiscard]] QString refused(EditOrderState& s, const std::exception_ptr& failure) const;

    [[nodiscard]] bool mayChange(const PaymentTypeEntity& type, bool removing) const;

    std::shared_ptr<OrderRepository> _repository;
    OrderEntity _order;
    EditDetails _original;
    PaymentSelection _stored;  // the order's payments as the edit started
    EditPermissions _permissions;
    int _precision = 0;
};

}  // namespace marvo::order_view
