#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/database_sqlite/db_exception.h"
#include "features/till/public/till_values.h"

namespace marvo {

class Clock;
class IdGenerator;
class LocalStorage;
class MarvoSqliteDatabase;
class OpenOrderWriteQueue;
class Sql;
struct OrderItemEntity;
struct OrderSnapshot;
struct SaleOrderEntity;
struct SaleOrderItemEntity;

// The open order as created: its id, number and type.
struct CreatedOrder {
    QString orderId;
    QString orderNumber;
    QString orderType;
    bool operator==(const CreatedOrder&) const = default;
};

// The local-database side of the sale: creation, numbering and every write of the open order.
// Holds no state of its own; writes to one order run one after another through the session's
// OpenOrderWriteQueue, each as one transaction that reads, changes and stores the order.
class SaleDbClient {
public:
    SaleDbClient(MarvoSqliteDatabase& db, LocalStorage& storage, OpenOrderWriteQueue& queue, IdGenerator& ids,
                 Clock& clock);

    // A new unpaid "SALE" order under the next free number.
    QCoro::Task<CreatedOrder> createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId);
    // Prefix followed by the digits of the number that sequence value `s` stands for.
    [[nodiscard]] static QString orderNumberFor(const QString& prefix, qint64 s);
    // The first sequence value after `last` whose number no stored order holds, whatever that
    // order's state (paid, parked, a draft, an open or a return order).
    [[nodiscard]] static qint64 firstFreeSequence(Sql& sql, const QString& prefix, qint64 last);
    // (company-zone wall time, UTC wall time), neither with a zone mark.
    [[nodiscard]] std::pair<QDateTime, QDateTime> getDateTime() const;

    // An open order that its screen leaves while it may still be empty. The next creation (an
    // open order or a return), in its turn, first removes it if it is still empty (no line, no
    // customer, unpaid, not parked, a sale), and when its number is the last one drawn steps the
    // sequence back to before it, so that receipt takes the number and the till's receipts keep
    // following one another. An unpaid return it leaves is removed whatever it holds (it holds
    // its sale's number, so none comes back). Any other order is left as it is.
    void leaveEmptyOrder(QString orderId);

    QCoro::Task<OrderSnapshot> addItem(AddItemRequest request);
    QCoro::Task<OrderSnapshot> changeSeller(QString orderId, QString oldSellerId, QString newSellerId);
    QCoro::Task<OrderSnapshot> setCustomer(QString orderId, QString customerId);
    QCoro::Task<OrderSnapshot> removeCustomer(QString orderId);
    QCoro::Task<OrderSnapshot> clearItems(QString orderId);

    // A line discount on every line of the product: unit "PERCENTAGE" takes a percent, any other
    // unit the unit price after the discount. Clears the receipt discount value.
    QCoro::Task<OrderSnapshot> setDiscount(QString unit, double value, QString orderId, QString productId);
    // A receipt discount, stored as one percent on every line that is not returned.
    QCoro::Task<OrderSnapshot> setTotalDiscount(QString unit, bool present, QString orderId, bool byHand, double value);
    QCoro::Task<OrderSnapshot> clearOrderTotalDiscount(QString orderId);

    // Promo codes and gift cards are not offered: each fails with SaleOperationUnavailable and
    // touches nothing.
    QCoro::Task<OrderSnapshot> addPromoCode(QString orderId, QString code);
    QCoro::Task<OrderSnapshot> deletePromoCode(QString orderId, QString code);
    QCoro::Task<> searchGiftCard(QString code);
    QCoro::Task<QString> removeGiftCard(qint64 giftCardId);

    // Parks the order until `time` with `comment`, and moves the quantities of its lines from the
    // shop's active to its inactive stock, all in one transaction: when this returns, both are
    // stored; on failure neither is. Parking an order that is already parked moves no stock
    // again. An order that is not stored: nothing happens. A paid order raises PaidOrderException
    // and nothing is written.
    QCoro::Task<> createPostpone(QString orderId, QString time, QString comment);
    // Takes a parked order back into the cart: the parked quantities return from the inactive to
    // the active stock and the park state is cleared, in one transaction. Returns the order;
    // an order that is not parked is returned unchanged.
    QCoro::Task<OrderSnapshot> restorePostpone(QString orderId);

    // Sets the returned quantity of one line of a return order and recomputes that line's total
    // from its own refund per unit (kept on the line, so a quantity taken to 0 and back gets its
    // money back too); other lines, also other lines of the same product, keep theirs. The
    // order's totals are summed again. Returns the stored order.
    QCoro::Task<OrderSnapshot> putReturnItem(QString orderId, QString lineId, double amount);

    // A new unpaid "RETURN" order for the sold order `parentOrderId`, one line per chosen line
    // (quantity and money as the chosen line carries them; with collected marking codes in
    // `labels`, product id -> codes, the line returns as many units as codes). It carries the
    // sold order's number (none when that order is not stored) and draws none of its own.
    // Returns the order as written.
    QCoro::Task<OrderSnapshot> returnOrder(QString cashBoxId, QHash<QString, std::vector<QString>> labels,
                                           QString parentOrderId, std::vector<OrderItemEntity> returnItems,
                                           QString shopId);

    // Rewrites the stored order from a whole receipt (`order` and its `lines`), keeping what the
    // store holds beyond them; stored line ids are reused per product in order. A "RETURN" written
    // over a stored sale goes to a new order under a new id. Runs on the order's queue as one
    // transaction. Returns the order as written. Rewriting a paid order raises PaidOrderException
    // and writes nothing.
    QCoro::Task<OrderSnapshot> updateOrder(SaleOrderEntity order, QString cashboxHistoryId, QString cashboxId,
                                           QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                           QString shopId, QString shopName);

    // The debt that the paid returns of a parent order have already given back.
    QCoro::Task<double> getReturnedDebtAmount(QString parentOrderId);
    [[nodiscard]] static double returnedDebtAmountOfOrder(const OrderSnapshot& order);

    QCoro::Task<std::optional<OrderSnapshot>> getOrder(QString orderId);
    QCoro::Task<bool> orderExists(QString orderId);
    // Throws PaidOrderException when the stored order is paid; done once the writes queued for the
    // order before this call have run. An order that is not stored passes.
    QCoro::Task<> requireUnpaid(QString orderId);

    // The change step of a write: edits the stored order in place, inside the write's transaction.
    using OrderChange = std::function<void(Sql&, OrderSnapshot&)>;
    // Reads the order, applies `change` and stores it, as one transaction on the order's queue;
    // returns what was stored. A missing order or any failure raises DbException(prefix + error);
    // a paid order raises PaidOrderException and nothing is written.
    QCoro::Task<OrderSnapshot> changeOrder(QString orderId, QString errorPrefix, OrderChange change);

    // Adds `direction` x each line's quantity to the inactive stock of the order's shop and takes
    // it from the active stock (direction -1 moves it back). Inside the caller's transaction.
    static void moveParkedStock(Sql& sql, const OrderSnapshot& order, double direction);

private:
    // The orders left by their screens, newest first, given back as leaveEmptyOrder says; inside
    // a creation's turn. A failure is logged and leaves the number given up.
    QCoro::Task<> releaseLeftOrders();
    // changeOrder's step without the queue: for operations already inside the order's turn.
    QCoro::Task<OrderSnapshot> writeOrder(QString orderId, QString errorPrefix, OrderChange change);
    QCoro::Task<OrderSnapshot> setCustomerNow(QString orderId, QString customerId);

    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
    OpenOrderWriteQueue& _queue;
    IdGenerator& _ids;
    Clock& _clock;
};

}  // namespace marvo
