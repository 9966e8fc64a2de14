#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

#include "core/async/stream.h"
#include "features/sales_history/domain/sales_history_entities.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/data/xlsx/xlsx_workbook.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo::sales_history {

// The stored sales of this workstation as the sales history reads them; it never asks the server.
class AllSalesRepository {
public:
    virtual ~AllSalesRepository() = default;

    // One page of the matching orders grouped by sale day, and their number. A failed read is raised.
    virtual QCoro::Task<OrderByDateEntity> getOrdersByDate(SalesQuery query) = 0;
    // The statistics of every matching order; the query's tab, fiscal filter and paging are ignored.
    virtual QCoro::Task<SalesStatsEntity> getOrdersStats(SalesQuery query) = 0;
    // The spreadsheet rows of every matching order of every page, in the list's order: one per
    // order line, without the header (the export).
    virtual QCoro::Task<std::vector<std::vector<XlsxCell>>> getSalesSheetRows(SalesQuery query) = 0;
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
