#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// Columns the user hid in the goods-receipt grid, per company and shop.
struct ProductImportHiddenColumnTableData {
    QString companyId;
    QString shopId;
    QString columnName;
};

template <>
struct Fields<ProductImportHiddenColumnTableData> {
    using T = ProductImportHiddenColumnTableData;
    static constexpr auto name = "ProductImportHiddenColumnTableData";
    static constexpr auto fields = entries(
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("columnName", &T::columnName)
    );
};
template <>
struct TableOf<ProductImportHiddenColumnTableData> {
    static constexpr const char* name = "product_import_hidden_columns";
    static constexpr auto columns = entries(
        col("company_id", &ProductImportHiddenColumnTableData::companyId, PrimaryKey),
        col("shop_id", &ProductImportHiddenColumnTableData::shopId, PrimaryKey),
        col("column_name", &ProductImportHiddenColumnTableData::columnName, PrimaryKey)
    );
};
using ProductImportHiddenColumnTableCompanion = Companion<ProductImportHiddenColumnTableData>;

}  // namespace marvo
