// The two writes that build an order from values the caller holds: a return started from the
// lines of a sold order, and the whole-receipt rewrite of the quick sale.

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>

#include "core/async/id_generator.h"
#include "features/till/data/db_error_text.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/sql.h"
#include "core/local_source/local_storage.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/public/sale_order_entity.h"
#include "shared/data/mapper_numbers.h"
#include "shared/domain/order_item_entity.h"

namespace marvo {

namespace {

// Whole seconds and no zone mark: the wall time and the UTC time look alike once written, so which
// one a text holds is known only from its field (createdAt or createdAtUtc).
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kReturn = QStringLiteral("RETURN");
const QString kExchange = QStringLiteral("EXCHANGE");


// Absent counts as 0, so the arithmetic below needs no checks. Code that must tell absent from 0
// tests the optional itself, as returnLineOf does for the chosen quantity.
double real(const std::optional<Num>& v) { return v ? v->toDouble() : 0.0; }

// The rewrite found no stored order under the receipt's id.
class OrderNotFound : public std::runtime_error {
public:
    // Thrown inside updateOrder's write before anything is put, and turned into a DbException by
    // its general handler, so callers do not see this type.
    OrderNotFound() : std::runtime_error("order not found") {}
};

// Ids made on the event loop for a write that runs on the database worker.
class IdPool {
public:
    IdPool(IdGenerator& ids, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) _ids.push_back(ids.newId());
    }
    QString take() {
        // Running out ends the write with an exception instead of calling the generator from the
        // worker. Code that takes more ids per line must also raise the pool size in updateOrder.
        if (_ids.empty()) throw DbException(QStringLiteral("out of prepared ids"));
        QString id = std::move(_ids.front());
        _ids.pop_front();
        return id;
    }

private:
    std::deque<QString> _ids;
};

// The store keeps no empty list of custom fields: none is written as absent, as it reads back.
std::optional<std::vector<OrderCustomFieldRecord>> customFieldRecords(const std::optional<std::vector<CustomFieldEntity>>& in) {
    if (!in || in->empty()) return std::nullopt;
    std::vector<OrderCustomFieldRecord> fields;
    for (const auto& f : *in) {
        OrderCustomFieldRecord field;
        field.customFieldName = f.customFieldName;
        field.customFieldSystemName = f.customFieldSystemName;
        field.customFieldValue = f.customFieldValue;
        fields.push_back(field);
    }
    return fields;
}

OrderProductRecord returnedProductRecord(const ProductEntity& p) {
    OrderProductRecord r;
    r.id = p.id;
    r.name = p.name;
    r.baseName = p.baseName;
    r.barcode = p.barcode;
    r.sku = p.sku;
    r.mainImage = p.mainImageUrl;
    // The record gets a unit even when the product has none; its fields are then blank.
    OrderMeasurementUnitRecord unit;
    if (p.measurementUnit) {
        unit.name = p.measurementUnit->name;
        unit.shortName = p.measurementUnit->shortName;
        unit.precision = p.measurementUnit->precision;
    }
    r.measurementUnit = unit;
    r.freePrice = p.freePrice;
    r.isMarked = p.isMarked;
    r.customFields = customFieldRecords(p.customFields);
    return r;
}

// One return line from a line chosen on the return screen. With collected marking codes the line
// returns one unit per code, at the chosen line's money per unit.
OrderItemRecord returnLineOf(const OrderItemEntity& chosen, const QHash<QString, std::vector<QString>>& labels,
                             const QString& lineId) {
    const auto codes = labels.constFind(chosen.product.id.value_or(QString()));
    // A product whose list of codes is present but empty is handled like one without codes: it
    // returns the chosen quantity.
    const bool hasCodes = codes != labels.cend() && !codes->empty();

    OrderItemRecord line;
    line.id = lineId;
    line.product = returnedProductRecord(chosen.product);
    line.productId = chosen.product.id;
    line.productTypeId = chosen.product.productTypeId;
    line.price = asReal(chosen.price);
    line.discountPercent = asReal(chosen.discountPercent);
    line.discountValue = asReal(chosen.discountValue);
    line.discountUnit = chosen.discountUnit;
    line.usedWholesalePrice = chosen.usedWholesalePrice;
    line.freePrice = chosen.freePrice;
    // The units of a return line stand in returnedMeasurementValue alone. With a quantity of 0,
    // parseOrderResponse leaves such a line out of the receipt it builds.
    line.measurementValue = 0.0;
    const double chosenTotal = real(chosen.totalPrice);
    if (hasCodes) {
        const double count = static_cast<double>(codes->size());
        // A missing quantity counts as one unit, so the chosen total is then the money for one
        // code.
        const double quantity = chosen.measurementValue ? chosen.measurementValue->toDouble() : 1.0;
        line.returnedMeasurementValue = count;
        // The total is negative because the money goes back. For a chosen line of 3 units with a
        // total of 270 and 2 codes: 270 / 3 * 2 = 180, stored as -180, and the rate kept below is
        // 180 / 2 = 90.
        line.totalPrice = -(chosenTotal / quantity * count);
        // A chosen quantity of 0 makes the division give infinity or NaN. Stored as it is, that
        // would spoil the order total, which returnOrder sums from these lines, so the line
        // refunds 0 instead.
        if (!std::isfinite(*line.totalPrice)) line.totalPrice = 0.0;
    } else {
        line.returnedMeasurementValue = asReal(chosen.measurementValue);
        line.totalPrice = -chosenTotal;
    }
    // The money per returned unit stays with the line, so a later change of the returned
    // quantity refunds at the same rate (also after the quantity was taken to 0).
    const double returned = line.returnedMeasurementValue.value_or(0.0);
    // With nothing returned there is no rate to work out, and salePrice stays unset rather than
    // being divided by 0.
    if (returned > 0) line.salePrice = std::abs(*line.totalPrice) / returned;

    // One seller entry is written in every case: the first seller of the chosen line, or a blank
    // entry when it has none.
    OrderSellersRecord seller;
    OrderSellerRecord names;
    if (chosen.sellers && !chosen.sellers->empty()) {
        const auto& first = chosen.sellers->front();
        seller.id = first.id;
        seller.sellerId = first.sellerId;
        names.name = first.seller.name;
        names.firstName = first.seller.firstName;
        names.lastName = first.seller.lastName;
    }
    seller.seller = names;
    line.sellers = std::vector<OrderSellersRecord>{seller};
    line.markingCodes = hasCodes ? std::optional<std::vector<QString>>(*codes) : std::nullopt;
    return line;
}

QString joinedTrimmed(const std::optional<QString>& first, const std::optional<QString>& last) {
    // Trimming removes the joining space when one part is missing; with both missing the result is
    // an empty text.
    return (first.value_or(QString()) + u' ' + last.value_or(QString())).trimmed();
}

bool isType(const std::optional<SaleProductEntity>& product, const char* typeId) {
    // A line without a product matches no type, so the quantity totals in rewritten count it among
    // the products.
    return product && product->productTypeId == QLatin1String(typeId);
}

std::vector<OrderSellersRecord> sellersOf(const SaleOrderItemEntity& line, const std::optional<OrderUserRecord>& cashier,
                                          const QString& fallbackSellerId, const QString& entryId) {
    const std::optional<SaleSellerEntity>& s = line.seller;
    OrderSellersRecord entry;
    entry.id = entryId;
    // An empty seller id is treated like a missing one. The fallback is the user that rewritten
    // picked: the stored order's user, or the one from local storage.
    entry.sellerId = s && s->id && !s->id->isEmpty() ? *s->id : fallbackSellerId;
    OrderSellerRecord names;
    names.firstName = s && s->firstName ? s->firstName : (cashier ? cashier->firstName : std::nullopt);
    names.lastName = s && s->lastName ? s->lastName : (cashier ? cashier->lastName : std::nullopt);
    if (s && s->name && !s->name->isEmpty()) {
        names.name = s->name;
    } else {
        // Empty parts are skipped before joining, so a first name alone gets no trailing space.
        QStringList parts;
        if (names.firstName && !names.firstName->isEmpty()) parts << *names.firstName;
        if (names.lastName && !names.lastName->isEmpty()) parts << *names.lastName;
        names.name = parts.join(u' ');
    }
    entry.seller = names;
    return {entry};
}

// Everything the rewrite needs besides the stored order and the ids, collected before the write
// starts. This lets rewritten and rewrittenLine work inside the transaction without reading the
// clock or the local storage.
struct RewriteInput {
    SaleOrderEntity order;
    QString cashboxHistoryId;
    QString cashboxId;
    QString cashboxName;
    std::vector<SaleOrderItemEntity> lines;
    QString shopId;
    QString shopName;
    QString settingsUserId;
    QString createdAt;
    QString createdAtUtc;
};

// Turns one receipt line into its stored form. The order of steps matters: the sold amount is
// worked out with the discount unit the receipt gave, and only then may a refund replace that
// unit. Example: price 100, 10 percent off, 3 sold, 1 returned for 90. The sold amount is 270 and
// the total 270 - 90 = 180, while the discount is stored as CURRENCY with value 90 and percent 10.
OrderItemRecord rewrittenLine(const SaleOrderItemEntity& in, const RewriteInput& input, const std::optional<OrderUserRecord>& cashier,
                              const QString& userId, QHash<QString, std::deque<QString>>& pool, IdPool& ids) {
    const QString unitIn = in.discountUnit.value_or(QString());
    QString unit;
    // Both percent spellings become PERCENTAGE and "amount" becomes CURRENCY. Any other text
    // leaves the unit empty, and the sold amount is then the plain price times the quantity.
    if (unitIn == u"percent" || unitIn == u"PERCENTAGE") unit = QStringLiteral("PERCENTAGE");
    else if (unitIn == u"amount") unit = QStringLiteral("CURRENCY");

    const double d = real(in.discountPercent);
    const double price = real(in.price);
    const double q = real(in.measurementValue);
    const double r = real(in.returnedMeasurementValue);

    // The number in discountPercent is read by unit. With price 100 and quantity 3, a PERCENTAGE
    // of 10 gives (100 - 10) * 3 = 270; under CURRENCY it is the unit price after the discount, so
    // 80 gives 80 * 3 = 240.
    double gross = price * q;
    if (unit == u"PERCENTAGE") gross = (price - price * d / 100.0) * q;
    else if (unit == u"CURRENCY") gross = d * q;

    const double returnedTotal = r > 0 ? std::abs(returnedTotalPrice(in)) : 0.0;
    // With nothing returned the rate is set to the price, which avoids dividing by 0 and keeps the
    // refund branch below from applying.
    const double unitReturned = r > 0 ? returnedTotal / r : price;

    std::optional<double> discountValue;
    // Units refunded below the price show that they were sold at a discount. The line then records
    // the refund rate as its discounted unit price, whatever unit the receipt named; gross is
    // already fixed and does not change.
    if (r > 0 && unitReturned < price) {
        unit = QStringLiteral("CURRENCY");
        discountValue = unitReturned;
    } else {
        discountValue = asReal(in.discountPercent);
    }
    double off = 0;
    // Turns a discounted unit price back into a percent: price 100 and value 80 give 20. A value
    // above the price, such as 120, would give -20 and is held at 0. The test on the price avoids
    // dividing by 0.
    if (unit == u"CURRENCY" && price > 0 && discountValue) off = std::clamp(100.0 - *discountValue / price * 100.0, 0.0, 100.0);
    std::optional<double> discountPercent;
    // A percent discount keeps the receipt's own number. Otherwise a percent is stored only when
    // it is clearly above 0, so rounding residue does not show up as a discount.
    if (unit == u"PERCENTAGE") discountPercent = asReal(in.discountPercent);
    else if (off > 1e-9) discountPercent = off;

    const std::optional<SaleProductEntity>& product = in.product;
    const QString productKey = product && product->id ? *product->id : in.productId.value_or(QString());
    QString lineId;
    // A line with returned units keeps its own id, unless that id is just the product's id. The
    // other lines of a return or exchange get new ids, and those of a sale take over the stored
    // ids of their product. If the store holds A and B for a product and the receipt has three
    // such lines, they become A, B and a new id.
    if (r > 0 && in.id && (!product || in.id != product->id)) {
        lineId = *in.id;
    } else if (input.order.orderType == kReturn || input.order.orderType == kExchange) {
        lineId = ids.take();
    } else {
        auto& ofProduct = pool[productKey];
        if (!ofProduct.empty()) {
            lineId = ofProduct.front();
            ofProduct.pop_front();
        } else {
            lineId = ids.take();
        }
    }

    OrderItemRecord line;
    line.id = lineId;
    // Takes one id for the seller entry on each line, on top of the id the line itself may have
    // taken; the pool size counts on at most these two.
    line.sellers = sellersOf(in, cashier, userId, ids.take());
    if (product) {
        OrderProductRecord p;
        p.id = product->id;
        p.name = product->name;
        p.barcode = product->barcode;
        p.sku = product->sku;
        p.mainImageUrl = product->image;
        p.retailPrice = asReal(product->retailPrice);
        p.productTypeId = product->productTypeId;
        p.freePrice = product->freePrice;
        p.isMarked = product->isMarked;
        OrderMeasurementUnitRecord u;
        if (product->measurementUnit) {
            // The receipt's short name is used for the full name as well.
            u.name = product->measurementUnit->shortName;
            u.shortName = product->measurementUnit->shortName;
            u.precision = product->measurementUnit->precision;
        }
        p.measurementUnit = u;
        p.customFields = customFieldRecords(product->customFields);
        line.product = p;
        line.productTypeId = product->productTypeId;
        line.name = product->name;
        line.sku = product->sku;
        line.barcode = product->barcode;
    }
    // A line is always stored under its product, also when the receipt carries no product value.
    line.productId = product && product->id ? product->id : in.productId;
    // Sold amount less refund, so a line that returns more than it sells has a negative total.
    line.totalPrice = gross - returnedTotal;
    line.price = price;
    line.discountUnit = unit.isEmpty() ? std::nullopt : std::optional<QString>(unit);
    line.discountPercent = discountPercent;
    line.discountValue = discountValue;
    line.measurementValue = q;
    line.returnedMeasurementValue = asReal(in.returnedMeasurementValue);
    line.hasManualDiscount = !unit.isEmpty();
    line.usedWholesalePrice = in.usedWholesalePrice;
    line.freePrice = in.freePrice;
    line.markingCodes = in.markingCodes;
    return line;
}

// Builds the order to store without writing it: updateOrder still has to compare the new id with
// the stored one before anything is put. It starts from a copy of the stored order, so header
// fields not set here keep their stored values.
OrderSnapshot rewritten(const OrderSnapshot& stored, const RewriteInput& input, IdPool& ids) {
    const SaleOrderEntity& order = input.order;

    double products = 0, sets = 0, services = 0;
    // Services and sets count the sold quantity. Every other line counts its returned quantity
    // when that is above 0 and the sold one otherwise: 3 sold and 1 returned adds 1.
    for (const auto& l : input.lines) {
        const double q = real(l.measurementValue);
        if (isType(l.product, kServiceProductTypeId)) services += q;
        else if (isType(l.product, kSetProductTypeId)) sets += q;
        else products += real(l.returnedMeasurementValue) > 0 ? real(l.returnedMeasurementValue) : q;
    }

    const std::optional<OrderDetailRecord>& storedDetail = stored.orderDetail;
    const std::optional<OrderUserRecord> cashier = storedDetail ? storedDetail->user : std::nullopt;
    QString userId = input.settingsUserId;
    // The user stored with the order goes before the current one, so a rewrite made under another
    // user does not change who the lines fall back to as seller.
    if (storedDetail && storedDetail->userId) userId = *storedDetail->userId;

    // Stored line ids by product, in stored order: the receipt's lines of a product take them in turn.
    QHash<QString, std::deque<QString>> pool;
    if (storedDetail && storedDetail->orderItems)
        for (const auto& l : *storedDetail->orderItems)
            if (l.id && l.productId && l.id != l.productId) pool[*l.productId].push_back(*l.id);

    // Any type other than RETURN or EXCHANGE, a missing one included, is stored as SALE.
    QString type = QStringLiteral("SALE");
    if (order.orderType == kReturn) type = kReturn;
    else if (order.orderType == kExchange) type = kExchange;

    OrderSnapshot out = stored;
    out.orderNumber = order.orderNumber ? order.orderNumber : stored.orderNumber;
    out.orderType = type;
    out.createdAt = input.createdAt;
    out.createdAtUtc = input.createdAtUtc;

    if (storedDetail) {
        const OrderDetailRecord& s = *storedDetail;
        // Starts from an empty record instead of a copy, so only what is listed here survives a
        // rewrite. A field added to the detail record has to be carried over here too, or the next
        // rewrite drops it.
        OrderDetailRecord d;
        d.id = s.id;
        d.userId = s.userId;
        d.user = s.user;
        d.shiftId = s.shiftId;
        d.versionNumber = s.versionNumber;
        d.createdAt = s.createdAt;
        d.orderPayments = s.orderPayments;
        d.withCashback = s.withCashback;
        d.returnedCashback = s.returnedCashback;
        d.loyaltyBalanceIncome = s.loyaltyBalanceIncome;
        d.loyaltyBalanceOutcome = s.loyaltyBalanceOutcome;
        d.loyaltyPayment = s.loyaltyPayment;
        d.notLoyaltyPayment = s.notLoyaltyPayment;
        d.giftCardPayment = s.giftCardPayment;
        d.isAuthorized = s.isAuthorized;
        d.hasCertificate = s.hasCertificate;
        d.hasVoucher = s.hasVoucher;
        d.promoCodes = s.promoCodes;
        d.withoutCashback = s.withoutCashback;
        d.userHasAuthRole = s.userHasAuthRole;
        d.chequeId = s.chequeId;
        d.orderId = order.orderId ? order.orderId : s.orderId;

        const std::optional<QString> customerId = order.customer ? order.customer->id : order.customerId;
        if (order.customer && order.customer->id && !order.customer->id->isEmpty()) {
            const CustomerEntity& c = *order.customer;
            OrderCustomerRecord record;
            record.firstName = c.firstName;
            record.lastName = c.lastName;
            record.name = c.firstName.value_or(QString()) + u' ' + c.lastName.value_or(QString());
            record.balance = asReal(c.balance);
            record.phoneNumbers = c.phoneNumbers;
            d.customer = record;
        } else {
            d.customer = s.customer;
        }
        // A receipt with neither a customer nor a customer id keeps the stored customer, so
        // leaving both out does not remove the customer from the order.
        d.customerId = customerId ? customerId : s.customerId;

        d.cashboxName = input.cashboxName;
        d.cashboxId = input.cashboxId;
        d.cashboxHistoryId = input.cashboxHistoryId;
        d.shopId = input.shopId;
        d.shop = OrderShopRecord{input.shopId, input.shopName};
        // The receipt's totals and discount replace the stored ones only when present. A total of
        // 0 is a value and does replace the stored total.
        d.totalPrice = order.totalPrice ? asReal(order.totalPrice) : s.totalPrice;
        d.discountValue = order.discountValue ? asReal(order.discountValue) : s.discountValue;
        d.discountUnit = order.discountUnit ? order.discountUnit : s.discountUnit;
        d.hasDiscount = real(order.discountValue) > 0;
        d.totalProductsMeasurementValue = products;
        d.totalSetsMeasurementValue = sets;
        d.totalServicesMeasurementValue = services;
        d.totalReturnedMeasurementValue = 0.0;
        d.comment = order.comment ? order.comment : s.comment;
        std::vector<OrderItemRecord> lines;
        lines.reserve(input.lines.size());
        // Lines go through in receipt order, and each may take an id off the shared pool, so this
        // order decides which line inherits which stored id.
        for (const auto& l : input.lines) lines.push_back(rewrittenLine(l, input, cashier, userId, pool, ids));
        d.orderItems = std::move(lines);
        out.orderDetail = std::move(d);
    }

    if (order.orderType == kReturn) {
        // A return written over a sale receipt becomes an order of its own; the receipt stays.
        if (stored.orderType != kReturn) out.id = ids.take();
        // A stored parent is kept when a return is written again; the first time, the receipt's
        // own order id becomes the parent.
        out.parentId = stored.parentId ? stored.parentId : order.orderId;
        out.debt = OrderDebtRecord{};
        // The detail belongs to the order it is written with.
        if (out.orderDetail) out.orderDetail->orderId = out.id;
    }
    return out;
}

}  // namespace

QCoro::Task<OrderSnapshot> SaleDbClient::returnOrder(QString cashBoxId, QHash<QString, std::vector<QString>> labels,
                                                     QString parentOrderId, std::vector<OrderItemEntity> returnItems,
                                                     QString shopId) {
    // In the creations' turn, as an open order is written.
    auto op = [this, cashBoxId, labels, parentOrderId, returnItems, shopId]() -> QCoro::Task<OrderSnapshot> {
        // The empty receipt the return takes the place of is given back first.
        auto releasing = releaseLeftOrders();
        // Done inside the creation's turn and before the new order is written, outside the try
        // block, so it adds nothing to this operation's error text.
        co_await releasing;
        QString message;
        try {
            // Ids, user and times are fetched before the write, because the callback below runs on
            // the database worker. It captures copies and uses no member of this class.
            const QString id = _ids.newId();
            std::vector<QString> lineIds;
            lineIds.reserve(returnItems.size());
            for (std::size_t i = 0; i < returnItems.size(); ++i) lineIds.push_back(_ids.newId());
            const QString userId = _storage.userId();
            const auto [wall, utc] = getDateTime();
            const QString createdAt = wall.toString(kDateFormat);
            const QString createdAtUtc = utc.toString(kDateFormat);

            auto write = _db.write(OrderDao::allTables(), [=](Sql& sql) {
                // A refund carries its sale's number (none when the sale is not stored here): the
                // history's search, the reconciliation of receipts and the back office find it by
                // that number. It draws none of its own.
                const auto parents = OrderDao::hydrateIds(sql, {parentOrderId});
                const auto shop = ShopDao::get(sql, shopId);
                const auto user = UserDao::find(sql, userId);

                OrderDetailRecord detail;
                detail.orderId = id;
                // A user that is not found does not stop the return: it is stored without a user.
                // An unknown shop likewise leaves only the shop name empty.
                if (user) {
                    detail.userId = user->id;
                    OrderUserRecord u;
                    u.id = user->id;
                    u.firstName = user->firstName;
                    u.lastName = user->lastName;
                    u.name = joinedTrimmed(user->firstName, user->lastName);
                    detail.user = u;
                }
                detail.cashboxId = cashBoxId;
                detail.shopId = shopId;
                detail.shop = OrderShopRecord{shopId, shop ? shop->name().value_or(QString()) : QString()};
                std::vector<OrderItemRecord> lines;
                double total = 0, returned = 0;
                for (std::size_t i = 0; i < returnItems.size(); ++i) {
                    OrderItemRecord line = returnLineOf(returnItems[i], labels, lineIds[i]);
                    // Summed from the built lines and not from the chosen ones, so the order
                    // totals agree with what marking codes or a zero quantity made of each line.
                    // Line totals of -180 and -50 give an order total of -230.
                    total += line.totalPrice.value_or(0.0);
                    returned += line.returnedMeasurementValue.value_or(0.0);
                    lines.push_back(std::move(line));
                }
                detail.totalPrice = total;
                detail.totalReturnedMeasurementValue = returned;
                detail.orderItems = std::move(lines);
                detail.orderPayments = std::vector<OrderPaymentRecord>{};  // as the store reads it back

                OrderSnapshot order;
                order.id = id;
                order.createdOffline = false;
                order.localRevision = 0;
                order.parentId = parentOrderId;
                if (!parents.empty()) order.orderNumber = parents.front().orderNumber;
                order.orderType = kReturn;
                order.createdAt = createdAt;
                order.createdAtUtc = createdAtUtc;
                order.isPaid = false;
                order.orderDetail = std::move(detail);
                // The last step of the callback. The parent is only read here for its number, so
                // the sold order itself is not changed by starting a return.
                OrderDao::putAll(sql, {order});
                return order;
            });
            OrderSnapshot written = co_await write;
            co_return written;
        } catch (const std::exception& e) {
            message = dbErrorText(e);
        }
        // Reached only after a failure, since success has already returned from the try block.
        throw DbException(QStringLiteral("error return order: ") + message);
    };
    // The captures of a lambda coroutine live in the lambda object and not in the coroutine's
    // frame. Keeping `op` as a local and awaiting the run here keeps them valid until it has
    // ended; handing the task out unawaited would not.
    auto returnCreation = _queue.runCreation(op);
    auto written = co_await returnCreation;
    co_return written;
}

QCoro::Task<OrderSnapshot> SaleDbClient::updateOrder(SaleOrderEntity order, QString cashboxHistoryId, QString cashboxId,
                                                     QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                                     QString shopId, QString shopName) {
    // A receipt without an id gives an empty key here, which serves both for the queue and for the
    // lookup in the store.
    const QString orderId = order.orderId.value_or(QString());
    auto op = [this, order, cashboxHistoryId, cashboxId, cashboxName, lines, shopId, shopName,
               orderId]() -> QCoro::Task<OrderSnapshot> {
        QString message;
        try {
            const auto [wall, utc] = getDateTime();
            RewriteInput input{order,  cashboxHistoryId, cashboxId,        cashboxName,
                               lines,  shopId,           shopName,         _storage.userId(),
                               wall.toString(kDateFormat), utc.toString(kDateFormat)};
            // Two ids per line (line and seller entry) and one for a return written apart.
            auto ids = std::make_shared<IdPool>(_ids, lines.size() * 2 + 1);
            // The pool is held through a shared pointer because the callback is a const lambda and
            // taking an id changes the pool.
            auto write = _db.write(OrderDao::allTables(), [input, ids, orderId](Sql& sql) {
                auto found = OrderDao::hydrateIds(sql, {orderId});
                if (found.empty()) throw OrderNotFound();
                // Only a value so far. The paid check needs the id chosen here: a return that got
                // a new id passes even when the stored sale is paid, while a rewrite under the
                // same id does not.
                OrderSnapshot next = rewritten(found.front(), input, *ids);
                // Once paid, the order is what was paid for: no receipt written later reaches it (a
                // return written over it is an order of its own and leaves it as it is).
                if (found.front().isPaid == true && next.id == found.front().id) throw PaidOrderException(orderId);
                OrderDao::putAll(sql, {next});
                return next;
            });
            OrderSnapshot written = co_await write;
            co_return written;
        } catch (const PaidOrderException&) {
            // Passed on as it is, ahead of the general handler, so callers can tell a paid order
            // from a write that failed.
            throw;
        } catch (const std::exception& e) {
            message = dbErrorText(e);
        }
        throw DbException(QStringLiteral("error while updating order: ") + message);
    };
    // Queued under the id the receipt came with, so the rewrite takes its turn among the other
    // writes to that order, even when the result is stored as a separate return.
    auto step = _queue.run(orderId, op);
    auto written = co_await step;
    co_return written;
}

}  // namespace marvo
