/*
 * Holds the open sale as an order in the local database and applies cart edits to it: lines,
 * seller, customer, discounts, returns and parking. Most edits are a change lambda that goes
 * through changeOrder, waits for the order's turn in the write queue, and is run by writeOrder
 * inside one database write that refuses paid orders. Creation runs through the queue's creation
 * path, first giving back the numbers of orders left empty, then drawing the next free one.
 * Parking and unparking write the order and the product stock together. Line totals and order
 * totals are stored values, so an edit that changes lines must also rewrite the totals.
 */
#include "features/till/data/sale_db_client.h"
#include "features/till/data/db_error_text.h"


#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <tuple>
#include <utility>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/known_stored_orders.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sale_returnable.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/sql.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/till/public/sale_order_entity.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

namespace {

// Sequence values below this threshold are shifted into the ten-digit range; every value above
// keeps the same shift, so numbers keep growing past it instead of starting over.
constexpr qint64 kNumberShift = 1000000001;

// The text carries no zone. Both createdAt (shop wall time) and createdAtUtc are written in it, so
// only the field tells which clock a stored time belongs to.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");


// Missing and empty parts are left out before joining, so a person with only a first name gets no
// trailing space, and one with neither gets an empty string.
QString joinedName(const std::optional<QString>& first, const std::optional<QString>& last) {
    QStringList parts;
    if (first && !first->isEmpty()) parts << *first;
    if (last && !last->isEmpty()) parts << *last;
    return parts.join(u' ');
}

// A missing type compares unequal, so a line without a type is counted among the products and not
// among the sets.
bool isSetType(const std::optional<QString>& type) { return type == QLatin1String(kSetProductTypeId); }

// Gives the first row of the shop, or null when the shop has none. The pointer leads into the
// vector passed in, so it is good only while that vector lives unchanged.
template <class Row>
const Row* rowOfShop(const std::vector<Row>& rows, const std::optional<QString>& shopId) {
    for (const auto& r : rows)
        if (r.shopId == shopId) return &r;
    return nullptr;
}

// Copies the catalogue values into the line, so the order can be shown without the catalogue. The
// copy is renewed when rebuildWithLine rebuilds the line; later catalogue changes do not reach it
// otherwise. The retail price stays unset when the shop has no price row.
OrderProductRecord productRecordFor(const ProductSnapshot& p, const std::optional<QString>& shopId) {
    const auto& row = p.product();
    OrderProductRecord r;
    r.id = row.id;
    r.name = row.name;
    r.baseName = row.baseName;
    r.barcode = row.barcode;
    r.sku = row.sku;
    r.mainImage = row.mainImageUrl;
    if (const auto* price = rowOfShop(p.shopPrices(), shopId)) r.retailPrice = price->retailPrice;
    if (const auto unit = p.measurementUnit())
        r.measurementUnit = OrderMeasurementUnitRecord{.name = unit->name, .shortName = unit->shortName, .precision = unit->precision};
    r.freePrice = row.freePrice;
    r.isMarked = row.isMarked;
    std::vector<OrderCustomFieldRecord> fields;
    for (const auto& f : p.customFields())
        fields.push_back(OrderCustomFieldRecord{f.customFieldName, f.customFieldSystemName, f.customFieldId,
                                                f.customFieldValue, f.fromParent});
    r.customFields = std::move(fields);
    return r;
}

// Catches the NaN or infinity that a division by a zero price or quantity gives, before it is
// stored and spreads into the order's sums.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// What an addition needs that the event loop makes: fresh ids and the settings it reads.
struct AddItemContext {
    AddItemRequest request;
    std::optional<QString> shopId;
    // Used only when no existing line with an id takes the addition.
    QString newLineId;
    // Used for the seller entry of the rebuilt line, also when that line is merged.
    QString newSellersId;
};

// A line of a return gives back its returned quantity and sells nothing. One taken down to 0 is
// still that returned line, addressed by its own id: never a line that goods are added onto.
bool isReturnLine(const OrderItemRecord& line) {
    // Returned 2 makes a return line, and so does returned 0 with quantity 0. Returned 0 with
    // quantity 3 is a sale line, which is how rebuildWithLine stores its own lines. A line whose
    // returned quantity is missing is a sale line too.
    return line.returnedMeasurementValue.value_or(0.0) > 0 ||
           (line.returnedMeasurementValue.has_value() && line.measurementValue.value_or(0.0) <= 0);
}

// Splits the stored lines into return lines, the one line to change, and the rest; checks the
// stock; then rebuilds the lines and sums the totals again from zero. It runs inside the write, so
// an exception thrown here leaves the stored order as it was.
void rebuildWithLine(Sql& sql, OrderSnapshot& order, const AddItemContext& ctx) {
    const auto& req = ctx.request;
    const auto products = ProductDao::hydrateIds(sql, {req.productId});
    if (products.empty()) throw DbException(QStringLiteral("product %1 is not in the local catalogue").arg(req.productId));
    const ProductSnapshot& product = products.front();
    // An empty or unknown seller id is no error: the line then gets a seller entry without an id
    // and with an empty name.
    const std::optional<UserSnapshot> seller =
        req.sellerId.isEmpty() ? std::nullopt : UserDao::find(sql, req.sellerId);

    if (!order.orderDetail) order.orderDetail = OrderDetailRecord{};
    auto& detail = *order.orderDetail;
    const std::vector<OrderItemRecord> stored = detail.orderItems.value_or(std::vector<OrderItemRecord>{});

    std::vector<OrderItemRecord> setAside;
    std::vector<OrderItemRecord> kept;
    std::optional<OrderItemRecord> merge;
    // The place of the candidate among the kept lines, needed to put it back when a later line of
    // the same product replaces it. With lines A1, B, A2: A1 is held at place 0, B is kept, then
    // A2 arrives, so A1 goes back to place 0 in front of B and A2 becomes the line to change.
    std::size_t mergeIndex = 0;
    for (const auto& line : stored) {
        if (isReturnLine(line)) {
            setAside.push_back(line);
        } else if (line.productId == req.productId) {
            // The product's last line takes the change; earlier lines of the product stay lines of their own.
            if (merge) kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(mergeIndex), *merge);
            merge = line;
            mergeIndex = kept.size();
        } else {
            kept.push_back(line);
        }
    }

    // With addToLine the request is a difference: 2 on the line and 3 asked give 5. Without it the
    // request is the new quantity itself: 3. A result of zero or less removes the line further
    // down.
    const double newQuantity = req.addToLine ? (merge ? merge->measurementValue.value_or(0.0) : 0.0) + req.quantity
                                             : req.quantity;

    // Stock: every unreturned line of the product counts, the changed one at its new quantity.
    const auto* stock = rowOfShop(product.shopStocks(), ctx.shopId);
    // A shop without a stock row for the product counts as having none of it.
    const double available = stock ? stock->totalActiveMeasurementValue.value_or(0.0) : 0.0;
    // Held at zero so that a negative result cannot make room for the product's other lines. With
    // 5 in stock, an earlier line of 2 and a new quantity of 4, wanted is 6 and the addition is
    // refused.
    double wanted = std::max(newQuantity, 0.0);
    for (const auto& line : kept)
        if (line.productId == req.productId) wanted += line.measurementValue.value_or(0.0);
    if (!req.allowNegativeBalance && wanted > available && !soldWithoutStockCheck(product.product().productTypeId)) {
        // The exception carries the available quantity as text, or an empty text when the shop has
        // no stock row.
        const auto shown = stock ? normalisedNumber(stock->totalActiveMeasurementValue) : std::nullopt;
        throw NotEnoughProductException(shown ? shown->toString() : QString());
    }

    // Return lines bring in their stored totals unchanged, which are negative once putReturnItem
    // has set them. Their sold quantity is not added to the product or set counts.
    double total = 0, returned = 0, products_ = 0, sets = 0;
    for (const auto& line : setAside) {
        total += line.totalPrice.value_or(0.0);
        returned += line.returnedMeasurementValue.value_or(0.0);
    }
    std::vector<OrderItemRecord> lines;
    lines.reserve(kept.size() + setAside.size() + 1);
    for (auto line : kept) {
        const double price = line.price.value_or(0.0);
        // The percent is enough here even for a discount given as a unit price, because
        // setDiscount stores the matching percent beside it. A price of 80 sold at 60 has 25
        // percent stored, so a quantity of 3 gives 180.
        line.totalPrice = (price - price * line.discountPercent.value_or(0.0) / 100.0) *
                          (line.measurementValue.value_or(0.0) - line.returnedMeasurementValue.value_or(0.0));
        total += *line.totalPrice;
        returned += line.returnedMeasurementValue.value_or(0.0);
        (isSetType(line.productTypeId) ? sets : products_) += line.measurementValue.value_or(0.0);
        lines.push_back(std::move(line));
    }

    // At zero or below no line is built, and since the old one was taken out of the kept lines,
    // the product's line is gone from the order.
    if (newQuantity > 0) {
        const auto* priceRow = rowOfShop(product.shopPrices(), ctx.shopId);
        const double wholesale = priceRow ? priceRow->wholesalePrice.value_or(0.0) : 0.0;
        // Order of choice: a free price takes the request's price; an existing line keeps the
        // price it has, even if the catalogue has moved on; a new line takes the wholesale price
        // when asked for and above zero, else the retail price. When none applies the price stays
        // unset and the line total becomes 0.
        std::optional<double> unitPrice;
        if (req.freePrice) {
            unitPrice = req.price ? req.price : (req.usedWholesalePrice && merge ? merge->price : std::nullopt);
        } else if (merge) {
            unitPrice = merge->price;
        } else if (req.usedWholesalePrice && wholesale > 0) {
            unitPrice = wholesale;
        } else if (priceRow) {
            unitPrice = priceRow->retailPrice;
        }
        double carried = 0;
        if (merge && !req.freePrice) {
            // Works the discount back out of what the line costs now. Price 100, quantity 2 and
            // total 180 give 1 - 180 / 200, so 10 percent, which then also applies to the new
            // quantity.
            carried = (1 - merge->totalPrice.value_or(0.0) /
                               (merge->price.value_or(1.0) * merge->measurementValue.value_or(0.0))) * 100.0;
            // A zero price or quantity on the old line divides by zero; the line then counts as
            // undiscounted.
            if (!std::isfinite(carried)) carried = 0;
        }
        const double u = unitPrice.value_or(0.0);
        // This total stands when the line has no discount unit, as after setTotalDiscount with
        // byHand false. When a unit is recorded, the recorded discount replaces it below.
        double lineTotal = (u - u * carried / 100.0) * newQuantity;

        OrderItemRecord line;
        // A merged line keeps its id, because putReturnItem and other holders of the id address
        // the line by it.
        line.id = merge && merge->id ? merge->id : std::optional<QString>(ctx.newLineId);
        line.product = productRecordFor(product, ctx.shopId);
        line.productId = product.product().id;
        line.productTypeId = product.product().productTypeId;
        line.price = unitPrice;
        line.measurementValue = newQuantity;
        line.returnedMeasurementValue = 0.0;
        if (merge && !req.freePrice) {
            // Under CURRENCY the discount value is the unit price after the discount, not the
            // amount taken off: a value of 60 with quantity 3 totals 180, whatever the list price
            // is.
            line.discountUnit = merge->discountUnit;
            line.discountPercent = merge->discountPercent;
            line.discountValue = merge->discountValue;
            if (line.discountUnit == QLatin1String("PERCENTAGE"))
                lineTotal = (u - u * line.discountPercent.value_or(0.0) / 100.0) * newQuantity;
            else if (line.discountUnit == QLatin1String("CURRENCY"))
                lineTotal = line.discountValue.value_or(0.0) * newQuantity;
        }
        line.totalPrice = finiteOrZero(lineTotal);
        // Marked wholesale only when the shop has such a price. revertFreePriceToBase reads this
        // mark to choose the price it goes back to.
        line.usedWholesalePrice = req.usedWholesalePrice && wholesale > 0;
        // Once free, a line stays marked free through later additions, until a discount turns it
        // back to its catalogue price.
        line.freePrice = req.freePrice || (merge && merge->freePrice.value_or(false));
        // The line gets exactly one entry, for the seller of this request, even when it merges
        // with a line that another seller started.
        OrderSellersRecord sellerEntry;
        sellerEntry.id = ctx.newSellersId;
        sellerEntry.sellerId = seller ? std::optional<QString>(seller->id) : std::nullopt;
        sellerEntry.seller = OrderSellerRecord{.name = seller ? joinedName(seller->firstName, seller->lastName) : QString(),
                                               .firstName = seller ? seller->firstName : std::nullopt,
                                               .lastName = seller ? seller->lastName : std::nullopt};
        line.sellers = std::vector<OrderSellersRecord>{std::move(sellerEntry)};
        line.markingCodes = req.markingCodes;
        total += *line.totalPrice;
        (isSetType(line.productTypeId) ? sets : products_) += newQuantity;
        // The rebuilt line goes last, so the product touched most recently stands at the end of
        // the cart.
        lines.push_back(std::move(line));
    }

    // Judged by the quantity given back, not by whether return lines exist. If all of them stand
    // at 0, they are dropped here and the order becomes a plain sale again. Otherwise they go in
    // front of the sale lines in their old order.
    const bool exchange = returned > 0;
    if (exchange) lines.insert(lines.begin(), setAside.begin(), setAside.end());
    order.orderType = exchange ? QStringLiteral("EXCHANGE") : QStringLiteral("SALE");
    detail.orderItems = std::move(lines);
    detail.totalPrice = total;
    detail.totalProductsMeasurementValue = products_;
    detail.totalSetsMeasurementValue = sets;
    detail.totalReturnedMeasurementValue = returned;
}

}  // namespace

SaleDbClient::SaleDbClient(MarvoSqliteDatabase& db, LocalStorage& storage, OpenOrderWriteQueue& queue, IdGenerator& ids,
                           Clock& clock)
    : _db(db), _storage(storage), _queue(queue), _ids(ids), _clock(clock) {}

// With prefix "A", sequence 1 gives "A1000000002". Drawing a number and recognising the last drawn
// one both use this function, so its form must stay the same for both.
QString SaleDbClient::orderNumberFor(const QString& prefix, qint64 s) { return prefix + QString::number(s + kNumberShift); }

// Starts after the last drawn value and steps over numbers that stored orders hold. With last at 7
// and the numbers of 8 and 9 taken, it returns 10. It only reads; the caller has to save the
// result as the new sequence.
qint64 SaleDbClient::firstFreeSequence(Sql& sql, const QString& prefix, qint64 last) {
    qint64 s = last + 1;
    while (sql.scalar(QStringLiteral("SELECT 1 FROM orders WHERE order_number = ? LIMIT 1"), {orderNumberFor(prefix, s)})) ++s;
    return s;
}

// Gives the shop's wall time first and UTC second. Both are labelled UTC, also the wall time, so
// that formatting prints the digits as they are without shifting them again.
std::pair<QDateTime, QDateTime> SaleDbClient::getDateTime() const {
    const QDateTime now = _clock.nowUtc();
    const QString zone = _storage.timeZone();
    QDateTime wall;
    // A zone text shorter than four characters is taken as not set, and the device's own local
    // time is used.
    if (zone.size() < 4) {
        const QDateTime local = now.toLocalTime();
        wall = QDateTime(local.date(), local.time(), Qt::UTC);
    } else {
        // The offset is in minutes: 300 turns 10:00 UTC into a wall time of 15:00.
        const QDateTime shifted = now.addSecs(qint64{AppFunctions::calculateTimezoneOffsetInMinutes(zone)} * 60);
        wall = QDateTime(shifted.date(), shifted.time(), Qt::UTC);
    }
    QDateTime utc = now;
    // The stored difference to the server's clock, in seconds, corrects the UTC value only. The
    // wall time follows the device's clock.
    if (const auto diff = _storage.serverUtcTimeDifference()) utc = now.addSecs(*diff);
    return {wall, QDateTime(utc.date(), utc.time(), Qt::UTC)};
}

// Gives back numbers, draws a number, saves the sequence, then writes the order with its shop and
// user filled in from the local records. A failure after the release step reaches the caller as a
// DbException.
QCoro::Task<CreatedOrder> SaleDbClient::createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId) {
    // A lambda coroutine reads its captures from the closure object and not from its own frame, so
    // the closure is kept in a local that lives until the await on it has ended.
    auto op = [this, cashboxId, cashboxHistoryId, shopId]() -> QCoro::Task<CreatedOrder> {
        // A receipt its screen left empty gives its number to this one.
        auto releasing = releaseLeftOrders();
        co_await releasing;
        const QString id = _ids.newId();
        const QString prefix = _storage.orderPrefix();
        const QString userId = _storage.userId();
        // Read only after the release above has finished, because that step can move the sequence
        // back by one for each number it gets back.
        const qint64 last = _storage.orderSequence();
        std::exception_ptr failure;
        QString message;
        try {
            // The next sequence value whose number no stored order holds, whatever that order's
            // state: a parked or draft order keeps its number.
            auto pick = _db.read([prefix, last, shopId, userId](Sql& sql) {
                return std::tuple{SaleDbClient::firstFreeSequence(sql, prefix, last), ShopDao::get(sql, shopId),
                                  UserDao::find(sql, userId)};
            });
            auto [s, shop, user] = co_await pick;
            // Saved before the order is written. If the write then fails, the number is skipped,
            // which leaves a gap but never two orders with one number.
            auto sequenceSaving = _storage.setOrderSequence(s);
            co_await sequenceSaving;
            const QString number = orderNumberFor(prefix, s);
            const auto [wall, utc] = getDateTime();

            OrderSnapshot order;
            order.id = id;
            order.createdOffline = true;
            order.localRevision = 0;
            order.companyId = _storage.companyId();
            order.orderNumber = number;
            order.orderType = QStringLiteral("SALE");
            order.createdAt = wall.toString(kDateFormat);
            order.createdAtUtc = utc.toString(kDateFormat);
            order.isPaid = false;
            OrderDetailRecord detail;
            detail.orderId = id;
            detail.userId = userId;
            OrderUserRecord userRecord;
            userRecord.id = userId;
            if (user) {
                userRecord.firstName = user->firstName;
                userRecord.lastName = user->lastName;
            }
            // Trimming removes the joining space when one of the names is missing. Without a local
            // user record the name is empty, while the user id is still stored.
            userRecord.name = (userRecord.firstName.value_or(QString()) + u' ' + userRecord.lastName.value_or(QString())).trimmed();
            detail.user = userRecord;
            detail.cashboxId = cashboxId;
            detail.cashboxHistoryId = cashboxHistoryId;
            detail.shopId = shopId;
            // A shop that is not stored locally leaves the name unset; the order still carries the
            // shop id.
            detail.shop = OrderShopRecord{shopId, shop ? shop->name() : std::nullopt};
            detail.createdAt = order.createdAt;
            order.orderDetail = std::move(detail);
            auto write = _db.write(OrderDao::allTables(), [order](Sql& sql) { OrderDao::putAll(sql, {order}); });
            co_await write;
            co_return CreatedOrder{id, number, QStringLiteral("SALE")};
        } catch (const std::exception& e) {
            message = dbErrorText(e);
        }
        // Reached only through the handler above, since the try block ends by returning the
        // created order.
        throw DbException(QStringLiteral("error while creating order: ") + message);
    };
    auto orderCreation = _queue.runCreation(op);
    auto created = co_await orderCreation;
    co_return created;
}

// Only notes the id. Whether the order is really empty is judged later by releaseLeftOrders, which
// createOrder runs first, so an order that gained a line or a customer in the meantime is kept.
void SaleDbClient::leaveEmptyOrder(QString orderId) { _queue.noteLeft(std::move(orderId)); }

// Each order is handled in a try block of its own: a failure is logged and neither stops the
// remaining ones nor the creation that waits for this.
QCoro::Task<> SaleDbClient::releaseLeftOrders() {
    for (const QString& orderId : _queue.takeLeft()) {
        try {
            // Read again for every order, because the round before may have stepped the sequence
            // back. With last at 12 and orders 12 and 11 left in that order, the first round makes
            // it 11, so the second finds its number to be the last one too and makes it 10.
            const QString prefix = _storage.orderPrefix();
            const qint64 last = _storage.orderSequence();
            // Inside the order's own turn too: a write still queued for it lands before it is judged.
            auto judging = [this, orderId, prefix, last]() -> QCoro::Task<bool> {
                auto removal = _db.write(OrderDao::allTables(), [orderId, prefix, last](Sql& sql) {
                    const auto found = OrderDao::hydrateIds(sql, {orderId});
                    if (found.empty()) return false;
                    const OrderSnapshot& o = found.front();
                    // A return or an exchange the sale page let go of, unpaid: it carries its
                    // sale's number, so no number comes back with it, and it took nothing off the
                    // shelf yet (a paid order moves the stock).
                    if (takesGoodsBack(o)) {
                        if (o.isPaid == true || o.deleted == true) return false;
                        OrderDao::deleteByIds(sql, {orderId});
                        return false;
                    }
                    const auto* d = o.orderDetail ? &*o.orderDetail : nullptr;
                    // Empty means no lines and no customer. An empty customer id counts as none,
                    // which is what removeCustomer leaves behind.
                    const bool empty =
                        !d || ((!d->orderItems || d->orderItems->empty()) && (!d->customerId || d->customerId->isEmpty()));
                    // Any park status, future time or debt amount other than zero keeps the order,
                    // as does a paid or deleted mark or a type other than SALE.
                    const bool open = o.isPaid != true && o.deleted != true && !o.parkStatus &&
                                      (!o.futureTime || o.futureTime->isEmpty()) && o.orderType == QLatin1String("SALE") &&
                                      (!o.debt || o.debt->amount.value_or(0.0) == 0.0);
                    if (!empty || !open) return false;
                    OrderDao::deleteByIds(sql, {orderId});
                    // The order is deleted either way, but only the number drawn last can be used
                    // again. With last at 12, releasing the order of number 10 returns false:
                    // stepping back there would point at a number still in use above it.
                    return o.orderNumber == SaleDbClient::orderNumberFor(prefix, last);
                });
                const bool lastDrawn = co_await removal;
                co_return lastDrawn;
            };
            auto turn = _queue.run(orderId, judging);
            const bool lastDrawn = co_await turn;
            // Runs after the deletion has been awaited, so the number becomes free only once no
            // stored order holds it. The check on zero keeps the sequence from going negative.
            if (lastDrawn && last > 0) {
                auto stepBack = _storage.setOrderSequence(last - 1);
                co_await stepBack;
            }
        } catch (const std::exception& e) {
            // The number stays given up: a gap, never a number handed out twice.
            Log::e(QStringLiteral("SaleDbClient: giving back the left order %1 failed").arg(orderId), e);
        }
    }
}

// Loads the order, applies the change and stores it in one write, then returns the order as
// written. It does not queue itself: callers must already be inside the order's turn, as
// changeOrder and setCustomerNow are, or edits of one order could interleave.
QCoro::Task<OrderSnapshot> SaleDbClient::writeOrder(QString orderId, QString errorPrefix, OrderChange change) {
    // The order as the previous edit stored it: the write uses it instead of reading the order
    // when nothing has been written to the database since (a run of scans reads the order once).
    std::shared_ptr<const StoredOrderImage> image = _db.dao<KnownStoredOrders>().find(orderId);
    QString message;
    try {
        // Only the rows the change touches are written (a scan changes one line and the totals).
        auto body = [orderId, change, image](Sql& sql) {
            std::shared_ptr<const StoredOrderImage> stored;
            // An empty result means that the order does not exist. The paid check stands inside
            // the same write as the change and before it, so a refused edit has altered nothing.
            auto written = KnownStoredOrders::rewrite(
                sql, orderId,
                [&](OrderSnapshot& order) {
                    // Once paid, the order is what was paid for: no cart write reaches it.
                    if (order.isPaid == true) throw PaidOrderException(orderId);
                    change(sql, order);
                },
                image, &stored);
            if (!written) throw DbException(QStringLiteral("order %1 not found").arg(orderId));
            return std::pair{std::move(*written), std::move(stored)};
        };
        // An edit of a cart the previous edit left unpaid, and which nothing has written since,
        // does not wait for the disk: a power cut can take back only such edits since the last
        // synced write (the cart's creation, a payment, a parking, the queue), never a paid order.
        // The first edit of a run is synced.
        const bool unpaidCart = image && image->orderId == orderId && image->rows.orders.size() == 1 &&
                                !image->rows.orders.front().isPaid.value_or(false);
        // Without a kept image the write goes the synced way. unpaidCart is worked out from the
        // image before the write begins; the extra lambda compares the image with the database
        // itself.
        auto write = unpaidCart ? _db.writeUnsynced(OrderDao::allTables(), body,
                                                    [image](Sql& sql) { return image->stillStored(sql); })
                                : _db.write(OrderDao::allTables(), body);
        auto result = co_await write;
        // Committed (the database is open: a closed one fails the write): the image is what the
        // store now holds.
        _db.dao<KnownStoredOrders>().keep(orderId, std::move(result.second));
        co_return std::move(result.first);
    } catch (const NotEnoughProductException&) {
        // These two types pass through unchanged so that the caller can tell them from a database
        // failure. They must stand before the general handler, which turns what it catches into a
        // DbException with the caller's prefix.
        throw;
    } catch (const PaidOrderException&) {
        throw;
    } catch (const std::exception& e) {
        // Nothing to forget: a failed write keeps no image, and the one kept before is checked
        // against the connection before it is used (a rolled-back write has moved its count on).
        message = dbErrorText(e);
    }
    throw DbException(errorPrefix + message);
}

// Takes a turn in the order's queue, so writes queued before it, such as a payment, have landed
// when it looks. An order that does not exist passes. The answer holds for that moment only;
// writeOrder checks again by itself.
QCoro::Task<> SaleDbClient::requireUnpaid(QString orderId) {
    auto op = [this, orderId]() -> QCoro::Task<bool> {
        auto read = _db.read([orderId](Sql& sql) {
            const auto found = OrderDao::hydrateIds(sql, QStringList{orderId});
            return !found.empty() && found.front().isPaid == true;
        });
        const bool paid = co_await read;
        co_return paid;
    };
    auto turn = _queue.run(orderId, op);
    const bool paid = co_await turn;
    if (paid) throw PaidOrderException(orderId);
}

// The common way in for edits: it adds the queue turn around writeOrder. Code that already runs
// inside the order's turn calls writeOrder directly, as setCustomerNow does.
QCoro::Task<OrderSnapshot> SaleDbClient::changeOrder(QString orderId, QString errorPrefix, OrderChange change) {
    auto op = [this, orderId, errorPrefix, change]() { return writeOrder(orderId, errorPrefix, change); };
    auto queuedChange = _queue.run(orderId, op);
    auto written = co_await queuedChange;
    co_return written;
}

QCoro::Task<OrderSnapshot> SaleDbClient::addItem(AddItemRequest request) {
    // The shop and the ids are fixed when the request is made, not when its turn comes, so a later
    // change of shop does not affect an addition that is still queued.
    AddItemContext ctx{request, _storage.currentShopId(), _ids.newId(), _ids.newId()};
    auto lineAdding = changeOrder(request.orderId, QStringLiteral("error while adding product to cart: "),
                                        [ctx](Sql& sql, OrderSnapshot& order) { rebuildWithLine(sql, order, ctx); });
    auto written = co_await lineAdding;
    co_return written;
}

// Moves lines from one seller to another. Prices and discounts stay, and the total is added up
// again from the line totals as they are.
QCoro::Task<OrderSnapshot> SaleDbClient::changeSeller(QString orderId, QString oldSellerId, QString newSellerId) {
    auto change = [oldSellerId, newSellerId](Sql& sql, OrderSnapshot& order) {
        const auto oldSeller = oldSellerId.isEmpty() ? std::nullopt : UserDao::find(sql, oldSellerId);
        const auto newSeller = newSellerId.isEmpty() ? std::nullopt : UserDao::find(sql, newSellerId);
        if (!order.orderDetail) return;
        auto& detail = *order.orderDetail;
        // An empty or unknown old seller gives no key, which equals the key of lines without a
        // seller. Asking with an empty old id therefore assigns the lines that have none so far.
        const std::optional<QString> oldKey = oldSeller ? std::optional<QString>(oldSeller->id) : std::nullopt;
        std::vector<OrderItemRecord> lines = detail.orderItems.value_or(std::vector<OrderItemRecord>{});
        double total = 0;
        for (auto& line : lines) {
            // Only a line's first seller entry is compared; on a match the whole list is replaced
            // by a single entry.
            const std::optional<QString> key =
                line.sellers && !line.sellers->empty() ? line.sellers->front().sellerId : std::nullopt;
            if (key == oldKey) {
                OrderSellersRecord entry;
                // An empty or unknown new seller clears the seller of the matching lines.
                entry.sellerId = newSeller ? std::optional<QString>(newSeller->id) : std::nullopt;
                entry.seller = OrderSellerRecord{
                    .name = newSeller ? joinedName(newSeller->firstName, newSeller->lastName) : QString(),
                    .firstName = newSeller ? newSeller->firstName : std::nullopt,
                    .lastName = newSeller ? newSeller->lastName : std::nullopt};
                line.sellers = std::vector<OrderSellersRecord>{std::move(entry)};
            }
            total += line.totalPrice.value_or(0.0);
        }
        detail.orderItems = std::move(lines);
        detail.totalPrice = total;
    };
    auto sellerChange = changeOrder(orderId, QStringLiteral("error change seller: "), change);
    auto written = co_await sellerChange;
    co_return written;
}

QCoro::Task<OrderSnapshot> SaleDbClient::setCustomer(QString orderId, QString customerId) {
    // The customer is read inside the order's turn, so the write keeps its place among the others.
    auto op = [this, orderId, customerId]() { return setCustomerNow(orderId, customerId); };
    auto queuedCustomerWrite = _queue.run(orderId, op);
    auto written = co_await queuedCustomerWrite;
    co_return written;
}

// Must run inside the order's turn, which setCustomer takes. It awaits the customer first and then
// calls writeOrder without queueing again, so no other queued edit of the order comes between the
// two.
QCoro::Task<OrderSnapshot> SaleDbClient::setCustomerNow(QString orderId, QString customerId) {
    std::optional<QString> first, last;
    try {
        auto lookup = _db.dao<CustomerDao>().get(customerId.isEmpty() ? std::nullopt : std::optional<QString>(customerId));
        const std::optional<CustomerSnapshot> customer = co_await lookup;
        if (customer) {
            first = customer->firstName;
            last = customer->lastName;
        }
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("set customer error: ") + dbErrorText(e));
    }
    // The id is stored even when no such customer is found locally; the first and last names then
    // stay unset.
    auto change = [customerId, first, last](Sql&, OrderSnapshot& order) {
        if (!order.orderDetail) return;
        order.orderDetail->customerId = customerId;
        OrderCustomerRecord record;
        record.firstName = first;
        record.lastName = last;
        record.name = first.value_or(QString()) + u' ' + last.value_or(QString());
        order.orderDetail->customer = record;
    };
    auto customerWrite = writeOrder(orderId, QStringLiteral("set customer error: "), change);
    auto written = co_await customerWrite;
    co_return written;
}

QCoro::Task<OrderSnapshot> SaleDbClient::removeCustomer(QString orderId) {
    auto change = [](Sql&, OrderSnapshot& order) {
        if (order.orderDetail) {
            // An empty id rather than a missing one. releaseLeftOrders treats both as no customer,
            // so the order can be given back afterwards.
            order.orderDetail->customerId = QString();
            OrderCustomerRecord record;
            record.name = QString();
            order.orderDetail->customer = record;
        }
        // The debt goes with the customer, and is reset even when the order has no detail.
        order.debt = OrderDebtRecord{};
    };
    auto customerRemoval = changeOrder(orderId, QStringLiteral("remove customer error: "), change);
    auto written = co_await customerRemoval;
    co_return written;
}

// Drops return lines together with sale lines and sets the totals to zero. The order keeps its
// number and its customer, and no stock is moved, because an unparked cart has not taken any.
QCoro::Task<OrderSnapshot> SaleDbClient::clearItems(QString orderId) {
    auto change = [](Sql&, OrderSnapshot& order) {
        if (!order.orderDetail) return;
        auto& d = *order.orderDetail;
        d.orderItems = std::vector<OrderItemRecord>{};
        d.totalPrice = 0.0;
        d.totalProductsMeasurementValue = 0.0;
        d.totalSetsMeasurementValue = 0.0;
        d.totalServicesMeasurementValue = 0.0;
        d.totalReturnedMeasurementValue = 0.0;
    };
    auto cartClearing = changeOrder(orderId, QStringLiteral("error while clearing cart: "), change);
    auto written = co_await cartClearing;
    co_return written;
}

// Moves each line's quantity between the active and the inactive stock of the order's shop. With
// quantity 3, direction 1 turns 10 active and 0 inactive into 7 and 3; direction -1 turns that
// back into 10 and 0. It has to run in the same write that changes the park status, or stock and
// status could drift apart.
void SaleDbClient::moveParkedStock(Sql& sql, const OrderSnapshot& order, double direction) {
    if (!order.orderDetail || !order.orderDetail->orderItems || !order.orderDetail->shopId) return;
    for (const auto& line : *order.orderDetail->orderItems) {
        const double quantity = line.measurementValue.value_or(0.0) * direction;
        // Return lines with nothing sold have quantity 0 and move no stock.
        if (quantity == 0 || !line.productId) continue;
        sql.exec(QStringLiteral("UPDATE product_shop_stocks SET "
                                "total_active_measurement_value = COALESCE(total_active_measurement_value, 0) - ?, "
                                "total_inactive_measurement_value = COALESCE(total_inactive_measurement_value, 0) + ? "
                                "WHERE product_id = ? AND shop_id = ?"),
                 {quantity, quantity, *line.productId, *order.orderDetail->shopId});
    }
}

namespace {

// The one status that createPostpone writes and restorePostpone undoes.
const QString kParked = QStringLiteral("active");

// The write names the product tables too, because parking updates product_shop_stocks besides the
// order.
QStringList orderAndStockTables() {
    QStringList tables = OrderDao::allTables();
    tables << ProductDao::tables();
    return tables;
}

}  // namespace

// Stores the comment and the time, marks the order parked and sets its stock aside, all in one
// write. Calling it again on a parked order only updates the comment and the time.
QCoro::Task<> SaleDbClient::createPostpone(QString orderId, QString time, QString comment) {
    auto op = [this, orderId, time, comment]() -> QCoro::Task<bool> {
        QString message;
        try {
            auto write = _db.write(orderAndStockTables(), [orderId, time, comment](Sql& sql) {
                auto found = OrderDao::hydrateIds(sql, {orderId});
                // A missing order is no error here: nothing is written, and the result is not
                // passed on to the caller.
                if (found.empty()) return false;
                OrderSnapshot order = std::move(found.front());
                // A paid order keeps what it was paid with: parking it would move its stock again.
                if (order.isPaid == true) throw PaidOrderException(orderId);
                // Taken before the status is overwritten below. Without it, parking an order twice
                // would take its stock off the shelf twice.
                const bool alreadyParked = order.parkStatus == kParked;
                if (order.orderDetail) order.orderDetail->comment = comment;
                order.futureTime = time;
                order.parkStatus = kParked;
                OrderDao::putAll(sql, {order});
                if (!alreadyParked) SaleDbClient::moveParkedStock(sql, order, 1);
                return true;
            });
            const bool parked = co_await write;
            co_return parked;
        } catch (const PaidOrderException&) {
            throw;
        } catch (const std::exception& e) {
            message = dbErrorText(e);
        }
        throw DbException(QStringLiteral("error create postpone: ") + message);
    };
    // The parked order keeps its number, which holds it from every later drawing: the next open
    // order draws the number after it without the sequence being moved on here.
    auto parking = _queue.run(orderId, op);
    co_await parking;
}

// The reverse of createPostpone: clears the status and the time and returns the stock. The comment
// stays on the order. Unlike parking, it fails when the order does not exist.
QCoro::Task<OrderSnapshot> SaleDbClient::restorePostpone(QString orderId) {
    auto op = [this, orderId]() -> QCoro::Task<OrderSnapshot> {
        QString message;
        try {
            auto write = _db.write(orderAndStockTables(), [orderId](Sql& sql) {
                auto found = OrderDao::hydrateIds(sql, {orderId});
                if (found.empty()) throw DbException(QStringLiteral("order %1 not found").arg(orderId));
                OrderSnapshot order = std::move(found.front());
                // An order that is not parked comes back unchanged, so a second restore does not
                // add its stock to the shelf again.
                if (order.parkStatus != kParked) return order;
                order.parkStatus = std::nullopt;
                order.futureTime = std::nullopt;
                OrderDao::putAll(sql, {order});
                SaleDbClient::moveParkedStock(sql, order, -1);
                return order;
            });
            OrderSnapshot restored = co_await write;
            co_return restored;
        } catch (const std::exception& e) {
            message = dbErrorText(e);
        }
        throw DbException(QStringLiteral("error restore postpone: ") + message);
    };
    auto unparking = _queue.run(orderId, op);
    auto restored = co_await unparking;
    co_return restored;
}

// The amount is the line's new returned quantity, not an increase. With a price of 100, a discount
// of 10 percent and an amount of 2, the refund per unit is 90 and the line total becomes -180. The
// order's total and quantities are then summed over all lines, sale lines of an exchange included.
QCoro::Task<OrderSnapshot> SaleDbClient::putReturnItem(QString orderId, QString lineId, double amount) {
    auto change = [lineId, amount](Sql&, OrderSnapshot& order) {
        if (!order.orderDetail) return;
        auto& d = *order.orderDetail;
        std::vector<OrderItemRecord> lines = d.orderItems.value_or(std::vector<OrderItemRecord>{});
        bool found = false;
        double total = 0, quantity = 0, returned = 0;
        for (auto& line : lines) {
            if (line.id == lineId) {
                found = true;
                const double old = line.returnedMeasurementValue.value_or(0.0);
                // Refund per unit: kept from the line's first computation on.
                if (!line.salePrice) {
                    // A line that already has a returned quantity gets its unit refund from its
                    // total: 180 over 2 gives 90. The absolute value is needed because a refund
                    // may be stored as negative. Otherwise the refund comes from the price less
                    // the discount.
                    if (old > 0) {
                        line.salePrice = std::abs(line.totalPrice.value_or(0.0)) / old;
                    } else {
                        const double p = line.price.value_or(0.0);
                        line.salePrice = p - p * line.discountPercent.value_or(0.0) / 100.0;
                    }
                }
                line.returnedMeasurementValue = amount;
                line.totalPrice = -(*line.salePrice * amount);
            }
            total += line.totalPrice.value_or(0.0);
            quantity += line.measurementValue.value_or(0.0);
            returned += line.returnedMeasurementValue.value_or(0.0);
        }
        // Thrown before the order is touched, so an unknown line id leaves lines and totals as
        // they were.
        if (!found) throw DbException(QStringLiteral("line %1 not found").arg(lineId));
        d.orderItems = std::move(lines);
        d.totalPrice = total;
        d.totalProductsMeasurementValue = quantity;
        d.totalReturnedMeasurementValue = returned;
    };
    auto returnItemChange = changeOrder(orderId, QStringLiteral("update return item error: "), change);
    auto written = co_await returnItemChange;
    co_return written;
}

// How much of a refund is not yet settled. Only a negative total is a refund; a total of zero or
// more gives 0.
double SaleDbClient::returnedDebtAmountOfOrder(const OrderSnapshot& order) {
    if (!order.orderDetail) return 0;
    const auto& d = *order.orderDetail;
    const double total = d.totalPrice.value_or(0.0);
    if (total >= 0) return 0;
    // Example: a total of -100 with 20 of cashback and one payment of 50 is covered by 70, so 30
    // is still owed. The returned part of a payment counts against its paid part.
    double covered = std::abs(d.withCashback.value_or(0.0));
    if (d.orderPayments)
        for (const auto& p : *d.orderPayments)
            covered += std::abs(p.paidAmount.value_or(0.0)) - std::abs(p.returnedAmount.value_or(0.0));
    // Three decimals, half away from zero.
    const double rest = std::round((std::abs(total) - covered) * 1000.0) / 1000.0;
    // A refund covered beyond its amount gives 0, never a negative debt.
    return rest > 0 ? rest : 0.0;
}

QCoro::Task<double> SaleDbClient::getReturnedDebtAmount(QString parentOrderId) {
    QString message;
    try {
        auto returnsReading = _db.dao<OrderDao>().getReturnsByParentId(parentOrderId);
        auto returns = co_await returnsReading;
        // Each return is cut off at 0 before it is added, so one covered by 10 too much does not
        // lower another's open 30: the sum is 30, not 20.
        double sum = 0;
        for (const auto& r : returns) sum += returnedDebtAmountOfOrder(r);
        co_return sum;
    } catch (const std::exception& e) {
        message = dbErrorText(e);
    }
    throw DbException(QStringLiteral("get returned debt amount error: ") + message);
}

namespace {

// A free-price line goes back to its catalogue price (wholesale when the line is priced wholesale
// and the shop has one) before a discount applies; it keeps its price when the catalogue has none.
OrderItemRecord revertFreePriceToBase(Sql& sql, OrderItemRecord line, const std::optional<QString>& shopId) {
    // Lines without a free price, and lines with a returned quantity, pass through untouched; a
    // return must keep the price it refunds.
    if (!line.freePrice.value_or(false) || line.returnedMeasurementValue.value_or(0.0) != 0) return line;
    std::optional<double> base;
    const auto products = ProductDao::hydrateIds(sql, {line.productId.value_or(QString())});
    if (!products.empty()) {
        if (const auto* row = rowOfShop(products.front().shopPrices(), shopId)) {
            if (line.usedWholesalePrice.value_or(false) && row->wholesalePrice.value_or(0.0) > 0) base = row->wholesalePrice;
            else base = row->retailPrice;
        }
    }
    if (base && *base > 0) line.price = base;
    // Cleared even when the catalogue has no price above zero: the price typed in then stays and
    // is treated as the line's ordinary price.
    line.freePrice = false;
    return line;
}

// Return lines have negative totals and lower the sum, so an exchange can come out below zero.
double sumOfTotals(const std::vector<OrderItemRecord>& lines) {
    double sum = 0;
    for (const auto& l : lines) sum += l.totalPrice.value_or(0.0);
    return sum;
}

}  // namespace

// Discounts every sale line of the product. A percentage of 10 on a price of 80 and quantity 2
// totals 144. With another unit the value is the new unit price: 60 totals 120 and is stored with
// 25 percent, the form that later recalculations read.
QCoro::Task<OrderSnapshot> SaleDbClient::setDiscount(QString unit, double value, QString orderId, QString productId) {
    const auto shopId = _storage.currentShopId();
    auto change = [unit, value, productId, shopId](Sql& sql, OrderSnapshot& order) {
        if (!order.orderDetail) return;
        auto& d = *order.orderDetail;
        std::vector<OrderItemRecord> lines = d.orderItems.value_or(std::vector<OrderItemRecord>{});
        for (auto& line : lines) {
            // An exchange's returned line keeps what it refunds.
            if (line.productId != productId || isReturnLine(line)) continue;
            // Must come before the price is read, so that both the limit check and the discount
            // work on the catalogue price and not on the free one.
            line = revertFreePriceToBase(sql, line, shopId);
            const double p = line.price.value_or(0.0), q = line.measurementValue.value_or(0.0);
            const auto kind = unit == QLatin1String("PERCENTAGE") ? DiscountValueKind::percentage : DiscountValueKind::amount;
            // Throwing inside the change ends the write, so lines already changed in this loop are
            // not stored either.
            if (DiscountLimitPolicy::isBelowZero(kind, value, p))
                throw DbException(QStringLiteral("a discount below zero (%1 %2 on a price of %3)").arg(value).arg(unit).arg(p));
            double percent = value;
            if (unit == QLatin1String("PERCENTAGE")) {
                line.totalPrice = (p - p * value / 100) * q;
            } else {
                // A price of 0 has no meaningful percent; 0 is stored instead of a division by
                // zero.
                percent = p != 0 ? finiteOrZero(100 - value / p * 100) : 0.0;
                line.totalPrice = value * q;
            }
            line.discountUnit = unit;
            line.discountPercent = percent;
            line.discountValue = value;
            line.hasManualDiscount = true;
        }
        // Summed over all lines, also those of other products and the return lines that the loop
        // skipped.
        d.totalPrice = sumOfTotals(lines);
        d.orderItems = std::move(lines);
        d.discountValue = 0.0;
        d.hasDiscount = value > 0;
    };
    auto discountChange = changeOrder(orderId, QStringLiteral("set discount error: "), change);
    auto written = co_await discountChange;
    co_return written;
}

// Spreads one percent over all sale lines. For a unit other than PERCENTAGE the value is the total
// to reach: lines worth 200 and a value of 150 give 25 percent. With present false the percent is
// 0, which removes the discounts of the lines.
QCoro::Task<OrderSnapshot> SaleDbClient::setTotalDiscount(QString unit, bool present, QString orderId, bool byHand,
                                                          double value) {
    const auto shopId = _storage.currentShopId();
    auto change = [unit, present, byHand, value, shopId](Sql& sql, OrderSnapshot& order) {
        if (present && unit == QLatin1String("PERCENTAGE") && DiscountLimitPolicy::isBelowZero(DiscountValueKind::percentage, value, 0))
            throw DbException(QStringLiteral("a discount below zero (%1 %)").arg(value));
        if (!order.orderDetail) return;
        auto& d = *order.orderDetail;
        std::vector<OrderItemRecord> lines = d.orderItems.value_or(std::vector<OrderItemRecord>{});
        // Done before the base is summed, so the percent is measured against catalogue prices.
        // When no discount is being set, free prices stay.
        if (present)
            for (auto& line : lines) line = revertFreePriceToBase(sql, line, shopId);
        double base = 0;
        for (const auto& l : lines) base += l.price.value_or(0.0) * l.measurementValue.value_or(0.0);
        double percent = 0;
        // The clamp keeps a target above the base from raising prices (0 percent) and one below
        // zero from giving negative totals (100 percent). A base of 0 leaves the percent at 0.
        if (present) {
            if (unit == QLatin1String("PERCENTAGE")) percent = value;
            else if (base != 0) percent = std::clamp((base - value) / base * 100, 0.0, 100.0);
        }
        for (auto& line : lines) {
            if (isReturnLine(line)) continue;
            const double p = line.price.value_or(0.0), q = line.measurementValue.value_or(0.0);
            line.totalPrice = (p - p * percent / 100) * q;
            line.discountPercent = percent;
            line.discountValue = percent;
            // Without byHand the unit stays unset, and rebuildWithLine then works the percent back
            // out of the line's total when more of the product is added.
            line.discountUnit = byHand ? std::optional<QString>(QStringLiteral("PERCENTAGE")) : std::nullopt;
            line.hasManualDiscount = byHand;
        }
        d.totalPrice = sumOfTotals(lines);
        d.orderItems = std::move(lines);
        d.discountValue = percent;
        // An amount has been turned into a percent by now, so the order's discount is recorded as
        // a percentage whichever unit was asked for.
        d.discountUnit = QStringLiteral("PERCENTAGE");
        d.hasDiscount = percent > 0;
    };
    auto totalDiscountChange = changeOrder(orderId, QStringLiteral("set total discount error: "), change);
    auto written = co_await totalDiscountChange;
    co_return written;
}

// Resets only the discount fields of the order itself. The lines keep their own discounts and
// totals, and the order's total is their sum.
QCoro::Task<OrderSnapshot> SaleDbClient::clearOrderTotalDiscount(QString orderId) {
    auto change = [](Sql&, OrderSnapshot& order) {
        if (!order.orderDetail) return;
        auto& d = *order.orderDetail;
        d.totalPrice = sumOfTotals(d.orderItems.value_or(std::vector<OrderItemRecord>{}));
        d.discountValue = 0.0;
        d.hasDiscount = false;
    };
    auto totalDiscountClearing = changeOrder(orderId, QStringLiteral("clear order total discount error: "), change);
    auto written = co_await totalDiscountClearing;
    co_return written;
}

// The co_return is never reached, but it makes the function a coroutine, so the exception is held
// in the task and appears where the caller awaits it and not at the call itself. The same holds
// for the three calls below.
QCoro::Task<OrderSnapshot> SaleDbClient::addPromoCode(QString, QString) {
    throw SaleOperationUnavailable(QStringLiteral("promo code"));
    co_return OrderSnapshot{};
}

QCoro::Task<OrderSnapshot> SaleDbClient::deletePromoCode(QString, QString) {
    throw SaleOperationUnavailable(QStringLiteral("promo code"));
    co_return OrderSnapshot{};
}

QCoro::Task<> SaleDbClient::searchGiftCard(QString) {
    throw SaleOperationUnavailable(QStringLiteral("gift card"));
    co_return;
}

QCoro::Task<QString> SaleDbClient::removeGiftCard(qint64) {
    throw SaleOperationUnavailable(QStringLiteral("gift card"));
    co_return QString();
}

// Reads without taking a turn in the write queue, so an edit that is still queued is not in the
// result. An unknown id gives an empty optional.
QCoro::Task<std::optional<OrderSnapshot>> SaleDbClient::getOrder(QString orderId) {
    auto orderReading = _db.dao<OrderDao>().get(orderId);
    auto found = co_await orderReading;
    co_return found;
}

// An empty id is answered without a database read. Otherwise the whole order is loaded, and like
// getOrder this does not wait for queued writes.
QCoro::Task<bool> SaleDbClient::orderExists(QString orderId) {
    if (orderId.isEmpty()) co_return false;
    auto orderLookup = _db.dao<OrderDao>().get(orderId);
    auto found = co_await orderLookup;
    co_return found.has_value();
}

}  // namespace marvo
