#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "features/till/public/parent_payment_entity.h"
#include "features/till/public/sale_order_entity.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/record.h"

namespace marvo {

// Kind of a discount. On a line `amount` means the unit price to charge, on a cheque the sum to
// charge: a target, never the money taken off.
enum class DiscountType { percent, amount, none };
template <>
struct EnumDescription<DiscountType> {
    static constexpr auto name = "DiscountType";
    static constexpr std::array values{
        std::pair{DiscountType::percent, "percent"},
        std::pair{DiscountType::amount, "amount"},
        std::pair{DiscountType::none, "none"},
    };
};
// "percent"/"PERCENTAGE" percent, "amount"/"CURRENCY"/"currency" amount, anything else none.
[[nodiscard]] DiscountType discountTypeOf(const std::optional<QString>& text);
[[nodiscard]] QString discountTypeName(DiscountType type);

// What a cheque is being used for.
enum class ChequeSaleType { sale, returnSale, exchange, postponeSale };
template <>
struct EnumDescription<ChequeSaleType> {
    static constexpr auto name = "SaleType";
    static constexpr std::array values{
        std::pair{ChequeSaleType::sale, "sale"},
        std::pair{ChequeSaleType::returnSale, "returnSale"},
        std::pair{ChequeSaleType::exchange, "exchange"},
        std::pair{ChequeSaleType::postponeSale, "postponeSale"},
    };
};

// One open receipt of the quick sale, backed by one open local order (chequeId / chequeNumber).
// Its lines carry their product's id as their own `id`: one line per product.
struct GroceryChequeEntity {
    std::vector<SaleOrderItemEntity> items;
    QString chequeId;
    QString chequeNumber;
    QString sellerId;
    QString sellerName;
    DiscountType discountType = DiscountType::none;
    Num discountValue = 0;
    CustomerEntity customer;
    QString note;
    ChequeSaleType saleType = ChequeSaleType::sale;
    std::vector<SaleOrderItemEntity> returnItems;
    bool canExchange = false;
    bool isDraft = false;
    Num debtAmount = 0;
    Num marvoPayRefundableAmount = 0;
    std::vector<ParentPaymentEntity> parentPayments;
    bool parentFullyPaidByMarvoPay = false;
    // What a refund of this cheque needs of the returned order, kept with the cheque: the fiscal
    // receipt it goes against, the part paid with loyalty balance, and the debts of its customer
    // when the return was opened.
    std::optional<EposInfoEntity> parentEposInfo;
    Num parentLoyaltyPayment = 0;
    CustomerDebtEntity parentCustomerDebt;
    // The number of the sale a return cheque gives back (the return has a number of its own).
    QString returnedOrderNumber;

    // No lines, no return lines, no cheque discount and no client.
    [[nodiscard]] bool isEmptyCart() const;
    // The position of the line with `lineId` in `items`, or none.
    [[nodiscard]] std::optional<std::size_t> lineIndexOf(const QString& lineId) const;
};
template <>
struct Fields<GroceryChequeEntity> {
    using T = GroceryChequeEntity;
    static constexpr auto name = "GroceryChequeEntity";
    static constexpr auto fields = entries(
        field("items", &T::items),
        field("chequeId", &T::chequeId),
        field("chequeNumber", &T::chequeNumber),
        field("sellerId", &T::sellerId),
        field("sellerName", &T::sellerName),
        field("discountType", &T::discountType),
        field("discountValue", &T::discountValue),
        field("customer", &T::customer),
        field("note", &T::note),
        field("saleType", &T::saleType),
        field("returnItems", &T::returnItems),
        field("canExchange", &T::canExchange),
        field("isDraft", &T::isDraft),
        field("debtAmount", &T::debtAmount),
        field("marvoPayRefundableAmount", &T::marvoPayRefundableAmount),
        field("parentPayments", &T::parentPayments),
        field("parentFullyPaidByMarvoPay", &T::parentFullyPaidByMarvoPay),
        field("parentEposInfo", &T::parentEposInfo),
        field("parentLoyaltyPayment", &T::parentLoyaltyPayment),
        field("parentCustomerDebt", &T::parentCustomerDebt),
        field("returnedOrderNumber", &T::returnedOrderNumber)
    );
};

// The parts of a cheque a change replaces; what is not given stays.
struct ChequeChange {
    std::optional<QString> chequeId;
    std::optional<QString> chequeNumber;
    std::optional<CustomerEntity> customer;
    // A line whose discount fields were just set (matched by id).
    std::optional<SaleOrderItemEntity> discountChangedItem;
    std::optional<DiscountType> discountType;
    std::optional<double> discountValue;
    std::optional<std::vector<SaleOrderItemEntity>> items;
    std::optional<QString> note;
    std::optional<std::vector<SaleOrderItemEntity>> returnItems;
    // False: take the change as it is, without working the discounts out again.
    bool updateDiscount = true;
};

// The cheque with the change applied and its discounts worked out again: a changed line discount
// ends a cheque discount; otherwise a cheque discount in force (or newly given) is spread over
// the lines.
[[nodiscard]] GroceryChequeEntity applyChequeChange(GroceryChequeEntity cheque, ChequeChange change);

// The cheque discount spread over the ordinary lines (return lines stay as they are).
[[nodiscard]] GroceryChequeEntity spreadChequeDiscount(GroceryChequeEntity cheque);

// `changed` (the line with its new discount fields) applied: the cheque discount ends and its share
// leaves the other lines.
[[nodiscard]] GroceryChequeEntity changeLineDiscount(GroceryChequeEntity cheque, const SaleOrderItemEntity& changed);

// Lines of a stored order (a draft or postponed sale continued here) as the quick sale keeps
// them: a product's first line under the product's id (where a scan of it lands), in stored
// order. A later line of the product joins a line of it held at the same money (price, free
// price, discount, seller): quantities, sums and marking codes added up. A later line at other
// money stays a line of its own, under its stored id (or the product's id and "#2", "#3"...), so
// the cheque pays what was stored. A line without a product id keeps its own.
[[nodiscard]] std::vector<SaleOrderItemEntity> linesOnePerProduct(std::vector<SaleOrderItemEntity> lines);

// A missing number counts as 0.
[[nodiscard]] inline double valueOf(const std::optional<Num>& n) { return n ? n->toDouble() : 0.0; }

}  // namespace marvo
