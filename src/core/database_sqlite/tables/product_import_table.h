#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <tuple>

#include "core/database_sqlite/table.h"

namespace marvo {

// A goods-receipt document header. status is "draft" (editable) or "accepted" (frozen).
struct ProductImportTableData {
    QString id;
    QString companyId;
    QString shopId;
    qint64 number = 0;
    QString name;
    QString nameLower;
    QString status;
    QString createdByUserId;
    QString createdByName;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<qint64> serverConfirmedAtMs;
    qint64 localRevision = 0;
};

template <>
struct Fields<ProductImportTableData> {
    using T = ProductImportTableData;
    static constexpr auto name = "ProductImportTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("number", &T::number),
        field("name", &T::name),
        field("nameLower", &T::nameLower),
        field("status", &T::status),
        field("createdByUserId", &T::createdByUserId),
        field("createdByName", &T::createdByName),
        field("createdAt", &T::createdAt),
        field("updatedAt", &T::updatedAt),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        field("localRevision", &T::localRevision)
    );
};
template <>
struct TableOf<ProductImportTableData> {
    using R = ProductImportTableData;
    static constexpr const char* name = "product_imports";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("company_id", &R::companyId),
        col("shop_id", &R::shopId),
        col("number", &R::number).defaultsTo("0"),
        col("name", &R::name),
        col("name_lower", &R::nameLower),
        col("status", &R::status),
        col("created_by_user_id", &R::createdByUserId),
        col("created_by_name", &R::createdByName),
        col("created_at", &R::createdAt),
        col("updated_at", &R::updatedAt),
        col("server_confirmed_at_ms", &R::serverConfirmedAtMs),
        col("local_revision", &R::localRevision).defaultsTo("0")
    );
};
using ProductImportTableCompanion = Companion<ProductImportTableData>;

// One product received in a document; at most one line per product and document.
struct ProductImportItemTableData {
    QString id;
    QString importId;
    QString productId;
    double measurementValue = 0.0;
    std::optional<double> supplyPrice;
    std::optional<double> retailPrice;
    std::optional<QString> supplierId;
    QString productName;
    QString searchTextLower;
    QString sku;
    QString barcode;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
};

template <>
struct Fields<ProductImportItemTableData> {
    using T = ProductImportItemTableData;
    static constexpr auto name = "ProductImportItemTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("importId", &T::importId),
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("supplyPrice", &T::supplyPrice),
        field("retailPrice", &T::retailPrice),
        field("supplierId", &T::supplierId),
        field("productName", &T::productName),
        field("searchTextLower", &T::searchTextLower),
        field("sku", &T::sku),
        field("barcode", &T::barcode),
        field("measurementUnitId", &T::measurementUnitId),
        field("measurementUnitName", &T::measurementUnitName)
    );
};
template <>
struct TableOf<ProductImportItemTableData> {
    using R = ProductImportItemTableData;
    static constexpr const char* name = "product_import_items";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("import_id", &R::importId).references<ProductImportTableData>(OnDelete::cascade),
        col("product_id", &R::productId),
        col("measurement_value", &R::measurementValue),
        col("supply_price", &R::supplyPrice),
        col("retail_price", &R::retailPrice),
        col("supplier_id", &R::supplierId),
        col("product_name", &R::productName),
        col("search_text_lower", &R::searchTextLower).defaultsTo("''"),
        col("sku", &R::sku),
        col("barcode", &R::barcode),
        col("measurement_unit_id", &R::measurementUnitId),
        col("measurement_unit_name", &R::measurementUnitName)
    );
};
using ProductImportItemTableCompanion = Companion<ProductImportItemTableData>;

}  // namespace marvo
