#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "features/payment/domain/repositories/make_payment_repository.h"

namespace marvo {

class Clock;
class IdGenerator;
class LocalStorage;
class MarvoSqliteDatabase;
class OutboundIntentService;
class Sql;

// The payments, net of the change, do not come to the stored order total: the paid write refuses
// and stores nothing (reported as DbException "make payment error: ...").
class PaymentNotSettled : public std::runtime_error {
public:
    explicit PaymentNotSettled(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The order may not be paid as it stands: a return of more than its sale has left, goods the
// shelf no longer holds while negative stock is off, a return without the right to make one. The
// paid write refuses and stores nothing (reported as DbException "make payment error: <what>",
// `what` the text the payment screen shows).
class PaymentRefused : public std::runtime_error {
public:
    explicit PaymentRefused(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The outcome of the local payment write: `written` is false when the order was already paid;
// `shortOf` names the goods a registered fiscal receipt sold beyond what the shelf held (empty
// when it held them all).
struct PaymentWritten {
    bool written = false;
    QString shortOf;
    explicit operator bool() const { return written; }
};

// The settings the local payment write reads, taken once before it runs.
struct PaymentWriteSettings {
    QString companyId;
    int retailPrecision = 0;
    QString timeZone;
    std::optional<qint64> serverUtcTimeDifference;
    QString userId;
    bool allowNegativeBalance = false;
};

// The local side of a payment: the paid order, its stock, its debt and its queued delivery, all
// in one transaction; and the reads of the payment screen.
class MakePaymentDbClient {
public:
    // Called at the named steps of a payment ("fiscal:before-send", "fiscal:answered",
    // "fiscal:journalled", "write:before-commit", "write:committed"); a test makes a step fail or
    // the process die there.
    using FaultPoint = std::function<void(const char* step)>;

    MakePaymentDbClient(MarvoSqliteDatabase& db, LocalStorage& storage, OutboundIntentService& intents, Clock& clock,
                        IdGenerator& ids);

    QCoro::Task<double> getTotalOrderPrice(QString orderId);
    QCoro::Task<bool> isOrderPaid(QString orderId);
    QCoro::Task<std::optional<OrderSnapshot>> getOrder(QString orderId);
    // Not written when the order was already paid: then nothing is written. Throws DbException
    // "make payment error: ..." and leaves the store as it was, also when the payments, net of
    // the change, do not come to the stored total. A payment whose fiscal receipt is registered
    // is stored as it registered, also when the shelf no longer holds its goods: it says what
    // went short instead of refusing.
    QCoro::Task<PaymentWritten> makePayment(MakePaymentRequest request);
    // The refusals of makePayment's write, judged on the order as stored now, without writing
    // (before a fiscal receipt is registered for it). Throws the same DbException.
    QCoro::Task<> checkPayable(QString orderId);
    QCoro::Task<std::optional<CustomerSnapshot>> getCustomer(QString customerId);
    QCoro::Task<ClientDebtSummary> getCustomerDebtDetails(QString customerId);
    // Throws DbException "add debt error: order <id> could not be read" when the order is not stored.
    QCoro::Task<> checkDebtOrder(QString orderId);

    // The paid copy of `order` (payments, sold times, fiscal block, debt, park status); pure.
    [[nodiscard]] static OrderSnapshot paidOrder(const OrderSnapshot& order, const MakePaymentRequest& request,
                                                 const PaymentWriteSettings& settings, const QDateTime& nowUtc,
                                                 const QStringList& paymentIds);
    // What the paid write refuses (PaymentRefused), inside its transaction and before anything is
    // written: a return or an exchange without the right "order-return" in the stored permissions;
    // one that takes back more of a sale's line, in units or in money, than it has left after the
    // sale's paid returns and exchanges, or more money than the sale took (to `retailPrecision`);
    // with negative stock off, a product whose lines take more than the shop's active stock holds now.
    static void requireReturnRight(Sql& sql, const OrderSnapshot& order);
    static void requireWithinTheSale(Sql& sql, const OrderSnapshot& order, int retailPrecision);
    static void requireStock(Sql& sql, const OrderSnapshot& order);
    // What requireStock refuses for: the products the shelf holds less of, each with what it
    // holds ("Milk (2 left)"); none when it holds enough.
    [[nodiscard]] static std::optional<QString> stockShortage(Sql& sql, const OrderSnapshot& order);
    // The stock moves of the paid order (kits through their components) and the parent's returned
    // quantities, inside the caller's transaction.
    static void moveStock(Sql& sql, const OrderSnapshot& paid);
    static void updateParent(Sql& sql, const OrderSnapshot& paid);
    // The customer-debt record of a debt given on the payment screen.
    [[nodiscard]] static ClientDebtSnapshot clientDebtOf(const CreatedDebtEntity& debt, const QString& companyId);

    void setFaultPoint(FaultPoint point) { _fault = std::move(point); }
    void fault(const char* step) const {
        if (_fault) _fault(step);
    }

private:
    [[nodiscard]] PaymentWriteSettings settings() const;
    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
    OutboundIntentService& _intents;
    Clock& _clock;
    IdGenerator& _ids;
    FaultPoint _fault;
};

}  // namespace marvo
