#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/till/public/sale_order_entity.h"
#include "features/sale/presentation/sale_controller_records.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/permission_entity.h"
#include "shared/domain/sale_product_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

// A seller put on the sale, with the colour index the screen shows it in.
struct SaleSellerColour {
    UserEntity user;
    qint64 colorIndex = 0;
    bool operator==(const SaleSellerColour&) const = default;
};
template <>
struct Fields<SaleSellerColour> {
    using T = SaleSellerColour;
    static constexpr auto name = "SaleSellerColour";
    static constexpr auto fields = entries(
        field("user", &T::user),
        field("colorIndex", &T::colorIndex)
    );
};

// What the sale screen shows: compared field by field, so an emitted copy equal to the current
// state reaches nobody; its text form (toString) is "SaleState(getUserSelfStatus: ..., ...)".
// Handlers change it by copying the current state and replacing fields; `userId` is set only when
// the state is built (at start and by ClearStateEvent). What the screen does once (notices,
// dialogs) is no part of it: those are SaleEffect values (sale_effect.h).
struct SaleState {
    RequestStatus getUserSelfStatus = RequestStatus::inProgress;
    RequestStatus createOrderStatus = RequestStatus::initial;
    RequestStatus orderActionStatus = RequestStatus::initial;
    RequestStatus createPostponeStatus = RequestStatus::initial;
    RequestStatus exitCashboxShift = RequestStatus::initial;
    RequestStatus getCashboxStatus = RequestStatus::initial;
    RequestStatus getHistoryDevice = RequestStatus::initial;
    RequestStatus joinCashboxShift = RequestStatus::initial;
    SaleOrderEntity order;
    UserEntity user;
    bool wholesaleSwitch = false;
    CustomerEntity customer;
    std::vector<ChequeEntity> cheques;
    ShopEntity shop;
    LoyaltyProgramEntity loyaltyProgram;
    std::vector<CashboxEntity> cashBoxes;
    // Lines of the order being returned, every returned line kept (several lines of one product
    // each keep their own refund).
    std::vector<SaleOrderItemEntity> returnItems;
    QString errorMessage;
    std::vector<UserEntity> users;
    std::vector<SaleSellerColour> sellers;  // in the order they were put on the sale
    UserEntity selectedSeller;
    CustomerDebtEntity customerDebt;
    OrderEntity returnOrder;
    std::map<QString, PermissionEntity> permissions;
    QString userId;
    bool financesEnabled = false;
    bool isOrderPostpone = false;
    bool hasTotalDiscount = false;
    double totalDiscount = 0;
    QString totalDiscountType;
    std::optional<CashBoxStatusEntity> cashBoxStatus;
    std::optional<HistoryDeviceEntity> historyDevice;
    std::optional<EposInfoEntity> eposInfo;
    bool canExchange = true;
    bool cashboxHasEpos = false;
    std::optional<PaymentTypeEntity> cashPaymentType;
    bool quickCashPayInFlight = false;
    QString discountUnit = QStringLiteral("PERCENTAGE");
    bool allowNegativeBalance = false;
    bool gs1Enabled = false;
    bool multipleBarcodesEnabled = false;
    std::optional<DiscountLimitSettings> discountLimitSettings;
    qint64 totalDiscountSyncToken = 0;
    bool eposEnabled = false;
    bool hasClosingRequest = false;
    bool isOnline = true;
    bool cashboxReconnectRequired = false;
    // The order on the screen continues a payment the program stopped in.
    std::optional<ResumedPayment> resumedPayment;

    // The quick cash payment may start: no return lines and none under way.
    [[nodiscard]] bool quickCashPayEnabled() const { return returnItems.empty() && !quickCashPayInFlight; }
    [[nodiscard]] bool isActive(const QString& permission) const {
        auto found = permissions.find(permission);
        return found != permissions.end() && found->second.isActive;
    }

    bool operator==(const SaleState&) const = default;
};
template <>
struct Fields<SaleState> {
    using T = SaleState;
    static constexpr auto name = "SaleState";
    static constexpr auto fields = entries(
        field("getUserSelfStatus", &T::getUserSelfStatus),
        field("createOrderStatus", &T::createOrderStatus),
        field("orderActionStatus", &T::orderActionStatus),
        field("createPostponeStatus", &T::createPostponeStatus),
        field("exitCashboxShift", &T::exitCashboxShift),
        field("getCashboxStatus", &T::getCashboxStatus),
        field("getHistoryDevice", &T::getHistoryDevice),
        field("joinCashboxShift", &T::joinCashboxShift),
        field("order", &T::order),
        field("user", &T::user),
        field("wholesaleSwitch", &T::wholesaleSwitch),
        field("customer", &T::customer),
        field("cheques", &T::cheques),
        field("shop", &T::shop),
        field("loyaltyProgram", &T::loyaltyProgram),
        field("cashBoxes", &T::cashBoxes),
        field("returnItems", &T::returnItems),
        field("errorMessage", &T::errorMessage),
        field("users", &T::users),
        field("sellers", &T::sellers),
        field("selectedSeller", &T::selectedSeller),
        field("customerDebt", &T::customerDebt),
        field("returnOrder", &T::returnOrder),
        field("permissions", &T::permissions),
        field("userId", &T::userId),
        field("financesEnabled", &T::financesEnabled),
        field("isOrderPostpone", &T::isOrderPostpone),
        field("hasTotalDiscount", &T::hasTotalDiscount),
        field("totalDiscount", &T::totalDiscount),
        field("totalDiscountType", &T::totalDiscountType),
        field("cashBoxStatus", &T::cashBoxStatus),
        field("historyDevice", &T::historyDevice),
        field("eposInfo", &T::eposInfo),
        field("canExchange", &T::canExchange),
        field("cashboxHasEpos", &T::cashboxHasEpos),
        field("cashPaymentType", &T::cashPaymentType),
        field("quickCashPayInFlight", &T::quickCashPayInFlight),
        field("discountUnit", &T::discountUnit),
        field("allowNegativeBalance", &T::allowNegativeBalance),
        field("gs1Enabled", &T::gs1Enabled),
        field("multipleBarcodesEnabled", &T::multipleBarcodesEnabled),
        field("discountLimitSettings", &T::discountLimitSettings),
        field("totalDiscountSyncToken", &T::totalDiscountSyncToken),
        field("eposEnabled", &T::eposEnabled),
        field("hasClosingRequest", &T::hasClosingRequest),
        field("isOnline", &T::isOnline),
        field("cashboxReconnectRequired", &T::cashboxReconnectRequired),
        field("resumedPayment", &T::resumedPayment)
    );
};

}  // namespace marvo
