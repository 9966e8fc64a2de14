#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "features/till/public/parent_payment_entity.h"
#include "features/till/public/sale_order_entity.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// What a refund needs of the order it pays back: the fiscal receipt the refund goes against, the
// part of it paid with loyalty balance, and the debts of its customer.
struct TillReturnParent {
    std::optional<EposInfoEntity> eposInfo;
    double loyaltyPayment = 0;
    CustomerDebtEntity customerDebt;
    bool operator==(const TillReturnParent&) const = default;
};

// What a selling screen hands to the payment screen when the cashier pays.
struct TillPaymentOrder {
    QString route;  // "/payment"
    SaleOrderEntity order;
    CustomerEntity customer;
    double subtotal = 0;
    double debtAmount = 0;
    bool quickCash = false;
    // A payment type chosen before paying, with the amount it takes (the quick sale's switch).
    std::optional<PaymentTypeEntity> preselectedType;
    double preselectedAmount = 0;
    // A return worked out beside the sale controller (a quick-sale cheque): its lines and the
    // payments of the returned order; none: the selling screen's.
    std::optional<std::vector<SaleOrderItemEntity>> returnItems;
    std::optional<std::vector<ParentPaymentEntity>> parentPayments;
    // The returned order of such a return; none: the selling screen's.
    std::optional<TillReturnParent> returnParent;
    // The debts of the paid order's own customer (a quick-sale cheque's); none: the selling
    // screen's.
    std::optional<CustomerDebtEntity> customerDebt;
    // Told of the customer the payment screen picks (a debt's debtor); none: nobody is told. The
    // listener takes no part when two hand-overs are compared.
    struct CustomerPicked {
        std::function<void(const CustomerEntity&)> call;
        bool operator==(const CustomerPicked&) const { return true; }
    };
    CustomerPicked onClientSelected;
    bool operator==(const TillPaymentOrder&) const = default;
};

// What the payment screen takes from the selling screen beside the order: the shop and its
// receipt template, the cashier and cashbox, the loyalty programme, the return being paid back
// (its lines and the returned order's payments), the customer's debt and the permissions.
struct TillSaleContext {
    std::optional<ChequeEntity> cheque;  // the shop's receipt template
    ShopEntity shop;
    QString cashierName;
    LoyaltyProgramEntity loyaltyProgram;
    std::vector<SaleOrderItemEntity> returnItems;
    CustomerDebtEntity customerDebt;
    // The returned order's loyalty payment and payments; none while nothing is returned.
    std::optional<double> returnLoyaltyPayment;
    std::optional<std::vector<ParentPaymentEntity>> returnPayments;
    QHash<QString, bool> permissions;  // slug -> active
    std::optional<EposInfoEntity> eposInfo;
    bool financesEnabled = false;
    QString cashboxId;  // the user's current cashbox
    std::optional<PaymentTypeEntity> cashPaymentType;  // what a quick cash payment pays with
};

}  // namespace marvo
