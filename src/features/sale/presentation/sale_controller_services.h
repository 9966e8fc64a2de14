#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/utils/num.h"
#include "features/till/public/till_values.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/till/public/sale_order_entity.h"
#include "features/sale/presentation/sale_controller_records.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/gift_card_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/permission_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

// The stored return order as its write left it.
struct WrittenReturnOrder {
    QString orderId;
    QString orderNumber;
    QString orderType;
    std::vector<OrderItemEntity> lines;  // the lines it returns
    std::vector<QString> lineIds;        // the line written for each chosen line, in the chosen order
};

// A return order after a returned quantity changed.
struct ChangedReturnLines {
    std::vector<OrderItemEntity> lines;
    std::optional<double> totalPrice;  // over every line of the order, exchange goods included
};

// An order whose payment stopped half-way: the program ended after its fiscal transaction left
// and before the paid order was stored. The sale screen continues with it instead of a new order.
struct UnfinishedPayment {
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    bool receiptIssued = false;  // the fiscal service's receipt for it is known
};

// The outcome of one inbound synchronisation run.
struct InboundSyncOutcome {
    bool success = false;
    QString text;                  // what to log about it
    std::exception_ptr error;      // the failure, when it carries one
};

// Everything the sale controller asks of the rest of the system: the cart writes (each runs on
// the open order's write queue), the lookups, the cash-shift server calls, the reference data and
// its watch streams, payment types, feature flags, synchronisation and analytics (the cash shift
// is the till's TillShift port). One seam, so
// that the controller runs against the real session objects or against a test's fake alike.
class SaleControllerServices {
public:
    using Amounts = QHash<QString, Num>;
    virtual ~SaleControllerServices() = default;

    // Open-order writes; each answers the refreshed order.
    virtual QCoro::Task<SaleOrderEntity> createOrder(QString cashBoxId, QString historyId, QString shopId) = 0;
    // The first stored, unpaid, not parked sale whose fiscal transaction is journalled and not
    // settled; none when every journalled payment is settled. Entries of orders that are paid or
    // no longer stored are settled on the way.
    virtual QCoro::Task<std::optional<UnfinishedPayment>> unfinishedPayment() = 0;
    virtual QCoro::Task<SaleOrderEntity> addItem(AddItemRequest request, Amounts amounts) = 0;
    virtual QCoro::Task<SaleOrderEntity> setDiscount(QString unit, double value, QString orderId, Amounts amounts,
                                                     QString productId) = 0;
    virtual QCoro::Task<SaleOrderEntity> setTotalDiscount(QString unit, double value, bool present, QString orderId,
                                                          Amounts amounts, bool byHand) = 0;
    virtual QCoro::Task<SaleOrderEntity> clearOrderTotalDiscount(QString orderId, Amounts amounts) = 0;
    virtual QCoro::Task<SaleOrderEntity> changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                                      Amounts amounts) = 0;
    virtual QCoro::Task<SaleOrderEntity> setCustomer(QString customerId, QString orderId, Amounts amounts) = 0;
    virtual QCoro::Task<SaleOrderEntity> removeCustomer(QString orderId, Amounts amounts) = 0;
    virtual QCoro::Task<SaleOrderEntity> clearItems(QString orderId) = 0;
    // Fails with PaidOrderException when the stored order is paid (after the writes queued before).
    virtual QCoro::Task<> requireUnpaid(QString orderId) = 0;
    virtual QCoro::Task<> createPostpone(QString comment, QString orderId, QString time) = 0;
    virtual QCoro::Task<double> getReturnedDebtAmount(QString parentOrderId) = 0;
    virtual QCoro::Task<WrittenReturnOrder> returnOrder(QString cashBoxId, std::vector<OrderItemEntity> items,
                                                        std::map<QString, std::vector<QString>> labels,
                                                        QString parentId, QString shopId) = 0;
    virtual QCoro::Task<ChangedReturnLines> putReturnItem(QString orderId, QString lineId, double amount) = 0;
    virtual QCoro::Task<SaleOrderEntity> addPromoCode(QString orderId, QString code, Amounts amounts) = 0;
    virtual QCoro::Task<SaleOrderEntity> deletePromoCode(QString orderId, QString code, Amounts amounts) = 0;
    virtual QCoro::Task<GiftCardEntity> searchGiftCard(QString code) = 0;
    virtual QCoro::Task<QString> removeGiftCard(qint64 giftCardId) = 0;

    // Product lookup (local catalogue).
    virtual QCoro::Task<std::vector<SaleProductEntity>> getByBarcode(QString code, QString shopId) = 0;
    virtual QCoro::Task<std::vector<SaleProductEntity>> getByAnyBarcode(QString code, QString shopId) = 0;
    virtual QCoro::Task<BarcodeSearchResult> searchByBarcode(QString code, QString orderId, QString shopId) = 0;
    virtual QCoro::Task<BarcodeSearchResult> searchByAdditionalBarcode(QString code, QString orderId,
                                                                      QString shopId) = 0;
    virtual QCoro::Task<BarcodeSearchResult> searchByScaleCode(QString orderId, qint64 scaleCode, double quantity,
                                                              QString shopId) = 0;
    // Whether the integration application is active for the company (false when not stored).
    virtual QCoro::Task<bool> isApplicationActive(QString applicationId) = 0;

    virtual QCoro::Task<OrderSyncCounts> getOrderSyncCounts() = 0;

    // Reference data.
    virtual QCoro::Task<CustomerEntity> getCustomer(std::optional<QString> customerId) = 0;
    virtual QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId) = 0;
    virtual QCoro::Task<std::optional<CompanyEntity>> getCompany(QString companyId) = 0;
    virtual QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) = 0;
    virtual Stream<CompanyEntity> listenCompany(QString companyId) = 0;
    virtual Stream<std::map<QString, PermissionEntity>> listenUserPermissions() = 0;
    virtual Stream<std::vector<ChequeEntity>> listenCheques() = 0;
    virtual Stream<LoyaltyProgramEntity> listenLoyaltyProgram() = 0;
    virtual Stream<std::vector<ShopEntity>> watchShops() = 0;
    virtual Stream<std::vector<UserEntity>> watchUsers() = 0;
    virtual Stream<bool> watchAllowNegativeBalance() = 0;
    virtual Stream<bool> watchGs1Enabled() = 0;
    virtual Stream<bool> watchMultipleBarcodesEnabled() = 0;
    virtual Stream<bool> watchEposEnabled() = 0;
    virtual Stream<std::optional<DiscountLimitSettings>> watchDiscountLimitSettings() = 0;

    // Payments, flags, synchronisation, analytics.
    virtual QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(QString cashboxId) = 0;
    virtual QCoro::Task<> prefetchMarvoPayShops() = 0;
    virtual bool isFullyPaidByMarvoPay(const OrderEntity& order) = 0;
    virtual bool isSalesQuickCreateProductEnabled() = 0;
    // resource: "productSettings" or "company".
    virtual QCoro::Task<InboundSyncOutcome> runInboundSync(QString resource) = 0;
    virtual void sendAnalytics(QString event) = 0;
};

}  // namespace marvo
