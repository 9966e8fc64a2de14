#pragma once

// The reference resources' wire records into the stores' snapshots. Pure conversions: an absent
// list gives an empty one unless a mapper says otherwise; numbers become reals, or integers cut
// toward zero, where the snapshot holds them so.

#include <QString>

#include <optional>

#include "core/database_sqlite/models/catalog_snapshots.h"
#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/loyalty_program_snapshot.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"

namespace marvo::loyalty {
struct LoyaltyProgramResponse;
struct LoyaltyProgramLevelsDto;
}  // namespace marvo::loyalty
namespace marvo::products {
struct ProductCharacteristicDto;
struct SupplierDto;
struct ProductCategoryDto;
}  // namespace marvo::products
namespace marvo::receipts {
struct ChequesDto;
struct ChequeItemsDto;
struct ChequeOptionDto;
}  // namespace marvo::receipts
namespace marvo::company {
struct CompanyPaymentTypesDto;
struct CompanyCurrenciesResponse;
struct CurrencyRatesDto;
}  // namespace marvo::company
namespace marvo::users {
struct UserPermissionsResponse;
struct SectionDto;
struct PermissionDto;
}  // namespace marvo::users

namespace marvo {

struct LoyaltyProgramSnapshotMapper {
    static LoyaltyProgramSnapshot toSnapshot(const loyalty::LoyaltyProgramResponse& dto);
};
struct LoyaltyProgramLevelSnapshotMapper {
    static LoyaltyProgramLevelSnapshot toSnapshot(const loyalty::LoyaltyProgramLevelsDto& dto);
};
struct ProductCharacteristicSnapshotMapper {
    static ProductCharacteristicSnapshot toSnapshot(const products::ProductCharacteristicDto& dto);
};
struct SupplierSnapshotMapper {
    static SupplierSnapshot toSnapshot(const products::SupplierDto& dto);
};
struct CatalogCategorySnapshotMapper {
    static CatalogCategorySnapshot toSnapshot(const products::ProductCategoryDto& dto);
};
struct ChequeSnapshotMapper {
    // `localLogoUrl` is stored exactly as given (the downloaded file, "" after a failed download,
    // or the template's own logo address when there was nothing to download).
    static ChequeSnapshot toSnapshot(const receipts::ChequesDto& dto, const std::optional<QString>& localLogoUrl);
};
struct ChequeItemSnapshotMapper {
    static ChequeItemSnapshot toSnapshot(const receipts::ChequeItemsDto& dto);
};
struct ChequeOptionSnapshotMapper {
    static ChequeOptionSnapshot toSnapshot(const receipts::ChequeOptionDto& dto);
};
struct CompanyPaymentTypeSnapshotMapper {
    static CompanyPaymentTypeSnapshot toSnapshot(const company::CompanyPaymentTypesDto& dto);
};
struct CompanyCurrencySnapshotMapper {
    static CompanyCurrencySnapshot toSnapshot(const company::CompanyCurrenciesResponse& dto);
};
struct CurrencyRateSnapshotMapper {
    static CurrencyRateSnapshot toSnapshot(const company::CurrencyRatesDto& dto);
};
struct UserPermissionsSnapshotMapper {
    static UserPermissionsSnapshot toSnapshot(const users::UserPermissionsResponse& dto);
};
struct PermissionSectionSnapshotMapper {
    static PermissionSectionSnapshot toSnapshot(const users::SectionDto& dto);
};
struct PermissionNodeSnapshotMapper {
    // The whole subtree, to any depth.
    static PermissionNodeSnapshot toSnapshot(const users::PermissionDto& dto);
};

}  // namespace marvo
