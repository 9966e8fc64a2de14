/*
 * Declares the plain records of an order line and, for those defined here, the tables that tie
 * members to JSON keys. The records nest by value: a line holds its sellers, a product copy and
 * marking code details, and the product holds its unit, per-shop stock and prices, set components
 * and custom fields. Structs live in marvo::orders while the Fields specialisations sit in marvo,
 * so a new member needs an edit in both halves to travel through JSON. Nearly all members are
 * optional, which keeps an absent value distinct from an empty text, zero or false.
 */
#pragma once

#include "core/network/clients/products/product_dto.h"
#include "core/network/json_record.h"

// The lines of a stored order as the back office describes them, with the product copy each line
// carries. Same-named records of other client folders are different records, except the set
// component, which is the catalogue's.
namespace marvo::orders {

// The defaulted comparison goes member by member, here and in the records below. A name of nullopt
// and a name holding an empty text are therefore unequal, although both may look blank on screen.
struct SellerDto {
    std::optional<QString> name, firstName, lastName, phoneNumber;
    // A plain vector, so a seller without roles and one whose roles were not given both end up as
    // an empty list. The order of roles counts in the comparison.
    std::vector<QString> roles;
    bool operator==(const SellerDto&) const = default;
};
// SellerDto has to stay defined above this record, because std::optional needs a complete type.
// The nested seller may be absent while sellerId is set, so test it before reading a name.
struct SellersDto {
    std::optional<QString> id, sellerId;
    std::optional<SellerDto> seller;
    bool operator==(const SellersDto&) const = default;
};
// Equality covers both members: the same code with and without a returning order makes two
// different values. To find a code, compare markingCode alone.
struct MarkingCodeInfoDto {
    std::optional<QString> markingCode, returnedByOrderId;
    bool operator==(const MarkingCodeInfoDto&) const = default;
};
// The precision is text, like the ids, so code that rounds with it must parse it first and handle
// nullopt. isDefault has three states: true, false and not given.
struct MeasurementUnitDto {
    std::optional<QString> id, name, companyId, shortName, precision;
    std::optional<bool> isDefault;
    bool operator==(const MeasurementUnitDto&) const = default;
};
// The value is text whatever the field describes, so values compare as texts: "1" and "1.0"
// differ.
struct CustomFieldDto {
    std::optional<QString> customFieldName, customFieldSystemName, customFieldId, customFieldValue;
    bool operator==(const CustomFieldDto&) const = default;
};
// Prices of one shop, tied to that shop's stock figures only by an equal shopId. The product keeps
// the two in separate lists that nothing here aligns, so match them by shopId and not by index.
struct ShopPricesDto {
    std::optional<QString> shopId;
    std::optional<Num> retailPrice, supplyPrice, wholesalePrice, minPrice, maxPrice, minSupplyPrice,
        maxSupplyPrice;
    bool operator==(const ShopPricesDto&) const = default;
};
struct ShopMeasurementValueDto {
    std::optional<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
    std::optional<double> totalMeasurementValue, totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum,
        totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum,
        totalInactiveMeasurementValue, totalInactiveSupplySum, totalSoldMeasurementValue,
        totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue,
        totalInTransferMeasurementValue, totalInTransferSupplySum, totalWrittenOffMeasurementValue,
        importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum;
    bool operator==(const ShopMeasurementValueDto&) const = default;
};
// A component of a set product: the catalogue's record, which the product copy of a line shares.
using products::SetProductDto;
// Belongs to the order line, separate from the catalogue's own product record. The nested lists
// are held by value, so copying a product copies them too; pass it by reference or move it where a
// copy is not needed.
struct ProductDto {
    std::optional<QString> id, name, baseName, barcode, sku, categoryName, brandName, categoryId, brandId,
        mainImageUrl, mainImage;
    std::optional<Num> retailPrice, supplyPrice;
    std::optional<MeasurementUnitDto> measurementUnit;
    std::optional<QString> productTypeId;
    // Each optional list has three states: nullopt, empty and filled. Check for a value before
    // looping, since dereferencing an empty optional is undefined behaviour.
    std::optional<std::vector<ShopMeasurementValueDto>> shopMeasurementValues;
    std::optional<std::vector<ShopPricesDto>> shopPrices;
    std::optional<std::vector<SetProductDto>> setProducts;
    std::optional<bool> freePrice, isMarked;
    // giftCardId is a Num while the product, category, brand and product type ids are texts, so it
    // cannot be compared with them directly.
    std::optional<Num> amount, giftCardId;
    std::optional<QString> giftCardUseType, status;
    std::optional<std::vector<CustomFieldDto>> customFields;
    bool operator==(const ProductDto&) const = default;
};
// Several facts appear both on the line and in its product copy, among them name, sku, barcode,
// retailPrice, supplyPrice, productTypeId and freePrice. No code here keeps the two in step:
// changing the line's retailPrice leaves product->retailPrice as it was, and the two may differ.
struct OrderItemsDto {
    std::optional<QString> id;
    std::optional<std::vector<SellersDto>> sellers;
    std::optional<ProductDto> product;
    std::optional<QString> productId, productTypeId, productVariantId, name, sku, barcode;
    std::optional<Num> retailPrice, supplyPrice, totalPrice, price, salePrice, roundingPrice, discountValue;
    std::optional<QString> discountUnit;
    std::optional<Num> discountAmount, discountPercent, measurementValue, returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<Num> sequenceNumber;
    std::optional<bool> isReturned, hasManualDiscount;
    std::optional<QString> promoId;
    // Raw JSON instead of a typed list, so the type does not fix its shape; check that it is an
    // array before walking it. With no std::optional around it, a default-constructed value is
    // JSON null and stands for "nothing given".
    Json promoIds;
    std::optional<bool> usedWholesalePrice;
    std::optional<Num> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    // These codes and the markingCodeInfos below are independent lists. No rule here gives them
    // equal length or order, so find the details of a code by its text.
    std::optional<std::vector<QString>> markingCodes;
    std::optional<std::vector<MarkingCodeInfoDto>> markingCodeInfos;
    bool operator==(const OrderItemsDto&) const = default;
};

}  // namespace marvo::orders

namespace marvo {

// Each entry pairs a JSON key with a pointer to a member, and R only shortens those pointers. The
// compiler checks the pointer but not the key: a mistyped key still builds and simply names
// another JSON field.
template <>
struct Fields<orders::SellerDto> {
    using R = orders::SellerDto;
    static constexpr auto name = "SellerDto";
    // Only roles carries readOnly. Flags belong to the entry they stand in, so keep it there when
    // entries are moved or copied.
    static constexpr auto fields = entries(
        field("name", &R::name), field("first_name", &R::firstName), field("last_name", &R::lastName),
        field("phone_number", &R::phoneNumber), field("roles", &R::roles, readOnly));
};
template <>
struct Fields<orders::SellersDto> {
    using R = orders::SellersDto;
    static constexpr auto name = "SellersDto";
    // A nullopt seller leaves its key out under omitNull, whereas id and seller_id have no such
    // flag.
    static constexpr auto fields = entries(field("id", &R::id), field("seller_id", &R::sellerId),
                                              field("seller", &R::seller, omitNull));
};
template <>
struct Fields<orders::MarkingCodeInfoDto> {
    using R = orders::MarkingCodeInfoDto;
    static constexpr auto name = "MarkingCodeInfoDto";
    static constexpr auto fields =
        entries(field("marking_code", &R::markingCode), field("returned_by_order_id", &R::returnedByOrderId));
};
template <>
struct Fields<orders::MeasurementUnitDto> {
    using R = orders::MeasurementUnitDto;
    static constexpr auto name = "MeasurementUnitDto";
    static constexpr auto fields = entries(
        field("id", &R::id), field("name", &R::name), field("company_id", &R::companyId),
        field("short_name", &R::shortName), field("precision", &R::precision), field("is_default", &R::isDefault));
};
template <>
struct Fields<orders::CustomFieldDto> {
    using R = orders::CustomFieldDto;
    static constexpr auto name = "CustomFieldDto";
    static constexpr auto fields = entries(
        field("custom_field_name", &R::customFieldName), field("custom_field_system_name", &R::customFieldSystemName),
        field("custom_field_id", &R::customFieldId), field("custom_field_value", &R::customFieldValue));
};
template <>
struct Fields<orders::ShopPricesDto> {
    using R = orders::ShopPricesDto;
    static constexpr auto name = "ShopPricesDto";
    static constexpr auto fields = entries(
        field("shop_id", &R::shopId),           field("retail_price", &R::retailPrice),
        field("supply_price", &R::supplyPrice), field("wholesale_price", &R::wholesalePrice),
        field("min_price", &R::minPrice),       field("max_price", &R::maxPrice),
        field("min_supply_price", &R::minSupplyPrice), field("max_supply_price", &R::maxSupplyPrice));
};
template <>
struct Fields<orders::ShopMeasurementValueDto> {
    using R = orders::ShopMeasurementValueDto;
    static constexpr auto name = "ShopMeasurementValueDto";
    // Short alias for the flag repeated on the double entries, which asks for whole values to be
    // written as integers, so 12.0 goes out as 12. The bool and text entries go without it; a new
    // double member needs it to be written like the others.
    static constexpr unsigned w = wholeAsInteger;
    // Keys are matched as literal texts, so total_transfered_measurement_value has to keep this
    // exact spelling, the same as its member's.
    static constexpr auto fields = entries(
        field("small_left_measurement_value", &R::smallLeftMeasurementValue, w),
        field("has_trigger", &R::hasTrigger),
        field("shop_id", &R::shopId),
        field("total_measurement_value", &R::totalMeasurementValue, w),
        field("total_min_supply_price", &R::totalMinSupplyPrice, w),
        field("total_max_supply_price", &R::totalMaxSupplyPrice, w),
        field("total_supply_sum", &R::totalSupplySum, w),
        field("total_active_measurement_value", &R::totalActiveMeasurementValue, w),
        field("total_active_min_supply_price", &R::totalActiveMinSupplyPrice, w),
        field("total_active_max_supply_price", &R::totalActiveMaxSupplyPrice, w),
        field("total_active_supply_sum", &R::totalActiveSupplySum, w),
        field("total_inactive_measurement_value", &R::totalInactiveMeasurementValue, w),
        field("total_inactive_supply_sum", &R::totalInactiveSupplySum, w),
        field("total_sold_measurement_value", &R::totalSoldMeasurementValue, w),
        field("total_imported_measurement_value", &R::totalImportedMeasurementValue, w),
        field("total_transfer_arrived_measurement_value", &R::totalTransferArrivedMeasurementValue, w),
        field("total_transfered_measurement_value", &R::totalTransferedMeasurementValue, w),
        field("total_in_transfer_measurement_value", &R::totalInTransferMeasurementValue, w),
        field("total_in_transfer_supply_sum", &R::totalInTransferSupplySum, w),
        field("total_written_off_measurement_value", &R::totalWrittenOffMeasurementValue, w),
        field("import_started_measurement_value", &R::importStartedMeasurementValue, w),
        field("is_small_left", &R::isSmallLeft),
        field("total_retail_sum", &R::totalRetailSum, w),
        field("total_active_retail_sum", &R::totalActiveRetailSum, w),
        field("total_inactive_retail_sum", &R::totalInactiveRetailSum, w)
    );
};
template <>
struct Fields<orders::ProductDto> {
    using R = orders::ProductDto;
    // The name holds no namespace, so by itself it does not tell this record from a same-named one
    // of another client folder.
    static constexpr auto name = "ProductDto";
    // The four product lists drop null elements: the back office leaves holes in them.
    template <typename T>
    using NullsDropped = products::ObjectListSkippingNulls<T>;
    // The four lists name their converter explicitly, with the element type as argument; an entry
    // without one takes the default conversion and would not skip nulls this way. From [null,
    // {"shop_id": "a"}] one element remains, at index 0 instead of 1, so positions in the vector
    // are not positions in the received array. These lists and the unit also carry omitNull.
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name),
        field("base_name", &R::baseName),
        field("barcode", &R::barcode),
        field("sku", &R::sku),
        field("category_name", &R::categoryName),
        field("brand_name", &R::brandName),
        field("category_id", &R::categoryId),
        field("brand_id", &R::brandId),
        field("main_image_url", &R::mainImageUrl),
        field("main_image", &R::mainImage),
        field("retail_price", &R::retailPrice),
        field("supply_price", &R::supplyPrice),
        field("measurement_unit", &R::measurementUnit, omitNull),
        field("product_type_id", &R::productTypeId),
        field<NullsDropped<orders::ShopMeasurementValueDto>>("shop_measurement_values", &R::shopMeasurementValues, omitNull),
        field<NullsDropped<orders::ShopPricesDto>>("shop_prices", &R::shopPrices, omitNull),
        field<NullsDropped<products::SetProductDto>>("set_products", &R::setProducts, omitNull),
        field("free_price", &R::freePrice),
        field("is_marked", &R::isMarked),
        field("amount", &R::amount),
        field("gift_card_id", &R::giftCardId),
        field("gift_card_use_type", &R::giftCardUseType),
        field("status", &R::status),
        field<NullsDropped<orders::CustomFieldDto>>("custom_fields", &R::customFields, omitNull)
    );
};
// Stays below the tables of the sellers, product and marking code records it nests, since C++
// requires an explicit specialisation to be declared before a use that would instantiate it.
template <>
struct Fields<orders::OrderItemsDto> {
    using R = orders::OrderItemsDto;
    static constexpr auto name = "OrderItemsDto";
    // Only sellers and product carry omitNull. The two marking lists have neither that flag nor
    // the null-skipping converter of the product's lists.
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("sellers", &R::sellers, omitNull),
        field("product", &R::product, omitNull),
        field("product_id", &R::productId),
        field("product_type_id", &R::productTypeId),
        field("product_variant_id", &R::productVariantId),
        field("name", &R::name),
        field("sku", &R::sku),
        field("barcode", &R::barcode),
        field("retail_price", &R::retailPrice),
        field("supply_price", &R::supplyPrice),
        field("total_price", &R::totalPrice),
        field("price", &R::price),
        field("sale_price", &R::salePrice),
        field("rounding_price", &R::roundingPrice),
        field("discount_value", &R::discountValue),
        field("discount_unit", &R::discountUnit),
        field("discount_amount", &R::discountAmount),
        field("discount_percent", &R::discountPercent),
        field("measurement_value", &R::measurementValue),
        field("returned_measurement_value", &R::returnedMeasurementValue),
        field("measurement_type", &R::measurementType),
        field("sequence_number", &R::sequenceNumber),
        field("is_returned", &R::isReturned),
        field("has_manual_discount", &R::hasManualDiscount),
        field("promo_id", &R::promoId),
        field("promo_ids", &R::promoIds),
        field("used_wholesale_price", &R::usedWholesalePrice),
        field("return_days_with_discount", &R::returnDaysWithDiscount),
        field("free_price", &R::freePrice),
        field("marking_codes", &R::markingCodes),
        field("marking_code_infos", &R::markingCodeInfos)
    );
};

}  // namespace marvo
