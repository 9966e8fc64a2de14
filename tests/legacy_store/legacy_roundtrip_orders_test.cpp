// One half of the legacy types' round trips (legacy_roundtrip.h): company and orders.

#include "legacy_roundtrip.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace legacy_roundtrip_orders_test {
using legacy::Section;

// Runs the shared round-trip check over the company and order types in one test, where the trace
// set inside the check names the type that a failure belongs to.
TEST(LegacyTypes, CompanyAndOrderTypesRoundTripAndReadAbsentAndShortRecordsAsTheirDefaults) {
    // A type listed here must be reachable from legacyCollections(); otherwise the layouts do not
    // hold it and its check stops at the first assertion.
    checkRoundTrips<IsarCompanyBookmark, IsarCompany, IsarApplication, IsarUser, Roles, Role, Shops, Shop, IsarCheque,
                    ChequeItem, ChequeOption, ChequeLogoImage, IsarShop, CashBox, WorkingHour, IsarCompanyPaymentType,
                    PaymentType, CompanyPaymentType, IsarCashbox, PaymentTypes, IsarCompanyCurrency, CurrencyRate,
                    RetailCurrency, SupplyCurrency, IsarUserPermissions, Section, Permission, IsarOrder, Debt, OrderDetail,
                    OrderCustomer, User, EposInfo, IsarDebtPayment, SkipFieldsValidation, CreatedBy, OrderItem, Product,
                    Sellers, Seller, OrderPayment, MarkingCodeInfo>();
}

}  // namespace legacy_roundtrip_orders_test
