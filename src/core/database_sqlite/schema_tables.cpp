#include "core/database_sqlite/schema_registry.h"

namespace marvo {

// One registration function per subsystem; each adds its tables, indexes and before-open repairs
// at their positions in the creation order. Add a subsystem here with one line.
void registerDatabaseCoreTables(SchemaRegistry& r);
void registerCompanyTables(SchemaRegistry& r);
void registerCustomerTables(SchemaRegistry& r);
void registerOrderTables(SchemaRegistry& r);
void registerOutboundTables(SchemaRegistry& r);
void registerProductTables(SchemaRegistry& r);
void registerUserTables(SchemaRegistry& r);

void registerAllTables(SchemaRegistry& r) {
    registerDatabaseCoreTables(r);
    registerCompanyTables(r);
    registerCustomerTables(r);
    registerOrderTables(r);
    registerOutboundTables(r);
    registerProductTables(r);
    registerUserTables(r);
}

}  // namespace marvo
