#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/order_view/domain/order_repository.h"
#include "features/sync_engine/public/customer_conflict.h"
#include "features/sync_engine/public/product_conflict.h"
#include "shared/domain/outbound_status.h"
#include "shared/domain/payment_type_ids.h"
#include "shared/domain/request_progress.h"

namespace marvo::order_view {

struct OrderState {
    Progress getOrderStatus = Progress::inProgress;
    Progress actionStatus = Progress::initial;  // the running order action (deletion, resolution)
    Progress getCustomerStatus = Progress::initial;
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    std::vector<UserEntity> errorSellers;  // users named by the "no accees to shop" error
    bool canEdit = true;
    std::optional<CashboxEntity> cashbox;
    std::optional<OrderCompany> company;
    // The conflict offer of the customer's refused creation.
    std::optional<CustomerConflictOffer> customerConflict;
    // The refused product creations that hold the order back; checked once they were looked up.
    std::vector<ProductConflictOffer> productConflicts;
    bool productConflictsChecked = false;
    bool operator==(const OrderState&) const = default;
};

// Why a deletion is refused before it is asked for.
enum class DeleteRefusal { noConnection, saleWithReturns, paidByQr, debtRepaid, debtUnknown };

struct OrderDeleted {};                  // the order is gone: the page says so and closes with "deleted"
struct ServerVersionKept {};             // the server's verdict was taken; the order stays
struct OrderActionFailed { QString message; };
struct DeletionRefused { DeleteRefusal reason; };
struct ConfirmDeletion { bool deleteLocal = false; };  // ask the cashier; the answer comes back as an event
// Let the cashier pick the customer that takes the deleted one's place; the choice comes back as
// ChangeCustomerOrderEvent.
struct ChooseReplacementCustomer { OrderEntity order; };
using OrderEffect = std::variant<OrderDeleted, ServerVersionKept, OrderActionFailed, DeletionRefused, ConfirmDeletion,
                                 ChooseReplacementCustomer>;

struct SetOrder { OrderEntity order; };
struct GetCompany { QString companyId; };
struct GetCustomer { QString customerId; };
struct RequestDelete {};
struct DeleteOrder { OrderEntity order; };
struct SafeDelete { bool deleteLocal = true; };
struct CancelDelete {};
struct AcceptLocalOrder {};
struct AcceptWebOrder { OrderEntity webOrder; };
struct RetrySync {};
struct SaveOrder { SkipFieldsEntity skipFields; };
struct ChangeCustomerOrderEvent { CustomerEntity customer; };
struct RemoveOrderCustomer {};
struct AcceptWebCustomer {};
struct RequestReplaceCustomer {};
struct GetProductConflicts { QString orderId; };

// A record whose delivery state the controller follows.
struct WatchedEntity {
    QString id;
    OutboundEntityKind kind = OutboundEntityKind::order;
    bool operator==(const WatchedEntity&) const = default;
};

// What the controller reads of the outbound side.
struct OrderSyncSeams {
    std::function<OutboundEntityStatus(const QString& orderId)> statusOf;  // empty: not queued
    std::function<QCoro::Task<>(QString orderId)> retry;                  // empty: nothing to retry with
    std::function<bool()> isOnline;                                         // empty: online
    // The customer's parked phone conflict, and the user's decision on it.
    std::function<QCoro::Task<std::optional<CustomerConflictOffer>>(QString customerId)> customerConflictOf;
    std::function<QCoro::Task<>(QString localCustomerId, CustomerConflictResolution)> resolveCustomerConflict;
    // The product conflicts that hold the order back, and their retry (how many were retried).
    std::function<QCoro::Task<std::vector<ProductConflictOffer>>(QString orderId)> productConflicts;
    std::function<QCoro::Task<int>(QString orderId)> retryProductConflicts;
    // Calls `changed` with the current states of the entities and at each change of them, until
    // the subscription ends.
    std::function<Subscription(std::vector<WatchedEntity> entities, std::function<void()> changed)> watchStatuses;
};

[[nodiscard]] bool isPaidWithMarvoPay(const OrderEntity& order);
// Edit and delete are locked once the order went through the fiscal device or the QR service.
[[nodiscard]] bool isActionLocked(const OrderEntity& order);
// Whether the order's deletion is offered at all, on the page and on every resolution card: with
// the "order-delete" right and while the order is not locked. RequestDelete then runs the rules.
[[nodiscard]] bool mayDeleteOrder(const OrderEntity& order, bool hasDeleteRight);

// The single order view's controller: follows the stored order and runs the actions on it.
class OrderBloc : public Bloc<OrderState, OrderEffect> {
public:
    OrderBloc(std::shared_ptr<OrderRepository> repository, OrderSyncSeams sync);
    ~OrderBloc() override;

    // Follows the order stored under the id until the controller closes.
    void watchOrder(const QString& orderId);
    [[nodiscard]] OutboundEntityStatus statusOfOrder() const;

private:
    QCoro::Task<> onSetOrder(SetOrder e, Emit emit);
    QCoro::Task<> onGetCustomer(GetCustomer e, Emit emit);
    // The order's customer, or the server's one of a customer conflict once it is stored here
    // (`offer` is the conflict found); throws what failed.
    QCoro::Task<std::optional<CustomerEntity>> readCustomer(QString customerId, std::optional<CustomerConflictOffer>& offer,
                                                            Emit emit);
    QCoro::Task<> onRequestDelete(Emit emit);
    QCoro::Task<> onGetProductConflicts(GetProductConflicts e, Emit emit);
    QCoro::Task<> onRetrySync(Emit emit);
    QCoro::Task<> onReplaceCustomer(ChangeCustomerOrderEvent e, Emit emit);
    // Settles the state's customer conflict with `resolution` when there is one, else runs `otherwise`.
    QCoro::Task<> onCustomerDecision(Emit emit, CustomerConflictResolution resolution, std::function<QCoro::Task<>()> otherwise,
                                     QString what);
    // Follows the delivery states of the order, its products, the conflicts' products and its customer.
    void followStatuses(const OrderEntity& order, const std::vector<ProductConflictOffer>& conflicts);
    // Runs an order action: a failure becomes OrderActionFailed, success the given effect.
    QCoro::Task<> runAction(Emit emit, QCoro::Task<> action, std::optional<OrderEffect> onSuccess, QString what);
    [[nodiscard]] QString orderId() const;

    std::shared_ptr<OrderRepository> _repository;
    OrderSyncSeams _sync;
    Stream<std::optional<OrderEntity>> _order;  // held: a stream ends with its last handle
    Subscription _orderSubscription;
    std::optional<QString> _lastCustomerId;
    std::vector<WatchedEntity> _watchedEntities;
    Subscription _productStatuses;
    QString _watchedCustomerId;
    Subscription _customerStatus;
};

}  // namespace marvo::order_view
