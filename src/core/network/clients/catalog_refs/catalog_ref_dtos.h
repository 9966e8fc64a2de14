/*
 * Pairs each catalogue struct with a Fields table that maps JSON keys to members. Two answers need
 * more than a table: product settings may arrive wrapped, which unwrap resolves, and PLU codes may
 * arrive with mixed element types, which PluCodeList::read turns into texts. The other list
 * answers hold vectors of item structs, so they rely on the item's table as well as their own.
 * Whether a key is required is set in the tables and not in the structs, so a non-optional member
 * does not by itself mean a required key.
 */
#pragma once

// The catalogue's reference lists as the back office answers them: categories (tree and flat
// list), product characteristics, brands, suppliers, measurement units, custom-field values,
// product settings, GS1 register lookups and generated PLU codes.

#include "core/network/json_record.h"

namespace marvo::products {

// In the tree answer a category carries its children in "subRows", to any depth.
struct ProductCategoryDto {
    QString id, name, parentId;
    std::optional<std::vector<QString>> allParentIds;
    // A vector may be declared while its element type is still incomplete, which is what lets a
    // category contain categories; a plain std::optional<ProductCategoryDto> would not compile
    // here. An absent list and an empty one are different states.
    std::optional<std::vector<ProductCategoryDto>> subRows;
    // The numbers and flags have initial values, so a default-built category holds 0 and false
    // instead of indeterminate values.
    qint64 productCount = 0;
    QString companyId;
    bool isOpen = false;
    qint64 levelNumber = 0;
    bool fromParent = false;
    QString superParentId;
    qint64 deletedAt = 0;  // 0 while the category is in use
    // Descends through subRows, so comparing two categories compares their whole subtrees, and the
    // same children in another order count as different.
    bool operator==(const ProductCategoryDto&) const = default;
};

struct CategoriesResponse {
    // Independent of the vector: nothing here ties it to categories.size(). For a tree, that size
    // covers the top level only; one root with five children gives 1.
    qint64 count = 0;
    std::vector<ProductCategoryDto> categories;
    bool operator==(const CategoriesResponse&) const = default;
};

struct ProductCharacteristicDto {
    QString id, companyId, name, systemName;
    bool isEditable = false, visibleWhenDeleted = false, isDeletable = false, isDynamic = false;
    QString type;
    qint64 deletedAt = 0;
    bool operator==(const ProductCharacteristicDto&) const = default;
};

struct ProductCharacteristicsResponse {
    std::vector<ProductCharacteristicDto> productCharacteristics;
    // Two counters with keys of their own; nothing here recomputes them from the deletedAt values
    // in the vector, so editing the list leaves them as they were.
    qint64 activeCount = 0, deletedCount = 0;
    bool operator==(const ProductCharacteristicsResponse&) const = default;
};

struct BrandDto {
    QString id, name, companyId, logo;
    bool operator==(const BrandDto&) const = default;
};

struct BrandsResponse {
    std::vector<BrandDto> brands;
    qint64 count = 0;
    bool operator==(const BrandsResponse&) const = default;
};

struct SupplierDto {
    QString id, externalId, companyId, name;
    Num debtValue, totalPurchasePrice, totalPaidPurchasePrice, totalPurchaseMeasurementValue;
    // Optional around the list, so an absent list can be told from an empty one; the two compare
    // unequal.
    std::optional<std::vector<QString>> phoneNumbers;
    Num balance;
    bool operator==(const SupplierDto&) const = default;
};

struct SuppliersResponse {
    qint64 count = 0;
    // These totals have their own keys in the answer and are not summed from the suppliers below,
    // so filtering the vector does not update them.
    Num totalDebtValue, totalPurchasePrice, totalPaidPurchasePrice, totalPurchaseMeasurementValue;
    std::vector<SupplierDto> suppliers;
    bool operator==(const SuppliersResponse&) const = default;
};

struct ProductMeasurementUnitDto {
    QString id, name, companyId, shortName;
    QString precision;  // a text on the wire, not a number
    bool isEditable = false, isDefault = false;
    bool operator==(const ProductMeasurementUnitDto&) const = default;
};

struct MeasurementUnitsResponse {
    std::vector<ProductMeasurementUnitDto> measurementUnits;
    bool operator==(const MeasurementUnitsResponse&) const = default;
};

struct ProductCustomFieldValueDto {
    // Optional texts, so an absent value can be told from an empty one; check before
    // dereferencing.
    std::optional<QString> id, value, name;
    bool operator==(const ProductCustomFieldValueDto&) const = default;
};

struct ProductCustomFieldValuesResponse {
    std::vector<ProductCustomFieldValueDto> productCustomFields;
    bool operator==(const ProductCustomFieldValuesResponse&) const = default;
};

struct ProductSettingDiscountDto {
    std::optional<QString> id;
    // A double, so the defaulted comparison is exact: a value computed as 0.1 + 0.2 does not equal
    // 0.3.
    std::optional<double> value;
    std::optional<qint64> sequence;
    bool operator==(const ProductSettingDiscountDto&) const = default;
};

// Read from the answer's "settings" object when there is one, else from the answer itself.
struct ProductSettingResponse {
    bool allowNegativeBalance = false, permitNegativeMarginality = false, gs1 = false, multipleBarcodes = false,
         discountLimitEnabled = false;
    // Starts at 100 while the flags start at false, so a default-built settings object has a limit
    // of 100 with discountLimitEnabled off. Read the two together.
    double productDiscountLimit = 100;
    bool freePriceLimit = false, noDiscountBelowCost = false;
    std::vector<ProductSettingDiscountDto> discounts;
    bool operator==(const ProductSettingResponse&) const = default;
};

struct Gs1ProductDto {
    // Ids and names are separate optionals, so a brandName or categoryName can be present without
    // its id, and the reverse.
    std::optional<QString> id, name, sku, barcode, ikpu, packageCode, brandId, brandName, categoryId, categoryName;
    bool operator==(const Gs1ProductDto&) const = default;
};

struct Gs1ProductsResponse {
    std::vector<Gs1ProductDto> products;
    bool operator==(const Gs1ProductsResponse&) const = default;
};

struct PluCodesResponse {
    std::vector<QString> pluCode;  // in the server's order
    bool operator==(const PluCodesResponse&) const = default;
};

// "plu_code" elements: null skipped, a text kept, any other value as its JSON text (an integer
// becomes its decimal digits).
struct PluCodeList {
    // Only declared here; the body stands at the end of the header. The declaration is enough for
    // the table entry that names this type.
    static std::vector<QString> read(const Json& j, const std::string& path);
    static Json write(const std::vector<QString>& codes) { return json_detail::writeValue(codes); }
};

}  // namespace marvo::products

namespace marvo {

template <>
struct Fields<products::ProductCategoryDto> {
    using R = products::ProductCategoryDto;
    static constexpr auto name = "ProductCategoryDto";
    // Ten of the twelve keys are required; the exceptions are all_parent_ids and subRows, whose
    // members are optional. Note that "subRows" is spelled in camel case, unlike the other keys,
    // and must match exactly.
    static constexpr auto fields = entries(
        field("id", &R::id, required),
        field("name", &R::name, required),
        field("parent_id", &R::parentId, required),
        field("all_parent_ids", &R::allParentIds),
        field("subRows", &R::subRows),
        field("product_count", &R::productCount, required),
        field("company_id", &R::companyId, required),
        field("is_open", &R::isOpen, required),
        field("level_number", &R::levelNumber, required),
        field("from_parent", &R::fromParent, required),
        field("super_parent_id", &R::superParentId, required),
        field("deleted_at", &R::deletedAt, required)
    );
};

template <>
struct Fields<products::CategoriesResponse> {
    using R = products::CategoriesResponse;
    static constexpr auto name = "CategoriesResponse";
    // Neither key is marked required here, although the table of the items marks most of its own.
    // The two levels are set independently.
    static constexpr auto fields = entries(
        field("count", &R::count),
        field("categories", &R::categories)
    );
};

template <>
struct Fields<products::ProductCharacteristicDto> {
    using R = products::ProductCharacteristicDto;
    static constexpr auto name = "ProductCharacteristicDto";
    // No key is marked required, in contrast to the three keys of the enclosing answer below.
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("company_id", &R::companyId),
        field("name", &R::name),
        field("system_name", &R::systemName),
        field("is_editable", &R::isEditable),
        field("visible_when_deleted", &R::visibleWhenDeleted),
        field("is_deletable", &R::isDeletable),
        field("is_dynamic", &R::isDynamic),
        field("type", &R::type),
        field("deleted_at", &R::deletedAt)
    );
};

template <>
struct Fields<products::ProductCharacteristicsResponse> {
    using R = products::ProductCharacteristicsResponse;
    static constexpr auto name = "ProductCharacteristicsResponse";
    // The list and both counters are required, so the strictness sits on this outer object and not
    // on the single characteristics.
    static constexpr auto fields = entries(
        field("product_characteristics", &R::productCharacteristics, required),
        field("active_count", &R::activeCount, required),
        field("deleted_count", &R::deletedCount, required)
    );
};

template <>
struct Fields<products::BrandDto> {
    using R = products::BrandDto;
    static constexpr auto name = "BrandDto";
    // The four keys are required, logo included, and the members are plain texts, so the struct
    // has no separate state for an absent logo.
    static constexpr auto fields = entries(
        field("id", &R::id, required),
        field("name", &R::name, required),
        field("company_id", &R::companyId, required),
        field("logo", &R::logo, required)
    );
};

template <>
struct Fields<products::BrandsResponse> {
    using R = products::BrandsResponse;
    static constexpr auto name = "BrandsResponse";
    // Unlike the measurement unit, custom-field and GS1 answers, this one keeps count in a member
    // instead of only checking it.
    static constexpr auto fields = entries(
        field("brands", &R::brands),
        field("count", &R::count)
    );
};

template <>
struct Fields<products::SupplierDto> {
    using R = products::SupplierDto;
    static constexpr auto name = "SupplierDto";
    // The four purchase and debt keys differ by one word at most in places; total_purchase_price
    // and total_paid_purchase_price have members of the same type, so swapping them would still
    // compile.
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("external_id", &R::externalId),
        field("company_id", &R::companyId),
        field("name", &R::name),
        field("debt_value", &R::debtValue),
        field("total_purchase_price", &R::totalPurchasePrice),
        field("total_paid_purchase_price", &R::totalPaidPurchasePrice),
        field("total_purchase_measurement_value", &R::totalPurchaseMeasurementValue),
        field("phone_numbers", &R::phoneNumbers),
        field("balance", &R::balance)
    );
};

template <>
struct Fields<products::SuppliersResponse> {
    using R = products::SuppliersResponse;
    static constexpr auto name = "SuppliersResponse";
    // Three of the keys also occur in the supplier table, but there they belong to one supplier
    // and here to the answer as a whole.
    static constexpr auto fields = entries(
        field("count", &R::count),
        field("total_debt_value", &R::totalDebtValue),
        field("total_purchase_price", &R::totalPurchasePrice),
        field("total_paid_purchase_price", &R::totalPaidPurchasePrice),
        field("total_purchase_measurement_value", &R::totalPurchaseMeasurementValue),
        field("suppliers", &R::suppliers)
    );
};

template <>
struct Fields<products::ProductMeasurementUnitDto> {
    using R = products::ProductMeasurementUnitDto;
    static constexpr auto name = "ProductMeasurementUnitDto";
    // precision is bound to a QString member, so code that needs a number has to convert it and
    // handle a text that is not one.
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

// The "count" of these answers is not kept; an odd value there is noted, not fatal.
template <>
struct Fields<products::MeasurementUnitsResponse> {
    using R = products::MeasurementUnitsResponse;
    static constexpr auto name = "MeasurementUnitsResponse";
    // With no member for count, the number of units has to be taken from the vector's size.
    static constexpr auto fields = entries(
        check("count", JsonKind::number, lenient),
        field("measurement_units", &R::measurementUnits)
    );
};

template <>
struct Fields<products::ProductCustomFieldValueDto> {
    using R = products::ProductCustomFieldValueDto;
    static constexpr auto name = "ProductCustomFieldValueDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("value", &R::value),
        field("name", &R::name)
    );
};

template <>
struct Fields<products::ProductCustomFieldValuesResponse> {
    using R = products::ProductCustomFieldValuesResponse;
    static constexpr auto name = "ProductCustomFieldValuesResponse";
    static constexpr auto fields = entries(
        check("count", JsonKind::number, lenient),
        field("product_custom_fields", &R::productCustomFields)
    );
};

template <>
struct Fields<products::ProductSettingDiscountDto> {
    using R = products::ProductSettingDiscountDto;
    static constexpr auto name = "ProductSettingDiscountDto";
    // sequence is data from the answer; nothing in this table sorts the discounts by it.
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("value", &R::value),
        field("sequence", &R::sequence)
    );
};

template <>
struct Fields<products::ProductSettingResponse> {
    using R = products::ProductSettingResponse;
    static constexpr auto name = "ProductSettingResponse";
    // company_id is checked leniently as a text and has no member, so the decoded settings do not
    // say which company they belong to.
    static constexpr auto fields = entries(
        check("company_id", JsonKind::text, lenient),
        field("allow_negative_balance", &R::allowNegativeBalance),
        field("permit_negative_marginality", &R::permitNegativeMarginality),
        field("gs1", &R::gs1),
        field("multiple_barcodes", &R::multipleBarcodes),
        field("discount_limit_enabled", &R::discountLimitEnabled),
        field("product_discount_limit", &R::productDiscountLimit),
        field("free_price_limit", &R::freePriceLimit),
        field("no_discount_below_cost", &R::noDiscountBelowCost),
        field("discounts", &R::discounts)
    );
    // Picks the object to read and returns a reference into answer without copying, so answer must
    // outlive the result. {"settings":{"gs1":true}} gives the inner object, while {"gs1":true}
    // gives the answer itself.
    static const Json& unwrap(const Json& answer, const std::string& path) {
        const auto it = answer.find("settings");
        // A null "settings" counts as absent: {"settings":null,"gs1":true} is read from the outer
        // object. The end test must come first, because the iterator may not be dereferenced
        // there.
        if (it == answer.end() || it->is_null()) return answer;
        // A value such as a list or a number is an error and does not fall back to the outer
        // object; the path in the exception points at "settings".
        if (!it->is_object()) throw JsonDecodeError(json_detail::join(path, "settings"), "an object");
        return *it;
    }
};

template <>
struct Fields<products::Gs1ProductDto> {
    using R = products::Gs1ProductDto;
    static constexpr auto name = "Gs1ProductDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name),
        field("sku", &R::sku),
        field("barcode", &R::barcode),
        field("ikpu", &R::ikpu),
        field("package_code", &R::packageCode),
        field("brand_id", &R::brandId),
        field("brand_name", &R::brandName),
        field("category_id", &R::categoryId),
        field("category_name", &R::categoryName)
    );
};

template <>
struct Fields<products::Gs1ProductsResponse> {
    using R = products::Gs1ProductsResponse;
    static constexpr auto name = "Gs1ProductsResponse";
    // Two keys, but one member: the size of products is the only count left after decoding.
    static constexpr auto fields = entries(
        check("count", JsonKind::number, lenient),
        field("products", &R::products)
    );
};

template <>
struct Fields<products::PluCodesResponse> {
    using R = products::PluCodesResponse;
    static constexpr auto name = "PluCodesResponse";
    // The explicit PluCodeList argument names the type whose read and write belong to this key,
    // which is how non-text elements get their special treatment.
    static constexpr auto fields = entries(field<products::PluCodeList>("plu_code", &R::pluCode));
};

}  // namespace marvo

namespace marvo::products {

// Marked inline because the body is in a header outside its class; without it, including the
// header in several source files would define the function more than once. Order and duplicates
// are kept: [12, null, "007", 12] becomes "12", "007", "12".
inline std::vector<QString> PluCodeList::read(const Json& j, const std::string& path) {
    // Null, an object or a single code is refused here; an empty list passes and gives an empty
    // vector.
    if (!j.is_array()) throw JsonDecodeError(path, "a list");
    std::vector<QString> out;
    for (const auto& e : j) {
        // Skipped without a placeholder, so the result can be shorter than the list and its
        // indexes need not match those in the JSON.
        if (e.is_null()) continue;
        // Texts must not go through dump, which would put quotes around them. Taken directly,
        // "007" keeps its leading zeros; other values use dump, so 12 becomes "12" and true
        // becomes "true".
        out.push_back(QString::fromStdString(e.is_string() ? e.get<std::string>() : e.dump()));
    }
    return out;
}

}  // namespace marvo::products
