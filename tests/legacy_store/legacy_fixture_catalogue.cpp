// The catalogue and customer collections of the store file of the first form (legacy_fixture.h).

#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/customer_types.h"
#include "legacy_fixture.h"

namespace marvo::test {

using namespace legacy;

// Instantiates the shared fixture templates for eleven collections, once to write them and once to
// compare them. Both functions name the same types, because the reader looks up each collection in
// the dump by name.
void writeCatalogueAndCustomerFixture(LegacyStore& store, Json& dump) {
    writeFixtureOf<IsarProduct, IsarCustomer, IsarLoyaltyProgram, IsarGiftCards, IsarClientDebt, IsarProductCharacteristic,
                           IsarSupplier, IsarBrand, IsarProductCategory, IsarProductSku, IsarMeasurementUnit>(store, dump);
}

// Gives 11 when each collection's size matches the dump; a size mismatch leaves that collection
// out of the count.
int checkCatalogueAndCustomerFixture(LegacyStore& store, const Json& dump) {
    return checkFixtureOf<IsarProduct, IsarCustomer, IsarLoyaltyProgram, IsarGiftCards, IsarClientDebt, IsarProductCharacteristic,
                           IsarSupplier, IsarBrand, IsarProductCategory, IsarProductSku, IsarMeasurementUnit>(store, dump);
}

}  // namespace marvo::test
