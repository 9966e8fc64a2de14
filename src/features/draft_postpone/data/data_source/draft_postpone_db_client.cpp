/*
 * Reads and writes draft and postponed orders through the DAOs, and turns table-change notices
 * into a stream of freshly read orders. A list request first brings the park statuses up to date,
 * then filters and pages the rows in memory, and only then loads full snapshots for the ids it
 * will return. The refresh stream runs apart from that: a shared record links the change
 * subscription, the running read and the output stream, and its two flags keep reads from
 * overlapping.
 */
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/scanner/scanner_layout_formatter.h"

namespace marvo::draft_postpone {
namespace {

using Snapshots = std::vector<OrderSnapshot>;

// The state of one refresh stream: one read at a time, later changes folded into one more read.
struct Refresh {
    OrderDao* orders = nullptr;
    std::function<QStringList()> shownIds;
    std::shared_ptr<int> reads;
    // Weak, because the stream's own callbacks hold this record; a strong reference would make a
    // cycle that keeps both alive.
    std::optional<Stream<Snapshots>::WeakRef> out;
    Subscription source;
    bool reading = false;
    bool pending = false;
};

// Takes the record by value, so the coroutine keeps it alive across the await even if the stream
// is dropped meanwhile.
QCoro::Task<> readUntilCurrent(std::shared_ptr<Refresh> r) {
    r->reading = true;
    do {
        // Cleared before the read, so a change that lands during it sets the flag again; clearing
        // it afterwards would lose that change.
        r->pending = false;
        ++*r->reads;
        try {
            // The ids are asked for anew on each pass, so a repeated read follows what is shown by
            // then.
            auto read = r->orders->hydrateIds(r->shownIds ? r->shownIds() : QStringList{});
            auto found = co_await read;
            if (auto out = r->out->lock()) out->add(found);
        } catch (...) {
            // The failure stays inside the loop, so a pending change still gets its read and
            // `reading` is reset at the end.
            if (auto out = r->out->lock()) out->addError(std::current_exception());
        }
        const auto out = r->out->lock();
        if (!out || !out->hasListeners()) break;
    } while (r->pending);
    r->reading = false;
}

}  // namespace

// The DAOs and the storage are kept by reference and must outlive the client. Without a clock,
// `Clock::instance()` is used.
DraftPostponeDbClient::DraftPostponeDbClient(OrderDao& orders, ProductDao& products, CustomerDao& customers,
                                             LocalStorage& storage, const Clock* clock)
    : _orders(orders), _products(products), _customers(customers), _storage(storage), _clock(clock) {}

Stream<Snapshots> DraftPostponeDbClient::watchOrders(std::function<QStringList()> shownIds) {
    Stream<Snapshots> out;
    auto refresh = std::make_shared<Refresh>();
    refresh->orders = &_orders;
    refresh->shownIds = std::move(shownIds);
    // The counter is shared, so a read still running can count even after the client is gone.
    refresh->reads = _reads;
    refresh->out = out.weakRef();
    try {
        Stream<QSet<QString>> changes = _orders.watchChanges();
        out.setOnFirstListen([refresh, changes] {
            // The record owns the subscription made here, so the listener refers back to it
            // weakly.
            std::weak_ptr<Refresh> weak = refresh;
            refresh->source = changes.listen([weak](const QSet<QString>& tables) {
                auto r = weak.lock();
                if (!r || tables.isEmpty()) return;
                if (r->reading) {
                    r->pending = true;
                    return;
                }
                // A QCoro task starts running at the call, so `reading` is already true when the
                // listener returns and the next change only sets `pending`.
                startDetached(readUntilCurrent(r), QStringLiteral("DraftPostponeDbClient: refresh"));
            });
        });
        out.setOnLastCancel([refresh] { refresh->source.cancel(); });
    } catch (const std::exception& e) {
        // Covers the setup only; a later failed read travels through the stream.
        throw DbException(QStringLiteral("watch orders error: ") + QString::fromStdString(e.what()));
    }
    return out;
}

QCoro::Task<> DraftPostponeDbClient::changeParkStatuses() {
    auto read = _orders.getParkStatusCandidates();
    const auto candidates = co_await read;
    const Clock& clock = _clock ? *_clock : Clock::instance();
    for (const auto& order : candidates) {
        QString status;
        // Checked before the time is parsed, so a paid order with an unreadable time still becomes
        // completed.
        if (order.isPaid == true) {
            status = QStringLiteral("completed");
        } else {
            const auto due = ParseExtensions::getDateTime(order.futureTime);
            if (!due) {
                // One unreadable time must not fail the whole list: that order keeps its status.
                Log::e(QStringLiteral("park status error"),
                       QStringLiteral("unreadable future time of order ") + order.id.value_or(QString()));
                continue;
            }
            // The comparison is strict: at 12:00 UTC an unpaid order due at 11:59 is expired, one
            // due at exactly 12:00 is active.
            status = *due < clock.nowUtc() ? QStringLiteral("expired") : QStringLiteral("active");
        }
        // A write changes the tables that the refresh stream watches, so an order whose status
        // stays the same is not written.
        if (order.parkStatus == status) continue;
        OrderSnapshot changed = order;
        changed.parkStatus = status;
        auto write = _orders.addUpdate(changed);
        co_await write;
    }
}

QCoro::Task<std::pair<qint64, Snapshots>> DraftPostponeDbClient::getOrders(int page, int limit, QString customerId,
                                                                          bool drafts, QStringList parkStatuses,
                                                                          std::optional<QString> shopId,
                                                                          ListFilter filter) {
    // Runs before the row query, which is given the wanted park statuses, so an order that has
    // just expired is looked up under its new status. It stands outside the try: its failure
    // reaches the caller, while a failed search yields an empty list.
    auto statuses = changeParkStatuses();
    co_await statuses;
    // Declared outside the try, so a failure while loading snapshots still returns the total
    // already counted; a failed row query returns 0.
    qint64 count = 0;
    try {
        auto read = _orders.draftPostponeRows(_storage.companyId(), customerId, drafts, parkStatuses, QString(), shopId);
        const auto all = co_await read;
        std::vector<OrderTableData> rows;
        const QString text = filter.search.toLower();
        const QString mapped = latinFromCyrillicLayout(filter.search).value_or(QString()).toLower();
        for (const auto& row : all) {
            if (!text.isEmpty()) {
                const QString number = row.orderNumberLower.value_or(QString());
                // The check for an empty `mapped` is needed because every string contains the
                // empty one, which would let all rows pass. A row without a number matches no
                // search text.
                if (!number.contains(text) && (mapped.isEmpty() || !number.contains(mapped))) continue;
            }
            if (filter.startDate || filter.endDate) {
                const QString created = row.createdAt.value_or(QString());
                // Only the first ten characters count: "2024-05-03T23:50:00Z" is 2024-05-03, with
                // no time zone conversion. A row whose day cannot be read passes the filter.
                const QDate day = QDate::fromString(created.left(10), QStringLiteral("yyyy-MM-dd"));
                if (day.isValid() && ((filter.startDate && day < *filter.startDate) || (filter.endDate && day > *filter.endDate)))
                    continue;
            }
            rows.push_back(row);
        }
        count = static_cast<qint64>(rows.size());
        QStringList ids;
        if (limit < count) {
            // With 45 rows and a limit of 20, page 2 takes rows 20 to 39 and page 3 rows 40 to 44;
            // page 4 clamps both ends to 45 and is empty. The products are computed in 64 bits.
            const qint64 from = std::clamp<qint64>(qint64(page - 1) * limit, 0, count);
            const qint64 to = std::clamp<qint64>(qint64(page) * limit, from, count);
            for (qint64 i = from; i < to; ++i) ids << rows[static_cast<std::size_t>(i)].id;
        } else {
            for (const auto& row : rows) ids << row.id;
        }
        auto hydrate = _orders.hydrateIds(ids);
        auto snapshots = co_await hydrate;
        co_return std::pair{count, std::move(snapshots)};
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("search order error"), e);
        co_return std::pair{count, Snapshots{}};
    }
}

QCoro::Task<std::optional<OrderSnapshot>> DraftPostponeDbClient::getOrder(QString orderId) {
    auto read = _orders.get(orderId);
    auto found = co_await read;
    co_return found;
}

QCoro::Task<> DraftPostponeDbClient::updateOrder(std::optional<OrderSnapshot> order) {
    try {
        auto write = _orders.addUpdate(std::move(order));
        co_await write;
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("update order error: ") + QString::fromStdString(e.what()));
    }
}

QCoro::Task<std::optional<ProductSnapshot>> DraftPostponeDbClient::getProduct(QString productId) {
    auto read = _products.get(productId);
    auto found = co_await read;
    co_return found;
}

QCoro::Task<CustomerSnapshot> DraftPostponeDbClient::getCustomer(QString customerId) {
    auto read = _customers.get(customerId);
    auto found = co_await read;
    // A missing customer is an error here, whereas a missing order or product comes back as an
    // empty optional.
    if (!found) throw DbException(QStringLiteral("customer not found: ") + customerId);
    co_return *found;
}

QCoro::Task<std::pair<int, std::vector<CustomerSnapshot>>> DraftPostponeDbClient::searchCustomers(QString query,
                                                                                                  int page) {
    auto search = _customers.fullTextSearchOrThrow(std::move(query), page);
    auto found = co_await search;
    co_return found;
}

QCoro::Task<> DraftPostponeDbClient::deleteOrder(QString orderId) {
    try {
        auto write = _orders.deleteOrder(orderId);
        co_await write;
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("delete order error: ") + QString::fromStdString(e.what()));
    }
}

}  // namespace marvo::draft_postpone
