/*
 * Builds the list of legacy collection descriptors by taking the address of what legacyType<T>()
 * returns for each stored type. The vector holds bare pointers, so it owns nothing, and each call
 * builds a new one.
 */
#include "database/legacy/types/legacy_collections.h"

#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/order_types.h"

namespace marvo {

std::vector<const LegacyTypeInfo*> legacyCollections() {
    using namespace legacy;
    // IsarOrder is the one order type listed. OrderDetail, Debt and, despite its prefix,
    // IsarDebtPayment live inside an order record and have no collection to open.
    return {
        &legacyType<IsarProduct>(),
        &legacyType<IsarOrder>(),
        &legacyType<IsarCustomer>(),
        &legacyType<IsarShop>(),
        &legacyType<IsarCompanyPaymentType>(),
        &legacyType<IsarUser>(),
        &legacyType<IsarUserPermissions>(),
        &legacyType<IsarCompany>(),
        &legacyType<IsarCompanyBookmark>(),
        &legacyType<IsarCompanyCurrency>(),
        &legacyType<IsarCheque>(),
        &legacyType<IsarLoyaltyProgram>(),
        &legacyType<IsarGiftCards>(),
        &legacyType<IsarCashbox>(),
        &legacyType<IsarClientDebt>(),
        &legacyType<IsarProductCharacteristic>(),
        &legacyType<IsarSupplier>(),
        &legacyType<IsarBrand>(),
        &legacyType<IsarProductCategory>(),
        &legacyType<IsarProductSku>(),
        &legacyType<IsarMeasurementUnit>(),
        &legacyType<IsarApplication>(),
    };
}

}  // namespace marvo
