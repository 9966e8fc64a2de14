#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/async/stream.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/customer_search_page.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo::order_view {

// An action named an order that is not stored.
class OrderNotStoredError : public std::runtime_error {
public:
    OrderNotStoredError() : std::runtime_error("Order not found") {}
};

// The customer of a return, an exchange or a sale with a paid return follows that sale.
class OrderCustomerLockedError : public std::runtime_error {
public:
    explicit OrderCustomerLockedError(const QString& orderId)
        : std::runtime_error(("OrderCustomerLockedException: the customer of " + orderId +
                              " follows its sale and cannot change")
                                 .toStdString()) {}
};

// The facts of a stored order that an edit changes; an absent one stays as stored.
struct OrderEdit {
    QString orderId;
    std::optional<QDateTime> soldAt;
    std::optional<QString> customerId;
    std::optional<QString> cashierId;
    std::optional<QString> sellerId;  // one seller for every line
    std::optional<QString> comment;
    bool isReturn = false;  // the stored amounts are negative
    // The order's payments, replacing the stored ones; "balance" and "debt" entries are not stored.
    // Certificate and voucher payments stay as they were paid, whatever the edit carries: an entry
    // of their payment type stands for them. None: the stored payments stay as they are.
    std::optional<std::vector<std::pair<PaymentTypeEntity, double>>> payments;
};

// What the order view reads beside the order: the company's finance switch.
struct OrderCompany {
    std::optional<QString> inn;
    std::optional<QString> name;
    bool financesEnabled = false;
    bool operator==(const OrderCompany&) const = default;
};

// Everything the single order view reads and writes. Every write is one transaction with the
// outbound operation it queues: a failure leaves neither the order nor the queue changed.
class OrderRepository {
public:
    virtual ~OrderRepository() = default;

    // The order as stored now and again after every change of its rows, its order operations in
    // the outbound queue, its customer or its users; none while nothing is stored under the id.
    // The order's errors are those of its most recently updated order operation that failed for
    // good; error data that is absent, empty or no JSON gives no errors.
    [[nodiscard]] virtual Stream<std::optional<OrderEntity>> watchOrder(QString orderId) = 0;
    virtual QCoro::Task<OrderCompany> getCompany(QString companyId) = 0;
    virtual QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString cashboxId) = 0;
    virtual QCoro::Task<std::optional<CustomerEntity>> getCustomer(QString customerId) = 0;
    // A user with empty fields for an id that is not stored.
    virtual QCoro::Task<UserEntity> getUser(QString userId) = 0;
    // Whether the debt read from the back office has payments or transactions. Throws when the
    // back office does not answer.
    virtual QCoro::Task<bool> debtHasRepayments(QString debtId) = 0;

    // deleteLocal: the order is marked deleted, its stock given back and its deletion queued;
    // otherwise the server's verdict is taken and the order kept (a deleted one restored as by
    // cancelDelete). Throws OrderNotStoredError.
    virtual QCoro::Task<> safeDelete(QString orderId, bool deleteLocal) = 0;
    // Takes the order's deletion back: its queued deletes are cancelled, and the order, no longer
    // deleted, takes again the stock its deletion gave back.
    virtual QCoro::Task<> cancelDelete(QString orderId) = 0;
    virtual QCoro::Task<> acceptLocalOrder(QString orderId) = 0;
    virtual QCoro::Task<> acceptWebOrder(OrderEntity webOrder) = 0;
    virtual QCoro::Task<> markChanged(QString orderId, std::optional<SkipFieldsEntity> skipFields) = 0;
    virtual QCoro::Task<> deleteOrder(QString orderId) = 0;
    // Replaces the order's customer (none removes it), raises its revision and records the change
    // for the outbound queue. Throws OrderNotStoredError.
    virtual QCoro::Task<> changeCustomer(QString orderId, std::optional<CustomerEntity> customer) = 0;
    // Puts another customer on the order in one transaction with its outbound change: the order's
    // customer becomes the new one's name and phones, its debt moves to `newDebtId` with the new
    // customer as debtor (the stored debt is re-keyed), and its revision rises. The legacy copy of
    // the debt follows after the commit. Throws OrderNotStoredError.
    virtual QCoro::Task<> replaceCustomer(QString orderId, CustomerEntity customer, QString newDebtId) = 0;
    // Points the order at the server-confirmed customer that shares a phone number with its own
    // customer (the last one the phone search finds), raising its revision and recording the change;
    // nothing when there is none.
    virtual QCoro::Task<> acceptServerCustomer(QString orderId) = 0;
    // A page (first 1) of the local customers matching a text.
    virtual QCoro::Task<CustomerSearchPage> searchCustomers(QString query, int page) = 0;
    // Rewrites the order with the edit and records the change for the outbound queue, in one
    // transaction. Throws OrderNotStoredError, OrderCustomerLockedError.
    virtual QCoro::Task<> editOrder(OrderEdit edit) = 0;
    virtual QCoro::Task<bool> checkCustomerLocked(QString orderId) = 0;
    // What the edit offers: the company's payment types and users.
    virtual QCoro::Task<std::vector<PaymentTypeEntity>> getPaymentTypes() = 0;
    virtual QCoro::Task<std::vector<UserEntity>> getUsers() = 0;
};

}  // namespace marvo::order_view
