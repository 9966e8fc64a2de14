#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

class Clock;
struct OutboundOperationRecord;
class MarvoSqliteDatabase;
class Sql;
class SyncSessionContext;

// The pair of operations of a completed sale: the fiscal log upload (when the sale has a fiscal
// QR code) and the order create, which waits for it.
struct OutboundOrderIntents {
    OutboundOperation create;
    std::optional<OutboundOperation> eposLog;
    [[nodiscard]] std::vector<OutboundOperation> all() const;
};

// Builds operation values: new ids, one clock reading per build, pending, no attempts.
class OutboundIntentFactory {
public:
    using IdGenerator = std::function<QString()>;
    OutboundIntentFactory(Clock& clock, IdGenerator ids);

    struct OrderCreateInput {
        QString companyId;
        QString deviceId;
        bool hasFiscalQr = false;
        QString historyRootId;
        std::optional<QString> unconfirmedCustomerId;
        QStringList unconfirmedProductIds;
        QString orderId;
        qint64 sequence = 0;
        std::optional<QString> shopId;
        std::optional<QString> userId;
        bool skipOfd = true;
        qint64 sourceRevision = 0;
        std::optional<QString> parentOperationId;
    };
    [[nodiscard]] OutboundOrderIntents orderCreate(const OrderCreateInput& in) const;

    struct OrderMutationInput {
        QString companyId;
        QString deviceId;
        OutboundOperationKind kind = OutboundOperationKind::orderEdit;
        QString orderId;
        std::optional<QString> shopId;
        std::optional<QString> userId;
        qint64 sourceRevision = 0;
        std::optional<QString> createOperationId;
        std::vector<OutboundDependency> entityDependencies;
        std::optional<QString> historyRootId;
        qint64 sequence = 0;
    };
    [[nodiscard]] OutboundOperation orderMutation(const OrderMutationInput& in) const;
    [[nodiscard]] OutboundOperation customerCreate(const QString& companyId, const QString& customerId, const QString& deviceId,
                                                   const std::optional<QString>& shopId, const QString& userId) const;

    [[nodiscard]] QDateTime nowUtc() const;
    [[nodiscard]] QString newId() const { return _ids(); }
    // The fields every built operation shares.
    [[nodiscard]] OutboundOperation base(const QDateTime& now) const;

private:
    Clock& _clock;
    IdGenerator _ids;
};

// A product card made without the server: stored, or refused because another product of the
// company already carries its SKU and barcode.
struct OfflineProductCreateResult {
    std::optional<ProductSnapshot> product;
    std::optional<QString> existingProductId;
};

// What became of a request to delete a product card made offline.
struct OfflineProductDeletion {
    enum class Outcome {
        deleted,       // the card and its refused creation are gone
        notParked,     // no card made offline whose creation the server refused: nothing changed
        stillNeeded    // unsent sales or goods receipts still use the card: nothing changed
    };
    Outcome outcome = Outcome::notParked;
    int unsentOrders = 0;  // the unsent sales that use the card (for stillNeeded)
    bool operator==(const OfflineProductDeletion&) const = default;
};

// What became of the user's edit of a product card whose creation the server refused.
struct OfflineProductResubmission {
    enum class Outcome {
        resubmitted,  // the edit is stored and the creation is back in line
        pairTaken,    // another product already holds the edited SKU and barcode: nothing written
        locked        // not a parked card: nothing written
    };
    Outcome outcome = Outcome::locked;
    std::optional<QString> ownerId;  // for pairTaken
    bool operator==(const OfflineProductResubmission&) const = default;
};

// The one entry through which a local change becomes durable queued operations. Every write runs
// in one transaction together with the local row it belongs to: the static Sql& forms join the
// caller's transaction, the asynchronous forms open their own.
class OutboundIntentService {
public:
    // `userId` reads the signed-in user's id (the settings' "userId", empty when none).
    OutboundIntentService(MarvoSqliteDatabase& db, const SyncSessionContext& session, OutboundIntentFactory factory,
                          std::function<QString()> userId = {});

    // Stores a customer made at the till (not yet known to the server) with its queued creation,
    // unless a stored customer already has one of its phone numbers: then nothing is written and
    // that customer's id comes back.
    QCoro::Task<std::optional<QString>> createOfflineCustomer(QString companyId, CustomerSnapshot customer);
    // Stores a product card made without the server (trimmed SKU and barcode, created offline,
    // unconfirmed, addressed to `shopId`) with its queued creation, unless the pair is taken.
    QCoro::Task<OfflineProductCreateResult> createOfflineProduct(QString companyId, ProductSnapshot product, QString shopId);
    // Deletes a parked product card (made offline, its creation refused by the server) with its
    // creation, in one transaction. An unsent sale is never deleted or cancelled because of its
    // product: while one (or a goods receipt) still needs the card, nothing changes and the
    // conflict stays for the user to settle (accept the server's product, or correct the card).
    QCoro::Task<OfflineProductDeletion> deleteOfflineProduct(QString productId);
    // The unsent sales that use a parked card (and keep it from being deleted); 0 when the card is
    // not parked. Shown before the user is asked to delete it.
    QCoro::Task<int> getOfflineProductOrderCount(QString productId);
    // Stores the user's edit of a parked product card (SKU and barcode trimmed, revision raised,
    // draft goods-receipt lines refreshed) and puts its creation back in line, in one transaction.
    QCoro::Task<OfflineProductResubmission> resubmitOfflineProduct(std::function<ProductSnapshot(ProductSnapshot)> edit,
                                                                   QString productId);
    // Queues the delivery of an accepted goods receipt; it waits for the creation of every line
    // product the server does not know yet. Throws std::logic_error when the document is gone.
    QCoro::Task<> productImportAccepted(QString documentId);
    // The same inside the caller's transaction (the acceptance that received the goods).
    void productImportAccepted(Sql& sql, const QString& documentId) const;

    // Writes the completed order (marked created offline) and its operations. When an order create
    // is already queued under the order's key, that stored operation stays and is returned.
    QCoro::Task<OutboundOperation> completeOrder(QString companyId, OrderSnapshot order);
    OutboundOperation completeOrder(Sql& sql, const QString& companyId, const OrderSnapshot& order) const;

    // Queues the edit or the deletion of a stored order (an unsent create is dropped with its
    // deletion instead; a refused one is abandoned).
    QCoro::Task<> enqueueOrderEdit(QString companyId, QString orderId);
    void enqueueOrderEdit(Sql& sql, const QString& companyId, const QString& orderId) const;
    QCoro::Task<> enqueueOrderDelete(QString companyId, QString orderId);
    void enqueueOrderDelete(Sql& sql, const QString& companyId, const QString& orderId) const;

    // The server's copy of the order wins: every open order operation of it is settled. Throws
    // std::logic_error while one of them may still be in flight.
    QCoro::Task<> acceptServerOrder(QString orderId);
    void acceptServerOrder(Sql& sql, const QString& orderId) const;

    // A stored order was changed locally (lines, customer, skip fields). While its create was never
    // sent, or was refused for a definite reason, the change rides on the create (which sends the
    // order as stored): its dependencies are re-derived and it goes back in line. Otherwise (no
    // open create, or one that may have reached the server) an edit is queued. Session's company.
    QCoro::Task<> orderChanged(QString orderId);
    void orderChanged(Sql& sql, const QString& orderId) const;
    // The edit or the deletion of a stored order, for the session's company.
    QCoro::Task<> orderEdited(QString orderId);
    void orderEdited(Sql& sql, const QString& orderId) const;
    QCoro::Task<> orderDeleted(QString orderId);
    void orderDeleted(Sql& sql, const QString& orderId) const;
    // The user took a deletion back: the open deletes of the order are cancelled (creates and edits
    // stay) and an edit behind the order's revision is filed again. Throws std::logic_error while a
    // delete may still be in flight; then nothing changes.
    QCoro::Task<> cancelOrderDeletion(QString orderId);
    void cancelOrderDeletion(Sql& sql, const QString& orderId) const;
    // Re-derives what an unsent create waits for (unconfirmed products and customer) from the order
    // as stored now, and moves its source revision to the order's.
    QCoro::Task<> refreshOrderDependencies(QString orderId);
    void refreshOrderDependencies(Sql& sql, const QString& orderId) const;

    // Root and position of an order in its parent chain (a return names its sale).
    struct History {
        QString rootId;
        qint64 sequence = 0;
    };
    static History rootOf(Sql& sql, const QString& orderId, const std::optional<QString>& parentId);
    static constexpr int historyLimit = 64;

    [[nodiscard]] const OutboundIntentFactory& factory() const { return _factory; }
    [[nodiscard]] static QStringList orderWriteTables();

private:
    void enqueueMutation(Sql& sql, const QString& companyId, OutboundOperationKind kind, const QString& orderId) const;
    void replacePendingMutation(Sql& sql, const OutboundOperationRecord& record) const;
    void resolveOrderMutations(Sql& sql, const QString& orderId, bool deletesOnly) const;
    void refileStaleEdit(Sql& sql, const QString& orderId) const;
    [[nodiscard]] QCoro::Task<> writeOrder(std::function<void(Sql&)> write);

    MarvoSqliteDatabase& _db;
    const SyncSessionContext& _session;
    OutboundIntentFactory _factory;
    std::function<QString()> _userId;
};

}  // namespace marvo
