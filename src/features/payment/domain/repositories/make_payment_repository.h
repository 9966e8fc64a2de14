#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/payment/domain/entities/created_debt_entity.h"
#include "features/payment/domain/entities/epos_transaction_entity.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/order_debt_without_customer.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/payment_type_entity.h"

namespace marvo {

// What the local payment write needs: the payments as chosen, the fiscal receipt data (when the
// sale was fiscalised) and the debt given on the payment screen.
struct MakePaymentRequest {
    std::optional<QString> chequeId;
    std::optional<QString> comment;
    QString customerId;
    std::optional<EposInfoEntity> eposInfo;
    bool isRefund = false;
    std::optional<CreatedDebtEntity> createdDebt;
    QString orderId;
    QString orderType;  // "SALE" or "RETURN"
    PaymentTypeMap<double> payments;
    bool withoutCashback = false;
    // The fiscal transaction this payment registers, or would register (also when no receipt is
    // asked for): a receipt registered for the order before is stored with it only when it
    // carries the same goods and money.
    std::optional<EposTransactionEntity> fiscalTransaction;
};

// The precheck gave no usable answer (not run, timed out, no error code).
class OrderPrecheckUnavailable : public std::runtime_error {
public:
    OrderPrecheckUnavailable() : std::runtime_error("OrderPrecheckUnavailable") {}
};

// The payment screen's data: the order's stored total, the fiscal transaction, the local payment
// write, the server precheck, and the customer and debt look-ups.
class MakePaymentRepository {
public:
    virtual ~MakePaymentRepository() = default;

    // The stored order's total price, 0 when the order, its detail or its total is missing.
    virtual QCoro::Task<double> getTotalOrderPrice(QString orderId) = 0;
    // True when the order is stored as paid.
    virtual QCoro::Task<bool> isOrderPaid(QString orderId) = 0;
    // Whether the order ended up paid: a payment write still running for it is waited for first.
    // The payment screen asks it when it closes without a result, so that a payment committed
    // after its controller went away still reaches the sale page.
    virtual QCoro::Task<bool> paymentOutcome(QString orderId) { return isOrderPaid(std::move(orderId)); }
    // Throws what the payment's write would refuse the order for as it stands now (a refund past
    // what its sale has left, a return without the right, goods the shelf no longer holds), so that
    // nothing is registered with the fiscal service for a payment the store will not take.
    virtual QCoro::Task<> checkPayable(QString orderId) {
        (void)orderId;
        co_return;
    }

    // Registers the transaction with the fiscal service once per external id (the order id): the
    // id is journalled with the content before sending, a receipt already answered for it is
    // returned without sending again. Throws ServerException or std::runtime_error on failure,
    // ReceiptRegisteredOtherwise when the order's transaction was sent before with other goods or
    // money.
    virtual QCoro::Task<EposInfoEntity> sendTransaction(EposTransactionEntity transaction) = 0;

    // Writes the paid order, its stock, its debt and its outbound operation in one transaction.
    // An order already paid is left as it is. Answers what the cashier is told beside the
    // success: empty, or the goods a registered fiscal receipt sold beyond what the shelf held.
    // Throws DbException, also when a receipt registered for the order carries other goods or
    // money than the request's transaction.
    virtual QCoro::Task<QString> makePayment(MakePaymentRequest request) = 0;

    // Registers the order with the server and asks its precheck: no value when accepted, else the
    // error code. Throws OrderPrecheckUnavailable, DiscountLimitException, OrderDebtWithoutCustomer.
    virtual QCoro::Task<std::optional<qint64>> precheckOrder(QString comment, bool isReturn, QString orderId,
                                                             PaymentTypeMap<double> payments, bool skipOfd,
                                                             bool withoutCashback) = 0;

    virtual QCoro::Task<CustomerEntity> getCustomer(QString customerId) = 0;
    virtual QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId) = 0;
    // Checks that a debt can be given for the order (it is stored); DbException "add debt error: ...".
    virtual QCoro::Task<> checkDebtOrder(QString orderId) = 0;
    // Gift cards cannot be looked up in this system: always throws.
    virtual QCoro::Task<> searchGiftCard(QString code) = 0;
};

}  // namespace marvo
