/*
 * Stands in for the sales repository so that a test decides when and how a request ends. List and
 * report requests queue up with an open completer each, and the caller's task finishes once the
 * test completes that entry. The sheet export is answered at once from the orders the test put in
 * place, while the watch methods hand out streams the test feeds. The free functions build the
 * small permissions, orders and pages used as answers.
 */
#pragma once

#include <deque>

#include "core/async/completer.h"
#include "features/sales_history/data/sales_workbook.h"
#include "features/sales_history/domain/all_sales_repository.h"

namespace marvo::test {

// A repository whose answers the test gives, one request at a time, and whose streams it feeds.
struct FakeSalesRepository final : sales_history::AllSalesRepository {
    struct ListCall {
        sales_history::SalesQuery query;
        Completer<sales_history::OrderByDateEntity> answer;
    };
    struct StatsCall {
        sales_history::SalesQuery query;
        Completer<sales_history::SalesStatsEntity> answer;
    };
    // Entries stay after being answered, in order of arrival; appending to a deque leaves
    // references to earlier entries valid.
    std::deque<ListCall> lists;
    std::deque<StatsCall> stats;
    std::vector<OrderEntity> everything;
    Stream<std::vector<OrderEntity>> shownOrders;
    Stream<std::vector<ShopEntity>> shops;
    Stream<std::vector<UserEntity>> users;
    Stream<std::vector<PaymentTypeEntity>> paymentTypes;
    Stream<PermissionsBySlug> permissions;
    // Empty until watchOrders() is called, and replaced by each later call; calling it asks the
    // watcher for its current ids.
    std::function<QStringList()> shownIds;

    // Ends every request still waiting, so that no handler stays parked when the test ends.
    void answerTheRest() {
        for (auto& call : lists) call.answer.completeError(std::runtime_error("test over"));
        for (auto& call : stats) call.answer.completeError(std::runtime_error("test over"));
    }

    QCoro::Task<sales_history::OrderByDateEntity> getOrdersByDate(sales_history::SalesQuery query) override {
        lists.push_back({query, {}});
        return lists.back().answer.future();
    }
    QCoro::Task<sales_history::SalesStatsEntity> getOrdersStats(sales_history::SalesQuery query) override {
        stats.push_back({query, {}});
        return stats.back().answer.future();
    }
    QCoro::Task<sales_history::SalesSheetReader> readSalesSheet(sales_history::SalesQuery, std::size_t) override {
        // A copy taken at the call, shared by copies of the reader: later changes to the source
        // orders do not reach it.
        auto given = std::make_shared<std::optional<std::vector<OrderEntity>>>(everything);
        sales_history::SalesSheetReader reader;
        reader.total = everything.size();
        reader.next = [given]() -> QCoro::Task<std::optional<sales_history::SalesSheetPart>> {
            // The first call takes the orders and leaves nullopt, so the second ends the sheet.
            // With no orders there is still one part, of count 0.
            auto orders = std::exchange(*given, std::nullopt);
            if (!orders) co_return std::nullopt;
            sales_history::SalesSheetPart part;
            // Counted before the move below empties the vector.
            part.count = orders->size();
            part.orders = [orders = std::move(*orders)] { return orders; };
            co_return part;
        };
        co_return reader;
    }
    QCoro::Task<QString> getOrderPrefix() override { co_return QStringLiteral("AB-"); }
    Stream<std::vector<OrderEntity>> watchOrders(std::function<QStringList()> ids) override {
        shownIds = std::move(ids);
        return shownOrders;
    }
    Stream<std::vector<ShopEntity>> watchShops() override { return shops; }
    Stream<std::vector<UserEntity>> getUsers() override { return users; }
    Stream<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes() override { return paymentTypes; }
    Stream<PermissionsBySlug> getUserPermissions() override { return permissions; }
};

// Slugs not listed are absent from the result, not present as inactive.
inline PermissionsBySlug permissionsWith(std::initializer_list<const char*> active) {
    PermissionsBySlug out;
    for (const char* slug : active) {
        PermissionEntity p;
        p.slug = QString::fromLatin1(slug);
        p.isActive = true;
        out.insert({p.slug, p});
    }
    return out;
}

inline OrderEntity orderWithId(const QString& id, const QString& number = {}) {
    OrderEntity o;
    o.id = id;
    o.orderNumber = number;
    return o;
}

// The count is independent of the ids: two ids with a count of 50 give one day of two orders on a
// page claiming 50. No ids still give one empty day.
inline sales_history::OrderByDateEntity pageOf(std::vector<QString> ids, qint64 count) {
    sales_history::OrderByDateEntity page;
    page.count = count;
    sales_history::OrdersDay day{QStringLiteral("10.02.2026"), {}};
    for (const auto& id : ids) day.orders.push_back(orderWithId(id));
    page.groups.push_back(day);
    return page;
}

}  // namespace marvo::test
