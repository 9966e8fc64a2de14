#pragma once

// Events of the sale controller: reference data and settings from the session, payment types.
// Included through sale_event.h (see there for what every event gives).

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/sale/presentation/sale_controller_records.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/gift_card_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/permission_entity.h"
#include "shared/domain/record.h"
#include "shared/domain/sale_product_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

struct PrefetchMarvoPayShopsEvent {
};
template <>
struct Fields<PrefetchMarvoPayShopsEvent> {
    static constexpr auto name = "SaleEvent.prefetchMarvoPayShops";
    static constexpr auto fields = entries();
};

// What the sale reads from the session's settings and reference data, each kept in the state
// under the same name. A live source tells the one value that changed: a field left empty keeps
// what the state holds. Limits that changed apply the receipt discount again; finances switched
// on start the sale again (the shift now matters).
struct SaleSettings {
    std::optional<std::map<QString, PermissionEntity>> permissions;
    std::optional<std::vector<ChequeEntity>> cheques;
    std::optional<LoyaltyProgramEntity> loyaltyProgram;
    std::optional<std::vector<UserEntity>> users;  // the users of the current shop
    std::optional<bool> allowNegativeBalance;
    std::optional<bool> gs1Enabled;
    std::optional<bool> multipleBarcodesEnabled;
    std::optional<bool> eposEnabled;
    // Given as none when the company has no limits.
    std::optional<std::optional<DiscountLimitSettings>> discountLimitSettings;
    std::optional<bool> financesEnabled;  // the company's
};
template <>
struct Fields<SaleSettings> {
    using T = SaleSettings;
    static constexpr auto name = "SaleSettings";
    static constexpr auto fields = entries(
        field("permissions", &T::permissions),
        field("cheques", &T::cheques),
        field("loyaltyProgram", &T::loyaltyProgram),
        field("users", &T::users),
        field("allowNegativeBalance", &T::allowNegativeBalance),
        field("gs1Enabled", &T::gs1Enabled),
        field("multipleBarcodesEnabled", &T::multipleBarcodesEnabled),
        field("eposEnabled", &T::eposEnabled),
        field("discountLimitSettings", &T::discountLimitSettings),
        field("financesEnabled", &T::financesEnabled)
    );
};

struct GetSalePaymentTypesEvent {
    QString cashboxId;
};
template <>
struct Fields<GetSalePaymentTypesEvent> {
    using T = GetSalePaymentTypesEvent;
    static constexpr auto name = "SaleEvent.getSalePaymentTypes";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId)
    );
};

}  // namespace marvo
