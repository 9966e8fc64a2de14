/*
 * Declares the events that open, edit and drop a return and that park an order or restore a parked
 * one. Each struct is plain data, and a Fields specialization beside it gives the event its name
 * and a table of its members. The table is written by hand: a member added to a struct stays out
 * of it until it gets an entry of its own.
 */
#pragma once

// Events of the sale controller: returns and postponing.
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

struct ReturnOrderEvent {
    QString cashBoxId;
    QString shopId;
    // The quantity chosen for return travels in each item's measurementValue, which also becomes
    // that line's upper limit.
    std::vector<OrderItemEntity> returnItems;
    OrderEntity order;
    // Marking codes by product id, not by line id, so two lines of one product look up the same
    // list.
    std::map<QString, std::vector<QString>> labels;
};
template <>
struct Fields<ReturnOrderEvent> {
    using T = ReturnOrderEvent;
    static constexpr auto name = "SaleEvent.returnOrder";
    static constexpr auto fields = entries(
        field("cashBoxId", &T::cashBoxId),
        field("shopId", &T::shopId),
        field("returnItems", &T::returnItems),
        field("order", &T::order),
        field("labels", &T::labels)
    );
};

struct ClearReturnEvent {
};
template <>
struct Fields<ClearReturnEvent> {
    static constexpr auto name = "SaleEvent.clearReturn";
    static constexpr auto fields = entries();
};

// The returned quantity of one line of the return (a product sold on two lines is returned on two).
struct PutReturnItemEvent {
    QString productId;
    QString lineId;
    // The new returned quantity, not a step up or down; a line whose returned quantity comes back
    // as zero or less leaves the return.
    Num amount;
};
template <>
struct Fields<PutReturnItemEvent> {
    using T = PutReturnItemEvent;
    static constexpr auto name = "SaleEvent.putReturnItem";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("lineId", &T::lineId),
        field("amount", &T::amount)
    );
};

struct CreatePostponeEvent {
    QString comment;
    QString time;
};
template <>
struct Fields<CreatePostponeEvent> {
    using T = CreatePostponeEvent;
    static constexpr auto name = "SaleEvent.createPostpone";
    static constexpr auto fields = entries(
        field("comment", &T::comment),
        field("time", &T::time)
    );
};

struct SetPostponeOrder {
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    // True for a postponed order, false for a draft; it picks the analytics event and is kept in
    // the state as isOrderPostpone.
    bool isPostpone = false;
};
template <>
struct Fields<SetPostponeOrder> {
    using T = SetPostponeOrder;
    static constexpr auto name = "SaleEvent.setPostponeOrder";
    static constexpr auto fields = entries(
        field("order", &T::order),
        field("customer", &T::customer),
        field("isPostpone", &T::isPostpone)
    );
};

}  // namespace marvo
