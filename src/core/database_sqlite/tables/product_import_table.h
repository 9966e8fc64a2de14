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
    bool operator==(const ProductImportTableData&) const = default;
};

template <>
struct TableOf<ProductImportTableData> {
    using R = ProductImportTableData;
    static constexpr const char* name = "product_imports";
    static constexpr const char* rowClass = "ProductImportTableData";
    static constexpr auto columns = std::tuple{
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
        col("local_revision", &R::localRevision).defaultsTo("0"),
    };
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
    bool operator==(const ProductImportItemTableData&) const = default;
};

template <>
struct TableOf<ProductImportItemTableData> {
    using R = ProductImportItemTableData;
    static constexpr const char* name = "product_import_items";
    static constexpr const char* rowClass = "ProductImportItemTableData";
    static constexpr auto columns = std::tuple{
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
        col("measurement_unit_name", &R::measurementUnitName),
    };
};
using ProductImportItemTableCompanion = Companion<ProductImportItemTableData>;

}  // namespace marvo
