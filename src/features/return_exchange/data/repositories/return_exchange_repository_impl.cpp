/*
 * Turns the client's database snapshots into the entities the return screens work with. Most reads
 * are one client call followed by one mapping. A single order takes more: before it is mapped,
 * each line that carries a product is refreshed from the local catalogue. Exceptions from the
 * client are not caught here and reach whoever awaits the task.
 */
#include "features/return_exchange/data/repositories/return_exchange_repository_impl.h"

#include "core/database_sqlite/models/product_snapshot.h"
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "shared/data/cashbox_table_mapper.h"
#include "shared/data/customer_search_mapper.h"
#include "shared/data/order_snapshot_entity_mapper.h"

namespace marvo::return_exchange {

QCoro::Task<OrdersResponseEntity> ReturnExchangeRepositoryImpl::getOrders(std::optional<QString> customerId,
                                                                          QString startDate, QString endDate, int limit,
                                                                          int page, QString search,
                                                                          std::optional<QString> shopId) {
    // The client expects page before limit, the reverse of this method's parameters. Both are
    // ints, so swapping them would still compile.
    auto read = _client.getOrders(page, limit, startDate, endDate, customerId, search, shopId);
    auto [count, snapshots] = co_await read;
    OrdersResponseEntity out;
    // The number of all matching orders, not of those on this page.
    out.count = count;
    for (const auto& s : snapshots) out.orders.push_back(dbOrderToEntity(s));
    co_return out;
}

QCoro::Task<QString> ReturnExchangeRepositoryImpl::getOrderPrefix() { co_return _client.getOrderPrefix(); }

QCoro::Task<OrderEntity> ReturnExchangeRepositoryImpl::getOrder(QString orderId) {
    auto read = _client.getOrder(orderId);
    OrderSnapshot order = co_await read;
    if (order.orderDetail && order.orderDetail->orderItems) {
        std::vector<OrderItemRecord> lines;
        for (const auto& stored : *order.orderDetail->orderItems) {
            // Lines are looked up one after another, so an order costs one product read per line.
            auto lookup = _client.getProduct(stored.productId.value_or(QString()));
            const auto product = co_await lookup;
            OrderItemRecord line = stored;
            // A line stored without its product is passed on untouched, even if the catalogue has
            // a match.
            if (line.product) {
                if (product) {
                    // Image and custom fields follow the catalogue as it is now; the rest of the
                    // product stays as the order recorded it, apart from the mark below.
                    line.product->mainImageUrl = product->product().mainImageUrl;
                    std::vector<OrderCustomFieldRecord> fields;
                    for (const auto& f : product->customFields())
                        fields.push_back({f.customFieldName, f.customFieldSystemName, f.customFieldId,
                                          f.customFieldValue, f.fromParent});
                    line.product->customFields = std::move(fields);
                    // The order's own mark wins, and the catalogue fills it in only where the
                    // order's copy carries none.
                    if (!line.product->isMarked) line.product->isMarked = product->product().isMarked;
                } else {
                    // Without a catalogue product to confirm them, the image and custom fields
                    // stored with the order are cleared rather than shown.
                    line.product->mainImageUrl.reset();
                    line.product->customFields.reset();
                }
            }
            lines.push_back(std::move(line));
        }
        // Replaced only after the loop, which iterates over the old list.
        order.orderDetail->orderItems = std::move(lines);
    }
    co_return dbOrderToEntity(order);
}

QCoro::Task<std::optional<CashboxEntity>> ReturnExchangeRepositoryImpl::getCashBox(QString cashboxId) {
    auto read = _client.getCashbox(cashboxId);
    const auto found = co_await read;
    if (!found) co_return std::nullopt;
    co_return cashboxEntityOf(found->cashbox);
}

QCoro::Task<CompanyEntity> ReturnExchangeRepositoryImpl::getCompany(QString companyId) {
    auto read = _client.getCompany(companyId);
    const auto found = co_await read;
    // A missing company becomes an empty entity with finances off, so callers cannot tell it from
    // one without data.
    if (!found) co_return CompanyEntity{};
    co_return CompanyEntity{found->inn, found->name, found->financesEnabled.value_or(false)};
}

QCoro::Task<CustomerSearchPage> ReturnExchangeRepositoryImpl::searchCustomers(QString query, int page) {
    auto search = _client.searchCustomers(std::move(query), page);
    const auto found = co_await search;
    co_return customerSearchPage(found);
}

}  // namespace marvo::return_exchange
