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
struct EntityOf<SellerEntity> {
    using T = SellerEntity;
    static constexpr auto name = "SellerEntity";
    static constexpr auto fields = std::tuple{
        entityField("name", &T::name),
        entityField("firstName", &T::firstName),
        entityField("lastName", &T::lastName),
        entityField("phoneNumber", &T::phoneNumber),
        entityField("roles", &T::roles),
    };
};

// A seller credited with an order line.
struct SellersEntity {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    SellerEntity seller;
};
template <>
struct EntityOf<SellersEntity> {
    using T = SellersEntity;
    static constexpr auto name = "SellersEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("sellerId", &T::sellerId),
        entityField("seller", &T::seller),
    };
};

// A marking code of a line and, once the goods came back, the return order that took them.
struct MarkingCodeInfoEntity {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
};
template <>
struct EntityOf<MarkingCodeInfoEntity> {
    using T = MarkingCodeInfoEntity;
    static constexpr auto name = "MarkingCodeInfoEntity";
    static constexpr auto fields = std::tuple{
        entityField("markingCode", &T::markingCode),
        entityField("returnedByOrderId", &T::returnedByOrderId),
    };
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
struct EntityOf<OrderItemEntity> {
    using T = OrderItemEntity;
    static constexpr auto name = "OrderItemEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("sellers", &T::sellers),
        entityField("product", &T::product),
        entityField("productId", &T::productId),
        entityField("productTypeId", &T::productTypeId),
        entityField("productVariantId", &T::productVariantId),
        entityField("name", &T::name),
        entityField("sku", &T::sku),
        entityField("barcode", &T::barcode),
        entityField("retailPrice", &T::retailPrice),
        entityField("supplyPrice", &T::supplyPrice),
        entityField("totalPrice", &T::totalPrice),
        entityField("price", &T::price),
        entityField("salePrice", &T::salePrice),
        entityField("roundingPrice", &T::roundingPrice),
        entityField("discountUnit", &T::discountUnit),
        entityField("discountAmount", &T::discountAmount),
        entityField("discountPercent", &T::discountPercent),
        entityField("discountValue", &T::discountValue),
        entityField("measurementValue", &T::measurementValue),
        entityField("returnedMeasurementValue", &T::returnedMeasurementValue),
        entityField("measurementType", &T::measurementType),
        entityField("sequenceNumber", &T::sequenceNumber),
        entityField("isReturned", &T::isReturned),
        entityField("hasManualDiscount", &T::hasManualDiscount),
        entityField("promoId", &T::promoId),
        entityField("usedWholesalePrice", &T::usedWholesalePrice),
        entityField("returnDaysWithDiscount", &T::returnDaysWithDiscount),
        entityField("freePrice", &T::freePrice),
        entityField("markingCodes", &T::markingCodes),
        entityField("markingCodeInfos", &T::markingCodeInfos),
    };
};

}  // namespace marvo
