/*
 * Declares the inputs about the order's customer and its sellers, each with a Fields
 * specialization naming the event and its members. SaleCustomers takes most of them as handler
 * arguments: seller picks edit the state directly, while customer and line-ownership changes go
 * through an order write first. One event can lead to another, as the first SelectSellerEvent
 * sends a ChangeSellerEvent.
 */
#pragma once

// Events of the sale controller: the customer and the sellers.
// Included through sale_event.h (see there for what every event gives).

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/sale/presentation/sale_controller_records.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/gift_card_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/permission_entity.h"
#include "shared/domain/record.h"
#include "shared/domain/sale_product_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

// Holds the whole customer, not just an id, so the handler can put it in the state without a
// further read. With only the customer given, checkAuthCode is false and the three auth fields are
// unset.
struct SetCustomerEvent {
    CustomerEntity customer;
    bool checkAuthCode = false;
    std::optional<QString> authCode;
    std::optional<QString> authCodeId;
    std::optional<QString> authType;
};
template <>
struct Fields<SetCustomerEvent> {
    using T = SetCustomerEvent;
    static constexpr auto name = "SaleEvent.setCustomer";
    static constexpr auto fields = entries(
        field("customer", &T::customer),
        field("checkAuthCode", &T::checkAuthCode),
        field("authCode", &T::authCode),
        field("authCodeId", &T::authCodeId),
        field("authType", &T::authType)
    );
};

struct RemoveCustomerEvent {
};
template <>
struct Fields<RemoveCustomerEvent> {
    static constexpr auto name = "SaleEvent.removeCustomer";
    static constexpr auto fields = entries();
};

// The colour takes part in equality: seller A with colour 1 and seller A with colour 3 are
// different events, though the handler keeps one entry for A.
struct SelectSellerEvent {
    UserEntity seller;
    qint64 colorIndex = 0;
};
template <>
struct Fields<SelectSellerEvent> {
    using T = SelectSellerEvent;
    static constexpr auto name = "SaleEvent.selectSeller";
    static constexpr auto fields = entries(
        field("seller", &T::seller),
        field("colorIndex", &T::colorIndex)
    );
};

// Changes who is selected and leaves the list of picked sellers alone, unlike SelectSellerEvent.
struct SetSellerEvent {
    UserEntity seller;
};
template <>
struct Fields<SetSellerEvent> {
    using T = SetSellerEvent;
    static constexpr auto name = "SaleEvent.setSeller";
    static constexpr auto fields = entries(
        field("seller", &T::seller)
    );
};

// The handler matches by comparing the whole UserEntity, not by id alone.
struct DeleteSellerEvent {
    UserEntity seller;
};
template <>
struct Fields<DeleteSellerEvent> {
    using T = DeleteSellerEvent;
    static constexpr auto name = "SaleEvent.deleteSeller";
    static constexpr auto fields = entries(
        field("seller", &T::seller)
    );
};

// The old seller comes first. selectSeller fills this by position, so swapping the two strings
// would compile and reverse the handover.
struct ChangeSellerEvent {
    QString oldSellerId;
    QString newSellerId;
};
template <>
struct Fields<ChangeSellerEvent> {
    using T = ChangeSellerEvent;
    static constexpr auto name = "SaleEvent.changeSeller";
    static constexpr auto fields = entries(
        field("oldSellerId", &T::oldSellerId),
        field("newSellerId", &T::newSellerId)
    );
};

// An unset id reaches the debt read as an empty string.
struct GetCustomerDebtEvent {
    std::optional<QString> customerId;
};
template <>
struct Fields<GetCustomerDebtEvent> {
    using T = GetCustomerDebtEvent;
    static constexpr auto name = "SaleEvent.getCustomerDebt";
    static constexpr auto fields = entries(
        field("customerId", &T::customerId)
    );
};

// Here the optional id is handed to the lookup as it is, with no empty string put in its place.
struct GetCustomerEvent {
    std::optional<QString> customerId;
};
template <>
struct Fields<GetCustomerEvent> {
    using T = GetCustomerEvent;
    static constexpr auto name = "SaleEvent.getCustomer";
    static constexpr auto fields = entries(
        field("customerId", &T::customerId)
    );
};

}  // namespace marvo
