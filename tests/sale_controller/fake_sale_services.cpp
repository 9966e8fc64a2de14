/*
 * Answers the till's calls for the controller tests. Each operation here first goes through
 * step(), which records the call, waits out a set delay and throws a set error, and then answers
 * from the shared FakeSaleRecord or with a fixed empty value. The port classes keep nothing
 * themselves: addItem changes the record's cart, and the other cart writes return that same cart
 * as it stands. A test therefore arranges answers, delays and failures on the record before the
 * controller calls.
 */
#include "fake_sale_services.h"

namespace marvo::test {

// The order matters: the call is recorded before the wait, so a test can count an operation that
// is still delayed or that fails later. The delay is read when the call starts, the failure only
// after the wait, so an error set during the delay still takes effect.
QCoro::Task<> FakeSaleRecord::step(const char* op) {
    const QString name = QString::fromLatin1(op);
    calls.push_back(name);
    const auto wait = delay.find(name);
    // An operation with no entry, or with a delay of zero, never touches the timers and goes
    // straight on to the failure check.
    if (wait != delay.end() && wait->second.count() > 0) {
        auto sleeping = timers.sleepFor(wait->second);
        co_await std::move(sleeping);
    }
    // The entry stays in the map, so the operation fails on every call until the test erases it.
    // The error comes out where the caller awaits the step.
    const auto failed = failure.find(name);
    if (failed != failure.end()) std::rethrow_exception(failed->second);
}

// For use inside a coroutine of a port that has _s. A failure is thrown at the co_await, so the
// lines after the macro, which change or return the answer, do not run. The braces keep the local
// name out of the method's own scope.
#define FAKE_STEP(op)            \
    {                            \
        auto waiting = _s.step(op); \
        co_await std::move(waiting); \
    }

// Makes no new order: the ids passed in are ignored and the arranged cart comes back, with
// whatever order id the test gave it.
QCoro::Task<SaleOrderEntity> FakeSaleOrders::createOrder(QString, QString, QString) {
    FAKE_STEP("createOrder");
    co_return _s.cart;
}
// The one cart write here that changes the cart. With 2 units on the line, a request for 1 gives 3
// when addToLine is set and 1 when it is not.
QCoro::Task<SaleOrderEntity> FakeSaleOrders::addItem(AddItemRequest request, Amounts) {
    FAKE_STEP("addItem");
    // The lookup gives a const pointer, but the cart itself is not const, so writing through it is
    // allowed. Null means the product has no line yet.
    auto* line = const_cast<SaleOrderItemEntity*>(_s.cart.lastLineOf(request.productId));
    const double quantity = request.addToLine && line ? line->measurementValue.value_or(Num(0)).toDouble() + request.quantity
                                                      : request.quantity;
    // The request's price is used only for a new line, with 100 when it has none; an existing line
    // keeps its price.
    if (!line) {
        SaleOrderItemEntity fresh;
        fresh.productId = request.productId;
        fresh.price = Num(request.price.value_or(100));
        _s.cart.items.push_back(fresh);
        // Taken after push_back, because the cart holds a copy of fresh and the writes below must
        // reach that copy.
        line = &_s.cart.items.back();
    }
    line->measurementValue = Num(quantity);
    // Worked from the line's own price: 3 units at 100 give 300. A line the test put in the cart
    // must have a price, since it is read without a check.
    line->totalPrice = Num(quantity * line->price->toDouble());
    line->freePrice = request.freePrice;
    // Goes over the whole cart after the write, so a quantity of 0 removes the line, and so does a
    // line without a quantity. The line pointer must not be used after this.
    std::erase_if(_s.cart.items, [](const SaleOrderItemEntity& l) { return l.measurementValue.value_or(Num(0)).toDouble() <= 0; });
    co_return _s.cart;
}
// Works out no discount. A test that wants a discounted answer puts the discounted cart in the
// record first; the same holds for the receipt discount and promo code operations.
QCoro::Task<SaleOrderEntity> FakeSaleOrders::setDiscount(QString, double, QString, Amounts, QString) {
    FAKE_STEP("setDiscount");
    co_return _s.cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleOrders::setTotalDiscount(QString, double, bool, QString, Amounts, bool) {
    FAKE_STEP("setTotalDiscount");
    co_return _s.cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleOrders::clearOrderTotalDiscount(QString, Amounts) {
    FAKE_STEP("clearOrderTotalDiscount");
    co_return _s.cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleOrders::changeSeller(QString, QString, QString, Amounts) {
    FAKE_STEP("changeSeller");
    co_return _s.cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleOrders::setCustomer(QString, QString, Amounts) {
    FAKE_STEP("setCustomer");
    co_return _s.cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleOrders::removeCustomer(QString, Amounts) {
    FAKE_STEP("removeCustomer");
    co_return _s.cart;
}
// The lines stay in the record's cart, so a test that expects an empty answer has to empty the
// cart itself.
QCoro::Task<SaleOrderEntity> FakeSaleOrders::clearItems(QString) {
    FAKE_STEP("clearItems");
    co_return _s.cart;
}
// Lets the order through unless the test sets a failure under "requireUnpaid".
QCoro::Task<> FakeSaleOrders::requireUnpaid(QString) { FAKE_STEP("requireUnpaid"); }
QCoro::Task<> FakeSaleOrders::createPostpone(QString, QString, QString) { FAKE_STEP("createPostpone"); }
QCoro::Task<double> FakeSaleOrders::getReturnedDebtAmount(QString) {
    FAKE_STEP("getReturnedDebtAmount");
    co_return _s.returnedDebt;
}
QCoro::Task<WrittenReturnOrder> FakeSaleOrders::returnOrder(QString, std::vector<OrderItemEntity>,
                                                              std::map<QString, std::vector<QString>>, QString, QString) {
    FAKE_STEP("returnOrder");
    co_return _s.writtenReturn;
}
QCoro::Task<ChangedReturnLines> FakeSaleOrders::putReturnItem(QString, QString, double) {
    FAKE_STEP("putReturnItem");
    co_return _s.changedReturn;
}
QCoro::Task<SaleOrderEntity> FakeSaleOrders::addPromoCode(QString, QString, Amounts) {
    FAKE_STEP("addPromoCode");
    co_return _s.cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleOrders::deletePromoCode(QString, QString, Amounts) {
    FAKE_STEP("deletePromoCode");
    co_return _s.cart;
}
// An unknown code gets a default gift card, and the lookup adds that entry to the map.
QCoro::Task<GiftCardEntity> FakeSaleOrders::searchGiftCard(QString code) {
    FAKE_STEP("searchGiftCard");
    co_return _s.giftCards[code];
}
// The id is noted before the step, so it is in giftCardIds even when the removal is delayed or
// fails.
QCoro::Task<QString> FakeSaleOrders::removeGiftCard(qint64 giftCardId) {
    _s.giftCardIds.push_back(giftCardId);
    FAKE_STEP("removeGiftCard");
    co_return QStringLiteral("gift-1");
}
// Finds nothing, like the other barcode searches here; a test sees only that the search was made,
// or the failure it set.
QCoro::Task<std::vector<SaleProductEntity>> FakeSaleLookups::getByBarcode(QString, QString) {
    FAKE_STEP("getByBarcode");
    co_return std::vector<SaleProductEntity>{};
}
QCoro::Task<std::vector<SaleProductEntity>> FakeSaleLookups::getByAnyBarcode(QString, QString) {
    FAKE_STEP("getByAnyBarcode");
    co_return std::vector<SaleProductEntity>{};
}
QCoro::Task<BarcodeSearchResult> FakeSaleLookups::searchByBarcode(QString, QString, QString) {
    FAKE_STEP("searchByBarcode");
    co_return BarcodeSearchResult{};
}
QCoro::Task<BarcodeSearchResult> FakeSaleLookups::searchByAdditionalBarcode(QString, QString, QString) {
    FAKE_STEP("searchByAdditionalBarcode");
    co_return BarcodeSearchResult{};
}
QCoro::Task<BarcodeSearchResult> FakeSaleLookups::searchByScaleCode(QString, qint64, double, QString) {
    FAKE_STEP("searchByScaleCode");
    co_return BarcodeSearchResult{};
}
QCoro::Task<bool> FakeSaleLookups::isApplicationActive(QString) {
    FAKE_STEP("isApplicationActive");
    co_return false;
}
QCoro::Task<UserEntity> FakeSaleShift::getUserSelf(bool) {
    FAKE_STEP("getUserSelf");
    // A copy: GCC 12 moves a member named in co_return, and the answer is asked for again.
    UserEntity copy = _s.user;
    co_return copy;
}
QCoro::Task<CashBoxStatusEntity> FakeSaleShift::getCashBoxStatus(QString) {
    FAKE_STEP("getCashBoxStatus");
    CashBoxStatusEntity copy = _s.status;
    co_return copy;
}
QCoro::Task<std::optional<HistoryDeviceEntity>> FakeSaleShift::getCashboxHistory(qint64, QString) {
    FAKE_STEP("getCashboxHistory");
    std::optional<HistoryDeviceEntity> copy = _s.device;
    co_return copy;
}
// Recorded as "join", not by the method's name, so delays, failures and counts must use that key.
QCoro::Task<JoinConfirmation> FakeSaleShift::joinShift(QString, CancellationToken cancel) {
    FAKE_STEP("join");
    // Ids are used up from the front: with "a" and "b" arranged, a third join goes out under
    // "c-1", as does every later one.
    QString id = _s.correlationIds.empty() ? QStringLiteral("c-1") : _s.correlationIds.front();
    if (!_s.correlationIds.empty()) _s.correlationIds.erase(_s.correlationIds.begin());
    // When the test gave no waiter, one over an empty stream is made and kept for later joins. It
    // runs on the record's timers, so its waiting follows the test's time.
    if (!_s.shiftAnswers) _s.shiftAnswers = std::make_unique<ShiftAnswerWaiter>(Stream<Json>{}, nullptr, _s.timers);
    auto answer = _s.shiftAnswers->join(id, std::move(cancel));
    co_return co_await std::move(answer);
}
// Recorded as "leave", which is the key for its delay, failure and count.
QCoro::Task<> FakeSaleShift::leaveShift(QString) { FAKE_STEP("leave"); }
QCoro::Task<QString> FakeSaleShift::changeCashBox(QString) {
    FAKE_STEP("changeCashBox");
    co_return QStringLiteral("rebind-1");
}
QCoro::Task<CashboxChange> FakeSaleShift::moveToCashbox(QString, std::chrono::milliseconds, CancellationToken) {
    FAKE_STEP("moveToCashbox");
    co_return CashboxChange{QString(), true};
}
QCoro::Task<> FakeSaleShift::saveCurrentCashboxId(QString) { FAKE_STEP("saveCurrentCashboxId"); }
QCoro::Task<std::vector<CashboxEntity>> FakeSaleShift::getCashBoxes(QStringList, QString) {
    FAKE_STEP("getCashBoxes");
    co_return _s.cashboxes;
}
QCoro::Task<OrderSyncCounts> FakeSaleReferences::getOrderSyncCounts() {
    FAKE_STEP("getOrderSyncCounts");
    co_return OrderSyncCounts{};
}
QCoro::Task<CustomerEntity> FakeSaleLookups::getCustomer(std::optional<QString>) {
    FAKE_STEP("getCustomer");
    co_return CustomerEntity{};
}
QCoro::Task<CustomerDebtEntity> FakeSaleReferences::getClientDebt(QString) {
    FAKE_STEP("getClientDebt");
    co_return CustomerDebtEntity{};
}
QCoro::Task<std::optional<CompanyEntity>> FakeSaleReferences::getCompany(QString) {
    FAKE_STEP("getCompany");
    co_return _s.company;
}
QCoro::Task<QHash<QString, DiscountPriceBasis>> FakeSaleLookups::getPriceBases(QStringList) {
    FAKE_STEP("getPriceBases");
    co_return _s.bases;
}
// A cashbox the test did not arrange gets an empty list.
QCoro::Task<std::vector<PaymentTypeEntity>> FakeSaleReferences::getCompanyPaymentTypes(QString cashboxId) {
    FAKE_STEP("getCompanyPaymentTypes");
    co_return _s.paymentTypes[cashboxId];
}
QCoro::Task<> FakeSaleReferences::prefetchMarvoPayShops() { FAKE_STEP("prefetchMarvoPayShops"); }
QCoro::Task<InboundSyncOutcome> FakeSaleReferences::runInboundSync(QString) {
    FAKE_STEP("runInboundSync");
    co_return _s.syncOutcome;
}

}  // namespace marvo::test
