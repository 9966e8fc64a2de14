/*
 * Registers the tables for device settings, saved state and sync bookkeeping. It only adds tables,
 * no indexes, and its numbers have gaps because other registration functions use numbers from the
 * same range. A new table needs a number that none of them has taken.
 */
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/app_settings_table.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"
#include "core/database_sqlite/tables/debug_proxy_settings_table.h"
#include "core/database_sqlite/tables/hydrated_state_table.h"
#include "core/database_sqlite/tables/local_storage_table.h"
#include "core/database_sqlite/tables/price_tag_template_table.h"
#include "core/database_sqlite/tables/product_import_hidden_column_table.h"
#include "core/database_sqlite/tables/request_in_doubt_table.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"

namespace marvo {

// The device-local tables and the synchronisation bookkeeping.
void registerDatabaseCoreTables(SchemaRegistry& r) {
    r.addTable<HydratedStateTableData>(1);
    r.addTable<AppSettingsTableData>(3);
    r.addTable<PriceTagTemplateTableData>(4);
    r.addTable<SyncMetadataTableData>(5);
    // No include is named after this type, so removing a header that looks unrelated can break
    // this line.
    r.addTable<SyncGlobalStateTableData>(6);
    r.addTable<DebugProxySettingsTableData>(7);
    r.addTable<CatalogTableSettingsTableData>(16);
    r.addTable<LocalStorageTableData>(92);
    r.addTable<ProductImportHiddenColumnTableData>(95);
    r.addTable<RequestInDoubtTableData>(96);
}

}  // namespace marvo
