#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/record.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo {

// Product types sold without a stock check; set quantities are counted apart in the order totals.
inline constexpr auto kServiceProductTypeId = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";
inline constexpr auto kSetProductTypeId = "864c77c7-5407-45dc-8289-3162b71dc653";
[[nodiscard]] bool soldWithoutStockCheck(const std::optional<QString>& productTypeId);

struct SaleSellerEntity {
    std::optional<QString> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> name;
};
template <>
struct Fields<SaleSellerEntity> {
    using T = SaleSellerEntity;
    static constexpr auto name = "SaleSellerEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("name", &T::name)
    );
};

// One cart line.
struct SaleOrderItemEntity {
    std::optional<QString> id;
    std::optional<QString> productId;
    std::optional<Num> measurementValue;
    std::optional<Num> returnedMeasurementValue;
    std::optional<Num> price;
    std::optional<Num> totalPrice;
    std::optional<bool> usedWholesalePrice;
    std::optional<Num> discountPercent;
    std::optional<QString> discountUnit;
    std::optional<SaleProductEntity> product;
    std::optional<SaleSellerEntity> seller;
    std::optional<Num> availableMeasurementValue;
    std::optional<bool> freePrice;
    bool isGiftCard = false;
    std::optional<std::vector<QString>> markingCodes;
    std::optional<Num> freePriceValue;
    std::optional<bool> isSumInput;
    std::optional<Num> enteredSum;
};
template <>
struct Fields<SaleOrderItemEntity> {
    using T = SaleOrderItemEntity;
    static constexpr auto name = "SaleOrderItemEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("returnedMeasurementValue", &T::returnedMeasurementValue),
        field("price", &T::price),
        field("totalPrice", &T::totalPrice),
        field("usedWholesalePrice", &T::usedWholesalePrice),
        field("discountPercent", &T::discountPercent),
        field("discountUnit", &T::discountUnit),
        field("product", &T::product),
        field("seller", &T::seller),
        field("availableMeasurementValue", &T::availableMeasurementValue),
        field("freePrice", &T::freePrice),
        field("isGiftCard", &T::isGiftCard),
        field("markingCodes", &T::markingCodes),
        field("freePriceValue", &T::freePriceValue),
        field("isSumInput", &T::isSumInput),
        field("enteredSum", &T::enteredSum)
    );
};

// The money value of a line's returned quantity, and that value per returned unit.
[[nodiscard]] double returnedTotalPrice(const SaleOrderItemEntity& line);
[[nodiscard]] double returnedUnitPrice(const SaleOrderItemEntity& line);

// The order being built. Every stored line with a quantity is kept, in stored order, also when
// one product has several lines (a line bought after a return, a second line of a product); a
// cart keyed by product would drop all but two of them.
struct SaleOrderEntity {
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderType;
    std::optional<QString> discountUnit;
    std::optional<Num> discountValue;
    std::vector<SaleOrderItemEntity> items;
    std::optional<QString> customerId;
    std::optional<Num> totalPrice;
    std::optional<QString> comment;
    std::optional<std::vector<QString>> promoCodes;
    // The receipt's customer with names and phones, as a whole-receipt rewrite passes it (the
    // order's own value carries only customerId).
    std::optional<CustomerEntity> customer;

    // The product's lines, in order.
    [[nodiscard]] std::vector<const SaleOrderItemEntity*> linesOf(const QString& productId) const;
    // The product's last line (the one that a further scan adds to), or none.
    [[nodiscard]] const SaleOrderItemEntity* lastLineOf(const QString& productId) const;
    // Sum of the quantities of the product's lines.
    [[nodiscard]] double quantityOf(const QString& productId) const;

    bool operator==(const SaleOrderEntity&) const = default;
};
template <>
struct Fields<SaleOrderEntity> {
    using T = SaleOrderEntity;
    static constexpr auto name = "SaleOrderEntity";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("orderNumber", &T::orderNumber),
        field("orderType", &T::orderType),
        field("discountUnit", &T::discountUnit),
        field("discountValue", &T::discountValue),
        field("items", &T::items),
        field("customerId", &T::customerId),
        field("totalPrice", &T::totalPrice),
        field("comment", &T::comment),
        field("promoCodes", &T::promoCodes),
        field("customer", &T::customer)
    );
};

}  // namespace marvo
