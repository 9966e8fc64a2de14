#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/database_sqlite/daos/order_rows.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The rows of one order exactly as a rewrite left them in the store, with the state of the
// connection right after that write: its count of changed rows and the file's data version. While
// both are unchanged nothing has been written since, on this connection or any other, so the store
// still holds these rows and the next edit of the order need not read it again.
//
// Valid only once the transaction that wrote it has committed: a rolled-back write leaves the
// count where it was. Callers keep an image after their write's success and drop it on failure.
struct StoredOrderImage {
    QString orderId;
    OrderRows rows;
    const void* connection = nullptr;
    qint64 changes = 0;
    qint64 dataVersion = 0;

    // True when `sql` is the connection the image was taken on and nothing has been written since.
    [[nodiscard]] bool stillStored(Sql& sql) const;
    // The same state read now from `sql` (connection, change count, data version), without rows.
    [[nodiscard]] static StoredOrderImage stateOf(Sql& sql);
};

// The last stored image of the orders edited most recently on one database, kept between edits
// on the event loop's thread (`db.dao<KnownStoredOrders>()`). An edit of an open order (a scan, a
// quantity, a discount) hands the image to its write, which uses it in place of reading the order
// when the connection has not changed since; otherwise the write reads the order as always.
class KnownStoredOrders {
public:
    // Images kept at most (the till edits one open order at a time; parked and returned orders
    // take a few more).
    static constexpr std::size_t capacity = 4;

    explicit KnownStoredOrders(MarvoSqliteDatabase& db);

    [[nodiscard]] std::shared_ptr<const StoredOrderImage> find(const QString& orderId) const;
    // Keeps `image` for its order (a null image forgets `orderId`).
    void keep(const QString& orderId, std::shared_ptr<const StoredOrderImage> image);
    void forget(const QString& orderId);

    // OrderDao::rewrite with the order's last known image: when `known` is the image of `id` and
    // still stored, its rows stand in for reading the order; the change, the rows written and the
    // state left behind are the same as OrderDao::rewrite's. `written` receives the image of what
    // this write stored, or null when there is none to keep (the order was rewritten whole, or a
    // value would not read back as it was written, such as NaN, which SQLite stores as NULL).
    static std::optional<OrderSnapshot> rewrite(Sql& sql, const QString& id,
                                                const std::function<void(OrderSnapshot&)>& change,
                                                const std::shared_ptr<const StoredOrderImage>& known,
                                                std::shared_ptr<const StoredOrderImage>* written);

private:
    std::vector<std::shared_ptr<const StoredOrderImage>> _images;  // most recent last
};

}  // namespace marvo
