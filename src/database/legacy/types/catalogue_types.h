/*
 * Describes the catalogue's records as plain structs and gives template code what it needs to
 * handle them without knowing them. For each struct, a Fields specialization pairs property names
 * with pointers to members, so the C++ type of a member decides what kind of property it is. The
 * seven collection types also have a LegacyCollection specialization that gives a key text, and
 * three of those list indexes. Embedded structs come before the structs that hold them. The macro
 * at the end names the 21 described structs once, and both the extern declarations and the
 * compiled copies are made from it.
 */
#pragma once

// The legacy catalogue: the product collection, its embedded price, stock and detail types
// (shared with the order's product copy) and the six reference-book collections.

#include <QString>
#include <QtGlobal>

#include <array>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "database/legacy/legacy_type.h"

namespace marvo {

namespace legacy {

// The upload state of a product created on the device; stored by name.
enum class OutboundProductSyncState { pending, syncing, synced, conflict, failed };

// An element of ShopPrice::currencyPrices, so it lies two levels below the product record. Absent
// and zero are different prices: a record keeps an absent double as a NaN, while 0.0 comes back as
// 0.0. A NaN put into one of these members would read back as absent, because readDouble gives
// nothing for every NaN.
struct CurrencyPrice {
    std::optional<QString> currency;
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
};

struct IsarProductPromo {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> name;
    std::optional<double> discountValue;
    std::optional<QString> discountType;
    // An absent list has slot 0, while an empty one has an offset to an element count of 0, so the
    // two stay apart in a record. A null element does not: readStringList gives it as the empty
    // text.
    std::optional<std::vector<QString>> shopIds;
};

// Nine doubles take 72 bytes of slots and the other five members 3 bytes each, 15 in all. With the
// 2 size bytes the static part is at least 89 bytes, even when everything in it is null.
struct ShopPrice {
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    // The elements are plain values, not optionals, so this vector has no form of its own for a
    // null element. An element whose members are all absent is something else: a complete record
    // with null slots.
    std::optional<std::vector<CurrencyPrice>> currencyPrices;
    std::optional<double> promoPrice;
    std::optional<std::vector<IsarProductPromo>> promos;
};

// An absent Price and a Price with six absent totals are not the same. The first is a slot of 0;
// the second is a 3-byte count followed by a record of at least 2 + 6 * 8 = 50 bytes.
struct Price {
    std::optional<double> totalSupplyPrice;
    std::optional<double> totalRetailPrice;
    std::optional<double> totalActiveSupplyPrice;
    std::optional<double> totalActiveRetailPrice;
    std::optional<double> totalInactiveSupplyPrice;
    std::optional<double> totalInactiveRetailPrice;
};

// IsarProduct holds these in a plain vector, and shopId is an ordinary optional member. Finding
// the entry of one shop therefore means searching the vector, and the type itself rules out
// neither a repeated shopId nor an absent one.
struct ShopMeasurementValue {
    std::optional<double> smallLeftMeasurementValue;
    // Has three states, kept in one byte: 0 null, 1 false, 2 true. Testing the optional itself in
    // a condition asks whether a value is present, so a stored false passes; compare with true or
    // use value_or(false) to ask for the value.
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalMinSupplyPrice;
    std::optional<double> totalMaxSupplyPrice;
    std::optional<double> totalSupplySum;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalActiveMinSupplyPrice;
    std::optional<double> totalActiveMaxSupplyPrice;
    std::optional<double> totalActiveSupplySum;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    // The spelling with one r is repeated in the property name in Fields. Renaming the member is a
    // matter for the compiler, but changing the string changes the property name that template
    // code sees.
    std::optional<double> totalTransferedMeasurementValue;
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
};

// Has no shopId, unlike ShopMeasurementValue, and a product holds one of these rather than a list.
struct MeasurementValue {
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalInactiveMeasurementValue;
};

// The form embedded in a product. IsarMeasurementUnit is the collection's form of the same data:
// it adds isEditable and has no optional members, so copying from here to there needs a choice for
// each absent value.
struct MeasurementUnit {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    // A text, not a number, so it has to be converted before it is used in a calculation.
    std::optional<QString> precision;
    std::optional<bool> isDefault;
};

struct CustomField {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    // An empty value is stored as an offset to a byte count of 0 and an absent one as the offset
    // 0, so a record keeps them apart. Code that uses value_or with an empty text loses that
    // difference.
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
};

// Refers to the other product by its id text alone, so reaching that product takes a lookup.
struct SetProduct {
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
};

// An entry is told apart by supplierId and shopId together. Both are optional, and two absent
// optionals compare equal, so a search should make sure that the id it looks for is present.
struct ProductSupplierStock {
    std::optional<QString> supplierId;
    std::optional<QString> shopId;
    std::optional<double> measurementValue;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
};

// A short form of IsarSupplier: it carries no debt, purchase totals, phone numbers or balance.
struct Supplier {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
};

struct ArchivedBy {
    std::optional<QString> id;
    std::optional<QString> name;
};

// attributeName and name are two separate texts of the same type, so mixing them up still
// compiles.
struct ProductAttribute {
    std::optional<QString> id;
    std::optional<QString> attributeId;
    std::optional<QString> attributeName;
    std::optional<QString> attributeValueId;
    // Null is stored as INT64_MIN, so that one number cannot be kept as a value, while 0 and other
    // negative numbers can. When optionals are compared, an absent one is less than any number and
    // sorts first.
    std::optional<qint64> sequenceNumber;
    std::optional<QString> name;
};

struct Category {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> parentId;
    std::optional<std::vector<QString>> allParentIds;
    // A whole number here but a double in IsarProductCategory. Both kinds have 8-byte slots, so
    // reading one as the other is not caught by size: the long 3 taken as the bits of a double
    // gives about 1.5e-323, in effect zero. Keep the type as it is.
    std::optional<qint64> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    // A number, whereas createdAt, updatedAt and archivedAt of IsarProduct are texts, so they
    // cannot be compared directly.
    std::optional<qint64> deletedAt;
};

// The 56 slots take 9 * 1 byte for bools, 8 * 8 for longs and doubles and 39 * 3 for offsets, 190
// in all, so the static part is at least 192 bytes. Its deepest chain is two levels, from
// shopPrices to currencyPrices or promos, far below the limit of 64. A slot at or beyond a
// record's own static size reads as nothing, which the optional members can hold.
struct IsarProduct {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> categoryId;
    std::optional<bool> isVariative;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> mainImageUrl;
    std::optional<QString> barcode;
    // Separate from barcode, which holds a single text and is in a different index, so a search
    // for a product by barcode has to cover both.
    std::optional<std::vector<QString>> additionalBarcodes;
    std::optional<std::vector<Category>> categories;
    std::optional<std::vector<CustomField>> customFields;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<QString> description;
    std::optional<QString> measurementType;
    // One struct despite the plural name; the list with an entry per shopId is
    // shopMeasurementValues.
    std::optional<MeasurementValue> measurementValues;
    std::optional<MeasurementUnit> measurementUnit;
    std::optional<QString> supplierId;
    // supplierId, supplierIds and suppliers are stored independently, and nothing in this struct
    // keeps them in step. Code that changes one has to deal with the others itself.
    std::optional<std::vector<QString>> supplierIds;
    std::optional<std::vector<ShopMeasurementValue>> shopMeasurementValues;
    std::optional<std::vector<ShopPrice>> shopPrices;
    // Also a single struct despite its plural name, whereas shopPrices is a list.
    std::optional<Price> prices;
    std::optional<QString> productTypeId;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<bool> isMarked;
    std::optional<QString> brandId;
    std::optional<QString> brandName;
    std::optional<std::vector<ProductAttribute>> productAttributes;
    std::optional<QString> baseName;
    std::optional<bool> stocktakingIsAdded;
    std::optional<QString> variationId;
    // isArchived, archivedAt and archivedBy can each be present or absent on their own; one does
    // not imply the others.
    std::optional<bool> isArchived;
    std::optional<bool> freePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<QString> archivedAt;
    std::optional<ArchivedBy> archivedBy;
    // A flag of three states, unlike the deletedAt number of the categories. Absent is not the
    // same as false.
    std::optional<bool> deleted;
    std::optional<std::vector<Supplier>> suppliers;
    std::optional<std::vector<ProductSupplierStock>> productSupplierStock;
    std::optional<std::vector<SetProduct>> setProducts;
    std::optional<bool> isScalable;
    // Kept as a number, so leading zeros are lost: 007 and 7 are the same value. The texts sku and
    // barcode keep theirs.
    std::optional<qint64> scaleCode;
    std::optional<qint64> scalePlu;
    std::optional<bool> createdOffline;
    // No enumerator stands for having no upload state, so an absent value is the sixth case that a
    // switch over the five states does not cover. Being stored by name, it takes a 3-byte offset
    // slot and not a number's 8 bytes.
    std::optional<OutboundProductSyncState> outboundSyncState;
    std::optional<QString> outboundOperationId;
    std::optional<QString> outboundShopId;
    // Check that it is present before counting up from it: dereferencing an empty optional is
    // undefined behaviour, while value() throws std::bad_optional_access.
    std::optional<qint64> outboundRevision;
    std::optional<QString> outboundLastErrorCode;
    std::optional<QString> outboundLastErrorMessage;
    std::optional<QString> outboundLastErrorData;
    std::optional<double> outboundProfitMargin;
    std::optional<bool> outboundPluGenerated;
};

// With no optional members, this struct cannot say that a property was null: an absent text and an
// empty one look alike. The initializers matter for the two bools, which would otherwise hold
// indeterminate values in an object created without them.
struct IsarMeasurementUnit {
    QString id;
    QString name;
    QString companyId;
    QString shortName;
    QString precision;
    bool isEditable = true;
    bool isDefault = false;
};

// Has no id; fieldValue serves as the key text and is also the one indexed property.
struct IsarProductSku {
    QString fieldValue;
    QString fieldValueName;
};

// Has the same eleven properties as Category, but id and name are plain texts here and
// productCount is a double. The two structs do not convert into each other.
struct IsarProductCategory {
    QString id;
    QString name;
    std::optional<QString> parentId;
    std::optional<std::vector<QString>> allParentIds;
    // Comparing this with Category::productCount converts the long to double, which is exact for
    // whole numbers up to 2^53.
    std::optional<double> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<qint64> deletedAt;
};

// Only logo can be absent. A product carries its own brandId and brandName, so a change made here
// does not reach the products by itself.
struct IsarBrand {
    QString id;
    QString name;
    QString companyId;
    std::optional<QString> logo;
};

struct IsarSupplier {
    QString id;
    QString externalId;
    QString companyId;
    QString name;
    // The zero initializers give a new supplier defined amounts. They also mean that 0 cannot be
    // told from an amount that was never set.
    double debtValue = 0;
    double totalPurchasePrice = 0;
    double totalPaidPurchasePrice = 0;
    double totalPurchaseMeasurementValue = 0;
    // A plain vector, so a supplier with a null list and one with an empty list look the same,
    // unlike the optional lists of the other types.
    std::vector<QString> phoneNumbers;
    double balance = 0;
};

// A new object is editable, deletable and dynamic, but not visible when deleted; take care when
// adding a flag, since the defaults are not all alike.
struct IsarProductCharacteristic {
    QString id;
    QString companyId;
    QString name;
    QString systemName;
    bool isEditable = true;
    bool visibleWhenDeleted = false;
    bool isDeletable = true;
    bool isDynamic = true;
    // Free text and not an enum, so the compiler does not check the values it is compared with.
    QString type;
    std::optional<qint64> deletedAt;
};

}  // namespace legacy

// Ties each enumerator to its text. Changing the order of the enumerators leaves these texts as
// they are, but changing a text changes what the state is called in records, and those already
// written keep the earlier one.
template <>
struct EnumDescription<legacy::OutboundProductSyncState> {
    using E = legacy::OutboundProductSyncState;
    static constexpr auto name = "OutboundProductSyncState";
    // std::pair deduces const char* for each text, whatever its length, so all five pairs have one
    // type. std::array needs that to deduce its own element type and the count of 5. A new
    // enumerator must be added here by hand, as nothing in this struct checks that the list is
    // complete.
    static constexpr std::array values{std::pair{E::pending, "pending"}, std::pair{E::syncing, "syncing"},
                                       std::pair{E::synced, "synced"}, std::pair{E::conflict, "conflict"},
                                       std::pair{E::failed, "failed"}};
};

// Here and in the specializations below, a property is named twice: as a string and as a member.
// The compiler checks the member but not that the string matches it, so a pair such as "minPrice"
// with &T::maxPrice would compile and exchange two values.
template <>
struct Fields<legacy::CurrencyPrice> {
    using T = legacy::CurrencyPrice;
    // Static constexpr members are implicitly inline, so this header can be included in many
    // source files without giving duplicate definitions.
    static constexpr auto name = "CurrencyPrice";
    static constexpr qint64 schemaId = -8301232896135845844LL;
    // A pointer to member carries the type of its member, so changing a type in the struct also
    // changes what this table describes, with no edit here. The double and the offset of a text
    // have slots of different widths, which makes such a change a change of the record format.
    static constexpr auto fields = entries(
        field("currency", &T::currency),
        field("retailPrice", &T::retailPrice),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice),
        field("supplyPrice", &T::supplyPrice),
        field("wholesalePrice", &T::wholesalePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice)
    );
};

template <>
struct Fields<legacy::IsarProductPromo> {
    using T = legacy::IsarProductPromo;
    static constexpr auto name = "IsarProductPromo";
    static constexpr qint64 schemaId = -8329794408363876387LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("name", &T::name),
        field("discountValue", &T::discountValue),
        field("discountType", &T::discountType),
        field("shopIds", &T::shopIds)
    );
};

// The currencyPrices and promos entries lead to structs with Fields of their own. Those
// specializations stand above, as a specialization has to be declared before a use that would
// instantiate the template for that type.
template <>
struct Fields<legacy::ShopPrice> {
    using T = legacy::ShopPrice;
    static constexpr auto name = "ShopPrice";
    static constexpr qint64 schemaId = -37480391810118080LL;
    static constexpr auto fields = entries(
        field("shopId", &T::shopId),
        field("retailPrice", &T::retailPrice),
        field("retailCurrency", &T::retailCurrency),
        field("supplyCurrency", &T::supplyCurrency),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice),
        field("supplyPrice", &T::supplyPrice),
        field("wholesalePrice", &T::wholesalePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice),
        field("fromSupplyPrice", &T::fromSupplyPrice),
        field("currencyPrices", &T::currencyPrices),
        field("promoPrice", &T::promoPrice),
        field("promos", &T::promos)
    );
};

template <>
struct Fields<legacy::Price> {
    using T = legacy::Price;
    static constexpr auto name = "Price";
    static constexpr qint64 schemaId = 7989864345434495037LL;
    static constexpr auto fields = entries(
        field("totalSupplyPrice", &T::totalSupplyPrice),
        field("totalRetailPrice", &T::totalRetailPrice),
        field("totalActiveSupplyPrice", &T::totalActiveSupplyPrice),
        field("totalActiveRetailPrice", &T::totalActiveRetailPrice),
        field("totalInactiveSupplyPrice", &T::totalInactiveSupplyPrice),
        field("totalInactiveRetailPrice", &T::totalInactiveRetailPrice)
    );
};

// Of the 25 members, 22 are optional doubles with similar names, so a wrong pairing is easy to
// make and compiles. Compare each string with its member when editing.
template <>
struct Fields<legacy::ShopMeasurementValue> {
    using T = legacy::ShopMeasurementValue;
    static constexpr auto name = "ShopMeasurementValue";
    static constexpr qint64 schemaId = -5698099078999478343LL;
    static constexpr auto fields = entries(
        field("smallLeftMeasurementValue", &T::smallLeftMeasurementValue),
        field("hasTrigger", &T::hasTrigger),
        field("shopId", &T::shopId),
        field("totalMeasurementValue", &T::totalMeasurementValue),
        field("totalMinSupplyPrice", &T::totalMinSupplyPrice),
        field("totalMaxSupplyPrice", &T::totalMaxSupplyPrice),
        field("totalSupplySum", &T::totalSupplySum),
        field("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        field("totalActiveMinSupplyPrice", &T::totalActiveMinSupplyPrice),
        field("totalActiveMaxSupplyPrice", &T::totalActiveMaxSupplyPrice),
        field("totalActiveSupplySum", &T::totalActiveSupplySum),
        field("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue),
        field("totalInactiveSupplySum", &T::totalInactiveSupplySum),
        field("totalSoldMeasurementValue", &T::totalSoldMeasurementValue),
        field("totalImportedMeasurementValue", &T::totalImportedMeasurementValue),
        field("totalTransferArrivedMeasurementValue", &T::totalTransferArrivedMeasurementValue),
        field("totalTransferedMeasurementValue", &T::totalTransferedMeasurementValue),
        field("totalInTransferMeasurementValue", &T::totalInTransferMeasurementValue),
        field("totalInTransferSupplySum", &T::totalInTransferSupplySum),
        field("totalWrittenOffMeasurementValue", &T::totalWrittenOffMeasurementValue),
        field("importStartedMeasurementValue", &T::importStartedMeasurementValue),
        field("isSmallLeft", &T::isSmallLeft),
        field("totalRetailSum", &T::totalRetailSum),
        field("totalActiveRetailSum", &T::totalActiveRetailSum),
        field("totalInactiveRetailSum", &T::totalInactiveRetailSum)
    );
};

template <>
struct Fields<legacy::MeasurementValue> {
    using T = legacy::MeasurementValue;
    static constexpr auto name = "MeasurementValue";
    static constexpr qint64 schemaId = 4005613871511179691LL;
    static constexpr auto fields = entries(
        field("totalMeasurementValue", &T::totalMeasurementValue),
        field("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        field("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue)
    );
};

template <>
struct Fields<legacy::MeasurementUnit> {
    using T = legacy::MeasurementUnit;
    static constexpr auto name = "MeasurementUnit";
    static constexpr qint64 schemaId = -3516309317440046616LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("shortName", &T::shortName),
        field("precision", &T::precision),
        field("isDefault", &T::isDefault)
    );
};

template <>
struct Fields<legacy::CustomField> {
    using T = legacy::CustomField;
    static constexpr auto name = "CustomField";
    static constexpr qint64 schemaId = 5620322749960993402LL;
    static constexpr auto fields = entries(
        field("customFieldName", &T::customFieldName),
        field("customFieldSystemName", &T::customFieldSystemName),
        field("customFieldId", &T::customFieldId),
        field("customFieldValue", &T::customFieldValue),
        field("fromParent", &T::fromParent)
    );
};

template <>
struct Fields<legacy::SetProduct> {
    using T = legacy::SetProduct;
    static constexpr auto name = "SetProduct";
    static constexpr qint64 schemaId = -1082862206682275564LL;
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("imageUrl", &T::imageUrl)
    );
};

template <>
struct Fields<legacy::ProductSupplierStock> {
    using T = legacy::ProductSupplierStock;
    static constexpr auto name = "ProductSupplierStock";
    static constexpr qint64 schemaId = 3897518009891355564LL;
    static constexpr auto fields = entries(
        field("supplierId", &T::supplierId),
        field("shopId", &T::shopId),
        field("measurementValue", &T::measurementValue),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice),
        field("retailPrice", &T::retailPrice),
        field("wholesalePrice", &T::wholesalePrice)
    );
};

template <>
struct Fields<legacy::Supplier> {
    using T = legacy::Supplier;
    static constexpr auto name = "Supplier";
    static constexpr qint64 schemaId = -3022359166140243741LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name)
    );
};

template <>
struct Fields<legacy::ArchivedBy> {
    using T = legacy::ArchivedBy;
    static constexpr auto name = "ArchivedBy";
    static constexpr qint64 schemaId = 454633520428345105LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};

template <>
struct Fields<legacy::ProductAttribute> {
    using T = legacy::ProductAttribute;
    static constexpr auto name = "ProductAttribute";
    static constexpr qint64 schemaId = -5234703614320360831LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("attributeId", &T::attributeId),
        field("attributeName", &T::attributeName),
        field("attributeValueId", &T::attributeValueId),
        field("sequenceNumber", &T::sequenceNumber),
        field("name", &T::name)
    );
};

// Lists the same names in the same order as the table of IsarProductCategory. The differences in
// null handling and in the type of productCount come from the structs alone.
template <>
struct Fields<legacy::Category> {
    using T = legacy::Category;
    static constexpr auto name = "Category";
    static constexpr qint64 schemaId = 5751694338128944171LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("parentId", &T::parentId),
        field("allParentIds", &T::allParentIds),
        field("productCount", &T::productCount),
        field("companyId", &T::companyId),
        field("isOpen", &T::isOpen),
        field("levelNumber", &T::levelNumber),
        field("fromParent", &T::fromParent),
        field("superParentId", &T::superParentId),
        field("deletedAt", &T::deletedAt)
    );
};

template <>
struct Fields<legacy::IsarProduct> {
    using T = legacy::IsarProduct;
    static constexpr auto name = "IsarProduct";
    static constexpr qint64 schemaId = -2996814150483193120LL;
    // A member added to the struct but not listed here stays unknown to code that works through
    // Fields, and the compiler does not report it. The reverse, an entry without a member, does
    // not compile.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("parentId", &T::parentId),
        field("companyId", &T::companyId),
        field("categoryId", &T::categoryId),
        field("isVariative", &T::isVariative),
        field("name", &T::name),
        field("sku", &T::sku),
        field("mainImageUrl", &T::mainImageUrl),
        field("barcode", &T::barcode),
        field("additionalBarcodes", &T::additionalBarcodes),
        field("categories", &T::categories),
        field("customFields", &T::customFields),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("description", &T::description),
        field("measurementType", &T::measurementType),
        field("measurementValues", &T::measurementValues),
        field("measurementUnit", &T::measurementUnit),
        field("supplierId", &T::supplierId),
        field("supplierIds", &T::supplierIds),
        field("shopMeasurementValues", &T::shopMeasurementValues),
        field("shopPrices", &T::shopPrices),
        field("prices", &T::prices),
        field("productTypeId", &T::productTypeId),
        field("createdAt", &T::createdAt),
        field("updatedAt", &T::updatedAt),
        field("isMarked", &T::isMarked),
        field("brandId", &T::brandId),
        field("brandName", &T::brandName),
        field("productAttributes", &T::productAttributes),
        field("baseName", &T::baseName),
        field("stocktakingIsAdded", &T::stocktakingIsAdded),
        field("variationId", &T::variationId),
        field("isArchived", &T::isArchived),
        field("freePrice", &T::freePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice),
        field("archivedAt", &T::archivedAt),
        field("archivedBy", &T::archivedBy),
        field("deleted", &T::deleted),
        field("suppliers", &T::suppliers),
        field("productSupplierStock", &T::productSupplierStock),
        field("setProducts", &T::setProducts),
        field("isScalable", &T::isScalable),
        field("scaleCode", &T::scaleCode),
        field("scalePlu", &T::scalePlu),
        field("createdOffline", &T::createdOffline),
        field("outboundSyncState", &T::outboundSyncState),
        field("outboundOperationId", &T::outboundOperationId),
        field("outboundShopId", &T::outboundShopId),
        field("outboundRevision", &T::outboundRevision),
        field("outboundLastErrorCode", &T::outboundLastErrorCode),
        field("outboundLastErrorMessage", &T::outboundLastErrorMessage),
        field("outboundLastErrorData", &T::outboundLastErrorData),
        field("outboundProfitMargin", &T::outboundProfitMargin),
        field("outboundPluGenerated", &T::outboundPluGenerated)
    );
};

template <>
struct Fields<legacy::IsarMeasurementUnit> {
    using T = legacy::IsarMeasurementUnit;
    static constexpr auto name = "IsarMeasurementUnit";
    static constexpr qint64 schemaId = -6851408109331094858LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("shortName", &T::shortName),
        field("precision", &T::precision),
        field("isEditable", &T::isEditable),
        field("isDefault", &T::isDefault)
    );
};

template <>
struct Fields<legacy::IsarProductSku> {
    using T = legacy::IsarProductSku;
    static constexpr auto name = "IsarProductSku";
    static constexpr qint64 schemaId = 3209413088456919971LL;
    static constexpr auto fields = entries(
        field("fieldValue", &T::fieldValue),
        field("fieldValueName", &T::fieldValueName)
    );
};

// A separate specialization is needed although the property names equal those of Category, since a
// pointer to a member of one struct cannot be used on the other.
template <>
struct Fields<legacy::IsarProductCategory> {
    using T = legacy::IsarProductCategory;
    static constexpr auto name = "IsarProductCategory";
    static constexpr qint64 schemaId = 7329069641659838304LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("parentId", &T::parentId),
        field("allParentIds", &T::allParentIds),
        field("productCount", &T::productCount),
        field("companyId", &T::companyId),
        field("isOpen", &T::isOpen),
        field("levelNumber", &T::levelNumber),
        field("fromParent", &T::fromParent),
        field("superParentId", &T::superParentId),
        field("deletedAt", &T::deletedAt)
    );
};

template <>
struct Fields<legacy::IsarBrand> {
    using T = legacy::IsarBrand;
    static constexpr auto name = "IsarBrand";
    static constexpr qint64 schemaId = -6563095301643480230LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("logo", &T::logo)
    );
};

// Mixes plain texts, doubles and a plain list, so no entry here describes a member that can be
// absent.
template <>
struct Fields<legacy::IsarSupplier> {
    using T = legacy::IsarSupplier;
    static constexpr auto name = "IsarSupplier";
    static constexpr qint64 schemaId = -7209435882870428916LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("companyId", &T::companyId),
        field("name", &T::name),
        field("debtValue", &T::debtValue),
        field("totalPurchasePrice", &T::totalPurchasePrice),
        field("totalPaidPurchasePrice", &T::totalPaidPurchasePrice),
        field("totalPurchaseMeasurementValue", &T::totalPurchaseMeasurementValue),
        field("phoneNumbers", &T::phoneNumbers),
        field("balance", &T::balance)
    );
};

template <>
struct Fields<legacy::IsarProductCharacteristic> {
    using T = legacy::IsarProductCharacteristic;
    static constexpr auto name = "IsarProductCharacteristic";
    static constexpr qint64 schemaId = -6933487347448849474LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name),
        field("systemName", &T::systemName),
        field("isEditable", &T::isEditable),
        field("visibleWhenDeleted", &T::visibleWhenDeleted),
        field("isDeletable", &T::isDeletable),
        field("isDynamic", &T::isDynamic),
        field("type", &T::type),
        field("deletedAt", &T::deletedAt)
    );
};

// Only collection types get this specialization; the embedded structs above have no key of their
// own.
template <>
struct LegacyCollection<legacy::IsarProduct> {
    // The id is optional in this collection, unlike in the other six, hence the fallback. Every
    // product without an id gives the same empty text, which also equals that of a product whose
    // id is empty.
    static QString keyText(const legacy::IsarProduct& o) { return o.id.value_or(QString()); }
    static std::vector<LegacyIndex> indexes() {
        // The property names are plain strings with no compile-time link to Fields, so a property
        // renamed there has to be renamed here too. The first index covers three properties, in
        // the order companyId, sku, barcode; the other three cover one each. createdOffline, the
        // one bool among them, is marked "Value", and the texts, the text list and the state are
        // marked "Hash".
        return {{"companyId_sku_barcode", 2853092222710086363LL, false, false,
                 {{"companyId", "Hash", true}, {"sku", "Hash", true}, {"barcode", "Hash", true}}},
                {"additionalBarcodes", -7413968633332645805LL, false, false, {{"additionalBarcodes", "Hash", false}}},
                {"createdOffline", -8659934578959986901LL, false, false, {{"createdOffline", "Value", false}}},
                {"outboundSyncState", -6166434860891004919LL, false, false, {{"outboundSyncState", "Hash", true}}}};
    }
};

template <>
struct LegacyCollection<legacy::IsarMeasurementUnit> {
    static QString keyText(const legacy::IsarMeasurementUnit& o) { return o.id; }
    // The one index is on id, the same property that keyText returns.
    static std::vector<LegacyIndex> indexes() { return {{"id", -3268401673993471357LL, true, false, {{"id", "Hash", true}}}}; }
};

template <>
struct LegacyCollection<legacy::IsarProductSku> {
    // Returns fieldValue and not fieldValueName, so two entries with the same name but different
    // values have different keys.
    static QString keyText(const legacy::IsarProductSku& o) { return o.fieldValue; }
    static std::vector<LegacyIndex> indexes() {
        return {{"fieldValue", 8025652844192864455LL, true, false, {{"fieldValue", "Hash", true}}}};
    }
};

// An explicit specialization takes over nothing from the primary template, so this type has no
// indexes() at all. Code written for all collections has to allow for that; the brand, supplier
// and characteristic collections are the same.
template <>
struct LegacyCollection<legacy::IsarProductCategory> {
    static QString keyText(const legacy::IsarProductCategory& o) { return o.id; }
};

template <>
struct LegacyCollection<legacy::IsarBrand> {
    static QString keyText(const legacy::IsarBrand& o) { return o.id; }
};

template <>
struct LegacyCollection<legacy::IsarSupplier> {
    // Uses id and not externalId; the two are both plain texts, so exchanging them would compile
    // and change every key.
    static QString keyText(const legacy::IsarSupplier& o) { return o.id; }
};

template <>
struct LegacyCollection<legacy::IsarProductCharacteristic> {
    static QString keyText(const legacy::IsarProductCharacteristic& o) { return o.id; }
};

// Compiled once, in catalogue_types.cpp (see MARVO_LEGACY_TYPE_EXTERN).
#define MARVO_LEGACY_CATALOGUE_TYPES(X) \
    X(legacy::CurrencyPrice) \
    X(legacy::IsarProductPromo) \
    X(legacy::ShopPrice) \
    X(legacy::Price) \
    X(legacy::ShopMeasurementValue) \
    X(legacy::MeasurementValue) \
    X(legacy::MeasurementUnit) \
    X(legacy::CustomField) \
    X(legacy::SetProduct) \
    X(legacy::ProductSupplierStock) \
    X(legacy::Supplier) \
    X(legacy::ArchivedBy) \
    X(legacy::ProductAttribute) \
    X(legacy::Category) \
    X(legacy::IsarProduct) \
    X(legacy::IsarMeasurementUnit) \
    X(legacy::IsarProductSku) \
    X(legacy::IsarProductCategory) \
    X(legacy::IsarBrand) \
    X(legacy::IsarSupplier) \
    X(legacy::IsarProductCharacteristic)
// Stands last because the specializations have to be declared before anything instantiates the
// templates for these types. A new struct needs its line in the list above, which then serves both
// this use and the one in the source file; OutboundProductSyncState is not in it, being described
// by EnumDescription instead of Fields.
MARVO_LEGACY_CATALOGUE_TYPES(MARVO_LEGACY_TYPE_EXTERN)

}  // namespace marvo
