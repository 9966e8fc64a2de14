#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/company_table.h"

namespace marvo {

// A shop of the company. `chequeId` names a receipt template by value (no foreign key).
struct ShopTableData {
    QString id;
    QString companyId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<double> quadrature;
    std::optional<QString> facebook;
    std::optional<QString> instagram;
    std::optional<QString> telegram;
    std::optional<QString> website;
    std::optional<bool> hasUniqueDetails;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<qint64> cashBoxesCount;
    std::optional<QString> color;
    std::optional<QString> nds;
    std::optional<QString> inn;
    std::optional<QString> companyInn;
    bool operator==(const ShopTableData&) const = default;
};

template <>
struct TableOf<ShopTableData> {
    using R = ShopTableData;
    static constexpr const char* name = "shops";
    static constexpr const char* rowClass = "ShopTableData";
    static constexpr auto columns = std::tuple{
        col("id", &R::id, PrimaryKey),
        col("company_id", &R::companyId, PrimaryKey).references<CompanyTableData>(OnDelete::cascade),
        col("name", &R::name),
        col("cheque_id", &R::chequeId),
        col("quadrature", &R::quadrature),
        col("facebook", &R::facebook),
        col("instagram", &R::instagram),
        col("telegram", &R::telegram),
        col("website", &R::website),
        col("has_unique_details", &R::hasUniqueDetails),
        col("legal_name", &R::legalName),
        col("address", &R::address),
        col("legal_country_id", &R::legalCountryId),
        col("postcode", &R::postcode),
        col("cash_boxes_count", &R::cashBoxesCount),
        col("color", &R::color),
        col("nds", &R::nds),
        col("inn", &R::inn),
        col("company_inn", &R::companyInn),
    };
};

}  // namespace marvo
