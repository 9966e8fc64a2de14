#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "features/payment/domain/entities/created_debt_entity.h"
#include "features/till/public/sale_order_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo {

// The events of MakePaymentBloc.

struct PaymentStatusEvent {
    std::optional<Progress> makePaymentStatus;
    std::optional<Progress> addGiftCardStatus;
    std::optional<Progress> debtActionStatus;
};
struct SelectPaymentEvent {
    PaymentTypeEntity paymentType;
};
struct DeletePaymentEvent {
    PaymentTypeEntity paymentType;
    double amount = 0;
};
struct UpdatePaymentEvent {
    PaymentTypeEntity paymentType;
    double amount = 0;
};
// Confirms the payment. `payments` are the payments as they stood when Pay was pressed: the
// fiscal receipt and the stored order both take these. Absent, the handler takes the state's
// payments once, when it starts.
struct DoMakePaymentEvent {
    SaleOrderEntity order;
    bool withoutCashback = false;
    bool isRefund = false;
    std::optional<QString> comment;
    QString orderType;  // "SALE" or "RETURN"
    bool sendEpos = false;
    QString cashierName;
    std::optional<double> nds;
    std::optional<QString> chequeId;
    std::optional<EposInfoEntity> eposInfo;  // the fiscal receipt of the order being returned
    std::optional<QString> inn;
    std::vector<SaleOrderItemEntity> returnItems;
    std::optional<PaymentTypeMap<double>> payments;
};
// A "balance" or "debt" seed of a return, carrying its amount in initialAmount.
struct SetSelectedPaymentEvent {
    PaymentTypeEntity paymentType;
};
struct PaymentGiftCardEvent {
    QString code;
};
struct AddDebtEvent {
    double amount = 0;
    QString comment;
    QString orderId;
    QString repaymentDate;
    CreatedDebtEntity debt;
};
struct EditDebtEvent {
    double amount = 0;
    QString comment;
    QString orderId;
    QString repaymentDate;
};
struct DeleteDebtEvent {
    QString orderId;
};
struct SelectCustomerOnMakePaymentEvent {
    CustomerEntity customer;
};
struct GetCustomerDebtDetailsEvent {
    CustomerEntity customer;
};
struct RemoveClientFromMakePaymentEvent {};
struct GetPaymentCashboxIntegration {
    QString cashboxId;
};
struct GetPaymentTypes {
    std::optional<QString> cashboxId;
};

}  // namespace marvo
