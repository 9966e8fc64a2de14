#pragma once

#include <QDate>

#include <memory>

#include "core/database_sqlite/daos/order_dao.h"
#include "features/sales_history/domain/all_sales_repository.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

class LocalStorage;
class MarvoSqliteDatabase;
class Sql;

namespace sales_history {

// The sales history over the local database: the order store's search narrows, counts, pages and
// sums the orders in SQL (the outbound queue's states bound into it), or, for a text or a filter,
// over the search's rows its connection holds in memory (OrderKeptRows), and only the shown page is
// loaded whole (the export reads only the sheet's columns). Keeps nothing between calls.
class AllSalesRepositoryImpl final : public AllSalesRepository {
public:
    // `statuses` may be null (no outbound queue in this session): every order is then as its origin says.
    AllSalesRepositoryImpl(MarvoSqliteDatabase& db, LocalStorage& storage, const OutboundStatusSnapshots* statuses);

    QCoro::Task<OrderByDateEntity> getOrdersByDate(SalesQuery query) override;
    QCoro::Task<SalesStatsEntity> getOrdersStats(SalesQuery query) override;
    QCoro::Task<SalesSheetReader> readSalesSheet(SalesQuery query, std::size_t part) override;
    QCoro::Task<QString> getOrderPrefix() override;
    Stream<std::vector<OrderEntity>> watchOrders(std::function<QStringList()> shownIds) override;
    Stream<std::vector<ShopEntity>> watchShops() override;
    Stream<std::vector<UserEntity>> getUsers() override;
    Stream<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes() override;
    Stream<PermissionsBySlug> getUserPermissions() override;

    // The delivery state a tab keeps ("all", "deleted" and unknown keys: any).
    [[nodiscard]] static OrderDeliveryFilter deliveryFilterOf(const std::optional<QString>& tab);
    [[nodiscard]] static SalesStatsEntity statsOf(const OrderListFigures& figures);
    // The spreadsheet rows of every order the search finds, read from one view of the database a
    // page of orders at a time and only the columns the sheet shows.
    [[nodiscard]] static std::vector<std::vector<XlsxCell>> salesSheetRowsOf(Sql& sql, const OrderSearch& search);
    // The export's two reads: the ids of every order the search finds, in the list's order, and
    // the orders of some of them with the sheet's fields only (inside a transaction or not).
    [[nodiscard]] static QStringList sheetOrderIdsOf(Sql& sql, const OrderSearch& search);
    [[nodiscard]] static std::vector<OrderEntity> sheetOrdersOf(Sql& sql, const QStringList& ids);

private:
    // The store's search of the query: its filters, the range, and with `withTab` the tab and the
    // fiscal filter. Raises std::invalid_argument for an unreadable range bound.
    [[nodiscard]] OrderSearch searchOf(const SalesQuery& query, bool withTab) const;
    [[nodiscard]] OutboundStatusSnapshot snapshot() const;

    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
    const OutboundStatusSnapshots* _statuses;
};

}  // namespace sales_history
}  // namespace marvo
