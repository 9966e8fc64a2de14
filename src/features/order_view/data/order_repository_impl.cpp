/*
 * Reads and changes a stored sale order in the local database and queues each change for the
 * server. A watched order is rebuilt in one read transaction from the order, live customer and
 * user rows, and the newest permanent failure in the outbound queue. Each action runs as one write
 * transaction: it loads the order, rewrites or deletes it, then records the matching intent
 * through the shared intent service, so the order and its queue entry change together. Debts kept
 * in the legacy store are followed up only after that write has been awaited.
 */
#include "features/order_view/data/order_repository_impl.h"

#include <QUuid>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/ordered_json.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "shared/data/cashbox_table_mapper.h"
#include "shared/data/customer_search_mapper.h"
#include "shared/data/order_entity_snapshot_mapper.h"
#include "shared/data/order_snapshot_entity_mapper.h"

namespace marvo::order_view {

namespace {

// The stored order with its live contact fields and the error text of its newest order
// operation that failed for good.
struct WatchedOrder {
    // None when the id is not in the database; the watcher then emits no entity.
    std::optional<OrderSnapshot> order;
    // The raw text the queue kept for the failure. It is parsed only in toEntity, outside the
    // database read.
    std::optional<QString> errorText;
    bool operator==(const WatchedOrder&) const = default;
};

// Keeps one entry per role, so a role without a name leaves an empty string in its place: a named
// role "cashier" followed by a nameless one gives two entries, not one.
std::optional<std::vector<QString>> roleNames(const UserSnapshot& user) {
    std::vector<QString> out;
    for (const auto& r : user.roles) out.push_back(r.role && r.role->name ? *r.role->name : QString());
    return out;
}

// Refreshes only the first seller of a line. The name stays as stored with the sale, while phone
// and roles come from the users table and are cleared when that user is no longer found, so no old
// contact data is shown.
OrderItemRecord withLiveSeller(Sql& sql, OrderItemRecord line) {
    if (!line.sellers || line.sellers->empty()) return line;
    auto& first = line.sellers->front();
    if (!first.seller) return line;
    const auto user = first.sellerId ? UserDao::find(sql, *first.sellerId) : std::nullopt;
    first.seller->phoneNumber = user ? user->phoneNumber : std::nullopt;
    first.seller->roles = user ? roleNames(*user) : std::nullopt;
    return line;
}

// Overwrites the contact fields of the in-memory snapshot only; nothing is written back. The
// stored names stay, and a customer or cashier whose row is gone loses the phone, and the customer
// also the balance, instead of keeping the values saved with the order.
void withLiveContacts(Sql& sql, OrderSnapshot& order) {
    if (!order.orderDetail) return;
    auto& detail = *order.orderDetail;
    const auto customer = CustomerDao::find(sql, detail.customerId.value_or(QString()));
    if (detail.customer) {
        detail.customer->phoneNumbers = customer && customer->phoneNumbers
                                            ? std::optional<std::vector<QString>>(std::vector<QString>(
                                                  customer->phoneNumbers->begin(), customer->phoneNumbers->end()))
                                            : std::nullopt;
        detail.customer->balance = customer ? customer->balance : std::nullopt;
    }
    if (detail.user) {
        const auto cashier = detail.user->id ? UserDao::find(sql, *detail.user->id) : std::nullopt;
        detail.user->phoneNumber = cashier ? cashier->phoneNumber : std::nullopt;
    }
    // Each line is moved out and the refreshed one assigned back to the same slot, so the order of
    // the lines is kept.
    if (detail.orderItems)
        for (auto& line : *detail.orderItems) line = withLiveSeller(sql, std::move(line));
}

// Scans the order's queue entries and returns the error text of the latest permanent failure. With
// failures updated at 1000 and 2000 the second one speaks, even if it has no text; on equal times
// the entry listed first stays.
std::optional<QString> newestRefusal(Sql& sql, const QString& orderId) {
    std::optional<OutboundOperationRecord> newest;
    for (const auto& op : OutboundOperationDao::getByEntityId(sql, orderId)) {
        const bool orderKind = op.kind == OutboundOperationKind::orderCreate || op.kind == OutboundOperationKind::orderEdit ||
                               op.kind == OutboundOperationKind::orderDelete;
        // Entries of other kinds, and order entries in any other status, say nothing about a final
        // refusal and are passed over.
        if (!orderKind || op.status != OutboundOperationStatus::failedPermanent) continue;
        if (!newest || op.updatedAtMs > newest->updatedAtMs) newest = op;
    }
    return newest ? newest->lastErrorData : std::nullopt;
}

// One read transaction covers the order, its contacts and its queue entries, so a write in between
// cannot pair an order with the error of a different moment.
WatchedOrder readWatched(Sql& sql, const QString& orderId) {
    return sql.readTransaction([&] {
        WatchedOrder out;
        auto found = OrderDao::hydrateIds(sql, QStringList{orderId});
        if (found.empty()) return out;
        out.order = std::move(found.front());
        withLiveContacts(sql, *out.order);
        out.errorText = newestRefusal(sql, orderId);
        return out;
    });
}

// Error data that is no JSON object with an "errors" list gives an order without errors.
std::optional<OrderEntity> toEntity(const WatchedOrder& watched) {
    if (!watched.order) return std::nullopt;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    if (watched.errorText) {
        // With exceptions turned off, bad text gives a discarded value instead of a throw, which
        // would otherwise escape into the watch stream.
        data = nlohmann::ordered_json::parse(watched.errorText->toStdString(), nullptr, false);
        if (data.is_discarded() || !data.is_object()) {
            // Only unparsable text is logged. Valid JSON of another shape, such as [1], is
            // replaced by an empty object silently.
            if (data.is_discarded()) Log::e(QStringLiteral("Error"), QStringLiteral("order error data is not JSON"));
            data = nlohmann::ordered_json::object();
        }
    }
    // Drops just the malformed entry: {"errors":"x","code":5} goes on to the mapper as {"code":5}.
    if (data.contains("errors") && !data["errors"].is_array()) data.erase("errors");
    return dbOrderToEntity(watched.order, data);
}

// Loads one order through the caller's connection, so within a write transaction it shows the
// state that the write is about to change. An empty id is answered with none without a query.
std::optional<OrderSnapshot> stored(Sql& sql, const QString& orderId) {
    if (orderId.isEmpty()) return std::nullopt;
    auto found = OrderDao::hydrateIds(sql, QStringList{orderId});
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The values are matched to the record by position, so this list must follow the declaration order
// of OrderSkipFieldsRecord; swapping two flags of the same type would still compile.
OrderSkipFieldsRecord toRecord(const SkipFieldsEntity& e) {
    return OrderSkipFieldsRecord{e.measurementValue, e.price,          e.archive,
                                 e.sellerAccessToShop, e.deletedUser, e.deletedCustomer,
                                 e.deletedCompanyPaymentType, e.finishedDraft};
}

// One non-empty field of the five is enough to count as a receipt. A record that has only empty
// strings there, or only other fields, does not, and acceptWebOrder then prefers the local one.
bool isReceipt(const std::optional<OrderEposInfoRecord>& info) {
    if (!info) return false;
    for (const auto* text : {&info->qrCodeUrl, &info->fiscalSign, &info->terminalId, &info->receiptSeq, &info->dateTime})
        if (*text && !(*text)->isEmpty()) return true;
    return false;
}

// An order without a debt, or with a debt lacking an id, gives an empty string, which callers test
// before touching any debt store.
QString debtIdOf(const OrderSnapshot& order) {
    return order.debt && order.debt->id ? *order.debt->id : QString();
}

// The customer is fixed once the order is tied to others: it has a parent, is itself a return or
// exchange, or has children. The child query runs last, only when the order's own fields do not
// settle it.
bool customerLocked(Sql& sql, const OrderSnapshot& order) {
    if (order.parentId && !order.parentId->isEmpty()) return true;
    if (order.orderType == QStringLiteral("RETURN") || order.orderType == QStringLiteral("EXCHANGE")) return true;
    if (!order.id) return false;
    return !OrderDao::getChildIds(sql, *order.id).isEmpty();
}

// Trimming removes the joining space when a part is missing: no first name and "Li" gives "Li",
// and two missing parts give an empty string.
QString fullName(const std::optional<QString>& first, const std::optional<QString>& last) {
    return (first.value_or(QString()) + QStringLiteral(" ") + last.value_or(QString())).trimmed();
}

// A flag that is not set counts as no, so such a payment can be replaced by an edit.
bool isFixedPayment(const OrderPaymentRecord& p) { return p.isCertificate == true || p.isVoucher == true; }

// The payments an edit stores: the certificates and vouchers as they were paid (record, gift card
// and amount), then the edit's other payments. An entry of a certificate's or voucher's payment
// type stands for that payment, which no edit rewrites.
std::vector<OrderPaymentRecord> paymentRecords(const OrderEdit& edit, const std::vector<OrderPaymentRecord>& stored) {
    // With a stored certificate of 30 under type A and cash of 70 under type B, an edit listing A
    // 30, B 50 and debt 20 gives two records: the untouched certificate of 30 and a new cash
    // record of 50.
    std::vector<OrderPaymentRecord> out;
    QSet<QString> fixedTypes;
    for (const auto& p : stored)
        if (isFixedPayment(p)) {
            out.push_back(p);
            // A missing type id is noted as an empty string, the same form the edit's entries are
            // compared in below.
            fixedTypes.insert(p.companyPaymentTypeId.value_or(QString()));
        }
    for (const auto& [type, amount] : edit.payments.value_or(std::vector<std::pair<PaymentTypeEntity, double>>{})) {
        // These two ids mark amounts put on the customer's balance or debt, which are not stored
        // as payment records.
        if (type.id == QStringLiteral("balance") || type.id == QStringLiteral("debt")) continue;
        if (fixedTypes.contains(type.id.value_or(QString()))) continue;
        OrderPaymentRecord r;
        r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        r.companyPaymentTypeId = type.id;
        OrderCompanyPaymentTypeRecord t;
        t.id = type.id;
        t.name = type.name;
        t.paymentTypeId = type.paymentTypeId;
        t.isCashPaymentType = type.isCashPaymentType;
        r.companyPaymentType = t;
        // The edit gives amounts unsigned for a return too, and the stored record carries the
        // direction: 50 entered on a return becomes -50.
        r.paidAmount = edit.isReturn ? -amount : amount;
        if (type.returnedAmount) r.returnedAmount = type.returnedAmount->toDouble();
        r.giftCardId = type.giftCardId;
        out.push_back(std::move(r));
    }
    return out;
}

// Writes the edit's facts into the stored order; only those the edit carries change.
void applyEdit(Sql& sql, OrderSnapshot& o, const OrderEdit& edit) {
    // An id that is empty or not found locally leaves the stored customer alone. The lock is
    // tested only when the customer really differs, so an edit that sends the same customer again
    // passes on a locked order. The throw comes before editOrder stores anything.
    if (edit.customerId && !edit.customerId->isEmpty()) {
        const auto customer = CustomerDao::find(sql, *edit.customerId);
        const bool changed = !o.orderDetail || o.orderDetail->customerId != edit.customerId;
        if (customer && changed) {
            if (customerLocked(sql, o)) throw OrderCustomerLockedError(edit.orderId);
            // A customer needs a detail to live in. Creating it here also lets the cashier,
            // comment and payments below take effect on an order that had none.
            if (!o.orderDetail) o.orderDetail = OrderDetailRecord{};
            o.orderDetail->customerId = edit.customerId;
            OrderCustomerRecord r;
            r.firstName = customer->firstName;
            r.lastName = customer->lastName;
            r.name = fullName(customer->firstName, customer->lastName);
            if (customer->phoneNumbers)
                r.phoneNumbers = std::vector<QString>(customer->phoneNumbers->begin(), customer->phoneNumbers->end());
            r.balance = customer->balance;
            o.orderDetail->customer = r;
        }
    }
    // An unknown cashier id changes nothing, so the order never points to a user whose name cannot
    // be filled in.
    if (edit.cashierId && o.orderDetail)
        if (const auto cashier = UserDao::find(sql, *edit.cashierId)) {
            o.orderDetail->userId = edit.cashierId;
            o.orderDetail->user =
                OrderUserRecord{edit.cashierId, fullName(cashier->firstName, cashier->lastName), cashier->firstName,
                                cashier->lastName, cashier->phoneNumber};
        }
    // The chosen seller replaces the whole seller list of every line, each with a fresh row id;
    // lines sold by several people end up with this one. An unknown seller leaves the lines as
    // they are.
    if (edit.sellerId)
        if (const auto seller = UserDao::find(sql, *edit.sellerId))
            o = o.mapItems([&](const OrderItemRecord& line) {
                OrderItemRecord next = line;
                OrderSellerRecord person{fullName(seller->firstName, seller->lastName), seller->firstName, seller->lastName,
                                         seller->phoneNumber, roleNames(*seller)};
                next.sellers = std::vector<OrderSellersRecord>{
                    {QUuid::createUuid().toString(QUuid::WithoutBraces), edit.sellerId, person}};
                return next;
            });
    if (o.orderDetail) {
        if (edit.comment) o.orderDetail->comment = edit.comment;
        // An absent list keeps the stored payments, while a present but empty one removes all
        // except certificates and vouchers. The stored payments are passed in because those are
        // copied from them.
        if (edit.payments)
            o.orderDetail->orderPayments =
                paymentRecords(edit, o.orderDetail->orderPayments.value_or(std::vector<OrderPaymentRecord>{}));
    }
    if (edit.soldAt) o.displaySoldAt = edit.soldAt->toString(server_date_patterns::local);
    // Raised even when the edit carried no facts, so each stored edit has its own revision.
    o.localRevision += 1;
}

// The order's debt as a customer replacement moved it.
struct MovedDebt {
    // Empty when the order had no debt before the replacement.
    QString oldDebtId;
    std::optional<bool> restored;  // whether the local database held the debt; none: no debt to move
};

}  // namespace

// The one table list that every write in this class hands to the database. It joins the order,
// debt and queue tables because a single action can touch all three; an action that starts writing
// elsewhere needs its table added here.
QStringList OrderRepositoryImpl::actionTables() {
    QStringList tables = OrderDao::deleteTables();
    tables << ClientDebtDao::tables() << OutboundOperationDao::queueTables();
    tables.removeDuplicates();
    return tables;
}

// The customer, user and queue tables are watched besides the order's own because readWatched
// draws on them: a changed phone number or a failed operation must refresh the view though the
// order row did not change. The id is captured by value, as the query runs again after this call
// has returned.
Stream<std::optional<OrderEntity>> OrderRepositoryImpl::watchOrder(QString orderId) {
    QStringList tables = OrderDao::allTables();
    tables << OutboundOperationDao::queueTables() << CustomerDao::tables() << UserDao::tables();
    tables.removeDuplicates();
    auto watched = _p.db.watch<WatchedOrder>(tables, [orderId](Sql& sql) { return readWatched(sql, orderId); });
    return watched.map([](const WatchedOrder& w) { return toEntity(w); });
}

// An unknown company gives an empty result rather than an error, with finances off, the same as
// for a company whose flag is not set.
QCoro::Task<OrderCompany> OrderRepositoryImpl::getCompany(QString companyId) {
    auto reading = _p.db.read([companyId](Sql& sql) { return CompanyDao::get(sql, companyId); });
    const auto row = co_await reading;
    OrderCompany out;
    if (row) {
        out.inn = row->inn;
        out.name = row->name;
        out.financesEnabled = row->financesEnabled.value_or(false);
    }
    co_return out;
}

QCoro::Task<std::optional<CashboxEntity>> OrderRepositoryImpl::getCashBox(QString cashboxId) {
    auto reading = _p.db.read([cashboxId](Sql& sql) { return CashboxDao::get(sql, cashboxId); });
    const auto found = co_await reading;
    if (!found) co_return std::nullopt;
    co_return cashboxEntityOf(found->cashbox);
}

QCoro::Task<std::optional<CustomerEntity>> OrderRepositoryImpl::getCustomer(QString customerId) {
    auto reading = _p.db.read([customerId](Sql& sql) { return CustomerDao::find(sql, customerId); });
    const auto found = co_await reading;
    if (!found) co_return std::nullopt;
    co_return customerSearchEntity(*found);
}

// An empty or unknown id gives a default entity without an id, so callers tell a missing user by
// the absent id and not by an exception.
QCoro::Task<UserEntity> OrderRepositoryImpl::getUser(QString userId) {
    auto reading = _p.db.read([userId](Sql& sql) {
        UserEntity out;
        const auto user = userId.isEmpty() ? std::nullopt : UserDao::find(sql, userId);
        if (!user) return out;
        out.id = user->id;
        out.name = (user->firstName.value_or(QString()) + u' ' + user->lastName.value_or(QString())).trimmed();
        out.firstName = user->firstName;
        out.lastName = user->lastName;
        out.phoneNumber = user->phoneNumber;
        out.currentShopId = user->currentShopId;
        out.companyId = user->companyId;
        out.imageUrl = user->imageUrl;
        // Unlike the fields above, a missing cashbox is passed on as an empty string and not as
        // none.
        out.currentCashboxId = user->currentCashboxId.value_or(QString());
        // The shop is looked up within the same read; without one the shop name stays unset.
        if (user->currentShopId)
            if (const auto shop = ShopDao::get(sql, *user->currentShopId)) out.shopName = shop->shop.name;
        return out;
    });
    co_return co_await reading;
}

// Asks the debts service, not the local database, and counts either payments or transactions as a
// repayment. A failed request is not caught here and reaches the caller.
QCoro::Task<bool> OrderRepositoryImpl::debtHasRepayments(QString debtId) {
    auto asking = _p.debts.getDebtDetails(debtId);
    const auto debt = co_await asking;
    co_return !debt.payments.empty() || !debt.transactions.empty();
}

// Does nothing when no legacy store is hooked up or no debt is named, so callers may pass an empty
// set freely.
QCoro::Task<> OrderRepositoryImpl::forget(QSet<QString> debtIds) {
    if (!_p.forgetLegacyDebts || debtIds.isEmpty()) co_return;
    auto forgetting = _p.forgetLegacyDebts(std::move(debtIds));
    co_await forgetting;  // the legacy store logs its own failure
}

// Settles an order either by deleting it locally or by accepting it as known to the server. Both
// ways remove its debt: the local row inside the transaction, the legacy copy after the write.
QCoro::Task<> OrderRepositoryImpl::safeDelete(QString orderId, bool deleteLocal) {
    const qint64 nowMs = _p.clock.nowMs();
    auto deleter = _p.db.dao<OrderDao>().deleterInTransaction();
    auto restorer = _p.db.dao<OrderDao>().restorerInTransaction();
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, orderId, deleteLocal, nowMs,
                                                            deleter, restorer](Sql& sql) {
        return sql.transaction([&] {
            // Read before either branch, since the debt id is still needed once the order's row
            // may be gone.
            const auto order = stored(sql, orderId);
            if (!order) throw OrderNotStoredError();
            if (deleteLocal) {
                deleter(sql, orderId);
                intents.orderDeleted(sql, orderId);
            } else {
                // The order stays: a deletion of it is taken back with the stock it gave back. Whether
                // it gave any back follows how its create stands, so this comes before the queue
                // settles the create.
                restorer(sql, orderId);
                intents.acceptServerOrder(sql, orderId);
                OrderDao::rewrite(sql, orderId, [&](OrderSnapshot& o) {
                    // An earlier confirmation time is kept: an order confirmed at 1000 and settled
                    // at 5000 still says 1000.
                    if (!o.serverConfirmedAtMs) o.serverConfirmedAtMs = nowMs;
                    o.deleted = false;
                    o.syncError.reset();
                    o.errorType.reset();
                });
            }
            const QString debtId = debtIdOf(*order);
            if (!debtId.isEmpty()) ClientDebtDao::deleteByIds(sql, QStringList{debtId});
            return debtId;
        });
    });
    const QString debtId = co_await writing;
    QSet<QString> debts;
    if (!debtId.isEmpty()) debts.insert(debtId);
    co_await forget(std::move(debts));
}

// Takes a pending deletion back in the queue and in the order within one transaction. An order
// that is not stored is left as a no-op, where safeDelete throws.
QCoro::Task<> OrderRepositoryImpl::cancelDelete(QString orderId) {
    auto restorer = _p.db.dao<OrderDao>().restorerInTransaction();
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, orderId, restorer](Sql& sql) {
        sql.transaction([&] {
            if (!stored(sql, orderId)) return;
            intents.cancelOrderDeletion(sql, orderId);
            restorer(sql, orderId);  // the sale takes its stock again
        });
    });
    co_await writing;
}

// Lets the till's version win: the order is flagged as a forced edit and queued through
// orderEdited, not the orderChanged used for ordinary changes. The flag is set first, so it is
// already stored when the intent is recorded.
QCoro::Task<> OrderRepositoryImpl::acceptLocalOrder(QString orderId) {
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, orderId](Sql& sql) {
        sql.transaction([&] {
            if (!stored(sql, orderId)) return;
            OrderDao::rewrite(sql, orderId, [](OrderSnapshot& o) {
                o.forceEdit = true;
                o.localRevision += 1;
            });
            intents.orderEdited(sql, orderId);
        });
    });
    co_await writing;
}

// Lets the server's version win, but keeps what the till knows and the server copy may lack: first
// confirmation time, offline origin, revision, receipt data and log count. An order not yet stored
// is simply inserted with the server's values.
QCoro::Task<> OrderRepositoryImpl::acceptWebOrder(OrderEntity webOrder) {
    const OrderSnapshot server = OrderEntityTableMapper::toSqliteSnapshot(webOrder);
    const qint64 nowMs = _p.clock.nowMs();
    auto replacer = _p.db.dao<OrderDao>().replacerInTransaction();
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, server, nowMs, replacer](Sql& sql) {
        sql.transaction([&] {
            // Without an id there is no order to match or replace, so nothing is written.
            if (!server.id || server.id->isEmpty()) return;
            const auto local = stored(sql, *server.id);
            OrderSnapshot copy = server;
            // A local time of 1000 survives an acceptance at 5000; a new or never confirmed order
            // gets 5000.
            copy.serverConfirmedAtMs = local && local->serverConfirmedAtMs ? local->serverConfirmedAtMs : nowMs;
            copy.createdOffline = local ? local->createdOffline : server.createdOffline;
            copy.localRevision = local ? local->localRevision : server.localRevision;
            // A completed order counts as paid whatever either side's flag says. For other
            // statuses a local order already paid stays paid even if the server copy says
            // otherwise.
            if (server.parkStatus == QStringLiteral("completed")) copy.isPaid = true;
            else copy.isPaid = local && local->isPaid ? local->isPaid : server.isPaid;
            // The server's fiscal data is taken only when it holds an actual receipt; otherwise it
            // would wipe out a receipt already stored on the till.
            if (!isReceipt(server.eposInfo)) copy.eposInfo = local && local->eposInfo ? local->eposInfo : server.eposInfo;
            if (!server.eposLogQty && local) copy.eposLogQty = local->eposLogQty;
            // The forced edit and the sync error belong to the local version that has just been
            // given up.
            copy.forceEdit = false;
            copy.syncError.reset();
            // The stock moves from what the till holds to what the copy holds. What a deleted order
            // holds follows how its create stands, so the copy goes in before the queue settles it.
            replacer(sql, copy);
            intents.acceptServerOrder(sql, *server.id);
        });
    });
    co_await writing;
}

// Merges the given skip flags into those already stored, then queues the order again. Without
// flags the merge gets an empty patch, yet the revision still rises and the change is still
// queued.
QCoro::Task<> OrderRepositoryImpl::markChanged(QString orderId, std::optional<SkipFieldsEntity> skipFields) {
    const auto patch = skipFields ? std::optional<OrderSkipFieldsRecord>(toRecord(*skipFields)) : std::nullopt;
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, orderId, patch](Sql& sql) {
        sql.transaction([&] {
            if (!stored(sql, orderId)) return;
            OrderDao::rewrite(sql, orderId, [&](OrderSnapshot& o) {
                o.skipFields = OrderDao::mergeSkipFields(o.skipFields, patch);
                o.localRevision += 1;
            });
            intents.orderChanged(sql, orderId);
        });
    });
    try {
        co_await writing;
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("mark order changed error: ") + QString::fromUtf8(e.what()));
    }
}

// Deletes the order and queues the deletion; only an order the server has never confirmed takes
// its debts along.
QCoro::Task<> OrderRepositoryImpl::deleteOrder(QString orderId) {
    auto deleter = _p.db.dao<OrderDao>().deleterInTransaction();
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, orderId, deleter](Sql& sql) {
        return sql.transaction([&] {
            // The snapshot is taken before the deletion, because the confirmation time and the
            // debt id are read from it afterwards.
            const auto order = stored(sql, orderId);
            deleter(sql, orderId);
            intents.orderDeleted(sql, orderId);
            QSet<QString> debts;
            // The debts of an order the server knows are the server's.
            if (!order || order->serverConfirmedAtMs) return debts;
            for (const auto& id : ClientDebtDao::deleteByOrderId(sql, orderId)) debts.insert(id);
            // The order may name a debt that has no local row and so is missing from the deleted
            // ids. The set keeps the debt once when both sources name it.
            if (const QString own = debtIdOf(*order); !own.isEmpty()) debts.insert(own);
            return debts;
        });
    });
    QSet<QString> debts;
    try {
        debts = co_await writing;
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("delete order error: ") + QString::fromUtf8(e.what()));
    }
    // Stands outside the try block, so trouble in the legacy store is not reported as a failed
    // order deletion.
    co_await forget(std::move(debts));
}

// Sets or, when no customer is given, removes the order's customer. Id and customer record are
// changed together, so the order cannot show one person and refer to another. The debt is left
// alone; replaceCustomer moves it.
QCoro::Task<> OrderRepositoryImpl::changeCustomer(QString orderId, std::optional<CustomerEntity> customer) {
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, orderId, customer](Sql& sql) {
        sql.transaction([&] {
            if (!stored(sql, orderId)) throw OrderNotStoredError();
            OrderDao::rewrite(sql, orderId, [&](OrderSnapshot& o) {
                if (!o.orderDetail) o.orderDetail = OrderDetailRecord{};
                auto& d = *o.orderDetail;
                if (!customer) {
                    d.customerId.reset();
                    d.customer.reset();
                } else {
                    d.customerId = customer->id;
                    OrderCustomerRecord r;
                    r.firstName = customer->firstName;
                    r.lastName = customer->lastName;
                    r.name = (customer->firstName.value_or(QString()) + u' ' + customer->lastName.value_or(QString())).trimmed();
                    r.phoneNumbers = customer->phoneNumbers;
                    if (customer->balance) r.balance = customer->balance->toDouble();
                    d.customer = r;
                }
                o.localRevision += 1;
            });
            intents.orderChanged(sql, orderId);
        });
    });
    co_await writing;
}

// Changes the customer and moves the order's debt to a new id under that customer. Order, local
// debt and queue entry change in one transaction; the legacy store is brought in line afterwards.
QCoro::Task<> OrderRepositoryImpl::replaceCustomer(QString orderId, CustomerEntity customer, QString newDebtId) {
    ClientDebtCustomerRecord debtor;
    debtor.id = customer.id;
    debtor.name = customer.firstName;
    debtor.firstName = customer.firstName;
    debtor.lastName = customer.lastName;
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, orderId, customer, newDebtId,
                                                            debtor](Sql& sql) {
        return sql.transaction([&] {
            const auto order = stored(sql, orderId);
            if (!order) throw OrderNotStoredError();
            // Taken from the copy read before the rewrite, because the stored order carries the
            // new debt id from then on.
            MovedDebt moved{debtIdOf(*order), std::nullopt};
            OrderDao::rewrite(sql, orderId, [&](OrderSnapshot& o) {
                if (o.orderDetail) {
                    o.orderDetail->customerId = customer.id.value_or(QString());
                    OrderCustomerRecord r;
                    r.name = customer.firstName.value_or(QString()) + u' ' + customer.lastName.value_or(QString());
                    r.phoneNumbers = customer.phoneNumbers.value_or(std::vector<QString>{});
                    o.orderDetail->customer = r;
                }
                if (o.debt) o.debt->id = newDebtId;
                o.localRevision += 1;
            });
            // The result tells whether a local debt row was found under the old id, which decides
            // below what the legacy store has to do.
            if (!moved.oldDebtId.isEmpty()) moved.restored = ClientDebtDao::changeId(sql, moved.oldDebtId, newDebtId, debtor);
            intents.orderChanged(sql, orderId);
            return moved;
        });
    });
    MovedDebt moved;
    try {
        // A missing order is passed on with its own type so callers can tell it from a database
        // failure; other errors get wrapped.
        moved = co_await writing;
    } catch (const OrderNotStoredError&) {
        throw;
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("change order customer debt error: ") + QString::fromUtf8(e.what()));
    }
    // Ends here when the order had no debt or the id did not change; with equal ids, forgetting
    // the old one would drop the debt just written.
    if (!moved.restored || moved.oldDebtId == newDebtId) co_return;
    // The legacy store follows: its copy of a re-keyed debt goes, a debt only it held moves.
    if (*moved.restored) {
        auto forgetting = forget(QSet<QString>{moved.oldDebtId});
        co_await forgetting;
    } else if (_p.moveLegacyDebt) {
        auto moving = _p.moveLegacyDebt(moved.oldDebtId, newDebtId, customer);
        co_await moving;
    }
}

// Swaps the order's customer for another one that shares a phone number and is confirmed by the
// server. Reading, searching and writing are separate database calls, so the write checks the
// order again.
QCoro::Task<> OrderRepositoryImpl::acceptServerCustomer(QString orderId) {
    auto reading = _p.db.read([orderId](Sql& sql) {
        std::pair<QString, QStringList> own;  // the order's customer and its phones
        const auto order = stored(sql, orderId);
        // The empty pair returned here has no phones, so a missing order or customer ends in the
        // same warning and early return as a customer without a number.
        if (!order || !order->orderDetail || !order->orderDetail->customerId) return own;
        own.first = *order->orderDetail->customerId;
        if (const auto customer = CustomerDao::find(sql, own.first); customer && customer->phoneNumbers)
            own.second = *customer->phoneNumbers;
        return own;
    });
    const auto [ownId, phones] = co_await reading;
    if (phones.isEmpty()) {
        Log::w(QStringLiteral("update order customer: the customer of order ") + orderId +
               QStringLiteral(" has no phone number to find it by"));
        co_return;
    }
    auto searching = _p.db.dao<CustomerDao>().searchByPhoneNumber(phones);
    const auto found = co_await searching;
    std::optional<CustomerSnapshot> chosen;
    // The loop does not stop at a match, so the last one wins: own customer, confirmed A,
    // confirmed B gives B. Customers known only locally are skipped.
    for (const auto& c : found)
        if (c.id != ownId && c.serverConfirmedAtMs) chosen = c;
    if (!chosen) co_return;
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, orderId, chosen](Sql& sql) {
        sql.transaction([&] {
            // The order may have been deleted while the search ran.
            if (!stored(sql, orderId)) return;
            OrderDao::rewrite(sql, orderId, [&](OrderSnapshot& o) {
                if (!o.orderDetail) return;
                o.orderDetail->customerId = chosen->id;
                // Only the id and the name are rewritten; the watched view reads phones and
                // balance from the customers table by the new id.
                if (o.orderDetail->customer)
                    o.orderDetail->customer->name = chosen->firstName.value_or(QString()) + u' ' + chosen->lastName.value_or(QString());
                o.localRevision += 1;
            });
            intents.orderChanged(sql, orderId);
        });
    });
    try {
        co_await writing;
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("update order customer error: ") + QString::fromUtf8(e.what()));
    }
}

// The search throws on failure instead of returning an empty page, so callers can tell an error
// from no hits.
QCoro::Task<CustomerSearchPage> OrderRepositoryImpl::searchCustomers(QString query, int page) {
    auto searching = _p.db.dao<CustomerDao>().fullTextSearchOrThrow(std::move(query), page);
    const auto found = co_await searching;
    co_return customerSearchPage(found);
}

// Applies the edit to a copy in memory, then stores the whole order and queues it. A lock error
// thrown while applying leaves before anything is stored.
QCoro::Task<> OrderRepositoryImpl::editOrder(OrderEdit edit) {
    auto writing = _p.db.write(TableNames(actionTables()), [&intents = _p.intents, edit](Sql& sql) {
        sql.transaction([&] {
            auto order = stored(sql, edit.orderId);
            if (!order) throw OrderNotStoredError();
            applyEdit(sql, *order, edit);
            OrderDao::putAll(sql, {*order});
            intents.orderChanged(sql, edit.orderId);
        });
    });
    // The two order errors keep their types because callers can react to them; anything else is
    // wrapped as a database error.
    try {
        co_await writing;
    } catch (const OrderCustomerLockedError&) {
        throw;
    } catch (const OrderNotStoredError&) {
        throw;
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("edit order error: ") + QString::fromUtf8(e.what()));
    }
}

// Answers by the same rule that editOrder enforces, so the caller can know beforehand whether a
// customer change would be refused. An order that is not stored counts as not locked.
QCoro::Task<bool> OrderRepositoryImpl::checkCustomerLocked(QString orderId) {
    auto reading = _p.db.read([orderId](Sql& sql) {
        const auto order = stored(sql, orderId);
        return order && customerLocked(sql, *order);
    });
    co_return co_await reading;
}

QCoro::Task<std::vector<PaymentTypeEntity>> OrderRepositoryImpl::getPaymentTypes() {
    auto reading = _p.db.read([](Sql& sql) {
        std::vector<PaymentTypeEntity> out;
        for (const auto& t : CompanyPaymentTypeDao::getAll(sql)) {
            PaymentTypeEntity e;
            e.id = t.id;
            e.companyId = t.companyId;
            e.paymentTypeId = t.paymentType ? t.paymentType->id : std::nullopt;
            e.name = t.name;
            e.isCashPaymentType = t.isCashPaymentType;
            e.dontShowInMakePayment = t.dontShowInMakePayment;
            // Only an explicit true hides a type; one whose flag is not set is offered.
            if (e.dontShowInMakePayment != true) out.push_back(std::move(e));
        }
        return out;
    });
    co_return co_await reading;
}

// Fills in only identity, name and phone. Shop, company and cashbox stay unset here; getUser
// supplies those for a single user.
QCoro::Task<std::vector<UserEntity>> OrderRepositoryImpl::getUsers() {
    auto reading = _p.db.dao<UserDao>().getAll();
    const auto users = co_await reading;
    std::vector<UserEntity> out;
    for (const auto& u : users) {
        {
            UserEntity e;
            e.id = u.id;
            e.name = fullName(u.firstName, u.lastName);
            e.firstName = u.firstName;
            e.lastName = u.lastName;
            e.phoneNumber = u.phoneNumber;
            out.push_back(std::move(e));
        }
    }
    co_return out;
}

}  // namespace marvo::order_view
