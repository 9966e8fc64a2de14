#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/till_order_table.h"
#include "core/database_sqlite/tables/order_customer_table.h"
#include "core/database_sqlite/tables/order_customer_phone_number_table.h"
#include "core/database_sqlite/tables/order_user_table.h"
#include "core/database_sqlite/tables/order_debt_table.h"
#include "core/database_sqlite/tables/order_debt_payment_table.h"
#include "core/database_sqlite/tables/order_skip_fields_table.h"
#include "core/database_sqlite/tables/order_skip_field_value_table.h"
#include "core/database_sqlite/tables/order_promo_code_table.h"
#include "core/database_sqlite/tables/order_item_table.h"
#include "core/database_sqlite/tables/order_item_seller_table.h"
#include "core/database_sqlite/tables/order_item_seller_role_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_info_table.h"
#include "core/database_sqlite/tables/order_item_product_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_stock_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_price_table.h"
#include "core/database_sqlite/tables/order_item_product_currency_price_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_shop_table.h"
#include "core/database_sqlite/tables/order_item_product_set_product_table.h"
#include "core/database_sqlite/tables/order_item_product_custom_field_table.h"
#include "core/database_sqlite/tables/order_payment_table.h"
#include "core/database_sqlite/tables/order_payment_company_payment_type_table.h"

namespace marvo {

// The 24 order tables in creation order (parents before children) and their indexes.
void registerOrderTables(SchemaRegistry& r) {
    r.addTable<OrderTableData>(35);
    r.addTable<OrderCustomerTableData>(36);
    r.addTable<OrderCustomerPhoneNumberTableData>(37);
    r.addTable<OrderUserTableData>(38);
    r.addTable<OrderDebtTableData>(39);
    r.addTable<OrderDebtPaymentTableData>(40);
    r.addTable<OrderSkipFieldsTableData>(41);
    r.addTable<OrderSkipFieldValueTableData>(42);
    r.addTable<OrderPromoCodeTableData>(43);
    r.addTable<OrderItemTableData>(44);
    r.addTable<OrderItemSellerTableData>(45);
    r.addTable<OrderItemSellerRoleTableData>(46);
    r.addTable<OrderItemMarkingCodeTableData>(47);
    r.addTable<OrderItemMarkingCodeInfoTableData>(48);
    r.addTable<OrderItemProductTableData>(49);
    r.addTable<OrderItemProductShopStockTableData>(50);
    r.addTable<OrderItemProductShopPriceTableData>(51);
    r.addTable<OrderItemProductCurrencyPriceTableData>(52);
    r.addTable<OrderItemProductPromoTableData>(53);
    r.addTable<OrderItemProductPromoShopTableData>(54);
    r.addTable<OrderItemProductSetProductTableData>(55);
    r.addTable<OrderItemProductCustomFieldTableData>(56);
    r.addTable<OrderPaymentTableData>(57);
    r.addTable<OrderPaymentCompanyPaymentTypeTableData>(58);
    r.addTable<TillOrderTableData>(97);
    r.addIndex(24, QStringLiteral("orderCompanyId"), QStringLiteral("CREATE INDEX order_company_id ON orders (company_id)"));
    r.addIndex(25, QStringLiteral("orderParentId"), QStringLiteral("CREATE INDEX order_parent_id ON orders (parent_id)"));
    r.addIndex(26, QStringLiteral("orderNumber"), QStringLiteral("CREATE INDEX order_number ON orders (order_number)"));
    r.addIndex(27, QStringLiteral("orderDisplaySoldAt"), QStringLiteral("CREATE INDEX order_display_sold_at ON orders (display_sold_at)"));
    r.addIndex(28, QStringLiteral("orderCreatedAt"), QStringLiteral("CREATE INDEX order_created_at ON orders (created_at)"));
    r.addIndex(29, QStringLiteral("orderShopId"), QStringLiteral("CREATE INDEX order_shop_id ON orders (shop_id)"));
    r.addIndex(30, QStringLiteral("orderCustomerId"), QStringLiteral("CREATE INDEX order_customer_id ON orders (customer_id)"));
    r.addIndex(31, QStringLiteral("orderUserId"), QStringLiteral("CREATE INDEX order_user_id ON orders (user_id)"));
    r.addIndex(32, QStringLiteral("orderCashboxHistoryId"), QStringLiteral("CREATE INDEX order_cashbox_history_id ON orders (cashbox_history_id)"));
    r.addIndex(33, QStringLiteral("orderErrorType"), QStringLiteral("CREATE INDEX order_error_type ON orders (error_type)"));
    r.addIndex(34, QStringLiteral("orderNumberLower"), QStringLiteral("CREATE INDEX order_number_lower ON orders (order_number_lower)"));
    r.addIndex(35, QStringLiteral("orderItemProductId"), QStringLiteral("CREATE INDEX order_item_product_id ON order_items (product_id)"));
    r.addIndex(36, QStringLiteral("orderItemSellerSellerId"), QStringLiteral("CREATE INDEX order_item_seller_seller_id ON order_item_sellers (seller_id)"));
    // The sales history lists a company's orders newest sale first: read in this index's order,
    // the list needs no sort of whole rows.
    r.addIndex(49, QStringLiteral("orderCompanyDisplaySoldAt"), QStringLiteral("CREATE INDEX order_company_display_sold_at ON orders (company_id, display_sold_at DESC, id)"));
    // Orders by payment type, answered from the index alone (no lookup of each payment row).
    r.addIndex(50, QStringLiteral("orderPaymentCompanyPaymentTypeOrder"), QStringLiteral("CREATE INDEX order_payment_company_payment_type_order ON order_payments (company_payment_type_id, order_id)"));
    // The sales history's list, count and statistics over a range of days, read from this index
    // alone: a company's orders by sale day, newest first in list order, with every column the
    // filters and the sums read. Without it each matching order costs a read of its wide row.
    r.addIndex(60, QStringLiteral("orderSalesList"),
               QStringLiteral("CREATE INDEX order_sales_list ON orders (company_id, ") + QLatin1String(orderSaleDaySql) +
                   QStringLiteral(" DESC, display_sold_at DESC, id, deleted, is_paid, future_time, park_status, "
                                  "order_type, order_number_lower, customer_name_lower, user_name_lower, total_price, "
                                  "detail_order_id, user_id, shop_id, has_epos_info, epos_qr_code_url, created_offline, "
                                  "server_confirmed_at_ms, total_products_measurement_value, "
                                  "total_services_measurement_value)"));
    // The statistics' sums over the matching orders' lines and payments, from these indexes alone.
    r.addIndex(61, QStringLiteral("orderItemOrderMeasurement"),
               QStringLiteral("CREATE INDEX order_item_order_measurement ON order_items (order_id, measurement_value, "
                              "returned_measurement_value)"));
    r.addIndex(62, QStringLiteral("orderPaymentOrderAmount"),
               QStringLiteral("CREATE INDEX order_payment_order_amount ON order_payments (order_id, payment_id, "
                              "paid_amount, returned_amount)"));
    // The home page's delivered orders: only the paid orders, not deleted, that were made here and
    // confirmed by the server are in it, so counting them reads nothing else.
    r.addIndex(63, QStringLiteral("orderCompanyRecorded"),
               QStringLiteral("CREATE INDEX order_company_recorded ON orders (company_id, shop_id) WHERE "
                              "created_offline <> 0 AND server_confirmed_at_ms IS NOT NULL AND "
                              "(deleted IS NULL OR deleted = 0) AND (is_paid = 1 OR is_paid IS NULL)"));
}

}  // namespace marvo
