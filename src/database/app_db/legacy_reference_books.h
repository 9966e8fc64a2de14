#pragma once

// The company's reference books as earlier releases kept them in the legacy store (users,
// permissions, payment types, currencies, receipt templates, loyalty programmes, and the
// catalogue's categories, brands, suppliers, characteristics and units), their mappings to the
// SQLite snapshots, and how each book is read whole and written into its SQLite tables.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "core/database_sqlite/models/catalog_snapshots.h"
#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/loyalty_program_snapshot.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"

namespace marvo {

class LegacyStore;
class Sql;

// Each copies the legacy properties into the snapshot fields of the same name; what differs is
// said at the function. An absent nested list becomes an empty one.
namespace legacy_reference_mapping {
// Without the password; shops and roles keep only their names.
[[nodiscard]] UserSnapshot toSnapshot(const legacy::IsarUser& user);
// The tree to any depth; parent and section ids are dropped.
[[nodiscard]] UserPermissionsSnapshot toSnapshot(const legacy::IsarUserPermissions& permissions);
[[nodiscard]] CompanyPaymentTypeSnapshot toSnapshot(const legacy::IsarCompanyPaymentType& type);
[[nodiscard]] CompanyCurrencySnapshot toSnapshot(const legacy::IsarCompanyCurrency& currency);
// The legacy logo address is the local one; items lose their template id.
[[nodiscard]] ChequeSnapshot toSnapshot(const legacy::IsarCheque& cheque);
// The two notification lists are dropped; levels lose their programme id.
[[nodiscard]] LoyaltyProgramSnapshot toSnapshot(const legacy::IsarLoyaltyProgram& program);
[[nodiscard]] CatalogCategorySnapshot toSnapshot(const legacy::IsarProductCategory& category);
[[nodiscard]] BrandSnapshot toSnapshot(const legacy::IsarBrand& brand);
[[nodiscard]] SupplierSnapshot toSnapshot(const legacy::IsarSupplier& supplier);
[[nodiscard]] ProductCharacteristicSnapshot toSnapshot(const legacy::IsarProductCharacteristic& characteristic);
[[nodiscard]] MeasurementUnitSnapshot toSnapshot(const legacy::IsarMeasurementUnit& unit);
}  // namespace legacy_reference_mapping

// One reference book: its label (as log lines and the import's guard name it), the SQLite tables
// its write touches and the table that tells whether SQLite holds any of it.
struct LegacyReferenceBook {
    QString label;
    QStringList tables;
    QString mainTable;
    // Reads every record of the book's legacy collection (undecodable ones are logged and left
    // out) and maps them; the result writes them inside the caller's transaction, and is empty
    // when the legacy store holds none. A failing read throws. Runs where the legacy store may be
    // used (the database worker).
    std::function<std::function<void(Sql&)>(LegacyStore&)> read;
};

// The eleven books in the order they are read and written.
[[nodiscard]] const std::vector<LegacyReferenceBook>& legacyReferenceBooks();

// Whether SQLite holds any row of the book (inside the caller's transaction).
[[nodiscard]] bool holdsRows(Sql& sql, const LegacyReferenceBook& book);

}  // namespace marvo
