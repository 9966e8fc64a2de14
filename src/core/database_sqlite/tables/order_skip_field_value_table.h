#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_skip_fields_table.h"

namespace marvo {

// The six lists of an order's skip fields, in the order they are written. Stored by value name; an unknown stored name reads as `unknown`
// (logged), so one bad row cannot fail every list that contains it.
enum class OrderSkipFieldList { measurementValue, price, archive, sellerAccessToShop, deletedUser, deletedCompanyPaymentType, unknown };
template <>
struct EnumDescription<OrderSkipFieldList> {
    static constexpr const char* name = "OrderSkipFieldList";
    static constexpr std::array values{
        std::pair{OrderSkipFieldList::measurementValue, "measurementValue"},
        std::pair{OrderSkipFieldList::price, "price"},
        std::pair{OrderSkipFieldList::archive, "archive"},
        std::pair{OrderSkipFieldList::sellerAccessToShop, "sellerAccessToShop"},
        std::pair{OrderSkipFieldList::deletedUser, "deletedUser"},
        std::pair{OrderSkipFieldList::deletedCompanyPaymentType, "deletedCompanyPaymentType"},
    };
    static constexpr OrderSkipFieldList unknown = OrderSkipFieldList::unknown;
};

// One value of one present skip-field list.
struct OrderSkipFieldValueTableData {
    QString orderId;
    OrderSkipFieldList field = OrderSkipFieldList::measurementValue;
    QString value;
};

template <>
struct Fields<OrderSkipFieldValueTableData> {
    using T = OrderSkipFieldValueTableData;
    static constexpr auto name = "OrderSkipFieldValueTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("field", &T::field),
        field("value", &T::value)
    );
};
template <>
struct TableOf<OrderSkipFieldValueTableData> {
    using R = OrderSkipFieldValueTableData;
    static constexpr const char* name = "order_skip_field_values";
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderSkipFieldsTableData>(OnDelete::cascade),
        col("field", &R::field, PrimaryKey),
        col("value", &R::value, PrimaryKey)
    );
};

}  // namespace marvo
