/*
 * Carries out the till's work on orders, most of it by handing the call to the sale repository and
 * returning the order as it stands afterwards. The methods with rules of their own read the stored
 * order first: orderFate() classifies it, deleteOpenOrder() deletes it only while it is open, and
 * unfinishedPayment() compares the fiscal journal with the stored orders to find a sale to resume.
 * The return methods also reshape arguments and results between the till's types and the
 * repository's.
 */
#include "features/till/data/till_session_orders.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/services/logging/log.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/public/fiscal_transaction_journal.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/data/sale_helpers.h"

namespace marvo {

namespace {

// An unpaid order that was postponed: parking gives it its time and moves its quantities into the
// inactive stock, where they stay until it is paid or continued. The list marks it "expired" once
// its time has passed; it is still parked then.
bool parked(const OrderSnapshot& order) {
    // Either sign is enough: a non-empty time counts without a status, and the status "active" or
    // "expired" counts without a time. An empty time string is the same as none.
    return (order.futureTime && !order.futureTime->isEmpty()) || order.parkStatus == u"active" ||
           order.parkStatus == u"expired";
}

}  // namespace

// Like the other forwarding methods here, it catches nothing, so an exception from the repository
// reaches the till as it is.
QCoro::Task<SaleOrderEntity> TillSessionOrders::createOrder(QString cashBoxId, QString historyId, QString shopId) {
    auto orderCreation = _p.repository->createOrder(cashBoxId, historyId, shopId);
    co_return co_await std::move(orderCreation);
}
QCoro::Task<bool> TillSessionOrders::orderExists(QString orderId) {
    auto check = _p.repository->orderExists(orderId);
    co_return co_await std::move(check);
}
// The order of the checks decides when several states hold: a deleted order is gone even if it was
// paid, and a paid order is paid even if it still carries a postponement time. A flag that was
// never stored counts as false.
QCoro::Task<TillOrders::OrderFate> TillSessionOrders::orderFate(QString orderId) {
    // An empty id means that there is no order, so the database is not asked.
    if (orderId.isEmpty()) co_return OrderFate::gone;
    auto reading = _p.db->dao<OrderDao>().get(orderId);
    const auto order = co_await std::move(reading);
    if (!order || order->deleted.value_or(false)) co_return OrderFate::gone;
    if (order->isPaid.value_or(false)) co_return OrderFate::paid;
    co_return parked(*order) ? OrderFate::parked : OrderFate::open;
}
// Does nothing, without an error, when the order is missing, deleted, paid or parked. The state
// comes from a fresh read and not from the caller, whose copy may be out of date. A parked order
// must stay, because its quantities are still held in the inactive stock.
QCoro::Task<> TillSessionOrders::deleteOpenOrder(QString orderId) {
    auto& orders = _p.db->dao<OrderDao>();
    auto reading = orders.get(orderId);
    const auto order = co_await std::move(reading);
    if (!order || order->deleted.value_or(false) || order->isPaid.value_or(false) || parked(*order)) co_return;
    auto deleting = orders.deleteOrder(orderId);
    co_await std::move(deleting);
}
// Not a coroutine: it returns no task, so the caller cannot wait for the work or learn its outcome
// here.
void TillSessionOrders::leaveEmptyOrder(QString orderId) { _p.repository->leaveEmptyOrder(std::move(orderId)); }
// Everything is moved into the repository call, so the parameters hold nothing usable afterwards.
// Five of them are strings, and ids and names put in the wrong order would still compile.
QCoro::Task<SaleOrderEntity> TillSessionOrders::updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId,
                                                              QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                                              QString shopId, QString shopName) {
    auto writing = _p.repository->updateOrder(std::move(order), std::move(historyId), std::move(cashboxId),
                                              std::move(cashboxName), std::move(lines), std::move(shopId), std::move(shopName));
    co_return co_await std::move(writing);
}
// Finds the first journalled payment whose order can still be continued, and tidies the journal on
// the way. For example, with A paid, B deleted and C an open sale with an answered entry, A is
// forgotten, B is logged and forgotten, and C is returned with receiptIssued true. Parked orders
// and returns are passed over with their entries kept. Entries after the returned one are not
// looked at in this call.
QCoro::Task<std::optional<UnfinishedPayment>> TillSessionOrders::unfinishedPayment() {
    // Without a journal or a client nothing can be compared, which counts as no unfinished payment
    // and not as an error.
    if (!_p.fiscalJournal || !_p.client) co_return std::nullopt;
    FiscalTransactionJournal& journal = *_p.fiscalJournal;
    for (const QString& orderId : journal.orderIds()) {
        const auto entry = journal.find(orderId);
        if (!entry) continue;
        // Separates a known fiscal answer from an entry whose outcome is unknown; the till
        // receives the difference as receiptIssued.
        const bool answered = entry->state == FiscalTransactionJournal::State::answered;
        auto read = _p.client->getOrder(orderId);
        const std::optional<OrderSnapshot> stored = co_await std::move(read);
        // A deleted flag that was never stored does not equal true, so such an order still counts
        // as present. Testing for a missing order first is what allows the later lines to
        // dereference it.
        const bool gone = !stored || stored->deleted == true;
        if (gone || stored->isPaid == true) {
            // Settled: the paid write ran (the program stopped before the entry was removed), or
            // there is no order left to attach a receipt to.
            if (gone) {
                // The receipt number is logged because the entry is about to be dropped and no
                // order is left to carry it. It is known only for an answered entry with info;
                // otherwise the log says unknown.
                const auto receipt = answered && entry->info ? entry->info->receiptSeq : std::nullopt;
                Log::w(QStringLiteral("TillSessionOrders: the journalled fiscal transaction of order %1 has no stored "
                                      "order (receipt %2); the entry is dropped")
                           .arg(orderId, receipt.value_or(QStringLiteral("unknown"))));
            }
            // Waits for the removal before going on, so an entry is out of the journal before the
            // next order is examined.
            auto forget = journal.forget(orderId);
            co_await std::move(forget);
            continue;
        }
        // A parked order comes back from the postponed list; a return from the returns screen.
        if (stored->parkStatus == QLatin1String("active") || stored->orderType != QLatin1String("SALE")) continue;
        UnfinishedPayment unfinished;
        unfinished.order = dbOrderToEntity(stored);
        unfinished.receiptIssued = answered;
        const auto customerId = stored->orderDetail ? stored->orderDetail->customerId : std::nullopt;
        // A sale without a customer is normal: the customer field keeps its default and no read is
        // made.
        if (customerId && !customerId->isEmpty()) {
            auto customer = _p.reference->getCustomer(*customerId);
            unfinished.customer = co_await std::move(customer);
        }
        Log::i(QStringLiteral("TillSessionOrders: the payment of order %1 was interrupted (%2); the sale continues with it")
                   .arg(orderId, answered ? QStringLiteral("receipt issued") : QStringLiteral("fiscal answer unknown")));
        // Returning does not remove the entry. It stays in the journal, so the same sale is found
        // again on the next call until its order is paid or gone.
        co_return unfinished;
    }
    co_return std::nullopt;
}

// The request is moved because it is not needed again; the amounts go along with it, and the
// answer is the repository's order after the change.
QCoro::Task<SaleOrderEntity> TillSessionOrders::addItem(AddItemRequest request, Amounts amounts) {
    auto itemAdding = _p.repository->addItem(std::move(request), amounts);
    co_return co_await std::move(itemAdding);
}
// The unit, the order id and the product id are all strings, so the compiler would not notice them
// swapped; the product id comes last, after the amounts.
QCoro::Task<SaleOrderEntity> TillSessionOrders::setDiscount(QString unit, double value, QString orderId,
                                                                     Amounts amounts, QString productId) {
    auto discountSetting = _p.repository->setDiscount(unit, value, orderId, amounts, productId);
    co_return co_await std::move(discountSetting);
}
// The flags present and byHand go through unread: this layer does not check them against the
// value.
QCoro::Task<SaleOrderEntity> TillSessionOrders::setTotalDiscount(QString unit, double value, bool present,
                                                                          QString orderId, Amounts amounts, bool byHand) {
    auto totalDiscountSetting = _p.repository->setTotalDiscount(unit, value, present, orderId, amounts, byHand);
    co_return co_await std::move(totalDiscountSetting);
}
QCoro::Task<SaleOrderEntity> TillSessionOrders::clearOrderTotalDiscount(QString orderId, Amounts amounts) {
    auto totalDiscountClearing = _p.repository->clearOrderTotalDiscount(orderId, amounts);
    co_return co_await std::move(totalDiscountClearing);
}
// The new seller comes before the old one, both as strings; swapping them would compile and ask
// for the opposite change.
QCoro::Task<SaleOrderEntity> TillSessionOrders::changeSeller(QString newSellerId, QString oldSellerId,
                                                                      QString orderId, Amounts amounts) {
    auto sellerChange = _p.repository->changeSeller(newSellerId, oldSellerId, orderId, amounts);
    co_return co_await std::move(sellerChange);
}
QCoro::Task<SaleOrderEntity> TillSessionOrders::setCustomer(QString customerId, QString orderId, Amounts amounts) {
    auto customerSetting = _p.repository->setCustomer(customerId, orderId, amounts);
    co_return co_await std::move(customerSetting);
}
QCoro::Task<SaleOrderEntity> TillSessionOrders::removeCustomer(QString orderId, Amounts amounts) {
    auto customerRemoval = _p.repository->removeCustomer(orderId, amounts);
    co_return co_await std::move(customerRemoval);
}
QCoro::Task<SaleOrderEntity> TillSessionOrders::clearItems(QString orderId) {
    auto cartClearing = _p.repository->clearItems(orderId);
    co_return co_await std::move(cartClearing);
}
// Gives no value, so a refusal can reach the caller only as an exception; a normal return means
// that the check passed.
QCoro::Task<> TillSessionOrders::requireUnpaid(QString orderId) {
    auto check = _p.client->requireUnpaid(orderId);
    co_await std::move(check);
}
QCoro::Task<> TillSessionOrders::createPostpone(QString comment, QString orderId, QString time) {
    auto postponing = _p.repository->createPostpone(comment, orderId, time);
    co_await std::move(postponing);
}
QCoro::Task<double> TillSessionOrders::getReturnedDebtAmount(QString parentOrderId) {
    auto returnedDebt = _p.repository->getReturnedDebtAmount(parentOrderId);
    co_return co_await std::move(returnedDebt);
}
QCoro::Task<WrittenReturnOrder> TillSessionOrders::returnOrder(QString cashBoxId,
                                                                        std::vector<OrderItemEntity> items,
                                                                        std::map<QString, std::vector<QString>> labels,
                                                                        QString parentId, QString shopId) {
    // The repository takes a QHash while the till's interface uses std::map. Map keys are unique,
    // so no insert replaces the codes of another product.
    QHash<QString, std::vector<QString>> codes;
    for (const auto& [productId, productCodes] : labels) codes.insert(productId, productCodes);
    auto call = _p.repository->returnOrder(cashBoxId, std::move(items), std::move(codes), parentId, shopId);
    const auto written = co_await std::move(call);
    // Missing fields of the written order become empty strings, so a caller cannot tell a missing
    // number from an empty one. The lines and their ids are passed on as the repository returned
    // them.
    co_return WrittenReturnOrder{written.order.orderId.value_or(QString()), written.order.orderNumber.value_or(QString()),
                                 written.order.orderType.value_or(QString()), written.returnItems, written.lineIds};
}

// Returns the changed lines and, when the repository gives one, the new total as a double. Without
// it the total stays nullopt, so 0.0 means a total that really is zero and not one that is
// unknown.
QCoro::Task<ChangedReturnLines> TillSessionOrders::putReturnItem(QString orderId, QString lineId,
                                                                          double amount) {
    auto write = _p.repository->putReturnItem(orderId, lineId, amount);
    const auto changed = co_await std::move(write);
    ChangedReturnLines lines{changed.returnItems, std::nullopt};
    if (changed.totalPrice) lines.totalPrice = changed.totalPrice->toDouble();
    co_return lines;
}

QCoro::Task<SaleOrderEntity> TillSessionOrders::addPromoCode(QString orderId, QString code, Amounts amounts) {
    auto promoCodeAdding = _p.repository->addPromoCode(orderId, code, amounts);
    co_return co_await std::move(promoCodeAdding);
}
// Takes the same arguments as addPromoCode(), with the order id before the code; both are strings,
// so their order has to be kept by hand.
QCoro::Task<SaleOrderEntity> TillSessionOrders::deletePromoCode(QString orderId, QString code, Amounts amounts) {
    auto promoCodeRemoval = _p.repository->deletePromoCode(orderId, code, amounts);
    co_return co_await std::move(promoCodeRemoval);
}
QCoro::Task<GiftCardEntity> TillSessionOrders::searchGiftCard(QString code) {
    auto giftCardSearch = _p.client->searchGiftCard(code);
    co_await std::move(giftCardSearch);
    throw SaleOperationUnavailable(QStringLiteral("gift card search"));
    co_return GiftCardEntity{};
}
// Needs only the card's number, with no order id or amounts, and answers with the repository's
// string and not with a changed order.
QCoro::Task<QString> TillSessionOrders::removeGiftCard(qint64 giftCardId) {
    auto giftCardRemoval = _p.repository->removeGiftCard(giftCardId);
    co_return co_await std::move(giftCardRemoval);
}

}  // namespace marvo
