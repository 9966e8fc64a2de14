/*
 * Stands in for the till's four ports in controller tests, with all answers and all traces of
 * calls held in one FakeSaleRecord. The ports hold a reference to that record, so what a test sets
 * there is seen by each of them at once. Operations defined in the source file pass through step()
 * and can be delayed or made to fail by name; those answered inline here do not, so they leave no
 * entry in calls. FakeSaleServices is both the record and the owner of the ports, which ties their
 * lifetimes together.
 */
#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <map>
#include <vector>

#include "core/async/timer_source.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/till/data/shift_answer_waiter.h"
#include "features/till/public/till_shift.h"

namespace marvo::test {

// What the controller's services answer, as a test arranges them: each operation answers what
// the test put in, after the delay the test set (in virtual time), or fails with the error it
// set. Every call is recorded by name.
struct FakeSaleRecord {
    // Keeps a reference, so the timer source must outlive the record.
    explicit FakeSaleRecord(TimerSource& timers_) : timers(timers_) {}

    // In the order the operations were started, including those that later failed.
    std::vector<QString> calls;
    // Keyed by the name given to step(), which is not always the method's name: joinShift uses
    // "join" and leaveShift uses "leave".
    std::map<QString, std::chrono::milliseconds> delay;
    // Uses the same keys as delay. An entry is not used up by a call.
    std::map<QString, std::exception_ptr> failure;
    // Compares the whole name, so a misspelled one gives 0 and not an error. Counts started calls,
    // finished or not.
    [[nodiscard]] int count(const char* op) const {
        int n = 0;
        for (const auto& c : calls) n += c == QLatin1String(op) ? 1 : 0;
        return n;
    }

    // Answers.
    SaleOrderEntity cart;  // every cart write answers it
    // Read by unfinishedPayment() without a step, so asking for it does not show in calls.
    std::optional<UnfinishedPayment> unfinished;
    UserEntity user;
    CashBoxStatusEntity status;
    std::optional<HistoryDeviceEntity> device;
    std::vector<QString> correlationIds;  // joins are sent under them in turn
    // Waits for a join's answer as the session does (over the websocket the test gives).
    std::unique_ptr<ShiftAnswerWaiter> shiftAnswers;
    // Answered whole, whichever shops or search text the caller passes.
    std::vector<CashboxEntity> cashboxes;
    // Keyed by cashbox id.
    std::map<QString, std::vector<PaymentTypeEntity>> paymentTypes;
    double returnedDebt = 0;
    WrittenReturnOrder writtenReturn;
    ChangedReturnLines changedReturn;
    std::map<QString, GiftCardEntity> giftCards;
    std::vector<qint64> giftCardIds;  // every gift card asked to be removed
    QHash<QString, DiscountPriceBasis> bases;
    bool marvoPaid = false;
    // Inbound sync succeeds unless the test replaces this.
    InboundSyncOutcome syncOutcome{true, QStringLiteral("done"), nullptr};
    std::optional<CompanyEntity> company;
    std::vector<QString> left;  // every order the controller left
    // The test adds permissions here; listeners get them through the stream that
    // listenUserPermissions() derives from it.
    Stream<std::map<QString, PermissionEntity>> permissionsSource;

    // Event names in the order sent, repeats included.
    std::vector<QString> analytics;
    // This stream and the four below are handed out as they are by the listen and watch methods of
    // FakeSaleReferences, so a test reaches the controller by adding to them.
    Stream<CompanyEntity> companyStream;
    Stream<std::vector<ShopEntity>> shopsStream;
    Stream<std::vector<UserEntity>> usersStream;
    Stream<TillSwitches> switchesStream;
    Stream<std::vector<ChequeEntity>> chequesStream;

    // Records the call, waits its delay, raises its failure.
    QCoro::Task<> step(const char* op);
    // Measures the delays in step() and serves the default waiter in joinShift, so one clock moves
    // both.
    TimerSource& timers;
};

// The till's lookups over the record.
class FakeSaleLookups final : public TillLookups {
public:
    // The record must outlive the port, as for the other three ports.
    explicit FakeSaleLookups(FakeSaleRecord& record) : _s(record) {}

    // Answered without a step: not recorded, not delayed, and a failure set under its name has no
    // effect. The same goes for the next three searches.
    QCoro::Task<TillProductPage> searchProducts(QString, qint64, qint64, std::optional<QString>, std::optional<bool>) override {
        co_return TillProductPage{};
    }
    QCoro::Task<std::vector<CustomerEntity>> searchCustomers(QString) override { co_return std::vector<CustomerEntity>{}; }
    QCoro::Task<std::optional<double>> currentStock(QString, std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<SaleProductEntity>> productByScaleCode(qint64, std::optional<QString>) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::vector<SaleProductEntity>> getByBarcode(QString, QString) override;
    QCoro::Task<std::vector<SaleProductEntity>> getByAnyBarcode(QString, QString) override;
    QCoro::Task<BarcodeSearchResult> searchByBarcode(QString, QString, QString) override;
    QCoro::Task<BarcodeSearchResult> searchByAdditionalBarcode(QString, QString, QString) override;
    QCoro::Task<BarcodeSearchResult> searchByScaleCode(QString, qint64, double, QString) override;
    QCoro::Task<bool> isApplicationActive(QString) override;
    QCoro::Task<CustomerEntity> getCustomer(std::optional<QString>) override;
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList) override;

private:
    FakeSaleRecord& _s;
};

// The till's orders over the record.
class FakeSaleOrders final : public TillOrders {
public:
    explicit FakeSaleOrders(FakeSaleRecord& record) : _s(record) {}

    QCoro::Task<SaleOrderEntity> createOrder(QString, QString, QString) override;
    // The selling screens' other operations: the sale controller takes none of them.
    QCoro::Task<bool> orderExists(QString) override { co_return false; }
    // Answers gone for any order, in line with orderExists() saying false.
    QCoro::Task<OrderFate> orderFate(QString) override { co_return OrderFate::gone; }
    QCoro::Task<> deleteOpenOrder(QString) override { co_return; }
    // Not a coroutine, so it cannot be delayed; a test finds the call in left and not in calls.
    void leaveEmptyOrder(QString orderId) override { _s.left.push_back(orderId); }
    // Gives back the order it was handed and leaves the record's cart as it was.
    QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString, QString, QString, std::vector<SaleOrderItemEntity>,
                                             QString, QString) override {
        co_return order;
    }
    // Answers a copy, so the record keeps the payment and a second question gets the same answer.
    QCoro::Task<std::optional<UnfinishedPayment>> unfinishedPayment() override {
        std::optional<UnfinishedPayment> copy = _s.unfinished;
        co_return copy;
    }
    QCoro::Task<SaleOrderEntity> addItem(AddItemRequest request, Amounts) override;
    QCoro::Task<SaleOrderEntity> setDiscount(QString, double, QString, Amounts, QString) override;
    QCoro::Task<SaleOrderEntity> setTotalDiscount(QString, double, bool, QString, Amounts, bool) override;
    QCoro::Task<SaleOrderEntity> clearOrderTotalDiscount(QString, Amounts) override;
    QCoro::Task<SaleOrderEntity> changeSeller(QString, QString, QString, Amounts) override;
    QCoro::Task<SaleOrderEntity> setCustomer(QString, QString, Amounts) override;
    QCoro::Task<SaleOrderEntity> removeCustomer(QString, Amounts) override;
    QCoro::Task<SaleOrderEntity> clearItems(QString) override;
    QCoro::Task<> requireUnpaid(QString) override;
    QCoro::Task<> createPostpone(QString, QString, QString) override;
    QCoro::Task<double> getReturnedDebtAmount(QString) override;
    QCoro::Task<WrittenReturnOrder> returnOrder(QString, std::vector<OrderItemEntity>,
                                                std::map<QString, std::vector<QString>>, QString, QString) override;
    QCoro::Task<ChangedReturnLines> putReturnItem(QString, QString, double) override;
    QCoro::Task<SaleOrderEntity> addPromoCode(QString, QString, Amounts) override;
    QCoro::Task<SaleOrderEntity> deletePromoCode(QString, QString, Amounts) override;
    QCoro::Task<GiftCardEntity> searchGiftCard(QString code) override;
    QCoro::Task<QString> removeGiftCard(qint64 giftCardId) override;

private:
    FakeSaleRecord& _s;
};

// The till's reference data over the record.
class FakeSaleReferences final : public TillReferences {
public:
    explicit FakeSaleReferences(FakeSaleRecord& record) : _s(record) {}

    QCoro::Task<std::vector<ShopEntity>> getShops() override { co_return std::vector<ShopEntity>{}; }
    QCoro::Task<OrderSyncCounts> getOrderSyncCounts() override;
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString) override;
    QCoro::Task<std::optional<CompanyEntity>> getCompany(QString) override;
    // The id is ignored: whichever company is asked for, the one stream answers.
    Stream<CompanyEntity> listenCompany(QString) override { return _s.companyStream; }
    // Derived on every call, as the program's services derive it from the stored permissions.
    Stream<std::map<QString, PermissionEntity>> listenUserPermissions() override {
        return _s.permissionsSource.map([](const std::map<QString, PermissionEntity>& p) { return p; });
    }
    Stream<std::vector<ChequeEntity>> listenCheques() override { return _s.chequesStream; }
    // A stream of its own on each call, with nothing in the record behind it, so a test has no way
    // to tell a loyalty program here.
    Stream<LoyaltyProgramEntity> listenLoyaltyProgram() override { return {}; }
    Stream<std::vector<ShopEntity>> watchShops() override { return _s.shopsStream; }
    Stream<std::vector<UserEntity>> watchUsers() override { return _s.usersStream; }
    Stream<TillSwitches> watchSwitches() override { return _s.switchesStream; }
    QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(QString cashboxId) override;
    QCoro::Task<> prefetchMarvoPayShops() override;
    // The same answer for every order, set by the test through marvoPaid.
    bool isFullyPaidByMarvoPay(const OrderEntity&) override { return _s.marvoPaid; }
    bool isSalesQuickCreateProductEnabled() override { return false; }
    QCoro::Task<InboundSyncOutcome> runInboundSync(QString resource) override;
    void sendAnalytics(QString event) override { _s.analytics.push_back(event); }

private:
    FakeSaleRecord& _s;
};

// The till's cash shift over the record.
class FakeSaleShift final : public TillShift {
public:
    explicit FakeSaleShift(FakeSaleRecord& record) : _s(record) {}

    QCoro::Task<UserEntity> getUserSelf(bool) override;
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString) override;
    QCoro::Task<std::optional<HistoryDeviceEntity>> getCashboxHistory(qint64, QString) override;
    QCoro::Task<JoinConfirmation> joinShift(QString, CancellationToken cancel) override;
    QCoro::Task<> leaveShift(QString) override;
    QCoro::Task<QString> changeCashBox(QString) override;
    QCoro::Task<CashboxChange> moveToCashbox(QString, std::chrono::milliseconds, CancellationToken) override;
    QCoro::Task<> saveCurrentCashboxId(QString) override;
    QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QStringList, QString) override;

private:
    FakeSaleRecord& _s;
};

// The four ports over one record, as the controller takes them.
struct FakeSaleServices : FakeSaleRecord {
    // The base is built before the members, so the record is complete when the ports below bind to
    // it. Ports refer to this very object, so it must stay where it is: after a move they would
    // still point at the old record.
    explicit FakeSaleServices(TimerSource& time) : FakeSaleRecord(time) {}
    FakeSaleLookups lookups{*this};
    FakeSaleOrders orders{*this};
    FakeSaleReferences references{*this};
    FakeSaleShift shift{*this};
};

}  // namespace marvo::test
