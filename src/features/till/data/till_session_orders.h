#pragma once

#include <memory>

#include "features/till/public/till_orders.h"

namespace marvo {

class FiscalTransactionJournal;
class MarvoSqliteDatabase;
class SaleDbClient;
class SaleReferenceData;
class SaleRepositoryImpl;

// The till's open orders over the session's sale cart: the writes go through the repository, on
// the order's write queue; the order's fate is read from the store; a payment the program stopped
// in is found through the fiscal journal (none without a journal). Gift cards have no store in
// this system and always fail.
class TillSessionOrders : public TillOrders {
public:
    struct Parts {
        std::shared_ptr<SaleRepositoryImpl> repository;
        std::shared_ptr<SaleDbClient> client;
        MarvoSqliteDatabase* db = nullptr;
        std::shared_ptr<FiscalTransactionJournal> fiscalJournal;
        // The stored customers, for the customer of an interrupted payment.
        std::shared_ptr<SaleReferenceData> reference;
    };
    explicit TillSessionOrders(Parts parts) : _p(std::move(parts)) {}

    QCoro::Task<SaleOrderEntity> createOrder(QString cashBoxId, QString historyId, QString shopId) override;
    QCoro::Task<bool> orderExists(QString orderId) override;
    QCoro::Task<OrderFate> orderFate(QString orderId) override;
    QCoro::Task<> deleteOpenOrder(QString orderId) override;
    void leaveEmptyOrder(QString orderId) override;
    QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId, QString cashboxName,
                                             std::vector<SaleOrderItemEntity> lines, QString shopId, QString shopName) override;
    QCoro::Task<std::optional<UnfinishedPayment>> unfinishedPayment() override;
    QCoro::Task<SaleOrderEntity> addItem(AddItemRequest request, Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> setDiscount(QString unit, double value, QString orderId, Amounts amounts,
                                             QString productId) override;
    QCoro::Task<SaleOrderEntity> setTotalDiscount(QString unit, double value, bool present, QString orderId,
                                                  Amounts amounts, bool byHand) override;
    QCoro::Task<SaleOrderEntity> clearOrderTotalDiscount(QString orderId, Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                              Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> setCustomer(QString customerId, QString orderId, Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> removeCustomer(QString orderId, Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> clearItems(QString orderId) override;
    QCoro::Task<> requireUnpaid(QString orderId) override;
    QCoro::Task<> createPostpone(QString comment, QString orderId, QString time) override;
    QCoro::Task<double> getReturnedDebtAmount(QString parentOrderId) override;
    QCoro::Task<WrittenReturnOrder> returnOrder(QString cashBoxId, std::vector<OrderItemEntity> items,
                                                std::map<QString, std::vector<QString>> labels, QString parentId,
                                                QString shopId) override;
    QCoro::Task<ChangedReturnLines> putReturnItem(QString orderId, QString lineId, double amount) override;
    QCoro::Task<SaleOrderEntity> addPromoCode(QString orderId, QString code, Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> deletePromoCode(QString orderId, QString code, Amounts amounts) override;
    QCoro::Task<GiftCardEntity> searchGiftCard(QString code) override;
    QCoro::Task<QString> removeGiftCard(qint64 giftCardId) override;

private:
    Parts _p;
};

}  // namespace marvo
