#include "fake_sale_services.h"

namespace marvo::test {

QCoro::Task<> FakeSaleServices::step(const char* op) {
    const QString name = QString::fromLatin1(op);
    calls.push_back(name);
    const auto wait = delay.find(name);
    if (wait != delay.end() && wait->second.count() > 0) {
        auto sleeping = _timers.sleepFor(wait->second);
        co_await std::move(sleeping);
    }
    const auto failed = failure.find(name);
    if (failed != failure.end()) std::rethrow_exception(failed->second);
}

#define FAKE_STEP(op)            \
    {                            \
        auto waiting = step(op); \
        co_await std::move(waiting); \
    }

QCoro::Task<SaleOrderEntity> FakeSaleServices::createOrder(QString, QString, QString) {
    FAKE_STEP("createOrder");
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::addItem(AddItemRequest request, Amounts) {
    FAKE_STEP("addItem");
    auto* line = const_cast<SaleOrderItemEntity*>(cart.lastLineOf(request.productId));
    const double quantity = request.addToLine && line ? line->measurementValue.value_or(Num(0)).toDouble() + request.quantity
                                                      : request.quantity;
    if (!line) {
        SaleOrderItemEntity fresh;
        fresh.productId = request.productId;
        fresh.price = Num(request.price.value_or(100));
        cart.items.push_back(fresh);
        line = &cart.items.back();
    }
    line->measurementValue = Num(quantity);
    line->totalPrice = Num(quantity * line->price->toDouble());
    line->freePrice = request.freePrice;
    std::erase_if(cart.items, [](const SaleOrderItemEntity& l) { return l.measurementValue.value_or(Num(0)).toDouble() <= 0; });
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::setDiscount(QString, double, QString, Amounts, QString) {
    FAKE_STEP("setDiscount");
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::setTotalDiscount(QString, double, bool, QString, Amounts, bool) {
    FAKE_STEP("setTotalDiscount");
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::clearOrderTotalDiscount(QString, Amounts) {
    FAKE_STEP("clearOrderTotalDiscount");
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::changeSeller(QString, QString, QString, Amounts) {
    FAKE_STEP("changeSeller");
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::setCustomer(QString, QString, Amounts) {
    FAKE_STEP("setCustomer");
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::removeCustomer(QString, Amounts) {
    FAKE_STEP("removeCustomer");
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::clearItems(QString) {
    FAKE_STEP("clearItems");
    co_return cart;
}
QCoro::Task<> FakeSaleServices::requireUnpaid(QString) { FAKE_STEP("requireUnpaid"); }
QCoro::Task<> FakeSaleServices::createPostpone(QString, QString, QString) { FAKE_STEP("createPostpone"); }
QCoro::Task<double> FakeSaleServices::getReturnedDebtAmount(QString) {
    FAKE_STEP("getReturnedDebtAmount");
    co_return returnedDebt;
}
QCoro::Task<WrittenReturnOrder> FakeSaleServices::returnOrder(QString, std::vector<OrderItemEntity>,
                                                              std::map<QString, std::vector<QString>>, QString, QString) {
    FAKE_STEP("returnOrder");
    co_return writtenReturn;
}
QCoro::Task<ChangedReturnLines> FakeSaleServices::putReturnItem(QString, QString, double) {
    FAKE_STEP("putReturnItem");
    co_return changedReturn;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::addPromoCode(QString, QString, Amounts) {
    FAKE_STEP("addPromoCode");
    co_return cart;
}
QCoro::Task<SaleOrderEntity> FakeSaleServices::deletePromoCode(QString, QString, Amounts) {
    FAKE_STEP("deletePromoCode");
    co_return cart;
}
QCoro::Task<GiftCardEntity> FakeSaleServices::searchGiftCard(QString code) {
    FAKE_STEP("searchGiftCard");
    co_return giftCards[code];
}
QCoro::Task<QString> FakeSaleServices::removeGiftCard(qint64 giftCardId) {
    giftCardIds.push_back(giftCardId);
    FAKE_STEP("removeGiftCard");
    co_return QStringLiteral("gift-1");
}
QCoro::Task<std::vector<SaleProductEntity>> FakeSaleServices::getByBarcode(QString, QString) {
    FAKE_STEP("getByBarcode");
    co_return std::vector<SaleProductEntity>{};
}
QCoro::Task<std::vector<SaleProductEntity>> FakeSaleServices::getByAnyBarcode(QString, QString) {
    FAKE_STEP("getByAnyBarcode");
    co_return std::vector<SaleProductEntity>{};
}
QCoro::Task<BarcodeSearchResult> FakeSaleServices::searchByBarcode(QString, QString, QString) {
    FAKE_STEP("searchByBarcode");
    co_return BarcodeSearchResult{};
}
QCoro::Task<BarcodeSearchResult> FakeSaleServices::searchByAdditionalBarcode(QString, QString, QString) {
    FAKE_STEP("searchByAdditionalBarcode");
    co_return BarcodeSearchResult{};
}
QCoro::Task<BarcodeSearchResult> FakeSaleServices::searchByScaleCode(QString, qint64, double, QString) {
    FAKE_STEP("searchByScaleCode");
    co_return BarcodeSearchResult{};
}
QCoro::Task<bool> FakeSaleServices::isApplicationActive(QString) {
    FAKE_STEP("isApplicationActive");
    co_return false;
}
QCoro::Task<UserEntity> FakeSaleServices::getUserSelf(bool) {
    FAKE_STEP("getUserSelf");
    // A copy: GCC 12 moves a member named in co_return, and the answer is asked for again.
    UserEntity copy = user;
    co_return copy;
}
QCoro::Task<CashBoxStatusEntity> FakeSaleServices::getCashBoxStatus(QString) {
    FAKE_STEP("getCashBoxStatus");
    CashBoxStatusEntity copy = status;
    co_return copy;
}
QCoro::Task<std::optional<HistoryDeviceEntity>> FakeSaleServices::getCashboxHistory(qint64, QString) {
    FAKE_STEP("getCashboxHistory");
    std::optional<HistoryDeviceEntity> copy = device;
    co_return copy;
}
QCoro::Task<JoinConfirmation> FakeSaleServices::joinShift(QString, CancellationToken cancel) {
    FAKE_STEP("join");
    QString id = correlationIds.empty() ? QStringLiteral("c-1") : correlationIds.front();
    if (!correlationIds.empty()) correlationIds.erase(correlationIds.begin());
    if (!shiftAnswers) shiftAnswers = std::make_unique<ShiftAnswerWaiter>(Stream<Json>{}, nullptr, _timers);
    auto answer = shiftAnswers->join(id, std::move(cancel));
    co_return co_await std::move(answer);
}
QCoro::Task<> FakeSaleServices::leaveShift(QString) { FAKE_STEP("leave"); }
QCoro::Task<QString> FakeSaleServices::changeCashBox(QString) {
    FAKE_STEP("changeCashBox");
    co_return QStringLiteral("rebind-1");
}
QCoro::Task<CashboxChange> FakeSaleServices::moveToCashbox(QString, std::chrono::milliseconds, CancellationToken) {
    FAKE_STEP("moveToCashbox");
    co_return CashboxChange{QString(), true};
}
QCoro::Task<> FakeSaleServices::saveCurrentCashboxId(QString) { FAKE_STEP("saveCurrentCashboxId"); }
QCoro::Task<std::vector<CashboxEntity>> FakeSaleServices::getCashBoxes(QStringList, QString) {
    FAKE_STEP("getCashBoxes");
    co_return cashboxes;
}
QCoro::Task<OrderSyncCounts> FakeSaleServices::getOrderSyncCounts() {
    FAKE_STEP("getOrderSyncCounts");
    co_return OrderSyncCounts{};
}
QCoro::Task<CustomerEntity> FakeSaleServices::getCustomer(std::optional<QString>) {
    FAKE_STEP("getCustomer");
    co_return CustomerEntity{};
}
QCoro::Task<CustomerDebtEntity> FakeSaleServices::getClientDebt(QString) {
    FAKE_STEP("getClientDebt");
    co_return CustomerDebtEntity{};
}
QCoro::Task<std::optional<CompanyEntity>> FakeSaleServices::getCompany(QString) {
    FAKE_STEP("getCompany");
    co_return company;
}
QCoro::Task<QHash<QString, DiscountPriceBasis>> FakeSaleServices::getPriceBases(QStringList) {
    FAKE_STEP("getPriceBases");
    co_return bases;
}
QCoro::Task<std::vector<PaymentTypeEntity>> FakeSaleServices::getCompanyPaymentTypes(QString cashboxId) {
    FAKE_STEP("getCompanyPaymentTypes");
    co_return paymentTypes[cashboxId];
}
QCoro::Task<> FakeSaleServices::prefetchMarvoPayShops() { FAKE_STEP("prefetchMarvoPayShops"); }
QCoro::Task<InboundSyncOutcome> FakeSaleServices::runInboundSync(QString) {
    FAKE_STEP("runInboundSync");
    co_return syncOutcome;
}

}  // namespace marvo::test
