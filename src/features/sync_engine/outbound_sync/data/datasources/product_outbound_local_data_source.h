#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/outbound_operation_record.h"
#include "core/database_sqlite/models/product_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The local writes of a product conflict's resolution. Each public write is one transaction: the
// product, the goods-receipt lines, the orders and the queued operations change together or not
// at all.
class ProductOutboundLocalDataSource {
public:
    explicit ProductOutboundLocalDataSource(MarvoSqliteDatabase& db) : _db(db) {}

    // The product, none when it is not stored or cannot be read (logged).
    QCoro::Task<std::optional<ProductSnapshot>> get(QString productId);

    // Open operations of the company that wait for the product (never the product's own creation).
    QCoro::Task<std::vector<OutboundOperationRecord>> dependents(QString companyId, QString productId);

    struct EditResult {
        std::optional<QString> duplicateProductId;  // another product already holds the new pair
        qint64 revision = 0;                        // the product's new revision, or the old source revision
    };
    // The user's correction of a parked product: name, SKU and barcode (trimmed), revision raised,
    // draft goods-receipt lines refreshed and the operation's source revision moved along; nothing
    // when the product is gone or the new pair belongs to another product.
    QCoro::Task<EditResult> applyUserEdit(QString productId, OutboundOperationRecord operation, std::optional<QString> name,
                                          std::optional<QString> sku, std::optional<QString> barcode);

    // The server's product replaces the local one: stored under the server id, the local row
    // deleted, goods-receipt lines, unsent orders, parked baskets and queued operations re-pointed,
    // and the resolved operation saved.
    QCoro::Task<> acceptServerProduct(QString localId, QString serverId, OutboundOperationRecord resolved,
                                      std::optional<QString> name, std::optional<QString> sku, std::optional<QString> barcode);

    // Deletes the product row and cancels the given operations (an order creation's fiscal log
    // upload with it).
    QCoro::Task<> deleteLocalProduct(QString productId, QStringList operationIds, qint64 nowMs);

    [[nodiscard]] static QStringList writeTables();
    static std::vector<OutboundOperationRecord> dependents(Sql& sql, const QString& companyId, const QString& productId);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
