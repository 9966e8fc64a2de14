/*
 * Registers the outbound queue tables, their backup copies and the goods-receipt tables, then
 * their indexes, then the repairs that bring existing data up to date. The table, index and repair
 * numbers are separate series, and within each the numbers rise in the order of the calls.
 */
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_table.h"

namespace marvo {

// The durable outbound queue, its goods-receipt backup copy and the goods-receipt documents.
void registerOutboundTables(SchemaRegistry& r) {
    r.addTable<ProductImportTableData>(33);
    r.addTable<ProductImportItemTableData>(34);
    // A table that is referenced has a lower number than the one referring to it: 62 before 63
    // here, and 93 before 94 for the backup pair.
    r.addTable<OutboundOperationTableData>(62);
    r.addTable<OutboundOperationDependencyTableData>(63);
    r.addTable<ProductImportOutboundOperationTableData>(93);
    r.addTable<ProductImportOutboundDependencyTableData>(94);

    r.addIndex(21, QStringLiteral("productImportCompanyShop"),
               QStringLiteral("CREATE INDEX product_import_company_shop ON product_imports (company_id, shop_id)"));
    r.addIndex(22, QStringLiteral("productImportItemImport"),
               QStringLiteral("CREATE INDEX product_import_item_import ON product_import_items (import_id)"));
    // Unique, so it is a rule as well as a lookup: a second line for the same product in the same
    // document is rejected. Adding more of that product means changing the existing line.
    r.addIndex(23, QStringLiteral("productImportItemCard"),
               QStringLiteral("CREATE UNIQUE INDEX product_import_item_card ON product_import_items (import_id, product_id)"));
    r.addIndex(39, QStringLiteral("outboundOperationOperationId"),
               QStringLiteral("CREATE INDEX outbound_operation_operation_id ON outbound_operations (operation_id)"));
    // Column order matters: with company and status fixed by equality, SQLite can walk
    // next_attempt_at_ms as a range. With the time first, it could not narrow by all three.
    r.addIndex(40, QStringLiteral("outboundOperationCompanyStatusNext"),
               QStringLiteral("CREATE INDEX outbound_operation_company_status_next ON outbound_operations "
                              "(company_id, status, next_attempt_at_ms)"));
    r.addIndex(41, QStringLiteral("outboundOperationEntityId"),
               QStringLiteral("CREATE INDEX outbound_operation_entity_id ON outbound_operations (entity_id)"));
    r.addIndex(42, QStringLiteral("outboundOperationHistoryRoot"),
               QStringLiteral("CREATE INDEX outbound_operation_history_root ON outbound_operations "
                              "(history_root_id, sequence)"));
    // The table's primary key starts with operation_key, so it cannot serve a search by entity_id
    // alone; this index does.
    r.addIndex(43, QStringLiteral("outboundOperationDependencyEntityId"),
               QStringLiteral("CREATE INDEX outbound_operation_dependency_entity_id ON "
                              "outbound_operation_dependencies (entity_id)"));

    // The repairs are passed as function addresses and are not called in this function; the text
    // beside each one is a readable label.
    r.addBeforeOpenRepair(2, QStringLiteral("goods-receipt numbers"), &ProductImportDao::backfillNumbers);
    r.addBeforeOpenRepair(6, QStringLiteral("goods-receipt line search text"), &ProductImportDao::backfillLineSearch);
    r.addBeforeOpenRepair(8, QStringLiteral("goods-receipt intents in the outbound queue"),
                          &OutboundOperationDao::restoreProductImportIntents);
}

}  // namespace marvo
