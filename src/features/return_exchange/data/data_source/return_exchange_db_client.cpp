/*
 * Reads orders for the return screens in two passes: a narrow list query is filtered and paged in
 * memory, then only the ids on the requested page are hydrated into full snapshots. A single order
 * is read together with its paid and its still open returns, and both are merged into its lines
 * before it is handed out. Cashbox, company, product and customer reads pass straight through to
 * their DAOs. The DAOs, storage and statuses are held by reference or raw pointer, so they must
 * outlive this object and its running reads.
 */
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"

#include <QDate>

#include <algorithm>
#include <cmath>

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sale_returnable.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "shared/domain/outbound_status.h"

namespace marvo::return_exchange {
namespace {

// Reads the day from the first ten characters and ignores what follows, so a text with a time
// after the day gives the same day as one without. Absent, shorter or unparsable text gives
// nullopt, which filterAndPage takes as an open bound or as a row to keep.
std::optional<QDate> leadingDate(const std::optional<QString>& text) {
    if (!text || text->size() < 10) return std::nullopt;
    const QDate d = QDate::fromString(text->left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional(d) : std::nullopt;
}

double orZero(const std::optional<double>& v) { return v.value_or(0.0); }

// The line's price per unit after its discount.
double unitPrice(const OrderItemRecord& line) {
    const double price = orZero(line.price);
    const QString unit = line.discountUnit.value_or(QString());
    // For these units the stored value is taken as the price after the discount, so nothing is
    // subtracted; without one the plain price stands.
    if (unit == QLatin1String("amount") || unit == QLatin1String("CURRENCY") || unit == QLatin1String("currency"))
        return line.discountValue.value_or(price);
    // A price of 200 with 15 percent gives 170; an absent percent counts as 0 and leaves the price
    // as it is.
    if (unit == QLatin1String("percent") || unit == QLatin1String("PERCENTAGE"))
        return price - price * orZero(line.discountPercent) / 100.0;
    return price;
}

// A weighed quantity stored a hair off (0.7329999 for 0.733) is taken from the total and price.
OrderItemRecord repairedQuantity(const OrderItemRecord& line) {
    const double unit = unitPrice(line);
    const double total = orZero(line.totalPrice);
    // A zero unit price cannot be divided by, and a zero total says nothing about the quantity, so
    // the stored line is kept.
    if (unit == 0 || total == 0) return line;
    const double q = total / unit;
    const double diff = std::abs(q - orZero(line.measurementValue));
    // A total of 73.3 at 100 per unit gives 0.733, which is 0.0000001 away from a stored 0.7329999
    // and replaces it. A total of 70 gives 0.7, too far off to be a storage error, and the stored
    // quantity stays.
    if (diff <= 0 || diff > 0.000001) return line;
    OrderItemRecord out = line;
    out.measurementValue = q;
    return out;
}

}  // namespace

ReturnExchangeDbClient::ReturnExchangeDbClient(OrderDao& orders, ProductDao& products, CashboxDao& cashboxes,
                                               CompanyDao& companies, const OutboundStatusSnapshots* statuses,
                                               LocalStorage& storage, CustomerDao* customers)
    : _orders(orders), _products(products), _cashboxes(cashboxes), _companies(companies), _statuses(statuses),
      _storage(storage), _customers(customers) {}

QCoro::Task<std::pair<int, std::vector<CustomerSnapshot>>> ReturnExchangeDbClient::searchCustomers(QString query,
                                                                                                   int page) {
    // Thrown inside the coroutine, so the caller meets it when awaiting the task and not at the
    // call itself.
    if (!_customers) throw DbException(QStringLiteral("the customer store is not available"));
    auto search = _customers->fullTextSearchOrThrow(std::move(query), page);
    auto found = co_await search;
    co_return found;
}

ReturnExchangeDbClient::Page ReturnExchangeDbClient::filterAndPage(const std::vector<ReturnListRow>& rows,
                                                                   const std::optional<QString>& shopId,
                                                                   const OutboundStatusSnapshots* statuses,
                                                                   const QString& startDate, const QString& endDate,
                                                                   int page, int limit) {
    // One snapshot serves the whole loop, so all rows are judged against the same statuses.
    const OutboundStatusSnapshot snapshot = statuses ? statuses->current() : OutboundStatusSnapshot{};
    const auto start = leadingDate(startDate);
    const auto end = leadingDate(endDate);
    QStringList kept;
    for (const auto& row : rows) {
        if (shopId && row.shopId != shopId) continue;
        // Orders with a failed status are dropped before counting, so they take up no place on a
        // page either.
        if (snapshot.of(row.id, OutboundEntityStatus::notQueued, OutboundEntityKind::order) == OutboundEntityStatus::failed)
            continue;
        // Whole calendar days: both ends included; a row without a readable date stays.
        if (const auto day = leadingDate(row.createdAt)) {
            // A bound that could not be read is nullopt and leaves its side of the range open.
            if (start && *day < *start) continue;
            if (end && *day > *end) continue;
        }
        kept << row.id;
    }
    Page out;
    // Counted after the filters and before paging, so it is the total of all pages and can exceed
    // the number of ids returned.
    out.count = kept.size();
    const qint64 count = out.count;
    if (limit < count) {
        // With 45 kept rows and a limit of 20, page 3 runs from 40 to 45 and holds 5 ids; page 4
        // clamps both ends to 45 and is empty. The products are computed in 64 bits so a large
        // page number cannot overflow an int.
        const qint64 from = std::clamp<qint64>(qint64(limit) * (page - 1), 0, count);
        // The lower bound is `from`, which never exceeds the count, so std::clamp gets a valid
        // range.
        const qint64 to = std::clamp<qint64>(qint64(page) * limit, from, count);
        out.ids = kept.mid(from, to - from);
    } else {
        out.ids = kept;
    }
    return out;
}

QCoro::Task<std::pair<qint64, std::vector<OrderSnapshot>>> ReturnExchangeDbClient::getOrders(
    int page, int limit, QString startDate, QString endDate, std::optional<QString> customerId, QString search,
    std::optional<QString> shopId) {
    try {
        // The query receives the search both as typed and mapped from the Cyrillic to the Latin
        // keyboard layout; without a mapping that second text is empty.
        const QString mapped = latinFromCyrillicLayout(search).value_or(QString());
        auto read = _orders.returnExchangeList(_storage.companyId(), customerId, mapped, search);
        const auto rows = co_await read;
        const Page found = filterAndPage(rows, shopId, _statuses, startDate, endDate, page, limit);
        auto hydrate = _orders.hydrateIds(found.ids);
        auto snapshots = co_await hydrate;
        co_return std::pair{found.count, std::move(snapshots)};
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("search order error"), e);
        throw DbException(QStringLiteral("search order error: ") + QString::fromStdString(e.what()));
    }
}

QString ReturnExchangeDbClient::getOrderPrefix() const { return _storage.orderPrefix(); }

OrderSnapshot ReturnExchangeDbClient::withReturnsMerged(const OrderSnapshot& order,
                                                        const std::vector<OrderSnapshot>& returns,
                                                        const std::vector<OrderSnapshot>& open) {
    // Each line shows what it gave back and what the returns and exchanges still open hold of it,
    // as the payment judges them: one sale is never refunded twice over, nor a line in another's stead.
    const SaleReturnable returnable = SaleReturnable::of(order, returns, open);
    // Pairs lines with figures by position, so SaleReturnable must list its lines in the order
    // mapItems visits them. With too few figures, at() throws rather than reading past the end.
    std::size_t index = 0;
    return order.mapItems([&](const OrderItemRecord& stored) {
        OrderItemRecord line = repairedQuantity(stored);
        const SaleLineReturnable& figures = returnable.lines().at(index++);
        const double taken = figures.givenUnits + figures.heldUnits;
        // With 2 units given back and 1 held by an open return the line shows 3 as returned. It is
        // written only when it differs from the stored value, so an absent value stays absent when
        // nothing was taken.
        if (taken != orZero(stored.returnedMeasurementValue)) line.returnedMeasurementValue = taken;
        return line;
    });
}

QCoro::Task<OrderSnapshot> ReturnExchangeDbClient::getOrder(QString orderId) {
    auto read = _orders.get(orderId);
    const auto order = co_await read;
    // An unknown id yields an empty snapshot, not an error, and the reads of its returns are
    // skipped.
    if (!order) co_return OrderSnapshot{};
    auto returnsRead = _orders.getReturnsByParentId(orderId);
    const auto returns = co_await returnsRead;
    auto openRead = _orders.getOpenReturnsByParentId(orderId);
    const auto open = co_await openRead;
    co_return withReturnsMerged(*order, returns, open);
}

QCoro::Task<std::optional<CashboxSnapshot>> ReturnExchangeDbClient::getCashbox(QString cashboxId) {
    auto read = _cashboxes.get(cashboxId);
    auto found = co_await read;
    co_return found;
}

QCoro::Task<std::optional<CompanyTableData>> ReturnExchangeDbClient::getCompany(QString companyId) {
    auto read = _companies.get(companyId);
    auto found = co_await read;
    co_return found;
}

QCoro::Task<std::optional<ProductSnapshot>> ReturnExchangeDbClient::getProduct(QString productId) {
    auto read = _products.get(productId);
    auto found = co_await read;
    co_return found;
}

}  // namespace marvo::return_exchange
