#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/product_entity.h"
#include "shared/domain/record.h"

namespace marvo {

struct SellerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    std::optional<std::vector<QString>> roles;
};
template <>
struct Fields<SellerEntity> {
    using T = SellerEntity;
    static constexpr auto name = "SellerEntity";
    static constexpr auto fields = entries(
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber),
        field("roles", &T::roles)
    );
};

// A seller credited with an order line.
struct SellersEntity {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    SellerEntity seller;
};
template <>
struct Fields<SellersEntity> {
    using T = SellersEntity;
    static constexpr auto name = "SellersEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sellerId", &T::sellerId),
        field("seller", &T::seller)
    );
};

// A marking code of a line and, once the goods came back, the return order that took them.
struct MarkingCodeInfoEntity {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
};
template <>
struct Fields<MarkingCodeInfoEntity> {
    using T = MarkingCodeInfoEntity;
    static constexpr auto name = "MarkingCodeInfoEntity";
    static constexpr auto fields = entries(
        field("markingCode", &T::markingCode),
        field("returnedByOrderId", &T::returnedByOrderId)
    );
};

struct OrderItemEntity {
    std::optional<QString> id;
    std::optional<std::vector<SellersEntity>> sellers;
    ProductEntity product;
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<Num> retailPrice;
    std::optional<Num> supplyPrice;
    std::optional<Num> totalPrice;
    std::optional<Num> price;
    std::optional<Num> salePrice;
    std::optional<Num> roundingPrice;
    std::optional<QString> discountUnit;
    std::optional<Num> discountAmount;
    std::optional<Num> discountPercent;
    std::optional<Num> discountValue;
    std::optional<Num> measurementValue;
    std::optional<Num> returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    std::optional<bool> usedWholesalePrice;
    std::optional<qint64> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    std::optional<std::vector<QString>> markingCodes;
    std::optional<std::vector<MarkingCodeInfoEntity>> markingCodeInfos;
};
template <>
struct Fields<OrderItemEntity> {
    using T = OrderItemEntity;
    static constexpr auto name = "OrderItemEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sellers", &T::sellers),
        field("product", &T::product),
        field("productId", &T::productId),
        field("productTypeId", &T::productTypeId),
        field("productVariantId", &T::productVariantId),
        field("name", &T::name),
        field("sku", &T::sku),
        field("barcode", &T::barcode),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("totalPrice", &T::totalPrice),
        field("price", &T::price),
        field("salePrice", &T::salePrice),
        field("roundingPrice", &T::roundingPrice),
        field("discountUnit", &T::discountUnit),
        field("discountAmount", &T::discountAmount),
        field("discountPercent", &T::discountPercent),
        field("discountValue", &T::discountValue),
        field("measurementValue", &T::measurementValue),
        field("returnedMeasurementValue", &T::returnedMeasurementValue),
        field("measurementType", &T::measurementType),
        field("sequenceNumber", &T::sequenceNumber),
        field("isReturned", &T::isReturned),
        field("hasManualDiscount", &T::hasManualDiscount),
        field("promoId", &T::promoId),
        field("usedWholesalePrice", &T::usedWholesalePrice),
        field("returnDaysWithDiscount", &T::returnDaysWithDiscount),
        field("freePrice", &T::freePrice),
        field("markingCodes", &T::markingCodes),
        field("markingCodeInfos", &T::markingCodeInfos)
    );
};

}  // namespace marvo
