#pragma once

// Every input of the sale controller, one value type per kind, each declared once through the
// entity facility: equality (same kind and equal fields; numbers by value, maps by their entries),
// hash and the text form "SaleEvent.<case>(<field>: <value>, ...)". Events are created with all
// their fields at once and never changed.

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

// The start of the sale, one workflow: the signed-in user, the cashbox's shift, this device's
// place in it, the join when it has none, and the order to sell on. With `joinCashboxId` (the
// shift page joined a shift there) it starts at the join.
struct StartSaleEvent {
    bool getFromApi = false;
    std::optional<QString> joinCashboxId;
};
template <>
struct Fields<StartSaleEvent> {
    using T = StartSaleEvent;
    static constexpr auto name = "SaleEvent.startSale";
    static constexpr auto fields = entries(
        field("getFromApi", &T::getFromApi),
        field("joinCashboxId", &T::joinCashboxId)
    );
};

struct CreateOrderEvent {
    QString cashBoxId;
    std::optional<QString> shopId;
    std::optional<QString> historyId;
};
template <>
struct Fields<CreateOrderEvent> {
    using T = CreateOrderEvent;
    static constexpr auto name = "SaleEvent.createOrder";
    static constexpr auto fields = entries(
        field("cashBoxId", &T::cashBoxId),
        field("shopId", &T::shopId),
        field("historyId", &T::historyId)
    );
};

struct AddItemEvent {
    QString productId;
    Num measurementValue;
    Num availableAmount;
    std::optional<bool> isMarked;
    std::optional<bool> freePrice;
    std::optional<Num> price;
    bool sortByLastAdd = false;
    std::optional<std::vector<QString>> codes;
};
template <>
struct Fields<AddItemEvent> {
    using T = AddItemEvent;
    static constexpr auto name = "SaleEvent.addItem";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("availableAmount", &T::availableAmount),
        field("isMarked", &T::isMarked),
        field("freePrice", &T::freePrice),
        field("price", &T::price),
        field("sortByLastAdd", &T::sortByLastAdd),
        field("codes", &T::codes)
    );
};

struct ChangeWholesaleSwitchEvent {
    bool value = false;
};
template <>
struct Fields<ChangeWholesaleSwitchEvent> {
    using T = ChangeWholesaleSwitchEvent;
    static constexpr auto name = "SaleEvent.changeWholesaleSwitch";
    static constexpr auto fields = entries(
        field("value", &T::value)
    );
};

struct SetDiscountEvent {
    QString discountUnit;
    Num discountValue;
    QString productId;
};
template <>
struct Fields<SetDiscountEvent> {
    using T = SetDiscountEvent;
    static constexpr auto name = "SaleEvent.setDiscount";
    static constexpr auto fields = entries(
        field("discountUnit", &T::discountUnit),
        field("discountValue", &T::discountValue),
        field("productId", &T::productId)
    );
};

struct SetCommentEvent {
    QString comment;
};
template <>
struct Fields<SetCommentEvent> {
    using T = SetCommentEvent;
    static constexpr auto name = "SaleEvent.setComment";
    static constexpr auto fields = entries(
        field("comment", &T::comment)
    );
};

struct SetCustomerEvent {
    CustomerEntity customer;
    bool checkAuthCode = false;
    std::optional<QString> authCode;
    std::optional<QString> authCodeId;
    std::optional<QString> authType;
};
template <>
struct Fields<SetCustomerEvent> {
    using T = SetCustomerEvent;
    static constexpr auto name = "SaleEvent.setCustomer";
    static constexpr auto fields = entries(
        field("customer", &T::customer),
        field("checkAuthCode", &T::checkAuthCode),
        field("authCode", &T::authCode),
        field("authCodeId", &T::authCodeId),
        field("authType", &T::authType)
    );
};

struct RemoveCustomerEvent {
};
template <>
struct Fields<RemoveCustomerEvent> {
    static constexpr auto name = "SaleEvent.removeCustomer";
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

struct ClearStateEvent {
};
template <>
struct Fields<ClearStateEvent> {
    static constexpr auto name = "SaleEvent.clearState";
    static constexpr auto fields = entries();
};

struct GetCashBoxesEvent {
    std::optional<QString> shopId;
};
template <>
struct Fields<GetCashBoxesEvent> {
    using T = GetCashBoxesEvent;
    static constexpr auto name = "SaleEvent.getCashBoxes";
    static constexpr auto fields = entries(
        field("shopId", &T::shopId)
    );
};

struct ReturnOrderEvent {
    QString cashBoxId;
    QString shopId;
    std::vector<OrderItemEntity> returnItems;
    OrderEntity order;
    std::map<QString, std::vector<QString>> labels;
};
template <>
struct Fields<ReturnOrderEvent> {
    using T = ReturnOrderEvent;
    static constexpr auto name = "SaleEvent.returnOrder";
    static constexpr auto fields = entries(
        field("cashBoxId", &T::cashBoxId),
        field("shopId", &T::shopId),
        field("returnItems", &T::returnItems),
        field("order", &T::order),
        field("labels", &T::labels)
    );
};

struct ClearReturnEvent {
};
template <>
struct Fields<ClearReturnEvent> {
    static constexpr auto name = "SaleEvent.clearReturn";
    static constexpr auto fields = entries();
};

// The returned quantity of one line of the return (a product sold on two lines is returned on two).
struct PutReturnItemEvent {
    QString productId;
    QString lineId;
    Num amount;
};
template <>
struct Fields<PutReturnItemEvent> {
    using T = PutReturnItemEvent;
    static constexpr auto name = "SaleEvent.putReturnItem";
    static constexpr auto fields = entries(
        field("productId", &T::productId),
        field("lineId", &T::lineId),
        field("amount", &T::amount)
    );
};

struct ClearItemsEvent {
    std::optional<QString> orderId;
};
template <>
struct Fields<ClearItemsEvent> {
    using T = ClearItemsEvent;
    static constexpr auto name = "SaleEvent.clearItems";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId)
    );
};

struct SetUsersEvent {
    std::vector<UserEntity> users;
};
template <>
struct Fields<SetUsersEvent> {
    using T = SetUsersEvent;
    static constexpr auto name = "SaleEvent.setUsers";
    static constexpr auto fields = entries(
        field("users", &T::users)
    );
};

struct SelectSellerEvent {
    UserEntity seller;
    qint64 colorIndex = 0;
};
template <>
struct Fields<SelectSellerEvent> {
    using T = SelectSellerEvent;
    static constexpr auto name = "SaleEvent.selectSeller";
    static constexpr auto fields = entries(
        field("seller", &T::seller),
        field("colorIndex", &T::colorIndex)
    );
};

struct SetSellerEvent {
    UserEntity seller;
};
template <>
struct Fields<SetSellerEvent> {
    using T = SetSellerEvent;
    static constexpr auto name = "SaleEvent.setSeller";
    static constexpr auto fields = entries(
        field("seller", &T::seller)
    );
};

struct DeleteSellerEvent {
    UserEntity seller;
};
template <>
struct Fields<DeleteSellerEvent> {
    using T = DeleteSellerEvent;
    static constexpr auto name = "SaleEvent.deleteSeller";
    static constexpr auto fields = entries(
        field("seller", &T::seller)
    );
};

struct ChangeSellerEvent {
    QString oldSellerId;
    QString newSellerId;
};
template <>
struct Fields<ChangeSellerEvent> {
    using T = ChangeSellerEvent;
    static constexpr auto name = "SaleEvent.changeSeller";
    static constexpr auto fields = entries(
        field("oldSellerId", &T::oldSellerId),
        field("newSellerId", &T::newSellerId)
    );
};

struct GetCustomerDebtEvent {
    std::optional<QString> customerId;
};
template <>
struct Fields<GetCustomerDebtEvent> {
    using T = GetCustomerDebtEvent;
    static constexpr auto name = "SaleEvent.getCustomerDebt";
    static constexpr auto fields = entries(
        field("customerId", &T::customerId)
    );
};

struct AddPromoCodeEvent {
    QString promoCode;
};
template <>
struct Fields<AddPromoCodeEvent> {
    using T = AddPromoCodeEvent;
    static constexpr auto name = "SaleEvent.addPromoCode";
    static constexpr auto fields = entries(
        field("promoCode", &T::promoCode)
    );
};

struct DeletePromoCodeEvent {
    QString promoCode;
};
template <>
struct Fields<DeletePromoCodeEvent> {
    using T = DeletePromoCodeEvent;
    static constexpr auto name = "SaleEvent.deletePromoCode";
    static constexpr auto fields = entries(
        field("promoCode", &T::promoCode)
    );
};

struct CreatePostponeEvent {
    QString comment;
    QString time;
};
template <>
struct Fields<CreatePostponeEvent> {
    using T = CreatePostponeEvent;
    static constexpr auto name = "SaleEvent.createPostpone";
    static constexpr auto fields = entries(
        field("comment", &T::comment),
        field("time", &T::time)
    );
};

struct SetPostponeOrder {
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    bool isPostpone = false;
};
template <>
struct Fields<SetPostponeOrder> {
    using T = SetPostponeOrder;
    static constexpr auto name = "SaleEvent.setPostponeOrder";
    static constexpr auto fields = entries(
        field("order", &T::order),
        field("customer", &T::customer),
        field("isPostpone", &T::isPostpone)
    );
};

struct AddByBarcode {
    QString barcode;
};
template <>
struct Fields<AddByBarcode> {
    using T = AddByBarcode;
    static constexpr auto name = "SaleEvent.addByBarcode";
    static constexpr auto fields = entries(
        field("barcode", &T::barcode)
    );
};

struct SearchGiftCardEvent {
    QString code;
};
template <>
struct Fields<SearchGiftCardEvent> {
    using T = SearchGiftCardEvent;
    static constexpr auto name = "SaleEvent.searchGiftCard";
    static constexpr auto fields = entries(
        field("code", &T::code)
    );
};

struct AddGiftCardEvent {
    GiftCardEntity giftCard;
};
template <>
struct Fields<AddGiftCardEvent> {
    using T = AddGiftCardEvent;
    static constexpr auto name = "SaleEvent.addGiftCard";
    static constexpr auto fields = entries(
        field("giftCard", &T::giftCard)
    );
};

struct SetGiftCardEvent {
};
template <>
struct Fields<SetGiftCardEvent> {
    static constexpr auto name = "SaleEvent.setGiftCard";
    static constexpr auto fields = entries();
};

struct RemoveGiftCardEvent {
    QString id;
};
template <>
struct Fields<RemoveGiftCardEvent> {
    using T = RemoveGiftCardEvent;
    static constexpr auto name = "SaleEvent.removeGiftCard";
    static constexpr auto fields = entries(
        field("id", &T::id)
    );
};

struct RemoveGiftCardItemEvent {
};
template <>
struct Fields<RemoveGiftCardItemEvent> {
    static constexpr auto name = "SaleEvent.removeGiftCardItem";
    static constexpr auto fields = entries();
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

struct GetCustomerEvent {
    std::optional<QString> customerId;
};
template <>
struct Fields<GetCustomerEvent> {
    using T = GetCustomerEvent;
    static constexpr auto name = "SaleEvent.getCustomer";
    static constexpr auto fields = entries(
        field("customerId", &T::customerId)
    );
};

struct GetUserSelfEvent {
    bool getFromApi = false;
};
template <>
struct Fields<GetUserSelfEvent> {
    using T = GetUserSelfEvent;
    static constexpr auto name = "SaleEvent.getUserSelf";
    static constexpr auto fields = entries(
        field("getFromApi", &T::getFromApi)
    );
};

struct ExitCashboxShift {
    QString cashboxId;
    std::optional<QString> historyId;
};
template <>
struct Fields<ExitCashboxShift> {
    using T = ExitCashboxShift;
    static constexpr auto name = "SaleEvent.exitCashboxShift";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId),
        field("historyId", &T::historyId)
    );
};

struct JoinCashboxShift {
    QString cashboxId;
};
template <>
struct Fields<JoinCashboxShift> {
    using T = JoinCashboxShift;
    static constexpr auto name = "SaleEvent.joinCashboxShift";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId)
    );
};

struct GetHistoryDevice {
    QString historyId;
    qint64 deviceId = 0;
};
template <>
struct Fields<GetHistoryDevice> {
    using T = GetHistoryDevice;
    static constexpr auto name = "SaleEvent.getHistoryDevice";
    static constexpr auto fields = entries(
        field("historyId", &T::historyId),
        field("deviceId", &T::deviceId)
    );
};

struct GetCashboxStatus {
    QString cashboxId;
};
template <>
struct Fields<GetCashboxStatus> {
    using T = GetCashboxStatus;
    static constexpr auto name = "SaleEvent.getCashboxStatus";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId)
    );
};

struct SetTotalDiscountEvent {
    QString discountUnit;
    Num discountValue;
    bool isUserEntered = false;
    ChequeDiscountTrigger trigger = ChequeDiscountTrigger::manual;
};
template <>
struct Fields<SetTotalDiscountEvent> {
    using T = SetTotalDiscountEvent;
    static constexpr auto name = "SaleEvent.setTotalDiscount";
    static constexpr auto fields = entries(
        field("discountUnit", &T::discountUnit),
        field("discountValue", &T::discountValue),
        field("isUserEntered", &T::isUserEntered),
        field("trigger", &T::trigger)
    );
};

struct GetCashboxIntegration {
    QString cashboxId;
};
template <>
struct Fields<GetCashboxIntegration> {
    using T = GetCashboxIntegration;
    static constexpr auto name = "SaleEvent.getCashboxIntegration";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId)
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

struct QuickCashPayStartedEvent {
};
template <>
struct Fields<QuickCashPayStartedEvent> {
    static constexpr auto name = "SaleEvent.quickCashPayStarted";
    static constexpr auto fields = entries();
};

struct QuickCashPayFinishedEvent {
};
template <>
struct Fields<QuickCashPayFinishedEvent> {
    static constexpr auto name = "SaleEvent.quickCashPayFinished";
    static constexpr auto fields = entries();
};

}  // namespace marvo
