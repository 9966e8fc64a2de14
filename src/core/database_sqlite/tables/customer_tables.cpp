/*
 * Registers the customer, debt and loyalty tables and the indexes their lookups use. Most of the
 * indexes serve a search by one column; the last two are covering indexes. Those end in amount,
 * which does not narrow the search but lets a query read it without visiting the table. A query
 * that asks for a column outside such an index loses that benefit, and one that sorts differently
 * may need a separate sort.
 */
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/client_debt_contact_phone_table.h"
#include "core/database_sqlite/tables/client_debt_payment_id_table.h"
#include "core/database_sqlite/tables/client_debt_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_customer_phone_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_payment_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_table.h"
#include "core/database_sqlite/tables/customer_card_table.h"
#include "core/database_sqlite/tables/customer_phone_number_table.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "core/database_sqlite/tables/loyalty_program_level_table.h"
#include "core/database_sqlite/tables/loyalty_program_table.h"

namespace marvo {

// Customers, their debts and the loyalty programme.
void registerCustomerTables(SchemaRegistry& r) {
    // Customers come before the phone number and card tables that reference them, in both call
    // order and number.
    r.addTable<CustomerTableData>(59);
    r.addTable<CustomerPhoneNumberTableData>(60);
    r.addTable<CustomerCardTableData>(61);
    r.addTable<ClientDebtTableData>(64);
    r.addTable<ClientDebtPaymentIdTableData>(65);
    r.addTable<ClientDebtContactPhoneTableData>(66);
    r.addTable<ClientDebtTransactionTableData>(67);
    r.addTable<ClientDebtTransactionPaymentTableData>(68);
    r.addTable<ClientDebtTransactionCustomerPhoneTableData>(69);
    r.addTable<LoyaltyProgramTableData>(82);
    r.addTable<LoyaltyProgramLevelTableData>(83);
    // The table's key begins with customer_id and cannot serve a search by number alone. This
    // index helps with an exact number or its beginning, but not with digits from the middle. It
    // is not unique, because customers may share a number.
    r.addIndex(38, QStringLiteral("customerPhoneNumberValue"),
               QStringLiteral("CREATE INDEX customer_phone_number_value ON customer_phone_numbers (phone_number)"));
    // This and the next three indexes each lead with a different column, so a filter on any one of
    // them can avoid scanning the debts.
    r.addIndex(44, QStringLiteral("clientDebtCustomerId"),
               QStringLiteral("CREATE INDEX client_debt_customer_id ON client_debts (customer_id)"));
    r.addIndex(45, QStringLiteral("clientDebtShopId"),
               QStringLiteral("CREATE INDEX client_debt_shop_id ON client_debts (shop_id)"));
    r.addIndex(46, QStringLiteral("clientDebtCreatedById"),
               QStringLiteral("CREATE INDEX client_debt_created_by_id ON client_debts (created_by_id)"));
    r.addIndex(47, QStringLiteral("clientDebtOrderId"),
               QStringLiteral("CREATE INDEX client_debt_order_id ON client_debts (order_id)"));
    // The sums index below starts with debt_id, so it cannot find payments by payment type; this
    // one can.
    r.addIndex(48, QStringLiteral("clientDebtTransactionPaymentCompanyPaymentTypeId"),
               QStringLiteral("CREATE INDEX client_debt_transaction_payment_company_payment_type_id ON "
                              "client_debt_transaction_payments (company_payment_type_id)"));
    // The debt list in its order, and its count, from the index alone.
    r.addIndex(51, QStringLiteral("clientDebtCompanyCreatedAt"),
               QStringLiteral("CREATE INDEX client_debt_company_created_at ON client_debts "
                              "(company_id, created_at_ms DESC, created_at, id, amount)"));
    // The statistics' sums of the repayments of the listed debts, from the index alone.
    r.addIndex(52, QStringLiteral("clientDebtTransactionPaymentSums"),
               QStringLiteral("CREATE INDEX client_debt_transaction_payment_sums ON client_debt_transaction_payments "
                              "(debt_id, company_payment_type_name, company_payment_type_id, amount)"));
}

}  // namespace marvo
