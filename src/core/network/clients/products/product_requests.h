/*
 * Defines the request bodies for searching, creating and updating products, options,
 * characteristics and barcodes, and the answers to the create calls. A request is filled as a
 * plain record, and its Fields specialisation maps members to JSON keys and adds constant keys
 * that have no member. Answers are read by the same kind of table and then judged through
 * hasError, isSuccess or createdId. A refusal is recognised by a non-empty error code, so a caller
 * must test the parsed answer and cannot rely on the transport status.
 */
#pragma once

// What the catalogue writes to the back office, and the answers that tell whether a write was
// accepted. The create calls carry their verdict in an answer with a success status: either the
// new identifier or an "error" object with a code and a message.

#include "core/network/clients/products/product_dto.h"
#include "core/network/json_record.h"

namespace marvo::products {

// The server's identifier of the ordinary, stock-keeping product type.
inline constexpr auto stockProductTypeId = "69e939aa-9b8f-46a9-b605-8b2675475b7b";

// The search by identifiers; deleted and archived products are always asked for, because the
// callers check exactly those flags.
struct ProductsByIdsRequest {
    // limit starts at 0 and is not derived from the number of ids, so a caller that wants a
    // particular page size has to set it.
    std::vector<QString> productIds;
    qint64 page = 1;
    qint64 limit = 0;
};

// One opening-stock line of a new product.
struct ProductShipmentDto {
    std::optional<QString> shopId;
    bool hasTrigger = false;
    // These are plain Num values, not optionals, so a line of a new product has no way to express
    // an unknown quantity. The update's ShipmentsDto differs: there each of its values can be
    // null.
    Num measurementValue, totalMeasurementValue, quantity;
    std::optional<Num> supplyPrice;
    Num smallLeftMeasurementValue;
    std::optional<QString> supplierId;  // left out when null
};

struct ShopFreePriceDto {
    std::optional<QString> shopId;
    bool sellWithFreePrice = false;
};

struct ProductCustomFieldDto {
    std::optional<QString> productCharacteristicId, value;
};

// Holds just the parts of a new product that vary between calls; the constants live in the Fields
// table below. To make one of those variable, add a member here and replace its fixed entry with a
// field entry. There is no id, since the server assigns it and returns it in
// ProductCreateResponse.
struct CreateProductRequest {
    std::optional<QString> name, sku, barcode, companyId, measurementUnitId;
    std::optional<Num> supplyPrice, retailPrice, profitMargin;
    bool freePrice = false;
    bool isScalable = false;
    std::optional<QString> brandId;
    // Null and empty are distinct for these two lists, whereas images, prices and shipments below
    // are plain vectors that are at worst empty.
    std::optional<std::vector<QString>> supplierIds, categoryIds;
    std::optional<QString> description;
    std::optional<qint64> scalePlu;  // scale products only
    std::vector<ImageDto> images;
    std::vector<ProductCustomFieldDto> productCustomFields;
    std::vector<ShopPriceDto> shopPrices;
    std::vector<ShopFreePriceDto> shopFreePrices;
    std::vector<ProductShipmentDto> shipments;  // also sent as "shop_measurement_values"
};

// One stock line of a product update.
struct ShipmentsDto {
    // Keep this member order: raisingStockFor fills the record with designated initialisers, which
    // C++ accepts only in declaration order. The record must also stay an aggregate, so giving it
    // a constructor would break that code.
    std::optional<bool> hasTrigger;
    // The amount to add, not the resulting stock: raisingStockFor puts the missing quantity here
    // for the order's shop and 0 for the others, and puts the current active stock in quantity.
    std::optional<Num> measurementValue;
    std::optional<QString> shopId;
    std::optional<Num> supplyPrice, quantity, smallLeftMeasurementValue;
};

// Carries the whole card and not just the changed part, because the stock change travels inside a
// full product record. An update built by hand should start from the current product in the same
// way, otherwise the members left unset go out without their present values.
struct UpdateProductRequest {
    std::optional<QString> id, barcode, brandId;
    std::optional<std::vector<QString>> categoryIds;
    std::optional<QString> companyId, description;
    std::optional<std::vector<ImageDto>> images;  // left out when null
    std::optional<bool> isMarked, isVariative, freePrice;
    std::optional<QString> measurementType, measurementUnitId, name, productTypeId;
    std::optional<Num> retailPrice;
    std::optional<std::vector<SetProductDto>> setProducts;  // left out when null
    std::vector<ShipmentsDto> shipments;
    std::optional<std::vector<ShopPriceDto>> shopPrices;  // left out when null
    std::optional<QString> sku;
    std::optional<std::vector<QString>> supplierIds;
    std::optional<Num> supplyPrice;

    // The update that settles an order refused for "not enough product": the product's card as
    // given, with the order's shop raised by the missing quantity and every other shop by 0. This
    // raises the server's stock, so it is built only when the user chooses to resolve the refusal.
    static UpdateProductRequest raisingStockFor(const ProductDto& product, const QString& orderShopId,
                                                Num missingQuantity);
};

struct AddAdditionalBarcodeRequest {
    std::optional<QString> productId, barcode;
};

struct CreateOptionRequest {
    std::optional<QString> name;
};

// Both flags default to true, so a characteristic is editable and dynamic unless the caller says
// otherwise.
struct CreateCharacteristicRequest {
    std::optional<QString> companyId, name;
    bool isEditable = true;
    bool isDynamic = true;
};

// The refusal inside a create answer; one shape, four names as the server's answers use them.
struct CreateErrorDto {
    std::optional<QString> code, message;
    // The code alone decides. An error object with a message but a null or empty code is not a
    // refusal, so {code: "", message: "ok"} gives false.
    [[nodiscard]] bool isError() const { return code && !code->isEmpty(); }
};
using ProductCreateErrorDto = CreateErrorDto;
using CreateCharacteristicErrorDto = CreateErrorDto;
using AdditionalBarcodeErrorDto = CreateErrorDto;
using CreateOptionErrorDto = CreateErrorDto;

struct ProductCreateResponse {
    std::optional<QString> id;
    std::optional<ProductCreateErrorDto> error;
    std::optional<QString> message;
    [[nodiscard]] bool hasError() const { return error && error->isError(); }
    // Success needs both an id and no refusal: id "42" with error code "duplicate" is a failure.
    // An answer with neither id nor code makes hasError and isSuccess both false, so !hasError()
    // is no substitute for this test.
    [[nodiscard]] bool isSuccess() const { return id && !id->isEmpty() && !hasError(); }
};

struct CreateCharacteristicResponse {
    std::optional<QString> id;
    std::optional<CreateCharacteristicErrorDto> error;
    std::optional<QString> message;
    [[nodiscard]] bool hasError() const { return error && error->isError(); }
    // Same rule as for a created product: a non-empty id and no error code.
    [[nodiscard]] bool isSuccess() const { return id && !id->isEmpty() && !hasError(); }
};

struct AdditionalBarcodeResponse {
    std::optional<AdditionalBarcodeErrorDto> error;
    std::optional<QString> message;
    // This answer has no id to confirm the write, so the absence of an error code is the only sign
    // of acceptance it offers.
    [[nodiscard]] bool hasError() const { return error && error->isError(); }
};

struct CreatedOptionDto {
    std::optional<QString> id, name;
};

struct CreateOptionResponse {
    // The new option may be described in this nested object or by the top-level id. createdId
    // tries the nested id first and falls back to the other; createdName has no fallback and is
    // null when data is missing.
    std::optional<CreatedOptionDto> data;
    std::optional<QString> id;
    std::optional<CreateOptionErrorDto> error;
    std::optional<QString> message;
    [[nodiscard]] bool hasError() const { return error && error->isError(); }
    // Does not look at error, so an answer holding both an id and a refusal still returns the id.
    // Test hasError first.
    [[nodiscard]] std::optional<QString> createdId() const;
    [[nodiscard]] std::optional<QString> createdName() const;
};

}  // namespace marvo::products

namespace marvo {

template <>
struct Fields<products::ProductsByIdsRequest> {
    using R = products::ProductsByIdsRequest;
    static constexpr auto name = "ProductsByIdsRequest";
    // The two fixed keys have no member, so no caller can switch them off for a single request.
    static constexpr auto fields = entries(
        field("product_ids", &R::productIds),
        field("page", &R::page),
        field("limit", &R::limit),
        fixed("with_deleted", true),
        fixed("with_archived", true)
    );
};

template <>
struct Fields<products::ProductShipmentDto> {
    using R = products::ProductShipmentDto;
    static constexpr auto name = "ProductShipmentDto";
    // supply_price has no omitNull while supplier_id does, so a null supplier removes its key but
    // a null price is not dropped that way.
    static constexpr auto fields = entries(
        field("shop_id", &R::shopId),
        field("has_trigger", &R::hasTrigger),
        field("measurement_value", &R::measurementValue),
        field("total_measurement_value", &R::totalMeasurementValue),
        field("quantity", &R::quantity),
        field("supply_price", &R::supplyPrice),
        field("small_left_measurement_value", &R::smallLeftMeasurementValue),
        field("supplier_id", &R::supplierId, omitNull)
    );
};

// The small line records are specialised ahead of the request that nests them. C++ requires an
// explicit specialisation to be declared before anything instantiates it, so keep this order when
// adding one.
template <>
struct Fields<products::ShopFreePriceDto> {
    using R = products::ShopFreePriceDto;
    static constexpr auto name = "ShopFreePriceDto";
    static constexpr auto fields = entries(
        field("shop_id", &R::shopId),
        field("sell_with_free_price", &R::sellWithFreePrice)
    );
};

template <>
struct Fields<products::ProductCustomFieldDto> {
    using R = products::ProductCustomFieldDto;
    static constexpr auto name = "ProductCustomFieldDto";
    static constexpr auto fields = entries(
        field("product_characteristic_id", &R::productCharacteristicId),
        field("value", &R::value)
    );
};

template <>
struct Fields<products::CreateProductRequest> {
    using R = products::CreateProductRequest;
    static constexpr auto name = "CreateProductRequest";
    // Fixed entries send the same value for every new product, whatever the caller filled in; the
    // product type, for instance, comes from stockProductTypeId. Note the differing forms of
    // "nothing": an empty string for tax_tariff_id and stocktaking_id, null for
    // delivery_tariff_id, and an empty list for the collections. The last two entries read one
    // member, shipments, so the two keys cannot drift apart; sameMember marks that reuse as
    // intended.
    static constexpr auto fields = entries(
        field("name", &R::name),
        field("sku", &R::sku),
        field("barcode", &R::barcode),
        field("company_id", &R::companyId),
        field("measurement_unit_id", &R::measurementUnitId),
        fixed("measurement_type", ""),
        fixed("product_type_id", products::stockProductTypeId),
        field("supply_price", &R::supplyPrice),
        field("retail_price", &R::retailPrice),
        field("profit_margin", &R::profitMargin),
        field("free_price", &R::freePrice),
        fixed("is_marked", false),
        fixed("is_auto_delivery", true),
        fixed("is_auto_tax", true),
        fixed("is_divisible", false),
        fixed("is_variative", false),
        field("is_scalable", &R::isScalable),
        fixed("has_expiration_date", false),
        fixed("max_modificators_count", 0),
        fixed("required_modificators_count", 0),
        field("brand_id", &R::brandId),
        field("supplier_ids", &R::supplierIds),
        field("category_ids", &R::categoryIds),
        field("description", &R::description),
        fixed("tax_tariff_id", ""),
        fixed("stocktaking_id", ""),
        fixed("delivery_tariff_id", nullptr),
        field("scale_plu", &R::scalePlu),
        fixed("additional_barcodes", emptyList),
        field("images", &R::images),
        fixed("packages", emptyList),
        fixed("product_modificators", emptyList),
        fixed("related_product_ids", emptyList),
        fixed("selected_attributes", emptyList),
        fixed("variants", emptyList),
        field("product_custom_fields", &R::productCustomFields),
        field("shop_prices", &R::shopPrices),
        field("shop_free_prices", &R::shopFreePrices),
        field("shipments", &R::shipments),
        field("shop_measurement_values", &R::shipments, sameMember)
    );
};

template <>
struct Fields<products::ShipmentsDto> {
    using R = products::ShipmentsDto;
    static constexpr auto name = "ShipmentsDto";
    // These keys also occur in ProductShipmentDto, but this table has no total_measurement_value
    // or supplier_id, so the two line types are not interchangeable.
    static constexpr auto fields = entries(
        field("has_trigger", &R::hasTrigger),
        field("measurement_value", &R::measurementValue),
        field("shop_id", &R::shopId),
        field("supply_price", &R::supplyPrice),
        field("quantity", &R::quantity),
        field("small_left_measurement_value", &R::smallLeftMeasurementValue)
    );
};

template <>
struct Fields<products::UpdateProductRequest> {
    using R = products::UpdateProductRequest;
    static constexpr auto name = "UpdateProductRequest";
    // The constants here differ from those of a create: stocktaking_id and tax_tariff_id are null
    // instead of an empty string, and profit_margin is a fixed 0 where a create takes it from a
    // member. The omitNull entries let images, set_products and shop_prices disappear from the
    // body when the product had none loaded, which is not the same as sending an empty list.
    static constexpr auto fields = entries(
        field("id", &R::id),
        fixed("stocktaking_id", nullptr),
        field("barcode", &R::barcode),
        field("brand_id", &R::brandId),
        field("category_ids", &R::categoryIds),
        field("company_id", &R::companyId),
        fixed("delivery_tariff_id", nullptr),
        field("description", &R::description),
        fixed("has_expiration_date", nullptr),
        field("images", &R::images, omitNull),
        fixed("is_auto_delivery", true),
        fixed("is_auto_tax", true),
        field("is_marked", &R::isMarked),
        fixed("is_divisible", false),
        field("is_variative", &R::isVariative),
        field("free_price", &R::freePrice),
        fixed("max_modificators_count", 0),
        field("measurement_type", &R::measurementType),
        field("measurement_unit_id", &R::measurementUnitId),
        field("name", &R::name),
        field("product_type_id", &R::productTypeId),
        fixed("profit_margin", 0),
        fixed("required_modificators_count", 0),
        field("retail_price", &R::retailPrice),
        field("set_products", &R::setProducts, omitNull),
        field("shipments", &R::shipments),
        field("shop_prices", &R::shopPrices, omitNull),
        field("sku", &R::sku),
        field("supplier_ids", &R::supplierIds),
        field("supply_price", &R::supplyPrice),
        fixed("tax_tariff_id", nullptr)
    );
};

template <>
struct Fields<products::AddAdditionalBarcodeRequest> {
    using R = products::AddAdditionalBarcodeRequest;
    static constexpr auto name = "AddAdditionalBarcodeRequest";
    static constexpr auto fields = entries(
        field("product_id", &R::productId),
        field("barcode", &R::barcode)
    );
};

template <>
struct Fields<products::CreateOptionRequest> {
    using R = products::CreateOptionRequest;
    static constexpr auto name = "CreateOptionRequest";
    static constexpr auto fields = entries(field("name", &R::name));
};

// Both flags come from members, so the defaults set in the record are what is sent when a caller
// leaves them alone.
template <>
struct Fields<products::CreateCharacteristicRequest> {
    using R = products::CreateCharacteristicRequest;
    static constexpr auto name = "CreateCharacteristicRequest";
    static constexpr auto fields = entries(
        field("company_id", &R::companyId),
        field("name", &R::name),
        field("is_editable", &R::isEditable),
        field("is_dynamic", &R::isDynamic)
    );
};

// The one specialisation serves all four error names, because an alias is the same type. Adding
// another for ProductCreateErrorDto, say, would be a redefinition and would not compile.
template <>
struct Fields<products::CreateErrorDto> {
    using R = products::CreateErrorDto;
    static constexpr auto name = "CreateErrorDto";
    static constexpr auto fields = entries(
        field("code", &R::code),
        field("message", &R::message)
    );
};

// "status_code" is not kept; a value of another type there is noted, not fatal.
template <>
struct Fields<products::ProductCreateResponse> {
    using R = products::ProductCreateResponse;
    static constexpr auto name = "ProductCreateResponse";
    // check() names no member: it looks at the kind of value under status_code and stores nothing,
    // so the verdict still rests on id and error.
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("error", &R::error),
        check("status_code", JsonKind::number, lenient),
        field("message", &R::message)
    );
};

template <>
struct Fields<products::CreateCharacteristicResponse> {
    using R = products::CreateCharacteristicResponse;
    static constexpr auto name = "CreateCharacteristicResponse";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("error", &R::error),
        field("message", &R::message)
    );
};

template <>
struct Fields<products::AdditionalBarcodeResponse> {
    using R = products::AdditionalBarcodeResponse;
    static constexpr auto name = "AdditionalBarcodeResponse";
    // No id is mapped here, so one sent by the server would not be available to callers.
    static constexpr auto fields = entries(
        field("error", &R::error),
        field("message", &R::message)
    );
};

template <>
struct Fields<products::CreatedOptionDto> {
    using R = products::CreatedOptionDto;
    static constexpr auto name = "CreatedOptionDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name)
    );
};

template <>
struct Fields<products::CreateOptionResponse> {
    using R = products::CreateOptionResponse;
    static constexpr auto name = "CreateOptionResponse";
    // Both places for the identifier are mapped separately and kept as received; the choice
    // between them is made later, in createdId.
    static constexpr auto fields = entries(
        field("data", &R::data),
        field("id", &R::id),
        field("error", &R::error),
        field("message", &R::message)
    );
};

}  // namespace marvo
