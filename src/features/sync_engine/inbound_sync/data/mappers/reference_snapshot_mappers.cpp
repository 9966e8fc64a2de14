/*
 * Converts wire records of reference data, from loyalty programs and suppliers to cheque layouts,
 * currencies and permissions, into the snapshot types of the sync side. Each mapper builds one
 * snapshot from one record; parents call the mappers of their nested records, for lists through a
 * shared helper. Absent lists become empty ones, while an absent nested record leaves the
 * snapshot's member at its default. The mappers keep no state between calls, so they can be called
 * in any order.
 */
#include "features/sync_engine/inbound_sync/data/mappers/reference_snapshot_mappers.h"

#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "core/network/clients/company/company_dtos.h"
#include "core/network/clients/loyalty/loyalty_records.h"
#include "core/network/clients/receipts/cheque_records.h"
#include "core/network/clients/users/users_dtos.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

namespace {

// Each element through `step`, in order; an absent list gives an empty one.
template <class Out, class In, class F>
std::vector<Out> listOf(const std::optional<std::vector<In>>& list, F step) {
    // Out has to be named by the caller because no argument reveals it. The step is often the
    // address of a mapper's toSnapshot, so giving such a function an overload would stop the
    // step's type from being deduced.
    std::vector<Out> out;
    // From here on an absent list and an empty one look the same to users of the snapshot.
    if (!list) return out;
    out.reserve(list->size());
    for (const auto& e : *list) out.push_back(step(e));
    return out;
}

}  // namespace

LoyaltyProgramSnapshot LoyaltyProgramSnapshotMapper::toSnapshot(const loyalty::LoyaltyProgramResponse& d) {
    // Assigned by name, so a member forgotten here still compiles and keeps its default value.
    LoyaltyProgramSnapshot s;
    s.id = d.id;
    s.companyId = d.companyId;
    s.loyaltyProgramType = d.loyaltyProgramType;
    s.isAddedByOneTimePurchase = d.isAddedByOneTimePurchase;
    s.oneTimePurchaseAmount = asReal(d.oneTimePurchaseAmount);
    s.notifyOnEntrance = d.notifyOnEntrance;
    s.notifyOnNewLevel = d.notifyOnNewLevel;
    s.cashbackPaymentPercent = asReal(d.cashbackPaymentPercent);
    s.bonusExpirePeriod = asReal(d.bonusExpirePeriod);
    s.joiningPoint = asReal(d.joiningPoint);
    s.loyaltyProgramLevels =
        listOf<LoyaltyProgramLevelSnapshot>(d.loyaltyProgramLevels, &LoyaltyProgramLevelSnapshotMapper::toSnapshot);
    return s;
}

LoyaltyProgramLevelSnapshot LoyaltyProgramLevelSnapshotMapper::toSnapshot(const loyalty::LoyaltyProgramLevelsDto& d) {
    // The values are matched by position, not by name: price and discount pass through the same
    // conversion, so exchanging them would still compile. Keep this order equal to the one in
    // which the snapshot takes them.
    return {d.id, d.name, asReal(d.purchasePrice), asReal(d.discount), asInteger(d.sequenceNumber)};
}

ProductCharacteristicSnapshot ProductCharacteristicSnapshotMapper::toSnapshot(
    const products::ProductCharacteristicDto& d) {
    // The wire record reads a missing deletion mark as 0: a live characteristic.
    return {d.id,          d.companyId,         d.name,        d.systemName, d.isEditable,
            d.visibleWhenDeleted, d.isDeletable, d.isDynamic, d.type,       d.deletedAt};
}

SupplierSnapshot SupplierSnapshotMapper::toSnapshot(const products::SupplierDto& d) {
    SupplierSnapshot s;
    s.id = d.id;
    s.externalId = d.externalId;
    s.companyId = d.companyId;
    s.name = d.name;
    // A decimal such as 0.1 has no exact double, so sums of these amounts should not be compared
    // for equality.
    s.debtValue = d.debtValue.toDouble();
    s.totalPurchasePrice = d.totalPurchasePrice.toDouble();
    s.totalPaidPurchasePrice = d.totalPaidPurchasePrice.toDouble();
    s.totalPurchaseMeasurementValue = d.totalPurchaseMeasurementValue.toDouble();
    s.phoneNumbers = d.phoneNumbers.value_or(std::vector<QString>{});
    s.balance = d.balance.toDouble();
    return s;
}

CatalogCategorySnapshot CatalogCategorySnapshotMapper::toSnapshot(const products::ProductCategoryDto& d) {
    CatalogCategorySnapshot s;
    s.id = d.id;
    s.name = d.name;
    s.parentId = d.parentId;
    s.allParentIds = d.allParentIds.value_or(std::vector<QString>{});
    // Whole counts stay exact as doubles up to 2^53.
    s.productCount = static_cast<double>(d.productCount);
    s.companyId = d.companyId;
    s.isOpen = d.isOpen;
    s.levelNumber = d.levelNumber;
    s.fromParent = d.fromParent;
    s.superParentId = d.superParentId;
    s.deletedAt = d.deletedAt;
    return s;
}

// The wire record supplies the logo and its image data, the caller the local location of the logo;
// without one that member stays empty.
ChequeSnapshot ChequeSnapshotMapper::toSnapshot(const receipts::ChequesDto& d, const std::optional<QString>& localLogoUrl) {
    ChequeSnapshot s;
    s.id = d.id;
    s.name = d.name;
    s.companyId = d.companyId;
    s.hasLogo = d.hasLogo;
    s.logo = d.logo;
    s.localLogoUrl = localLogoUrl;
    // The reference binds to the optional itself, and the image is built when it holds a value.
    // Six numbers follow each other by position, width and height, then the two axes, then
    // rotation and container height, so a swapped pair would compile unnoticed.
    if (const auto& i = d.logoImage)
        s.logoImage = ChequeLogoImageSnapshot{i->id,           i->fileUrl,        i->fileName,
                                              asReal(i->width), asReal(i->height), asReal(i->xAxis),
                                              asReal(i->yAxis), asReal(i->rotation), asReal(i->containerHeight)};
    s.width = asReal(d.width);
    s.length = asReal(d.length);
    s.alignmentType = d.alignmentType;
    s.xAxis = asReal(d.xAxis);
    s.yAxis = asReal(d.yAxis);
    s.rotation = asReal(d.rotation);
    s.hasInformationBlock = d.hasInformationBlock;
    s.hasAdditionalInfo = d.hasAdditionalInfo;
    s.hasLowerBlock = d.hasLowerBlock;
    s.displayText = d.displayText;
    s.chequeItems = listOf<ChequeItemSnapshot>(d.chequeItems, &ChequeItemSnapshotMapper::toSnapshot);
    s.hasBarCode = d.hasBarCode;
    s.isDefault = d.isDefault;
    return s;
}

ChequeItemSnapshot ChequeItemSnapshotMapper::toSnapshot(const receipts::ChequeItemsDto& d) {
    ChequeItemSnapshot s;
    s.id = d.id;
    s.chequeOptionId = d.chequeOptionId;
    s.productCharacteristicId = d.productCharacteristicId;
    if (d.chequeOption) s.chequeOption = ChequeOptionSnapshotMapper::toSnapshot(*d.chequeOption);
    s.sequenceNumber = asInteger(d.sequenceNumber);
    s.isActive = d.isActive;
    return s;
}

ChequeOptionSnapshot ChequeOptionSnapshotMapper::toSnapshot(const receipts::ChequeOptionDto& d) {
    return {d.id, d.blockType, d.name, asInteger(d.sequenceNumber)};
}

CompanyPaymentTypeSnapshot CompanyPaymentTypeSnapshotMapper::toSnapshot(const company::CompanyPaymentTypesDto& d) {
    CompanyPaymentTypeSnapshot s;
    s.id = d.id;
    s.companyId = d.companyId;
    if (d.paymentType) s.paymentType = PaymentTypeSnapshot{d.paymentType->id, d.paymentType->name};
    s.token = d.token;
    s.name = d.name;
    s.isCashPaymentType = d.isCashPaymentType;
    s.sequence = d.sequence;
    s.dontShowInMakePayment = d.dontShowInMakePayment;
    s.isEditable = d.isEditable;
    return s;
}

CompanyCurrencySnapshot CompanyCurrencySnapshotMapper::toSnapshot(const company::CompanyCurrenciesResponse& d) {
    CompanyCurrencySnapshot s;
    s.companyId = d.companyId;
    // Supply currencies have no mapper of their own and are built in place, type before code.
    s.supplyCurrencies = listOf<SupplyCurrencySnapshot>(
        d.supplyCurrencies, [](const company::SupplyCurrenciesDto& c) { return SupplyCurrencySnapshot{c.type, c.code}; });
    if (d.retailCurrency)
        s.retailCurrency = RetailCurrencySnapshot{d.retailCurrency->type, d.retailCurrency->code, d.retailCurrency->precision};
    s.currencyRates = listOf<CurrencyRateSnapshot>(d.currencyRates, &CurrencyRateSnapshotMapper::toSnapshot);
    return s;
}

CurrencyRateSnapshot CurrencyRateSnapshotMapper::toSnapshot(const company::CurrencyRatesDto& d) {
    return {d.sourceCurrency, d.targetCurrency, asReal(d.rate)};
}

// Three levels start here: sections, their permissions and the children of each permission. The
// list comes before the user id because the result is filled by position.
UserPermissionsSnapshot UserPermissionsSnapshotMapper::toSnapshot(const users::UserPermissionsResponse& d) {
    return {listOf<PermissionSectionSnapshot>(d.sections, &PermissionSectionSnapshotMapper::toSnapshot), d.userId};
}

PermissionSectionSnapshot PermissionSectionSnapshotMapper::toSnapshot(const users::SectionDto& d) {
    return {d.id, d.key, asInteger(d.sequenceNumber),
            listOf<PermissionNodeSnapshot>(d.permissions, &PermissionNodeSnapshotMapper::toSnapshot)};
}

PermissionNodeSnapshot PermissionNodeSnapshotMapper::toSnapshot(const users::PermissionDto& d) {
    PermissionNodeSnapshot s;
    s.id = d.id;
    s.name = d.name;
    s.route = d.route;
    s.description = d.description;
    s.sequenceNumber = asInteger(d.sequenceNumber);
    // Calls itself for each child and ends at nodes whose child list is absent or empty. A
    // permission with two leaf children takes three calls, and the call depth follows the depth of
    // the tree.
    s.children = listOf<PermissionNodeSnapshot>(d.children, &PermissionNodeSnapshotMapper::toSnapshot);
    s.isActive = d.isActive;
    s.slug = d.slug;
    return s;
}

}  // namespace marvo
