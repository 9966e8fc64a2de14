#pragma once

// Events of the sale controller: reference data and settings from the session, payment types.
// Included through sale_event.h (see there for what every event gives).

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/sale/domain/discount_limit_policy.h"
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

struct SetChequesEvent {
    std::vector<ChequeEntity> cheques;
};
template <>
struct Fields<SetChequesEvent> {
    using T = SetChequesEvent;
    static constexpr auto name = "SaleEvent.setCheques";
    static constexpr auto fields = entries(
        field("cheques", &T::cheques)
    );
};

struct SetShopEvent {
    ShopEntity shop;
};
template <>
struct Fields<SetShopEvent> {
    using T = SetShopEvent;
    static constexpr auto name = "SaleEvent.setShop";
    static constexpr auto fields = entries(
        field("shop", &T::shop)
    );
};

struct SetLoyaltyProgramEvent {
    LoyaltyProgramEntity loyaltyProgram;
};
template <>
struct Fields<SetLoyaltyProgramEvent> {
    using T = SetLoyaltyProgramEvent;
    static constexpr auto name = "SaleEvent.setLoyaltyProgram";
    static constexpr auto fields = entries(
        field("loyaltyProgram", &T::loyaltyProgram)
    );
};

struct SetPermissions {
    std::map<QString, PermissionEntity> permissions;
};
template <>
struct Fields<SetPermissions> {
    using T = SetPermissions;
    static constexpr auto name = "SaleEvent.setPermissions";
    static constexpr auto fields = entries(
        field("permissions", &T::permissions)
    );
};

struct SetCompanyEvent {
    CompanyEntity company;
};
template <>
struct Fields<SetCompanyEvent> {
    using T = SetCompanyEvent;
    static constexpr auto name = "SaleEvent.setCompany";
    static constexpr auto fields = entries(
        field("company", &T::company)
    );
};

struct SetAllowNegativeBalanceEvent {
    bool allowNegativeBalance = false;
};
template <>
struct Fields<SetAllowNegativeBalanceEvent> {
    using T = SetAllowNegativeBalanceEvent;
    static constexpr auto name = "SaleEvent.setAllowNegativeBalance";
    static constexpr auto fields = entries(
        field("allowNegativeBalance", &T::allowNegativeBalance)
    );
};

struct SetGs1EnabledEvent {
    bool gs1Enabled = false;
};
template <>
struct Fields<SetGs1EnabledEvent> {
    using T = SetGs1EnabledEvent;
    static constexpr auto name = "SaleEvent.setGs1Enabled";
    static constexpr auto fields = entries(
        field("gs1Enabled", &T::gs1Enabled)
    );
};

struct SetMultipleBarcodesEnabledEvent {
    bool multipleBarcodesEnabled = false;
};
template <>
struct Fields<SetMultipleBarcodesEnabledEvent> {
    using T = SetMultipleBarcodesEnabledEvent;
    static constexpr auto name = "SaleEvent.setMultipleBarcodesEnabled";
    static constexpr auto fields = entries(
        field("multipleBarcodesEnabled", &T::multipleBarcodesEnabled)
    );
};

struct SetEposEnabledEvent {
    bool eposEnabled = false;
};
template <>
struct Fields<SetEposEnabledEvent> {
    using T = SetEposEnabledEvent;
    static constexpr auto name = "SaleEvent.setEposEnabled";
    static constexpr auto fields = entries(
        field("eposEnabled", &T::eposEnabled)
    );
};

struct SetDiscountLimitSettingsEvent {
    std::optional<DiscountLimitSettings> settings;
};
template <>
struct Fields<SetDiscountLimitSettingsEvent> {
    using T = SetDiscountLimitSettingsEvent;
    static constexpr auto name = "SaleEvent.setDiscountLimitSettings";
    static constexpr auto fields = entries(
        field("settings", &T::settings)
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
