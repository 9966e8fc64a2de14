/*
 * Serves a whole till session from one object: orders and cart, product and customer search,
 * cashbox shifts, reference data, settings and synchronisation. Most calls go to one of the parts
 * in _p, and the result or exception returns to the awaiting caller; cart changes go through the
 * repository, while the fate of an order and some lookups are read from the database directly. The
 * decisions made here are whether an order is still open, which interrupted payment to continue,
 * and whether a cashbox change took place when its answer was lost. The shift waiter is made on
 * first need and then shared by later calls.
 */
#include "features/till/data/till_session_services.h"

#include <stdexcept>

#include "core/async/attempt.h"
#include "core/async/cancellation.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/network/errors/answer_lost.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/feature_flags/feature_flags_service.h"
#include "core/services/logging/log.h"
#include "features/return_exchange/public/order_marvo_pay_coverage.h"
#include "features/sync_engine/public/inbound_sync_engine.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_account_calls.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/data/shift_answer_waiter.h"
#include "features/till/public/company_payment_types_repository.h"
#include "features/till/public/fiscal_transaction_journal.h"
#include "features/till/public/marvo_pay_shops_prefetch.h"
#include "shared/data/customer_search_mapper.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/data/sale_helpers.h"
#include "shared/data/settle_by_looking.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

namespace marvo {

namespace {

// Ends the call where no result can be given: a part the session left null, or a gift card search.
// The line after a null check may therefore use the part without a further test.
[[noreturn]] void unavailable(const char* operation) { throw SaleOperationUnavailable(QString::fromLatin1(operation)); }

// Callers pass the shop as a plain string, the product lookup takes an optional. An empty ID
// becomes nullopt, so it is not taken for the ID of a shop; "s1" stays "s1".
std::optional<QString> nonEmpty(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }

// An unpaid order that was postponed: parking gives it its time and moves its quantities into the
// inactive stock, where they stay until it is paid or continued. The list marks it "expired" once
// its time has passed; it is still parked then.
bool parked(const OrderSnapshot& order) {
    // Either sign is enough. A non-empty time parks the order whatever its status says, and an
    // empty time with the status "active" is parked too; an empty time with no status is not.
    // Deleted and paid are not looked at here, so callers must rule them out first.
    return (order.futureTime && !order.futureTime->isEmpty()) || order.parkStatus == u"active" ||
           order.parkStatus == u"expired";
}

// The switches' sources, followed while the switches are listened to.
struct SwitchSources {
    // Belongs to one merged stream and gathers what its sources have told. Each value sent out is
    // this whole set, not just the switch that changed.
    TillSwitches told;
    std::vector<Subscription> subscriptions;
};

// One stream of the five switches: each source's value is put in its place and the switches as
// told so far go out; a source's error goes out unchanged.
Stream<TillSwitches> switchesOf(Stream<bool> allowNegativeBalance, Stream<bool> gs1, Stream<bool> multipleBarcodes,
                                Stream<bool> epos, Stream<std::optional<DiscountLimitSettings>> limits) {
    Stream<TillSwitches> out;
    auto sources = std::make_shared<SwitchSources>();
    // Taken before the hooks are set, because the hooks are stored in the stream itself: a strong
    // copy inside them would let the stream keep itself alive.
    const auto weakOut = out.weakRef();
    out.setOnFirstListen([=] {
        const std::weak_ptr<SwitchSources> weak = sources;
        auto told = [weak, weakOut](auto put) {
            return [weak, weakOut, put](const auto& value) {
                // Both are locked for the length of the call, so neither the gathered values nor
                // the stream can vanish between the write and the sending. If either has already
                // gone, the value is dropped.
                auto live = weak.lock();
                auto o = weakOut.lock();
                if (!live || !o) return;
                put(live->told, value);
                o->add(live->told);
            };
        };
        auto failed = [weakOut](std::exception_ptr error) {
            if (auto o = weakOut.lock()) o->addError(error);
        };
        auto& subs = sources->subscriptions;
        // Subscribing happens on the first listen, not when the stream is made, so a stream nobody
        // listens to follows no source. All five share one error callback: the listener gets the
        // error, but not which switch it came from.
        subs.push_back(allowNegativeBalance.listen(told([](TillSwitches& t, bool v) { t.allowNegativeBalance = v; }), failed));
        subs.push_back(gs1.listen(told([](TillSwitches& t, bool v) { t.gs1Enabled = v; }), failed));
        subs.push_back(multipleBarcodes.listen(told([](TillSwitches& t, bool v) { t.multipleBarcodesEnabled = v; }), failed));
        subs.push_back(epos.listen(told([](TillSwitches& t, bool v) { t.eposEnabled = v; }), failed));
        subs.push_back(limits.listen(
            told([](TillSwitches& t, const std::optional<DiscountLimitSettings>& v) { t.discountLimitSettings = v; }), failed));
    });
    out.setOnLastCancel([sources] {
        // Unsubscribe first, then reset: the other way round, a value arriving in between would
        // survive into the next listening. After this the stream can be listened to again and
        // builds its values from the defaults.
        sources->subscriptions.clear();
        sources->told = {};
    });
    return out;
}


}  // namespace

QCoro::Task<SaleOrderEntity> TillSessionServices::createOrder(QString cashBoxId, QString historyId, QString shopId) {
    auto orderCreation = _p.repository->createOrder(cashBoxId, historyId, shopId);
    co_return co_await std::move(orderCreation);
}
QCoro::Task<bool> TillSessionServices::orderExists(QString orderId) {
    auto check = _p.repository->orderExists(orderId);
    co_return co_await std::move(check);
}
// The order of the tests sets the answer. Deleted wins over paid, and paid wins over parked, so an
// order that was postponed and later paid reads as paid even if it still carries its postponed
// time. Unset flags count as false: a stored order with neither flag set and no sign of parking is
// open. An empty ID is gone without a read.
QCoro::Task<TillOrders::OrderFate> TillSessionServices::orderFate(QString orderId) {
    if (orderId.isEmpty()) co_return OrderFate::gone;
    auto reading = _p.db->dao<OrderDao>().get(orderId);
    const auto order = co_await std::move(reading);
    if (!order || order->deleted.value_or(false)) co_return OrderFate::gone;
    if (order->isPaid.value_or(false)) co_return OrderFate::paid;
    co_return parked(*order) ? OrderFate::parked : OrderFate::open;
}
// Deletes just what orderFate would call open, and silently leaves a missing, deleted, paid or
// parked order as it is. The caller is not told which happened. The condition is written out here
// a second time, so a new fate in orderFate has to be weighed here as well.
QCoro::Task<> TillSessionServices::deleteOpenOrder(QString orderId) {
    auto& orders = _p.db->dao<OrderDao>();
    auto reading = orders.get(orderId);
    const auto order = co_await std::move(reading);
    if (!order || order->deleted.value_or(false) || order->isPaid.value_or(false) || parked(*order)) co_return;
    auto deleting = orders.deleteOrder(orderId);
    co_await std::move(deleting);
}
// Not a coroutine and returns nothing: the caller has no task to await and does not learn from
// here when, or whether, the order was dealt with.
void TillSessionServices::leaveEmptyOrder(QString orderId) { _p.repository->leaveEmptyOrder(std::move(orderId)); }
QCoro::Task<SaleOrderEntity> TillSessionServices::updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId,
                                                              QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                                              QString shopId, QString shopName) {
    auto writing = _p.repository->updateOrder(std::move(order), std::move(historyId), std::move(cashboxId),
                                              std::move(cashboxName), std::move(lines), std::move(shopId), std::move(shopName));
    co_return co_await std::move(writing);
}
// Walks the fiscal journal, compares each entry with the stored order and returns the first sale
// that still has to be finished. Settled entries are removed on the way; entries of parked orders
// and of orders that are not sales are passed over and stay in the journal. The entry of the
// returned payment stays too, so a later call finds it again until it is settled. Without a
// journal or a client there is nothing to compare and the answer is nullopt.
QCoro::Task<std::optional<UnfinishedPayment>> TillSessionServices::unfinishedPayment() {
    if (!_p.fiscalJournal || !_p.client) co_return std::nullopt;
    FiscalTransactionJournal& journal = *_p.fiscalJournal;
    for (const QString& orderId : journal.orderIds()) {
        const auto entry = journal.find(orderId);
        if (!entry) continue;
        // Splits the two ways a payment can be interrupted: the fiscal answer had been journalled,
        // or its outcome is not known. The caller receives this as receiptIssued.
        const bool answered = entry->state == FiscalTransactionJournal::State::answered;
        auto read = _p.client->getOrder(orderId);
        const std::optional<OrderSnapshot> stored = co_await std::move(read);
        // Tested before the paid flag because there may be no stored order to look into; the
        // short-circuit below relies on that. An unset deleted or paid flag does not equal true,
        // so such an order goes on as unfinished.
        const bool gone = !stored || stored->deleted == true;
        if (gone || stored->isPaid == true) {
            // Settled: the paid write ran (the program stopped before the entry was removed), or
            // there is no order left to attach a receipt to.
            if (gone) {
                // The log line is the last trace of a receipt whose order has gone, so its number
                // is read before the entry is forgotten. An entry that was not answered, or has no
                // receipt number, is logged as "unknown".
                const auto receipt = answered && entry->info ? entry->info->receiptSeq : std::nullopt;
                Log::w(QStringLiteral("TillSessionServices: the journalled fiscal transaction of order %1 has no stored "
                                      "order (receipt %2); the entry is dropped")
                           .arg(orderId, receipt.value_or(QStringLiteral("unknown"))));
            }
            // Awaited before the next entry is examined, so an exception from the removal ends the
            // whole search and no later payment is reported by this call.
            auto forget = journal.forget(orderId);
            co_await std::move(forget);
            continue;
        }
        // A parked order comes back from the postponed list; a return from the returns screen.
        if (stored->parkStatus == QLatin1String("active") || stored->orderType != QLatin1String("SALE")) continue;
        // An order that gets here is stored, neither deleted nor paid, and of type "SALE". The
        // search ends with it: if two sales were interrupted, the second is found by a later call,
        // once the first is settled.
        UnfinishedPayment unfinished;
        unfinished.order = dbOrderToEntity(stored);
        unfinished.receiptIssued = answered;
        // The detail, the ID in it and its text can each be missing. The emptiness test is needed
        // because getCustomer stops at nullopt but would look up an empty ID. With no customer the
        // field keeps its default; a failing lookup fails the whole search.
        const auto customerId = stored->orderDetail ? stored->orderDetail->customerId : std::nullopt;
        if (customerId && !customerId->isEmpty()) {
            auto customer = getCustomer(customerId);
            unfinished.customer = co_await std::move(customer);
        }
        Log::i(QStringLiteral("TillSessionServices: the payment of order %1 was interrupted (%2); the sale continues with it")
                   .arg(orderId, answered ? QStringLiteral("receipt issued") : QStringLiteral("fiscal answer unknown")));
        co_return unfinished;
    }
    co_return std::nullopt;
}

// This and the other cart changes, down to the promo codes, return the order as the repository
// gives it after the change. Callers should go on with that order rather than with the one they
// held before.
QCoro::Task<SaleOrderEntity> TillSessionServices::addItem(AddItemRequest request, Amounts amounts) {
    auto itemAdding = _p.repository->addItem(std::move(request), amounts);
    co_return co_await std::move(itemAdding);
}
QCoro::Task<SaleOrderEntity> TillSessionServices::setDiscount(QString unit, double value, QString orderId,
                                                                     Amounts amounts, QString productId) {
    auto discountSetting = _p.repository->setDiscount(unit, value, orderId, amounts, productId);
    co_return co_await std::move(discountSetting);
}
QCoro::Task<SaleOrderEntity> TillSessionServices::setTotalDiscount(QString unit, double value, bool present,
                                                                          QString orderId, Amounts amounts, bool byHand) {
    auto totalDiscountSetting = _p.repository->setTotalDiscount(unit, value, present, orderId, amounts, byHand);
    co_return co_await std::move(totalDiscountSetting);
}
QCoro::Task<SaleOrderEntity> TillSessionServices::clearOrderTotalDiscount(QString orderId, Amounts amounts) {
    auto totalDiscountClearing = _p.repository->clearOrderTotalDiscount(orderId, amounts);
    co_return co_await std::move(totalDiscountClearing);
}
QCoro::Task<SaleOrderEntity> TillSessionServices::changeSeller(QString newSellerId, QString oldSellerId,
                                                                      QString orderId, Amounts amounts) {
    auto sellerChange = _p.repository->changeSeller(newSellerId, oldSellerId, orderId, amounts);
    co_return co_await std::move(sellerChange);
}
QCoro::Task<SaleOrderEntity> TillSessionServices::setCustomer(QString customerId, QString orderId, Amounts amounts) {
    auto customerSetting = _p.repository->setCustomer(customerId, orderId, amounts);
    co_return co_await std::move(customerSetting);
}
QCoro::Task<SaleOrderEntity> TillSessionServices::removeCustomer(QString orderId, Amounts amounts) {
    auto customerRemoval = _p.repository->removeCustomer(orderId, amounts);
    co_return co_await std::move(customerRemoval);
}
QCoro::Task<SaleOrderEntity> TillSessionServices::clearItems(QString orderId) {
    auto cartClearing = _p.repository->clearItems(orderId);
    co_return co_await std::move(cartClearing);
}
// The one order check that asks the database client instead of the repository. It gives no value:
// returning normally means the check passed, and a refusal can only reach the caller as an
// exception.
QCoro::Task<> TillSessionServices::requireUnpaid(QString orderId) {
    auto check = _p.client->requireUnpaid(orderId);
    co_await std::move(check);
}
QCoro::Task<> TillSessionServices::createPostpone(QString comment, QString orderId, QString time) {
    auto postponing = _p.repository->createPostpone(comment, orderId, time);
    co_await std::move(postponing);
}
QCoro::Task<double> TillSessionServices::getReturnedDebtAmount(QString parentOrderId) {
    auto returnedDebt = _p.repository->getReturnedDebtAmount(parentOrderId);
    co_return co_await std::move(returnedDebt);
}
QCoro::Task<WrittenReturnOrder> TillSessionServices::returnOrder(QString cashBoxId,
                                                                        std::vector<OrderItemEntity> items,
                                                                        std::map<QString, std::vector<QString>> labels,
                                                                        QString parentId, QString shopId) {
    // The interface passes the label codes in an ordered map, the repository takes a hash. The
    // codes are copied under the same product IDs, and the order of the products is lost, so
    // nothing after this may count on it.
    QHash<QString, std::vector<QString>> codes;
    for (const auto& [productId, productCodes] : labels) codes.insert(productId, productCodes);
    auto call = _p.repository->returnOrder(cashBoxId, std::move(items), std::move(codes), parentId, shopId);
    const auto written = co_await std::move(call);
    // The three order fields are optional in the repository's answer and plain strings in the
    // result. One that is missing becomes an empty string, so a caller that needs the ID or the
    // number must test for empty.
    co_return WrittenReturnOrder{written.order.orderId.value_or(QString()), written.order.orderNumber.value_or(QString()),
                                 written.order.orderType.value_or(QString()), written.returnItems, written.lineIds};
}

QCoro::Task<ChangedReturnLines> TillSessionServices::putReturnItem(QString orderId, QString lineId,
                                                                          double amount) {
    auto write = _p.repository->putReturnItem(orderId, lineId, amount);
    const auto changed = co_await std::move(write);
    // The total starts as nullopt and is set just when the repository gives one, so "no total"
    // stays distinct from a total of zero. A decimal total of 12.50 goes out as the double 12.5.
    ChangedReturnLines lines{changed.returnItems, std::nullopt};
    if (changed.totalPrice) lines.totalPrice = changed.totalPrice->toDouble();
    co_return lines;
}

QCoro::Task<SaleOrderEntity> TillSessionServices::addPromoCode(QString orderId, QString code, Amounts amounts) {
    auto promoCodeAdding = _p.repository->addPromoCode(orderId, code, amounts);
    co_return co_await std::move(promoCodeAdding);
}
QCoro::Task<SaleOrderEntity> TillSessionServices::deletePromoCode(QString orderId, QString code, Amounts amounts) {
    auto promoCodeRemoval = _p.repository->deletePromoCode(orderId, code, amounts);
    co_return co_await std::move(promoCodeRemoval);
}
// No gift card comes out of this call. An exception from the client's search goes out as it is; if
// the search ends normally, its result is ignored and SaleOperationUnavailable is thrown instead.
QCoro::Task<GiftCardEntity> TillSessionServices::searchGiftCard(QString code) {
    auto giftCardSearch = _p.client->searchGiftCard(code);
    co_await std::move(giftCardSearch);
    unavailable("gift card search");
    co_return GiftCardEntity{};
}
QCoro::Task<QString> TillSessionServices::removeGiftCard(qint64 giftCardId) {
    auto giftCardRemoval = _p.repository->removeGiftCard(giftCardId);
    co_return co_await std::move(giftCardRemoval);
}

// Like the other code searches below, returns the lookup's answer unchanged. The one thing done
// here is turning an empty shop ID into nullopt; a new search taking the shop as a plain string
// needs the same step.
QCoro::Task<std::vector<SaleProductEntity>> TillSessionServices::getByBarcode(QString code, QString shopId) {
    auto barcodeMatch = _p.lookup->getByBarcode(code, nonEmpty(shopId));
    co_return co_await std::move(barcodeMatch);
}
QCoro::Task<std::vector<SaleProductEntity>> TillSessionServices::getByAnyBarcode(QString code, QString shopId) {
    auto anyBarcodeMatch = _p.lookup->getByAnyBarcode(code, nonEmpty(shopId));
    co_return co_await std::move(anyBarcodeMatch);
}
QCoro::Task<BarcodeSearchResult> TillSessionServices::searchByBarcode(QString code, QString orderId, QString shopId) {
    auto barcodeSearch = _p.lookup->searchByBarcode(code, orderId, nonEmpty(shopId));
    co_return co_await std::move(barcodeSearch);
}
QCoro::Task<BarcodeSearchResult> TillSessionServices::searchByAdditionalBarcode(QString code, QString orderId,
                                                                                      QString shopId) {
    auto additionalBarcodeSearch = _p.lookup->searchByAdditionalBarcode(code, orderId, nonEmpty(shopId));
    co_return co_await std::move(additionalBarcodeSearch);
}
QCoro::Task<BarcodeSearchResult> TillSessionServices::searchByScaleCode(QString orderId, qint64 scaleCode,
                                                                              double quantity, QString shopId) {
    auto scaleCodeSearch = _p.lookup->searchByScaleCode(orderId, scaleCode, quantity, nonEmpty(shopId));
    co_return co_await std::move(scaleCodeSearch);
}
// Reads the whole application and passes on one flag of it, the company status. A failed read
// throws, so false means the flag was read and is not set, not that the lookup failed.
QCoro::Task<bool> TillSessionServices::isApplicationActive(QString applicationId) {
    auto read = _p.lookup->getApplication(applicationId);
    const auto application = co_await std::move(read);
    co_return application.isCompanyStatusActive;
}

QCoro::Task<TillProductPage> TillSessionServices::searchProducts(QString query, qint64 page, qint64 limit,
                                                                std::optional<QString> shopId,
                                                                std::optional<bool> includeOutOfStock) {
    // An explicit choice wins: false leaves out-of-stock products out even where a negative
    // balance is allowed, and nullopt follows the setting. The argument of value_or is evaluated
    // in both cases, so the storage must be set for this call, although sendAnalytics can do
    // without it.
    const bool outOfStock = includeOutOfStock.value_or(_p.storage->allowNegativeBalance());
    auto searching = _p.lookup->searchProductsOrThrow(page, std::move(query), limit, std::move(shopId), outOfStock);
    SaleProductLookup::SearchPage found = co_await std::move(searching);
    co_return TillProductPage{found.total, std::move(found.products)};
}
QCoro::Task<std::vector<CustomerEntity>> TillSessionServices::searchCustomers(QString query) {
    auto searching = _p.db->dao<CustomerDao>().fullTextSearchOrThrow(std::move(query), 1);
    const auto found = co_await std::move(searching);
    std::vector<CustomerEntity> out;
    // The customers are the second half of the found pair; the first half is not used. Their order
    // is kept, and a search without matches gives an empty list.
    for (const auto& customer : found.second) out.push_back(customerSearchEntity(customer));
    co_return out;
}
// Tells two cases apart: nullopt means the product is not in the store, 0.0 means it is there but
// has no active amount for the shop asked about. A caller that merges them would show an unknown
// product as sold out.
QCoro::Task<std::optional<double>> TillSessionServices::currentStock(QString productId, std::optional<QString> shopId) {
    auto reading = _p.db->dao<ProductDao>().get(productId);
    const auto product = co_await std::move(reading);
    if (!product) co_return std::nullopt;
    const SaleProductEntity now = SaleHelpers::parseFromProduct(*product, shopId);
    co_return now.totalActiveMeasurementValue ? now.totalActiveMeasurementValue->toDouble() : 0.0;
}
// Reads the database directly and returns the product itself, without touching an order, unlike
// searchByScaleCode, which passes an order and a quantity to the lookup. A scale code with no
// product gives nullopt.
QCoro::Task<std::optional<SaleProductEntity>> TillSessionServices::productByScaleCode(qint64 scaleCode,
                                                                                     std::optional<QString> shopId) {
    auto reading = _p.db->dao<ProductDao>().getByScaleCode(scaleCode);
    const auto product = co_await std::move(reading);
    if (!product) co_return std::nullopt;
    co_return SaleHelpers::parseFromProduct(*product, shopId);
}

QCoro::Task<UserEntity> TillSessionServices::getUserSelf(bool fromApi) {
    auto remoteUser = _p.account->getUserSelf(fromApi);
    co_return co_await std::move(remoteUser);
}
QCoro::Task<CashBoxStatusEntity> TillSessionServices::getCashBoxStatus(QString cashboxId) {
    auto cashBoxStatus = _p.account->getCashBoxStatus(cashboxId);
    const auto status = co_await std::move(cashBoxStatus);
    // Two fields of the history are filled, its ID and whether the last action opened or closed
    // the cashbox; everything else keeps its default and must not be read as stored data.
    CashBoxStatusEntity entity;
    entity.history.id = status.historyId;
    entity.history.actionType = status.open ? ActionType::open : ActionType::close;
    co_return entity;
}
QCoro::Task<std::optional<HistoryDeviceEntity>> TillSessionServices::getCashboxHistory(qint64 deviceId,
                                                                                              QString historyId) {
    auto cashboxHistory = _p.account->getCashboxHistory(deviceId, historyId);
    const auto found = co_await std::move(cashboxHistory);
    // No history is an ordinary answer here and stays nullopt, while a failed call throws. From a
    // found one, four fields are copied into the till's own type; a field added to that type stays
    // at its default until it is copied here as well.
    if (!found) co_return std::nullopt;
    HistoryDeviceEntity device;
    device.id = found->id;
    device.isClosable = found->isClosable;
    device.deviceId = found->deviceId;
    device.deviceName = found->deviceName;
    co_return device;
}
// Two steps: the request, with false for joining, returns a correlation ID, and the waiter then
// waits for the answer bearing that ID. The cancellation token goes to the waiter alone, so
// cancelling does not stop a request already on its way.
QCoro::Task<JoinConfirmation> TillSessionServices::joinShift(QString cashboxId, CancellationToken cancel) {
    auto joinRequest = _p.account->joinOrExitCashboxShift(cashboxId, false);
    const QString correlationId = co_await std::move(joinRequest);
    auto answer = shiftAnswers().join(correlationId, std::move(cancel));
    co_return co_await std::move(answer);
}
// The same request with true for leaving. The correlation ID it returns is dropped: the caller
// learns that the request went through, but no answer is waited for as in joinShift.
QCoro::Task<> TillSessionServices::leaveShift(QString cashboxId) {
    auto leaveRequest = _p.account->joinOrExitCashboxShift(cashboxId, true);
    co_await std::move(leaveRequest);
}
// Returns the correlation ID of the change, for the caller to wait on. Attempt turns an exception
// into a value, so that the failure can be examined, and the second call awaited, outside a catch
// block, where co_await is not allowed.
QCoro::Task<QString> TillSessionServices::changeCashBox(QString cashboxId) {
    auto cashBoxChange = attempt(_p.account->changeCashBox(cashboxId));
    Attempt<QString> changed = co_await std::move(cashBoxChange);
    if (!changed.failure) co_return std::move(*changed.value);
    // Just a lost answer leaves the result open: the change may have been made although no reply
    // came. Any other failure is final and goes to the caller unchanged, with no further look.
    if (!isAnswerLost(changed.failure)) std::rethrow_exception(changed.failure);
    auto settling = settleCashboxChange(cashboxId);
    co_await std::move(settling);
    co_return QString();  // carried out: there is no answer left to wait for
}
// Does the request and the wait for its answer in one call, where changeCashBox leaves the waiting
// to the caller. The wait limit and the token apply to the answer alone; the time of the request,
// or of settling a lost answer, comes on top of it.
QCoro::Task<CashboxChange> TillSessionServices::moveToCashbox(QString cashboxId, std::chrono::milliseconds wait,
                                                              CancellationToken cancel) {
    auto cashBoxChange = attempt(_p.account->changeCashBox(cashboxId));
    Attempt<QString> changed = co_await std::move(cashBoxChange);
    if (changed.failure) {
        if (!isAnswerLost(changed.failure)) std::rethrow_exception(changed.failure);
        auto settling = settleCashboxChange(cashboxId);
        co_await std::move(settling);
        // Reached only when settling found the change carried out, since it throws otherwise. With
        // the answer lost there is no correlation ID to wait on, so the waiter is skipped and the
        // ID stays empty.
        co_return CashboxChange{QString(), true};
    }
    auto answer = shiftAnswers().cashboxChange(*changed.value, wait, std::move(cancel));
    co_return co_await std::move(answer);
}
QCoro::Task<> TillSessionServices::settleCashboxChange(QString cashboxId) {
    // Binding the user to a cashbox sets one value: asking again on a new press is harmless, so
    // one look settles it, and a change the back office carries out later is only missed by it.
    std::shared_ptr<SaleAccountCalls> account = _p.account;
    // The check captures its own copies of the account pointer and the cashbox ID, so it does not
    // depend on this object while the look is running.
    auto looking = settleByLooking([account, cashboxId] { return account->isBoundTo(cashboxId); },
                                   QStringLiteral("[cashbox-gate] cashbox change"), TimerSource::instance(),
                                   std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    const Settlement settled = co_await std::move(looking);
    // Returning normally is the sole sign of success. The two exceptions must stay distinct:
    // NotCarriedOut says the user is not bound to the cashbox, OutcomeUnknown that the look could
    // not tell. A new Settlement value would pass as success unless it is handled here.
    if (settled == Settlement::notLanded) throw NotCarriedOut(QStringLiteral("CASHBOX_CHANGE_NOT_DONE"));
    if (settled == Settlement::unknown) throw OutcomeUnknown(QStringLiteral("CASHBOX_CHANGE_UNKNOWN"));
}
// Makes a waiter if the session handed none in, with a default stream, and stores it in _p, so
// joinShift and moveToCashbox use the same one. The reference is valid as long as that pointer is
// not replaced.
ShiftAnswerWaiter& TillSessionServices::shiftAnswers() {
    if (!_p.shiftAnswers) _p.shiftAnswers = std::make_shared<ShiftAnswerWaiter>(Stream<Json>{}, nullptr, TimerSource::instance());
    return *_p.shiftAnswers;
}
QCoro::Task<> TillSessionServices::saveCurrentCashboxId(QString cashboxId) {
    auto cashboxSaving = _p.account->saveCurrentCashboxId(cashboxId);
    co_await std::move(cashboxSaving);
}
QCoro::Task<std::vector<CashboxEntity>> TillSessionServices::getCashBoxes(QStringList shopIds, QString shopId) {
    auto read = _p.reference->getCashBoxes(shopIds, shopId);
    co_return co_await std::move(read);
}
QCoro::Task<OrderSyncCounts> TillSessionServices::getOrderSyncCounts() {
    auto read = _p.reference->getOrderSyncCounts();
    co_return co_await std::move(read);
}

// With no ID the result is a default entity and nothing is read, so callers cannot take a returned
// entity as proof that a customer exists. An empty string is not caught here and goes on to the
// lookup.
QCoro::Task<CustomerEntity> TillSessionServices::getCustomer(std::optional<QString> customerId) {
    if (!customerId) co_return CustomerEntity{};
    auto read = _p.reference->getCustomer(*customerId);
    co_return co_await std::move(read);
}
QCoro::Task<CustomerDebtEntity> TillSessionServices::getClientDebt(QString customerId) {
    auto read = _p.reference->getClientDebt(customerId);
    co_return co_await std::move(read);
}
QCoro::Task<std::optional<CompanyEntity>> TillSessionServices::getCompany(QString companyId) {
    auto read = _p.reference->getCompany(companyId);
    co_return co_await std::move(read);
}
// Comes from the discount-limit repository, not from the reference data like the reads around it,
// and that part is not checked for null.
QCoro::Task<QHash<QString, DiscountPriceBasis>> TillSessionServices::getPriceBases(QStringList productIds) {
    auto priceBases = _p.discountLimits->getPriceBases(productIds);
    co_return co_await std::move(priceBases);
}
Stream<CompanyEntity> TillSessionServices::listenCompany(QString companyId) {
    return _p.reference->listenCompany(companyId);
}
Stream<std::map<QString, PermissionEntity>> TillSessionServices::listenUserPermissions() {
    // Each change builds a fresh map ordered by slug, so a listener gets a complete set, not the
    // difference from the last one. Emplace keeps the first permission if a slug were to come
    // twice.
    return _p.reference->listenUserPermissions().map([](const PermissionsBySlug& permissions) {
        std::map<QString, PermissionEntity> bySlug;
        for (const auto& [slug, permission] : permissions) bySlug.emplace(slug, permission);
        return bySlug;
    });
}
Stream<std::vector<ChequeEntity>> TillSessionServices::listenCheques() { return _p.reference->listenCheques(); }
Stream<LoyaltyProgramEntity> TillSessionServices::listenLoyaltyProgram() {
    return _p.reference->listenLoyaltyProgram();
}
QCoro::Task<std::vector<ShopEntity>> TillSessionServices::getShops() {
    auto read = _p.reference->getShops();
    co_return co_await std::move(read);
}
Stream<std::vector<ShopEntity>> TillSessionServices::watchShops() { return _p.reference->watchShops(); }
Stream<std::vector<UserEntity>> TillSessionServices::watchUsers() { return _p.reference->watchUsers(); }
// Four of the five sources are streams of bool, so the compiler cannot notice two that change
// places: gs1 and epos swapped would each set the other's switch. TillSessionReferences builds the
// same stream with its own copy of switchesOf; a new switch has to be added to both if they are to
// agree.
Stream<TillSwitches> TillSessionServices::watchSwitches() {
    return switchesOf(_p.reference->watchAllowNegativeBalance(), _p.reference->watchGs1Enabled(),
                      _p.reference->watchMultipleBarcodesEnabled(), _p.reference->watchEposEnabled(),
                      _p.discountLimits->watchSettings());
}

QCoro::Task<std::vector<PaymentTypeEntity>> TillSessionServices::getCompanyPaymentTypes(QString cashboxId) {
    // The null check runs inside the coroutine, so a missing part shows up when the task is
    // awaited. Callers must await it to see the error.
    if (!_p.paymentTypes) unavailable("the cashbox payment types");
    auto read = _p.paymentTypes->getCompanyPaymentTypes(cashboxId);
    co_return co_await std::move(read);
}
QCoro::Task<> TillSessionServices::prefetchMarvoPayShops() {
    if (!_p.marvoPayShops) unavailable("the payment service's shops");
    // The repository keeps the first answer for the payment screen; a failure is kept by nobody.
    auto fetch = _p.marvoPayShops->prefetch();
    // Awaited just to log the number and to let a failure through; the caller gets no shops from
    // this call.
    const qint64 shops = co_await std::move(fetch);
    Log::d(QStringLiteral("TillSessionServices: payment service shops: %1").arg(shops));
}
bool TillSessionServices::isFullyPaidByMarvoPay(const OrderEntity& order) {
    return return_exchange::OrderMarvoPayCoverage::isFullyPaidByMarvoPay(order);
}
bool TillSessionServices::isSalesQuickCreateProductEnabled() {
    // Without a feature-flag service the answer is false, so the feature is off rather than an
    // error.
    return _p.featureFlags && _p.featureFlags->isSalesQuickCreateProductEnabled();
}
// Three things end as an outcome with false: no engine, a name that is not a SyncResource, and a
// run without success. The first two return before anything is run and leave the error null, so
// the text is what tells them apart.
QCoro::Task<InboundSyncOutcome> TillSessionServices::runInboundSync(QString resource) {
    if (!_p.inboundSync)
        co_return InboundSyncOutcome{false, resource + QStringLiteral(" synchronisation is not available"), nullptr};
    const auto which = enumFromName<SyncResource>(resource);
    if (!which) co_return InboundSyncOutcome{false, QStringLiteral("unknown resource ") + resource, nullptr};
    auto run = _p.inboundSync->runResource(*which);
    const InboundSyncResult result = co_await std::move(run);
    if (result.success()) co_return InboundSyncOutcome{true, result.toString(), nullptr};
    // Stays null when an unsuccessful result carries no failure object. Test the pointer before
    // rethrowing it, because std::rethrow_exception must not be given a null one.
    std::exception_ptr error;
    if (const auto* failure = result.failure()) error = failure->error;
    co_return InboundSyncOutcome{false, result.toString(), error};
}
void TillSessionServices::sendAnalytics(QString event) {
    // The storage is optional here: without it the event is still sent, with an empty server type.
    AnalyticsService::sendEvent(_p.storage ? _p.storage->serverType() : QString(), event);
}

}  // namespace marvo

