/*
 * Order snapshots, which are nested records, are flattened here into lists of table rows, and such
 * rows are built back into snapshots. On the way in, latestById leaves one snapshot per order id,
 * forEachGroup feeds those to addOrder and hands the collected rows to a writer in groups, and
 * addOrder appends to the lists it shares with the rest of the batch. On the way out, assemble
 * indexes the child lists once and looks up each order's rows by key. Child rows carry the ids of
 * their parents, so both directions must agree on the key parts and on the flags that tell a
 * missing value from an empty one.
 */
#include "core/database_sqlite/daos/order_rows.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <optional>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// The limit is tested after a whole order went in, so a group may pass it: with 19,990 rows
// collected, an order of 50 rows makes a group of 20,040. An order is never split between two
// groups.
constexpr std::size_t batchRows = 20000;

// Null stays null and an empty text stays empty, so the lower-case column is null exactly where
// its source is. QString lower-cases letters beyond ASCII too, which SQLite's built-in lower()
// does not do by default.
std::optional<QString> lowerOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toLower();
}

// The result refers either to the list inside the given optional or to one shared empty list, so
// nothing is copied. The optional must outlive the use of the result; passing a temporary one
// would leave the reference dangling.
template <typename T>
const std::vector<T>& listOrEmpty(const std::optional<std::vector<T>>& list) {
    static const std::vector<T> none;
    return list ? *list : none;
}

// Rows are built on the database worker; the log belongs to the event loop.
void warnLater(const QString& message) {
    // Without an application object, as before it is made or after it is gone, the message is
    // dropped. Otherwise the lambda takes its own copy of the text and is queued, so it runs later
    // in the application object's thread and the caller does not wait.
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [message] { Log::w(message); }, Qt::QueuedConnection);
    }
}

// A unique id for a line or payment of one order: the given one when it is new, otherwise a
// name-based UUID of the order and position, so rewriting the same snapshot gives the same ids.
QString claimId(const std::optional<QString>& id, QSet<QString>& used, const QString& what, const QString& seed) {
    // An empty id counts as none. The first row with an id keeps it, and a later row of the same
    // order with that id goes on to get a generated one.
    if (id && !id->isEmpty() && !used.contains(*id)) {
        used.insert(*id);
        return *id;
    }
    // The namespace is part of what the generated ids are computed from. Changing it would give
    // other ids to the same rows the next time their order is written.
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    QString candidate = QUuid::createUuidV5(urlNamespace, seed.toUtf8()).toString(QUuid::WithoutBraces);
    // A candidate may be taken already, for example by a row that came with that very id. The seed
    // then gets "#1", "#2" and so on until an unused id comes out, and since the steps are fixed,
    // the same input ends at the same id.
    for (int n = 1; used.contains(candidate); ++n)
        candidate = QUuid::createUuidV5(urlNamespace, (seed + u'#' + QString::number(n)).toUtf8()).toString(QUuid::WithoutBraces);
    // The generated id is claimed as well, so a later row that brings this id counts as a repeat.
    used.insert(candidate);
    const QString origin = (id && !id->isEmpty()) ? QStringLiteral("the repeated id ") + *id : QStringLiteral("no id");
    // The three texts are put in by a single arg() call, so a "%1" that happens to stand inside an
    // id is not taken for a place to fill.
    warnLater(QStringLiteral("OrderRows: %1 came with %2, stored as %3").arg(what, origin, candidate));
    return candidate;
}

// The value serves as its own key, so a text repeated in a list gives one row. A null list gives
// the same empty result as an empty list; where that difference matters, the caller stores a flag
// beside the rows.
std::vector<QString> distinctValues(const std::optional<std::vector<QString>>& list) {
    return keepFirstPerKey(listOrEmpty(list), [](const QString& v) { return std::optional<QString>(v); });
}

// Keys of the lookup indices: parts joined so that a NULL part matches only a NULL part.
void keyPart(QString& key, const std::optional<QString>& part) {
    // A present part starts with \x02 and a null one is \x01 alone, so null and empty text differ:
    // \x01\x1f against \x02\x1f. The closing \x1f keeps neighbouring parts apart: "ab","c" and
    // "a","bc" give different keys.
    if (part) {
        key += u'\x02';
        key += *part;
    } else {
        key += u'\x01';
    }
    key += u'\x1f';
}
// The parts are added from left to right, so a lookup has to name the same parts in the same order
// as the index was built with. Plain texts and optional ones can be mixed, as each is turned into
// an optional first.
template <typename... P>
QString keyOf(const P&... parts) {
    QString key;
    (keyPart(key, std::optional<QString>(parts)), ...);
    return key;
}

// The groups hold pointers into `rows`, so that vector must neither change nor go away while the
// result is in use. Within a group the rows keep their order in `rows`, which is what gives
// rebuilt lists their order.
template <typename Row, typename KeyFn>
QHash<QString, std::vector<const Row*>> groupBy(const std::vector<Row>& rows, KeyFn key) {
    QHash<QString, std::vector<const Row*>> out;
    for (const auto& row : rows) out[key(row)].push_back(&row);
    return out;
}
// This is for tables with at most one row per key. Should a key repeat, the last row replaces the
// earlier ones. As in groupBy, the pointers hold only while `rows` stays as it is.
template <typename Row, typename KeyFn>
QHash<QString, const Row*> indexBy(const std::vector<Row>& rows, KeyFn key) {
    QHash<QString, const Row*> out;
    for (const auto& row : rows) out[key(row)] = &row;
    return out;
}

// An unknown key gives a shared empty list, so callers can loop over the result without a test.
// The lookup returns a reference and does not copy the group, so the index must stay unchanged
// while it is used.
template <typename Row>
const std::vector<const Row*>& rowsOf(const QHash<QString, std::vector<const Row*>>& index, const QString& key) {
    static const std::vector<const Row*> none;
    const auto it = index.constFind(key);
    return it == index.cend() ? none : *it;
}

// The rows of a key as records; null when there are none.
template <typename Row, typename F>
auto listOrNull(const std::vector<const Row*>& rows, F toRecord) -> std::optional<std::vector<decltype(toRecord(*rows.front()))>> {
    // The front() in the return type only names a type and is never run, so an empty group is fine
    // here. Returning null for it means that a list which was stored empty reads back as null,
    // unless its caller uses a flag instead of this function.
    if (rows.empty()) return std::nullopt;
    std::vector<decltype(toRecord(*rows.front()))> out;
    out.reserve(rows.size());
    for (const Row* row : rows) out.push_back(toRecord(*row));
    return out;
}

// Lookups over the child lists of one OrderRows, made in one pass per list, so that rebuilding
// many orders does not scan each list again for each order. It owns no rows: the OrderRows must
// outlive it and must not be changed meanwhile.
struct Indices {
    // The keys follow the nesting: order, then line, then shop, then promo. The order id is needed
    // even with a line id at hand, because line and payment ids are made unique within one order
    // only.
    explicit Indices(const OrderRows& r)
        : customerByOrder(indexBy(r.customers, [](const auto& x) { return keyOf(x.orderId); })),
          phoneNumbersByOrder(groupBy(r.customerPhoneNumbers, [](const auto& x) { return keyOf(x.orderId); })),
          userByOrder(indexBy(r.users, [](const auto& x) { return keyOf(x.orderId); })),
          debtByKind(indexBy(r.debts, [](const auto& x) { return keyOf(x.orderId, QString::number(int(x.kind))); })),
          debtPaymentsByOrder(groupBy(r.debtPayments, [](const auto& x) { return keyOf(x.orderId); })),
          skipFieldsByOrder(indexBy(r.skipFields, [](const auto& x) { return keyOf(x.orderId); })),
          skipFieldValuesByList(groupBy(r.skipFieldValues, [](const auto& x) { return keyOf(x.orderId, QString::number(int(x.field))); })),
          promoCodesByOrder(groupBy(r.promoCodes, [](const auto& x) { return keyOf(x.orderId); })),
          itemsByOrder(groupBy(r.items, [](const auto& x) { return keyOf(x.orderId); })),
          sellersByLine(groupBy(r.itemSellers, [](const auto& x) { return keyOf(x.orderId, x.itemId); })),
          rolesByCredit(groupBy(r.itemSellerRoles, [](const auto& x) { return keyOf(x.orderId, x.itemId, x.sellerId); })),
          markingCodesByLine(groupBy(r.itemMarkingCodes, [](const auto& x) { return keyOf(x.orderId, x.itemId); })),
          markingCodeInfosByLine(groupBy(r.itemMarkingCodeInfos, [](const auto& x) { return keyOf(x.orderId, x.itemId); })),
          productByLine(indexBy(r.itemProducts, [](const auto& x) { return keyOf(x.orderId, x.itemId); })),
          shopStocksByLine(groupBy(r.itemProductShopStocks, [](const auto& x) { return keyOf(x.orderId, x.itemId); })),
          shopPricesByLine(groupBy(r.itemProductShopPrices, [](const auto& x) { return keyOf(x.orderId, x.itemId); })),
          currencyPricesByPrice(groupBy(r.itemProductCurrencyPrices, [](const auto& x) { return keyOf(x.orderId, x.itemId, x.shopId); })),
          promosByPrice(groupBy(r.itemProductPromos, [](const auto& x) { return keyOf(x.orderId, x.itemId, x.shopId); })),
          promoShopsByPromo(groupBy(r.itemProductPromoShops, [](const auto& x) { return keyOf(x.orderId, x.itemId, x.shopId, x.promoId); })),
          setProductsByLine(groupBy(r.itemProductSetProducts, [](const auto& x) { return keyOf(x.orderId, x.itemId); })),
          customFieldsByLine(groupBy(r.itemProductCustomFields, [](const auto& x) { return keyOf(x.orderId, x.itemId); })),
          paymentsByOrder(groupBy(r.payments, [](const auto& x) { return keyOf(x.orderId); })),
          paymentTypeByPayment(indexBy(r.paymentCompanyPaymentTypes, [](const auto& x) { return keyOf(x.orderId, x.paymentId); })) {}

    // The members hold pointers to single rows where a parent has at most one such child, and
    // vectors of pointers where it has a list.
    QHash<QString, const OrderCustomerTableData*> customerByOrder;
    QHash<QString, std::vector<const OrderCustomerPhoneNumberTableData*>> phoneNumbersByOrder;
    QHash<QString, const OrderUserTableData*> userByOrder;
    // An order can have two debts in the same table, so the kind is part of the key, written as
    // the decimal text of its enum number.
    QHash<QString, const OrderDebtTableData*> debtByKind;
    QHash<QString, std::vector<const OrderDebtPaymentTableData*>> debtPaymentsByOrder;
    QHash<QString, const OrderSkipFieldsTableData*> skipFieldsByOrder;
    // The values of six different lists share one table; the key is the order and the number of
    // the list.
    QHash<QString, std::vector<const OrderSkipFieldValueTableData*>> skipFieldValuesByList;
    QHash<QString, std::vector<const OrderPromoCodeTableData*>> promoCodesByOrder;
    QHash<QString, std::vector<const OrderItemTableData*>> itemsByOrder;
    QHash<QString, std::vector<const OrderItemSellerTableData*>> sellersByLine;
    // The key is the order, the line and the seller's id, not the id of the seller row itself.
    QHash<QString, std::vector<const OrderItemSellerRoleTableData*>> rolesByCredit;
    QHash<QString, std::vector<const OrderItemMarkingCodeTableData*>> markingCodesByLine;
    QHash<QString, std::vector<const OrderItemMarkingCodeInfoTableData*>> markingCodeInfosByLine;
    QHash<QString, const OrderItemProductTableData*> productByLine;
    QHash<QString, std::vector<const OrderItemProductShopStockTableData*>> shopStocksByLine;
    QHash<QString, std::vector<const OrderItemProductShopPriceTableData*>> shopPricesByLine;
    // Currency prices and promos hang on the shop price, which has no id of its own here: order,
    // line and shop id stand for it.
    QHash<QString, std::vector<const OrderItemProductCurrencyPriceTableData*>> currencyPricesByPrice;
    QHash<QString, std::vector<const OrderItemProductPromoTableData*>> promosByPrice;
    // The longest key, of order, line, shop and promo: the same promo under two shops keeps a
    // separate list of shops for each.
    QHash<QString, std::vector<const OrderItemProductPromoShopTableData*>> promoShopsByPromo;
    QHash<QString, std::vector<const OrderItemProductSetProductTableData*>> setProductsByLine;
    QHash<QString, std::vector<const OrderItemProductCustomFieldTableData*>> customFieldsByLine;
    QHash<QString, std::vector<const OrderPaymentTableData*>> paymentsByOrder;
    QHash<QString, const OrderPaymentCompanyPaymentTypeTableData*> paymentTypeByPayment;
};

// Gives null when the key has no row, which callers take as "this part is absent".
template <typename Row>
const Row* single(const QHash<QString, const Row*>& index, const QString& key) {
    return index.value(key, nullptr);
}

}  // namespace

// The lists are counted anew at each call, and forEachGroup calls this after each order. The cost
// depends on the number of lists, not on the number of rows in them.
std::size_t OrderRows::rowCount() const {
    std::size_t n = 0;
    forEachList([&](const auto& list) { n += list.size(); });
    return n;
}

// A later snapshot takes the place of an earlier one with the same id but keeps the earlier one's
// position: A1, B1, A2 gives A2, B1. It replaces it whole; no fields are merged.
std::vector<OrderSnapshot> OrderRows::latestById(const std::vector<OrderSnapshot>& snapshots) {
    std::vector<OrderSnapshot> out;
    // Positions are stored as indexes, because pointers into `out` would break when it grows.
    QHash<QString, std::size_t> position;
    for (const auto& s : snapshots) {
        // A snapshot without an id, or with an empty one, is left out. Every snapshot returned
        // therefore has an id, as forEachGroup needs.
        if (!s.id || s.id->isEmpty()) continue;
        const auto it = position.constFind(*s.id);
        if (it == position.cend()) {
            position.insert(*s.id, out.size());
            out.push_back(s);
        } else {
            out[*it] = s;
        }
    }
    return out;
}

// The snapshots must have their ids set, since each is read without a test; the result of
// latestById meets this. Orders with equal ids would each give their own rows, so repeats have to
// be removed before.
void OrderRows::forEachGroup(const std::vector<OrderSnapshot>& orders, const std::function<void(const OrderRows&)>& write) {
    OrderRows batch;
    for (const auto& s : orders) {
        batch.addOrder(*s.id, s);
        if (batch.rowCount() >= batchRows) {
            // `write` gets a reference to the batch that is emptied right after, so it must be
            // done with the rows, or have copied them, when it returns.
            write(batch);
            batch = OrderRows{};
        }
    }
    // Writes what is left under the limit. Each order adds exactly one row to `orders`, so testing
    // that list is enough, and with no orders `write` is not called at all.
    if (!batch.orders.empty()) write(batch);
}

// Adds one order to the lists and removes nothing, so rows of earlier orders stay. The rows are
// keyed by the `orderId` argument; the snapshot's own id is not looked at here.
void OrderRows::addOrder(const QString& orderId, const OrderSnapshot& s) {
    const auto& d = s.orderDetail;
    OrderTableData o;
    o.id = orderId;
    o.serverConfirmedAtMs = s.serverConfirmedAtMs;
    o.createdOffline = s.createdOffline;
    o.localRevision = s.localRevision;
    o.parentId = s.parentId;
    o.companyId = s.companyId;
    o.orderNumber = s.orderNumber;
    // Made for searching only: assemble does not read the lower-case columns, and the text as it
    // was written is kept in its own column.
    o.orderNumberLower = lowerOf(s.orderNumber);
    o.orderStatus = s.orderStatus;
    o.orderType = s.orderType;
    o.createdAt = s.createdAt;
    o.createdAtUtc = s.createdAtUtc;
    o.futureTime = s.futureTime;
    o.deleted = s.deleted;
    o.webkassaLogQty = s.webkassaLogQty;
    o.eposLogQty = s.eposLogQty;
    o.finishedAt = s.finishedAt;
    o.displayFinishedAt = s.displayFinishedAt;
    o.soldAt = s.soldAt;
    o.soldAtUtc = s.soldAtUtc;
    o.displaySoldAt = s.displaySoldAt;
    o.parkStatus = s.parkStatus;
    o.exchangeDisabled = s.exchangeDisabled;
    o.isPaid = s.isPaid;
    o.syncError = s.syncError;
    o.errorType = s.errorType;
    o.forceEdit = s.forceEdit;
    // The flag tells an info whose fields are all null from no info at all; the five columns alone
    // would look the same in both cases.
    o.hasEposInfo = s.eposInfo.has_value();
    if (s.eposInfo) {
        o.eposQrCodeUrl = s.eposInfo->qrCodeUrl;
        o.eposFiscalSign = s.eposInfo->fiscalSign;
        o.eposTerminalId = s.eposInfo->terminalId;
        o.eposReceiptSeq = s.eposInfo->receiptSeq;
        o.eposDateTime = s.eposInfo->dateTime;
    }
    if (d) {
        o.detailId = d->id;
        // This column marks that the order has a detail, and assemble tests it. It takes the
        // order's id and not the detail's own, so a detail that has no order id or is otherwise
        // empty is still found again.
        o.detailOrderId = orderId;
        o.customerId = d->customerId;
        // The name comes from the customer copy inside the detail. With a customer id but no copy,
        // the column stays null and there is no name to search by.
        if (d->customer) o.customerNameLower = lowerOf(d->customer->name);
        o.userId = d->userId;
        if (d->user) o.userNameLower = lowerOf(d->user->name);
        o.cashboxName = d->cashboxName;
        o.cashboxId = d->cashboxId;
        o.cashboxHistoryId = d->cashboxHistoryId;
        o.shiftId = d->shiftId;
        o.shopId = d->shopId;
        // The shop has no flag: it is rebuilt when its id or its name is set, so a shop with
        // neither reads back as no shop. These two columns are apart from the detail's own shop id
        // above.
        if (d->shop) {
            o.shopRefId = d->shop->id;
            o.shopRefName = d->shop->name;
        }
        o.totalPrice = d->totalPrice;
        o.discountValue = d->discountValue;
        o.discountUnit = d->discountUnit;
        o.hasDiscount = d->hasDiscount;
        o.totalProductsMeasurementValue = d->totalProductsMeasurementValue;
        o.totalSetsMeasurementValue = d->totalSetsMeasurementValue;
        o.totalServicesMeasurementValue = d->totalServicesMeasurementValue;
        o.totalReturnedMeasurementValue = d->totalReturnedMeasurementValue;
        o.versionNumber = d->versionNumber;
        o.comment = d->comment;
        o.detailCreatedAt = d->createdAt;
        o.withCashback = d->withCashback;
        o.returnedCashback = d->returnedCashback;
        o.loyaltyBalanceIncome = d->loyaltyBalanceIncome;
        o.loyaltyBalanceOutcome = d->loyaltyBalanceOutcome;
        o.loyaltyPayment = d->loyaltyPayment;
        o.notLoyaltyPayment = d->notLoyaltyPayment;
        o.giftCardPayment = d->giftCardPayment;
        o.isAuthorized = d->isAuthorized;
        o.hasCertificate = d->hasCertificate;
        o.hasVoucher = d->hasVoucher;
        o.withoutCashback = d->withoutCashback;
        o.userHasAuthRole = d->userHasAuthRole;
        o.chequeId = d->chequeId;
    }
    // The row goes in before the test for a missing detail further down, so an order without a
    // detail is stored too, with its detail columns null.
    orders.push_back(std::move(o));

    // Both debts of an order go to the same list and differ by `kind`. The order id a debt itself
    // names is kept apart in `debtOrderId`, since it need not be the order that holds the debt.
    const auto addDebt = [&](OrderDebtKind kind, const std::optional<OrderDebtRecord>& debt) {
        if (!debt) return;
        OrderDebtTableData r;
        r.orderId = orderId;
        r.kind = kind;
        r.debtId = debt->id;
        r.debtOrderId = debt->orderId;
        r.orderNumber = debt->orderNumber;
        r.externalId = debt->externalId;
        r.amount = debt->amount;
        r.comment = debt->comment;
        r.repaymentDate = debt->repaymentDate;
        r.createdAt = debt->createdAt;
        r.status = debt->status;
        r.paidAmount = debt->paidAmount;
        r.updatedAt = debt->updatedAt;
        r.createdAtTz = debt->createdAtTz;
        r.repaymentAtTz = debt->repaymentAtTz;
        // Keeps a creator whose fields are all null apart from no creator.
        r.hasCreatedBy = debt->createdBy.has_value();
        if (debt->createdBy) {
            r.createdById = debt->createdBy->id;
            r.createdByName = debt->createdBy->name;
            r.createdByFirstName = debt->createdBy->firstName;
            r.createdByLastName = debt->createdBy->lastName;
        }
        debts.push_back(std::move(r));
    };
    addDebt(OrderDebtKind::debt, s.debt);
    addDebt(OrderDebtKind::parentOrderDebt, s.parentOrderDebt);

    // The payments of a debt hang directly on the order: their rows do not say which of the two
    // debts they belong to.
    for (const auto& p : keepFirstPerKey(listOrEmpty(s.debtPayments), [](const OrderDebtPaymentRecord& x) { return x.id; }))
        debtPayments.push_back({orderId, p.id, p.amount});

    // Each of the six lists has a flag next to its rows. A null `price` gives false and no rows,
    // an empty one true and no rows, and one of two different values true and two rows, so the
    // three cases can be told apart when read.
    if (const auto& f = s.skipFields) {
        skipFields.push_back({orderId, f->deletedCustomer, f->finishedDraft, f->measurementValue.has_value(),
                              f->price.has_value(), f->archive.has_value(), f->sellerAccessToShop.has_value(),
                              f->deletedUser.has_value(), f->deletedCompanyPaymentType.has_value()});
        // Pairs each list with the enum value its rows are stored under. The pairs hold pointers,
        // so the lists are not copied; skipListOf reads them back by the same enum values.
        const std::pair<OrderSkipFieldList, const std::optional<std::vector<QString>>*> lists[] = {
            {OrderSkipFieldList::measurementValue, &f->measurementValue},
            {OrderSkipFieldList::price, &f->price},
            {OrderSkipFieldList::archive, &f->archive},
            {OrderSkipFieldList::sellerAccessToShop, &f->sellerAccessToShop},
            {OrderSkipFieldList::deletedUser, &f->deletedUser},
            {OrderSkipFieldList::deletedCompanyPaymentType, &f->deletedCompanyPaymentType},
        };
        for (const auto& [field, list] : lists)
            for (const auto& v : distinctValues(*list)) skipFieldValues.push_back({orderId, field, v});
    }

    // What follows belongs to the detail, so without one there is nothing more to add. The debts
    // and skip fields above belong to the order itself and have been stored by now.
    if (!d) return;
    if (const auto& c = d->customer) {
        customers.push_back({orderId, c->firstName, c->lastName, c->name, c->customerType, c->balance});
        // Phone numbers are stored only with a customer copy, and assemble likewise looks for them
        // only when it found the customer's row.
        for (const auto& phone : distinctValues(c->phoneNumbers)) customerPhoneNumbers.push_back({orderId, phone});
    }
    if (const auto& u = d->user) users.push_back({orderId, u->id, u->name, u->firstName, u->lastName, u->phoneNumber});
    for (const auto& code : distinctValues(d->promoCodes)) promoCodes.push_back({orderId, code});

    // Made anew for each order, so two orders may hold lines with the same id. This is why rows
    // below a line carry the order id along with the line id.
    QSet<QString> usedLineIds;
    const auto& lines = listOrEmpty(d->orderItems);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        // The seed holds the line's position counted from 0: the second line of order A7, if it
        // has no id, is named from "A7/order_items/1". The generated id thus stays the same while
        // the line keeps its place, and changes when the line moves.
        const QString itemId = claimId(line.id, usedLineIds, QStringLiteral("a line of ") + orderId,
                                       orderId + QStringLiteral("/order_items/") + QString::number(i));
        // The values are matched to the row's columns by position, so a column added to the
        // table's struct has to be added here in the same place. The last one tells an empty list
        // of marking codes from a missing one.
        items.push_back({orderId, itemId, line.productId, line.productTypeId, line.productVariantId, line.name, line.sku,
                         line.barcode, line.retailPrice, line.supplyPrice, line.totalPrice, line.price, line.salePrice,
                         line.roundingPrice, line.discountUnit, line.discountAmount, line.discountPercent,
                         line.discountValue, line.measurementValue, line.returnedMeasurementValue,
                         line.measurementType, line.sequenceNumber, line.isReturned, line.hasManualDiscount,
                         line.promoId, line.usedWholesalePrice, line.returnDaysWithDiscount, line.freePrice,
                         line.markingCodes.has_value()});
        // One credit is kept per seller id on a line, because the roles are stored under that id:
        // two credits of the same seller would share one group of roles when read.
        for (const auto& credit :
             keepFirstPerKey(listOrEmpty(line.sellers), [](const OrderSellersRecord& x) { return x.sellerId; })) {
            // The four empty values are the seller's name, first name, last name and phone number,
            // which stay null when the credit has no seller copy.
            OrderItemSellerTableData r{orderId, itemId, credit.id, credit.sellerId, {}, {}, {}, {}};
            if (credit.seller) {
                r.sellerName = credit.seller->name;
                r.sellerFirstName = credit.seller->firstName;
                r.sellerLastName = credit.seller->lastName;
                r.sellerPhoneNumber = credit.seller->phoneNumber;
            }
            itemSellers.push_back(std::move(r));
            if (credit.seller)
                for (const auto& role : distinctValues(credit.seller->roles))
                    itemSellerRoles.push_back({orderId, itemId, credit.sellerId, role});
        }
        // The rows hold the distinct codes only. Whether there was a list at all is in the line's
        // last column, stored above.
        for (const auto& code : distinctValues(line.markingCodes)) itemMarkingCodes.push_back({orderId, itemId, code});
        for (const auto& info : keepFirstPerKey(listOrEmpty(line.markingCodeInfos),
                                                [](const OrderMarkingCodeInfoRecord& x) { return x.markingCode; }))
            itemMarkingCodeInfos.push_back({orderId, itemId, info.markingCode, info.returnedByOrderId});
        // The product copy is a single row under the line's key. The lists below hang on the same
        // key, and assemble reads them only when this row is there.
        if (const auto& p = line.product) {
            OrderItemProductTableData r{orderId, itemId, p->id, p->name, p->baseName, p->barcode, p->sku,
                                        p->categoryName, p->brandName, p->categoryId, p->brandId, p->mainImageUrl,
                                        p->mainImage, p->retailPrice, p->supplyPrice, p->productTypeId, p->freePrice,
                                        p->amount, p->giftCardId, p->giftCardUseType, p->status, p->isMarked,
                                        {}, {}, {}, {}, {}, {}};
            // The unit is flattened into the product's row without a flag. It is rebuilt when at
            // least one of its six columns is set, so a unit with nothing in it reads back as
            // none.
            if (const auto& unit = p->measurementUnit) {
                r.measurementUnitId = unit->id;
                r.measurementUnitName = unit->name;
                r.measurementUnitCompanyId = unit->companyId;
                r.measurementUnitShortName = unit->shortName;
                r.measurementUnitPrecision = unit->precision;
                r.measurementUnitIsDefault = unit->isDefault;
            }
            itemProducts.push_back(std::move(r));
            for (const auto& v : keepFirstPerKey(listOrEmpty(p->shopMeasurementValues),
                                                 [](const OrderShopMeasurementValueRecord& x) { return x.shopId; }))
                itemProductShopStocks.push_back(
                    {orderId, itemId, v.shopId, v.smallLeftMeasurementValue, v.hasTrigger, v.totalMeasurementValue,
                     v.totalMinSupplyPrice, v.totalMaxSupplyPrice, v.totalSupplySum, v.totalActiveMeasurementValue,
                     v.totalActiveMinSupplyPrice, v.totalActiveMaxSupplyPrice, v.totalActiveSupplySum,
                     v.totalInactiveMeasurementValue, v.totalInactiveSupplySum, v.totalSoldMeasurementValue,
                     v.totalImportedMeasurementValue, v.totalTransferArrivedMeasurementValue,
                     v.totalTransferedMeasurementValue, v.totalInTransferMeasurementValue, v.totalInTransferSupplySum,
                     v.totalWrittenOffMeasurementValue, v.importStartedMeasurementValue, v.isSmallLeft,
                     v.totalRetailSum, v.totalActiveRetailSum, v.totalInactiveRetailSum});
            // The shop id of a price may be null. Its currency prices and promos carry it as it
            // is, and keyOf gives null a mark of its own, so they still find their price. Keeping
            // one price per shop id stops the children of two prices from running together under
            // one key.
            for (const auto& sp : keepFirstPerKeyOrMissing(listOrEmpty(p->shopPrices),
                                                           [](const OrderShopPriceRecord& x) { return x.shopId; })) {
                itemProductShopPrices.push_back({orderId, itemId, sp.shopId, sp.retailPrice, sp.retailCurrency,
                                                 sp.supplyCurrency, sp.minSupplyPrice, sp.maxSupplyPrice,
                                                 sp.supplyPrice, sp.wholesalePrice, sp.minPrice, sp.maxPrice,
                                                 sp.fromSupplyPrice, sp.promoPrice});
                // A currency price is told apart by its currency within the shop price, so the
                // same currency may appear under several shops of the line.
                for (const auto& cp : keepFirstPerKey(listOrEmpty(sp.currencyPrices),
                                                      [](const OrderCurrencyPriceRecord& x) { return x.currency; }))
                    itemProductCurrencyPrices.push_back({orderId, itemId, sp.shopId, cp.currency, cp.retailPrice,
                                                         cp.minSupplyPrice, cp.maxSupplyPrice, cp.supplyPrice,
                                                         cp.wholesalePrice, cp.minPrice, cp.maxPrice});
                // The promo id may be null too and is treated like the shop id above. The shops of
                // a promo carry both ids, as a promo can stand under more than one shop price.
                for (const auto& promo : keepFirstPerKeyOrMissing(listOrEmpty(sp.promos),
                                                                  [](const OrderProductPromoRecord& x) { return x.id; })) {
                    itemProductPromos.push_back({orderId, itemId, sp.shopId, promo.id, promo.externalId, promo.name,
                                                 promo.discountValue, promo.discountType});
                    for (const auto& shop : distinctValues(promo.shopIds))
                        itemProductPromoShops.push_back({orderId, itemId, sp.shopId, promo.id, shop});
                }
            }
            for (const auto& sp : keepFirstPerKey(listOrEmpty(p->setProducts),
                                                  [](const OrderSetProductRecord& x) { return x.productId; }))
                itemProductSetProducts.push_back({orderId, itemId, sp.productId, sp.measurementValue, sp.imageUrl});
            for (const auto& cf : keepFirstPerKey(listOrEmpty(p->customFields),
                                                  [](const OrderCustomFieldRecord& x) { return x.customFieldId; }))
                itemProductCustomFields.push_back({orderId, itemId, cf.customFieldId, cf.customFieldName,
                                                   cf.customFieldSystemName, cf.customFieldValue, cf.fromParent});
        }
    }

    // Lines and payments have separate sets, so a payment may have the same id as a line of its
    // order.
    QSet<QString> usedPaymentIds;
    const auto& pays = listOrEmpty(d->orderPayments);
    for (std::size_t k = 0; k < pays.size(); ++k) {
        const auto& pay = pays[k];
        // The seed names payments and not lines, so a line and a payment at the same position do
        // not get the same generated id.
        const QString paymentId = claimId(pay.id, usedPaymentIds, QStringLiteral("a payment of ") + orderId,
                                          orderId + QStringLiteral("/order_payments/") + QString::number(k));
        payments.push_back({orderId, paymentId, pay.companyPaymentTypeId, pay.paidAmount, pay.returnedAmount,
                            pay.giftCardId, pay.isCertificate, pay.isVoucher});
        // The two empty values are the id and name of the nested payment type, filled in below
        // when there is one. The row is keyed by the stored payment id, which may be a generated
        // one.
        if (const auto& t = pay.companyPaymentType) {
            OrderPaymentCompanyPaymentTypeTableData r{orderId, paymentId, t->id, t->companyId, t->token, t->name,
                                                      t->isCashPaymentType, t->sequence, t->dontShowInMakePayment,
                                                      t->paymentTypeId, {}, {}};
            if (t->paymentType) {
                r.paymentTypeRefId = t->paymentType->id;
                r.paymentTypeRefName = t->paymentType->name;
            }
            paymentCompanyPaymentTypes.push_back(std::move(r));
        }
    }
}

// Gives one snapshot per row of `orders`, in that order. Child rows whose order is not in the list
// are indexed but never looked up, so they are left out without a message.
std::vector<OrderSnapshot> OrderRows::assemble() const {
    // The index points into this object's lists, which the const method leaves alone, and the
    // snapshots get copies of the values, so they do not depend on the rows afterwards.
    const Indices ix(*this);
    std::vector<OrderSnapshot> out;
    out.reserve(orders.size());

    const auto debtOf = [&](const QString& orderId, OrderDebtKind kind) -> std::optional<OrderDebtRecord> {
        // The kind must be written into the key as in the index, as the text of its number;
        // otherwise no debt would be found.
        const auto* r = single(ix.debtByKind, keyOf(orderId, QString::number(int(kind))));
        if (!r) return std::nullopt;
        // The values are set by position; the null in the middle is the creator, put in below when
        // the flag says there was one.
        OrderDebtRecord d{r->debtId, r->debtOrderId, r->orderNumber, r->externalId, r->amount, r->comment,
                          r->repaymentDate, std::nullopt, r->createdAt, r->status, r->paidAmount, r->updatedAt,
                          r->createdAtTz, r->repaymentAtTz};
        if (r->hasCreatedBy)
            d.createdBy = OrderCreatedByRecord{r->createdById, r->createdByName, r->createdByFirstName, r->createdByLastName};
        return d;
    };
    const auto skipListOf = [&](const QString& orderId, OrderSkipFieldList field, bool present) -> std::optional<std::vector<QString>> {
        // The flag decides, not the number of rows: with `present` set and no rows the result is
        // an empty list, not null.
        if (!present) return std::nullopt;
        std::vector<QString> values;
        for (const auto* r : rowsOf(ix.skipFieldValuesByList, keyOf(orderId, QString::number(int(field))))) values.push_back(r->value);
        return values;
    };
    // Rebuilds the product copy of one line, or gives null when the line has no product row.
    const auto productOf = [&](const QString& orderId, const QString& itemId) -> std::optional<OrderProductRecord> {
        const QString lineKey = keyOf(orderId, itemId);
        const auto* r = single(ix.productByLine, lineKey);
        if (!r) return std::nullopt;
        OrderProductRecord p;
        p.id = r->productId;
        p.name = r->name;
        p.baseName = r->baseName;
        p.barcode = r->barcode;
        p.sku = r->sku;
        p.categoryName = r->categoryName;
        p.brandName = r->brandName;
        p.categoryId = r->categoryId;
        p.brandId = r->brandId;
        p.mainImageUrl = r->mainImageUrl;
        p.mainImage = r->mainImage;
        p.retailPrice = r->retailPrice;
        p.supplyPrice = r->supplyPrice;
        // There is no flag for the unit, so one set column is enough to make it.
        if (r->measurementUnitId || r->measurementUnitName || r->measurementUnitCompanyId ||
            r->measurementUnitShortName || r->measurementUnitPrecision || r->measurementUnitIsDefault)
            p.measurementUnit = OrderMeasurementUnitRecord{r->measurementUnitId, r->measurementUnitName,
                                                           r->measurementUnitCompanyId, r->measurementUnitShortName,
                                                           r->measurementUnitPrecision, r->measurementUnitIsDefault};
        p.productTypeId = r->productTypeId;
        p.shopMeasurementValues = listOrNull(rowsOf(ix.shopStocksByLine, lineKey), [](const OrderItemProductShopStockTableData& v) {
            // The record and the table row list their fields in different orders: the shop id
            // comes first in the row but third in the record. Take care to move a field in both
            // places when changing either.
            return OrderShopMeasurementValueRecord{
                v.smallLeftMeasurementValue, v.hasTrigger, v.shopId, v.totalMeasurementValue, v.totalMinSupplyPrice,
                v.totalMaxSupplyPrice, v.totalSupplySum, v.totalActiveMeasurementValue, v.totalActiveMinSupplyPrice,
                v.totalActiveMaxSupplyPrice, v.totalActiveSupplySum, v.totalInactiveMeasurementValue,
                v.totalInactiveSupplySum, v.totalSoldMeasurementValue, v.totalImportedMeasurementValue,
                v.totalTransferArrivedMeasurementValue, v.totalTransferedMeasurementValue,
                v.totalInTransferMeasurementValue, v.totalInTransferSupplySum, v.totalWrittenOffMeasurementValue,
                v.importStartedMeasurementValue, v.isSmallLeft, v.totalRetailSum, v.totalActiveRetailSum,
                v.totalInactiveRetailSum};
        });
        p.shopPrices = listOrNull(rowsOf(ix.shopPricesByLine, lineKey), [&](const OrderItemProductShopPriceTableData& sp) {
            // The shop id from the row goes into the key as it is, null included, so the children
            // stored with a null shop id are found as well.
            const QString priceKey = keyOf(orderId, itemId, sp.shopId);
            return OrderShopPriceRecord{
                sp.shopId, sp.retailPrice, sp.retailCurrency, sp.supplyCurrency, sp.minSupplyPrice, sp.maxSupplyPrice,
                sp.supplyPrice, sp.wholesalePrice, sp.minPrice, sp.maxPrice, sp.fromSupplyPrice,
                listOrNull(rowsOf(ix.currencyPricesByPrice, priceKey),
                           [](const OrderItemProductCurrencyPriceTableData& c) {
                               return OrderCurrencyPriceRecord{c.currency, c.retailPrice, c.minSupplyPrice, c.maxSupplyPrice,
                                                               c.supplyPrice, c.wholesalePrice, c.minPrice, c.maxPrice};
                           }),
                sp.promoPrice,
                listOrNull(rowsOf(ix.promosByPrice, priceKey), [&](const OrderItemProductPromoTableData& pr) {
                    // The innermost level: the shops of a promo need all four key parts, and the
                    // promo id comes from the row being rebuilt.
                    return OrderProductPromoRecord{
                        pr.promoId, pr.externalId, pr.name, pr.discountValue, pr.discountType,
                        listOrNull(rowsOf(ix.promoShopsByPromo, keyOf(orderId, itemId, sp.shopId, pr.promoId)),
                                   [](const OrderItemProductPromoShopTableData& s) { return s.promoShopId; })};
                })};
        });
        p.freePrice = r->freePrice;
        p.amount = r->amount;
        p.giftCardId = r->giftCardId;
        p.giftCardUseType = r->giftCardUseType;
        p.status = r->status;
        p.setProducts = listOrNull(rowsOf(ix.setProductsByLine, lineKey), [](const OrderItemProductSetProductTableData& s) {
            return OrderSetProductRecord{s.productId, s.measurementValue, s.imageUrl};
        });
        p.customFields = listOrNull(rowsOf(ix.customFieldsByLine, lineKey), [](const OrderItemProductCustomFieldTableData& c) {
            return OrderCustomFieldRecord{c.customFieldName, c.customFieldSystemName, c.customFieldId, c.customFieldValue,
                                          c.fromParent};
        });
        p.isMarked = r->isMarked;
        return p;
    };
    // Rebuilds one line with the rows that hang on it. The id is the stored one, so a line that
    // came without an id has its generated id from here on.
    const auto itemOf = [&](const OrderItemTableData& r) {
        const QString lineKey = keyOf(r.orderId, r.itemId);
        OrderItemRecord line;
        line.id = r.itemId;
        line.sellers = listOrNull(rowsOf(ix.sellersByLine, lineKey), [&](const OrderItemSellerTableData& s) {
            OrderSellersRecord credit{s.sellerRowId, s.sellerId, std::nullopt};
            // The seller's id decides whether a seller record is made, not its name columns, so
            // the record may hold nothing but nulls.
            if (s.sellerId)
                credit.seller = OrderSellerRecord{
                    s.sellerName, s.sellerFirstName, s.sellerLastName, s.sellerPhoneNumber,
                    listOrNull(rowsOf(ix.rolesByCredit, keyOf(r.orderId, r.itemId, s.sellerId)),
                               [](const OrderItemSellerRoleTableData& x) { return x.role; })};
            return credit;
        });
        line.product = productOf(r.orderId, r.itemId);
        line.productId = r.productId;
        line.productTypeId = r.productTypeId;
        line.productVariantId = r.productVariantId;
        line.name = r.name;
        line.sku = r.sku;
        line.barcode = r.barcode;
        line.retailPrice = r.retailPrice;
        line.supplyPrice = r.supplyPrice;
        line.totalPrice = r.totalPrice;
        line.price = r.price;
        line.salePrice = r.salePrice;
        line.roundingPrice = r.roundingPrice;
        line.discountUnit = r.discountUnit;
        line.discountAmount = r.discountAmount;
        line.discountPercent = r.discountPercent;
        line.discountValue = r.discountValue;
        line.measurementValue = r.measurementValue;
        line.returnedMeasurementValue = r.returnedMeasurementValue;
        line.measurementType = r.measurementType;
        line.sequenceNumber = r.sequenceNumber;
        line.isReturned = r.isReturned;
        line.hasManualDiscount = r.hasManualDiscount;
        line.promoId = r.promoId;
        line.usedWholesalePrice = r.usedWholesalePrice;
        line.returnDaysWithDiscount = r.returnDaysWithDiscount;
        line.freePrice = r.freePrice;
        // The flag keeps an empty list of codes from reading back as null. The code infos below
        // have no such flag and are null when there are no rows.
        if (r.hasMarkingCodes) {
            std::vector<QString> codes;
            for (const auto* c : rowsOf(ix.markingCodesByLine, lineKey)) codes.push_back(c->markingCode);
            line.markingCodes = std::move(codes);
        }
        line.markingCodeInfos = listOrNull(rowsOf(ix.markingCodeInfosByLine, lineKey), [](const OrderItemMarkingCodeInfoTableData& i) {
            return OrderMarkingCodeInfoRecord{i.markingCode, i.returnedByOrderId};
        });
        return line;
    };

    // Each order is put together in one pass: its own columns first, then the parts that stand
    // beside the detail, and the detail last.
    for (const auto& o : orders) {
        const QString orderKey = keyOf(o.id);
        OrderSnapshot s;
        s.id = o.id;
        s.serverConfirmedAtMs = o.serverConfirmedAtMs;
        s.createdOffline = o.createdOffline;
        s.localRevision = o.localRevision;
        s.parentId = o.parentId;
        s.companyId = o.companyId;
        s.orderNumber = o.orderNumber;
        s.orderStatus = o.orderStatus;
        s.orderType = o.orderType;
        s.createdAt = o.createdAt;
        s.createdAtUtc = o.createdAtUtc;
        s.futureTime = o.futureTime;
        s.debt = debtOf(o.id, OrderDebtKind::debt);
        s.parentOrderDebt = debtOf(o.id, OrderDebtKind::parentOrderDebt);
        s.deleted = o.deleted;
        s.webkassaLogQty = o.webkassaLogQty;
        s.eposLogQty = o.eposLogQty;
        s.finishedAt = o.finishedAt;
        s.displayFinishedAt = o.displayFinishedAt;
        s.soldAt = o.soldAt;
        s.soldAtUtc = o.soldAtUtc;
        s.displaySoldAt = o.displaySoldAt;
        s.parkStatus = o.parkStatus;
        s.exchangeDisabled = o.exchangeDisabled;
        s.isPaid = o.isPaid;
        s.syncError = o.syncError;
        s.errorType = o.errorType;
        s.forceEdit = o.forceEdit;
        // The row itself tells that the order had skip fields, even when none of its flags is set.
        if (const auto* f = single(ix.skipFieldsByOrder, orderKey)) {
            s.skipFields = OrderSkipFieldsRecord{
                skipListOf(o.id, OrderSkipFieldList::measurementValue, f->hasMeasurementValue),
                skipListOf(o.id, OrderSkipFieldList::price, f->hasPrice),
                skipListOf(o.id, OrderSkipFieldList::archive, f->hasArchive),
                skipListOf(o.id, OrderSkipFieldList::sellerAccessToShop, f->hasSellerAccessToShop),
                skipListOf(o.id, OrderSkipFieldList::deletedUser, f->hasDeletedUser),
                f->deletedCustomer,
                skipListOf(o.id, OrderSkipFieldList::deletedCompanyPaymentType, f->hasDeletedCompanyPaymentType),
                f->finishedDraft};
        }
        s.debtPayments = listOrNull(rowsOf(ix.debtPaymentsByOrder, orderKey), [](const OrderDebtPaymentTableData& p) {
            return OrderDebtPaymentRecord{p.paymentId, p.amount};
        });
        if (o.hasEposInfo)
            s.eposInfo = OrderEposInfoRecord{o.eposQrCodeUrl, o.eposFiscalSign, o.eposTerminalId, o.eposReceiptSeq, o.eposDateTime};
        // Tests the mark that addOrder sets for a detail. Without it `orderDetail` stays null, and
        // lines or payments stored under this order id are not read.
        if (o.detailOrderId) {
            OrderDetailRecord d;
            d.id = o.detailId;
            d.orderId = o.detailOrderId;
            d.customerId = o.customerId;
            if (const auto* c = single(ix.customerByOrder, orderKey)) {
                d.customer = OrderCustomerRecord{
                    c->firstName, c->lastName, c->name, c->customerType,
                    listOrNull(rowsOf(ix.phoneNumbersByOrder, orderKey),
                               [](const OrderCustomerPhoneNumberTableData& p) { return p.phoneNumber; }),
                    c->balance};
            }
            d.userId = o.userId;
            if (const auto* u = single(ix.userByOrder, orderKey))
                d.user = OrderUserRecord{u->userId, u->name, u->firstName, u->lastName, u->phoneNumber};
            d.cashboxName = o.cashboxName;
            d.cashboxId = o.cashboxId;
            d.cashboxHistoryId = o.cashboxHistoryId;
            d.shiftId = o.shiftId;
            d.shopId = o.shopId;
            if (o.shopRefId || o.shopRefName) d.shop = OrderShopRecord{o.shopRefId, o.shopRefName};
            d.totalPrice = o.totalPrice;
            d.discountValue = o.discountValue;
            d.discountUnit = o.discountUnit;
            d.hasDiscount = o.hasDiscount;
            d.totalProductsMeasurementValue = o.totalProductsMeasurementValue;
            d.totalSetsMeasurementValue = o.totalSetsMeasurementValue;
            d.totalServicesMeasurementValue = o.totalServicesMeasurementValue;
            d.totalReturnedMeasurementValue = o.totalReturnedMeasurementValue;
            d.versionNumber = o.versionNumber;
            d.comment = o.comment;
            d.createdAt = o.detailCreatedAt;
            std::vector<OrderItemRecord> lines;
            // The lines come in the order of their rows, not by `sequenceNumber`, so whoever fills
            // `items` decides the order of the lines.
            for (const auto* r : rowsOf(ix.itemsByOrder, orderKey)) lines.push_back(itemOf(*r));
            // Set even when there are no rows: an order with a detail reads back with an empty
            // list of lines, not a null one. The payments below follow the same rule, unlike the
            // lists made with listOrNull.
            d.orderItems = std::move(lines);
            std::vector<OrderPaymentRecord> pays;
            for (const auto* p : rowsOf(ix.paymentsByOrder, orderKey)) {
                // The null in third place is the company payment type, filled in below when the
                // payment has such a row.
                OrderPaymentRecord pay{p->paymentId, p->companyPaymentTypeId, std::nullopt, p->paidAmount,
                                       p->returnedAmount, p->giftCardId, p->isCertificate, p->isVoucher};
                if (const auto* t = single(ix.paymentTypeByPayment, keyOf(o.id, p->paymentId))) {
                    pay.companyPaymentType = OrderCompanyPaymentTypeRecord{
                        t->companyPaymentTypeId, t->companyId, std::nullopt, t->token, t->name, t->isCashPaymentType,
                        t->sequence, t->dontShowInMakePayment, t->paymentTypeId};
                    // The nested payment type has no flag and is made when its id or its name is
                    // set.
                    if (t->paymentTypeRefId || t->paymentTypeRefName)
                        pay.companyPaymentType->paymentType = OrderPaymentTypeRecord{t->paymentTypeRefId, t->paymentTypeRefName};
                }
                pays.push_back(std::move(pay));
            }
            d.orderPayments = std::move(pays);
            d.withCashback = o.withCashback;
            d.returnedCashback = o.returnedCashback;
            d.loyaltyBalanceIncome = o.loyaltyBalanceIncome;
            d.loyaltyBalanceOutcome = o.loyaltyBalanceOutcome;
            d.loyaltyPayment = o.loyaltyPayment;
            d.notLoyaltyPayment = o.notLoyaltyPayment;
            d.giftCardPayment = o.giftCardPayment;
            d.isAuthorized = o.isAuthorized;
            d.hasCertificate = o.hasCertificate;
            d.hasVoucher = o.hasVoucher;
            // Null when the order has no promo codes, whether the list was missing or empty when
            // it was stored.
            d.promoCodes = listOrNull(rowsOf(ix.promoCodesByOrder, orderKey),
                                      [](const OrderPromoCodeTableData& p) { return p.promoCode; });
            d.withoutCashback = o.withoutCashback;
            d.userHasAuthRole = o.userHasAuthRole;
            d.chequeId = o.chequeId;
            s.orderDetail = std::move(d);
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace marvo
