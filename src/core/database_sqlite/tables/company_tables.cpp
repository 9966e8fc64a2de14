/*
 * Registers the company's tables and the indexes on shops and cashboxes with the schema registry.
 * Tables and indexes are numbered separately, so a table and an index may share a number. The
 * indexes are raw SQL that repeats table and column names, so renaming a column in its TableOf
 * does not change them and the compiler will not notice.
 */
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/cashbox_payment_type_table.h"
#include "core/database_sqlite/tables/cashbox_table.h"
#include "core/database_sqlite/tables/cheque_item_table.h"
#include "core/database_sqlite/tables/cheque_table.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"
#include "core/database_sqlite/tables/company_currency_rate_table.h"
#include "core/database_sqlite/tables/company_currency_table.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"
#include "core/database_sqlite/tables/company_supply_currency_table.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/database_sqlite/tables/shop_cash_box_table.h"
#include "core/database_sqlite/tables/shop_phone_number_table.h"
#include "core/database_sqlite/tables/shop_table.h"
#include "core/database_sqlite/tables/shop_working_hour_table.h"

namespace marvo {

// The company's reference data: company, shops, cashboxes, payment types, currencies, receipt
// templates and quick-sale favourites.
void registerCompanyTables(SchemaRegistry& r) {
    r.addTable<CompanyTableData>(9);
    r.addTable<ShopTableData>(10);
    r.addTable<ShopPhoneNumberTableData>(11);
    r.addTable<ShopWorkingHourTableData>(12);
    r.addTable<ShopCashBoxTableData>(13);
    r.addTable<CashboxTableData>(14);
    r.addTable<CashboxPaymentTypeTableData>(15);
    r.addTable<CompanyPaymentTypeTableData>(76);
    // The referenced table has a lower number than the two tables that depend on it, 78 and 79.
    r.addTable<CompanyCurrencyTableData>(77);
    r.addTable<CompanyCurrencyRateTableData>(78);
    r.addTable<CompanySupplyCurrencyTableData>(79);
    r.addTable<ChequeTableData>(80);
    r.addTable<ChequeItemTableData>(81);
    r.addTable<CompanyBookmarkTableData>(84);
    // Finds a company's shops without a scan, which also serves the cascade when a company row is
    // deleted.
    r.addIndex(1, QStringLiteral("shopCompanyId"), QStringLiteral("CREATE INDEX shop_company_id ON shops (company_id)"));
    // Creating a unique index fails if the table already holds duplicate ids.
    r.addIndex(2, QStringLiteral("shopId"), QStringLiteral("CREATE UNIQUE INDEX shop_id ON shops (id)"));
    // The id is already unique, so the pair adds no stricter rule. SQLite does need a unique index
    // on exactly these columns before a composite foreign key can name them.
    r.addIndex(3, QStringLiteral("shopIdCompanyId"),
               QStringLiteral("CREATE UNIQUE INDEX shop_id_company_id ON shops (id, company_id)"));
    // The first name is the registry's and the one inside the SQL is the database's; keep the two
    // in step.
    r.addIndex(4, QStringLiteral("cashboxShopId"), QStringLiteral("CREATE INDEX cashbox_shop_id ON cashboxes (shop_id)"));
    r.addIndex(5, QStringLiteral("cashboxId"), QStringLiteral("CREATE UNIQUE INDEX cashbox_id ON cashboxes (id)"));
    r.addIndex(6, QStringLiteral("cashboxCompanyId"),
               QStringLiteral("CREATE INDEX cashbox_company_id ON cashboxes (company_id)"));
}

}  // namespace marvo
