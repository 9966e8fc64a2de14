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
struct EntityOf<PrefetchMarvoPayShopsEvent> {
    static constexpr auto name = "SaleEvent.prefetchMarvoPayShops";
    static constexpr auto fields = std::tuple{};
};

struct ChangeStatusEvent {
    std::optional<RequestStatus> getUserSelfStatus;
    std::optional<RequestStatus> createOrderStatus;
    std::optional<RequestStatus> orderActionStatus;
    std::optional<RequestStatus> createPostponeStatus;
    std::optional<RequestStatus> addPromoCodeStatus;
    std::optional<RequestStatus> deletePromoCodeStatus;
    std::optional<RequestStatus> paymentStatus;
    std::optional<QString> errorMessage;
    std::optional<std::vector<SaleProductEntity>> productsWithSameBarcode;
    std::optional<bool> hasProductsWithSameBarcode;
    std::optional<RequestStatus> exitCashboxShift;
    std::optional<RequestStatus> getCashboxStatus;
    std::optional<RequestStatus> getHistoryDevice;
    std::optional<RequestStatus> joinCashboxShift;
};
template <>
struct EntityOf<ChangeStatusEvent> {
    using T = ChangeStatusEvent;
    static constexpr auto name = "SaleEvent.changeStatus";
    static constexpr auto fields = std::tuple{
        entityField("getUserSelfStatus", &T::getUserSelfStatus),
        entityField("createOrderStatus", &T::createOrderStatus),
        entityField("orderActionStatus", &T::orderActionStatus),
        entityField("createPostponeStatus", &T::createPostponeStatus),
        entityField("addPromoCodeStatus", &T::addPromoCodeStatus),
        entityField("deletePromoCodeStatus", &T::deletePromoCodeStatus),
        entityField("paymentStatus", &T::paymentStatus),
        entityField("errorMessage", &T::errorMessage),
        entityField("productsWithSameBarcode", &T::productsWithSameBarcode),
        entityField("hasProductsWithSameBarcode", &T::hasProductsWithSameBarcode),
        entityField("exitCashboxShift", &T::exitCashboxShift),
        entityField("getCashboxStatus", &T::getCashboxStatus),
        entityField("getHistoryDevice", &T::getHistoryDevice),
        entityField("joinCashboxShift", &T::joinCashboxShift),
    };
};

struct CreateOrderEvent {
    QString cashBoxId;
    std::optional<QString> shopId;
    std::optional<QString> historyId;
};
template <>
struct EntityOf<CreateOrderEvent> {
    using T = CreateOrderEvent;
    static constexpr auto name = "SaleEvent.createOrder";
    static constexpr auto fields = std::tuple{
        entityField("cashBoxId", &T::cashBoxId),
        entityField("shopId", &T::shopId),
        entityField("historyId", &T::historyId),
    };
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
struct EntityOf<AddItemEvent> {
    using T = AddItemEvent;
    static constexpr auto name = "SaleEvent.addItem";
    static constexpr auto fields = std::tuple{
        entityField("productId", &T::productId),
        entityField("measurementValue", &T::measurementValue),
        entityField("availableAmount", &T::availableAmount),
        entityField("isMarked", &T::isMarked),
        entityField("freePrice", &T::freePrice),
        entityField("price", &T::price),
        entityField("sortByLastAdd", &T::sortByLastAdd),
        entityField("codes", &T::codes),
    };
};

struct ChangeWholesaleSwitchEvent {
    bool value = false;
};
template <>
struct EntityOf<ChangeWholesaleSwitchEvent> {
    using T = ChangeWholesaleSwitchEvent;
    static constexpr auto name = "SaleEvent.changeWholesaleSwitch";
    static constexpr auto fields = std::tuple{
        entityField("value", &T::value),
    };
};

struct SetDiscountEvent {
    QString discountUnit;
    Num discountValue;
    QString productId;
};
template <>
struct EntityOf<SetDiscountEvent> {
    using T = SetDiscountEvent;
    static constexpr auto name = "SaleEvent.setDiscount";
    static constexpr auto fields = std::tuple{
        entityField("discountUnit", &T::discountUnit),
        entityField("discountValue", &T::discountValue),
        entityField("productId", &T::productId),
    };
};

struct SetCommentEvent {
    QString comment;
};
template <>
struct EntityOf<SetCommentEvent> {
    using T = SetCommentEvent;
    static constexpr auto name = "SaleEvent.setComment";
    static constexpr auto fields = std::tuple{
        entityField("comment", &T::comment),
    };
};

struct SetCustomerEvent {
    CustomerEntity customer;
    bool checkAuthCode = false;
    std::optional<QString> authCode;
    std::optional<QString> authCodeId;
    std::optional<QString> authType;
};
template <>
struct EntityOf<SetCustomerEvent> {
    using T = SetCustomerEvent;
    static constexpr auto name = "SaleEvent.setCustomer";
    static constexpr auto fields = std::tuple{
        entityField("customer", &T::customer),
        entityField("checkAuthCode", &T::checkAuthCode),
        entityField("authCode", &T::authCode),
        entityField("authCodeId", &T::authCodeId),
        entityField("authType", &T::authType),
    };
};

struct RemoveCustomerEvent {
};
template <>
struct EntityOf<RemoveCustomerEvent> {
    static constexpr auto name = "SaleEvent.removeCustomer";
    static constexpr auto fields = std::tuple{};
};

struct SetChequesEvent {
    std::vector<ChequeEntity> cheques;
};
template <>
struct EntityOf<SetChequesEvent> {
    using T = SetChequesEvent;
    static constexpr auto name = "SaleEvent.setCheques";
    static constexpr auto fields = std::tuple{
        entityField("cheques", &T::cheques),
    };
};

struct SetShopEvent {
    ShopEntity shop;
};
template <>
struct EntityOf<SetShopEvent> {
    using T = SetShopEvent;
    static constexpr auto name = "SaleEvent.setShop";
    static constexpr auto fields = std::tuple{
        entityField("shop", &T::shop),
    };
};

struct SetLoyaltyProgramEvent {
    LoyaltyProgramEntity loyaltyProgram;
};
template <>
struct EntityOf<SetLoyaltyProgramEvent> {
    using T = SetLoyaltyProgramEvent;
    static constexpr auto name = "SaleEvent.setLoyaltyProgram";
    static constexpr auto fields = std::tuple{
        entityField("loyaltyProgram", &T::loyaltyProgram),
    };
};

struct ClearStateEvent {
};
template <>
struct EntityOf<ClearStateEvent> {
    static constexpr auto name = "SaleEvent.clearState";
    static constexpr auto fields = std::tuple{};
};

struct GetCashBoxesEvent {
    std::optional<QString> shopId;
};
template <>
struct EntityOf<GetCashBoxesEvent> {
    using T = GetCashBoxesEvent;
    static constexpr auto name = "SaleEvent.getCashBoxes";
    static constexpr auto fields = std::tuple{
        entityField("shopId", &T::shopId),
    };
};

struct ReturnOrderEvent {
    QString cashBoxId;
    QString shopId;
    std::vector<OrderItemEntity> returnItems;
    OrderEntity order;
    std::map<QString, std::vector<QString>> labels;
};
template <>
struct EntityOf<ReturnOrderEvent> {
    using T = ReturnOrderEvent;
    static constexpr auto name = "SaleEvent.returnOrder";
    static constexpr auto fields = std::tuple{
        entityField("cashBoxId", &T::cashBoxId),
        entityField("shopId", &T::shopId),
        entityField("returnItems", &T::returnItems),
        entityField("order", &T::order),
        entityField("labels", &T::labels),
    };
};

struct ClearReturnEvent {
};
template <>
struct EntityOf<ClearReturnEvent> {
    static constexpr auto name = "SaleEvent.clearReturn";
    static constexpr auto fields = std::tuple{};
};

struct PutReturnItemEvent {
    QString productId;
    Num amount;
};
template <>
struct EntityOf<PutReturnItemEvent> {
    using T = PutReturnItemEvent;
    static constexpr auto name = "SaleEvent.putReturnItem";
    static constexpr auto fields = std::tuple{
        entityField("productId", &T::productId),
        entityField("amount", &T::amount),
    };
};

struct ClearItemsEvent {
    std::optional<QString> orderId;
};
template <>
struct EntityOf<ClearItemsEvent> {
    using T = ClearItemsEvent;
    static constexpr auto name = "SaleEvent.clearItems";
    static constexpr auto fields = std::tuple{
        entityField("orderId", &T::orderId),
    };
};

struct SetUsersEvent {
    std::vector<UserEntity> users;
};
template <>
struct EntityOf<SetUsersEvent> {
    using T = SetUsersEvent;
    static constexpr auto name = "SaleEvent.setUsers";
    static constexpr auto fields = std::tuple{
        entityField("users", &T::users),
    };
};

struct SelectSellerEvent {
    UserEntity seller;
    qint64 colorIndex = 0;
};
template <>
struct EntityOf<SelectSellerEvent> {
    using T = SelectSellerEvent;
    static constexpr auto name = "SaleEvent.selectSeller";
    static constexpr auto fields = std::tuple{
        entityField("seller", &T::seller),
        entityField("colorIndex", &T::colorIndex),
    };
};

struct SetSellerEvent {
    UserEntity seller;
};
template <>
struct EntityOf<SetSellerEvent> {
    using T = SetSellerEvent;
    static constexpr auto name = "SaleEvent.setSeller";
    static constexpr auto fields = std::tuple{
        entityField("seller", &T::seller),
    };
};

struct DeleteSellerEvent {
    UserEntity seller;
};
template <>
struct EntityOf<DeleteSellerEvent> {
    using T = DeleteSellerEvent;
    static constexpr auto name = "SaleEvent.deleteSeller";
    static constexpr auto fields = std::tuple{
        entityField("seller", &T::seller),
    };
};

struct ChangeSellerEvent {
    QString oldSellerId;
    QString newSellerId;
};
template <>
struct EntityOf<ChangeSellerEvent> {
    using T = ChangeSellerEvent;
    static constexpr auto name = "SaleEvent.changeSeller";
    static constexpr auto fields = std::tuple{
        entityField("oldSellerId", &T::oldSellerId),
        entityField("newSellerId", &T::newSellerId),
    };
};

struct GetCustomerDebtEvent {
    std::optional<QString> customerId;
};
template <>
struct EntityOf<GetCustomerDebtEvent> {
    using T = GetCustomerDebtEvent;
    static constexpr auto name = "SaleEvent.getCustomerDebt";
    static constexpr auto fields = std::tuple{
        entityField("customerId", &T::customerId),
    };
};

struct AddPromoCodeEvent {
    QString promoCode;
};
template <>
struct EntityOf<AddPromoCodeEvent> {
    using T = AddPromoCodeEvent;
    static constexpr auto name = "SaleEvent.addPromoCode";
    static constexpr auto fields = std::tuple{
        entityField("promoCode", &T::promoCode),
    };
};

struct DeletePromoCodeEvent {
    QString promoCode;
};
template <>
struct EntityOf<DeletePromoCodeEvent> {
    using T = DeletePromoCodeEvent;
    static constexpr auto name = "SaleEvent.deletePromoCode";
    static constexpr auto fields = std::tuple{
        entityField("promoCode", &T::promoCode),
    };
};

struct CreatePostponeEvent {
    QString comment;
    QString time;
};
template <>
struct EntityOf<CreatePostponeEvent> {
    using T = CreatePostponeEvent;
    static constexpr auto name = "SaleEvent.createPostpone";
    static constexpr auto fields = std::tuple{
        entityField("comment", &T::comment),
        entityField("time", &T::time),
    };
};

struct SetPostponeOrder {
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    bool isPostpone = false;
};
template <>
struct EntityOf<SetPostponeOrder> {
    using T = SetPostponeOrder;
    static constexpr auto name = "SaleEvent.setPostponeOrder";
    static constexpr auto fields = std::tuple{
        entityField("order", &T::order),
        entityField("customer", &T::customer),
        entityField("isPostpone", &T::isPostpone),
    };
};

struct AddByBarcode {
    QString barcode;
};
template <>
struct EntityOf<AddByBarcode> {
    using T = AddByBarcode;
    static constexpr auto name = "SaleEvent.addByBarcode";
    static constexpr auto fields = std::tuple{
        entityField("barcode", &T::barcode),
    };
};

struct SearchGiftCardEvent {
    QString code;
};
template <>
struct EntityOf<SearchGiftCardEvent> {
    using T = SearchGiftCardEvent;
    static constexpr auto name = "SaleEvent.searchGiftCard";
    static constexpr auto fields = std::tuple{
        entityField("code", &T::code),
    };
};

struct AddGiftCardEvent {
    GiftCardEntity giftCard;
};
template <>
struct EntityOf<AddGiftCardEvent> {
    using T = AddGiftCardEvent;
    static constexpr auto name = "SaleEvent.addGiftCard";
    static constexpr auto fields = std::tuple{
        entityField("giftCard", &T::giftCard),
    };
};

struct SetGiftCardEvent {
};
template <>
struct EntityOf<SetGiftCardEvent> {
    static constexpr auto name = "SaleEvent.setGiftCard";
    static constexpr auto fields = std::tuple{};
};

struct RemoveGiftCardEvent {
    QString id;
};
template <>
struct EntityOf<RemoveGiftCardEvent> {
    using T = RemoveGiftCardEvent;
    static constexpr auto name = "SaleEvent.removeGiftCard";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
    };
};

struct RemoveGiftCardItemEvent {
};
template <>
struct EntityOf<RemoveGiftCardItemEvent> {
    static constexpr auto name = "SaleEvent.removeGiftCardItem";
    static constexpr auto fields = std::tuple{};
};

struct SetPermissions {
    std::map<QString, PermissionEntity> permissions;
};
template <>
struct EntityOf<SetPermissions> {
    using T = SetPermissions;
    static constexpr auto name = "SaleEvent.setPermissions";
    static constexpr auto fields = std::tuple{
        entityField("permissions", &T::permissions),
    };
};

struct SetCompanyEvent {
    CompanyEntity company;
};
template <>
struct EntityOf<SetCompanyEvent> {
    using T = SetCompanyEvent;
    static constexpr auto name = "SaleEvent.setCompany";
    static constexpr auto fields = std::tuple{
        entityField("company", &T::company),
    };
};

struct SetAllowNegativeBalanceEvent {
    bool allowNegativeBalance = false;
};
template <>
struct EntityOf<SetAllowNegativeBalanceEvent> {
    using T = SetAllowNegativeBalanceEvent;
    static constexpr auto name = "SaleEvent.setAllowNegativeBalance";
    static constexpr auto fields = std::tuple{
        entityField("allowNegativeBalance", &T::allowNegativeBalance),
    };
};

struct SetGs1EnabledEvent {
    bool gs1Enabled = false;
};
template <>
struct EntityOf<SetGs1EnabledEvent> {
    using T = SetGs1EnabledEvent;
    static constexpr auto name = "SaleEvent.setGs1Enabled";
    static constexpr auto fields = std::tuple{
        entityField("gs1Enabled", &T::gs1Enabled),
    };
};

struct SetMultipleBarcodesEnabledEvent {
    bool multipleBarcodesEnabled = false;
};
template <>
struct EntityOf<SetMultipleBarcodesEnabledEvent> {
    using T = SetMultipleBarcodesEnabledEvent;
    static constexpr auto name = "SaleEvent.setMultipleBarcodesEnabled";
    static constexpr auto fields = std::tuple{
        entityField("multipleBarcodesEnabled", &T::multipleBarcodesEnabled),
    };
};

struct SetEposEnabledEvent {
    bool eposEnabled = false;
};
template <>
struct EntityOf<SetEposEnabledEvent> {
    using T = SetEposEnabledEvent;
    static constexpr auto name = "SaleEvent.setEposEnabled";
    static constexpr auto fields = std::tuple{
        entityField("eposEnabled", &T::eposEnabled),
    };
};

struct SetDiscountLimitSettingsEvent {
    std::optional<DiscountLimitSettings> settings;
};
template <>
struct EntityOf<SetDiscountLimitSettingsEvent> {
    using T = SetDiscountLimitSettingsEvent;
    static constexpr auto name = "SaleEvent.setDiscountLimitSettings";
    static constexpr auto fields = std::tuple{
        entityField("settings", &T::settings),
    };
};

struct DiscountLimitNoticeShownEvent {
};
template <>
struct EntityOf<DiscountLimitNoticeShownEvent> {
    static constexpr auto name = "SaleEvent.discountLimitNoticeShown";
    static constexpr auto fields = std::tuple{};
};

struct GetCustomerEvent {
    std::optional<QString> customerId;
};
template <>
struct EntityOf<GetCustomerEvent> {
    using T = GetCustomerEvent;
    static constexpr auto name = "SaleEvent.getCustomer";
    static constexpr auto fields = std::tuple{
        entityField("customerId", &T::customerId),
    };
};

struct GetUserSelfEvent {
    bool getFromApi = false;
};
template <>
struct EntityOf<GetUserSelfEvent> {
    using T = GetUserSelfEvent;
    static constexpr auto name = "SaleEvent.getUserSelf";
    static constexpr auto fields = std::tuple{
        entityField("getFromApi", &T::getFromApi),
    };
};

struct ExitCashboxShift {
    QString cashboxId;
    std::optional<QString> historyId;
};
template <>
struct EntityOf<ExitCashboxShift> {
    using T = ExitCashboxShift;
    static constexpr auto name = "SaleEvent.exitCashboxShift";
    static constexpr auto fields = std::tuple{
        entityField("cashboxId", &T::cashboxId),
        entityField("historyId", &T::historyId),
    };
};

struct JoinCashboxShift {
    QString cashboxId;
};
template <>
struct EntityOf<JoinCashboxShift> {
    using T = JoinCashboxShift;
    static constexpr auto name = "SaleEvent.joinCashboxShift";
    static constexpr auto fields = std::tuple{
        entityField("cashboxId", &T::cashboxId),
    };
};

struct GetHistoryDevice {
    QString historyId;
    qint64 deviceId = 0;
};
template <>
struct EntityOf<GetHistoryDevice> {
    using T = GetHistoryDevice;
    static constexpr auto name = "SaleEvent.getHistoryDevice";
    static constexpr auto fields = std::tuple{
        entityField("historyId", &T::historyId),
        entityField("deviceId", &T::deviceId),
    };
};

struct GetCashboxStatus {
    QString cashboxId;
};
template <>
struct EntityOf<GetCashboxStatus> {
    using T = GetCashboxStatus;
    static constexpr auto name = "SaleEvent.getCashboxStatus";
    static constexpr auto fields = std::tuple{
        entityField("cashboxId", &T::cashboxId),
    };
};

struct SetTotalDiscountEvent {
    QString discountUnit;
    Num discountValue;
    bool isUserEntered = false;
    ChequeDiscountTrigger trigger = ChequeDiscountTrigger::manual;
};
template <>
struct EntityOf<SetTotalDiscountEvent> {
    using T = SetTotalDiscountEvent;
    static constexpr auto name = "SaleEvent.setTotalDiscount";
    static constexpr auto fields = std::tuple{
        entityField("discountUnit", &T::discountUnit),
        entityField("discountValue", &T::discountValue),
        entityField("isUserEntered", &T::isUserEntered),
        entityField("trigger", &T::trigger),
    };
};

struct GetCashboxIntegration {
    QString cashboxId;
};
template <>
struct EntityOf<GetCashboxIntegration> {
    using T = GetCashboxIntegration;
    static constexpr auto name = "SaleEvent.getCashboxIntegration";
    static constexpr auto fields = std::tuple{
        entityField("cashboxId", &T::cashboxId),
    };
};

struct GetSalePaymentTypesEvent {
    QString cashboxId;
};
template <>
struct EntityOf<GetSalePaymentTypesEvent> {
    using T = GetSalePaymentTypesEvent;
    static constexpr auto name = "SaleEvent.getSalePaymentTypes";
    static constexpr auto fields = std::tuple{
        entityField("cashboxId", &T::cashboxId),
    };
};

struct QuickCashPayStartedEvent {
};
template <>
struct EntityOf<QuickCashPayStartedEvent> {
    static constexpr auto name = "SaleEvent.quickCashPayStarted";
    static constexpr auto fields = std::tuple{};
};

struct QuickCashPayFinishedEvent {
};
template <>
struct EntityOf<QuickCashPayFinishedEvent> {
    static constexpr auto name = "SaleEvent.quickCashPayFinished";
    static constexpr auto fields = std::tuple{};
};

}  // namespace marvo
