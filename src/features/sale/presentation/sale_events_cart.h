/*
 * Declares the inputs that change an order as plain aggregates, each followed by a Fields
 * specialization that gives its text name and lists its members. Equality, hash and the text form
 * work from that list, so a new member has to be added both to the struct and to its entries.
 * Handlers receive these values and hold all the logic; nothing here acts on its own.
 */
#pragma once

// Events of the sale controller: the order, its lines and scans, the note, the discounts and quick cash payment.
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

// The cash box is a plain string, while shop and history may be left unset; unset and an empty
// string are different values and compare unequal.
struct CreateOrderEvent {
    QString cashBoxId;
    std::optional<QString> shopId;
    std::optional<QString> historyId;
};
// With cash box "7", the text form starts as SaleEvent.createOrder(cashBoxId: 7, followed by the
// other two fields in the order listed here.
template <>
struct Fields<CreateOrderEvent> {
    using T = CreateOrderEvent;
    static constexpr auto name = "SaleEvent.createOrder";
    static constexpr auto fields = entries(
        field("cashBoxId", &T::cashBoxId),
        field("shopId", &T::shopId),
        field("historyId", &T::historyId)
    );
};

// The optional fields have three cases worth keeping apart: isMarked unset is not the same as
// false, and codes unset is not the same as an empty list. Fields are filled by position in brace
// initialisation, so reordering measurementValue and availableAmount, both Num, would silently
// swap them at such calls.
struct AddItemEvent {
    QString productId;
    Num measurementValue;
    Num availableAmount;
    std::optional<bool> isMarked;
    std::optional<bool> freePrice;
    std::optional<Num> price;
    bool sortByLastAdd = false;
    std::optional<std::vector<QString>> codes;
};
template <>
struct Fields<AddItemEvent> {
    using T = AddItemEvent;
    static constexpr auto name = "SaleEvent.addItem";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("availableAmount", &T::availableAmount),
        field("isMarked", &T::isMarked),
        field("freePrice", &T::freePrice),
        field("price", &T::price),
        field("sortByLastAdd", &T::sortByLastAdd),
        field("codes", &T::codes)
    );
};

// Carries the wanted value rather than a request to flip, so two events with true are equal.
struct ChangeWholesaleSwitchEvent {
    bool value = false;
};
template <>
struct Fields<ChangeWholesaleSwitchEvent> {
    using T = ChangeWholesaleSwitchEvent;
    static constexpr auto name = "SaleEvent.changeWholesaleSwitch";
    static constexpr auto fields = entries(
        field("value", &T::value)
    );
};

// Unit and value are separate fields, so 10 in one unit and 10 in another are different events.
// The product id ties the discount to one product, which SetTotalDiscountEvent has no field for.
struct SetDiscountEvent {
    QString discountUnit;
    Num discountValue;
    QString productId;
};
template <>
struct Fields<SetDiscountEvent> {
    using T = SetDiscountEvent;
    static constexpr auto name = "SaleEvent.setDiscount";
    static constexpr auto fields = entries(
        field("discountUnit", &T::discountUnit),
        field("discountValue", &T::discountValue),
        field("productId", &T::productId)
    );
};

struct SetCommentEvent {
    QString comment;
};
template <>
struct Fields<SetCommentEvent> {
    using T = SetCommentEvent;
    static constexpr auto name = "SaleEvent.setComment";
    static constexpr auto fields = entries(
        field("comment", &T::comment)
    );
};

// Without fields, any two of these are equal; only the kind tells it from other empty events.
struct ClearStateEvent {
};
template <>
struct Fields<ClearStateEvent> {
    static constexpr auto name = "SaleEvent.clearState";
    static constexpr auto fields = entries();
};

// The id is optional, and SaleCustomers::writeNoItems turns an unset one into an empty string
// before the write.
struct ClearItemsEvent {
    std::optional<QString> orderId;
};
template <>
struct Fields<ClearItemsEvent> {
    using T = ClearItemsEvent;
    static constexpr auto name = "SaleEvent.clearItems";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId)
    );
};

// The type name lacks the Event suffix its neighbours have, but it is described in the same way
// and its case is addByBarcode.
struct AddByBarcode {
    QString barcode;
};
template <>
struct Fields<AddByBarcode> {
    using T = AddByBarcode;
    static constexpr auto name = "SaleEvent.addByBarcode";
    static constexpr auto fields = entries(
        field("barcode", &T::barcode)
    );
};

// isUserEntered and trigger are set independently: giving just a unit and a value yields false
// together with manual. A sender that means otherwise has to fill both.
struct SetTotalDiscountEvent {
    QString discountUnit;
    Num discountValue;
    bool isUserEntered = false;
    ChequeDiscountTrigger trigger = ChequeDiscountTrigger::manual;
};
template <>
struct Fields<SetTotalDiscountEvent> {
    using T = SetTotalDiscountEvent;
    static constexpr auto name = "SaleEvent.setTotalDiscount";
    static constexpr auto fields = entries(
        field("discountUnit", &T::discountUnit),
        field("discountValue", &T::discountValue),
        field("isUserEntered", &T::isUserEntered),
        field("trigger", &T::trigger)
    );
};

// Carries no order or payment id, so the event itself cannot say which payment started.
struct QuickCashPayStartedEvent {
};
template <>
struct Fields<QuickCashPayStartedEvent> {
    static constexpr auto name = "SaleEvent.quickCashPayStarted";
    static constexpr auto fields = entries();
};

// Counterpart of QuickCashPayStartedEvent, equally without fields: nothing in it links a finish to
// a particular start or tells how the payment ended.
struct QuickCashPayFinishedEvent {
};
template <>
struct Fields<QuickCashPayFinishedEvent> {
    static constexpr auto name = "SaleEvent.quickCashPayFinished";
    static constexpr auto fields = entries();
};

}  // namespace marvo
