// One half of the legacy types' round trips (legacy_roundtrip.h): catalogue and customers.

#include "legacy_roundtrip.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

// Runs the shared round-trip check over the catalogue and customer types in one test, with a
// single set of layouts built from the legacy collections and used for each type in the list.
TEST(LegacyTypes, CatalogueAndCustomerTypesRoundTripAndReadAbsentAndShortRecordsAsTheirDefaults) {
    // The list expands left to right, and a failed assertion ends the check of its own type only,
    // so the later types still run.
    checkRoundTrips<IsarProduct, CurrencyPrice, IsarProductPromo, ShopPrice, Price, ShopMeasurementValue, MeasurementValue,
                    MeasurementUnit, CustomField, SetProduct, ProductSupplierStock, Supplier, ArchivedBy, ProductAttribute,
                    Category, IsarMeasurementUnit, IsarProductSku, IsarProductCategory, IsarBrand, IsarSupplier,
                    IsarProductCharacteristic, IsarCustomer, Card, Channel, RegisteredShop, IsarClientDebt, CustomerIsar,
                    DebtShop, CreatedDebtBy, ClientDebtIsarTransaction, ClientIsarDebtPayment, ClientIsarDebtPaymentType,
                    CustomerDetailIsar, IsarGiftCards, IsarLoyaltyProgram, LoyaltyProgramLevel, NewLevelNotification,
                    LoyaltyEntranceNotification>();
}
