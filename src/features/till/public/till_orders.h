#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/till/public/sale_order_entity.h"
#include "features/till/public/till_values.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/gift_card_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/order_item_entity.h"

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

// The till's open orders: their creation and every write to them. Each write runs on the open
// order's write queue, one after another, and answers the order as written; `Amounts` (product id
// -> quantity known to be available) fills the answered lines' available quantities.
class TillOrders {
public:
    using Amounts = QHash<QString, Num>;
    virtual ~TillOrders() = default;

    virtual QCoro::Task<SaleOrderEntity> createOrder(QString cashBoxId, QString historyId, QString shopId) = 0;
    virtual QCoro::Task<bool> orderExists(QString orderId) = 0;
    // What became of an open order: still open, parked (postponed: it is continued from the
    // postponed list, its quantities held in the inactive stock, whatever its park status says
    // of its time), paid (its sale is done), or gone (no such order, a deleted one, or no id).
    enum class OrderFate { open, parked, paid, gone };
    virtual QCoro::Task<OrderFate> orderFate(QString orderId) = 0;
    // Removes the order when it is still open: unpaid and not parked. Paid and parked orders
    // (also those past their time) stay; an order that is gone is no failure.
    virtual QCoro::Task<> deleteOpenOrder(QString orderId) = 0;
    // The selling screen leaves its open order for another while it may still be empty. The next
    // receipt opened in the session first removes it if it is (and takes its number when it was
    // the last drawn); any other order stays as it is. Nothing is raised, nothing waited for.
    virtual void leaveEmptyOrder(QString orderId) = 0;
    // The whole receipt written over the open order; answers the written order.
    virtual QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId,
                                                     QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                                     QString shopId, QString shopName) = 0;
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
    // Parks the open order: comment and time stored, its quantities moved to inactive stock.
    virtual QCoro::Task<> createPostpone(QString comment, QString orderId, QString time) = 0;
    // Returns: the debt of `parentOrderId` that paid returns already gave back; the local return
    // order of the chosen lines (labels: marking codes by product); a returned quantity per line.
    virtual QCoro::Task<double> getReturnedDebtAmount(QString parentOrderId) = 0;
    virtual QCoro::Task<WrittenReturnOrder> returnOrder(QString cashBoxId, std::vector<OrderItemEntity> items,
                                                        std::map<QString, std::vector<QString>> labels,
                                                        QString parentId, QString shopId) = 0;
    virtual QCoro::Task<ChangedReturnLines> putReturnItem(QString orderId, QString lineId, double amount) = 0;
    // Promo codes and gift cards: this till has no store of them; every request fails with
    // SaleOperationUnavailable.
    virtual QCoro::Task<SaleOrderEntity> addPromoCode(QString orderId, QString code, Amounts amounts) = 0;
    virtual QCoro::Task<SaleOrderEntity> deletePromoCode(QString orderId, QString code, Amounts amounts) = 0;
    virtual QCoro::Task<GiftCardEntity> searchGiftCard(QString code) = 0;
    virtual QCoro::Task<QString> removeGiftCard(qint64 giftCardId) = 0;
};

}  // namespace marvo
