#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/daos/order_rows.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// What deleting an order needs of the product store: a product's type and kit components, and a
// change of its active stock in one shop. Kept behind this seam so the order store depends only on
// the product tables' names (SqlOrderStockLedger), not on the product store's code.
class OrderStockLedger {
public:
    struct Component {
        std::optional<QString> productId;
        std::optional<double> measurementValue;
    };
    struct Product {
        std::optional<QString> productTypeId;
        std::vector<Component> setProducts;
    };
    virtual ~OrderStockLedger() = default;
    [[nodiscard]] virtual std::optional<Product> product(Sql& sql, const QString& productId) = 0;
    // Adds the deltas to the product's active and inactive stock in the shop; a product without a
    // stock row for that shop is left as it is.
    virtual void addStock(Sql& sql, const QString& productId, const QString& shopId, double activeDelta,
                          double inactiveDelta) = 0;
};

// The ledger over the product tables: products, product_shop_stocks, product_set_products.
class SqlOrderStockLedger : public OrderStockLedger {
public:
    std::optional<Product> product(Sql& sql, const QString& productId) override;
    void addStock(Sql& sql, const QString& productId, const QString& shopId, double activeDelta,
                  double inactiveDelta) override;
};

// Where an order came from and whether the server has confirmed it.
struct OrderOrigin {
    bool createdOffline = false;
    std::optional<QString> orderId;
    std::optional<qint64> serverConfirmedAtMs;
    bool operator==(const OrderOrigin&) const = default;
};

// What the sales history reads of each matching order before it loads the page it shows: the id
// it pages by, the sale time of the date range and day groups, the delivery state, and the type,
// total and amounts it counts. Named as the `orders` row's members.
struct OrderListRow {
    QString id;
    std::optional<QString> companyId;
    std::optional<QString> displaySoldAt;
    bool createdOffline = false;
    std::optional<qint64> serverConfirmedAtMs;
    std::optional<QString> orderType;
    std::optional<double> totalPrice;
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    bool operator==(const OrderListRow&) const = default;
};

// What the return list reads of each matching order before it loads the page it shows.
struct ReturnListRow {
    QString id;
    std::optional<QString> createdAt;
    std::optional<QString> shopId;
    bool operator==(const ReturnListRow&) const = default;
};

struct SoldLine {
    QString productId;
    std::optional<QString> soldAtUtc;
    bool operator==(const SoldLine&) const = default;
};

// Where the outbound queue says the orders it holds are. An order it does not name is as its
// origin says: made offline and confirmed by the server is delivered, anything else was never
// queued.
struct OrderDeliveries {
    QStringList named;      // every order the queue names, in whatever state
    QStringList queued;     // those named in any state but "never queued"
    QStringList delivered;  // confirmed by the back office
    QStringList underway;   // being sent, or waiting behind another operation
    QStringList refused;    // failed, or blocked by a conflict
};

// What a search keeps by where the order came from and where it is: any; made at this till; held
// by the back office; on its way from this till's queue; refused by it.
enum class OrderDeliveryFilter { any, madeHere, delivered, underway, refused };

// Filters of the sales history search. Every filter given applies.
struct OrderSearch {
    QString companyId;
    QString search;
    QString scannedNumber;
    bool deleted = false;
    std::optional<double> minTotal;
    std::optional<double> maxTotal;
    std::optional<bool> fiscalised;
    std::optional<QString> userId;
    std::optional<QString> shopIds;         // ids joined by ","
    std::optional<QString> paymentTypeIds;  // ids joined by ","
    std::optional<QString> sellerId;
    // Sale days "yyyy-MM-dd", both included. With either given, an order the queue lists as
    // refused is kept whatever its day (so that it is dealt with); any other needs a readable sale
    // day within them.
    std::optional<QString> soldFrom;
    std::optional<QString> soldTo;
    OrderDeliveries deliveries;
    OrderDeliveryFilter delivery = OrderDeliveryFilter::any;
    // Only the orders made at this till.
    bool madeHere = false;
};

// One page of a sales history search: how many orders match, and the ids shown, in list order.
struct OrderListPage {
    qint64 count = 0;
    QStringList ids;
    bool operator==(const OrderListPage&) const = default;
};

// Payments through one payment type (by its name; none reads as ""), over the matching orders.
struct OrderPaymentFigures {
    QString name;
    qint64 count = 0;   // payments
    double amount = 0;  // paid net of change; a return's counts negative
    bool operator==(const OrderPaymentFigures&) const = default;
};

// The sums of a sales history search, worked out in SQL.
struct OrderListFigures {
    qint64 count = 0;
    // Made at this till (created_offline, which outlives a session's wipe and a download again of
    // the order); the others came from the back office, made elsewhere.
    qint64 madeHere = 0;
    // Held by the back office: delivered from this till's outbound queue, or downloaded from it.
    qint64 delivered = 0;
    // Still in this till's outbound queue: on their way (or not handed to the queue yet), and
    // refused (failed, or blocked by a conflict). count = delivered + underway + refused.
    qint64 underway = 0;
    qint64 refused = 0;
    // Made here and confirmed by the back office, as the rows say (the outbound queue's word not
    // taken): what the delivery figures are worked out from.
    qint64 recorded = 0;
    qint64 returns = 0;
    double returnsTotal = 0;  // of |total|: a return may be stored with a negative total
    qint64 exchanges = 0;
    double exchangesTotal = 0;
    double productsMeasurement = 0;  // of the orders' product totals
    double servicesMeasurement = 0;
    // The shift report's figures: of orders not deleted, each by its type, with the |total| and
    // the lines and payments its detail holds (an order without one counts with none).
    qint64 reportSales = 0;
    double reportSalesTotal = 0;
    qint64 reportReturns = 0;
    double reportReturnsTotal = 0;
    qint64 reportExchanges = 0;
    double reportExchangesTotal = 0;
    // Sold, on the lines of every order but a return; taken back, on the lines of every order but
    // a sale (order_goods_counted.h): a sale's lines note what was taken back from them later, by
    // a return or an exchange already counted.
    double soldMeasurement = 0;
    double returnedMeasurement = 0;
    std::vector<OrderPaymentFigures> payments;  // in order of first use down the list
    // The debts the orders opened (order_debts of kind debt with an amount), of orders of any
    // type with a stored detail: what was sold on credit, by a sale or an exchange.
    qint64 credits = 0;
    double creditsTotal = 0;
    bool operator==(const OrderListFigures&) const = default;
};

// The only reader and writer of the 24 order tables. Synchronous static methods take the
// connection and run inside the caller's transaction; the asynchronous methods each run in one
// transaction of their own.
class OrderDao {
public:
    // Given order ids, those that still have unsent local changes (read in the caller's transaction).
    using PendingHook = std::function<QSet<QString>(Sql&, const QStringList&)>;
    // True when the creation of the order has failed for good in the outbound queue.
    using CreationFailedHook = std::function<bool(Sql&, const QString&)>;

    explicit OrderDao(MarvoSqliteDatabase& db);

    // Replaceable on the event loop's thread; by default nothing is pending and no creation has
    // failed. Each job copies the hooks it uses when it is started, so a later replacement never
    // races with a job already running on the database thread. An empty hook restores the default.
    void setPendingMutationsAmong(PendingHook hook);
    void setCreationFailedForGood(CreationFailedHook hook);
    void setStockLedger(std::shared_ptr<OrderStockLedger> ledger);
    [[nodiscard]] const PendingHook& pendingMutationsAmong() const { return _pendingMutationsAmong; }
    [[nodiscard]] const CreationFailedHook& creationFailedForGood() const { return _creationFailedForGood; }

    // The 23 child tables, children before the tables they reference.
    [[nodiscard]] static const QStringList& ownedTables();
    // orders and the 23 child tables.
    [[nodiscard]] static const QStringList& allTables();

    // --- synchronous, inside a caller's transaction ---
    static void putAll(Sql& sql, const std::vector<OrderSnapshot>& snapshots);
    // Reads the stored order `id`, lets `change` edit it and writes back only what changed: rows
    // whose key is gone are deleted, new and changed rows are upserted, the rest is not touched
    // (a scan that adds one to a line of a 50-line order writes two rows, not a thousand). The
    // stored row order is the order rows are read in, so a row that moves among its siblings (a
    // line moved to the end) and the siblings after it get new row numbers at the end of the
    // table, in their new order, under their own keys. A change of the order's id rewrites the
    // order whole, as putAll does. The stored
    // state afterwards is the one putAll(changed order) leaves. Returns the changed order, empty
    // when none is stored under `id` (nothing is called then).
    static std::optional<OrderSnapshot> rewrite(Sql& sql, const QString& id,
                                                const std::function<void(OrderSnapshot&)>& change);
    [[nodiscard]] static std::vector<OrderTableData> byIds(Sql& sql, const QStringList& ids);
    [[nodiscard]] static OrderRows ownedBy(Sql& sql, std::vector<OrderTableData> rows);
    [[nodiscard]] static std::vector<OrderSnapshot> hydrate(Sql& sql, const std::vector<OrderTableData>& rows);
    [[nodiscard]] static std::vector<OrderSnapshot> hydrateIds(Sql& sql, const QStringList& ids);
    // The orders of `ids`, in that order, with only what the sales spreadsheet shows: number, type,
    // sale time (`displaySoldAt`) and deleted mark; shop name, customer name and phones, user name, comment and
    // cashbox; each line's price, total and quantities with its product's name, SKU, barcode and unit.
    // Every other field stays empty. Meant for a few hundred ids at a time (one read each).
    [[nodiscard]] static std::vector<OrderSnapshot> sheetOrders(Sql& sql, const QStringList& ids);
    // The orders of a cash shift (absent: no shift) that are parked baskets or among `unsentIds`.
    [[nodiscard]] static std::vector<OrderSnapshot> getUnsentOfShift(Sql& sql, const std::optional<QString>& cashboxHistoryId,
                                                                   const QSet<QString>& unsentIds);
    // Hard delete, also of the child rows that no foreign key reaches. Returns the orders deleted.
    static int deleteByIds(Sql& sql, const QStringList& ids);
    [[nodiscard]] static std::vector<OrderTableData> searchOrderRows(Sql& sql, const OrderSearch& query);
    // The same orders in the same order as searchOrderRows, each as a list row. Full order rows are
    // wide: over thousands of orders, reading them is most of the list's cost.
    [[nodiscard]] static std::vector<OrderListRow> searchOrderList(Sql& sql, const OrderSearch& query);
    // The number of matching orders and the ids of page `page` (from 1) of `limit`, in the order of
    // searchOrderRows: every id when `limit` is not above 0 or not below the number; none past the
    // end. One consistent read.
    [[nodiscard]] static OrderListPage searchOrderPage(Sql& sql, const OrderSearch& query, int limit, int page);
    // The sums over every matching order, without loading one. A range of days with no other
    // filter is summed from the figures kept per day, but for the days changed since they were
    // kept (order_dao_kept_days.h).
    [[nodiscard]] static OrderListFigures searchOrderFigures(Sql& sql, const OrderSearch& query);
    // For such a search, keeps anew the figures of the range's changed days (the kept tables made
    // first when missing); nothing for any other search. The asynchronous searchOrderFigures does
    // this before it reads.
    static void keepDayFigures(Sql& sql, const OrderSearch& query);
    [[nodiscard]] static std::vector<OrderTableData> draftPostponeRows(Sql& sql, const QString& companyId,
                                                                      const QString& customerId, bool drafts,
                                                                      const QStringList& parkStatuses,
                                                                      const QString& scannedNumber,
                                                                      const std::optional<QString>& shopId);
    [[nodiscard]] static std::vector<OrderTableData> returnExchangeRows(Sql& sql, const QString& companyId,
                                                                       const std::optional<QString>& customerId,
                                                                       const QString& scannedNumber,
                                                                       const QString& search);

    // The server copy with the local state that must survive a merge.
    [[nodiscard]] static OrderSnapshot mergeFromServer(const std::optional<OrderSnapshot>& local,
                                                       const OrderSnapshot& server, qint64 nowMs);
    [[nodiscard]] static OrderSkipFieldsRecord mergeSkipFields(const std::optional<OrderSkipFieldsRecord>& stored,
                                                               const std::optional<OrderSkipFieldsRecord>& patch);
    // The longest search text used, in UTF-16 units: far above any order number or name, and far
    // below the size at which SQLite refuses a LIKE pattern as too complex.
    static constexpr qsizetype maxSearchTextLength = 1000;
    // The text a search looks for: without NUL characters (SQLite would end the pattern there and
    // match everything) and cut to maxSearchTextLength without splitting a character.
    [[nodiscard]] static QString searchText(const QString& text);
    // A contains-pattern for LIKE ... ESCAPE '\' over lower-cased columns, of searchText(text).
    [[nodiscard]] static QString likeContains(const QString& text);

    // --- asynchronous ---
    QCoro::Task<> put(OrderSnapshot snapshot);
    QCoro::Task<> putAll(std::vector<OrderSnapshot> snapshots);
    QCoro::Task<> addUpdate(std::optional<OrderSnapshot> snapshot);
    QCoro::Task<> addUpdateBulk(std::vector<OrderSnapshot> snapshots);
    // Merges a page of server copies; false (logged) on any failure, with nothing written.
    QCoro::Task<bool> addBulk(std::vector<OrderSnapshot> serverCopies);
    QCoro::Task<bool> importAll(std::vector<OrderSnapshot> snapshots);
    // Raises the order's revision and merges the skip-field patch; nothing when it is not stored.
    QCoro::Task<> markChanged(QString orderId, std::optional<OrderSkipFieldsRecord> patch);

    QCoro::Task<std::optional<OrderSnapshot>> get(std::optional<QString> orderId);
    QCoro::Task<std::vector<OrderSnapshot>> hydrateIds(QStringList ids);
    QCoro::Task<QSet<QString>> getIds();
    // The same inside the caller's transaction.
    static QSet<QString> getIds(Sql& sql);
    QCoro::Task<std::vector<OrderSnapshot>> getAllOrders();
    QCoro::Task<qint64> count();
    // The order now (absent when not stored), then again whenever its rows change.
    Stream<std::optional<OrderSnapshot>> watchOrder(QString orderId);
    // The order tables changed by each commit that touched one of them.
    Stream<QSet<QString>> watchChanges();

    QCoro::Task<std::vector<OrderTableData>> searchOrderRows(OrderSearch query);
    QCoro::Task<std::vector<OrderListRow>> searchOrderList(OrderSearch query);
    QCoro::Task<OrderListFigures> searchOrderFigures(OrderSearch query);
    QCoro::Task<std::vector<OrderTableData>> draftPostponeRows(QString companyId, QString customerId, bool drafts,
                                                              QStringList parkStatuses, QString scannedNumber,
                                                              std::optional<QString> shopId);
    QCoro::Task<std::vector<OrderTableData>> returnExchangeRows(QString companyId, std::optional<QString> customerId,
                                                               QString scannedNumber, QString search);
    // The paid returns of `parentId` that are not deleted.
    QCoro::Task<std::vector<OrderSnapshot>> getReturnsByParentId(QString parentId);
    // Its returns not paid yet and not deleted: a return cheque or a sale page's return still
    // open, which takes back its units once it is paid.
    QCoro::Task<std::vector<OrderSnapshot>> getOpenReturnsByParentId(QString parentId);
    // Both inside the caller's transaction.
    static std::vector<OrderSnapshot> paidReturnsOf(Sql& sql, const QString& parentId);
    static std::vector<OrderSnapshot> openReturnsOf(Sql& sql, const QString& parentId);
    QCoro::Task<std::vector<OrderSnapshot>> getByNumber(QString orderNumber);
    QCoro::Task<QStringList> getChildIds(QString parentId);
    // The same inside the caller's transaction: the returns and exchanges made from the order that
    // are not deleted and whose paid flag is true or absent.
    static QStringList getChildIds(Sql& sql, const QString& parentId);
    QCoro::Task<std::vector<OrderOrigin>> getOrigins(QString companyId, std::optional<QString> shopId);
    QCoro::Task<QStringList> getParkedBasketIds();
    QCoro::Task<std::vector<SoldLine>> getSoldLines();
    // Postponed orders whose paid flag is known: the candidates of the park-status refresh.
    QCoro::Task<std::vector<OrderSnapshot>> getParkStatusCandidates();
    // Origins of the given orders (empty ids and repeats dropped); empty on error.
    QCoro::Task<std::vector<OrderOrigin>> getOriginsOf(QStringList orderIds);
    // The orders of a cash shift (absent: no shift) that are parked baskets or still unsent.
    QCoro::Task<std::vector<OrderSnapshot>> getUnsentOfShift(std::optional<QString> cashboxHistoryId,
                                                             QSet<QString> unsentIds);
    // Parked baskets and orders that carry an error type.
    // Orders not yet paid and not deleted: drafts and parked baskets, work the till still holds.
    QCoro::Task<QStringList> getUnpaidIds();
    QCoro::Task<QStringList> getParkedIds();
    // The customers of the given orders.
    QCoro::Task<QSet<QString>> getCustomerIdsOf(QSet<QString> orderIds);
    // The company's orders whose delivery gave up ("retry limit reached").
    QCoro::Task<std::vector<OrderSnapshot>> getOrdersWithErrorType(QString companyId);

    // Soft-deletes the order and takes back what it took: returned quantities on its parent's lines
    // and the stock of what it sold. A draft took no stock; a second delete takes nothing back.
    QCoro::Task<> deleteOrder(QString orderId);
    // The same soft delete inside a caller's transaction, with the hooks this store holds now
    // (taken on the event loop's thread, like every job's). The tables it writes: deleteTables().
    [[nodiscard]] std::function<void(Sql&, const QString&)> deleterInTransaction() const;
    // Takes a deletion back inside a caller's transaction: the order is no longer deleted and takes
    // again what its deletion gave back, so however often it is deleted and restored its stock is
    // given back at most once. An order that is not deleted is left as it is. Tables: deleteTables().
    [[nodiscard]] std::function<void(Sql&, const QString&)> restorerInTransaction() const;
    [[nodiscard]] static QStringList deleteTables();
    // Puts `copy`, the server's version of the order that the user took over the till's, in the
    // stored order's place inside a caller's transaction, and moves the stock (and a return's count
    // on its parent's lines) from what the till holds for the order to what the copy holds, once:
    // a deleted order whose deletion gave its stock back holds nothing, a deleted copy takes
    // nothing, and taking the same copy again moves nothing. An order not stored here took nothing
    // from this till's stock, which the server's already counts: the copy is stored, nothing moves.
    // Whether a deletion gave the stock back follows the order's create in the queue, so this runs
    // before the order's operations are settled. Tables: deleteTables().
    [[nodiscard]] std::function<void(Sql&, const OrderSnapshot&)> replacerInTransaction() const;
    QCoro::Task<std::optional<int>> deleteBulk(QStringList ids);
    QCoro::Task<> deleteById(QString orderId);
    QCoro::Task<int> clear();
    QCoro::Task<> clearExcept(QSet<QString> keep);

    // --- Moving unsent orders onto a new cash shift (outbound synchronisation) ---
    // In one transaction: the orders of the old shift (none: orders without one) that are parked
    // baskets or still wait for their creation get the cash box and the new shift, their revision
    // raised and their error type cleared; their waiting order operations (not a running one)
    // follow the new revision. Returns the moved ids; a failure rolls everything back and reaches
    // the caller.
    static QStringList moveUnsentToShift(Sql& sql, const QString& cashboxId, const QString& newHistoryId,
                                         const std::optional<QString>& oldHistoryId);
    QCoro::Task<QStringList> moveUnsentToShift(QString cashboxId, QString newHistoryId, std::optional<QString> oldHistoryId);

    // --- return list ---
    // The orders of returnExchangeRows, in the same order, each as a narrow list row.
    [[nodiscard]] static std::vector<ReturnListRow> returnExchangeList(Sql& sql, const QString& companyId,
                                                                       const std::optional<QString>& customerId,
                                                                       const QString& scannedNumber,
                                                                       const QString& search);
    QCoro::Task<std::vector<ReturnListRow>> returnExchangeList(QString companyId, std::optional<QString> customerId,
                                                               QString scannedNumber, QString search);

private:
    struct DeleteHooks {
        CreationFailedHook creationFailedForGood;
        std::shared_ptr<OrderStockLedger> stockLedger;
    };
    static void deleteOrderIn(Sql& sql, const QString& orderId, const DeleteHooks& hooks);
    static void restoreOrderIn(Sql& sql, const QString& orderId, const DeleteHooks& hooks);
    static void replaceOrderIn(Sql& sql, const OrderSnapshot& copy, const DeleteHooks& hooks);
    static void moveWhatItTook(Sql& sql, const OrderSnapshot& order, double direction, OrderStockLedger& stockLedger);

    MarvoSqliteDatabase& _db;
    PendingHook _pendingMutationsAmong;
    CreationFailedHook _creationFailedForGood;
    std::shared_ptr<OrderStockLedger> _stockLedger;
};

}  // namespace marvo
