/*
 * Puts four port interfaces behind one object, so that order writes, product lookups, the cash
 * shift and reference data all draw on a single bundle of session parts held in _p. Calls come in
 * three shapes: tasks to await, streams to subscribe to, and a few plain functions. Many order
 * writes take Amounts and return a SaleOrderEntity by value, so an entity the caller already holds
 * is not updated by the call. Shift commands have a second stage, because their confirmation
 * arrives over the websocket through ShiftAnswerWaiter.
 */
#pragma once

#include <memory>

#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/till/public/till_shift.h"

namespace marvo {

// Names are enough here because Parts holds these types through shared_ptr or a raw pointer, and
// shared_ptr fixes its deleter when it is created. Holding one by value or in a unique_ptr would
// need its full header.
class CompanyPaymentTypesRepository;
class DiscountLimitRepository;
class FeatureFlagsService;
class FiscalTransactionJournal;
class InboundSyncEngine;
class LocalStorage;
class MarvoPayShopsPrefetch;
class MarvoSqliteDatabase;
class SaleAccountCalls;
class SaleDbClient;
class SaleProductLookup;
class SaleReferenceData;
class ShiftAnswerWaiter;
class SaleRepositoryImpl;

// The till's ports over the sale cart of this session, as the sale screen's controller takes them: the open-order writes (through
// the repository, on the order's write queue), the product lookup, the cash-shift calls, the
// discount-limit settings and the sale's reference data, the cashbox's payment types, the payment
// service's shops, the inbound synchronisation's on-demand runs, the feature flags and analytics.
// A part the session does not hand in (a test's services) fails with SaleOperationUnavailable or
// reports an incomplete run; gift cards have no store in this system and always fail.
class TillSessionServices : public TillLookups, public TillOrders, public TillReferences, public TillShift {
public:
    // An aggregate whose members all start out null, so a caller may fill in just those it has. A
    // positional brace list follows declaration order: a field inserted in the middle shifts the
    // later values of such a list.
    struct Parts {
        std::shared_ptr<SaleRepositoryImpl> repository;
        std::shared_ptr<SaleDbClient> client;
        std::shared_ptr<SaleProductLookup> lookup;
        std::shared_ptr<SaleAccountCalls> account;
        std::shared_ptr<DiscountLimitRepository> discountLimits;
        std::shared_ptr<SaleReferenceData> reference;
        // Borrowed, unlike the shared pointers around them: this object keeps neither the database
        // nor the storage alive, so both must outlive it and the tasks it has started.
        MarvoSqliteDatabase* db = nullptr;
        LocalStorage* storage = nullptr;
        std::shared_ptr<CompanyPaymentTypesRepository> paymentTypes;
        std::shared_ptr<MarvoPayShopsPrefetch> marvoPayShops;
        std::shared_ptr<InboundSyncEngine> inboundSync;
        std::shared_ptr<FeatureFlagsService> featureFlags;
        std::shared_ptr<FiscalTransactionJournal> fiscalJournal;
        // Waits for the websocket's answers to the shift's commands; none: nothing is ever confirmed.
        std::shared_ptr<ShiftAnswerWaiter> shiftAnswers;
    };
    // Takes over the bundle without checking it, so a missing part shows up when a method needs
    // it, not at construction.
    explicit TillSessionServices(Parts parts) : _p(std::move(parts)) {}

    // The coroutines take their arguments by value, which puts copies in the coroutine frame; a
    // reference to a caller's temporary would dangle after the first suspension. Signatures must
    // match the port headers, or override stops the build.
    QCoro::Task<SaleOrderEntity> createOrder(QString cashBoxId, QString historyId, QString shopId) override;
    QCoro::Task<bool> orderExists(QString orderId) override;
    QCoro::Task<OrderFate> orderFate(QString orderId) override;
    QCoro::Task<> deleteOpenOrder(QString orderId) override;
    // Returns void where deleteOpenOrder returns a task, so a caller cannot await it or sequence
    // later steps behind work it may leave running.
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
    // The new seller comes before the old one. All three ids are QString, so passing the old
    // seller first still compiles and swaps the two.
    QCoro::Task<SaleOrderEntity> changeSeller(QString newSellerId, QString oldSellerId, QString orderId,
                                              Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> setCustomer(QString customerId, QString orderId, Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> removeCustomer(QString orderId, Amounts amounts) override;
    QCoro::Task<SaleOrderEntity> clearItems(QString orderId) override;
    // Gives no value, so a refusal can reach the caller only as an exception, and only if the task
    // is awaited.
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

    QCoro::Task<std::vector<SaleProductEntity>> getByBarcode(QString code, QString shopId) override;
    QCoro::Task<std::vector<SaleProductEntity>> getByAnyBarcode(QString code, QString shopId) override;
    QCoro::Task<BarcodeSearchResult> searchByBarcode(QString code, QString orderId, QString shopId) override;
    QCoro::Task<BarcodeSearchResult> searchByAdditionalBarcode(QString code, QString orderId, QString shopId) override;
    // The order id leads here, while the two searches above lead with the code. Swapping orderId
    // and shopId compiles, since both are QString.
    QCoro::Task<BarcodeSearchResult> searchByScaleCode(QString orderId, qint64 scaleCode, double quantity,
                                                      QString shopId) override;
    QCoro::Task<bool> isApplicationActive(QString applicationId) override;
    // page and limit are neighbouring qint64 values, so passing 50 and 1 in that order asks for
    // page 50 with a limit of 1. An absent shopId is a different value from an empty string, and
    // an absent includeOutOfStock is different from false.
    QCoro::Task<TillProductPage> searchProducts(QString query, qint64 page, qint64 limit, std::optional<QString> shopId,
                                                std::optional<bool> includeOutOfStock) override;
    QCoro::Task<std::vector<CustomerEntity>> searchCustomers(QString query) override;
    // An optional holding 0.0 still converts to true, so test has_value and the number separately.
    // Using value_or(0) would merge a stock of zero with no stock figure at all.
    QCoro::Task<std::optional<double>> currentStock(QString productId, std::optional<QString> shopId) override;
    QCoro::Task<std::optional<SaleProductEntity>> productByScaleCode(qint64 scaleCode, std::optional<QString> shopId) override;

    QCoro::Task<UserEntity> getUserSelf(bool fromApi) override;
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) override;
    QCoro::Task<std::optional<HistoryDeviceEntity>> getCashboxHistory(qint64 deviceId, QString historyId) override;
    QCoro::Task<JoinConfirmation> joinShift(QString cashboxId, CancellationToken cancel) override;
    QCoro::Task<> leaveShift(QString cashboxId) override;
    QCoro::Task<QString> changeCashBox(QString cashboxId) override;
    // wait is typed in milliseconds, and a std::chrono::seconds argument converts without loss: 5
    // s arrives as 5000 ms. joinShift takes a token but no such duration.
    QCoro::Task<CashboxChange> moveToCashbox(QString cashboxId, std::chrono::milliseconds wait,
                                             CancellationToken cancel) override;
    QCoro::Task<> saveCurrentCashboxId(QString cashboxId) override;
    QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QStringList shopIds, QString shopId) override;
    QCoro::Task<OrderSyncCounts> getOrderSyncCounts() override;

    QCoro::Task<CustomerEntity> getCustomer(std::optional<QString> customerId) override;
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId) override;
    QCoro::Task<std::optional<CompanyEntity>> getCompany(QString companyId) override;
    // Look ids up with contains or find: QHash::value returns a default-built DiscountPriceBasis
    // for an id the hash lacks, which looks like a real answer.
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) override;
    // The element is a plain CompanyEntity, so unlike getCompany this stream has no element that
    // stands for an absent company.
    Stream<CompanyEntity> listenCompany(QString companyId) override;
    Stream<std::map<QString, PermissionEntity>> listenUserPermissions() override;
    Stream<std::vector<ChequeEntity>> listenCheques() override;
    Stream<LoyaltyProgramEntity> listenLoyaltyProgram() override;
    QCoro::Task<std::vector<ShopEntity>> getShops() override;
    Stream<std::vector<ShopEntity>> watchShops() override;
    Stream<std::vector<UserEntity>> watchUsers() override;
    Stream<TillSwitches> watchSwitches() override;

    QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(QString cashboxId) override;
    QCoro::Task<> prefetchMarvoPayShops() override;
    // A plain function, so the reference to the caller's order has to hold only until the call
    // returns. Turning it into a coroutine would call for a copy.
    bool isFullyPaidByMarvoPay(const OrderEntity& order) override;
    bool isSalesQuickCreateProductEnabled() override;
    QCoro::Task<InboundSyncOutcome> runInboundSync(QString resource) override;
    void sendAnalytics(QString event) override;

private:
    // The session's waiter, or one that hears nothing when the session handed none in.
    ShiftAnswerWaiter& shiftAnswers();

    // After a cashbox change whose answer was lost: returns when the back office has the user at
    // the cashbox; throws NotCarriedOut or OutcomeUnknown otherwise.
    QCoro::Task<> settleCashboxChange(QString cashboxId);
    // Copying this object copies the pointers, so both copies work on the same parts.
    Parts _p;
};

}  // namespace marvo
