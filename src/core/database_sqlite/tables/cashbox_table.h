/*
 * Maps the `cashboxes` table, where a till is identified by its own id together with its company
 * and shop. Only the company is a declared foreign key; the shop and cheque ids are plain values
 * that the database does not check.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/company_table.h"

namespace marvo {

// A till of a shop. `shopId` and `chequeId` link by value; `ePos` is stored as the server sends it.
struct CashboxTableData {
    QString id;
    QString companyId;
    // Part of the key, so the same till id under shops "s1" and "s2" makes two rows. Saving a
    // moved till as a new row does not replace the old one.
    QString shopId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<qint64> ePos;
    std::optional<bool> localPaymentTypes;
};

template <>
struct Fields<CashboxTableData> {
    using T = CashboxTableData;
    static constexpr auto name = "CashboxTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("name", &T::name),
        field("chequeId", &T::chequeId),
        field("ePos", &T::ePos),
        field("localPaymentTypes", &T::localPaymentTypes)
    );
};
template <>
struct TableOf<CashboxTableData> {
    using R = CashboxTableData;
    static constexpr const char* name = "cashboxes";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("company_id", &R::companyId, PrimaryKey).references<CompanyTableData>(OnDelete::cascade),
        col("shop_id", &R::shopId, PrimaryKey),
        col("name", &R::name),
        col("cheque_id", &R::chequeId),
        col("e_pos", &R::ePos),
        col("local_payment_types", &R::localPaymentTypes)
    );
};

}  // namespace marvo
