#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/database_sqlite/daos/order_rows.h"
#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/tables/company_table.h"

namespace marvo {

class CashboxDao;
class CompanyDao;
class CustomerDao;
struct CustomerSnapshot;
class LocalStorage;
class OrderDao;
class OutboundStatusSnapshots;
class ProductDao;
class ProductSnapshot;
struct ReturnListRow;

namespace return_exchange {

// Reads the order store for the return screens. Holds no state of its own.
class ReturnExchangeDbClient {
public:
    // `statuses` may be null (no outbound queue in this session): nothing counts as failed then.
    // `customers` serves the filter's customer field; without it that search fails.
    ReturnExchangeDbClient(OrderDao& orders, ProductDao& products, CashboxDao& cashboxes, CompanyDao& companies,
                           const OutboundStatusSnapshots* statuses, LocalStorage& storage,
                           CustomerDao* customers = nullptr);

    // The number of matching orders and the snapshots of the requested page. A failed read is
    // logged ("search order error") and raised as DbException: an empty list would read as "no
    // such order".
    QCoro::Task<std::pair<qint64, std::vector<OrderSnapshot>>> getOrders(int page, int limit, QString startDate,
                                                                        QString endDate,
                                                                        std::optional<QString> customerId,
                                                                        QString search, std::optional<QString> shopId);
    [[nodiscard]] QString getOrderPrefix() const;
    // The order with what its returns already took back spread over its lines.
    QCoro::Task<OrderSnapshot> getOrder(QString orderId);
    QCoro::Task<std::optional<CashboxSnapshot>> getCashbox(QString cashboxId);
    QCoro::Task<std::optional<CompanyTableData>> getCompany(QString companyId);
    QCoro::Task<std::optional<ProductSnapshot>> getProduct(QString productId);
    // A page (first 1) of the customers whose name, phone or card contains the query, and the
    // number of all matches; a failed search is raised.
    QCoro::Task<std::pair<int, std::vector<CustomerSnapshot>>> searchCustomers(QString query, int page);

    // The list's filters and paging over the query's narrow rows (pure, for tests and benchmarks).
    struct Page {
        qint64 count = 0;
        QStringList ids;
    };
    [[nodiscard]] static Page filterAndPage(const std::vector<ReturnListRow>& rows, const std::optional<QString>& shopId,
                                            const OutboundStatusSnapshots* statuses, const QString& startDate,
                                            const QString& endDate, int page, int limit);
    // Quantity repair and earlier returns and exchanges, line by line (pure): what the paid `returns`
    // gave back (which the sale's own returned quantities may already hold), then what the `open`
    // ones, not paid yet, hold on top, each line up to what it sold (SaleReturnable).
    [[nodiscard]] static OrderSnapshot withReturnsMerged(const OrderSnapshot& order,
                                                         const std::vector<OrderSnapshot>& returns,
                                                         const std::vector<OrderSnapshot>& open = {});

private:
    OrderDao& _orders;
    ProductDao& _products;
    CashboxDao& _cashboxes;
    CompanyDao& _companies;
    const OutboundStatusSnapshots* _statuses;
    LocalStorage& _storage;
    CustomerDao* _customers;
};

}  // namespace return_exchange
}  // namespace marvo
