/*
 * Describes the order_skip_fields table, at most one row per order, which records whether each
 * list exists while the values themselves lie in order_skip_field_values. The value rows refer to
 * this row, so it has to be stored for them to attach to, and deleting it deletes them. Deleting
 * the order sets off both steps.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo {

// The server checks an order asks to skip: two flags and which of the six lists are present.
struct OrderSkipFieldsTableData {
    QString orderId;
    // Empty and false are different answers here, and both can be stored.
    std::optional<bool> deletedCustomer;
    std::optional<bool> finishedDraft;
    // These flags separate an empty list from a missing one, since neither has value rows. A price
    // list with two values is hasPrice true and two rows, an empty one is hasPrice true and no
    // rows, and a missing one is hasPrice false.
    bool hasMeasurementValue = false;
    bool hasPrice = false;
    bool hasArchive = false;
    bool hasSellerAccessToShop = false;
    bool hasDeletedUser = false;
    bool hasDeletedCompanyPaymentType = false;
};

template <>
struct Fields<OrderSkipFieldsTableData> {
    using T = OrderSkipFieldsTableData;
    static constexpr auto name = "OrderSkipFieldsTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("deletedCustomer", &T::deletedCustomer),
        field("finishedDraft", &T::finishedDraft),
        field("hasMeasurementValue", &T::hasMeasurementValue),
        field("hasPrice", &T::hasPrice),
        field("hasArchive", &T::hasArchive),
        field("hasSellerAccessToShop", &T::hasSellerAccessToShop),
        field("hasDeletedUser", &T::hasDeletedUser),
        field("hasDeletedCompanyPaymentType", &T::hasDeletedCompanyPaymentType)
    );
};
template <>
struct TableOf<OrderSkipFieldsTableData> {
    using R = OrderSkipFieldsTableData;
    static constexpr const char* name = "order_skip_fields";
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade),
        col("deleted_customer", &R::deletedCustomer),
        col("finished_draft", &R::finishedDraft),
        col("has_measurement_value", &R::hasMeasurementValue).defaultsTo("0"),
        col("has_price", &R::hasPrice).defaultsTo("0"),
        col("has_archive", &R::hasArchive).defaultsTo("0"),
        col("has_seller_access_to_shop", &R::hasSellerAccessToShop).defaultsTo("0"),
        col("has_deleted_user", &R::hasDeletedUser).defaultsTo("0"),
        col("has_deleted_company_payment_type", &R::hasDeletedCompanyPaymentType).defaultsTo("0")
    );
};

}  // namespace marvo
