/*
 * Describes how a product's repeated details are spread over rows of separate SQLite tables keyed
 * by the product. Each table comes as a trio: a plain row struct, a Fields list giving its members
 * camelCase names, and a TableOf list tying them to SQL columns and marking the key. A product row
 * has to be written before its children, and replacing it means writing the children again
 * afterwards. Apart from the link to the owning product, no table here references another, so rows
 * that belong together across two of them are kept in step by the writer.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/product_table.h"

// The thirteen per-product child tables. Each row's first column names the owning product and
// cascades from it, so replacing or deleting a products row takes its child rows with it. Several
// primary keys hold nullable columns; SQLite lets rows that differ only by NULLs stand side by side.

namespace marvo {

// One barcode of a product. A product with three barcodes has three rows, and the order of the
// barcodes is not stored.
struct ProductBarcodeTableData {
    QString productId;
    QString barcode;
    // An ordinary column that the database does not derive: whoever writes barcode has to write
    // its lowercase form too, or a search on this column misses the row.
    QString barcodeLower;
};
template <>
struct Fields<ProductBarcodeTableData> {
    using T = ProductBarcodeTableData;
    static constexpr auto name = "ProductBarcodeTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("barcode", &T::barcode),
        field("barcodeLower", &T::barcodeLower)
    );
};
template <>
struct TableOf<ProductBarcodeTableData> {
    using R = ProductBarcodeTableData;
    static constexpr const char* name = "product_barcodes";
    // The key includes the product, so two products may carry the same barcode and a lookup by
    // barcode can return several. Neither key column is optional, so a repeated pair is always
    // caught. The cascade works only while SQLite's foreign key enforcement is on for the
    // connection.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("barcode", &R::barcode, PrimaryKey),
        col("barcode_lower", &R::barcodeLower)
    );
};

// The stock figures of one product in one shop. They are stored as received columns of numbers,
// and no column is computed from another: changing the active total, for example, leaves the
// overall total as it was.
struct ProductShopStockTableData {
    QString productId;
    std::optional<QString> shopId;
    // For this and the other optional figures, null means no value is stored, while 0.0 is a real
    // zero. Arithmetic in SQL with a null operand gives null, although SUM skips nulls.
    std::optional<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalMinSupplyPrice;
    std::optional<double> totalMaxSupplyPrice;
    std::optional<double> totalSupplySum;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalActiveMinSupplyPrice;
    std::optional<double> totalActiveMaxSupplyPrice;
    std::optional<double> totalActiveSupplySum;
    // The inactive group has a quantity, a supply sum and a retail sum but no lowest and highest
    // supply price, unlike the overall and active groups.
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    // Keep this spelling in step with the text in both lists: the column name is what SQL
    // statements use, so changing it there changes the schema.
    std::optional<double> totalTransferedMeasurementValue;
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    // A stored flag, not a comparison made on reading: it does not change by itself when the
    // quantity or smallLeftMeasurementValue is updated.
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
};
template <>
struct Fields<ProductShopStockTableData> {
    using T = ProductShopStockTableData;
    static constexpr auto name = "ProductShopStockTableData";
    // Name and member are paired by hand. Most members share one type, so pairing the name of a
    // minimum with the member of a maximum still compiles and silently swaps the two values.
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("shopId", &T::shopId),
        field("smallLeftMeasurementValue", &T::smallLeftMeasurementValue),
        field("hasTrigger", &T::hasTrigger),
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
struct TableOf<ProductShopStockTableData> {
    using R = ProductShopStockTableData;
    static constexpr const char* name = "product_shop_stocks";
    // shop_id is a nullable key column. Writing shop S1 twice for a product with INSERT OR REPLACE
    // leaves one row, but writing a null shop twice leaves two, because the nulls do not conflict.
    // Delete the old rows first when the shop can be null.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("small_left_measurement_value", &R::smallLeftMeasurementValue),
        col("has_trigger", &R::hasTrigger),
        col("total_measurement_value", &R::totalMeasurementValue),
        col("total_min_supply_price", &R::totalMinSupplyPrice),
        col("total_max_supply_price", &R::totalMaxSupplyPrice),
        col("total_supply_sum", &R::totalSupplySum),
        col("total_active_measurement_value", &R::totalActiveMeasurementValue),
        col("total_active_min_supply_price", &R::totalActiveMinSupplyPrice),
        col("total_active_max_supply_price", &R::totalActiveMaxSupplyPrice),
        col("total_active_supply_sum", &R::totalActiveSupplySum),
        col("total_inactive_measurement_value", &R::totalInactiveMeasurementValue),
        col("total_inactive_supply_sum", &R::totalInactiveSupplySum),
        col("total_sold_measurement_value", &R::totalSoldMeasurementValue),
        col("total_imported_measurement_value", &R::totalImportedMeasurementValue),
        col("total_transfer_arrived_measurement_value", &R::totalTransferArrivedMeasurementValue),
        col("total_transfered_measurement_value", &R::totalTransferedMeasurementValue),
        col("total_in_transfer_measurement_value", &R::totalInTransferMeasurementValue),
        col("total_in_transfer_supply_sum", &R::totalInTransferSupplySum),
        col("total_written_off_measurement_value", &R::totalWrittenOffMeasurementValue),
        col("import_started_measurement_value", &R::importStartedMeasurementValue),
        col("is_small_left", &R::isSmallLeft),
        col("total_retail_sum", &R::totalRetailSum),
        col("total_active_retail_sum", &R::totalActiveRetailSum),
        col("total_inactive_retail_sum", &R::totalInactiveRetailSum)
    );
};

// The prices of one product in one shop, with a single retail currency and a single supply
// currency per row. Prices held per currency go to product_currency_prices.
struct ProductShopPriceTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    // Retail and supply currencies are separate because they can differ within one row, so a
    // margin taken as retail minus supply is meaningful only after checking that they match.
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    // Null when no promotional price is stored. Reading it as 0 would turn a missing promotion
    // into a free product.
    std::optional<double> promoPrice;
};
template <>
struct Fields<ProductShopPriceTableData> {
    using T = ProductShopPriceTableData;
    static constexpr auto name = "ProductShopPriceTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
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
        field("promoPrice", &T::promoPrice)
    );
};
template <>
struct TableOf<ProductShopPriceTableData> {
    using R = ProductShopPriceTableData;
    static constexpr const char* name = "product_shop_prices";
    // Currency is not in the key, so a product has one row per named shop: writing a price in
    // another currency for the same shop conflicts with the present row.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("retail_price", &R::retailPrice),
        col("retail_currency", &R::retailCurrency),
        col("supply_currency", &R::supplyCurrency),
        col("min_supply_price", &R::minSupplyPrice),
        col("max_supply_price", &R::maxSupplyPrice),
        col("supply_price", &R::supplyPrice),
        col("wholesale_price", &R::wholesalePrice),
        col("min_price", &R::minPrice),
        col("max_price", &R::maxPrice),
        col("from_supply_price", &R::fromSupplyPrice),
        col("promo_price", &R::promoPrice)
    );
};

// The prices of one product in one shop and one currency. Prices in EUR and USD for product P1 in
// shop S1 are two rows here.
struct ProductCurrencyPriceTableData {
    QString productId;
    std::optional<QString> shopId;
    // Applies to all the amounts in the row, so unlike the shop price row there is no separate
    // supply currency.
    std::optional<QString> currency;
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
};
template <>
struct Fields<ProductCurrencyPriceTableData> {
    using T = ProductCurrencyPriceTableData;
    static constexpr auto name = "ProductCurrencyPriceTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("shopId", &T::shopId),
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
struct TableOf<ProductCurrencyPriceTableData> {
    using R = ProductCurrencyPriceTableData;
    static constexpr const char* name = "product_currency_prices";
    // A product has one row for each shop and currency. A null in either of those columns takes
    // the row out of the uniqueness check, so a repeated write adds a duplicate that a join would
    // return twice.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("currency", &R::currency, PrimaryKey),
        col("retail_price", &R::retailPrice),
        col("min_supply_price", &R::minSupplyPrice),
        col("max_supply_price", &R::maxSupplyPrice),
        col("supply_price", &R::supplyPrice),
        col("wholesale_price", &R::wholesalePrice),
        col("min_price", &R::minPrice),
        col("max_price", &R::maxPrice)
    );
};

// One promotion of a product in one shop, with the promotion's name and discount copied into the
// row, so it can be read without a join. The copies do not follow later changes to the promotion.
struct ProductPromoTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    // Outside the key, so it may be null or repeat without a conflict; promo_id is what tells the
    // rows of a product and shop apart.
    std::optional<QString> externalId;
    std::optional<QString> name;
    // The number has to be read together with discount_type, which can be null on its own: the
    // schema does not require both or neither.
    std::optional<double> discountValue;
    std::optional<QString> discountType;
};
template <>
struct Fields<ProductPromoTableData> {
    using T = ProductPromoTableData;
    static constexpr auto name = "ProductPromoTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("shopId", &T::shopId),
        field("promoId", &T::promoId),
        field("externalId", &T::externalId),
        field("name", &T::name),
        field("discountValue", &T::discountValue),
        field("discountType", &T::discountType)
    );
};
template <>
struct TableOf<ProductPromoTableData> {
    using R = ProductPromoTableData;
    static constexpr const char* name = "product_promos";
    // The shop is in the key, so promotion M1 running in shops S1 and S2 takes two rows for the
    // same product, each with its own discount.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("promo_id", &R::promoId, PrimaryKey),
        col("external_id", &R::externalId),
        col("name", &R::name),
        col("discount_value", &R::discountValue),
        col("discount_type", &R::discountType)
    );
};

// One shop listed by a promotion of a product. The first three members repeat the key of the
// product_promos row, and promoShopId is the listed shop, which need not equal shopId.
struct ProductPromoShopTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    // The only member besides the owner that is not optional: a row without it would list nothing.
    QString promoShopId;
};
template <>
struct Fields<ProductPromoShopTableData> {
    using T = ProductPromoShopTableData;
    static constexpr auto name = "ProductPromoShopTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("shopId", &T::shopId),
        field("promoId", &T::promoId),
        field("promoShopId", &T::promoShopId)
    );
};
template <>
struct TableOf<ProductPromoShopTableData> {
    using R = ProductPromoShopTableData;
    static constexpr const char* name = "product_promo_shops";
    // All four columns form the key, so the row is pure membership with nothing to update. There
    // is no foreign key to product_promos: deleting one promotion leaves its rows here, and they
    // go by cascade only with the product. Code that removes a single promotion has to delete from
    // both tables.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("promo_id", &R::promoId, PrimaryKey),
        col("promo_shop_id", &R::promoShopId, PrimaryKey)
    );
};

// One category of a product, with the category's own details copied beside the link. A category
// shared by fifty products is therefore copied fifty times, and renaming it means updating all of
// those rows.
struct ProductCategoryLinkTableData {
    QString productId;
    std::optional<QString> categoryId;
    std::optional<QString> name;
    // Holds a single parent. The list of parent ids that goes with the category is kept as rows of
    // product_category_parent_ids.
    std::optional<QString> parentId;
    // A stored copy, not a count of the rows in this table, so adding or deleting links does not
    // change it.
    std::optional<qint64> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    // An integer and nullable. A row with a value is still present in the table, so a query that
    // should skip such rows has to test the column itself.
    std::optional<qint64> deletedAt;
};
template <>
struct Fields<ProductCategoryLinkTableData> {
    using T = ProductCategoryLinkTableData;
    static constexpr auto name = "ProductCategoryLinkTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("categoryId", &T::categoryId),
        field("name", &T::name),
        field("parentId", &T::parentId),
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
struct TableOf<ProductCategoryLinkTableData> {
    using R = ProductCategoryLinkTableData;
    static constexpr const char* name = "product_category_link";
    // A product can have several categories but each named one only once. category_id has no
    // foreign key, so a link can stand before the category is stored locally. Details such as
    // parent_id may change without touching the key.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("category_id", &R::categoryId, PrimaryKey),
        col("name", &R::name),
        col("parent_id", &R::parentId),
        col("product_count", &R::productCount),
        col("company_id", &R::companyId),
        col("is_open", &R::isOpen),
        col("level_number", &R::levelNumber),
        col("from_parent", &R::fromParent),
        col("super_parent_id", &R::superParentId),
        col("deleted_at", &R::deletedAt)
    );
};

// One parent id of one of a product's categories. A category with three parent ids takes three
// rows, and no column records their position, so a reader cannot rely on the order in which they
// come back.
struct ProductCategoryParentIdTableData {
    QString productId;
    std::optional<QString> categoryId;
    QString parentId;
};
template <>
struct Fields<ProductCategoryParentIdTableData> {
    using T = ProductCategoryParentIdTableData;
    static constexpr auto name = "ProductCategoryParentIdTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("categoryId", &T::categoryId),
        field("parentId", &T::parentId)
    );
};
template <>
struct TableOf<ProductCategoryParentIdTableData> {
    using R = ProductCategoryParentIdTableData;
    static constexpr const char* name = "product_category_parent_ids";
    // The whole row is the key: the same parent cannot be listed twice under a named category, yet
    // two categories of a product can share one. The link row is not referenced, so dropping a
    // category from a product means deleting here as well.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("category_id", &R::categoryId, PrimaryKey),
        col("parent_id", &R::parentId, PrimaryKey)
    );
};

// One supplier of a product, with the supplier's name copied into the row. Quantities and prices
// per supplier are held in product_supplier_stocks.
struct ProductSupplierTableData {
    QString productId;
    QString supplierId;
    std::optional<QString> companyId;
    std::optional<QString> name;
};
template <>
struct Fields<ProductSupplierTableData> {
    using T = ProductSupplierTableData;
    static constexpr auto name = "ProductSupplierTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("supplierId", &T::supplierId),
        field("companyId", &T::companyId),
        field("name", &T::name)
    );
};
template <>
struct TableOf<ProductSupplierTableData> {
    using R = ProductSupplierTableData;
    static constexpr const char* name = "product_suppliers";
    // Both key columns are non-optional, so repeated pairs always conflict, and a replace updates
    // the row without leaving duplicates. The supplier itself is not referenced and need not be
    // stored.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("supplier_id", &R::supplierId, PrimaryKey),
        col("company_id", &R::companyId),
        col("name", &R::name)
    );
};

// One custom field of a product. The field's names are copied beside the value, so a product can
// be shown without looking up the field definition.
struct ProductCustomFieldTableData {
    QString productId;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    // Text whatever the field holds, so comparing and sorting in SQL go by characters: 10 sorts
    // before 9. Code that needs a number has to convert the value first.
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
};
template <>
struct Fields<ProductCustomFieldTableData> {
    using T = ProductCustomFieldTableData;
    static constexpr auto name = "ProductCustomFieldTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("customFieldId", &T::customFieldId),
        field("customFieldName", &T::customFieldName),
        field("customFieldSystemName", &T::customFieldSystemName),
        field("customFieldValue", &T::customFieldValue),
        field("fromParent", &T::fromParent)
    );
};
template <>
struct TableOf<ProductCustomFieldTableData> {
    using R = ProductCustomFieldTableData;
    static constexpr const char* name = "product_custom_fields";
    // The id identifies the field, not its name, so two fields of a product may have the same
    // name. Rows without an id are not checked against each other and have to be cleared before
    // they are written again.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("custom_field_id", &R::customFieldId, PrimaryKey),
        col("custom_field_name", &R::customFieldName),
        col("custom_field_system_name", &R::customFieldSystemName),
        col("custom_field_value", &R::customFieldValue),
        col("from_parent", &R::fromParent)
    );
};

// The owner is kit_id here; product_id names the component, which need not be stored.
struct ProductSetProductTableData {
    // The counterpart of productId in the other row structs. Code that handles the child tables
    // alike has to use this member for the owner, since productId here is a different product.
    QString kitId;
    std::optional<QString> productId;
    // The amount of the component in the kit. It is nullable, so a missing amount has to be told
    // apart from 0 before it is multiplied by the number of kits sold.
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
};
template <>
struct Fields<ProductSetProductTableData> {
    using T = ProductSetProductTableData;
    static constexpr auto name = "ProductSetProductTableData";
    static constexpr auto fields = entries(
        field("kitId", &T::kitId),
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("imageUrl", &T::imageUrl)
    );
};
template <>
struct TableOf<ProductSetProductTableData> {
    using R = ProductSetProductTableData;
    static constexpr const char* name = "product_set_products";
    // Only kit_id cascades. Deleting kit K1 removes its component rows, while deleting component
    // P2 leaves the row that names it, so a reader has to expect a product_id that finds no
    // product. A component appears once per kit: two pieces of P2 are one row with
    // measurement_value 2, not two rows.
    static constexpr auto columns = entries(
        col("kit_id", &R::kitId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("product_id", &R::productId, PrimaryKey),
        col("measurement_value", &R::measurementValue),
        col("image_url", &R::imageUrl)
    );
};

// One attribute value of a product, identified by productAttributeId. The attribute and its value
// have ids of their own, which are plain data here.
struct ProductAttributeTableData {
    QString productId;
    std::optional<QString> productAttributeId;
    std::optional<QString> attributeId;
    // Separate from name at the end of the struct. Both are optional strings, so the compiler does
    // not notice if they are mixed up.
    std::optional<QString> attributeName;
    std::optional<QString> attributeValueId;
    // Nullable and not unique. SQLite puts nulls first in ascending order, and rows with equal
    // numbers need a further sort column for a stable order.
    std::optional<qint64> sequenceNumber;
    std::optional<QString> name;
};
template <>
struct Fields<ProductAttributeTableData> {
    using T = ProductAttributeTableData;
    static constexpr auto name = "ProductAttributeTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("productAttributeId", &T::productAttributeId),
        field("attributeId", &T::attributeId),
        field("attributeName", &T::attributeName),
        field("attributeValueId", &T::attributeValueId),
        field("sequenceNumber", &T::sequenceNumber),
        field("name", &T::name)
    );
};
template <>
struct TableOf<ProductAttributeTableData> {
    using R = ProductAttributeTableData;
    static constexpr const char* name = "product_attributes";
    // attribute_id is outside the key, so the same attribute can appear twice on a product under
    // two product_attribute_id values. Code that expects one value per attribute has to enforce
    // that itself.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("product_attribute_id", &R::productAttributeId, PrimaryKey),
        col("attribute_id", &R::attributeId),
        col("attribute_name", &R::attributeName),
        col("attribute_value_id", &R::attributeValueId),
        col("sequence_number", &R::sequenceNumber),
        col("name", &R::name)
    );
};

// The stock and prices of one product from one supplier in one shop. Two suppliers in two shops
// can make up to four rows, so a total per shop has to sum over the suppliers.
struct ProductSupplierStockTableData {
    QString productId;
    // Optional here although product_suppliers requires it, so a stock row can exist without a
    // named supplier; an inner join on the supplier drops such rows.
    std::optional<QString> supplierId;
    std::optional<QString> shopId;
    std::optional<double> measurementValue;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
};
template <>
struct Fields<ProductSupplierStockTableData> {
    using T = ProductSupplierStockTableData;
    static constexpr auto name = "ProductSupplierStockTableData";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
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
struct TableOf<ProductSupplierStockTableData> {
    using R = ProductSupplierStockTableData;
    static constexpr const char* name = "product_supplier_stocks";
    // A null supplier or a null shop is enough to switch off the uniqueness check for the row.
    // Writing the row for product P1, supplier null and shop S1 twice gives two rows, and a sum
    // over them counts the stock twice. Replacing a product's stock therefore means deleting its
    // rows first and then inserting the new set.
    static constexpr auto columns = entries(
        col("product_id", &R::productId, PrimaryKey).references<ProductTableData>(OnDelete::cascade),
        col("supplier_id", &R::supplierId, PrimaryKey),
        col("shop_id", &R::shopId, PrimaryKey),
        col("measurement_value", &R::measurementValue),
        col("min_supply_price", &R::minSupplyPrice),
        col("max_supply_price", &R::maxSupplyPrice),
        col("retail_price", &R::retailPrice),
        col("wholesale_price", &R::wholesalePrice)
    );
};


}  // namespace marvo
