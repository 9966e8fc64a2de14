/*
 * Maps the catalogue's lookup tables and the company's product settings, each as a row struct, its
 * field names and its columns. Cascading foreign keys tie settings to their company, quick
 * discounts to the settings, parent-id rows to their category and phone numbers to their supplier.
 * Categories, brands, suppliers, characteristics and units carry the company id as a plain value,
 * so the database does not remove them with the company. A parent's struct comes before its
 * children because a reference names the parent's row type.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/company_table.h"

// The catalogue's reference tables (categories, brands, suppliers, characteristics, units) and the
// company's product settings with its quick discounts.

namespace marvo {

// One row per company, since the company id is the whole key: a second save for the same company
// has to update the row, not add one.
struct ProductSettingsTableData {
    QString companyId;
    // Stored apart from the limit, so a limit of 0 with the flag off and a limit of 0 with the
    // flag on remain different settings.
    bool discountLimitEnabled = false;
    double productDiscountLimit = 0;
    bool freePriceLimit = false;
    bool noDiscountBelowCost = false;
};
template <>
struct Fields<ProductSettingsTableData> {
    using T = ProductSettingsTableData;
    static constexpr auto name = "ProductSettingsTableData";
    // `toJson` takes its keys from these names and its order from `columns`, so a name changed
    // here changes the JSON and not the database. A fresh row for company "c1" gives
    // {"companyId":"c1","discountLimitEnabled":false,"productDiscountLimit":0.0,"freePriceLimit":false,"noDiscountBelowCost":false}.
    static constexpr auto fields = entries(
        field("companyId", &T::companyId),
        field("discountLimitEnabled", &T::discountLimitEnabled),
        field("productDiscountLimit", &T::productDiscountLimit),
        field("freePriceLimit", &T::freePriceLimit),
        field("noDiscountBelowCost", &T::noDiscountBelowCost)
    );
};
template <>
struct TableOf<ProductSettingsTableData> {
    using R = ProductSettingsTableData;
    static constexpr const char* name = "product_settings";
    // No column defaults are declared here, so the false and 0 values come from the struct's
    // initialisers and not from the database. The cascade works only on a connection with foreign
    // key enforcement switched on, which SQLite controls per connection.
    static constexpr auto columns = entries(
        col("company_id", &R::companyId, PrimaryKey).references<CompanyTableData>(OnDelete::cascade),
        col("discount_limit_enabled", &R::discountLimitEnabled),
        col("product_discount_limit", &R::productDiscountLimit),
        col("free_price_limit", &R::freePriceLimit),
        col("no_discount_below_cost", &R::noDiscountBelowCost)
    );
};

// A quick discount hangs on the settings row, not directly on the company. With enforcement on,
// the settings have to be stored first, and deleting the company removes the settings and, through
// them, the discounts.
struct ProductSettingDiscountTableData {
    QString id;
    QString companyId;
    double value = 0;
    // Nothing makes this unique within a company, so a query that sorts by it needs a second sort
    // column to keep ties in a fixed order.
    qint64 sequence = 0;
};
template <>
struct Fields<ProductSettingDiscountTableData> {
    using T = ProductSettingDiscountTableData;
    static constexpr auto name = "ProductSettingDiscountTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("value", &T::value),
        field("sequence", &T::sequence)
    );
};
template <>
struct TableOf<ProductSettingDiscountTableData> {
    using R = ProductSettingDiscountTableData;
    static constexpr const char* name = "product_setting_discounts";
    // The key is declared in column order (id, company_id); uniqueness is the same either way.
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("company_id", &R::companyId, PrimaryKey).references<ProductSettingsTableData>(OnDelete::cascade),
        col("value", &R::value),
        col("sequence", &R::sequence)
    );
};

// The parent is linked by value, without a reference, so a child can be stored before its parent
// and can outlive it. Code that walks up the tree must cope with a parent id that finds no row.
struct CatalogCategoryTableData {
    QString id;
    QString name;
    std::optional<QString> parentId;
    // A double despite being a count, so fractions survive storage; a cast to an integer would
    // drop them, turning 12.5 into 12.
    std::optional<double> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    // Nothing in this mapping filters on the value, so a query that wants to leave out marked rows
    // has to test for null itself.
    std::optional<qint64> deletedAt;
};
template <>
struct Fields<CatalogCategoryTableData> {
    using T = CatalogCategoryTableData;
    static constexpr auto name = "CatalogCategoryTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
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
struct TableOf<CatalogCategoryTableData> {
    using R = CatalogCategoryTableData;
    static constexpr const char* name = "catalog_categories";
    // The id alone is the key, so two companies cannot hold rows with the same category id;
    // `company_id` is an ordinary, nullable value.
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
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

// One row per pair, so a category can have several parent ids: "c3" with "c1" and "c2" takes two
// rows. The pair is the key, so repeating either of them is a conflict.
struct CatalogCategoryParentIdTableData {
    QString categoryId;
    QString parentId;
};
template <>
struct Fields<CatalogCategoryParentIdTableData> {
    using T = CatalogCategoryParentIdTableData;
    static constexpr auto name = "CatalogCategoryParentIdTableData";
    static constexpr auto fields = entries(
        field("categoryId", &T::categoryId),
        field("parentId", &T::parentId)
    );
};
template <>
struct TableOf<CatalogCategoryParentIdTableData> {
    using R = CatalogCategoryParentIdTableData;
    static constexpr const char* name = "catalog_category_parent_ids";
    // Only `category_id` is a reference. Deleting a category removes the rows where it is the
    // child, while rows that name it as `parent_id` stay behind.
    static constexpr auto columns = entries(
        col("category_id", &R::categoryId, PrimaryKey).references<CatalogCategoryTableData>(OnDelete::cascade),
        col("parent_id", &R::parentId, PrimaryKey)
    );
};

struct BrandTableData {
    QString id;
    QString name;
    QString companyId;
    std::optional<QString> logo;
};
template <>
struct Fields<BrandTableData> {
    using T = BrandTableData;
    static constexpr auto name = "BrandTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("logo", &T::logo)
    );
};
template <>
struct TableOf<BrandTableData> {
    using R = BrandTableData;
    static constexpr const char* name = "brands";
    // With no reference on `company_id`, a brand can be stored before its company and stays when
    // the company is deleted.
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("name", &R::name),
        col("company_id", &R::companyId),
        col("logo", &R::logo)
    );
};

// The totals are stored figures: the mapping neither derives one from another nor checks that they
// agree. Whoever changes one must also write those that depend on it.
struct SupplierTableData {
    QString id;
    // A second identifier beside the key. No uniqueness is declared for it, so a lookup by it has
    // to allow for several rows.
    QString externalId;
    QString companyId;
    QString name;
    // The figures are binary floating-point numbers, so sums can carry rounding errors (0.1 + 0.2
    // is not exactly 0.3); compare them with a tolerance.
    double debtValue = 0;
    double totalPurchasePrice = 0;
    double totalPaidPurchasePrice = 0;
    double totalPurchaseMeasurementValue = 0;
    double balance = 0;
};
template <>
struct Fields<SupplierTableData> {
    using T = SupplierTableData;
    static constexpr auto name = "SupplierTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("companyId", &T::companyId),
        field("name", &T::name),
        field("debtValue", &T::debtValue),
        field("totalPurchasePrice", &T::totalPurchasePrice),
        field("totalPaidPurchasePrice", &T::totalPaidPurchasePrice),
        field("totalPurchaseMeasurementValue", &T::totalPurchaseMeasurementValue),
        field("balance", &T::balance)
    );
};
template <>
struct TableOf<SupplierTableData> {
    using R = SupplierTableData;
    static constexpr const char* name = "suppliers";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("external_id", &R::externalId),
        col("company_id", &R::companyId),
        col("name", &R::name),
        col("debt_value", &R::debtValue),
        col("total_purchase_price", &R::totalPurchasePrice),
        col("total_paid_purchase_price", &R::totalPaidPurchasePrice),
        col("total_purchase_measurement_value", &R::totalPurchaseMeasurementValue),
        col("balance", &R::balance)
    );
};

// Numbers have rows of their own here, not a JSON column as in `applications`, so a single one can
// be searched for or removed. The pair is the key: a supplier cannot hold the same text twice, but
// two suppliers can share a number. Texts written differently, such as "101" and "1 01", count as
// two numbers.
struct SupplierPhoneNumberTableData {
    QString supplierId;
    QString phoneNumber;
};
template <>
struct Fields<SupplierPhoneNumberTableData> {
    using T = SupplierPhoneNumberTableData;
    static constexpr auto name = "SupplierPhoneNumberTableData";
    static constexpr auto fields = entries(
        field("supplierId", &T::supplierId),
        field("phoneNumber", &T::phoneNumber)
    );
};
template <>
struct TableOf<SupplierPhoneNumberTableData> {
    using R = SupplierPhoneNumberTableData;
    static constexpr const char* name = "supplier_phone_numbers";
    // With enforcement on, the supplier has to be stored before its numbers. In SQLite, INSERT OR
    // REPLACE on an existing supplier deletes the old row first, which sets off this cascade and
    // drops the numbers; an update in place keeps them.
    static constexpr auto columns = entries(
        col("supplier_id", &R::supplierId, PrimaryKey).references<SupplierTableData>(OnDelete::cascade),
        col("phone_number", &R::phoneNumber, PrimaryKey)
    );
};

struct ProductCharacteristicTableData {
    QString id;
    QString companyId;
    QString name;
    QString systemName;
    // The four flags are stored independently and the table rules out no combination, so code
    // should not infer one from another.
    bool isEditable = false;
    bool visibleWhenDeleted = false;
    bool isDeletable = false;
    bool isDynamic = false;
    // Free text with no constraint in this mapping, and empty in a fresh struct, so code that
    // branches on it needs a path for values it does not know.
    QString type;
    // Null and 0 are different here: null means no value was stored, while 0 is a value, so test
    // the optional and not the number.
    std::optional<qint64> deletedAt;
};
template <>
struct Fields<ProductCharacteristicTableData> {
    using T = ProductCharacteristicTableData;
    static constexpr auto name = "ProductCharacteristicTableData";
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
template <>
struct TableOf<ProductCharacteristicTableData> {
    using R = ProductCharacteristicTableData;
    static constexpr const char* name = "product_characteristics";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("company_id", &R::companyId),
        col("name", &R::name),
        col("system_name", &R::systemName),
        col("is_editable", &R::isEditable),
        col("visible_when_deleted", &R::visibleWhenDeleted),
        col("is_deletable", &R::isDeletable),
        col("is_dynamic", &R::isDynamic),
        col("type", &R::type),
        col("deleted_at", &R::deletedAt)
    );
};

struct MeasurementUnitTableData {
    QString id;
    QString name;
    QString companyId;
    QString shortName;
    // Convert it where it is used and check the result: `QString::toInt` returns 0 both for "0"
    // and for text that is no number, and only its `ok` flag tells them apart.
    QString precision;  // text as the back office writes it, never a number
    bool isEditable = false;
    // The table does not limit a company to one default unit, so a lookup by this flag has to
    // allow for none or several.
    bool isDefault = false;
};
template <>
struct Fields<MeasurementUnitTableData> {
    using T = MeasurementUnitTableData;
    static constexpr auto name = "MeasurementUnitTableData";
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
struct TableOf<MeasurementUnitTableData> {
    using R = MeasurementUnitTableData;
    static constexpr const char* name = "measurement_units";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("name", &R::name),
        col("company_id", &R::companyId),
        col("short_name", &R::shortName),
        col("precision", &R::precision),
        col("is_editable", &R::isEditable),
        col("is_default", &R::isDefault)
    );
};

using CatalogCategoryTableCompanion = Companion<CatalogCategoryTableData>;
using BrandTableCompanion = Companion<BrandTableData>;
using SupplierTableCompanion = Companion<SupplierTableData>;
using ProductCharacteristicTableCompanion = Companion<ProductCharacteristicTableData>;
using MeasurementUnitTableCompanion = Companion<MeasurementUnitTableData>;

}  // namespace marvo
