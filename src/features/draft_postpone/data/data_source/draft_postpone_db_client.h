#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/daos/order_rows.h"

namespace marvo {

class Clock;
class CustomerDao;
struct CustomerSnapshot;
class LocalStorage;
class OrderDao;
class ProductDao;
class ProductSnapshot;

namespace draft_postpone {

// Narrowing of both lists: the order number (also as typed on the Cyrillic layout) and the
// creation day, both ends included.
struct ListFilter {
    QString search;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
};

// The order store as the drafts screens read and change it.
class DraftPostponeDbClient {
public:
    DraftPostponeDbClient(OrderDao& orders, ProductDao& products, CustomerDao& customers, LocalStorage& storage,
                          const Clock* clock = nullptr);

    // Re-reads the orders `shownIds` names after each change of the order tables. Changes that
    // arrive during a read give exactly one more read after it; reads never overlap. Nothing is
    // read on subscription. A failed read reaches the stream as an error.
    Stream<std::vector<OrderSnapshot>> watchOrders(std::function<QStringList()> shownIds);
    QCoro::Task<std::pair<qint64, std::vector<OrderSnapshot>>> getOrders(int page, int limit, QString customerId,
                                                                        bool drafts, QStringList parkStatuses,
                                                                        std::optional<QString> shopId,
                                                                        ListFilter filter = {});
    // Rewrites the park status of every postponed order whose status changed. A future time that
    // cannot be read leaves that order as it is (logged).
    QCoro::Task<> changeParkStatuses();
    QCoro::Task<std::optional<OrderSnapshot>> getOrder(QString orderId);
    QCoro::Task<> updateOrder(std::optional<OrderSnapshot> order);
    QCoro::Task<std::optional<ProductSnapshot>> getProduct(QString productId);
    QCoro::Task<CustomerSnapshot> getCustomer(QString customerId);
    // A page (first 1) of the customers whose name, phone or card contains the query, and the
    // number of all matches; a failed search is raised.
    QCoro::Task<std::pair<int, std::vector<CustomerSnapshot>>> searchCustomers(QString query, int page);
    QCoro::Task<> deleteOrder(QString orderId);

    // Reads started by the refresh so far (tests).
    [[nodiscard]] int refreshReads() const { return *_reads; }

private:
    OrderDao& _orders;
    ProductDao& _products;
    CustomerDao& _customers;
    LocalStorage& _storage;
    const Clock* _clock;
    std::shared_ptr<int> _reads = std::make_shared<int>(0);
};

}  // namespace draft_postpone
}  // namespace marvo
