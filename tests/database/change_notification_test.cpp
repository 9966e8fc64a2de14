/*
 * Runs the clearing write of the listed stores, one after another, on one temporary database and
 * checks that the table names each write announces exist in the schema registry. A listener on the
 * table changes counts the announcements and gathers their names; the loop empties the names, runs
 * one clear, waits for the count to grow and only then compares. The same name check then runs
 * over the static table lists. Rows are not looked at, so a store is covered only once it has an
 * entry in the list.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <vector>

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/schema_registry.h"
#include "database/database_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A watch re-reads only when a write names one of its tables: a name that is not a table of the
// schema (a misspelling) reaches nobody, and the screens over that table go stale without a word.
QStringList unknownTables(const QStringList& names) {
    // Returns the offending names themselves, so a failed comparison prints them: {"orders",
    // "ordrs"} gives {"ordrs"}. An empty input also gives an empty result, so callers check
    // separately that there was something to look up.
    QStringList unknown;
    for (const auto& n : names)
        if (!schemaRegistry().table(n)) unknown << n;
    return unknown;
}

TEST(ChangeNotifications, everyWriteOfTheStoresNamesTablesOfTheSchema) {
    TempDatabase t;
    MarvoSqliteDatabase& db = *t.db;
    // Both variables are captured by reference in the listener below. They are declared before it,
    // so they are destroyed after it.
    QStringList announced;
    int writes = 0;
    auto listening = db.tableChanges().listen([&](const QSet<QString>& tables) {
        ++writes;
        // Names are appended, not replaced, so a clear that announces in several steps has all its
        // names checked. The order a QSet gives them in does not matter, as only membership is
        // tested.
        announced << QStringList(tables.begin(), tables.end());
    });

    // The clearing write of each store declares every table the store writes.
    const std::vector<std::pair<const char*, std::function<void()>>> clears{
        {"cashboxes", [&] { runSync(db.dao<CashboxDao>().clear()); }},
        {"catalog categories", [&] { runSync(db.dao<CatalogCategoryDao>().clear()); }},
        {"brands", [&] { runSync(db.dao<BrandDao>().clear()); }},
        {"suppliers", [&] { runSync(db.dao<SupplierDao>().clear()); }},
        {"measurement units", [&] { runSync(db.dao<MeasurementUnitDao>().clear()); }},
        {"characteristics", [&] { runSync(db.dao<ProductCharacteristicDao>().clear()); }},
        {"product settings", [&] { runSync(db.dao<ProductSettingsDao>().clear()); }},
        {"cheques", [&] { runSync(db.dao<ChequeDao>().clear()); }},
        {"client debts", [&] { runSync(db.dao<ClientDebtDao>().clear()); }},
        {"currencies", [&] { runSync(db.dao<CompanyCurrencyDao>().clear()); }},
        {"company", [&] { runSync(db.dao<CompanyDao>().clear()); }},
        {"payment types", [&] { runSync(db.dao<CompanyPaymentTypeDao>().clear()); }},
        {"customers", [&] { runSync(db.dao<CustomerDao>().clear()); }},
        {"hydrated state", [&] { runSync(db.dao<HydratedStateDao>().deleteAll()); }},
        {"price tags", [&] { runSync(db.dao<PriceTagTemplateDao>().clear()); }},
        {"loyalty", [&] { runSync(db.dao<LoyaltyProgramDao>().clear()); }},
        {"orders", [&] { runSync(db.dao<OrderDao>().clear()); }},
        {"outbound queue", [&] { runSync(db.dao<OutboundOperationDao>().clear()); }},
        {"products", [&] { runSync(db.dao<ProductDao>().clear()); }},
        {"product imports", [&] { runSync(db.dao<ProductImportDao>().clear()); }},
        {"sync metadata", [&] { runSync(db.dao<SyncMetadataDao>().clear()); }},
        {"users", [&] { runSync(db.dao<UserDao>().clear()); }},
        {"permissions", [&] { runSync(db.dao<UserPermissionsDao>().clear()); }},
    };
    for (const auto& [store, clear] : clears) {
        // The names start afresh for each store, so a wrong one is reported under the store that
        // announced it. The count runs on instead: with 3 announcements so far, the wait below
        // ends when it reaches 4.
        announced.clear();
        const int before = writes;
        clear();
        // Allows for an announcement that arrives after clear() has returned. The result of the
        // wait is not needed, because the next check fails with the store's name if the time runs
        // out.
        waitUntil([&] { return writes > before; });
        EXPECT_GT(writes, before) << store << ": the write announced nothing";
        // An empty list has no unknown names, so a silent write would pass here; the count check
        // above is what catches it.
        EXPECT_EQ(unknownTables(announced), QStringList{}) << store;
    }

    // The table lists other code joins its own writes with.
    for (const auto& [owner, tables] :
         std::vector<std::pair<const char*, QStringList>>{{"OrderDao::allTables", OrderDao::allTables()},
                                                          {"ProductDao::tables", ProductDao::tables()},
                                                          {"ClientDebtDao::tables", ClientDebtDao::tables()},
                                                          {"OutboundOperationDao::queueTables", OutboundOperationDao::queueTables()},
                                                          {"ProductSearchDao::catalogTables", ProductSearchDao::catalogTables()}}) {
        // Needed for the same reason: an empty table list would pass the name check below.
        EXPECT_FALSE(tables.isEmpty()) << owner;
        EXPECT_EQ(unknownTables(tables), QStringList{}) << owner;
    }
}

}  // namespace
