/*
 * Turns a stored order into a paid one, with everything that follows from it. makePayment() runs
 * its checks and then its writes inside a single database write: the order itself, the stock, the
 * parent sale and the customer's debt. checkPayable() runs the checks on rights, returned goods
 * and stock ahead of time in a read. Helpers that take an Sql handle work within the caller's read
 * or write, while paidOrder() and clientDebtOf() only build records. The settings are read once at
 * the start and passed along as one set of values.
 */
#include "features/payment/data/make_payment_db_client.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sale_returnable.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/domain/fiscal_receipt_rules.h"
#include "features/till/public/sale_order_entity.h"
#include "features/sync_engine/public/outbound_intent_service.h"

namespace marvo {

namespace {

// moveStock() compares product types with these two: a product of the first type also moves its
// parts, and of those parts just the ones of the second type.
constexpr auto kKitType = "864c77c7-5407-45dc-8289-3162b71dc653";
constexpr auto kStockType = "69e939aa-9b8f-46a9-b605-8b2675475b7b";
// The text carries no zone, so soldAt and soldAtUtc look alike and are told apart by their field
// alone.
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

double orZero(const std::optional<double>& v) { return v.value_or(0); }
// Unset and empty count the same; a text of spaces is not blank.
bool blank(const std::optional<QString>& v) { return !v || v->isEmpty(); }

// The tables named to the database for the paid write: those of the order's delivery, then the
// order, product and debt tables, without repeats. A table written by a new step in makePayment()
// belongs here too.
QStringList paymentWriteTables() {
    QStringList tables = OutboundIntentService::orderWriteTables();
    for (const auto& t : OrderDao::allTables())
        if (!tables.contains(t)) tables << t;
    for (const auto& t : ProductDao::tables())
        if (!tables.contains(t)) tables << t;
    for (const auto& t : ClientDebtDao::tables())
        if (!tables.contains(t)) tables << t;
    return tables;
}

// The paid write stores what the payments bring in, net of the change handed back in cash (the
// loyalty balance and the part on credit count): it must be the order's stored total, to the
// retail precision. A quantity changed after the payment screen opened, or payments that fall
// short, would otherwise store a paid order whose money does not match its lines.
void requireSettled(const OrderSnapshot& order, const MakePaymentRequest& request, int precision) {
    double paid = 0;
    // For an order of 100 paid with 150 in cash and 50 handed back, paid comes to 100. Change is
    // taken off for cash payments only.
    for (const auto& [type, amount] : request.payments) {
        paid += amount;
        if (isCashPayment(type) && type.returnedAmount) paid -= type.returnedAmount->toDouble();
    }
    // The request's amounts carry no sign, since paidOrder() adds the minus of a refund later, so
    // the total is compared by its absolute value.
    const double total = order.orderDetail ? std::abs(order.orderDetail->totalPrice.value_or(0)) : 0;
    const double a = FormatNumber::roundUp(paid, precision);
    const double b = FormatNumber::roundUp(total, precision);
    // Both sides are already rounded, so half of the last digit's step only absorbs floating-point
    // noise. At precision 2 the limit is 0.005: 10.00 against 10.01 is refused.
    if (std::abs(a - b) > 0.5 * std::pow(10.0, -precision))
        throw PaymentNotSettled(QStringLiteral("the payments (%1) do not come to the order total (%2)")
                                    .arg(QString::number(a, 'f', precision), QString::number(b, 'f', precision)));
}

// Quantities are compared with this much slack: weighed goods add up a hair off.
constexpr double kQuantitySlack = 1e-6;

// Twelve significant digits hide the noise of summed doubles: 0.1 + 0.2 prints as 0.3.
QString quantityText(double v) { return QString::number(v, 'g', 12); }

// "Milk (2 left)", each of `shortOf` in the order met.
QString leftOfProducts(const QStringList& order, const QHash<QString, QString>& names, const QHash<QString, double>& left) {
    QStringList texts;
    for (const auto& productId : order) {
        // The order list may hold products that are not short; those are passed over.
        if (!left.contains(productId)) continue;
        // A product without a known name is told by its id, so the message does not show a gap.
        const QString name = names.value(productId).isEmpty() ? productId : names.value(productId);
        texts << Localization::text(QString::fromLatin1(msgKey("MAKE_PAYMENT_LEFT_OF_PRODUCT")),
                                    {{QStringLiteral("name"), name}, {QStringLiteral("left"), quantityText(left.value(productId))}});
    }
    return texts.join(QStringLiteral(", "));
}

// The name on the line itself comes first, then its product's. An empty result lets the callers
// try another source.
QString lineName(const OrderItemRecord& line) {
    if (line.name && !line.name->isEmpty()) return *line.name;
    return line.product && line.product->name ? *line.product->name : QString();
}

// Reads through the given handle, so inside a write it sees the order as that transaction does.
std::optional<OrderSnapshot> orderIn(Sql& sql, const QString& orderId) {
    auto found = OrderDao::hydrateIds(sql, QStringList{orderId});
    if (found.empty()) return std::nullopt;
    return found.front();
}

// An order paid for a customer names that customer, as the back office names it: a return, for
// one, comes with its sale's customer id alone.
void nameTheCustomer(Sql& sql, OrderSnapshot& paid) {
    if (!paid.orderDetail) return;
    OrderDetailRecord& d = *paid.orderDetail;
    const QString id = d.customerId.value_or(QString());
    // A customer name that is already there is kept; only a missing or blank one is looked up.
    if (id.isEmpty() || (d.customer && d.customer->name && !d.customer->name->trimmed().isEmpty())) return;
    const std::optional<CustomerSnapshot> known = CustomerDao::find(sql, id);
    if (!known) return;
    // Starts from the record the order has, so fields not set below survive.
    OrderCustomerRecord record = d.customer.value_or(OrderCustomerRecord{});
    record.firstName = known->firstName;
    record.lastName = known->lastName;
    record.name = known->firstName.value_or(QString()) + u' ' + known->lastName.value_or(QString());
    if (known->phoneNumbers)
        record.phoneNumbers = std::vector<QString>(known->phoneNumbers->begin(), known->phoneNumbers->end());
    d.customer = record;
}

}  // namespace

MakePaymentDbClient::MakePaymentDbClient(MarvoSqliteDatabase& db, LocalStorage& storage, OutboundIntentService& intents,
                                         Clock& clock, IdGenerator& ids)
    : _db(db), _storage(storage), _intents(intents), _clock(clock), _ids(ids) {}

// Taken once per operation and copied into the database work, so a setting changed meanwhile
// cannot mix two values in one payment.
PaymentWriteSettings MakePaymentDbClient::settings() const {
    PaymentWriteSettings s;
    s.companyId = _storage.companyId();
    // The precision serves as a count of decimals and as a power of ten; a negative stored value
    // becomes 0.
    s.retailPrecision = static_cast<int>(std::max<qint64>(_storage.retailPrecision(), 0));
    s.timeZone = _storage.timeZone();
    s.serverUtcTimeDifference = _storage.serverUtcTimeDifference();
    s.userId = _storage.userId();
    s.allowNegativeBalance = _storage.allowNegativeBalance();
    return s;
}

// Gives 0 for an order that is not stored, has no details or has no total, so 0 does not prove
// that the order exists.
QCoro::Task<double> MakePaymentDbClient::getTotalOrderPrice(QString orderId) {
    auto read = _db.read([orderId](Sql& sql) -> double {
        const auto order = orderIn(sql, orderId);
        if (!order || !order->orderDetail) return 0;
        return order->orderDetail->totalPrice.value_or(0);
    });
    const double total = co_await read;
    co_return total;
}

QCoro::Task<std::optional<OrderSnapshot>> MakePaymentDbClient::getOrder(QString orderId) {
    auto read = _db.read([orderId](Sql& sql) { return orderIn(sql, orderId); });
    std::optional<OrderSnapshot> order = co_await read;
    co_return order;
}

QCoro::Task<bool> MakePaymentDbClient::isOrderPaid(QString orderId) {
    auto read = _db.read([orderId](Sql& sql) {
        const auto order = orderIn(sql, orderId);
        // An unset isPaid counts as unpaid, and so does an order that is not found.
        return order && order->isPaid == true;
    });
    const bool paid = co_await read;
    co_return paid;
}

// Works on a copy of the order and touches no table. The time and the payment ids come in as
// arguments, so they are fixed before the write begins.
OrderSnapshot MakePaymentDbClient::paidOrder(const OrderSnapshot& order, const MakePaymentRequest& request,
                                             const PaymentWriteSettings& settings, const QDateTime& nowUtc,
                                             const QStringList& paymentIds) {
    // The payments, in the order chosen: the loyalty balance is no payment record, the credit
    // lives in the debt record.
    const double sign = request.isRefund ? -1 : 1;
    double loyalty = 0;
    std::vector<OrderPaymentRecord> payments;
    int index = 0;
    for (const auto& [type, amount] : request.payments) {
        // Counts skipped payments as well, because paymentIds holds one id for each payment of the
        // request. With a balance payment and then cash, and ids a and b, the cash record gets b
        // and a stays unused.
        ++index;
        if (isBalancePayment(type)) {
            loyalty = sign * amount;
            continue;
        }
        if (isDebtPayment(type)) continue;
        OrderPaymentRecord p;
        // With fewer ids than payments, the record gets an empty id instead of reading past the
        // list.
        p.id = index <= paymentIds.size() ? paymentIds.at(index - 1) : QString();
        p.companyPaymentTypeId = type.id;
        OrderCompanyPaymentTypeRecord company;
        company.id = type.id;
        company.name = type.name;
        company.paymentTypeId = type.paymentTypeId;
        p.companyPaymentType = company;
        // A refund of 100 is stored as -100. The change in returnedAmount is stored without the
        // sign.
        p.paidAmount = FormatNumber::roundUp(sign * amount, settings.retailPrecision);
        if (type.returnedAmount) p.returnedAmount = type.returnedAmount->toDouble();
        p.giftCardId = type.giftCardId;
        payments.push_back(p);
    }

    // Sold times: the shop's wall clock and UTC (with the server's clock offset when known).
    QDateTime wall;
    // A zone text shorter than four characters is taken as not set, and the device's own local
    // time is used.
    if (settings.timeZone.size() < 4) {
        const QDateTime local = nowUtc.toLocalTime();
        // The local digits are relabelled as UTC, so that no later conversion shifts them; only
        // the date and time are written out.
        wall = QDateTime(local.date(), local.time(), Qt::UTC);
    } else {
        // With an offset of 300 minutes, 10:00 UTC becomes 15:00 on the shop's clock.
        const QDateTime shifted =
            nowUtc.addSecs(qint64{AppFunctions::calculateTimezoneOffsetInMinutes(settings.timeZone)} * 60);
        wall = QDateTime(shifted.date(), shifted.time(), Qt::UTC);
    }
    QDateTime utc = nowUtc.toUTC();
    // The server's difference, in seconds, corrects the UTC stamp alone; the wall clock stays as
    // the shop sees it.
    if (settings.serverUtcTimeDifference) utc = utc.addSecs(*settings.serverUtcTimeDifference);

    OrderSnapshot paid = order;
    paid.companyId = settings.companyId;
    if (request.createdDebt) {
        const CreatedDebtEntity& debt = *request.createdDebt;
        // The order's own copy of the debt. An empty creator id is replaced by the id of the
        // signed-in user.
        OrderDebtRecord record;
        record.id = debt.id;
        record.orderId = debt.orderId;
        record.amount = debt.amount;
        record.comment = debt.comment;
        record.repaymentDate = debt.repaymentDate;
        OrderCreatedByRecord by;
        by.id = debt.createdById.isEmpty() ? settings.userId : debt.createdById;
        record.createdBy = by;
        record.createdAt = debt.createdAt;
        paid.debt = record;
    }
    if (paid.orderDetail) {
        OrderDetailRecord& d = *paid.orderDetail;
        // Kept before rounding: the part not paid from the balance is worked out from this value
        // further down.
        const double ownTotal = d.totalPrice.value_or(0);
        // The request decides the customer and replaces whatever the order held.
        d.customerId = request.customerId;
        // The debt's names are used only when the debt belongs to the very customer being set;
        // otherwise they would put one person's name on another's id.
        if (request.createdDebt && !request.createdDebt->customerId.isEmpty() &&
            request.createdDebt->customerId == request.customerId) {
            OrderCustomerRecord customer = d.customer.value_or(OrderCustomerRecord{});
            customer.firstName = request.createdDebt->customerFirstName;
            customer.lastName = request.createdDebt->customerLastName;
            customer.name = request.createdDebt->customerFirstName + QLatin1Char(' ') + request.createdDebt->customerLastName;
            d.customer = customer;
        }
        d.totalPrice = FormatNumber::roundUp(ownTotal, settings.retailPrecision);
        // The comment and the cheque id replace the stored ones only when the request brings them.
        if (request.comment) d.comment = request.comment;
        if (request.chequeId) d.chequeId = request.chequeId;
        d.orderPayments = payments;
        d.withCashback = loyalty;
        d.loyaltyPayment = loyalty;
        d.loyaltyBalanceIncome = 0;
        // For a total of 100 with 30 from the balance, 70 is left here.
        d.notLoyaltyPayment = ownTotal - loyalty;
        d.withoutCashback = request.withoutCashback;
    }
    OrderEposInfoRecord epos;
    if (request.eposInfo) {
        epos.qrCodeUrl = request.eposInfo->qrCodeUrl;
        epos.fiscalSign = request.eposInfo->fiscalSign;
        epos.terminalId = request.eposInfo->terminalId;
        epos.receiptSeq = request.eposInfo->receiptSeq;
        epos.dateTime = request.eposInfo->dateTime;
    }
    // Set in either case: without fiscal data an empty record replaces what the order had, and the
    // log count below becomes 0.
    paid.eposInfo = epos;
    paid.eposLogQty = request.eposInfo ? 1 : 0;
    paid.soldAt = wall.toString(kStamp);
    paid.displaySoldAt = paid.soldAt;
    paid.soldAtUtc = utc.toString(kStamp);
    paid.isPaid = true;
    // futureTime itself stays in the copy, because moveStock() still needs it to tell that the
    // goods were parked.
    if (!blank(order.futureTime)) paid.parkStatus = QStringLiteral("completed");
    return paid;
}

void MakePaymentDbClient::requireReturnRight(Sql& sql, const OrderSnapshot& order) {
    // An exchange takes goods back as a return does: the same right pays both.
    if (!takesGoodsBack(order)) return;
    // The right of whoever is signed in now, as the screens read it: a return cheque kept open
    // across a change of user is paid only by one who may make returns. With no permissions
    // stored at all there is nothing to judge by, and the screens offer no return either.
    const std::optional<UserPermissionsSnapshot> tree = UserPermissionsDao::first(sql);
    if (!tree) return;
    const PermissionsBySlug rights = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(*tree);
    const auto found = rights.find(QStringLiteral("order-return"));
    // A right that is missing and one that is switched off are refused alike.
    if (found != rights.end() && found->second.isActive) return;
    throw PaymentRefused(l10n(msgKey("MAKE_PAYMENT_RETURN_NOT_ALLOWED")));
}

void MakePaymentDbClient::requireWithinTheSale(Sql& sql, const OrderSnapshot& order, int retailPrecision) {
    // Applies only to documents that take goods back and name the sale they belong to; a return
    // without a parent passes.
    if (!takesGoodsBack(order) || blank(order.parentId) || !order.orderDetail || !order.orderDetail->orderItems) return;
    // A sale that is not stored here leaves nothing to judge by.
    const auto parent = orderIn(sql, *order.parentId);
    if (!parent || !parent->orderDetail || !parent->orderDetail->orderItems) return;
    // Each line of the sale gives back what it has left after the paid ones, at its own money;
    // another open document of the sale holds nothing here (whichever is paid first takes it).
    const SaleReturnable returnable = SaleReturnable::read(sql, *parent, order.id.value_or(QString()), false);
    // The money tolerance is half of the smallest unit: 0.005 at precision 2.
    const auto shortOf = returnable.shortOf(order, 0.5 * std::pow(10.0, -retailPrecision));
    if (shortOf.empty()) return;
    QHash<QString, QString> names;
    QHash<QString, double> left;
    QStringList productOrder;
    for (const auto& line : *parent->orderDetail->orderItems) {
        // The first sale line of a product gives its name. The document's own lines then fill only
        // the names still empty.
        const QString productId = line.productId.value_or(QString());
        if (!names.contains(productId)) names.insert(productId, lineName(line));
    }
    for (const auto& line : *order.orderDetail->orderItems) {
        const QString productId = line.productId.value_or(QString());
        if (names.value(productId).isEmpty()) names.insert(productId, lineName(line));
    }
    for (const auto& [productId, units] : shortOf) {
        // The message lists the products in the order shortOf gives them, each with what the sale
        // has left.
        productOrder << productId;
        left.insert(productId, units);
    }
    throw PaymentRefused(Localization::text(QString::fromLatin1(msgKey("MAKE_PAYMENT_RETURN_EXCEEDS_SALE")),
                                            {{QStringLiteral("products"), leftOfProducts(productOrder, names, left)}}));
}

// Turns a shortage into a refusal. The search is a method of its own because makePayment() must
// sometimes report a shortage without refusing.
void MakePaymentDbClient::requireStock(Sql& sql, const OrderSnapshot& order) {
    if (const auto shortOf = stockShortage(sql, order))
        throw PaymentRefused(Localization::text(QString::fromLatin1(msgKey("MAKE_PAYMENT_STOCK_SHORT")),
                                                {{QStringLiteral("products"), *shortOf}}));
}

// Gives the text of the products the shelf cannot cover, or nothing when all are covered.
// Quantities are summed for each product first and compared afterwards.
std::optional<QString> MakePaymentDbClient::stockShortage(Sql& sql, const OrderSnapshot& order) {
    if (!order.orderDetail || !order.orderDetail->orderItems) return std::nullopt;
    // A postponed sale took its goods off the shelf when it was parked.
    if (!blank(order.futureTime)) return std::nullopt;
    const QString shopId = order.orderDetail->shopId.value_or(QString());
    QHash<QString, double> taken;
    QHash<QString, QString> names;
    QStringList productOrder;
    for (const auto& line : *order.orderDetail->orderItems) {
        if (soldWithoutStockCheck(line.productTypeId)) continue;
        const QString productId = line.productId.value_or(QString());
        // Two lines of one product draw on one shelf: 2 and 3 with 4 in stock is a shortage,
        // though each line alone would fit. productOrder keeps the order in which the products
        // were met.
        if (!taken.contains(productId)) productOrder << productId;
        taken[productId] += orZero(line.measurementValue) - orZero(line.returnedMeasurementValue);
        if (names.value(productId).isEmpty()) names.insert(productId, lineName(line));
    }
    QHash<QString, double> shortOf;
    for (const auto& productId : productOrder) {
        const double wanted = taken.value(productId);
        // Returned goods lower the sum, so a product that comes back on balance needs no stock.
        if (wanted <= kQuantitySlack) continue;
        const auto products = ProductDao::hydrateIds(sql, {productId});
        if (products.empty()) continue;  // not in the catalogue: no stock moves for it either
        const ProductSnapshot& product = products.front();
        // The type is asked again from the catalogue, as the line's own copy may be missing or
        // differ.
        if (soldWithoutStockCheck(product.product().productTypeId)) continue;
        // Stays 0 when the shop has no stock row, so anything wanted from there is short.
        double held = 0;
        for (const auto& row : product.shopStocks())
            if (row.shopId.value_or(QString()) == shopId) held = row.totalActiveMeasurementValue.value_or(0.0);
        if (wanted > held + kQuantitySlack) {
            // A stock already below zero is told as 0 left, not as a negative quantity.
            shortOf.insert(productId, std::max(held, 0.0));
            if (names.value(productId).isEmpty()) names.insert(productId, product.product().name.value_or(QString()));
        }
    }
    if (shortOf.isEmpty()) return std::nullopt;
    return leftOfProducts(productOrder, names, shortOf);
}

// Applies the paid order to the shop's stock. In addStock() the first amount changes the active
// stock and the second the inactive one.
void MakePaymentDbClient::moveStock(Sql& sql, const OrderSnapshot& paid) {
    if (!paid.orderDetail || !paid.orderDetail->orderItems) return;
    SqlOrderStockLedger ledger;
    const QString shopId = paid.orderDetail->shopId.value_or(QString());
    const bool postponed = !blank(paid.futureTime);
    for (const auto& line : *paid.orderDetail->orderItems) {
        const QString productId = line.productId.value_or(QString());
        const auto product = ledger.product(sql, productId);
        // A product the ledger does not know has no stock to move, and the line is passed over.
        if (!product) continue;
        if (postponed) {
            // Parking already took the quantity out of the active stock into the inactive one.
            ledger.addStock(sql, productId, shopId, 0.0, -orZero(line.measurementValue));
            continue;
        }
        // Positive for goods sold, negative for goods taken back: 3 sold lowers the active stock
        // by 3, and 2 returned raise it by 2.
        const double taken = orZero(line.measurementValue) - orZero(line.returnedMeasurementValue);
        ledger.addStock(sql, productId, shopId, -taken, 0.0);
        // Only a kit goes on to its parts, and only when a quantity really moved.
        if (product->productTypeId != QLatin1String(kKitType) || taken == 0) continue;
        QSet<QString> met;
        for (const auto& part : product->setProducts) {
            // A part listed twice in the kit is moved once, with the quantity of its first entry.
            if (blank(part.productId) || met.contains(*part.productId)) continue;
            met.insert(*part.productId);
            const auto component = ledger.product(sql, *part.productId);
            if (!component || component->productTypeId != QLatin1String(kStockType)) continue;
            // A kit with 2 of a part, sold 3 times, takes 6 of that part; a returned kit gives
            // them back through the negative sign of taken.
            const double d = orZero(part.measurementValue) * taken;
            if (d != 0) ledger.addStock(sql, *part.productId, shopId, -d, 0.0);
        }
    }
}

// Does nothing for a document without a parent. Runs in the payment's own write, so the sale's
// lines and the paid return are stored together.
void MakePaymentDbClient::updateParent(Sql& sql, const OrderSnapshot& paid) {
    if (blank(paid.parentId) || !paid.orderDetail || !paid.orderDetail->orderItems) return;
    // Each returned unit goes onto the sale's line it was chosen from.
    OrderDao::rewrite(sql, *paid.parentId, [&](OrderSnapshot& parent) { giveBackOnto(parent, paid); });
}

// The same debt is also kept inside the order by paidOrder(); this record is the one for the debts
// table. It starts as unpaid.
ClientDebtSnapshot MakePaymentDbClient::clientDebtOf(const CreatedDebtEntity& debt, const QString& companyId) {
    ClientDebtSnapshot out;
    out.id = debt.id;
    out.companyId = companyId;
    out.orderId = debt.orderId;
    out.orderNumber = debt.orderNumber;
    out.amount = debt.amount;
    out.comment = debt.comment;
    out.repaymentDate = debt.repaymentDate;
    out.createdAt = debt.createdAt;
    out.status = QStringLiteral("unpaid");
    out.customer = ClientDebtCustomerRecord{debt.customerId, debt.customerFirstName + QLatin1Char(' ') + debt.customerLastName,
                                            debt.customerFirstName, debt.customerLastName};
    out.shop = ClientDebtShopRecord{debt.shopId, debt.shopName};
    out.createdBy = ClientDebtCreatedByRecord{debt.createdById, debt.createdByName, std::nullopt, std::nullopt};
    return out;
}

// Stores the payment and tells whether it was written, and what the shelf lacked if goods went
// beyond it. An order that is already paid gives an empty result and no error, so a repeated call
// does not pay twice.
QCoro::Task<PaymentWritten> MakePaymentDbClient::makePayment(MakePaymentRequest request) {
    QString failure;
    try {
        const PaymentWriteSettings s = settings();
        // A quick look before the write is prepared. It does not replace the same test inside the
        // write, since the order may be paid between the two.
        auto check = isOrderPaid(request.orderId);
        const bool alreadyPaid = co_await check;
        if (alreadyPaid) {
            Log::i(QStringLiteral("MakePaymentDbClient: order %1 is already paid, nothing written").arg(request.orderId));
            co_return PaymentWritten{};
        }
        // The order's number was drawn when the order was opened, and holds it from every later
        // drawing: paying moves the sequence on no further.
        const QDateTime now = _clock.nowUtc();
        QStringList paymentIds;
        // One id for every payment, those without a record included, because paidOrder() matches
        // ids to payments by position.
        for (std::size_t i = 0; i < request.payments.size(); ++i) paymentIds << _ids.newId();
        auto write = _db.write(TableNames(paymentWriteTables()), [this, request, s, now, paymentIds](Sql& sql) -> PaymentWritten {
            const auto order = orderIn(sql, request.orderId);
            if (!order) throw std::runtime_error(("order " + request.orderId + " could not be read").toStdString());
            if (order->isPaid == true) return PaymentWritten{};
            // Judged here, in the write's transaction: another cheque, page or till may have
            // refunded the sale or sold the shelf since this order's lines were added.
            requireReturnRight(sql, *order);
            requireWithinTheSale(sql, *order, s.retailPrecision);
            PaymentWritten out{true, {}};
            // When negative stock is allowed the shelf is not consulted at all, so shortOf stays
            // empty as well.
            if (!s.allowNegativeBalance) {
                // A registered receipt sold the goods: they left with the customer whatever the
                // shelf's count says, and the fiscal module keeps that receipt under this order.
                // The order is stored as it registered, and the cashier is told what the shelf
                // lacked.
                if (!hasFiscalReceipt(request.eposInfo)) requireStock(sql, *order);
                else if (const auto shortOf = stockShortage(sql, *order))
                    out.shortOf = Localization::text(QString::fromLatin1(msgKey("MAKE_PAYMENT_SOLD_BEYOND_SHELF")),
                                                     {{QStringLiteral("products"), *shortOf}});
            }
            // The last check, and still ahead of the first write: a refusal up to here leaves
            // before this code has changed anything.
            requireSettled(*order, request, s.retailPrecision);
            OrderSnapshot paid = paidOrder(*order, request, s, now, paymentIds);
            // Must come before completeOrder(), which is handed the finished order; a name added
            // later would not be in it.
            nameTheCustomer(sql, paid);
            _intents.completeOrder(sql, s.companyId, paid);
            moveStock(sql, paid);
            updateParent(sql, paid);
            // The customer owes what any paid document left on credit, an exchange's as a sale's:
            // the till's own debts are where the customer repays it.
            if (request.createdDebt) ClientDebtDao::putAll(sql, {clientDebtOf(*request.createdDebt, s.companyId)});
            fault("write:before-commit");
            return out;
        });
        PaymentWritten written = co_await write;
        if (written.written) fault("write:committed");
        // Logged after the write has ended, so the warning speaks of an order that is really
        // stored.
        if (!written.shortOf.isEmpty())
            Log::w(QStringLiteral("MakePaymentDbClient: order %1 was stored as its fiscal receipt registered it, beyond the "
                                  "shelf: %2")
                       .arg(request.orderId, written.shortOf));
        co_return written;
    } catch (const std::exception& e) {
        // Anything derived from std::exception leaves as DbException with its text after the
        // prefix; a type not derived from it passes through unchanged.
        failure = QString::fromUtf8(e.what());
    }
    throw DbException(QStringLiteral("make payment error: ") + failure);
}

// Tells early whether the order could be paid, before any payment is made. The money is not
// compared, as there are no payments yet, and a fiscal receipt plays no part. makePayment()
// repeats these checks, because the answer can be out of date by then.
QCoro::Task<> MakePaymentDbClient::checkPayable(QString orderId) {
    QString failure;
    try {
        const PaymentWriteSettings s = settings();
        auto reading = _db.read([orderId, s](Sql& sql) {
            const auto order = orderIn(sql, orderId);
            // An order that is missing or already paid passes without an error here; makePayment()
            // deals with both.
            if (!order || order->isPaid == true) return;
            requireReturnRight(sql, *order);
            requireWithinTheSale(sql, *order, s.retailPrecision);
            if (!s.allowNegativeBalance) requireStock(sql, *order);
        });
        co_await std::move(reading);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    throw DbException(QStringLiteral("make payment error: ") + failure);
}

QCoro::Task<std::optional<CustomerSnapshot>> MakePaymentDbClient::getCustomer(QString customerId) {
    auto read = _db.dao<CustomerDao>().get(customerId);
    std::optional<CustomerSnapshot> found = co_await read;
    co_return found;
}

QCoro::Task<ClientDebtSummary> MakePaymentDbClient::getCustomerDebtDetails(QString customerId) {
    // The summary is asked for the company that is stored at the time of the call.
    auto read = _db.dao<ClientDebtDao>().getCustomerSummary(customerId, _storage.companyId());
    ClientDebtSummary summary = co_await read;
    co_return summary;
}

QCoro::Task<> MakePaymentDbClient::checkDebtOrder(QString orderId) {
    QString failure;
    try {
        auto read = _db.read([orderId](Sql& sql) { return orderIn(sql, orderId).has_value(); });
        const bool stored = co_await read;
        if (stored) co_return;
        // An order that is not found falls through to the throw below, so it ends as the same
        // DbException as a failed read.
        failure = QStringLiteral("Bad state: order ") + orderId + QStringLiteral(" could not be read");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    throw DbException(QStringLiteral("add debt error: ") + failure);
}

}  // namespace marvo
