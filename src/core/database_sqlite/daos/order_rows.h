#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/tables/order_customer_phone_number_table.h"
#include "core/database_sqlite/tables/order_customer_table.h"
#include "core/database_sqlite/tables/order_debt_payment_table.h"
#include "core/database_sqlite/tables/order_debt_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_info_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_table.h"
#include "core/database_sqlite/tables/order_item_product_currency_price_table.h"
#include "core/database_sqlite/tables/order_item_product_custom_field_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_shop_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_table.h"
#include "core/database_sqlite/tables/order_item_product_set_product_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_price_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_stock_table.h"
#include "core/database_sqlite/tables/order_item_product_table.h"
#include "core/database_sqlite/tables/order_item_seller_role_table.h"
#include "core/database_sqlite/tables/order_item_seller_table.h"
#include "core/database_sqlite/tables/order_item_table.h"
#include "core/database_sqlite/tables/order_payment_company_payment_type_table.h"
#include "core/database_sqlite/tables/order_payment_table.h"
#include "core/database_sqlite/tables/order_promo_code_table.h"
#include "core/database_sqlite/tables/order_skip_field_value_table.h"
#include "core/database_sqlite/tables/order_skip_fields_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/order_user_table.h"

namespace marvo {

// The rows of the 24 order tables for a group of orders, one list per table in table order
// (parents before children, the order of insertion). Built from snapshots when orders are written
// and assembled back into snapshots when they are read; lists keep the row-id order of the store.
struct OrderRows {
    std::vector<OrderTableData> orders;
    std::vector<OrderCustomerTableData> customers;
    std::vector<OrderCustomerPhoneNumberTableData> customerPhoneNumbers;
    std::vector<OrderUserTableData> users;
    std::vector<OrderDebtTableData> debts;
    std::vector<OrderDebtPaymentTableData> debtPayments;
    std::vector<OrderSkipFieldsTableData> skipFields;
    std::vector<OrderSkipFieldValueTableData> skipFieldValues;
    std::vector<OrderPromoCodeTableData> promoCodes;
    std::vector<OrderItemTableData> items;
    std::vector<OrderItemSellerTableData> itemSellers;
    std::vector<OrderItemSellerRoleTableData> itemSellerRoles;
    std::vector<OrderItemMarkingCodeTableData> itemMarkingCodes;
    std::vector<OrderItemMarkingCodeInfoTableData> itemMarkingCodeInfos;
    std::vector<OrderItemProductTableData> itemProducts;
    std::vector<OrderItemProductShopStockTableData> itemProductShopStocks;
    std::vector<OrderItemProductShopPriceTableData> itemProductShopPrices;
    std::vector<OrderItemProductCurrencyPriceTableData> itemProductCurrencyPrices;
    std::vector<OrderItemProductPromoTableData> itemProductPromos;
    std::vector<OrderItemProductPromoShopTableData> itemProductPromoShops;
    std::vector<OrderItemProductSetProductTableData> itemProductSetProducts;
    std::vector<OrderItemProductCustomFieldTableData> itemProductCustomFields;
    std::vector<OrderPaymentTableData> payments;
    std::vector<OrderPaymentCompanyPaymentTypeTableData> paymentCompanyPaymentTypes;

    // Same rows in every list at every position.
    bool operator==(const OrderRows&) const = default;
    [[nodiscard]] bool sameRowsAs(const OrderRows& other) const { return *this == other; }

    // Calls f(&OrderRows::list) for each of the 24 lists in table order.
    template <typename F>
    static void forEachMember(F&& f) {
        f(&OrderRows::orders), f(&OrderRows::customers), f(&OrderRows::customerPhoneNumbers), f(&OrderRows::users),
            f(&OrderRows::debts), f(&OrderRows::debtPayments), f(&OrderRows::skipFields),
            f(&OrderRows::skipFieldValues), f(&OrderRows::promoCodes), f(&OrderRows::items),
            f(&OrderRows::itemSellers), f(&OrderRows::itemSellerRoles), f(&OrderRows::itemMarkingCodes),
            f(&OrderRows::itemMarkingCodeInfos), f(&OrderRows::itemProducts), f(&OrderRows::itemProductShopStocks),
            f(&OrderRows::itemProductShopPrices), f(&OrderRows::itemProductCurrencyPrices),
            f(&OrderRows::itemProductPromos), f(&OrderRows::itemProductPromoShops),
            f(&OrderRows::itemProductSetProducts), f(&OrderRows::itemProductCustomFields), f(&OrderRows::payments),
            f(&OrderRows::paymentCompanyPaymentTypes);
    }
    // Calls f(list) for each of the 24 lists in table order.
    template <typename F>
    void forEachList(F&& f) const {
        forEachMember([&](auto member) { f(this->*member); });
    }

    [[nodiscard]] std::size_t rowCount() const;

    // One snapshot per non-empty id: the last one given wins, at the place its id first appeared.
    [[nodiscard]] static std::vector<OrderSnapshot> latestById(const std::vector<OrderSnapshot>& snapshots);
    // Cuts the rows of the given orders (one per id, as latestById gives them) into batches of whole
    // orders of about 20000 rows and hands each batch to write before building the next.
    static void forEachGroup(const std::vector<OrderSnapshot>& orders, const std::function<void(const OrderRows&)>& write);
    // Appends every row of one order. Missing or repeated line and payment ids are replaced by ids
    // derived from the order id and the position (logged); repeated child entries are dropped.
    void addOrder(const QString& orderId, const OrderSnapshot& snapshot);

    // One snapshot per orders row, in that list's order. Rows whose parent is not reached are ignored.
    [[nodiscard]] std::vector<OrderSnapshot> assemble() const;
};

}  // namespace marvo
