// The company and order collections of the store file of the first form (legacy_fixture.h).

#include "database/legacy/types/company_types.h"
#include "database/legacy/types/order_types.h"
#include "legacy_fixture.h"

namespace marvo::test {

using namespace legacy;

// Puts eleven further collections into the store and dump that the caller passes in, and compares
// them again on reading. The two type lists must stay equal.
void writeCompanyAndOrderFixture(LegacyStore& store, Json& dump) {
    writeFixtureOf<IsarOrder, IsarShop, IsarCompanyPaymentType, IsarUser, IsarUserPermissions, IsarCompany,
                           IsarCompanyBookmark, IsarCompanyCurrency, IsarCheque, IsarCashbox, IsarApplication>(store, dump);
}

// A type added here also raises the sum the test expects, now 11 + 11 = 22.
int checkCompanyAndOrderFixture(LegacyStore& store, const Json& dump) {
    return checkFixtureOf<IsarOrder, IsarShop, IsarCompanyPaymentType, IsarUser, IsarUserPermissions, IsarCompany,
                           IsarCompanyBookmark, IsarCompanyCurrency, IsarCheque, IsarCashbox, IsarApplication>(store, dump);
}

}  // namespace marvo::test
