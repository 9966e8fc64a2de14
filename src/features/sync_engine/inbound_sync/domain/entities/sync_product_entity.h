/*
 * Holds one catalogue product and everything nested in it as plain value structs, each paired with
 * a Fields specialisation that names its members. SyncProductEntity is the root; below it hang
 * barcodes, categories, attributes, images and the stock and prices of each shop, and a shop's
 * prices nest further into currency prices and promotions. The structs carry data only, and the
 * shared operations work from the lists, so a member missing from its list stays outside
 * comparison, hash and text form. Leaves are declared before the root because an optional member
 * needs a complete type.
 */
#pragma once

// The inbound product entity family. Plain values declared once through their field lists:
// equality (numbers by value, 5 equals 5.0), hash and the text form come from the record core.

#include <QString>

#include <optional>
#include <vector>

#include "features/sync_engine/inbound_sync/domain/entities/sync_set_product_entity.h"
#include "shared/domain/record.h"

namespace marvo {

// Another barcode of the product; `deletedAt` null or 0 while it is in use.
struct SyncProductAdditionalBarcodeEntity {
    // A plain QString, so there is no absent state: a default-constructed entry holds a null
    // string, for which isEmpty() is true. Test for that before using it as a lookup key.
    QString barcode;
    // Two states mean that the barcode is in use, so has_value() alone is the wrong test: a held 0
    // would be taken as deleted. Look at the number as well: absent gives in use, 0 gives in use,
    // any other number gives deleted.
    std::optional<Num> deletedAt;
};

// Who archived the product.
struct SyncProductArchivedByEntity {
    std::optional<QString> id;
    std::optional<QString> name;
};

// One attribute value of the product.
struct SyncProductAttributesEntity {
    std::optional<QString> id;
    // The attribute and its value have separate keys of the same type, so passing attributeId
    // where attributeValueId is wanted would build without complaint.
    std::optional<QString> attributeId;
    std::optional<QString> attributeName;
    std::optional<QString> attributeValueId;
    // The number is carried and not applied: the vector keeps the order in which it was filled.
    // When sorting by it, settle where absent numbers go; std::optional's own comparison puts an
    // empty one before any number.
    std::optional<Num> sequenceNumber;
    std::optional<QString> name;
};

// A category membership with its tree data; `subRows` is carried as sent.
struct SyncProductCategoriesEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    // Parents are referred to by id and not by pointer, so the parent category has to be looked
    // up, and nothing here promises that it is among the product's own categories.
    std::optional<QString> parentId;
    // A plain vector, so a category with no parents and one whose list was not sent both show as
    // empty.
    std::vector<QString> allParentIds;
    // Raw JSON, to be checked for its kind before use. A typed child category in a std::optional
    // could not stand here, because the struct is still incomplete inside its own definition.
    JsonValue subRows;
    std::optional<Num> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<Num> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<Num> deletedAt;
};

// The prices of one shop in one currency.
struct SyncProductCurrencyPricesEntity {
    // The prices in a row only mean something together with this currency. Nothing converts
    // between rows, so do not compare or add figures from rows whose currencies differ or are
    // absent.
    std::optional<QString> currency;
    std::optional<Num> retailPrice;
    std::optional<Num> minSupplyPrice;
    std::optional<Num> maxSupplyPrice;
    std::optional<Num> supplyPrice;
    std::optional<Num> wholesalePrice;
    std::optional<Num> minPrice;
    std::optional<Num> maxPrice;
};

// One custom field value.
struct SyncProductCustomFieldEntity {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldValue;
    // The order family's custom field struct has the same members except this flag. The two are
    // separate types and do not convert into each other.
    std::optional<bool> fromParent;
};

// One image of the product (never stored locally).
struct SyncProductImageEntity {
    std::optional<QString> id;
    std::optional<QString> productDetailId;
    std::optional<Num> sequenceNumber;
    // Nothing limits the flag to one image. A search for the main image has to cope with no row
    // marked true, with several, and with rows where the flag is absent.
    std::optional<bool> isMain;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
};

// The unit of measurement; `precision` is text as sent.
struct SyncProductMeasurementUnitEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    // Has to be parsed before it can be used for rounding, and the parse can fail. Treat a failure
    // separately from a real 0.
    std::optional<QString> precision;
    std::optional<bool> isEditable;
    std::optional<bool> isDefault;
};

// Stock totals over all shops.
struct SyncProductMeasurementValuesEntity {
    // The three figures are independent and nothing here makes active and inactive add up to the
    // total. With a total of 10 and 7 active, an absent inactive figure stays absent and is not
    // filled in with 3.
    std::optional<Num> totalMeasurementValue;
    std::optional<Num> totalActiveMeasurementValue;
    std::optional<Num> totalInactiveMeasurementValue;
};

// Price totals.
struct SyncProductPricesEntity {
    // No currency is held with these totals, unlike the shop prices, which name their retail and
    // supply currencies.
    std::optional<Num> totalSupplyPrice;
    std::optional<Num> totalRetailPrice;
    std::optional<Num> totalActiveSupplyPrice;
    std::optional<Num> totalActiveRetailPrice;
    std::optional<Num> totalInactiveSupplyPrice;
    std::optional<Num> totalInactiveRetailPrice;
};

// A promotion on the product in one shop.
struct SyncProductPromoEntity {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> name;
    // The number needs discountType to be read correctly, and that is optional free text. An order
    // line calls its counterpart discountUnit, so code shared between the two cannot use one name.
    std::optional<Num> discountValue;
    std::optional<QString> discountType;
    // The promotion already hangs under the price row of one shop and still has its own list of
    // shops. Nothing here checks that the list contains that row's shopId, and an absent list is a
    // different state from an empty one.
    std::optional<std::vector<QString>> shopIds;
};

// Stock figures of one shop; the four untyped supply prices are held as received and never stored.
struct SyncProductShopMeasurementValuesEntity {
    // The quantities and sums here are Num, while the order line's stock struct holds doubles
    // under the same names. Copying from one to the other therefore needs a conversion for each
    // figure.
    std::optional<Num> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
    std::optional<Num> totalMeasurementValue;
    std::optional<Num> totalMinSupplyPrice;
    std::optional<Num> totalMaxSupplyPrice;
    std::optional<Num> totalSupplySum;
    std::optional<Num> totalActiveMeasurementValue;
    std::optional<Num> totalActiveMinSupplyPrice;
    std::optional<Num> totalActiveMaxSupplyPrice;
    std::optional<Num> totalActiveSupplySum;
    std::optional<Num> totalInactiveMeasurementValue;
    // This and the three other JsonValue prices pass through in whatever JSON kind they came, so
    // arithmetic on them needs a type check first. The neighbouring supply prices are Num and need
    // only a presence check.
    JsonValue totalInactiveMinSupplyPrice;
    JsonValue totalInactiveMaxSupplyPrice;
    std::optional<Num> totalInactiveSupplySum;
    std::optional<Num> totalSoldMeasurementValue;
    std::optional<Num> totalImportedMeasurementValue;
    std::optional<Num> totalTransferArrivedMeasurementValue;
    std::optional<Num> totalTransferedMeasurementValue;
    std::optional<Num> totalInTransferMeasurementValue;
    JsonValue totalInTransferMinSupplyPrice;
    JsonValue totalInTransferMaxSupplyPrice;
    std::optional<Num> totalInTransferSupplySum;
    std::optional<Num> totalWrittenOffMeasurementValue;
    std::optional<Num> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<Num> totalRetailSum;
    std::optional<Num> totalActiveRetailSum;
    std::optional<Num> totalInactiveRetailSum;
};

// The prices of the product in one shop.
struct SyncProductShopPriceEntity {
    std::optional<QString> shopId;
    std::optional<Num> retailPrice;
    // Retail and supply prices each have their own currency, so a margin can be taken only when
    // the two match: 100 in one currency less 80 in another is not 20.
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    std::optional<Num> minSupplyPrice;
    std::optional<Num> maxSupplyPrice;
    std::optional<Num> supplyPrice;
    std::optional<Num> wholesalePrice;
    std::optional<Num> minPrice;
    std::optional<Num> maxPrice;
    std::optional<Num> fromSupplyPrice;
    // The rows repeat price names that also stand directly in this struct. Neither set is derived
    // from the other here, so they can disagree.
    std::optional<std::vector<SyncProductCurrencyPricesEntity>> currencyPrices;
    // Carried as a value and not worked out from promos. Either can be present without the other,
    // so a promotion in the list does not prove that there is a promotional price.
    std::optional<Num> promoPrice;
    std::optional<std::vector<SyncProductPromoEntity>> promos;
};

// Stock of one supplier in one shop.
struct SyncProductSupplierStockEntity {
    // A row is described by supplier and shop together, so a search by supplierId alone may meet
    // several rows. The types do not prevent two rows for the same pair either.
    std::optional<QString> supplierId;
    std::optional<QString> shopId;
    std::optional<Num> measurementValue;
    std::optional<Num> minSupplyPrice;
    std::optional<Num> maxSupplyPrice;
    std::optional<Num> retailPrice;
    std::optional<Num> wholesalePrice;
};

// One supplier of the product.
struct SyncProductSuppliersEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
};

// The catalogue product as inbound synchronisation holds it between the server's answer and the
// product store: every field of the wire product but its supplier id list. An absent list differs
// from an empty one; `additionalBarcodes` is never absent.
struct SyncProductEntity {
    // Optional even though it is the product's key, so test it before storing or looking up by it.
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> categoryId;
    std::optional<bool> isVariative;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> mainImageUrl;
    std::optional<QString> barcode;
    // The main barcode above is not part of this list. A search by barcode has to look at both,
    // and has to skip the entries here that deletedAt takes out of use.
    std::vector<SyncProductAdditionalBarcodeEntity> additionalBarcodes;
    // Separate from categoryId above: the id can be present without the list, and nothing here
    // checks that the list contains it.
    std::optional<std::vector<SyncProductCategoriesEntity>> categories;
    std::optional<std::vector<SyncProductCustomFieldEntity>> customFields;
    // Product-wide prices stand beside those of shopPrices, and nothing here says which one
    // applies. Code that shows a price has to choose and handle either being absent.
    std::optional<Num> retailPrice;
    std::optional<Num> supplyPrice;
    std::optional<QString> description;
    std::optional<QString> measurementType;
    std::optional<SyncProductMeasurementValuesEntity> measurementValues;
    std::optional<SyncProductMeasurementUnitEntity> measurementUnit;
    // One supplier id, kept apart from the suppliers list below. Changing one does not update the
    // other.
    std::optional<QString> supplierId;
    std::optional<std::vector<SyncProductShopMeasurementValuesEntity>> shopMeasurementValues;
    std::optional<std::vector<SyncProductShopPriceEntity>> shopPrices;
    std::optional<SyncProductPricesEntity> prices;
    std::optional<QString> productTypeId;
    std::optional<QString> createdAt;
    // Text, whereas the order's updatedAt is a QDateTime. Comparing two such texts follows time
    // only if they share one fixed-width format and one offset, so parse them before picking the
    // newer.
    std::optional<QString> updatedAt;
    std::optional<bool> isMarked;
    std::optional<QString> brandId;
    std::optional<QString> brandName;
    std::optional<std::vector<SyncProductAttributesEntity>> productAttributes;
    std::optional<QString> baseName;
    std::optional<bool> stocktakingIsAdded;
    std::optional<QString> variationId;
    // isArchived, archivedAt and archivedBy are separate optionals, so a product can be marked
    // archived without a time or a person. The deleted flag below is a further state of its own
    // and is not implied by this one.
    std::optional<bool> isArchived;
    std::optional<bool> freePrice;
    std::optional<Num> minPrice;
    std::optional<Num> maxPrice;
    std::optional<QString> archivedAt;
    std::optional<SyncProductArchivedByEntity> archivedBy;
    std::optional<bool> deleted;
    std::optional<std::vector<SyncProductSuppliersEntity>> suppliers;
    std::optional<std::vector<SyncProductSupplierStockEntity>> productSupplierStock;
    // An absent list must not be taken for a set without components; only a list that is present
    // and empty says that there are none.
    std::optional<std::vector<SyncSetProductEntity>> setProducts;
    std::optional<std::vector<SyncProductImageEntity>> images;
    std::optional<bool> isScalable;
    // As integers, this and scalePlu keep no leading zeros: 00042 is held as 42 and has to be
    // padded again wherever a fixed width is printed. Neither is tied to isScalable, so they can
    // be absent when it is true.
    std::optional<qint64> scaleCode;
    std::optional<qint64> scalePlu;
};

// The specialisations stand after the structs because a member pointer such as &T::barcode needs
// the complete type. Taking the alias T first keeps the entries alike from list to list.
template <>
struct Fields<SyncProductAdditionalBarcodeEntity> {
    using T = SyncProductAdditionalBarcodeEntity;
    static constexpr auto name = "SyncProductAdditionalBarcodeEntity";
    static constexpr auto fields = entries(
        field("barcode", &T::barcode),
        field("deletedAt", &T::deletedAt)
    );
};

template <>
struct Fields<SyncProductArchivedByEntity> {
    using T = SyncProductArchivedByEntity;
    static constexpr auto name = "SyncProductArchivedByEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};

template <>
struct Fields<SyncProductAttributesEntity> {
    using T = SyncProductAttributesEntity;
    static constexpr auto name = "SyncProductAttributesEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("attributeId", &T::attributeId),
        field("attributeName", &T::attributeName),
        field("attributeValueId", &T::attributeValueId),
        field("sequenceNumber", &T::sequenceNumber),
        field("name", &T::name)
    );
};

template <>
struct Fields<SyncProductCategoriesEntity> {
    using T = SyncProductCategoriesEntity;
    static constexpr auto name = "SyncProductCategoriesEntity";
    // allParentIds and subRows are listed like the simple members, so two categories that differ
    // only in their tree data do not compare equal.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("parentId", &T::parentId),
        field("allParentIds", &T::allParentIds),
        field("subRows", &T::subRows),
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
struct Fields<SyncProductCurrencyPricesEntity> {
    using T = SyncProductCurrencyPricesEntity;
    static constexpr auto name = "SyncProductCurrencyPricesEntity";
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
struct Fields<SyncProductCustomFieldEntity> {
    using T = SyncProductCustomFieldEntity;
    static constexpr auto name = "SyncProductCustomFieldEntity";
    // fromParent is an entry of its own, so the same value inherited and set directly gives two
    // unequal records.
    static constexpr auto fields = entries(
        field("customFieldName", &T::customFieldName),
        field("customFieldSystemName", &T::customFieldSystemName),
        field("customFieldId", &T::customFieldId),
        field("customFieldValue", &T::customFieldValue),
        field("fromParent", &T::fromParent)
    );
};

template <>
struct Fields<SyncProductImageEntity> {
    using T = SyncProductImageEntity;
    static constexpr auto name = "SyncProductImageEntity";
    // Images are listed although they are not stored locally. Two products that differ only in an
    // image are therefore unequal, which matters to code that compares a received product with one
    // rebuilt from the store.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("productDetailId", &T::productDetailId),
        field("sequenceNumber", &T::sequenceNumber),
        field("isMain", &T::isMain),
        field("image", &T::image),
        field("imageUrl", &T::imageUrl)
    );
};

template <>
struct Fields<SyncProductMeasurementUnitEntity> {
    using T = SyncProductMeasurementUnitEntity;
    static constexpr auto name = "SyncProductMeasurementUnitEntity";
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
struct Fields<SyncProductMeasurementValuesEntity> {
    using T = SyncProductMeasurementValuesEntity;
    static constexpr auto name = "SyncProductMeasurementValuesEntity";
    static constexpr auto fields = entries(
        field("totalMeasurementValue", &T::totalMeasurementValue),
        field("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        field("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue)
    );
};

template <>
struct Fields<SyncProductPricesEntity> {
    using T = SyncProductPricesEntity;
    static constexpr auto name = "SyncProductPricesEntity";
    // The six names combine supply or retail with total, active or inactive, and all the members
    // share one type. A crossed text and pointer would build and quietly exchange two totals.
    static constexpr auto fields = entries(
        field("totalSupplyPrice", &T::totalSupplyPrice),
        field("totalRetailPrice", &T::totalRetailPrice),
        field("totalActiveSupplyPrice", &T::totalActiveSupplyPrice),
        field("totalActiveRetailPrice", &T::totalActiveRetailPrice),
        field("totalInactiveSupplyPrice", &T::totalInactiveSupplyPrice),
        field("totalInactiveRetailPrice", &T::totalInactiveRetailPrice)
    );
};

template <>
struct Fields<SyncProductPromoEntity> {
    using T = SyncProductPromoEntity;
    static constexpr auto name = "SyncProductPromoEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("name", &T::name),
        field("discountValue", &T::discountValue),
        field("discountType", &T::discountType),
        field("shopIds", &T::shopIds)
    );
};

template <>
struct Fields<SyncProductShopMeasurementValuesEntity> {
    using T = SyncProductShopMeasurementValuesEntity;
    static constexpr auto name = "SyncProductShopMeasurementValuesEntity";
    // The four JsonValue members are listed among the Num ones without any marker, so they count
    // in comparison and hash in the form in which they were received.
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
        field("totalInactiveMinSupplyPrice", &T::totalInactiveMinSupplyPrice),
        field("totalInactiveMaxSupplyPrice", &T::totalInactiveMaxSupplyPrice),
        field("totalInactiveSupplySum", &T::totalInactiveSupplySum),
        field("totalSoldMeasurementValue", &T::totalSoldMeasurementValue),
        field("totalImportedMeasurementValue", &T::totalImportedMeasurementValue),
        field("totalTransferArrivedMeasurementValue", &T::totalTransferArrivedMeasurementValue),
        field("totalTransferedMeasurementValue", &T::totalTransferedMeasurementValue),
        field("totalInTransferMeasurementValue", &T::totalInTransferMeasurementValue),
        field("totalInTransferMinSupplyPrice", &T::totalInTransferMinSupplyPrice),
        field("totalInTransferMaxSupplyPrice", &T::totalInTransferMaxSupplyPrice),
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
struct Fields<SyncProductShopPriceEntity> {
    using T = SyncProductShopPriceEntity;
    static constexpr auto name = "SyncProductShopPriceEntity";
    // currencyPrices and promos lead to record types whose lists stand above, so a change deep in
    // one promotion makes the whole price row, and the product holding it, unequal to its former
    // value.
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
struct Fields<SyncProductSupplierStockEntity> {
    using T = SyncProductSupplierStockEntity;
    static constexpr auto name = "SyncProductSupplierStockEntity";
    // supplierId and shopId are plain entries with no mark as a key. Equality looks at the figures
    // too, so use the two ids and not == to find the row of a pair.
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
struct Fields<SyncProductSuppliersEntity> {
    using T = SyncProductSuppliersEntity;
    static constexpr auto name = "SyncProductSuppliersEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name)
    );
};

template <>
struct Fields<SyncProductEntity> {
    using T = SyncProductEntity;
    // The text is separate from the type name in the code, so a renamed struct keeps its old name
    // here until this line is changed as well.
    static constexpr auto name = "SyncProductEntity";
    // Adding a product member takes two edits, the struct and this list. Without the second, two
    // products that differ only in that member compare equal, and code that looks for changes by
    // comparison would pass over the update.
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
        field("images", &T::images),
        field("isScalable", &T::isScalable),
        field("scaleCode", &T::scaleCode),
        field("scalePlu", &T::scalePlu)
    );
};

}  // namespace marvo
