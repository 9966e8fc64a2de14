/*
 * Turns the database client's snapshots into domain entities. Lists and the refresh stream are
 * mapped one for one, while opening a single order also renews the custom fields of its lines from
 * the product table and saves the order back. Nothing is caught here, so what the client throws
 * reaches the caller.
 */
#include "features/draft_postpone/data/repositories/draft_postpone_repository_impl.h"

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/network/clients/customers/customer_records.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"
#include "shared/data/customer_debt_dto_mappers.h"
#include "shared/data/customer_search_mapper.h"
#include "shared/data/order_snapshot_entity_mapper.h"

namespace marvo::draft_postpone {

Stream<std::vector<OrderEntity>> DraftPostponeRepositoryImpl::watchOrders(std::function<QStringList()> shownIds) {
    return _client.watchOrders(std::move(shownIds)).map([](const std::vector<OrderSnapshot>& snapshots) {
        std::vector<OrderEntity> out;
        out.reserve(snapshots.size());
        for (const auto& s : snapshots) out.push_back(dbOrderToEntity(s));
        return out;
    });
}

QCoro::Task<OrdersResponseEntity> DraftPostponeRepositoryImpl::getOrders(QString customerId, bool drafts, int limit,
                                                                         QStringList parkStatuses, int page,
                                                                         std::optional<QString> shopId, QString search,
                                                                         std::optional<QDate> startDate,
                                                                         std::optional<QDate> endDate) {
    // The client takes page before limit, this method limit before page; both are int, so a swap
    // would compile unnoticed.
    auto read = _client.getOrders(page, limit, customerId, drafts, parkStatuses, shopId,
                                  ListFilter{search, startDate, endDate});
    auto [count, snapshots] = co_await read;
    OrdersResponseEntity out;
    // The number of all matches, which can exceed the number of orders on this page.
    out.count = count;
    for (const auto& s : snapshots) out.orders.push_back(dbOrderToEntity(s));
    co_return out;
}

QCoro::Task<OrderEntity> DraftPostponeRepositoryImpl::getOrder(QString orderId) {
    auto read = _client.getOrder(orderId);
    std::optional<OrderSnapshot> order = co_await read;
    // An order without details or lines skips this step but is still saved below.
    if (order && order->orderDetail && order->orderDetail->orderItems) {
        std::vector<OrderItemRecord> lines;
        for (const auto& stored : *order->orderDetail->orderItems) {
            auto lookup = _client.getProduct(stored.productId.value_or(QString()));
            const auto product = co_await lookup;
            OrderItemRecord line = stored;
            // Only a line that already carries a product record gets fields; a missing record is
            // not filled in from the product table.
            if (line.product) {
                if (product) {
                    std::vector<OrderCustomFieldRecord> fields;
                    for (const auto& f : product->customFields())
                        fields.push_back({f.customFieldName, f.customFieldSystemName, f.customFieldId,
                                          f.customFieldValue, f.fromParent});
                    line.product->customFields = std::move(fields);
                } else {
                    // The product is no longer found, so the fields become unset, unlike the empty
                    // list of a product that has none.
                    line.product->customFields.reset();
                }
            }
            lines.push_back(std::move(line));
        }
        order->orderDetail->orderItems = std::move(lines);
    }
    // Each successful lookup writes the order, even when no field changed, and so touches the
    // tables that `watchOrders` follows.
    if (order) {
        auto write = _client.updateOrder(order);
        co_await write;
    }
    // A missing order goes to the mapper as an empty optional and does not raise an error here.
    co_return dbOrderToEntity(order);
}

// Carries over just the fields assigned below; a customer that does not exist arrives as the
// client's DbException.
QCoro::Task<CustomerEntity> DraftPostponeRepositoryImpl::getCustomer(QString customerId) {
    auto read = _client.getCustomer(customerId);
    const CustomerSnapshot snapshot = co_await read;
    const auto dto = CustomerSnapshotDtoMapper::toDto(snapshot);
    CustomerEntity out;
    out.id = dto.id;
    out.firstName = dto.firstName;
    out.lastName = dto.lastName;
    out.phoneNumbers = dto.phoneNumbers;
    out.balance = dto.balance;
    out.loyaltyProgramLevelId = dto.loyaltyProgramLevelId;
    co_return out;
}

QCoro::Task<> DraftPostponeRepositoryImpl::deleteOrder(QString orderId) {
    auto write = _client.deleteOrder(orderId);
    co_await write;
}

QCoro::Task<CustomerSearchPage> DraftPostponeRepositoryImpl::searchCustomers(QString query, int page) {
    auto search = _client.searchCustomers(std::move(query), page);
    const auto found = co_await search;
    co_return customerSearchPage(found);
}

}  // namespace marvo::draft_postpone
