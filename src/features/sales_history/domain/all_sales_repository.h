#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/sales_history/domain/sales_history_entities.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/data/xlsx/xlsx_workbook.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo::sales_history {

// One part of an export's orders as read: `count` of them, which `orders` gives (with the sheet's
// fields) where their rows are built, off the reading connection, which goes on to the next part
// meanwhile. `orders` may be called once, on any thread.
struct SalesSheetPart {
    std::size_t count = 0;
    std::function<std::vector<OrderEntity>()> orders;
};

// The orders of an export handed out a part at a time: `total` of them (those gone meanwhile are
// left out), `next` giving the next part, none once all are given. A failed read throws.
struct SalesSheetReader {
    std::size_t total = 0;
    std::function<QCoro::Task<std::optional<SalesSheetPart>>()> next;
};

// The stored sales of this workstation as the sales history reads them; it never asks the server.
class AllSalesRepository {
public:
    virtual ~AllSalesRepository() = default;

    // One page of the matching orders grouped by sale day, and their number. A failed read is raised.
    virtual QCoro::Task<OrderByDateEntity> getOrdersByDate(SalesQuery query) = 0;
    // The statistics of every matching order; the query's tab, fiscal filter and paging are ignored.
    virtual QCoro::Task<SalesStatsEntity> getOrdersStats(SalesQuery query) = 0;
    // Every matching order of every page, in the list's order, for the export: the list of them
    // is read first, then each part of `part` orders when it is asked for.
    virtual QCoro::Task<SalesSheetReader> readSalesSheet(SalesQuery query, std::size_t part) = 0;
    virtual QCoro::Task<QString> getOrderPrefix() = 0;

    // Fresh copies of the shown orders after each burst of changes to the order tables; `shownIds`
    // is asked anew before every read. A failed read arrives as an error and the stream goes on.
    virtual Stream<std::vector<OrderEntity>> watchOrders(std::function<QStringList()> shownIds) = 0;
    virtual Stream<std::vector<ShopEntity>> watchShops() = 0;
    virtual Stream<std::vector<UserEntity>> getUsers() = 0;
    virtual Stream<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes() = 0;
    virtual Stream<PermissionsBySlug> getUserPermissions() = 0;
};

}  // namespace marvo::sales_history
