/*
 * Turns local changes to orders, products, customers and product imports into operations on a
 * stored outbound queue. The factory fills in operations without touching the database; the
 * service reads the stored rows, works out what each operation must wait for and writes the queue
 * inside a transaction, along with the entity row where it creates one. Deduplication keys built
 * from the entity id tie repeated changes to one queue row, so most paths first look up the row
 * under the key and then decide by its status. The overloads that take an Sql let a caller join
 * its own writes to the same transaction, while the task overloads open a database write and call
 * them. A running operation belongs to a sender, so its row is either left alone, changed only in
 * a few fields, or makes the call fail.
 */
#include "features/sync_engine/public/outbound_intent_service.h"

#include <QSet>

#include <stdexcept>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/sync_session_context.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"
#include "features/sync_engine/public/customer_conflict.h"

namespace marvo {
namespace {

using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;
const QString tag = QStringLiteral("OutboundIntentService: ");

bool isOpen(Status s) { return !isTerminal(s); }
// Running is open but not waiting: a sender holds that row under a lease, so code that drops,
// cancels or moves waiting work must pass over it.
bool isWaiting(Status s) { return isOpen(s) && s != Status::running; }

// A record the mapper cannot turn into an operation comes back as none, just like a missing one.
// Callers therefore treat an unreadable row as if nothing were queued under its key, instead of
// failing the whole write.
std::optional<OutboundOperation> domainOf(const std::optional<OutboundOperationRecord>& record) {
    if (!record) return std::nullopt;
    try {
        return StoredOutboundOperationMapper::toDomain(*record);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Reads the order through the caller's connection, so inside a transaction it sees the rows that
// transaction has already written.
std::optional<OrderSnapshot> orderIn(Sql& sql, const QString& orderId) {
    auto found = OrderDao::hydrateIds(sql, QStringList{orderId});
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The ids among `ids` whose stored row the server has not confirmed, each once, in order.
QStringList unconfirmedOf(Sql& sql, ConfirmableTable table, const QStringList& ids) {
    const auto confirmed = OutboundLeaseDao::serverConfirmed(sql, table, ids);
    QStringList out;
    for (const auto& id : ids) {
        // An id the lookup gives no answer for is left out, so nothing is made to wait for it.
        // With ids a, b, a, c and the answers a = false, b = true, the result is just a: b is
        // confirmed, the second a is a repeat and c has no answer.
        const auto found = confirmed.find(id);
        if (found != confirmed.end() && !found->second && !out.contains(id)) out << id;
    }
    return out;
}

// Lines without a product id add nothing, and a product sold on two lines appears twice here;
// unconfirmedOf removes the repeat later.
QStringList productIdsOf(const OrderSnapshot& order) {
    QStringList ids;
    if (!order.orderDetail || !order.orderDetail->orderItems) return ids;
    for (const auto& line : *order.orderDetail->orderItems)
        if (line.productId && !line.productId->isEmpty()) ids << *line.productId;
    return ids;
}

// Gives none both for an order without a customer and for a customer the server has already
// confirmed, since in neither case is there anything to wait for.
std::optional<QString> unconfirmedCustomerOf(Sql& sql, const OrderSnapshot& order) {
    const auto customerId = order.orderDetail ? order.orderDetail->customerId : std::nullopt;
    if (!customerId || customerId->isEmpty()) return std::nullopt;
    if (unconfirmedOf(sql, ConfirmableTable::customers, {*customerId}).isEmpty()) return std::nullopt;
    return customerId;
}

// What an order must wait for before it can be sent: one edge per unconfirmed product, then one
// for the customer. The result depends on what is confirmed at the moment of the call, so it has
// to be derived again when the order changes.
std::vector<OutboundDependency> entityEdgesOf(Sql& sql, const OrderSnapshot& order) {
    std::vector<OutboundDependency> out;
    for (const auto& id : unconfirmedOf(sql, ConfirmableTable::products, productIdsOf(order)))
        out.emplace_back(EntityExistsDependency{OutboundEntityType::product, id});
    if (const auto customer = unconfirmedCustomerOf(sql, order))
        out.emplace_back(EntityExistsDependency{OutboundEntityType::customer, *customer});
    return out;
}

// Closes a record: update and completion times are the same moment, and the last error, lease,
// retry time and correlation id are dropped so no trace of the last attempt stays active. The
// attempt count, backoff step, online failure start and dependencies are kept; a caller that
// reopens the record has to reset those it does not want, as resubmitOfflineProduct does.
OutboundOperationRecord settled(OutboundOperationRecord r, Status status, qint64 nowMs) {
    r.status = status;
    r.updatedAtMs = nowMs;
    r.completedAtMs = nowMs;
    r.lastErrorCode.reset();
    r.lastErrorMessage.reset();
    r.lastErrorData.reset();
    r.lastFailureClass.reset();
    r.leaseOwner.reset();
    r.leaseUntilMs.reset();
    r.nextAttemptAtMs.reset();
    r.correlationId.reset();
    return r;
}

}  // namespace

// The fiscal log comes before the create because the create depends on the log's operation id.
std::vector<OutboundOperation> OutboundOrderIntents::all() const {
    std::vector<OutboundOperation> out;
    if (eposLog) out.push_back(*eposLog);
    out.push_back(create);
    return out;
}

OutboundIntentFactory::OutboundIntentFactory(Clock& clock, IdGenerator ids) : _clock(clock), _ids(std::move(ids)) {}

QDateTime OutboundIntentFactory::nowUtc() const { return _clock.nowUtc(); }

// Each call draws a new operation id, so two operations built from one input never share it. The
// time is passed in, which lets a log and its create carry the same creation time.
OutboundOperation OutboundIntentFactory::base(const QDateTime& now) const {
    OutboundOperation op;
    op.operationId = _ids();
    op.status = Status::pending;
    op.createdAtUtc = now;
    op.updatedAtUtc = now;
    return op;
}

// Builds one or two operations for a finished order. With a fiscal QR there is a log upload as
// well, and the create waits for it; without one the create stands alone.
OutboundOrderIntents OutboundIntentFactory::orderCreate(const OrderCreateInput& in) const {
    const QDateTime now = _clock.nowUtc();
    // Log and create must agree on company, shop, order, history root, sequence and revision, so
    // both pass through here; the kind, key, flags and dependencies are set on each afterwards.
    auto common = [&](OutboundOperation op) {
        op.companyId = in.companyId;
        op.shopId = in.shopId;
        op.userId = in.userId;
        op.deviceId = in.deviceId;
        op.entityId = in.orderId;
        op.historyRootId = in.historyRootId;
        op.sequence = in.sequence;
        op.sourceRevision = in.sourceRevision;
        return op;
    };
    OutboundOrderIntents out;
    if (in.hasFiscalQr) {
        OutboundOperation log = common(base(now));
        log.kind = Kind::eposLogUpload;
        log.deduplicationKey = OutboundDeduplicationKeys::eposLogUpload(in.orderId);
        out.eposLog = log;
    }
    OutboundOperation create = common(base(now));
    create.kind = Kind::orderCreate;
    create.deduplicationKey = OutboundDeduplicationKeys::orderCreate(in.orderId);
    create.flags.skipOfd = in.skipOfd;
    QStringList products;
    for (const auto& id : in.unconfirmedProductIds) {
        // The input may name a product twice, and a second edge to the same product would add
        // nothing.
        if (products.contains(id)) continue;
        products << id;
        create.dependencies.emplace_back(EntityExistsDependency{OutboundEntityType::product, id});
    }
    if (in.unconfirmedCustomerId)
        create.dependencies.emplace_back(EntityExistsDependency{OutboundEntityType::customer, *in.unconfirmedCustomerId});
    // These edges name an operation, not an entity: the create waits until that very operation has
    // succeeded. The log's id is known here since the log was built above.
    if (in.parentOperationId) create.dependencies.emplace_back(OperationSucceededDependency{*in.parentOperationId});
    if (out.eposLog) create.dependencies.emplace_back(OperationSucceededDependency{out.eposLog->operationId});
    out.create = create;
    return out;
}

// Builds an edit or a deletion of an order that already has an id. Nothing is looked up here; the
// caller supplies the history position, the revision and the dependencies.
OutboundOperation OutboundIntentFactory::orderMutation(const OrderMutationInput& in) const {
    OutboundOperation op = base(_clock.nowUtc());
    op.companyId = in.companyId;
    op.shopId = in.shopId;
    op.userId = in.userId;
    op.deviceId = in.deviceId;
    // Everything that is not an edit becomes a deletion, so a caller passing some other kind by
    // mistake would queue a deletion. The key is chosen from the resulting kind and stays in step
    // with it.
    op.kind = in.kind == Kind::orderEdit ? Kind::orderEdit : Kind::orderDelete;
    op.deduplicationKey = op.kind == Kind::orderEdit ? OutboundDeduplicationKeys::orderEdit(in.orderId)
                                                     : OutboundDeduplicationKeys::orderDelete(in.orderId);
    op.entityId = in.orderId;
    // An order without a known history is its own root.
    op.historyRootId = in.historyRootId.value_or(in.orderId);
    op.sequence = in.sequence;
    op.sourceRevision = in.sourceRevision;
    // Present only while the order's create is still open; the edit or deletion then cannot
    // overtake it.
    if (in.createOperationId) op.dependencies.emplace_back(OperationSucceededDependency{*in.createOperationId});
    for (const auto& d : in.entityDependencies) op.dependencies.push_back(d);
    return op;
}

OutboundIntentService::OutboundIntentService(MarvoSqliteDatabase& db, const SyncSessionContext& session,
                                             OutboundIntentFactory factory, std::function<QString()> userId)
    : _db(db), _session(session), _factory(std::move(factory)), _userId(std::move(userId)) {}

// The customer id serves as both the entity id and the source of the key, so a second create for
// the same customer falls on the same key.
OutboundOperation OutboundIntentFactory::customerCreate(const QString& companyId, const QString& customerId,
                                                        const QString& deviceId, const std::optional<QString>& shopId,
                                                        const QString& userId) const {
    OutboundOperation op = base(_clock.nowUtc());
    op.kind = Kind::customerCreate;
    op.deduplicationKey = OutboundDeduplicationKeys::customerCreate(customerId);
    op.companyId = companyId;
    op.shopId = shopId;
    op.userId = userId;
    op.deviceId = deviceId;
    op.entityId = customerId;
    return op;
}

// Stores a product made on this device together with its create operation, unless another product
// of the company already has the same barcode and SKU. The result holds either the stored product
// or the id of that owner, never both.
QCoro::Task<OfflineProductCreateResult> OutboundIntentService::createOfflineProduct(QString companyId, ProductSnapshot product,
                                                                                   QString shopId) {
    ProductTableData row = product.product();
    // The pair is normalized once, and the same values go into the stored row and into the
    // duplicate check, so what is compared is what is kept.
    const auto identity = OutboundProductIdentity::normalize(row.barcode, row.sku);
    OutboundOperation op = _factory.base(_factory.nowUtc());
    op.kind = Kind::productCreate;
    op.deduplicationKey = OutboundDeduplicationKeys::productCreate(row.id);
    op.companyId = companyId;
    op.shopId = shopId;
    // Calling an empty std::function throws, so without a user source the operation gets an empty
    // user id.
    op.userId = _userId ? _userId() : QString();
    op.deviceId = _session.deviceId();
    op.entityId = row.id;
    row.companyId = companyId;
    row.sku = identity.sku;
    row.barcode = identity.barcode;
    // These marks describe a card the server does not know yet. parkedCardUse and
    // resubmitOfflineProduct later refuse to touch a card without createdOffline.
    row.createdOffline = true;
    row.serverConfirmedAtMs.reset();
    row.outboundShopId = shopId;
    row.localRevision = 0;
    const ProductSnapshot stored = product.withProduct(row);
    const auto record = OutboundOperationRecordMapper::toRecord(op);
    QStringList tables = ProductDao::tables();
    tables << OutboundOperationDao::queueTables();
    auto writing = _db.write(TableNames(tables), [stored, record, identity, companyId](Sql& sql) -> std::optional<QString> {
        return sql.transaction([&]() -> std::optional<QString> {
            // The check runs in the same transaction as the insert, so no other write can take the
            // pair in between. Returning the owner here leaves both the product and the queue
            // unwritten.
            if (auto owner = ProductDao::pairOwner(sql, identity.barcode, companyId, stored.product().id, identity.sku)) return owner;
            ProductDao::put(sql, stored);
            OutboundOperationDao::appendAll(sql, {record});
            return std::nullopt;
        });
    });
    const auto owner = co_await writing;
    if (owner) {
        Log::i(tag + QStringLiteral("refused a duplicate SKU+barcode, existing product ") + *owner);
        co_return OfflineProductCreateResult{std::nullopt, owner};
    }
    co_return OfflineProductCreateResult{stored, std::nullopt};
}

namespace {

// What deleting a product card would meet: not parked (nothing may change), still needed by
// unsent work (with the number of unsent sales), or free to go.
OfflineProductDeletion parkedCardUse(Sql& sql, const QString& productId, std::optional<OutboundOperationRecord>& create) {
    using Outcome = OfflineProductDeletion::Outcome;
    // The answer comes from three things: the card itself, its create operation and the other
    // operations that mention the product.
    const auto found = ProductDao::hydrateIds(sql, {productId});
    if (found.empty()) return {Outcome::notParked, 0};
    const ProductTableData& row = found.front().product();
    // The create is handed back to the caller through the reference. It may be empty when the
    // outcome is notParked, and it is always set when the outcome is deleted.
    create = OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::productCreate(productId));
    // A card is parked only when it was made offline, is not marked deleted and its create was
    // refused for good. A create that is still pending or running may yet reach the server, so the
    // card must stay.
    if (row.deleted.value_or(false) || !row.createdOffline.value_or(false) || !create ||
        create->status != OutboundOperationStatus::failedPermanent)
        return {Outcome::notParked, 0};
    int orders = 0;
    bool needed = false;
    for (const auto& r : OutboundOperationDao::referencing(sql, productId)) {
        // The product's own create does not count as a user of the card, nor does finished work or
        // a record whose status could not be read.
        if (r.operationId == create->operationId || !r.status || isTerminal(*r.status)) continue;
        bool waits = false;
        // Being returned as a reference is not enough: only an operation that lists the product as
        // an entity dependency is waiting for it.
        for (const auto& d : r.dependencies) {
            const auto* entity = std::get_if<OutboundEntityDependencyRecord>(&d);
            waits = waits || (entity && entity->entityType == OutboundEntityType::product && entity->entityId == productId);
        }
        if (!waits) continue;
        // Any waiting operation blocks the deletion, but just the order creates are counted. Two
        // waiting sales and one import accept give stillNeeded with 2; the import accept alone
        // gives stillNeeded with 0.
        needed = true;
        if (r.kind == Kind::orderCreate) ++orders;
    }
    if (needed) return {Outcome::stillNeeded, orders};
    return {Outcome::deleted, 0};
}

}  // namespace

// Zero does not mean the card may be deleted: it is also the answer for a card that is not parked
// and for one needed only by work other than order creates. deleteOfflineProduct makes the real
// decision.
QCoro::Task<int> OutboundIntentService::getOfflineProductOrderCount(QString productId) {
    auto reading = _db.read([productId](Sql& sql) {
        std::optional<OutboundOperationRecord> create;
        return parkedCardUse(sql, productId, create).unsentOrders;
    });
    co_return co_await reading;
}

// Deletes a parked card and its refused create. The use of the card is checked again inside the
// write, since a count read earlier may be out of date by now.
QCoro::Task<OfflineProductDeletion> OutboundIntentService::deleteOfflineProduct(QString productId) {
    using Outcome = OfflineProductDeletion::Outcome;
    QStringList tables = ProductDao::tables();
    tables << OutboundOperationDao::queueTables();
    auto writing = _db.write(TableNames(tables), [productId](Sql& sql) -> OfflineProductDeletion {
        return sql.transaction([&]() -> OfflineProductDeletion {
            std::optional<OutboundOperationRecord> create;
            const OfflineProductDeletion use = parkedCardUse(sql, productId, create);
            // Past this line the create is known to exist, which is why it can be dereferenced
            // below.
            if (use.outcome != Outcome::deleted) return use;
            // Queue row and product row go in one transaction: a create left without its product
            // would have nothing to send, and a product left without its create would never be
            // sent.
            OutboundOperationDao::deleteByKeys(sql, {create->deduplicationKey});
            sql.exec(QStringLiteral("DELETE FROM products WHERE id = ?"), {productId});
            return {Outcome::deleted, 0};
        });
    });
    const OfflineProductDeletion result = co_await writing;
    switch (result.outcome) {
        case Outcome::deleted: Log::i(tag + QStringLiteral("deleted ") + productId); break;
        case Outcome::notParked:
            Log::i(tag + QStringLiteral("refused to delete ") + productId + QStringLiteral(", its create is not parked"));
            break;
        case Outcome::stillNeeded:
            Log::i(tag + QStringLiteral("refused to delete ") + productId + QStringLiteral(", ") +
                   QString::number(result.unsentOrders) + QStringLiteral(" unsent order(s) and other unsent work still use it"));
            break;
    }
    co_return result;
}

// Lets a refused offline product be corrected and tried again. The card, any import draft lines
// that use it and the create operation change together, or nothing changes.
QCoro::Task<OfflineProductResubmission> OutboundIntentService::resubmitOfflineProduct(
    std::function<ProductSnapshot(ProductSnapshot)> edit, QString productId) {
    using Outcome = OfflineProductResubmission::Outcome;
    const qint64 now = _factory.nowUtc().toMSecsSinceEpoch();
    QStringList tables = ProductDao::tables();
    // The import tables are named too because refreshing the draft lines belongs to this write.
    tables << OutboundOperationDao::queueTables() << QStringLiteral("product_imports") << QStringLiteral("product_import_items");
    auto writing = _db.write(TableNames(tables), [edit, productId, now](Sql& sql) -> OfflineProductResubmission {
        return sql.transaction([&]() -> OfflineProductResubmission {
            const auto found = ProductDao::hydrateIds(sql, {productId});
            if (found.empty()) return {Outcome::locked, std::nullopt};
            const ProductTableData& row = found.front().product();
            const auto create = OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::productCreate(productId));
            // The same test as in parkedCardUse: while the create is not parked, the card may be
            // on its way to the server and is locked against this edit.
            if (row.deleted.value_or(false) || !row.createdOffline.value_or(false) || !create ||
                create->status != OutboundOperationStatus::failedPermanent)
                return {Outcome::locked, std::nullopt};
            // The edit is applied to the row as stored now, inside the transaction, so it does not
            // start from an older copy. An exception thrown by it leaves the transaction before
            // anything has been written.
            const ProductSnapshot edited = edit(found.front());
            ProductTableData next = edited.product();
            const auto identity = OutboundProductIdentity::normalize(next.barcode, next.sku);
            // The product's own id is passed along, so the pair it already holds can be told apart
            // from one held by another product.
            if (auto owner = ProductDao::pairOwner(sql, identity.barcode, next.companyId.value_or(QString()), productId, identity.sku))
                return {Outcome::pairTaken, owner};
            // The id is put back after the edit, because the queue key and the entity dependencies
            // of waiting orders refer to it.
            next.id = productId;
            next.sku = identity.sku;
            next.barcode = identity.barcode;
            // The stored revision and the operation's source revision move together: an edited
            // card with revision 2 is stored as 3, and the create goes back in line with source
            // revision 3.
            next.localRevision += 1;
            ProductDao::put(sql, edited.withProduct(next));
            ProductImportDao::refreshDraftLines(sql, identity.barcode, productId, identity.sku);
            // settled clears the error, lease and retry time, but it also marks the record as
            // completed. The lines below undo that and restart the backoff from zero. Operation
            // id, key and attempt count remain those of the refused create.
            OutboundOperationRecord back = settled(*create, Status::pending, now);
            back.completedAtMs.reset();
            back.onlineFailureSinceMs.reset();
            back.backoffAttempt = 0;
            back.sourceRevision = next.localRevision;
            OutboundOperationDao::saveAll(sql, {back});
            return {Outcome::resubmitted, std::nullopt};
        });
    });
    const OfflineProductResubmission result = co_await writing;
    switch (result.outcome) {
        case Outcome::resubmitted: Log::i(tag + QStringLiteral("the edited product %1 is back in line").arg(productId)); break;
        case Outcome::pairTaken:
            Log::i(tag + QStringLiteral("refused an edit of %1, its pair belongs to %2").arg(productId, result.ownerId.value_or(QString())));
            break;
        case Outcome::locked: Log::i(tag + QStringLiteral("refused an edit of %1, its create is not parked").arg(productId)); break;
    }
    co_return result;
}

QCoro::Task<> OutboundIntentService::productImportAccepted(QString documentId) {
    auto writing = _db.write(TableNames(OutboundOperationDao::queueTables()),
                             [this, documentId](Sql& sql) { productImportAccepted(sql, documentId); });
    co_await writing;
}

// Queues the accept of an import document. The call fails when the document is not stored, since
// company, shop and revision are all taken from it.
void OutboundIntentService::productImportAccepted(Sql& sql, const QString& documentId) const {
    const QDateTime now = _factory.nowUtc();
    OutboundOperation op = _factory.base(now);
    op.kind = Kind::productImportAccept;
    op.deduplicationKey = OutboundDeduplicationKeys::productImportAccept(documentId);
    op.userId = _userId ? _userId() : QString();
    op.deviceId = _session.deviceId();
    op.entityId = documentId;
    sql.transaction([&] {
        const auto document = ProductImportDao::readDocument(sql, documentId);
        if (!document)
            throw std::logic_error(("OutboundIntentService: cannot queue the accept of " + documentId + ", the document is gone")
                                       .toStdString());
        OutboundOperation accept = op;
        accept.companyId = document->companyId;
        accept.shopId = document->shopId;
        accept.sourceRevision = document->localRevision;
        QStringList productIds;
        // A product that appears on several lines gives several ids here; unconfirmedOf reduces
        // them to one edge each, and confirmed products give none.
        Query q = sql.query(QStringLiteral("SELECT product_id FROM product_import_items WHERE import_id = ?"), {documentId});
        while (q.next()) productIds << sqlValueText(q.value(0));
        for (const auto& id : unconfirmedOf(sql, ConfirmableTable::products, productIds))
            accept.dependencies.emplace_back(EntityExistsDependency{OutboundEntityType::product, id});
        // A second acceptance of the same document leaves the first operation as it is.
        OutboundOperationDao::enqueue(sql, OutboundOperationRecordMapper::toRecord(accept));
    });
}

// Stores a customer made on this device with its create operation. A returned id means refusal and
// names the customer who already has one of the phone numbers; none means the customer was saved.
QCoro::Task<std::optional<QString>> OutboundIntentService::createOfflineCustomer(QString companyId, CustomerSnapshot customer) {
    const QString id = customer.id.value_or(QString());
    const auto shopId = customer.registeredShop ? customer.registeredShop->id : std::nullopt;
    const auto record = OutboundOperationRecordMapper::toRecord(
        _factory.customerCreate(companyId, id, _session.deviceId(), shopId, _userId ? _userId() : QString()));
    // The customer is stored as not yet confirmed, whatever the passed snapshot said.
    customer.serverConfirmedAtMs.reset();
    const QStringList patterns = CustomerPhoneIdentity::patternsOf(customer.phoneNumbers);
    QStringList tables = CustomerDao::tables();
    tables << OutboundOperationDao::queueTables();
    auto writing = _db.write(TableNames(tables), [customer, record, patterns, id](Sql& sql) -> std::optional<QString> {
        return sql.transaction([&]() -> std::optional<QString> {
            const auto mine = CustomerPhoneIdentity::normalizeAll(customer.phoneNumbers);
            // Without a usable phone number there is nothing to compare, so such a customer is
            // never refused as a duplicate.
            if (!mine.isEmpty()) {
                for (const auto& other : CustomerDao::searchByPhonePatterns(sql, patterns)) {
                    const QString otherId = other.id.value_or(QString());
                    // Skipped are rows without an id, the customer itself, which may already be
                    // stored, and deleted customers. A deletion time of 0 counts as not deleted.
                    if (otherId.isEmpty() || otherId == id || (other.deletedAt && *other.deletedAt != 0)) continue;
                    // The pattern search just narrows the candidates; the match is decided on
                    // normalized numbers, and one shared number is enough.
                    if (CustomerPhoneIdentity::normalizeAll(other.phoneNumbers).intersects(mine)) return otherId;
                }
            }
            CustomerDao::putAll(sql, {customer});
            OutboundOperationDao::appendAll(sql, {record});
            return std::nullopt;
        });
    });
    const auto existing = co_await writing;
    if (existing) Log::i(tag + QStringLiteral("refused a duplicate phone number, existing customer ") + *existing);
    co_return existing;
}

QStringList OutboundIntentService::orderWriteTables() {
    QStringList tables = OrderDao::allTables();
    tables << OutboundOperationDao::queueTables();
    return tables;
}

// Walks up the parents to the first order of the history and counts the steps. For C with parent
// B, whose parent is A, the count starts at 1 on B, becomes 2 on A and stops there, giving root A
// and sequence 2. An order without a parent is its own root with sequence 0.
OutboundIntentService::History OutboundIntentService::rootOf(Sql& sql, const QString& orderId,
                                                             const std::optional<QString>& parentId) {
    if (!parentId || parentId->isEmpty()) return {orderId, 0};
    int counter = 1;
    QString current = *parentId;
    while (counter < historyLimit) {
        const auto order = orderIn(sql, current);
        // The walk also ends at a parent that is not stored here, which then serves as the root,
        // and at an order that names itself as its parent.
        if (!order || !order->parentId || order->parentId->isEmpty() || *order->parentId == current) break;
        ++counter;
        current = *order->parentId;
    }
    // Reaching the limit covers both a very long chain and a loop such as A to B to A, which would
    // otherwise never end. No ancestor can be relied on then, so the order starts its own history.
    if (counter < historyLimit) return {current, counter};
    Log::e(tag + QStringLiteral("history chain of %1 is longer than %2 — treating it as a root").arg(orderId).arg(historyLimit));
    return {orderId, 0};
}

// Stores a finished order and queues its create, with a fiscal log upload when it has a QR code.
// The caller gets the operation that really stands in the queue, which may be an older one.
OutboundOperation OutboundIntentService::completeOrder(Sql& sql, const QString& companyId,
                                                       const OrderSnapshot& order) const {
    return sql.transaction([&] {
        const QString orderId = order.id.value_or(QString());
        const bool hasQr = order.eposInfo && order.eposInfo->qrCodeUrl && !order.eposInfo->qrCodeUrl->isEmpty();

        OutboundIntentFactory::OrderCreateInput in;
        in.companyId = companyId;
        in.deviceId = _session.deviceId();
        in.hasFiscalQr = hasQr;
        in.orderId = orderId;
        in.historyRootId = orderId;
        if (order.parentId && !order.parentId->isEmpty()) {
            const auto parentCreate =
                domainOf(OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderCreate(*order.parentId)));
            // The create waits for the parent's create only while that one is open. A finished
            // parent create, whatever its result, gives no edge, but the history root and sequence
            // are still derived from the parent.
            if (parentCreate && !isTerminal(parentCreate->status)) in.parentOperationId = parentCreate->operationId;
            const History h = rootOf(sql, orderId, order.parentId);
            in.historyRootId = h.rootId;
            in.sequence = h.sequence;
        }
        in.unconfirmedProductIds = unconfirmedOf(sql, ConfirmableTable::products, productIdsOf(order));
        in.unconfirmedCustomerId = unconfirmedCustomerOf(sql, order);
        if (order.orderDetail) {
            in.shopId = order.orderDetail->shopId;
            in.userId = order.orderDetail->userId;
        }
        // The same QR test decides both things: an order with a QR gets a log upload and no skip
        // flag, and an order without one gets the flag and no log.
        in.skipOfd = !hasQr;
        in.sourceRevision = order.localRevision;
        const OutboundOrderIntents intents = _factory.orderCreate(in);

        OrderSnapshot stored = order;
        stored.createdOffline = true;
        OrderDao::putAll(sql, {stored});
        // Read before the append; afterwards the lookup could just as well find the create that
        // was added here.
        const auto existing = domainOf(OutboundOperationDao::getByDeduplicationKey(sql, intents.create.deduplicationKey));
        std::vector<OutboundOperationRecord> records;
        for (const auto& op : intents.all()) records.push_back(OutboundOperationRecordMapper::toRecord(op));
        OutboundOperationDao::appendAll(sql, records);
        // A create already queued under the key stays as it is; that one is what the caller gets.
        return existing ? *existing : intents.create;
    });
}

// This is not a coroutine: it returns the task of the write, and its parameters end with the call.
// The callback therefore holds copies, and the service must stay alive until the task is done. The
// same goes for the other task overloads for orders below.
QCoro::Task<OutboundOperation> OutboundIntentService::completeOrder(QString companyId, OrderSnapshot order) {
    return _db.write(TableNames(orderWriteTables()),
                     [this, companyId, order](Sql& sql) { return completeOrder(sql, companyId, order); });
}

// Puts an edit or deletion under its key, where at most one row is kept. What happens to a row
// already there depends on whether it is being sent.
void OutboundIntentService::replacePendingMutation(Sql& sql, const OutboundOperationRecord& record) const {
    const auto stored = OutboundOperationDao::getByDeduplicationKey(sql, record.deduplicationKey);
    if (stored && stored->status == Status::running) {
        Log::w(QStringLiteral("OutboundIntentLocalDataSource: %1 is in flight — the change is recorded against the lease "
                              "and the operation goes back in line when the answer lands")
                   .arg(record.deduplicationKey));
        // Status, lease and operation id stay with the sender; just the revision, the dependencies
        // and the update time change. Replacing the whole row would take the lease away in the
        // middle of a request.
        OutboundOperationRecord copy = *stored;
        copy.sourceRevision = record.sourceRevision;
        copy.dependencies = record.dependencies;
        // The update time has to grow even within one millisecond or after the clock went back.
        // With 1000 stored, a new time of 1005 is taken as it is, while 1000 or 990 becomes 1001.
        copy.updatedAtMs = record.updatedAtMs > stored->updatedAtMs ? record.updatedAtMs : stored->updatedAtMs + 1;
        OutboundOperationDao::saveAll(sql, {copy});
        return;
    }
    OutboundOperationRecord next = record;
    if (stored) {
        // The row keeps its identity, age and attempt count, so operations that depend on its id
        // still find it. All else comes from the new record, so a row that was finished, blocked
        // or backing off becomes pending again.
        next.operationId = stored->operationId;
        next.createdAtMs = stored->createdAtMs;
        next.attemptCount = stored->attemptCount;
    }
    OutboundOperationDao::saveAll(sql, {next});
}

// Builds an edit or deletion from the order as it is stored now and files it under its key. When
// the order is not stored, the operation still gets queued, with the order as its own root,
// sequence 0, revision 0 and no shop or user.
void OutboundIntentService::enqueueMutation(Sql& sql, const QString& companyId, Kind kind, const QString& orderId) const {
    const auto order = orderIn(sql, orderId);
    const auto create = domainOf(OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderCreate(orderId)));
    OutboundIntentFactory::OrderMutationInput in;
    in.companyId = companyId;
    in.deviceId = _session.deviceId();
    in.kind = kind;
    in.orderId = orderId;
    // An order whose create is still open is not yet known to be on the server, so the change must
    // come after it.
    if (create && !isTerminal(create->status)) in.createOperationId = create->operationId;
    const History h = order ? rootOf(sql, orderId, order->parentId) : History{orderId, 0};
    in.historyRootId = h.rootId;
    in.sequence = h.sequence;
    // An edit carries the order's products and customer and must wait for those the server lacks;
    // a deletion needs none of them.
    if (kind == Kind::orderEdit && order) in.entityDependencies = entityEdgesOf(sql, *order);
    if (order && order->orderDetail) {
        in.shopId = order->orderDetail->shopId;
        in.userId = order->orderDetail->userId;
    }
    in.sourceRevision = order ? order->localRevision : 0;
    replacePendingMutation(sql, OutboundOperationRecordMapper::toRecord(_factory.orderMutation(in)));
}

void OutboundIntentService::enqueueOrderEdit(Sql& sql, const QString& companyId, const QString& orderId) const {
    sql.transaction([&] { enqueueMutation(sql, companyId, Kind::orderEdit, orderId); });
}

QCoro::Task<> OutboundIntentService::enqueueOrderEdit(QString companyId, QString orderId) {
    return _db.write(TableNames(orderWriteTables()),
                     [this, companyId, orderId](Sql& sql) { enqueueOrderEdit(sql, companyId, orderId); });
}

// Three cases, by the state of the create: one never tried is dropped with everything that waits,
// one refused for good is cancelled, and in all others a deletion is queued for the server.
void OutboundIntentService::enqueueOrderDelete(Sql& sql, const QString& companyId, const QString& orderId) const {
    sql.transaction([&] {
        const QString createKey = OutboundDeduplicationKeys::orderCreate(orderId);
        const QString logKey = OutboundDeduplicationKeys::eposLogUpload(orderId);
        const auto create = OutboundOperationDao::getByDeduplicationKey(sql, createKey);
        const auto log = OutboundOperationDao::getByDeduplicationKey(sql, logKey);
        // Keys of the order's edit and deletion that wait in the queue. One that is being sent is
        // left out, so its sender still finds its row.
        auto waitingMutations = [&] {
            QStringList keys;
            for (const auto& key : {OutboundDeduplicationKeys::orderEdit(orderId), OutboundDeduplicationKeys::orderDelete(orderId)}) {
                const auto r = OutboundOperationDao::getByDeduplicationKey(sql, key);
                if (r && r->status && isWaiting(*r->status)) keys << key;
            }
            return keys;
        };
        // A log that has arrived or is being sent stays as it is; one in another state has no
        // purpose without the order.
        const bool logMayGo = log && log->status != Status::succeeded && log->status != Status::running;
        // Never attempted: the server never saw the order, nothing to delete there.
        if (create && (create->status == Status::pending || create->status == Status::blocked) && create->attemptCount == 0) {
            // The rows are removed, not cancelled. An attempt count of 0 is what allows this:
            // after even one attempt the server may have the order although no answer came back,
            // and then the deletion has to be sent.
            QStringList keys = waitingMutations();
            keys << createKey;
            if (logMayGo) keys << logKey;
            OutboundOperationDao::deleteByKeys(sql, keys);
            Log::i(tag + QStringLiteral("dropped the unsent create of %1 together with its delete").arg(orderId));
            return;
        }
        // Refused for good: there is no server copy to delete.
        if (create && create->status == Status::failedPermanent) {
            const qint64 now = _factory.nowUtc().toMSecsSinceEpoch();
            // The create is not passed through settled, so the reason for its refusal remains
            // readable on the cancelled record.
            OutboundOperationRecord cancelled = *create;
            cancelled.status = Status::cancelled;
            cancelled.updatedAtMs = now;
            cancelled.completedAtMs = now;
            cancelled.nextAttemptAtMs.reset();
            cancelled.leaseOwner.reset();
            cancelled.leaseUntilMs.reset();
            std::vector<OutboundOperationRecord> writes{cancelled};
            if (logMayGo) writes.push_back(settled(*log, Status::cancelled, now));
            // waitingMutations has just found each of these keys in this same transaction, so the
            // second lookup can be dereferenced.
            for (const auto& key : waitingMutations())
                writes.push_back(settled(*OutboundOperationDao::getByDeduplicationKey(sql, key), Status::cancelled, now));
            OutboundOperationDao::saveAll(sql, writes);
            Log::i(tag + QStringLiteral("abandoned the refused create of %1 — there is no server copy to delete").arg(orderId));
            return;
        }
        // If the create is still open, enqueueMutation makes the deletion wait for it. A create
        // tried once and pending again is such a case.
        enqueueMutation(sql, companyId, Kind::orderDelete, orderId);
        // A waiting edit sends the order as it is now; it must not be refused for the revision
        // that the deletion itself raised.
        const auto edit = OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderEdit(orderId));
        if (!edit || !edit->status || !isWaiting(*edit->status)) return;
        const auto order = orderIn(sql, orderId);
        // For example, an edit queued at revision 4 while the deletion raised the order to 5 is
        // moved to 5. Equal revisions need no write.
        if (!order || order->localRevision == edit->sourceRevision) return;
        OutboundOperationRecord moved = *edit;
        moved.sourceRevision = order->localRevision;
        OutboundOperationDao::saveAll(sql, {moved});
    });
}

QCoro::Task<> OutboundIntentService::enqueueOrderDelete(QString companyId, QString orderId) {
    return _db.write(TableNames(orderWriteTables()),
                     [this, companyId, orderId](Sql& sql) { enqueueOrderDelete(sql, companyId, orderId); });
}

QCoro::Task<> OutboundIntentService::writeOrder(std::function<void(Sql&)> write) {
    return _db.write(TableNames(orderWriteTables()), std::move(write));
}

// Closes the order's open operations once the server's state is accepted: a create counts as
// succeeded, since the order exists there, while edits and deletions are cancelled. It opens no
// transaction itself and may throw halfway, so callers wrap it in one.
void OutboundIntentService::resolveOrderMutations(Sql& sql, const QString& orderId, bool deletesOnly) const {
    const qint64 now = _factory.nowUtc().toMSecsSinceEpoch();
    for (const auto& record : OutboundOperationDao::getByEntityId(sql, orderId)) {
        const auto op = domainOf(record);
        // Finished operations keep their result, and records that cannot be read are passed over.
        if (!op || !isOpen(op->status)) continue;
        // A fiscal log upload has the same entity id but is no change to the order, so it goes on
        // waiting for its own delivery.
        if (op->kind != Kind::orderCreate && op->kind != Kind::orderEdit && op->kind != Kind::orderDelete) continue;
        if (deletesOnly && op->kind != Kind::orderDelete) continue;
        // Thrown inside the transaction: whatever this call settled before is rolled back.
        if (op->mayBeInFlight()) throw std::logic_error("An order request is still awaiting a server verdict");
        OutboundOperationDao::commitResult(
            sql, settled(record, op->kind == Kind::orderCreate ? Status::succeeded : Status::cancelled, now));
    }
}

void OutboundIntentService::acceptServerOrder(Sql& sql, const QString& orderId) const {
    sql.transaction([&] { resolveOrderMutations(sql, orderId, false); });
}

QCoro::Task<> OutboundIntentService::acceptServerOrder(QString orderId) {
    return writeOrder([this, orderId](Sql& sql) { acceptServerOrder(sql, orderId); });
}

// Files an open edit again when the order has moved past the revision it was queued for. It adds
// no edit where none is open. A running edit is included, and replacePendingMutation then records
// the change without touching its lease.
void OutboundIntentService::refileStaleEdit(Sql& sql, const QString& orderId) const {
    const auto edit = OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderEdit(orderId));
    if (!edit || !edit->status || !isOpen(*edit->status)) return;
    const auto order = orderIn(sql, orderId);
    if (!order || order->localRevision == edit->sourceRevision) return;
    enqueueMutation(sql, edit->companyId, Kind::orderEdit, orderId);
}

// Withdraws a deletion and keeps the edit that was queued next to it. If the deletion may already
// be on its way the call throws, and neither step takes effect.
void OutboundIntentService::cancelOrderDeletion(Sql& sql, const QString& orderId) const {
    sql.transaction([&] {
        resolveOrderMutations(sql, orderId, true);
        // This comes after the deletion is closed, as marking and unmarking the order can have
        // raised its revision while the edit waited.
        refileStaleEdit(sql, orderId);
    });
}

QCoro::Task<> OutboundIntentService::cancelOrderDeletion(QString orderId) {
    return writeOrder([this, orderId](Sql& sql) { cancelOrderDeletion(sql, orderId); });
}

// Brings an open create up to date with the stored order. It does nothing for an empty id, a
// missing order, or a create that is absent, finished or running.
void OutboundIntentService::refreshOrderDependencies(Sql& sql, const QString& orderId) const {
    if (orderId.isEmpty()) return;
    sql.transaction([&] {
        const auto record = OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderCreate(orderId));
        if (!record || record->status == Status::running) return;
        const auto create = domainOf(record);
        if (!create || !isOpen(create->status)) return;
        const auto order = orderIn(sql, orderId);
        if (!order) return;
        // Entity dependencies follow the order as it is now; operation dependencies (its fiscal
        // log, its parent's create) stay as they were.
        std::vector<OutboundDependency> next = entityEdgesOf(sql, *order);
        // Keeping these edges matters: built from the entities alone, the list would lose them and
        // the create could go out before its fiscal log or its parent.
        for (const auto& d : create->dependencies)
            if (std::holds_alternative<OperationSucceededDependency>(d)) next.push_back(d);
        QStringList oldKeys;
        QStringList newKeys;
        for (const auto& d : create->dependencies) oldKeys << dependencyKey(d);
        for (const auto& d : next) newKeys << dependencyKey(d);
        const QSet<QString> oldSet(oldKeys.begin(), oldKeys.end());
        const QSet<QString> newSet(newKeys.begin(), newKeys.end());
        // Compared as sets, so the same edges in another order cause no write. Equal edges are not
        // enough, though: a changed price raises the revision without changing any edge.
        if (oldSet == newSet && create->sourceRevision == order->localRevision) return;
        Log::i(tag + QStringLiteral("re-derived the edges of %1 — %2 -> %3")
                         .arg(orderId, oldKeys.join(QStringLiteral(", ")), newKeys.join(QStringLiteral(", "))));
        // Just dependencies and revision change; status, retry time and error stay, and
        // orderChanged resets those itself when it wants the create sent again.
        OutboundOperationChanges c;
        c.dependencies = next;
        c.sourceRevision = order->localRevision;
        OutboundOperationDao::saveAll(sql, {OutboundOperationRecordMapper::toRecord(create->copyWith(c))});
    });
}

QCoro::Task<> OutboundIntentService::refreshOrderDependencies(QString orderId) {
    return writeOrder([this, orderId](Sql& sql) { refreshOrderDependencies(sql, orderId); });
}

// Carries a changed order to the server in one of two ways: as an edit when the create is absent,
// finished or possibly in flight, or by renewing the create that has not been taken yet.
void OutboundIntentService::orderChanged(Sql& sql, const QString& orderId) const {
    sql.transaction([&] {
        const auto create = domainOf(OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderCreate(orderId)));
        // The server has, or may have, the order: the change travels as an edit.
        if (!create || !isOpen(create->status) || create->mayBeInFlight()) {
            orderEdited(sql, orderId);
            return;
        }
        // The server never took the order: the create sends it as it is now.
        refreshOrderDependencies(sql, orderId);
        // Read again because the refresh above may have saved new edges and a new revision; a copy
        // of the earlier create would write the old ones back.
        if (const auto current = domainOf(OutboundOperationDao::getByOperationId(sql, create->operationId))) {
            OutboundOperationChanges c;
            // The change may have removed the cause of an earlier failure, so the create becomes
            // due at once, with no backoff, lease or error. The attempt count is not reset, so
            // enqueueOrderDelete can still tell a create that was tried from one that never was.
            c.status = Status::pending;
            c.backoffAttempt = 0;
            c.updatedAtUtc = _factory.nowUtc();
            c.clearNextAttempt = true;
            c.clearLease = true;
            c.clearCorrelationId = true;
            c.clearError = true;
            c.clearOnlineFailureSince = true;
            OutboundOperationDao::saveAll(sql, {OutboundOperationRecordMapper::toRecord(current->copyWith(c))});
        }
        const auto edit = OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderEdit(orderId));
        // A waiting edit is rebuilt to match the new revision and edges. None is added, because
        // the create itself already sends the order as it stands.
        if (edit && edit->status && isWaiting(*edit->status)) enqueueMutation(sql, edit->companyId, Kind::orderEdit, orderId);
    });
}

QCoro::Task<> OutboundIntentService::orderChanged(QString orderId) {
    return writeOrder([this, orderId](Sql& sql) { orderChanged(sql, orderId); });
}

// Takes the company from the current session, unlike refileStaleEdit, which keeps the company
// stored with the queued edit.
void OutboundIntentService::orderEdited(Sql& sql, const QString& orderId) const {
    enqueueOrderEdit(sql, _session.companyId(), orderId);
}

QCoro::Task<> OutboundIntentService::orderEdited(QString orderId) {
    return writeOrder([this, orderId](Sql& sql) { orderEdited(sql, orderId); });
}

// Also uses the session's company, which matters only when a deletion is really queued: dropping
// or cancelling an unsent create does not need it.
void OutboundIntentService::orderDeleted(Sql& sql, const QString& orderId) const {
    enqueueOrderDelete(sql, _session.companyId(), orderId);
}

QCoro::Task<> OutboundIntentService::orderDeleted(QString orderId) {
    return writeOrder([this, orderId](Sql& sql) { orderDeleted(sql, orderId); });
}

}  // namespace marvo
