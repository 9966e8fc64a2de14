#pragma once

#include <QDate>

#include <memory>

#include "features/sales_history/domain/all_sales_repository.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

class LocalStorage;
class MarvoSqliteDatabase;
struct OrderListRow;

namespace sales_history {

// The sales history over the local database: the order store's query narrows the orders in SQL,
// the tab and the date range are applied to its narrow rows, and only the shown page is loaded
// whole. Keeps nothing between calls.
class AllSalesRepositoryImpl final : public AllSalesRepository {
public:
    // `statuses` may be null (no outbound queue in this session): every order is then as its origin says.
    AllSalesRepositoryImpl(MarvoSqliteDatabase& db, LocalStorage& storage, const OutboundStatusSnapshots* statuses);

    QCoro::Task<OrderByDateEntity> getOrdersByDate(SalesQuery query) override;
    QCoro::Task<SalesStatsEntity> getOrdersStats(SalesQuery query) override;
    QCoro::Task<std::vector<OrderEntity>> getAllMatchingOrders(SalesQuery query) override;
    QCoro::Task<QString> getOrderPrefix() override;
    Stream<std::vector<OrderEntity>> watchOrders(std::function<QStringList()> shownIds) override;
    Stream<std::vector<ShopEntity>> watchShops() override;
    Stream<std::vector<UserEntity>> getUsers() override;
    Stream<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes() override;
    Stream<PermissionsBySlug> getUserPermissions() override;

    // The rows of `rows` that the query keeps, in their order: the tab (when `withTab`), then the
    // sale day within the range. A row refused by the back office is kept on any day; any other
    // row needs a readable sale day. Raises std::invalid_argument for an unreadable range bound.
    [[nodiscard]] static std::vector<const OrderListRow*> matchingRows(const std::vector<OrderListRow>& rows,
                                                                      const OutboundStatusSnapshot& snapshot,
                                                                      const SalesQuery& query, bool withTab);
    // The delivery state of a row: the outbound queue's, else what its origin says.
    [[nodiscard]] static OutboundEntityStatus deliveryOf(const OrderListRow& row, const OutboundStatusSnapshot& snapshot);
    // The position of the page's rows among `total`: every row when the limit is not below the total.
    [[nodiscard]] static std::pair<qsizetype, qsizetype> pageSpan(qsizetype total, int limit, int page);

private:
    QCoro::Task<std::vector<OrderListRow>> candidateRows(const SalesQuery& query, bool withTab);
    [[nodiscard]] OutboundStatusSnapshot snapshot() const;

    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
    const OutboundStatusSnapshots* _statuses;
};

}  // namespace sales_history
}  // namespace marvo
