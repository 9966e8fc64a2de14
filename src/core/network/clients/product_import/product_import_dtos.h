/*
 * Models both directions of the import as plain records, then maps their members to JSON keys
 * through the Fields specialisations in the second half. A request holds one shop and its rows,
 * and the answer may carry a verdict under data or under error, with the same line-error record in
 * both places. The flags in the Fields tables decide what null or odd input becomes. A new member
 * therefore needs an entry in its table as well.
 */
#pragma once

// The bulk upload of products made offline ("create" rows) and of received stock ("attach" rows,
// from goods receipts), and the server's verdict on the rows.

#include "core/network/json_record.h"

namespace marvo::product_import {

// A value for one product characteristic, sent inside a row's product_custom_fields.
struct ProductImportCustomFieldDto {
    std::optional<QString> productCharacteristicId, value;
    bool operator==(const ProductImportCustomFieldDto&) const = default;
};

// One row of the upload, whose kind is given by the operation text. A creator fills in the members
// that suit that kind and leaves the others unset.
struct ProductImportItemDto {
    // importItemId and id are different things: attach puts the row's own id in the first and the
    // existing product's id in the second.
    std::optional<QString> importItemId, id, operation, productTypeId, name, sku, barcode, description, brandId;
    // This list is not optional, so a row made by attach has it empty rather than null, and the
    // same goes for productCustomFields.
    std::vector<QString> categoryIds;
    std::optional<QString> measurementUnitId, supplierId;
    std::optional<Num> supplyPrice, retailPrice, wholesalePrice;  // left out when null
    std::optional<bool> freePrice;                                      // left out when null
    std::optional<Num> measurementValue;
    std::vector<ProductImportCustomFieldDto> productCustomFields;
    bool operator==(const ProductImportItemDto&) const = default;

    // A row that adds received stock of a goods-receipt line to an existing product.
    static ProductImportItemDto attach(QString importItemId, QString productId, std::optional<QString> name,
                                       std::optional<QString> sku, std::optional<QString> barcode, QString supplierId,
                                       std::optional<Num> supplyPrice, std::optional<Num> retailPrice,
                                       Num quantity);
};

// The body of an upload. The shop is named once here, not per row, so rows for two shops need two
// requests.
struct ProductImportRequest {
    std::optional<QString> shopId;
    std::vector<ProductImportItemDto> products;
    bool operator==(const ProductImportRequest&) const = default;
};

// A product as the verdict names it, used for the product lists and for the existing product of a
// skipped row.
struct ProductImportProductDto {
    std::optional<QString> id, name, sku, barcode;
    bool operator==(const ProductImportProductDto&) const = default;
};

// The details nested under a line error. Its code, message, line and data have counterparts in the
// outer record, and the two levels are filled independently.
struct ProductImportErrorInfoDto {
    std::optional<qint64> errorCode;
    std::optional<QString> message;
    std::optional<qint64> line;
    std::optional<Json> data;  // an object, kept as received
    bool operator==(const ProductImportErrorInfoDto&) const = default;
};

// One failed row. The message or code may sit here or inside errorInfo, so a reader that looks at
// one level can miss what the other holds.
struct ProductImportLineErrorDto {
    std::optional<qint64> line;
    std::optional<QString> message;
    std::optional<ProductImportErrorInfoDto> errorInfo;
    std::optional<qint64> errorCode;
    std::optional<Json> data;
    bool operator==(const ProductImportLineErrorDto&) const = default;
};

// A row the server left out. The product can be described by the nested existingProduct or by the
// flat id, name, sku and barcode, and nothing here merges the two.
struct ProductImportSkippedDto {
    std::optional<qint64> line;              // carried, not used
    std::optional<QString> importItemId;     // carried, not used
    std::optional<ProductImportProductDto> existingProduct;
    std::optional<QString> id, name, sku, barcode;
    bool operator==(const ProductImportSkippedDto&) const = default;
};

// Each list: absent gives null, JSON null gives an empty list, so a verdict that names a list
// counts as a verdict.
struct ProductImportVerdictDto {
    // The optional around each list keeps "not named" apart from "named but empty", and hasVerdict
    // depends on that difference.
    std::optional<std::vector<ProductImportProductDto>> products, serviceProducts;
    std::optional<std::vector<ProductImportSkippedDto>> skipped;
    std::optional<std::vector<ProductImportLineErrorDto>> errors;
    // Tests presence, not content: {"products": []} gives true and {} gives false.
    [[nodiscard]] bool namesAnyList() const { return products || serviceProducts || skipped || errors; }
    bool operator==(const ProductImportVerdictDto&) const = default;
};

// The error side of the answer. When its errors list is present, hasVerdict treats the answer as a
// verdict even if data is absent.
struct ProductImportErrorDto {
    std::optional<QString> code, message;
    std::optional<std::vector<ProductImportLineErrorDto>> errors;
    bool operator==(const ProductImportErrorDto&) const = default;
};

// The answer to both kinds of upload and to the outcome query. Since its members are optional,
// check hasVerdict before taking missing lists to mean that no row failed.
struct ProductImportAcceptResponse {
    std::optional<QString> correlationId, message;
    std::optional<qint64> statusCode;
    std::optional<ProductImportVerdictDto> data;
    std::optional<ProductImportErrorDto> error;
    bool operator==(const ProductImportAcceptResponse&) const = default;

    // "correlation_id", else "message", when not empty.
    [[nodiscard]] std::optional<QString> responseCorrelationId() const;
    // The body holds the verdict itself rather than an acknowledgement.
    [[nodiscard]] bool hasVerdict() const;
};

// A JSON object kept as received.
struct JsonObjectValue {
    // An array, a number or a text throws with the path of the offending value. The object is
    // copied whole, so keys unknown to this code survive.
    static Json read(const Json& j, const std::string& path) {
        if (!j.is_object()) throw JsonDecodeError(path, "an object");
        return j;
    }
    static Json write(const Json& j) { return j; }
};

}  // namespace marvo::product_import

namespace marvo {

template <>
struct Fields<product_import::ProductImportCustomFieldDto> {
    using R = product_import::ProductImportCustomFieldDto;
    static constexpr auto name = "ProductImportCustomFieldDto";
    static constexpr auto fields = entries(
        field("product_characteristic_id", &R::productCharacteristicId),
        field("value", &R::value)
    );
};

// omitNull sits on the three prices and free_price, so a null price leaves no key in the row. The
// other entries carry no such flag.
template <>
struct Fields<product_import::ProductImportItemDto> {
    using R = product_import::ProductImportItemDto;
    static constexpr auto name = "ProductImportItemDto";
    static constexpr auto fields = entries(
        field("import_item_id", &R::importItemId),
        field("id", &R::id),
        field("operation", &R::operation),
        field("product_type_id", &R::productTypeId),
        field("name", &R::name),
        field("sku", &R::sku),
        field("barcode", &R::barcode),
        field("description", &R::description),
        field("brand_id", &R::brandId),
        field("category_ids", &R::categoryIds),
        field("measurement_unit_id", &R::measurementUnitId),
        field("supplier_id", &R::supplierId),
        field("supply_price", &R::supplyPrice, omitNull),
        field("retail_price", &R::retailPrice, omitNull),
        field("wholesale_price", &R::wholesalePrice, omitNull),
        field("free_price", &R::freePrice, omitNull),
        field("measurement_value", &R::measurementValue),
        field("product_custom_fields", &R::productCustomFields)
    );
};

template <>
struct Fields<product_import::ProductImportRequest> {
    using R = product_import::ProductImportRequest;
    static constexpr auto name = "ProductImportRequest";
    static constexpr auto fields = entries(
        field("shop_id", &R::shopId),
        field("products", &R::products)
    );
};

template <>
struct Fields<product_import::ProductImportProductDto> {
    using R = product_import::ProductImportProductDto;
    static constexpr auto name = "ProductImportProductDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name),
        field("sku", &R::sku),
        field("barcode", &R::barcode)
    );
};

template <>
struct Fields<product_import::ProductImportErrorInfoDto> {
    using R = product_import::ProductImportErrorInfoDto;
    static constexpr auto name = "ProductImportErrorInfoDto";
    // Naming JsonObjectValue replaces the default reader for data, so the value must be an object
    // but its contents are not checked.
    static constexpr auto fields = entries(
        field("error_code", &R::errorCode),
        field("message", &R::message),
        field("line", &R::line),
        field<product_import::JsonObjectValue>("data", &R::data)
    );
};

template <>
struct Fields<product_import::ProductImportLineErrorDto> {
    using R = product_import::ProductImportLineErrorDto;
    static constexpr auto name = "ProductImportLineErrorDto";
    // data goes through the same object reader as the one inside error_info.
    static constexpr auto fields = entries(
        field("line", &R::line),
        field("message", &R::message),
        field("error_info", &R::errorInfo),
        field("error_code", &R::errorCode),
        field<product_import::JsonObjectValue>("data", &R::data)
    );
};

// "line" and "import_item_id" of a skipped row are not used; an odd value there is noted, not fatal.
template <>
struct Fields<product_import::ProductImportSkippedDto> {
    using R = product_import::ProductImportSkippedDto;
    static constexpr auto name = "ProductImportSkippedDto";
    // The tolerance covers just the first two keys; the existing product and the flat texts follow
    // the ordinary reading rules.
    static constexpr auto fields = entries(
        field("line", &R::line, lenient),
        field("import_item_id", &R::importItemId, lenient),
        field("existing_product", &R::existingProduct),
        field("id", &R::id),
        field("name", &R::name),
        field("sku", &R::sku),
        field("barcode", &R::barcode)
    );
};

template <>
struct Fields<product_import::ProductImportVerdictDto> {
    using R = product_import::ProductImportVerdictDto;
    static constexpr auto name = "ProductImportVerdictDto";
    // For example, {"skipped": null} yields a present but empty list, so namesAnyList returns
    // true. Dropping the flag from an entry would change what hasVerdict reports for such an
    // answer.
    static constexpr auto fields = entries(
        field("products", &R::products, nullIsEmpty),
        field("service_products", &R::serviceProducts, nullIsEmpty),
        field("skipped", &R::skipped, nullIsEmpty),
        field("errors", &R::errors, nullIsEmpty)
    );
};

template <>
struct Fields<product_import::ProductImportErrorDto> {
    using R = product_import::ProductImportErrorDto;
    static constexpr auto name = "ProductImportErrorDto";
    // errors has no nullIsEmpty here, unlike the list of the same name in the verdict, so the two
    // follow different rules for JSON null.
    static constexpr auto fields = entries(
        field("code", &R::code),
        field("message", &R::message),
        field("errors", &R::errors)
    );
};

template <>
struct Fields<product_import::ProductImportAcceptResponse> {
    using R = product_import::ProductImportAcceptResponse;
    static constexpr auto name = "ProductImportAcceptResponse";
    // data and error are read independently, so either, both or neither may be set; hasVerdict
    // looks at data first and then at error.
    static constexpr auto fields = entries(
        field("correlation_id", &R::correlationId),
        field("message", &R::message),
        field("status_code", &R::statusCode),
        field("data", &R::data),
        field("error", &R::error)
    );
};

}  // namespace marvo
