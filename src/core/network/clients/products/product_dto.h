/*
 * Converts product JSON to ProductDto and back through Fields tables that pair members with wire
 * keys. Optional members keep a missing value apart from zero, false or an empty list. Two list
 * readers depart from the default: one drops deleted barcodes and the other skips null elements.
 * The records come first, then their tables, and last the barcode reader's bodies, which depend on
 * those tables.
 */
#pragma once

// The catalogue product as the back office sends it, with its nested records. The same form is
// read from search pages, from cache chunk files and from their local copies.

#include "core/network/clients/products/product_price_dtos.h"
#include "core/network/json_record.h"

namespace marvo::products {

struct ProductAdditionalBarcodeDto {
    QString barcode;                       // required
    std::optional<Num> deletedAt;  // null or 0 while the barcode is in use
    // Null and 0 both mean in use, and any other number means deleted: 1700000000 gives true. Only
    // the difference from zero matters, so the unit of the value plays no part.
    [[nodiscard]] bool isDeleted() const { return deletedAt && deletedAt->toDouble() != 0.0; }
    bool operator==(const ProductAdditionalBarcodeDto&) const = default;
};

// One category with its links to the tree above it. allParentIds is a plain list, so a missing
// list and an empty one look the same, while parentId can be null.
struct CategoriesDto {
    std::optional<QString> id, name, parentId;
    std::vector<QString> allParentIds;
    // Held as raw JSON because no record models its shape. Its key is the only camel-case one in
    // the tables here, so keep that spelling.
    Json subRows;  // any JSON value, written back unchanged
    std::optional<Num> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<Num> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<Num> deletedAt;
    bool operator==(const CategoriesDto&) const = default;
};

// A custom field of the product together with its value, which is held as text whatever the field
// describes.
struct CustomFieldDto {
    std::optional<QString> customFieldName, customFieldSystemName, customFieldId, customFieldValue;
    std::optional<bool> fromParent;
    bool operator==(const CustomFieldDto&) const = default;
};

// A caller that wants precision as a number must convert it and handle both null and text that is
// not a number.
struct MeasurementUnitDto {
    std::optional<QString> id, name, companyId, shortName;
    std::optional<QString> precision;  // a text on the wire, not a number
    std::optional<bool> isEditable, isDefault;
    bool operator==(const MeasurementUnitDto&) const = default;
};

// A supplier with its name, as listed in a product's suppliers. supplierId and supplierIds carry
// bare ids instead.
struct SuppliersDto {
    std::optional<QString> id, companyId, name;
    bool operator==(const SuppliersDto&) const = default;
};

// attributeName and name are separate members with separate wire keys, as are id, attributeId and
// attributeValueId, so one cannot stand in for another.
struct ProductAttributesDto {
    std::optional<QString> id, attributeId, attributeName, attributeValueId;
    std::optional<Num> sequenceNumber;
    std::optional<QString> name;
    bool operator==(const ProductAttributesDto&) const = default;
};

// One picture of a product. Nothing here sorts by sequenceNumber or ensures that exactly one image
// is main, so a caller that shows a single picture has to choose it.
struct ImageDto {
    std::optional<QString> id, productDetailId;
    std::optional<Num> sequenceNumber;
    std::optional<bool> isMain;
    std::optional<QString> image;     // the stored file's name
    std::optional<QString> imageUrl;  // the file's address
    bool operator==(const ImageDto&) const = default;
};

// One component of a set product; also the set components of the product inside an order line.
struct SetProductDto {
    std::optional<QString> productId;
    // Null when no amount was sent, which a caller must not confuse with an amount of 0.
    std::optional<Num> measurementValue;
    bool operator==(const SetProductDto&) const = default;
};

// Who archived the product; the time is kept outside this record, in the product's archivedAt.
struct ArchivedByDto {
    std::optional<QString> id, name;
    bool operator==(const ArchivedByDto&) const = default;
};

// The defaulted comparison covers every member, nested lists and their order included. Two copies
// of one product are therefore unequal as soon as a single price, timestamp or image differs.
struct ProductDto {
    std::optional<QString> id, parentId, companyId, categoryId;
    std::optional<bool> isVariative;
    std::optional<QString> name, sku, mainImageUrl, barcode;
    // Deleted barcodes are lost on reading and do not return on writing: a product read with two
    // barcodes, one with deleted_at 0 and one with 5, is written back with just the first.
    std::vector<ProductAdditionalBarcodeDto> additionalBarcodes;  // live barcodes only
    // For the optional lists here, null and an empty list are different states, so test the
    // optional before walking the list.
    std::optional<std::vector<CategoriesDto>> categories;
    std::optional<std::vector<CustomFieldDto>> customFields;
    // These prices stand beside shopPrices and prices. Nothing here reconciles them or picks one,
    // so that choice belongs to the caller.
    std::optional<Num> retailPrice, supplyPrice;
    std::optional<QString> description, measurementType;
    std::optional<MeasurementValuesDto> measurementValues;
    std::optional<MeasurementUnitDto> measurementUnit;
    std::optional<QString> supplierId;
    // An empty list may also come from a malformed one, so it does not prove that the product has
    // no supplier.
    std::vector<QString> supplierIds;
    std::optional<std::vector<ShopMeasurementValuesDto>> shopMeasurementValues;
    std::optional<std::vector<ShopPriceDto>> shopPrices;
    std::optional<PricesDto> prices;
    // The two times stay as the text that was received; they are not parsed or checked here.
    std::optional<QString> productTypeId, createdAt, updatedAt;
    std::optional<bool> isMarked;
    std::optional<QString> brandId, brandName;
    std::optional<std::vector<ProductAttributesDto>> productAttributes;
    std::optional<QString> baseName;
    std::optional<bool> stocktakingIsAdded;
    std::optional<QString> variationId;
    // isArchived and deleted are independent members, so a caller that wants only products on sale
    // has to look at both.
    std::optional<bool> isArchived, freePrice;
    std::optional<Num> minPrice, maxPrice;
    std::optional<QString> archivedAt;
    std::optional<ArchivedByDto> archivedBy;
    std::optional<bool> deleted;
    std::optional<std::vector<SuppliersDto>> suppliers;
    std::optional<std::vector<ProductSupplierStockDto>> productSupplierStock;
    std::optional<std::vector<SetProductDto>> setProducts;
    std::optional<std::vector<ImageDto>> images;
    std::optional<bool> isScalable;
    std::optional<qint64> scaleCode, scalePlu;
    bool operator==(const ProductDto&) const = default;
};

// The list reader of "additional_barcodes": absent or null gives an empty list; every element must
// be an object with a barcode; barcodes whose "deleted_at" is present and not 0 are dropped.
struct LiveBarcodes {
    // Only declared at this point. The body decodes barcode records through their Fields
    // specialisation, and C++ requires that specialisation to be declared before its first use.
    static std::vector<ProductAdditionalBarcodeDto> read(const Json& j, const std::string& path);
    static Json write(const std::vector<ProductAdditionalBarcodeDto>& barcodes);
};

// The tolerant list reader of the order-line product: null elements are skipped, anything else
// that is not an object fails; an absent or null list stays null (declare the member optional).
template <typename T>
struct ObjectListSkippingNulls {
    // One bad element fails the whole list, so no partial result is returned. For [null, {...},
    // {...}] the result has two records.
    static std::vector<T> read(const Json& j, const std::string& path) {
        if (!j.is_array()) throw JsonDecodeError(path, "a list");
        std::vector<T> out;
        for (std::size_t i = 0; i < j.size(); ++i) {
            // Skipping makes the result shorter than the source, so positions in the two lists
            // need not match.
            if (j[i].is_null()) continue;
            // The index counts skipped nulls too, so in [null, 7] the error path ends in [1], the
            // element's place in the received JSON.
            out.push_back(json_detail::readRecord<T>(j[i], path + "[" + std::to_string(i) + "]"));
        }
        return out;
    }
    // Nulls skipped on reading are not restored, so the written list can be shorter than the
    // received one.
    static Json write(const std::vector<T>& list) { return json_detail::writeValue(list); }
};

}  // namespace marvo::products

namespace marvo {

template <>
struct Fields<products::ProductAdditionalBarcodeDto> {
    using R = products::ProductAdditionalBarcodeDto;
    static constexpr auto name = "ProductAdditionalBarcodeDto";
    // A deleted entry needs its barcode as well: {"deleted_at": 5} fails, because LiveBarcodes
    // filters only after every entry has been decoded.
    static constexpr auto fields = entries(
        field("barcode", &R::barcode, required),
        field("deleted_at", &R::deletedAt)
    );
};

template <>
struct Fields<products::CategoriesDto> {
    using R = products::CategoriesDto;
    static constexpr auto name = "CategoriesDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name),
        field("parent_id", &R::parentId),
        field("all_parent_ids", &R::allParentIds),
        field("subRows", &R::subRows),
        field("product_count", &R::productCount),
        field("company_id", &R::companyId),
        field("is_open", &R::isOpen),
        field("level_number", &R::levelNumber),
        field("from_parent", &R::fromParent),
        field("super_parent_id", &R::superParentId),
        field("deleted_at", &R::deletedAt)
    );
};

template <>
struct Fields<products::CustomFieldDto> {
    using R = products::CustomFieldDto;
    static constexpr auto name = "CustomFieldDto";
    static constexpr auto fields = entries(
        field("custom_field_name", &R::customFieldName),
        field("custom_field_system_name", &R::customFieldSystemName),
        field("custom_field_id", &R::customFieldId),
        field("custom_field_value", &R::customFieldValue),
        field("from_parent", &R::fromParent)
    );
};

template <>
struct Fields<products::MeasurementUnitDto> {
    using R = products::MeasurementUnitDto;
    static constexpr auto name = "MeasurementUnitDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name),
        field("company_id", &R::companyId),
        field("short_name", &R::shortName),
        field("precision", &R::precision),
        field("is_editable", &R::isEditable),
        field("is_default", &R::isDefault)
    );
};

template <>
struct Fields<products::SuppliersDto> {
    using R = products::SuppliersDto;
    static constexpr auto name = "SuppliersDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("company_id", &R::companyId),
        field("name", &R::name)
    );
};

template <>
struct Fields<products::ProductAttributesDto> {
    using R = products::ProductAttributesDto;
    static constexpr auto name = "ProductAttributesDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("attribute_id", &R::attributeId),
        field("attribute_name", &R::attributeName),
        field("attribute_value_id", &R::attributeValueId),
        field("sequence_number", &R::sequenceNumber),
        field("name", &R::name)
    );
};

template <>
struct Fields<products::ImageDto> {
    using R = products::ImageDto;
    static constexpr auto name = "ImageDto";
    // image and image_url both map to optional texts, so swapping the two members would still
    // compile and would put file names where addresses belong.
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("product_detail_id", &R::productDetailId),
        field("sequence_number", &R::sequenceNumber),
        field("is_main", &R::isMain),
        field("image", &R::image),
        field("image_url", &R::imageUrl)
    );
};

template <>
struct Fields<products::SetProductDto> {
    using R = products::SetProductDto;
    static constexpr auto name = "SetProductDto";
    static constexpr auto fields = entries(
        field("product_id", &R::productId),
        field("measurement_value", &R::measurementValue)
    );
};

template <>
struct Fields<products::ArchivedByDto> {
    using R = products::ArchivedByDto;
    static constexpr auto name = "ArchivedByDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name)
    );
};

// "supplier_ids" is read by no caller, so a malformed list there is noted and read as empty
// instead of failing the whole page.
template <>
struct Fields<products::ProductDto> {
    using R = products::ProductDto;
    static constexpr auto name = "ProductDto";
    // Cache chunk files and their local copies are read through this same table. A changed key
    // would no longer match stored data, and an optional member would quietly become null.
    // additional_barcodes is the one entry with its own reader, and supplier_ids the only lenient
    // one.
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("parent_id", &R::parentId),
        field("company_id", &R::companyId),
        field("category_id", &R::categoryId),
        field("is_variative", &R::isVariative),
        field("name", &R::name),
        field("sku", &R::sku),
        field("main_image_url", &R::mainImageUrl),
        field("barcode", &R::barcode),
        field<products::LiveBarcodes>("additional_barcodes", &R::additionalBarcodes),
        field("categories", &R::categories),
        field("custom_fields", &R::customFields),
        field("retail_price", &R::retailPrice),
        field("supply_price", &R::supplyPrice),
        field("description", &R::description),
        field("measurement_type", &R::measurementType),
        field("measurement_values", &R::measurementValues),
        field("measurement_unit", &R::measurementUnit),
        field("supplier_id", &R::supplierId),
        field("supplier_ids", &R::supplierIds, lenient),
        field("shop_measurement_values", &R::shopMeasurementValues),
        field("shop_prices", &R::shopPrices),
        field("prices", &R::prices),
        field("product_type_id", &R::productTypeId),
        field("created_at", &R::createdAt),
        field("updated_at", &R::updatedAt),
        field("is_marked", &R::isMarked),
        field("brand_id", &R::brandId),
        field("brand_name", &R::brandName),
        field("product_attributes", &R::productAttributes),
        field("base_name", &R::baseName),
        field("stocktaking_is_added", &R::stocktakingIsAdded),
        field("variation_id", &R::variationId),
        field("is_archived", &R::isArchived),
        field("free_price", &R::freePrice),
        field("min_price", &R::minPrice),
        field("max_price", &R::maxPrice),
        field("archived_at", &R::archivedAt),
        field("archived_by", &R::archivedBy),
        field("deleted", &R::deleted),
        field("suppliers", &R::suppliers),
        field("product_supplier_stock", &R::productSupplierStock),
        field("set_products", &R::setProducts),
        field("images", &R::images),
        field("is_scalable", &R::isScalable),
        field("scale_code", &R::scaleCode),
        field("scale_plu", &R::scalePlu)
    );
};

}  // namespace marvo

namespace marvo::products {

// Decodes the full list first and filters afterwards, so a malformed entry fails the read even if
// it would have been dropped.
inline std::vector<ProductAdditionalBarcodeDto> LiveBarcodes::read(const Json& j, const std::string& path) {
    auto all = json_detail::readValue<std::vector<ProductAdditionalBarcodeDto>>(j, path);
    // With deleted_at null, 0 and 1700000000 in three entries, the first two stay, in their
    // received order.
    std::erase_if(all, [](const ProductAdditionalBarcodeDto& b) { return b.isDeleted(); });
    return all;
}
// Writes the list as given, without filtering again. A deleted barcode added in memory would be
// written out and then dropped by the next read.
inline Json LiveBarcodes::write(const std::vector<ProductAdditionalBarcodeDto>& barcodes) {
    return json_detail::writeValue(barcodes);
}

}  // namespace marvo::products
