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
};

template <>
struct Fields<ShopTableData> {
    using T = ShopTableData;
    static constexpr auto name = "ShopTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name),
        field("chequeId", &T::chequeId),
        field("quadrature", &T::quadrature),
        field("facebook", &T::facebook),
        field("instagram", &T::instagram),
        field("telegram", &T::telegram),
        field("website", &T::website),
        field("hasUniqueDetails", &T::hasUniqueDetails),
        field("legalName", &T::legalName),
        field("address", &T::address),
        field("legalCountryId", &T::legalCountryId),
        field("postcode", &T::postcode),
        field("cashBoxesCount", &T::cashBoxesCount),
        field("color", &T::color),
        field("nds", &T::nds),
        field("inn", &T::inn),
        field("companyInn", &T::companyInn)
    );
};
template <>
struct TableOf<ShopTableData> {
    using R = ShopTableData;
    static constexpr const char* name = "shops";
    static constexpr auto columns = entries(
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
        col("company_inn", &R::companyInn)
    );
};

}  // namespace marvo
