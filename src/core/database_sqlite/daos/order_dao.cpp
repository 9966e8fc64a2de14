#include "core/database_sqlite/daos/distinct_texts.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_dao_kept_days.h"
#include "core/database_sqlite/daos/order_dao_kept_rows.h"
#include "core/database_sqlite/daos/order_dao_search_text.h"
#include "core/database_sqlite/daos/order_goods_counted.h"
#include "core/database_sqlite/daos/order_line_reads.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <map>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/sale_returnable.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/read_race.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_customer_phone_number_table.h"
#include "core/database_sqlite/tables/order_customer_table.h"
#include "core/database_sqlite/tables/order_debt_payment_table.h"
#include "core/database_sqlite/tables/order_debt_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_info_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_table.h"
#include "core/database_sqlite/tables/order_item_product_currency_price_table.h"
#include "core/database_sqlite/tables/order_item_product_custom_field_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_shop_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_table.h"
#include "core/database_sqlite/tables/order_item_product_set_product_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_price_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_stock_table.h"
#include "core/database_sqlite/tables/order_item_product_table.h"
#include "core/database_sqlite/tables/order_item_seller_role_table.h"
#include "core/database_sqlite/tables/order_item_seller_table.h"
#include "core/database_sqlite/tables/order_item_table.h"
#include "core/database_sqlite/tables/order_payment_company_payment_type_table.h"
#include "core/database_sqlite/tables/order_payment_table.h"
#include "core/database_sqlite/tables/order_promo_code_table.h"
#include "core/database_sqlite/tables/order_skip_field_value_table.h"
#include "core/database_sqlite/tables/order_skip_fields_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/order_user_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_child_tables.h"
#include "core/database_sqlite/tables/product_table.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

constexpr const char* kitProductType = "864c77c7-5407-45dc-8289-3162b71dc653";
constexpr const char* stockKeepingProductType = "69e939aa-9b8f-46a9-b605-8b2675475b7b";

// The ids in pieces of one IN list each, for reads that need the ids of a piece themselves.
std::vector<QStringList> chunksOf(const QStringList& ids) {
    std::vector<QStringList> out;
    for (const auto& chunk : splitIntoSqlChunks(std::vector<QString>(ids.begin(), ids.end())))
        out.emplace_back(chunk.begin(), chunk.end());
    return out;
}

template <typename Row>
std::vector<Row> selectInOrder(Sql& sql, const QString& whereAndOrder, const SqlValues& values) {
    Query q = sql.query(QStringLiteral("SELECT * FROM ") + quoted(TableOf<Row>::name) + u' ' + whereAndOrder, values);
    return readRows<Row>(q);
}

template <typename Row>
std::vector<Row> ownedRows(Sql& sql, const QStringList& ids) {
    std::vector<Row> rows;
    for (const auto& chunk : chunksOf(ids)) {
        const InList in = InList::of(chunk);
        auto part = selectInOrder<Row>(sql, QStringLiteral("WHERE order_id IN %1 ORDER BY rowid").arg(in.sql()), in.values());
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return rows;
}

// INSERT OR REPLACE of many rows per statement. Every column is bound, nulls as NULL: on a
// replace an omitted nullable column ends up NULL all the same, and NOT NULL columns are always set.
template <typename Row>
void insertAll(Sql& sql, const std::vector<Row>& rows) {
    if (rows.empty()) return;
    constexpr std::size_t columns = columnCount<Row>;
    constexpr std::size_t rowsPerStatement = 30000 / columns;
    QStringList names;
    forEachColumn<Row>([&](const auto& c, std::size_t) { names << quoted(c.sqlName); });
    const QString head = QStringLiteral("INSERT OR REPLACE INTO ") + quoted(TableOf<Row>::name) + QStringLiteral(" (") +
                         names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ");
    const QString tuple = u'(' + placeholders(columns) + u')';
    for (std::size_t start = 0; start < rows.size(); start += rowsPerStatement) {
        const std::size_t end = std::min(rows.size(), start + rowsPerStatement);
        QString text = head;
        SqlValues values;
        values.reserve((end - start) * columns);
        for (std::size_t i = start; i < end; ++i) {
            if (i > start) text += QStringLiteral(", ");
            text += tuple;
            forEachColumn<Row>([&](const auto& c, std::size_t) { values.push_back(bindMember(rows[i].*(c.member))); });
        }
        sql.exec(text, values);
    }
}

void deleteChildRows(Sql& sql, const QStringList& ids) {
    for (const auto& chunk : chunksOf(ids)) {
        const InList in = InList::of(chunk);
        for (const auto& table : OrderDao::ownedTables())
            sql.exec(QStringLiteral("DELETE FROM \"%1\" WHERE order_id IN %2").arg(table, in.sql()), in.values());
    }
}

template <typename E>
QString knownNamesList() {
    QStringList names;
    for (const auto& [value, name] : EnumDescription<E>::values) names << u'\'' + QLatin1String(name) + u'\'';
    return names.join(QStringLiteral(", "));
}

// Child rows whose stored enum name this build does not know are left out of the snapshots it
// reads, so a rewrite of the order (which deletes and re-inserts its child rows) would lose them.
// They are set aside before the rewrite and put back after it, as stored. A kept skip-field
// value goes back only while its skip-field row still exists (a rewrite without skip fields
// removes them as a whole).
struct UnreadableChildRows {
    const char* table;
    QString condition;  // over the table's columns: the rows no snapshot holds
    const char* parentCheck;
};

const std::array<UnreadableChildRows, 2>& unreadableChildRows() {
    static const std::array<UnreadableChildRows, 2> kinds{{
        {"order_debts", QStringLiteral("kind NOT IN (") + knownNamesList<OrderDebtKind>() + u')',
         "order_id IN (SELECT id FROM main.orders)"},
        {"order_skip_field_values", QStringLiteral("field NOT IN (") + knownNamesList<OrderSkipFieldList>() + u')',
         "order_id IN (SELECT order_id FROM main.order_skip_fields)"},
    }};
    return kinds;
}

// Which kinds of `unreadableChildRows()` had rows set aside.
using SetAsideKinds = std::array<bool, 2>;

bool containsUnreadableRows(Sql& sql, const UnreadableChildRows& kind, const QStringList& chunk) {
    const InList in = InList::of(chunk);
    Query probe = sql.query(QStringLiteral("SELECT 1 FROM main.\"%1\" WHERE order_id IN %2 AND %3 LIMIT 1")
                                .arg(QLatin1String(kind.table), in.sql(), kind.condition),
                            in.values());
    return probe.next();
}

SetAsideKinds setAsideUnreadableRows(Sql& sql, const std::vector<QStringList>& chunks) {
    SetAsideKinds setAside{};
    const auto& kinds = unreadableChildRows();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const auto& kind = kinds[k];
        const QString table = QStringLiteral("kept_") + QLatin1String(kind.table);
        for (const auto& chunk : chunks) {
            // Nearly always there is nothing to keep: an indexed look first, the temporary table
            // only when such a row is there.
            if (!containsUnreadableRows(sql, kind, chunk)) continue;
            if (!setAside[k])
                sql.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"%1\" AS SELECT * FROM main.\"%2\" WHERE 0")
                             .arg(table, QLatin1String(kind.table)));
            setAside[k] = true;
            const InList in = InList::of(chunk);
            sql.exec(QStringLiteral("INSERT INTO temp.\"%1\" SELECT * FROM main.\"%2\" WHERE order_id IN %3 AND %4")
                         .arg(table, QLatin1String(kind.table), in.sql(), kind.condition),
                     in.values());
        }
    }
    return setAside;
}

void restoreUnreadableRows(Sql& sql, const SetAsideKinds& setAside) {
    const auto& kinds = unreadableChildRows();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!setAside[k]) continue;
        const auto& kind = kinds[k];
        const QString kept = QStringLiteral("kept_") + QLatin1String(kind.table);
        sql.exec(QStringLiteral("INSERT OR IGNORE INTO main.\"%1\" SELECT * FROM temp.\"%2\" WHERE %3")
                     .arg(QLatin1String(kind.table), kept, QLatin1String(kind.parentCheck)));
        sql.exec(QStringLiteral("DELETE FROM temp.\"%1\"").arg(kept));
    }
}

double orZero(const std::optional<double>& v) {
    return v.value_or(0.0);
}

bool isEmptyText(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

// A draft or an open cart was never sold, so it never took stock. A return did: its lines carry
// the returned quantity, which the shared correction (quantity minus returned) takes back out.
bool tookStock(const OrderSnapshot& order) {
    if (order.parkStatus == QStringLiteral("draft")) return false;
    const bool sold = order.isPaid == true || !isEmptyText(order.displaySoldAt) || !isEmptyText(order.futureTime);
    return sold;
}

// A postponed order not yet paid: its quantities still sit in the shop's inactive stock.
bool stillParked(const OrderSnapshot& order) {
    return !isEmptyText(order.futureTime) && order.isPaid != true && order.parkStatus != QStringLiteral("completed");
}

std::vector<OrderTableData> readOrderRows(Sql& sql, const QString& text, const SqlValues& values) {
    Query q = sql.query(text, values);
    return readRows<OrderTableData>(q);
}

// Values bound to numbered placeholders: add() returns "?n" for the value it appended.
struct Bound {
    SqlValues values;
    QString add(SqlValue v) {
        values.push_back(std::move(v));
        return u'?' + QString::number(values.size());
    }
    QString addAll(const QStringList& items) {
        QStringList marks;
        for (const auto& item : items) marks << add(item);
        return marks.join(QStringLiteral(", "));
    }
};

QString scannedNumberLike(const QString& scannedNumber, Bound& bound) {
    if (OrderDao::searchText(scannedNumber).isEmpty()) return {};
    return QStringLiteral(" or o.order_number_lower like ") + bound.add(OrderDao::likeContains(scannedNumber.toLower())) +
           QLatin1String(likeEscapeClause);
}

const QString notDeleted = QStringLiteral("(deleted IS NULL OR deleted = 0)");

std::vector<OrderSnapshot> whereRows(Sql& sql, const QString& condition, const SqlValues& values) {
    return sql.readTransaction([&] {
        return OrderDao::hydrate(sql, selectRows<OrderTableData>(sql, QStringLiteral("WHERE ") + condition, values));
    });
}

}  // namespace

std::optional<OrderStockLedger::Product> SqlOrderStockLedger::product(Sql& sql, const QString& productId) {
    Query q = sql.query(QStringLiteral("SELECT product_type_id FROM products WHERE id = ?"), {productId});
    if (!q.next()) return std::nullopt;
    Product p;
    if (const auto v = q.value(0); !isNull(v)) p.productTypeId = sqlValueText(v);
    Query parts = sql.query(
        QStringLiteral("SELECT product_id, measurement_value FROM product_set_products WHERE kit_id = ? ORDER BY rowid"),
        {productId});
    while (parts.next()) {
        Component c;
        if (const auto v = parts.value(0); !isNull(v)) c.productId = sqlValueText(v);
        if (const auto v = parts.value(1); !isNull(v)) c.measurementValue = SqlTraits<double>::read(v, "measurement_value");
        p.setProducts.push_back(std::move(c));
    }
    return p;
}

void SqlOrderStockLedger::addStock(Sql& sql, const QString& productId, const QString& shopId, double activeDelta,
                                   double inactiveDelta) {
    if (inactiveDelta == 0) {
        sql.exec(QStringLiteral("UPDATE product_shop_stocks SET total_active_measurement_value = "
                                "coalesce(total_active_measurement_value, 0) + ? WHERE product_id = ? AND shop_id = ?"),
                 {activeDelta, productId, shopId});
        return;
    }
    sql.exec(QStringLiteral("UPDATE product_shop_stocks SET total_active_measurement_value = "
                            "coalesce(total_active_measurement_value, 0) + ?, total_inactive_measurement_value = "
                            "coalesce(total_inactive_measurement_value, 0) + ? WHERE product_id = ? AND shop_id = ?"),
             {activeDelta, inactiveDelta, productId, shopId});
}

namespace {
QSet<QString> nothingPending(Sql&, const QStringList&) {
    return {};
}
bool noCreationFailed(Sql&, const QString&) {
    return false;
}
}  // namespace

OrderDao::OrderDao(MarvoSqliteDatabase& db)
    : _db(db),
      _pendingMutationsAmong(&nothingPending),
      _creationFailedForGood(&noCreationFailed),
      _stockLedger(std::make_shared<SqlOrderStockLedger>()) {}

void OrderDao::setPendingMutationsAmong(PendingHook hook) {
    _pendingMutationsAmong = hook ? std::move(hook) : PendingHook(&nothingPending);
}

void OrderDao::setCreationFailedForGood(CreationFailedHook hook) {
    _creationFailedForGood = hook ? std::move(hook) : CreationFailedHook(&noCreationFailed);
}

void OrderDao::setStockLedger(std::shared_ptr<OrderStockLedger> ledger) {
    _stockLedger = ledger ? std::move(ledger) : std::make_shared<SqlOrderStockLedger>();
}

// The child tables with a cascading foreign key come from the schema registry's closure of orders
// (each listed after the table it hangs from; deletes walk it backwards, so a child's rows are gone
// before its parent's delete would cascade into them). The line tables without a foreign key have
// nothing to cascade from: the store names them and deletes their rows itself, first.
const QStringList& OrderDao::ownedTables() {
    static const QStringList tables = [] {
        QStringList owned = tablesOf<OrderItemProductPromoShopTableData, OrderItemProductPromoTableData,
                                     OrderItemProductCurrencyPriceTableData, OrderItemProductShopPriceTableData,
                                     OrderItemProductShopStockTableData, OrderItemProductSetProductTableData,
                                     OrderItemSellerRoleTableData, OrderItemSellerTableData,
                                     OrderItemMarkingCodeTableData, OrderItemMarkingCodeInfoTableData>();
        QStringList closure = schemaRegistry().withCascades(tablesOf<OrderTableData>());
        closure.removeAll(tableName<OrderTableData>());
        for (auto it = closure.crbegin(); it != closure.crend(); ++it) owned << *it;
        return owned;
    }();
    return tables;
}

const QStringList& OrderDao::allTables() {
    static const QStringList tables = tablesOf<OrderTableData>() + ownedTables();
    return tables;
}

void OrderDao::putAll(Sql& sql, const std::vector<OrderSnapshot>& snapshots) {
    if (snapshots.empty()) return;
    const auto withoutId = std::count_if(snapshots.begin(), snapshots.end(),
                                         [](const OrderSnapshot& s) { return isEmptyText(s.id); });
    if (withoutId > 0) {
        // Written on the database worker; the log belongs to the event loop.
        const QString message = QStringLiteral("OrderDao: %1 order(s) without an id were not written").arg(withoutId);
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [message] { Log::w(message); }, Qt::QueuedConnection);
    }
    auto latest = OrderRows::latestById(snapshots);
    if (latest.empty()) return;

    // A rewrite without a confirmation time keeps the stored one.
    QStringList unconfirmed;
    QHash<QString, std::size_t> positionOf;
    for (std::size_t i = 0; i < latest.size(); ++i) {
        positionOf.insert(*latest[i].id, i);
        if (!latest[i].serverConfirmedAtMs) unconfirmed << *latest[i].id;
    }
    for (const auto& chunk : chunksOf(unconfirmed)) {
        const InList in = InList::of(chunk);
        Query q = sql.query(QStringLiteral("SELECT id, server_confirmed_at_ms FROM orders WHERE id IN %1 AND "
                                           "server_confirmed_at_ms IS NOT NULL")
                                .arg(in.sql()),
                            in.values());
        while (q.next())
            latest[positionOf.value(sqlValueText(q.value(0)))].serverConfirmedAtMs =
                SqlTraits<qint64>::read(q.value(1), "server_confirmed_at_ms");
    }
    // An order made here stays made here: through the wipe of its rows and their download again.
    QStringList madeHere, madeElsewhere;
    for (const auto& s : latest) (s.createdOffline ? madeHere : madeElsewhere) << *s.id;
    for (const auto& chunk : chunksOf(madeElsewhere)) {
        const InList in = InList::of(chunk);
        Query q = sql.query(QStringLiteral("SELECT order_id FROM till_orders WHERE order_id IN %1").arg(in.sql()), in.values());
        while (q.next()) latest[positionOf.value(sqlValueText(q.value(0)))].createdOffline = true;
    }

    QStringList ids;
    for (const auto& s : latest) ids << *s.id;
    // All of it in one transaction (joining the caller's when there is one), so no caller can be
    // left with an order whose old lines are gone and whose new lines were never written.
    sql.transaction([&] {
        // The search's sets of payment types and sellers, once per order rather than once per row.
        const bool deferred = order_search_text::deferSets(sql, ids);
        const SetAsideKinds setAside = setAsideUnreadableRows(sql, chunksOf(ids));
        deleteChildRows(sql, ids);
        OrderRows::forEachGroup(latest, [&](const OrderRows& batch) {
            batch.forEachList([&](const auto& rows) { insertAll(sql, rows); });
        });
        restoreUnreadableRows(sql, setAside);
        if (deferred) order_search_text::makeDeferredSets(sql, ids);
        if (!madeHere.isEmpty())
            sql.exec(QStringLiteral("INSERT OR IGNORE INTO till_orders (order_id) SELECT value FROM json_each(?1)"),
                     {jsonArrayOf(madeHere)});
    });
}

std::vector<OrderTableData> OrderDao::byIds(Sql& sql, const QStringList& ids) {
    std::vector<OrderTableData> rows;
    for (const auto& chunk : chunksOf(ids)) {
        const InList in = InList::of(chunk);
        auto part = selectInOrder<OrderTableData>(sql, QStringLiteral("WHERE id IN %1").arg(in.sql()), in.values());
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return rows;
}

OrderRows OrderDao::ownedBy(Sql& sql, std::vector<OrderTableData> rows) {
    QStringList ids;
    for (const auto& r : rows) ids << r.id;
    OrderRows out;
    out.orders = std::move(rows);
    if (ids.isEmpty()) return out;
    out.customers = ownedRows<OrderCustomerTableData>(sql, ids);
    out.customerPhoneNumbers = ownedRows<OrderCustomerPhoneNumberTableData>(sql, ids);
    out.users = ownedRows<OrderUserTableData>(sql, ids);
    out.debts = ownedRows<OrderDebtTableData>(sql, ids);
    out.debtPayments = ownedRows<OrderDebtPaymentTableData>(sql, ids);
    out.skipFields = ownedRows<OrderSkipFieldsTableData>(sql, ids);
    out.skipFieldValues = ownedRows<OrderSkipFieldValueTableData>(sql, ids);
    out.promoCodes = ownedRows<OrderPromoCodeTableData>(sql, ids);
    out.items = ownedRows<OrderItemTableData>(sql, ids);
    out.itemSellers = ownedRows<OrderItemSellerTableData>(sql, ids);
    out.itemSellerRoles = ownedRows<OrderItemSellerRoleTableData>(sql, ids);
    out.itemMarkingCodes = ownedRows<OrderItemMarkingCodeTableData>(sql, ids);
    out.itemMarkingCodeInfos = ownedRows<OrderItemMarkingCodeInfoTableData>(sql, ids);
    out.itemProducts = ownedRows<OrderItemProductTableData>(sql, ids);
    out.itemProductShopStocks = ownedRows<OrderItemProductShopStockTableData>(sql, ids);
    out.itemProductShopPrices = ownedRows<OrderItemProductShopPriceTableData>(sql, ids);
    out.itemProductCurrencyPrices = ownedRows<OrderItemProductCurrencyPriceTableData>(sql, ids);
    out.itemProductPromos = ownedRows<OrderItemProductPromoTableData>(sql, ids);
    out.itemProductPromoShops = ownedRows<OrderItemProductPromoShopTableData>(sql, ids);
    out.itemProductSetProducts = ownedRows<OrderItemProductSetProductTableData>(sql, ids);
    out.itemProductCustomFields = ownedRows<OrderItemProductCustomFieldTableData>(sql, ids);
    out.payments = ownedRows<OrderPaymentTableData>(sql, ids);
    out.paymentCompanyPaymentTypes = ownedRows<OrderPaymentCompanyPaymentTypeTableData>(sql, ids);
    return out;
}

std::vector<OrderSnapshot> OrderDao::hydrate(Sql& sql, const std::vector<OrderTableData>& rows) {
    if (rows.empty()) return {};
    return ownedBy(sql, rows).assemble();
}

std::vector<OrderSnapshot> OrderDao::hydrateIds(Sql& sql, const QStringList& ids) {
    std::vector<OrderSnapshot> out;
    for (const auto& chunk : chunksOf(ids)) {
        auto part = sql.readTransaction([&] {
            QHash<QString, OrderTableData> byId;
            for (auto& row : byIds(sql, chunk)) byId.insert(row.id, std::move(row));
            std::vector<OrderTableData> listed;
            for (const auto& id : chunk)
                if (const auto it = byId.constFind(id); it != byId.cend()) listed.push_back(*it);
            return ownedBy(sql, std::move(listed));
        }).assemble();
        out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
}

int OrderDao::deleteByIds(Sql& sql, const QStringList& ids) {
    return sql.transaction([&] {
        // The search's sets of the orders' payment types and sellers are not worked out row by row.
        const bool deferred = order_search_text::deferSets(sql, ids);
        // Ten child tables have no foreign key to orders: remove their rows explicitly.
        deleteChildRows(sql, ids);
        int deleted = 0;
        for (const InList& in : InList::chunks(ids))
            deleted += sql.exec(QStringLiteral("DELETE FROM orders WHERE id IN %1").arg(in.sql()), in.values());
        if (deferred) order_search_text::makeDeferredSets(sql, ids);
        return deleted;
    });
}

QString OrderDao::searchText(const QString& text) {
    QString out = text;
    out.remove(QChar(u'\0'));
    if (out.size() > maxSearchTextLength) {
        qsizetype end = maxSearchTextLength;
        if (out.at(end - 1).isHighSurrogate()) --end;
        out.truncate(end);
    }
    return out;
}

QString OrderDao::likeContains(const QString& text) {
    return u'%' + escapeLike(searchText(text)) + u'%';
}

namespace {

// The delivery states of "orders o" as SQL truth values. Each id list is bound once, as one JSON
// array, the first time a condition needs it.
class DeliverySql {
public:
    DeliverySql(const OrderDeliveries& d, Bound& b) : _d(d), _b(b) {}
    // As DeliveryFigures counts them.
    QString delivered() { return u'(' + among(_d.delivered, _delivered) + QStringLiteral(" or ") + byOrigin() + u')'; }
    QString underway() { return among(_d.underway, _underway); }
    QString refused() { return among(_d.refused, _refused); }
    [[nodiscard]] bool anyRefused() const { return !_d.refused.isEmpty(); }

private:
    QString among(const QStringList& ids, QString& mark) {
        if (ids.isEmpty()) return QStringLiteral("0");
        if (mark.isEmpty())
            mark = _b.add(jsonArrayOf(ids));
        return QStringLiteral("o.id in (select value from json_each(") + mark + QStringLiteral("))");
    }
    // Not in the queue, and made elsewhere or confirmed by the back office.
    QString byOrigin() {
        const QString unqueued = _d.queued.isEmpty() ? QStringLiteral("1") : QStringLiteral("not ") + among(_d.queued, _queued);
        return u'(' + unqueued + QStringLiteral(" and (o.created_offline = 0 or o.server_confirmed_at_ms is not null))");
    }

    const OrderDeliveries& _d;
    Bound& _b;
    QString _queued, _delivered, _underway, _refused;
};

// The sale day of "orders o" (null unless readable), in the text of the sales list's index.
const QString saleDay = QLatin1String(orderSaleDaySql);

// A readable sale day within the range: ten characters that SQLite reads back as that same date,
// not before the first day and not after the last. Said of the index's sale day, so that SQLite
// reads the range off that index; of the day kept in the search's copy of the orders when `kept`,
// through the copy's index of days only when `keptIndexed` ("+" keeps SQLite off it otherwise).
QString soldWithin(const OrderSearch& f, Bound& b, bool kept, bool keptIndexed = false) {
    const QString day = !kept ? saleDay : keptIndexed ? QStringLiteral("o.sale_day") : QStringLiteral("+o.sale_day");
    QStringList bounds;
    if (f.soldFrom) bounds << day + QStringLiteral(" >= ") + b.add(*f.soldFrom);
    if (f.soldTo) bounds << day + QStringLiteral(" <= ") + b.add(*f.soldTo);
    return u'(' + bounds.join(QStringLiteral(" and ")) + u')';
}

// How a typed text finds its orders: by looking at the names of every order the other
// conditions leave, first through the trigram index (order_dao_search_text.h), whose
// candidates are then checked the same way in the search's copy of their rows, or in every row of
// that copy (a text too short for the index, or one it narrows too little): the copy holds all a
// filter tests (the payment types and sellers among them) and the statistics' sums in one narrow
// row, where the orders' own rows are wide and those filters and sums read other tables per order.
// A range of days short against the copy is read through the copy's index of sale days
// (keptRowsOfDays), any other in one pass over the copy (keptRows).
enum class TextRead { eachOrder, throughIndex, keptRows, keptRowsOfDays };

QString salesCondition(const OrderSearch& f, Bound& b, bool keptRows);
QString textIndexMatch(const OrderSearch& f);

// Which orders of the search a condition keeps. With a range of days the search is read in two
// parts: the orders sold within it (a range of the sales list's index) and the refused orders
// outside it, which the search keeps whatever their day (found by id; there are few).
enum class SalesPart { every, withinRange, refusedOutside };

[[nodiscard]] bool readInTwoParts(const OrderSearch& f) {
    return (f.soldFrom || f.soldTo) && !f.deliveries.refused.isEmpty();
}

// The orders "o" a part of the search reads: the search's copy of the rows when it is narrowed by
// the text index (the refused orders outside the range are looked up by id in the orders).
bool readsKeptRows(const OrderSearch& f, SalesPart part, TextRead read) {
    if (part == SalesPart::refusedOutside) return false;
    return read == TextRead::keptRows || read == TextRead::keptRowsOfDays ||
           (read == TextRead::throughIndex && !textIndexMatch(f).isEmpty());
}

// The orders "o" a part of the search reads, as a FROM list. The copy of the rows is read in the
// order of the text index's candidates, each looked up by its rowid: the candidates are neither
// gathered nor sorted first (an "o.rowid IN (...)" list of them would be).
QString salesTables(const OrderSearch& f, SalesPart part, TextRead read) {
    if (!readsKeptRows(f, part, read)) return QStringLiteral("orders o");
    if (read == TextRead::keptRows || read == TextRead::keptRowsOfDays) return QStringLiteral("order_search_rows o");
    return QStringLiteral("order_search_text t join order_search_rows o on o.rowid = t.rowid");
}

QString salesFrom(const OrderSearch& f, SalesPart part, TextRead read) {
    return QStringLiteral(" from ") + salesTables(f, part, read) + QStringLiteral(" where ");
}

// The whole condition of the sales history search (or of one part of it): the filters, the sale
// days and the delivery.
QString salesWhere(const OrderSearch& f, Bound& b, DeliverySql& delivery, SalesPart part = SalesPart::every,
                   TextRead read = TextRead::eachOrder) {
    // The refused orders outside the range are few and found by id: the index would not help.
    const QString match = read == TextRead::throughIndex && part != SalesPart::refusedOutside ? textIndexMatch(f) : QString();
    const bool kept = readsKeptRows(f, part, read);
    QString c = salesCondition(f, b, kept);
    QString byId;
    if (!match.isEmpty())
        c += QStringLiteral(" and t.order_search_text match ") + b.add(match);
    if (f.soldFrom || f.soldTo) {
        const QString days = soldWithin(f, b, kept, kept && read != TextRead::keptRows);
        switch (part) {
            case SalesPart::every:
                c += delivery.anyRefused() ? QStringLiteral(" and (") + days + QStringLiteral(" or ") + delivery.refused() + u')'
                                           : QStringLiteral(" and ") + days;
                break;
            case SalesPart::withinRange: c += QStringLiteral(" and ") + days; break;
            // A day that is null (unreadable) is outside every range.
            case SalesPart::refusedOutside:
                byId = delivery.refused();
                c += QStringLiteral(" and not coalesce(") + days + QStringLiteral(", 0)");
                break;
        }
    }
    switch (f.delivery) {
        case OrderDeliveryFilter::any: break;
        case OrderDeliveryFilter::madeHere: c += QStringLiteral(" and o.created_offline <> 0"); break;
        case OrderDeliveryFilter::delivered: c += QStringLiteral(" and ") + delivery.delivered(); break;
        case OrderDeliveryFilter::underway: c += QStringLiteral(" and ") + delivery.underway(); break;
        case OrderDeliveryFilter::refused: c += QStringLiteral(" and ") + delivery.refused(); break;
    }
    // The refused orders are looked up by id: "+(...)" keeps SQLite off the company's index, which
    // would read every order of the company to find the few.
    if (!byId.isEmpty()) return byId + QStringLiteral(" and +(") + c + u')';
    return c;
}

QString salesWhere(const OrderSearch& f, Bound& b, SalesPart part = SalesPart::every, TextRead read = TextRead::eachOrder) {
    DeliverySql delivery(f.deliveries, b);
    return salesWhere(f, b, delivery, part, read);
}

// The index's query for the search's texts, or an empty text when one of them is too short for
// the index to narrow.
QString textIndexMatch(const OrderSearch& f) {
    QString match = order_search_text::matchOf(OrderDao::searchText(f.search.toLower()));
    if (match.isEmpty()) return match;
    const QString scanned = OrderDao::searchText(f.scannedNumber.toLower());
    if (scanned.isEmpty()) return match;
    const QString number = order_search_text::numberMatchOf(scanned);
    return number.isEmpty() ? number : match + QStringLiteral(" OR ") + number;
}

// The filters of the sales history search over "orders o" (the search's copy of the rows when
// `keptRows`), its values bound in b.
QString salesCondition(const OrderSearch& f, Bound& b, bool keptRows) {
    // Read from the search's copy of the rows, "+" keeps SQLite off the company's indexes: the
    // orders are looked up by the text index's candidates or by the days of the range, or all read.
    QString c = (keptRows ? QStringLiteral("+o.company_id = ") : QStringLiteral("o.company_id = ")) + b.add(f.companyId);
    if (OrderDao::searchText(f.search).isEmpty() && OrderDao::searchText(f.scannedNumber).isEmpty()) {
        // The empty text's pattern admits any value but null: said directly, it costs nothing per row.
        c += QStringLiteral(" and (o.order_number_lower is not null or o.customer_name_lower is not null or "
                            "o.user_name_lower is not null)");
    } else {
        // The columns and the text are lower case alike, so a plain search for the text within
        // them finds what a contains-pattern would ("%" and "_" as themselves), at half the cost
        // per order: every order of the range is looked at.
        const QString text = b.add(OrderDao::searchText(f.search.toLower()));
        c += QStringLiteral(" and (instr(o.order_number_lower, ") + text + QStringLiteral(") > 0");
        if (!OrderDao::searchText(f.scannedNumber).isEmpty())
            c += QStringLiteral(" or instr(o.order_number_lower, ") + b.add(OrderDao::searchText(f.scannedNumber.toLower())) +
                 QStringLiteral(") > 0");
        c += QStringLiteral(" or instr(o.customer_name_lower, ") + text + QStringLiteral(") > 0 or instr(o.user_name_lower, ") +
             text + QStringLiteral(") > 0)");
    }
    c += QStringLiteral(
        " and (o.future_time is null or o.future_time = '' or o.is_paid = 1 or o.park_status = 'completed' or "
        "o.order_type = 'RETURN' or o.order_type = 'EXCHANGE' or (o.park_status = 'draft' and o.is_paid is null and "
        "o.future_time is not null and o.future_time <> ''))");
    c += QStringLiteral(" and (o.is_paid = 1 or o.is_paid is null)");
    c += f.deleted ? QStringLiteral(" and o.deleted = 1") : QStringLiteral(" and (o.deleted is null or o.deleted = 0)");
    if (f.madeHere) c += QStringLiteral(" and o.created_offline <> 0");
    if (f.minTotal) c += QStringLiteral(" and o.total_price >= ") + b.add(*f.minTotal - 0.00001);
    if (f.maxTotal)
        c += QStringLiteral(" and (o.total_price <= ") + b.add(*f.maxTotal + 0.00001) +
             QStringLiteral(" or (o.total_price is null and o.detail_order_id is not null))");
    if (f.userId && !f.userId->isEmpty()) c += QStringLiteral(" and o.user_id = ") + b.add(*f.userId);
    if (f.fiscalised == true) c += QStringLiteral(" and o.epos_qr_code_url is not null and o.epos_qr_code_url <> ''");
    if (f.fiscalised == false)
        c += QStringLiteral(" and (o.has_epos_info = 0 or o.epos_qr_code_url is null or o.epos_qr_code_url = '')");
    if (f.shopIds && !f.shopIds->isEmpty())
        c += QStringLiteral(" and coalesce(o.shop_id, '') in (") + b.addAll(f.shopIds->split(u',')) + u')';
    // The search's copy of the rows holds the sets of the order's payment types and sellers
    // (order_dao_search_text.h): an order read there is tested in its own row.
    if (f.paymentTypeIds && !f.paymentTypeIds->isEmpty()) {
        if (keptRows) {
            QStringList any;
            for (const QString& id : f.paymentTypeIds->split(u','))
                any << QStringLiteral("instr(o.payment_type_ids, ") + b.add(order_search_text::idInSet(id)) + QStringLiteral(") > 0");
            c += QStringLiteral(" and (") + any.join(QStringLiteral(" or ")) + u')';
        } else {
            // A probe per candidate order through the payments' key: the other conditions have usually
            // thinned the orders out already, so this beats collecting every order paid that way.
            c += QStringLiteral(" and exists (select 1 from order_payments p where p.order_id = o.id and "
                                "p.company_payment_type_id in (") +
                 b.addAll(f.paymentTypeIds->split(u',')) + QStringLiteral("))");
        }
    }
    // The seller filter applies together with the payment-type filter, never instead of it.
    if (f.sellerId && !f.sellerId->isEmpty()) {
        if (keptRows)
            c += QStringLiteral(" and instr(o.seller_ids, ") + b.add(order_search_text::idInSet(*f.sellerId)) + QStringLiteral(") > 0");
        else
            c += QStringLiteral(" and exists (select 1 from order_item_sellers s where s.order_id = o.id and s.seller_id = ") +
                 b.add(*f.sellerId) +
                 QStringLiteral(" and s.rowid = (select min(f.rowid) from order_item_sellers f where f.order_id = s.order_id "
                                "and f.item_id = s.item_id))");
    }
    return c;
}

const QLatin1String salesOrder(" order by o.display_sold_at desc, o.id");

}  // namespace

std::vector<OrderTableData> OrderDao::searchOrderRows(Sql& sql, const OrderSearch& f) {
    Bound b;
    const QString c = salesWhere(f, b);
    return readOrderRows(sql, QStringLiteral("select o.* from orders o where ") + c + salesOrder, b.values);
}

std::vector<OrderListRow> OrderDao::searchOrderList(Sql& sql, const OrderSearch& f) {
    Bound b;
    const QString c = salesWhere(f, b);
    Query q = sql.query(QStringLiteral("select o.id, o.company_id, o.display_sold_at, o.created_offline, "
                                       "o.server_confirmed_at_ms, o.order_type, o.total_price, "
                                       "o.total_products_measurement_value, o.total_services_measurement_value "
                                       "from orders o where ") +
                            c + salesOrder,
                        b.values);
    std::vector<OrderListRow> rows;
    rows.reserve(static_cast<std::size_t>(q.expectedRows()));
    while (q.next()) {
        OrderListRow& r = rows.emplace_back();
        r.id = readColumn<QString>(q, 0, "id");
        r.companyId = readColumn<std::optional<QString>>(q, 1, "company_id");
        r.displaySoldAt = readColumn<std::optional<QString>>(q, 2, "display_sold_at");
        r.createdOffline = readColumn<bool>(q, 3, "created_offline");
        r.serverConfirmedAtMs = readColumn<std::optional<qint64>>(q, 4, "server_confirmed_at_ms");
        r.orderType = readColumn<std::optional<QString>>(q, 5, "order_type");
        r.totalPrice = readColumn<std::optional<double>>(q, 6, "total_price");
        r.totalProductsMeasurementValue = readColumn<std::optional<double>>(q, 7, "total_products_measurement_value");
        r.totalServicesMeasurementValue = readColumn<std::optional<double>>(q, 8, "total_services_measurement_value");
    }
    return rows;
}

namespace {

qint64 countAt(const Query& q, int column) { return readColumn<std::optional<qint64>>(q, column, "count").value_or(0); }
double sumAt(const Query& q, int column) { return readColumn<std::optional<double>>(q, column, "sum").value_or(0); }

// The parts a search is read in, each alone or the whole.
std::vector<SalesPart> partsOf(const OrderSearch& f) {
    if (readInTwoParts(f)) return {SalesPart::withinRange, SalesPart::refusedOutside};
    return {SalesPart::every};
}

// The seventeen order figures that columns 0-16 of `q` hold, in the order every figures read selects
// them, added to `out`.
void addOrderFigures(const Query& q, OrderListFigures& out) {
    out.count += countAt(q, 0);
    out.recorded += countAt(q, 1);
    out.madeHere += countAt(q, 16);
    out.returns += countAt(q, 2);
    out.returnsTotal += sumAt(q, 3);
    out.exchanges += countAt(q, 4);
    out.exchangesTotal += sumAt(q, 5);
    out.productsMeasurement += sumAt(q, 6);
    out.servicesMeasurement += sumAt(q, 7);
    out.reportSales += countAt(q, 8);
    out.reportSalesTotal += sumAt(q, 9);
    out.reportReturns += countAt(q, 10);
    out.reportReturnsTotal += sumAt(q, 11);
    out.reportExchanges += countAt(q, 12);
    out.reportExchangesTotal += sumAt(q, 13);
    out.soldMeasurement += sumAt(q, 14);
    out.returnedMeasurement += sumAt(q, 15);
}

// The list order of a part's orders. Within a range the orders are read in the order of the sales
// list's index (by sale day, then sale time, then id): as the day is the start of the sale time,
// that is the list order itself. (A search narrowed by text is put in order as it is read:
// narrowedPage().)
QString orderOfPart(const OrderSearch& f, SalesPart part) {
    if (part == SalesPart::withinRange || (part == SalesPart::every && (f.soldFrom || f.soldTo) && f.deliveries.refused.isEmpty()))
        return saleDay + QStringLiteral(" desc, o.display_sold_at desc, o.id");
    return QString(salesOrder).mid(10);  // without " order by "
}

// A range of days with no other filter and every delivery state: its orders' count and sums are
// read from the rows kept per day (order_dao_kept_days.h), but for the days noted as changed.
bool readsKeptDays(const OrderSearch& f) {
    const auto given = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    return (f.soldFrom || f.soldTo) && OrderDao::searchText(f.search).isEmpty() &&
           OrderDao::searchText(f.scannedNumber).isEmpty() && !f.deleted && !f.minTotal && !f.maxTotal && !f.fiscalised &&
           !given(f.userId) && !given(f.shopIds) && !given(f.paymentTypeIds) && !given(f.sellerId) &&
           f.delivery == OrderDeliveryFilter::any && !f.madeHere;
}

// True when the part holds just the orders sold within the range.
bool withinRangeOnly(const OrderSearch& f, SalesPart part) {
    return part == SalesPart::withinRange || (part == SalesPart::every && (f.soldFrom || f.soldTo) && f.deliveries.refused.isEmpty());
}

bool keptDaysAnswer(Sql& sql, const OrderSearch& f, SalesPart part) {
    return withinRangeOnly(f, part) && readsKeptDays(f) && order_kept_days::present(sql);
}

// The search of one day of the company with no other filter: what a kept day row sums.
OrderSearch oneDayOf(const OrderSearch& f, const QString& day) {
    OrderSearch d;
    d.companyId = f.companyId;
    d.soldFrom = day;
    d.soldTo = day;
    return d;
}

// The kept tables' condition for the company's days of the range.
QString keptDaysWhere(const OrderSearch& f, Bound& b) {
    QString c = QStringLiteral("company_id = ") + b.add(f.companyId);
    if (f.soldFrom) c += QStringLiteral(" and sale_day >= ") + b.add(*f.soldFrom);
    if (f.soldTo) c += QStringLiteral(" and sale_day <= ") + b.add(*f.soldTo);
    return c;
}

// The days of the range noted as changed since their rows were kept, oldest first.
QStringList changedDays(Sql& sql, const OrderSearch& f) {
    Bound b;
    Query q = sql.query(QStringLiteral("select sale_day from order_days_changed where ") + keptDaysWhere(f, b) +
                            QStringLiteral(" order by sale_day"),
                        b.values);
    QStringList days;
    while (q.next()) days << readColumn<QString>(q, 0, "sale_day");
    return days;
}

// The kept rows "k" of the range's days that are not noted as changed.
QString keptCleanDaysWhere(const OrderSearch& f, Bound& b) {
    return keptDaysWhere(f, b) + QStringLiteral(" and not exists (select 1 from order_days_changed n where "
                                                "n.company_id = k.company_id and n.sale_day = k.sale_day)");
}

// Through the text index when it holds few candidates for the search's texts. Each candidate is
// a lookup of its row in the search's copy of the orders, where the sales list's index walks a
// range's orders at a fraction of that each: with a tenth of a range of 100,000 orders as
// candidates the copy takes about 60 % of the walk's time, with every order about 150 %. Past
// 20,000 candidates (a fifth of such a range) the walk is taken. Counted up to that bound only.
constexpr qint64 mostCandidates = 20000;

qint64 countAtMost(Sql& sql, const QString& text, SqlValues values) {
    const auto found = sql.scalar(text, values);
    return found && std::holds_alternative<qint64>(*found) ? std::get<qint64>(*found) : -1;
}

// True when the search tests more of each order than the sales list's index holds: a typed text,
// or a filter other than the days and the delivery state.
bool testsEachOrder(const OrderSearch& f) {
    const auto given = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    return !OrderDao::searchText(f.search).isEmpty() || !OrderDao::searchText(f.scannedNumber).isEmpty() || f.deleted ||
           f.minTotal || f.maxTotal || f.fiscalised || given(f.userId) || given(f.shopIds) || given(f.paymentTypeIds) ||
           given(f.sellerId);
}

// The copy's rows of a range of days are read through its index of days when they are fewer than a
// fifth of its rows: one found through that index costs about four and a half as much as one read
// in a pass over the copy (measured over 100,000 orders). Counted up to that bound only.
TextRead keptRowsRead(Sql& sql, const OrderSearch& f) {
    if (!f.soldFrom && !f.soldTo) return TextRead::keptRows;
    Bound b;
    const QString days = soldWithin(f, b, true, true);
    const qint64 all = countAtMost(sql, QStringLiteral("select count(*) from order_search_rows"), {});
    b.values.push_back(all / 5 + 1);
    const qint64 inRange = countAtMost(sql,
                                       QStringLiteral("select count(*) from (select 1 from order_search_rows o where ") + days +
                                           QStringLiteral(" limit ?") + QString::number(b.values.size()) + u')',
                                       b.values);
    return inRange >= 0 && inRange * 5 < all ? TextRead::keptRowsOfDays : TextRead::keptRows;
}

// Through the text index when it holds few candidates for the search's texts, else through the
// search's copy of the rows whenever the search tests more of each order than the sales list's
// index holds (the copy is narrow and holds what every filter tests); a bare range of days walks
// that index, read in list order and counted there.
TextRead textReadOf(Sql& sql, const OrderSearch& f) {
    if (!testsEachOrder(f) || !order_search_text::present(sql)) return TextRead::eachOrder;
    const QString match = textIndexMatch(f);
    if (!match.isEmpty()) {
        const qint64 candidates = countAtMost(sql,
                                              QStringLiteral("select count(*) from (select rowid from order_search_text where "
                                                             "order_search_text match ?1 limit ?2)"),
                                              {match, mostCandidates + 1});
        if (candidates >= 0 && candidates <= mostCandidates) return TextRead::throughIndex;
    }
    return keptRowsRead(sql, f);
}

qint64 countMatching(Sql& sql, const OrderSearch& f, TextRead read) {
    qint64 count = 0;
    for (const SalesPart part : partsOf(f)) {
        if (keptDaysAnswer(sql, f, part)) {
            Bound b;
            Query kept = sql.query(QStringLiteral("select sum(k.orders) from order_day_figures k where ") + keptCleanDaysWhere(f, b),
                                   b.values);
            if (kept.next()) count += countAt(kept, 0);
            for (const QString& day : changedDays(sql, f)) {
                Bound d;
                Query n = sql.query(QStringLiteral("select count(*) from orders o where ") + salesWhere(oneDayOf(f, day), d), d.values);
                if (n.next()) count += countAt(n, 0);
            }
            continue;
        }
        Bound b;
        Query n = sql.query(QStringLiteral("select count(*)") + salesFrom(f, part, read) + salesWhere(f, b, part, read), b.values);
        if (n.next()) count += countAt(n, 0);
    }
    return count;
}

// The ids of the matching orders in list order from `offset`, at most `limit` of them when above
// 0. Read in two parts, the first `offset + limit` of the range's orders (read off the index in
// list order, so no more are read) are merged with the refused orders outside it.
QStringList idsFrom(Sql& sql, const OrderSearch& f, qint64 limit, qint64 offset, TextRead read) {
    Bound b;
    QString text;
    if (readInTwoParts(f)) {
        QString within = QStringLiteral("select o.id, o.display_sold_at as sold") + salesFrom(f, SalesPart::withinRange, read) +
                         salesWhere(f, b, SalesPart::withinRange, read) + QStringLiteral(" order by ") +
                         orderOfPart(f, SalesPart::withinRange);
        if (limit > 0) within += QStringLiteral(" limit ") + b.add(offset + limit);
        text = QStringLiteral("select id from (select * from (") + within +
               QStringLiteral(") union all select o.id, o.display_sold_at from orders o where ") +
               salesWhere(f, b, SalesPart::refusedOutside, read) + QStringLiteral(") order by sold desc, id");
    } else {
        text = QStringLiteral("select o.id") + salesFrom(f, SalesPart::every, read) + salesWhere(f, b, SalesPart::every, read) +
               QStringLiteral(" order by ") + orderOfPart(f, SalesPart::every);
    }
    if (limit > 0) text += QStringLiteral(" limit ") + b.add(limit) + QStringLiteral(" offset ") + b.add(offset);
    Query q = sql.query(text, b.values);
    QStringList ids;
    while (q.next()) ids << readColumn<QString>(q, 0, "id");
    return ids;
}

// An order's place down the list: its sale time and id, ordered as the list is (newest sale time
// first, an order without one last, then by id, as SQLite compares texts).
struct FirstUse {
    std::optional<QByteArray> sold;
    QByteArray id;
    [[nodiscard]] bool before(const FirstUse& other) const {
        if (sold != other.sold) return sold && (!other.sold || *sold > *other.sold);
        return id < other.id;
    }
};

// The bytes of a text cell without a copy (valid until the query steps on); another value as
// SQLite would give it as text.
QByteArray bytesOf(const Query& q, int column, const Query::Cell& cell) {
    if (cell.type == SqlType::text) return QByteArray::fromRawData(cell.text, cell.size);
    return readColumn<QString>(q, column, "text").toUtf8();
}

// The place of the order at columns `sold` and `id` of q, its texts pointing into the row.
FirstUse placeInRow(const Query& q, int sold, int id) {
    const Query::Cell soldCell = q.cell(sold);
    FirstUse place;
    if (soldCell.type != SqlType::null) place.sold = bytesOf(q, sold, soldCell);
    place.id = bytesOf(q, id, q.cell(id));
    return place;
}

// The same with texts of its own, to be kept past the row.
FirstUse keptPlace(const FirstUse& place) {
    FirstUse kept;
    if (place.sold) kept.sold = QByteArray(place.sold->constData(), place.sold->size());
    kept.id = QByteArray(place.id.constData(), place.id.size());
    return kept;
}

// The first `most` orders down the list of those offered (all of them when `most` is 0), and
// how many were offered.
class ListHead {
public:
    explicit ListHead(qint64 most) : _most(most) {}
    void offer(const FirstUse& place) {
        ++_offered;
        const auto later = [](const FirstUse& a, const FirstUse& b) { return a.before(b); };
        if (_most > 0 && qint64(_kept.size()) >= _most) {
            // The heap's top is the latest kept: an order after it is not among the first.
            if (!place.before(_kept.front())) return;
            std::pop_heap(_kept.begin(), _kept.end(), later);
            _kept.back() = keptPlace(place);
        } else {
            _kept.push_back(keptPlace(place));
        }
        if (_most > 0) std::push_heap(_kept.begin(), _kept.end(), later);
    }
    [[nodiscard]] qint64 offered() const { return _offered; }
    // The kept orders' ids in list order.
    [[nodiscard]] QStringList ids() {
        std::sort(_kept.begin(), _kept.end(), [](const FirstUse& a, const FirstUse& b) { return a.before(b); });
        QStringList out;
        out.reserve(qsizetype(_kept.size()));
        for (const FirstUse& place : _kept) out << QString::fromUtf8(place.id);
        return out;
    }

private:
    qint64 _most;
    qint64 _offered = 0;
    std::vector<FirstUse> _kept;
};

// The page of a search narrowed by the text index, counted in the same pass as it is read: each
// candidate that passes the conditions is counted, and the first `offset + limit` down the list
// are kept as they come, so nothing is sorted but the page. Read in two parts, the refused orders
// outside the range (few) are offered to the same page and counted with the rest.
OrderListPage narrowedPage(Sql& sql, const OrderSearch& f, int limit, int page, TextRead read) {
    const qint64 offset = limit > 0 ? qint64(limit) * (std::max(page, 1) - 1) : 0;
    ListHead head(limit > 0 ? offset + limit : 0);
    for (const SalesPart part : partsOf(f)) {
        Bound b;
        const QString where = salesWhere(f, b, part, read);
        Query q = sql.query(QStringLiteral("select o.display_sold_at, o.id") + salesFrom(f, part, read) + where, b.values);
        while (q.next()) head.offer(placeInRow(q, 0, 1));
    }
    return OrderListPage{head.offered(), head.ids()};
}

// True when the search is answered from the search's copy of the rows held in memory
// (order_dao_kept_rows.h): whenever its statements would read that copy, but inside a transaction
// that has written (what it wrote may yet be rolled back: the rows held must not take it in).
bool readsRowsInMemory(Sql& sql, const OrderSearch& f) {
    // (The copy in memory tests no origin: the home page's orders made here are read in SQL.)
    return OrderKeptRows::used() && testsEachOrder(f) && !f.madeHere && sqlite3_txn_state(sql.handle(), "main") != SQLITE_TXN_WRITE &&
           order_search_text::present(sql);
}

}  // namespace

OrderListPage OrderDao::searchOrderPage(Sql& sql, const OrderSearch& f, int limit, int page) {
    return sql.readTransaction([&] {
        if (readsRowsInMemory(sql, f)) {
            OrderKeptRows& rows = OrderKeptRows::of(sql);
            if (rows.usable()) return rows.page(sql, f, limit, page);
        }
        const TextRead read = textReadOf(sql, f);
        if (readsKeptRows(f, SalesPart::every, read)) {
            OrderListPage found = narrowedPage(sql, f, limit, page, read);
            // A limit that holds every order shows them all, whatever the page.
            if (limit <= 0 || limit >= found.count) return found;
            const qint64 offset = qint64(limit) * (std::max(page, 1) - 1);
            if (offset >= found.count) return OrderListPage{found.count, {}};
            found.ids = found.ids.mid(offset, limit);
            return found;
        }
        // Counted first (the count reads the index alone), then only the page's ids are read.
        const qint64 count = countMatching(sql, f, read);
        if (count == 0) return OrderListPage{};
        // A limit that holds every order shows them all, whatever the page.
        if (limit <= 0 || limit >= count) return OrderListPage{count, idsFrom(sql, f, 0, 0, read)};
        const qint64 offset = qint64(limit) * (std::max(page, 1) - 1);
        if (offset >= count) return OrderListPage{count, {}};
        return OrderListPage{count, idsFrom(sql, f, limit, offset, read)};
    });
}

namespace {

// By payment type name, in order of first use: down the list, and within an order in the order
// its payments are stored. `firstUses` holds, per name, the order where it is first used; names
// first used on the same order go in the order of their first payment there.
void orderByFirstUse(Sql& sql, const std::vector<FirstUse>& firstUses, OrderListFigures& out) {
    std::vector<std::pair<std::pair<std::size_t, qint64>, OrderPaymentFigures>> ranked;
    for (std::size_t i = 0; i < out.payments.size(); ++i) {
        const FirstUse& use = firstUses[i];
        std::size_t position = 0;
        for (const FirstUse& other : firstUses)
            if (other.before(use)) ++position;
        const bool shared = std::count_if(firstUses.begin(), firstUses.end(),
                                          [&](const FirstUse& other) { return other.id == use.id; }) > 1;
        qint64 firstPayment = 0;
        if (shared) {
            Query first = sql.query(QStringLiteral("select min(p.rowid) from order_payments p left join "
                                                   "order_payment_company_payment_types t on t.order_id = p.order_id and "
                                                   "t.payment_id = p.payment_id where p.order_id = ?1 and coalesce(t.name, '') = ?2"),
                                    {QString::fromUtf8(use.id), out.payments[i].name});
            if (first.next()) firstPayment = countAt(first, 0);
        }
        ranked.push_back({{position, firstPayment}, out.payments[i]});
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.payments.clear();
    for (auto& r : ranked) out.payments.push_back(std::move(r.second));
}

// The order at columns `sold` and `id` of q as the first use of a payment name.
FirstUse firstUseAt(const Query& q, int sold, int id) {
    const auto text = readColumn<std::optional<QString>>(q, sold, "sold");
    return FirstUse{text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt, readColumn<QString>(q, id, "id").toUtf8()};
}

// Adds one payment name's figures, first used on `use`, to those of the same name in `out`.
void addPaymentFigures(OrderListFigures& out, std::vector<FirstUse>& firstUses, OrderPaymentFigures figures,
                       const FirstUse& use) {
    const auto known = std::find_if(out.payments.begin(), out.payments.end(),
                                    [&](const OrderPaymentFigures& p) { return p.name == figures.name; });
    if (known == out.payments.end()) {
        out.payments.push_back(std::move(figures));
        firstUses.push_back(use);
        return;
    }
    known->count += figures.count;
    known->amount += figures.amount;
    FirstUse& earlier = firstUses[std::size_t(known - out.payments.begin())];
    if (use.before(earlier)) earlier = use;
}

// The sums of one part of a search (but its payments) added to those of the search.
void addPartFigures(OrderListFigures& out, const OrderListFigures& p) {
    out.count += p.count;
    out.recorded += p.recorded;
    out.madeHere += p.madeHere;
    out.returns += p.returns;
    out.returnsTotal += p.returnsTotal;
    out.exchanges += p.exchanges;
    out.exchangesTotal += p.exchangesTotal;
    out.productsMeasurement += p.productsMeasurement;
    out.servicesMeasurement += p.servicesMeasurement;
    out.reportSales += p.reportSales;
    out.reportSalesTotal += p.reportSalesTotal;
    out.reportReturns += p.reportReturns;
    out.reportReturnsTotal += p.reportReturnsTotal;
    out.reportExchanges += p.reportExchanges;
    out.reportExchangesTotal += p.reportExchangesTotal;
    out.soldMeasurement += p.soldMeasurement;
    out.returnedMeasurement += p.returnedMeasurement;
}

// The sums of one part of a search read from each matching order's kept sums in one pass over its
// orders, added to `out` as addFiguresOfPart() adds them, each order summed as it comes, so the
// matching orders are neither kept nor sorted. An order of the search's copy of the rows (a search
// the text index narrows) holds its line and payment sums in its own row (order_dao_search_text.h);
// any other comes with its sums kept beside the orders (order_dao_kept_days.h), one row per payment
// name it uses. A payment name's first use is the order of the name's rows that comes first down
// the list.
void sumOrdersOfPart(Sql& sql, const OrderSearch& f, SalesPart part, OrderListFigures& out,
                     std::vector<FirstUse>& firstUses, TextRead read) {
    Bound b;
    const QString where = salesWhere(f, b, part, read);
    const bool ownRow = readsKeptRows(f, part, read);
    // The shift report counts orders not deleted, and only those with a stored detail have lines
    // and payments.
    const QString detailed = QStringLiteral("coalesce(o.deleted, 0) = 0 and o.detail_order_id is not null");
    const QString sums = ownRow ? QStringLiteral("o.line_sold, o.line_returned, o.payment_sums, null, null")
                                : QStringLiteral("l.sold, l.returned, s.name, s.payments, s.amount");
    const QString joined = ownRow ? QString()
                                  : QStringLiteral(" left join order_line_sums l on l.order_id = o.id and ") + detailed +
                                        QStringLiteral(" left join order_payment_sums s on s.order_id = o.id and ") + detailed;
    Query q = sql.query(
        QStringLiteral("select o.rowid, case o.order_type when 'SALE' then 1 when 'RETURN' then 2 when 'EXCHANGE' then 3 "
                       "else 0 end, 0.0 + o.total_price, 0.0 + o.total_products_measurement_value, "
                       "0.0 + o.total_services_measurement_value, "
                       "coalesce(o.deleted, 0) = 0, ") +
            detailed + QStringLiteral(", o.created_offline <> 0 and o.server_confirmed_at_ms is not null, ") + sums +
            QStringLiteral(", o.display_sold_at, o.id, o.created_offline <> 0 from ") + salesTables(f, part, read) + joined +
            QStringLiteral(" where ") + where,
        b.values);
    enum Kind { other, sale, returned, exchanged };
    // Every number read is worked out by SQL (a truth value, a count, "0.0 +" a stored value), so
    // it is an integer, a real or null; a null adds nothing, as SQL's sum() and total() leave it out.
    const auto whole = [&](int column) { return q.cell(column).integer; };
    const auto real = [&](int column) {
        const Query::Cell c = q.cell(column);
        return c.type == SqlType::real ? c.real : double(c.integer);
    };
    OrderListFigures p;
    struct Named {
        QByteArray name;
        qint64 count = 0;
        double amount = 0;
        FirstUse first;
    };
    std::vector<Named> named;
    const auto addNamed = [&](QByteArrayView bytes, qint64 payments, double amount, Kind kind, const FirstUse& place) {
        auto known = std::find_if(named.begin(), named.end(), [&](const Named& n) { return QByteArrayView(n.name) == bytes; });
        if (known == named.end()) {
            named.push_back(Named{bytes.toByteArray(), 0, 0, keptPlace(place)});
            known = named.end() - 1;
        } else if (place.before(known->first)) {
            known->first = keptPlace(place);
        }
        known->count += payments;
        known->amount += (kind == returned ? -1 : 1) * amount;
    };
    std::optional<qint64> last;
    Kind kind = other;  // of the order of the current row
    bool isDetailed = false;
    while (q.next()) {
        const qint64 rowid = q.cell(0).integer;
        if (rowid != last) {  // the order's first row: its own figures and its lines
            last = rowid;
            kind = Kind(whole(1));
            isDetailed = whole(6) != 0;
            const bool kept = whole(5) != 0;
            const Query::Cell total = q.cell(2);
            const bool priced = total.type != SqlType::null;
            const double price = priced ? real(2) : 0.0;
            ++p.count;
            p.recorded += whole(7);
            p.madeHere += whole(15);
            p.productsMeasurement += real(3);
            p.servicesMeasurement += real(4);
            if (kind == returned) {
                ++p.returns;
                if (priced) p.returnsTotal += std::abs(price);
            } else if (kind == exchanged) {
                ++p.exchanges;
                if (priced) p.exchangesTotal += price;
            }
            if (kind == sale && kept) ++p.reportSales;
            if (kind == returned && kept) ++p.reportReturns;
            if (kind == exchanged && kept) ++p.reportExchanges;
            if (isDetailed && priced) {
                if (kind == sale) p.reportSalesTotal += std::abs(price);
                if (kind == returned) p.reportReturnsTotal += std::abs(price);
                if (kind == exchanged) p.reportExchangesTotal += std::abs(price);
            }
            if (q.cell(8).type != SqlType::null && (isDetailed || !ownRow)) {
                if (order_goods::countsSold(kind)) p.soldMeasurement += real(8);
                if (order_goods::countsReturned(kind)) p.returnedMeasurement += real(9);
            }
        }
        const Query::Cell name = q.cell(10);
        if (name.type == SqlType::null || (ownRow && !isDetailed)) continue;
        const QByteArray bytes = bytesOf(q, 10, name);
        const FirstUse place = placeInRow(q, 13, 14);
        if (!ownRow) {
            addNamed(bytes, whole(11), real(12), kind, place);
            continue;
        }
        for (order_search_text::PaymentSumsReader sums(bytes); sums.next();)
            addNamed(sums.name(), sums.payments(), sums.amount(), kind, place);
    }
    addPartFigures(out, p);
    for (const Named& n : named)
        addPaymentFigures(out, firstUses,
                          {ownRow ? order_search_text::PaymentSumsReader::nameOf(n.name) : QString::fromUtf8(n.name), n.count,
                           n.amount},
                          n.first);
}

// The sums of one part of a search, added to `out`; the first use of each payment name (in the
// order of out.payments) in `firstUses`. With `keptSums` (order_dao_kept_days.h) they are read
// from each order's kept sums (sumOrdersOfPart()); without, from its lines and payments.
void addFiguresOfPart(Sql& sql, const OrderSearch& f, SalesPart part, OrderListFigures& out,
                      std::vector<FirstUse>& firstUses, bool keptSums, TextRead read = TextRead::eachOrder) {
    if (keptSums) return sumOrdersOfPart(sql, f, part, out, firstUses, read);
    Bound b;
    const QString c = salesWhere(f, b, part, read);
    // The matching orders are found once (one pass over the sales list's index) and kept for the
    // three sums: of the orders, of their lines and of their payments. The shift report counts
    // orders not deleted, and only those with a stored detail have lines and payments. Each
    // order's place down the list is its rank (newest sale time first, none last) and then its id,
    // so a payment name's first use is, among the orders of its highest rank, the one of the least
    // id: found with the orders of that rank alone, nothing is sorted.
    const QString text =
        QStringLiteral("with m as materialized (select o.id, o.display_sold_at as sold, o.order_type, o.total_price, "
                       "o.total_products_measurement_value as products, o.total_services_measurement_value as services, "
                       "coalesce(o.deleted, 0) = 0 as kept, coalesce(o.deleted, 0) = 0 and o.detail_order_id is not null "
                       "as detailed, o.created_offline <> 0 and o.server_confirmed_at_ms is not null as recorded, "
                       "o.created_offline <> 0 as made_here, "
                       "case when o.display_sold_at is null then '' else '1' || o.display_sold_at end as rank") +
        salesFrom(f, part, read) + c +
        QStringLiteral("), totals as (select count(*), sum(recorded), "
                       "sum(order_type = 'RETURN'), total(case when order_type = 'RETURN' then abs(total_price) end), "
                       "sum(order_type = 'EXCHANGE'), total(case when order_type = 'EXCHANGE' then total_price end), "
                       "total(products), total(services), "
                       "sum(order_type = 'SALE' and kept), "
                       "total(case when order_type = 'SALE' and detailed then abs(total_price) end), "
                       "sum(order_type = 'RETURN' and kept), "
                       "total(case when order_type = 'RETURN' and detailed then abs(total_price) end), "
                       "sum(order_type = 'EXCHANGE' and kept), "
                       "total(case when order_type = 'EXCHANGE' and detailed then abs(total_price) end) from m), "
                       "lines as (") +
        QStringLiteral("select total(") + order_goods::soldSql(QStringLiteral("m"), QStringLiteral("i")) +
        QStringLiteral("), total(") + order_goods::returnedSql(QStringLiteral("m"), QStringLiteral("i")) +
        QStringLiteral(") from m join order_items i on i.order_id = m.id where m.detailed), ") +
        // Each matching order's payments by name: "name", "payments" and "amount" (the order's own
        // sum, before a return's sign).
        QStringLiteral("paid as not materialized (select m.id, m.order_type, m.rank, m.sold, coalesce(t.name, '') as name, "
                       "1 as payments, abs(coalesce(p.paid_amount, 0)) - abs(coalesce(p.returned_amount, 0)) "
                       "as amount from m join order_payments p on p.order_id = m.id "
                       "left join order_payment_company_payment_types t on t.order_id = p.order_id and "
                       "t.payment_id = p.payment_id where m.detailed), ") +
        QStringLiteral("named as (select name, sum(payments) as n, total((case when order_type = 'RETURN' then -1 else 1 "
                       "end) * amount) as amount, max(rank) as best from paid group by name), ") +
        // With one min() in the select, SQLite takes the bare sold from the row of the least id;
        // all of them have the name's highest rank.
        QStringLiteral("payments as (select d.name, d.n, d.amount, min(u.id) as id, u.sold from named d join "
                       "paid u on u.name = d.name and u.rank = d.best group by d.name), ") +
        QStringLiteral("here as (select sum(made_here) from m) ") +
        QStringLiteral("select * from totals cross join lines cross join here left join payments on 1");
    Query q = sql.query(text, b.values);
    bool first = true;
    while (q.next()) {
        if (first) {
            addOrderFigures(q, out);
            first = false;
        }
        if (!readColumn<std::optional<qint64>>(q, 18, "n")) continue;
        addPaymentFigures(out, firstUses, {readColumn<QString>(q, 17, "name"), countAt(q, 18), sumAt(q, 19)},
                          firstUseAt(q, 21, 20));
    }
}

// The sums of the orders sold within the range of a search readsKeptDays() allows, added to
// `out`: the kept rows of the days not noted as changed, and the orders of the noted days summed
// as a kept row would sum them.
void addKeptFigures(Sql& sql, const OrderSearch& f, OrderListFigures& out, std::vector<FirstUse>& firstUses) {
    {
        Bound b;
        Query q = sql.query(QStringLiteral("select sum(orders), sum(recorded), sum(returns), total(returns_total), "
                                           "sum(exchanges), total(exchanges_total), total(products), total(services), "
                                           "sum(report_sales), total(report_sales_total), sum(report_returns), "
                                           "total(report_returns_total), sum(report_exchanges), "
                                           "total(report_exchanges_total), total(sold_measurement), "
                                           "total(returned_measurement), sum(made_here) from order_day_figures k where ") +
                                keptCleanDaysWhere(f, b),
                            b.values);
        if (q.next()) {
            addOrderFigures(q, out);
        }
    }
    {
        // With one max() in the select, SQLite takes the bare first use from the newest day's row:
        // the newest day a name is used on holds its first use down the list.
        Bound b;
        Query q = sql.query(QStringLiteral("select name, sum(payments), total(amount), max(sale_day), first_sold, first_id "
                                           "from order_day_payment_figures k where ") +
                                keptCleanDaysWhere(f, b) + QStringLiteral(" group by name"),
                            b.values);
        while (q.next())
            addPaymentFigures(out, firstUses, {readColumn<QString>(q, 0, "name"), countAt(q, 1), sumAt(q, 2)},
                              firstUseAt(q, 4, 5));
    }
    for (const QString& day : changedDays(sql, f))
        addFiguresOfPart(sql, oneDayOf(f, day), SalesPart::every, out, firstUses, true);
}

}  // namespace

void OrderDao::keepDayFigures(Sql& sql, const OrderSearch& f) {
    if (!readsKeptDays(f)) return;
    order_kept_days::ensure(sql);
    sql.transaction([&] {
        for (const QString& day : changedDays(sql, f)) {
            OrderListFigures d;
            std::vector<FirstUse> firstUses;
            addFiguresOfPart(sql, oneDayOf(f, day), SalesPart::every, d, firstUses, true);
            const SqlValues key{f.companyId, day};
            sql.exec(QStringLiteral("delete from order_day_figures where company_id = ?1 and sale_day = ?2"), key);
            sql.exec(QStringLiteral("delete from order_day_payment_figures where company_id = ?1 and sale_day = ?2"), key);
            sql.exec(QStringLiteral("delete from order_days_changed where company_id = ?1 and sale_day = ?2"), key);
            if (d.count == 0) continue;
            sql.exec(QStringLiteral("insert into order_day_figures values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                                    "?13, ?14, ?15, ?16, ?17, ?18, ?19)"),
                     {f.companyId, day, d.count, d.recorded, d.returns, d.returnsTotal, d.exchanges, d.exchangesTotal,
                      d.productsMeasurement, d.servicesMeasurement, d.reportSales, d.reportSalesTotal, d.reportReturns,
                      d.reportReturnsTotal, d.reportExchanges, d.reportExchangesTotal, d.soldMeasurement,
                      d.returnedMeasurement, d.madeHere});
            for (std::size_t i = 0; i < d.payments.size(); ++i) {
                const FirstUse& use = firstUses[i];
                sql.exec(QStringLiteral("insert into order_day_payment_figures values (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
                         {f.companyId, day, d.payments[i].name, d.payments[i].count, d.payments[i].amount,
                          use.sold ? SqlValue(QString::fromUtf8(*use.sold)) : SqlValue{}, QString::fromUtf8(use.id)});
            }
        }
    });
}

namespace {

// The delivery figures of a search's orders, from their sums by origin (count, madeHere,
// recorded) and the orders of it that the outbound queue names. By origin, an order made
// elsewhere came from the back office and one made here reached it once it is confirmed; one
// still in the queue (named in any state but never queued) is where the queue says it is.
class DeliveryFigures {
public:
    explicit DeliveryFigures(const OrderDeliveries& d)
        : _queued(d.queued.begin(), d.queued.end()), _delivered(d.delivered.begin(), d.delivered.end()),
          _refused(d.refused.begin(), d.refused.end()) {
        _named.reserve(d.named.size());
    }
    // A matching order the queue names, as its row says: made here, and confirmed.
    void named(const QString& id, bool madeHere, bool recorded) { _named.push_back({id, madeHere, recorded}); }
    void settle(OrderListFigures& out) const {
        out.delivered = out.count - out.madeHere + out.recorded;
        out.refused = 0;
        for (const Named& n : _named) {
            if (!_queued.contains(n.id)) continue;
            if (!n.madeHere || n.recorded) --out.delivered;
            if (_delivered.contains(n.id)) ++out.delivered;
            else if (_refused.contains(n.id)) ++out.refused;
        }
        out.underway = out.count - out.delivered - out.refused;
    }

private:
    struct Named {
        QString id;
        bool madeHere = false;
        bool recorded = false;
    };
    QSet<QString> _queued, _delivered, _refused;
    std::vector<Named> _named;
};

// What the matching orders left owed, added to `out`: the debts they opened, of orders not deleted
// with a stored detail (those the shift report counts), read from the orders' own rows whatever
// the search reads its other sums from. Every kind of paid document counts: an exchange that
// takes more than it gives back may be paid on credit like a sale. Orders on credit are few beside
// the others, and their debts are kept nowhere else.
void addCreditFigures(Sql& sql, const OrderSearch& f, OrderListFigures& out) {
    // With the kept tables comes the index of the debts with an amount (order_dao_kept_days.h):
    // the sales on credit are walked, each order looked up by its id, not the orders of the range.
    const QString debts = order_kept_days::present(sql) ? QStringLiteral("order_debts d indexed by order_debts_owed cross join ")
                                                        : QStringLiteral("order_debts d join ");
    for (const SalesPart part : partsOf(f)) {
        Bound b;
        const QString where = salesWhere(f, b, part);
        Query q = sql.query(QStringLiteral("select count(*), total(d.amount) from ") + debts +
                                QStringLiteral("orders o on o.id = d.order_id where d.kind = 'debt' and d.amount <> 0 and "
                                               "coalesce(o.deleted, 0) = 0 and "
                                               "o.detail_order_id is not null and (") +
                                where + u')',
                            b.values);
        if (q.next()) {
            out.credits += countAt(q, 0);
            out.creditsTotal += sumAt(q, 1);
        }
    }
}

// The sums of searchOrderFigures() with the text read as `read` says, inside the caller's read.
OrderListFigures figuresOf(Sql& sql, const OrderSearch& f, TextRead read) {
    OrderListFigures out;
    std::vector<FirstUse> firstUses;
    const bool kept = order_kept_days::present(sql);
    for (const SalesPart part : partsOf(f)) {
        if (kept && keptDaysAnswer(sql, f, part)) addKeptFigures(sql, f, out, firstUses);
        else addFiguresOfPart(sql, f, part, out, firstUses, kept, read);
    }
    orderByFirstUse(sql, firstUses, out);
    addCreditFigures(sql, f, out);
    // Counted by origin above; the few matching orders the queue names count by its word.
    DeliveryFigures deliveries(f.deliveries);
    if (!f.deliveries.named.isEmpty()) {
        Bound n;
        const QString named = n.add(jsonArrayOf(f.deliveries.named));
        // "+(...)" leaves SQLite only the id list to look the orders up by.
        const QString where = salesWhere(f, n);
        Query q = sql.query(QStringLiteral("select o.id, o.created_offline <> 0, o.created_offline <> 0 and "
                                           "o.server_confirmed_at_ms is not null from orders o where o.id in "
                                           "(select value from json_each(") +
                                named + QStringLiteral(")) and +(") + where + u')',
                            n.values);
        while (q.next())
            deliveries.named(readColumn<QString>(q, 0, "id"), readColumn<bool>(q, 1, "made here"),
                             readColumn<bool>(q, 2, "recorded"));
    }
    deliveries.settle(out);
    return out;
}

// The sums of searchOrderFigures() from the search's copy of the rows held in memory, when its
// statements would read that copy with the kept sums (order_dao_kept_rows.h); none otherwise. The
// parts are added up, the names put in order and the queue's named orders counted as figuresOf()
// does.
// `beside`: on a reading connection beside the main one, which answers only while the rows it
// holds are current (OrderKeptRows::ifCurrent()); `declined` is then set when they are not.
std::optional<OrderListFigures> figuresInMemory(Sql& sql, const OrderSearch& f, bool beside = false,
                                                bool* declined = nullptr) {
    if (!readsRowsInMemory(sql, f) || !order_kept_days::present(sql)) return std::nullopt;
    OrderKeptRows* held = beside ? OrderKeptRows::ifCurrent(sql) : &OrderKeptRows::of(sql);
    if (!held) {
        if (declined) *declined = true;
        return std::nullopt;
    }
    OrderKeptRows& rows = *held;
    if (!rows.usable()) return std::nullopt;
    // The statements read a short range's orders through the copy's index of days, unless the text
    // index narrows them first (in the copy's row order, as a pass over it does).
    bool byDays = rows.fewInRange(f);
    if (byDays) {
        const QString match = textIndexMatch(f);
        if (!match.isEmpty()) {
            const qint64 candidates = countAtMost(sql,
                                                  QStringLiteral("select count(*) from (select rowid from order_search_text "
                                                                 "where order_search_text match ?1 limit ?2)"),
                                                  {match, mostCandidates + 1});
            if (candidates >= 0 && candidates <= mostCandidates) byDays = false;
        }
    }
    const OrderKeptRows::Figures kept = rows.figures(sql, f, byDays);
    OrderListFigures out;
    std::vector<FirstUse> firstUses;
    for (const OrderKeptRows::PartSums& part : kept.parts) {
        addPartFigures(out, part.figures);
        for (const OrderKeptRows::NamedSums& n : part.named)
            addPaymentFigures(out, firstUses,
                              {order_search_text::PaymentSumsReader::nameOf(n.keptName), n.payments, n.amount},
                              FirstUse{n.sold, n.id});
    }
    orderByFirstUse(sql, firstUses, out);
    addCreditFigures(sql, f, out);
    DeliveryFigures deliveries(f.deliveries);
    for (const OrderKeptRows::NamedOrigin& n : kept.named) deliveries.named(n.id, n.madeHere, n.recorded);
    deliveries.settle(out);
    return out;
}

}  // namespace

OrderListFigures OrderDao::searchOrderFigures(Sql& sql, const OrderSearch& f) {
    return sql.readTransaction([&] {
        if (auto kept = figuresInMemory(sql, f)) return std::move(*kept);
        return figuresOf(sql, f, textReadOf(sql, f));
    });
}

std::vector<OrderTableData> OrderDao::draftPostponeRows(Sql& sql, const QString& companyId, const QString& customerId,
                                                        bool drafts, const QStringList& parkStatuses,
                                                        const QString& scannedNumber, const std::optional<QString>& shopId) {
    Bound b;
    QString c = QStringLiteral("(o.deleted = 0 or o.deleted is null)");
    // Only the signed-in company's orders: another company's postponed sales must not show.
    c += QStringLiteral(" and o.company_id = ") + b.add(companyId);
    if (!parkStatuses.isEmpty()) c += QStringLiteral(" and o.park_status in (") + b.addAll(parkStatuses) + u')';
    const QString all = b.add(likeContains(QString()));
    c += QStringLiteral(" and (o.order_number_lower like ") + all + QLatin1String(likeEscapeClause) +
         scannedNumberLike(scannedNumber, b) + u')';
    c += drafts ? QStringLiteral(
                      " and (o.display_sold_at = '' or o.display_sold_at is null) and (o.is_paid = 0 or o.is_paid is "
                      "null) and (o.future_time is null or o.future_time = '') and o.order_type = 'SALE' and exists "
                      "(select 1 from order_items i where i.order_id = o.id)")
                : QStringLiteral(" and o.future_time is not null and o.future_time <> ''");
    if (!customerId.isEmpty()) c += QStringLiteral(" and o.customer_id = ") + b.add(customerId);
    if (shopId && !shopId->isEmpty()) c += QStringLiteral(" and o.shop_id = ") + b.add(*shopId);
    return readOrderRows(sql, QStringLiteral("select o.* from orders o where ") + c +
                                  QStringLiteral(" order by o.created_at desc, o.id"),
                         b.values);
}

namespace {

// The condition of the return list over "orders o", its values bound in b.
QString returnExchangeCondition(const QString& companyId, const std::optional<QString>& customerId,
                                const QString& scannedNumber, const QString& search, Bound& b) {
    const bool everything = OrderDao::searchText(search).isEmpty() && OrderDao::searchText(scannedNumber).isEmpty();
    const QString pattern = OrderDao::likeContains(search.toLower());
    const QString numberMark = everything ? QString() : b.add(pattern);
    const QString customerMark = everything ? QString() : b.add(pattern);
    const QString scanned = everything ? QString() : scannedNumberLike(scannedNumber, b);
    QString barcodes;
    if (!everything && !search.isEmpty()) {
        QStringList codes{search.toLower()};
        if (!scannedNumber.isEmpty()) codes << scannedNumber.toLower();
        const QString list = b.addAll(codes);
        barcodes = QStringLiteral(
                       " or o.id in (select i.order_id from order_items i where i.product_id in (select p.id from "
                       "products p where p.barcode_lower in (") +
                   list + QStringLiteral(") union select b.product_id from product_barcodes b where b.barcode_lower in (") +
                   list + QStringLiteral(")))");
    }
    const QString esc = QLatin1String(likeEscapeClause);
    QString c;
    if (everything) {
        // The empty text's pattern admits any value but null: said directly, it costs nothing per row.
        c = QStringLiteral("(o.order_number_lower is not null or o.customer_name_lower is not null)");
    } else {
        c = QStringLiteral("(o.order_number_lower like ") + numberMark + esc + scanned +
            QStringLiteral(" or o.customer_name_lower like ") + customerMark + esc + barcodes + u')';
    }
    c += QStringLiteral(
        " and (o.future_time is null or o.future_time = '' or o.park_status = 'completed' or o.park_status = '')"
        " and (o.is_paid = 1 or o.is_paid is null) and (o.deleted is null or o.deleted = 0)"
        " and o.display_sold_at is not null and o.display_sold_at <> ''");
    c += QStringLiteral(" and o.order_type in (") +
         b.addAll(QStringLiteral("SALE,EXCHANGE,RETURN").split(u',')) + u')';
    // Only the signed-in company's orders can be returned here.
    c += QStringLiteral(" and o.company_id = ") + b.add(companyId);
    if (customerId && !customerId->isEmpty()) c += QStringLiteral(" and o.customer_id = ") + b.add(*customerId);
    return c;
}

const QLatin1String returnExchangeOrder(" order by o.created_at desc, o.id");

}  // namespace

std::vector<OrderTableData> OrderDao::returnExchangeRows(Sql& sql, const QString& companyId,
                                                         const std::optional<QString>& customerId,
                                                         const QString& scannedNumber, const QString& search) {
    Bound b;
    const QString c = returnExchangeCondition(companyId, customerId, scannedNumber, search, b);
    return readOrderRows(sql, QStringLiteral("select o.* from orders o where ") + c + returnExchangeOrder, b.values);
}

std::vector<ReturnListRow> OrderDao::returnExchangeList(Sql& sql, const QString& companyId,
                                                        const std::optional<QString>& customerId,
                                                        const QString& scannedNumber, const QString& search) {
    Bound b;
    const QString c = returnExchangeCondition(companyId, customerId, scannedNumber, search, b);
    Query q = sql.query(QStringLiteral("select o.id, o.created_at, o.shop_id from orders o where ") + c +
                            returnExchangeOrder,
                        b.values);
    std::vector<ReturnListRow> rows;
    rows.reserve(static_cast<std::size_t>(q.expectedRows()));
    while (q.next()) {
        ReturnListRow& r = rows.emplace_back();
        r.id = readColumn<QString>(q, 0, "id");
        r.createdAt = readColumn<std::optional<QString>>(q, 1, "created_at");
        r.shopId = readColumn<std::optional<QString>>(q, 2, "shop_id");
    }
    return rows;
}

OrderSnapshot OrderDao::mergeFromServer(const std::optional<OrderSnapshot>& local, const OrderSnapshot& server,
                                        qint64 nowMs) {
    OrderSnapshot out = server;
    const std::optional<qint64> localConfirmed = local ? local->serverConfirmedAtMs : std::nullopt;
    out.serverConfirmedAtMs = localConfirmed ? localConfirmed : server.serverConfirmedAtMs ? server.serverConfirmedAtMs : nowMs;
    if (!local) return out;
    out.createdOffline = local->createdOffline;
    out.localRevision = local->localRevision;
    out.isPaid = server.parkStatus == QStringLiteral("completed") ? std::optional<bool>(true)
                                                                   : (local->isPaid ? local->isPaid : server.isPaid);
    out.errorType = local->errorType ? local->errorType : server.errorType;
    out.forceEdit = local->forceEdit ? local->forceEdit : server.forceEdit;
    out.skipFields = local->skipFields ? local->skipFields : server.skipFields;
    out.eposInfo = server.eposInfo ? server.eposInfo : local->eposInfo;
    out.eposLogQty = server.eposLogQty ? server.eposLogQty : local->eposLogQty;
    return out;
}

OrderSkipFieldsRecord OrderDao::mergeSkipFields(const std::optional<OrderSkipFieldsRecord>& stored,
                                                const std::optional<OrderSkipFieldsRecord>& patch) {
    OrderSkipFieldsRecord out = stored.value_or(OrderSkipFieldsRecord{});
    if (!patch) return out;
    const auto take = [](auto& field, const auto& value) {
        if (value) field = value;
    };
    take(out.measurementValue, patch->measurementValue);
    take(out.price, patch->price);
    take(out.archive, patch->archive);
    take(out.sellerAccessToShop, patch->sellerAccessToShop);
    take(out.deletedUser, patch->deletedUser);
    take(out.deletedCustomer, patch->deletedCustomer);
    take(out.deletedCompanyPaymentType, patch->deletedCompanyPaymentType);
    take(out.finishedDraft, patch->finishedDraft);
    return out;
}

QCoro::Task<> OrderDao::put(OrderSnapshot snapshot) {
    std::vector<OrderSnapshot> one{std::move(snapshot)};
    return putAll(std::move(one));
}

QCoro::Task<> OrderDao::putAll(std::vector<OrderSnapshot> snapshots) {
    if (snapshots.empty()) co_return;
    auto task = _db.write(allTables(), [snapshots = std::move(snapshots)](Sql& sql) { OrderDao::putAll(sql, snapshots); });
    co_await task;
}

QCoro::Task<> OrderDao::addUpdate(std::optional<OrderSnapshot> snapshot) {
    if (!snapshot) co_return;
    auto task = putAll(std::vector<OrderSnapshot>{std::move(*snapshot)});
    co_await task;
}

QCoro::Task<> OrderDao::addUpdateBulk(std::vector<OrderSnapshot> snapshots) {
    return putAll(std::move(snapshots));
}

namespace {

// The back office's copy of a sale counts the returns and exchanges it has received; those this
// till paid and has not delivered yet it cannot hold. They are added onto the copy's lines, as
// the payment wrote them onto the sale it replaces: the sale's figures never drop below what was
// given back here, so no later cap takes the larger of two figures where both came back.
void withUnsentGiveBacks(Sql& sql, OrderSnapshot& sale, const OrderDao::PendingHook& pendingAmong) {
    if (!sale.id || !sale.orderDetail || !sale.orderDetail->orderItems || sale.orderDetail->orderItems->empty()) return;
    std::vector<OrderSnapshot> paid = OrderDao::paidReturnsOf(sql, *sale.id);
    std::erase_if(paid, [](const OrderSnapshot& d) { return !takesGoodsBack(d) || !d.id; });
    if (paid.empty()) return;
    QStringList ids;
    for (const auto& d : paid) ids << *d.id;
    const QSet<QString> unsent = pendingAmong(sql, ids);
    for (const auto& d : paid)
        if (unsent.contains(*d.id)) giveBackOnto(sale, d);
}

}  // namespace

QCoro::Task<bool> OrderDao::addBulk(std::vector<OrderSnapshot> serverCopies) {
    if (serverCopies.empty()) co_return true;
    const qint64 now = Clock::instance().nowMs();
    auto write = loggedWrite(
        _db, allTables(),
        [pendingAmong = _pendingMutationsAmong, copies = std::move(serverCopies), now](Sql& sql) {
            QStringList ids;
            for (const auto& s : copies)
                if (!isEmptyText(s.id)) ids << *s.id;
            QHash<QString, OrderSnapshot> local;
            for (auto& s : OrderDao::hydrate(sql, byIds(sql, ids))) local.insert(*s.id, std::move(s));
            QStringList localIds = local.keys();
            const QSet<QString> pending = local.isEmpty() ? QSet<QString>{} : pendingAmong(sql, localIds);
            std::vector<OrderSnapshot> out;
            for (const auto& copy : copies) {
                const QString id = copy.id.value_or(QString());
                const auto it = local.constFind(id);
                const std::optional<OrderSnapshot> mine =
                    (copy.id && it != local.cend()) ? std::optional<OrderSnapshot>(*it) : std::nullopt;
                if (!pending.contains(id)) {
                    OrderSnapshot merged = mergeFromServer(mine, copy, now);
                    withUnsentGiveBacks(sql, merged, pendingAmong);
                    out.push_back(std::move(merged));
                } else if (mine && !mine->serverConfirmedAtMs) {
                    OrderSnapshot stamped = *mine;
                    stamped.serverConfirmedAtMs = copy.serverConfirmedAtMs ? copy.serverConfirmedAtMs : now;
                    out.push_back(std::move(stamped));
                }
            }
            OrderDao::putAll(sql, out);
        },
        QStringLiteral("add order error 1"));
    const bool written = co_await write;
    co_return written;
}

QCoro::Task<bool> OrderDao::importAll(std::vector<OrderSnapshot> snapshots) {
    if (snapshots.empty()) co_return true;
    try {
        auto task = putAll(std::move(snapshots));
        co_await task;
        co_return true;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("import order error"), e);
        co_return false;
    }
}

QCoro::Task<> OrderDao::markChanged(QString orderId, std::optional<OrderSkipFieldsRecord> patch) {
    auto task = _db.write(allTables(), [orderId, patch](Sql& sql) {
        auto found = OrderDao::hydrateIds(sql, QStringList{orderId});
        if (found.empty()) return;
        OrderSnapshot next = found.front();
        next.skipFields = mergeSkipFields(next.skipFields, patch);
        next.localRevision += 1;
        OrderDao::putAll(sql, {next});
    });
    co_await task;
}

QCoro::Task<std::optional<OrderSnapshot>> OrderDao::get(std::optional<QString> orderId) {
    if (!orderId) co_return std::nullopt;
    try {
        auto task = _db.read([id = *orderId](Sql& sql) -> std::optional<OrderSnapshot> {
            return sql.readTransaction([&]() -> std::optional<OrderSnapshot> {
                auto rows = selectRows<OrderTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
                if (rows.empty()) return std::nullopt;
                return OrderDao::hydrate(sql, rows).front();
            });
        });
        auto found = co_await task;
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get order error"), e);
        co_return std::nullopt;
    }
}

QCoro::Task<std::vector<OrderSnapshot>> OrderDao::hydrateIds(QStringList ids) {
    if (ids.isEmpty()) co_return std::vector<OrderSnapshot>{};
    auto task = _db.read([ids](Sql& sql) { return OrderDao::hydrateIds(sql, ids); });
    auto found = co_await task;
    co_return found;
}

QCoro::Task<QSet<QString>> OrderDao::getIds() {
    return _db.read([](Sql& sql) { return getIds(sql); });
}

QSet<QString> OrderDao::getIds(Sql& sql) {
    QSet<QString> ids;
    Query q = sql.query(QStringLiteral("SELECT id FROM orders"));
    while (q.next()) ids.insert(sqlValueText(q.value(0)));
    return ids;
}

QCoro::Task<std::vector<OrderSnapshot>> OrderDao::getAllOrders() {
    return _db.read([](Sql& sql) {
        QStringList ids;
        Query q = sql.query(QStringLiteral("SELECT id FROM orders ORDER BY rowid"));
        while (q.next()) ids << sqlValueText(q.value(0));
        return OrderDao::hydrateIds(sql, ids);
    });
}

QCoro::Task<qint64> OrderDao::count() {
    return _db.read([](Sql& sql) {
        const auto n = sql.scalar(QStringLiteral("SELECT count(*) FROM orders"));
        return n ? SqlTraits<qint64>::read(*n, "count").value_or(0) : qint64{0};
    });
}

namespace {
// What one re-read of a watched order yields: its rows and, as stored, every field of its order
// operations in the outbound queue, so that a change of the operations alone counts as a change.
struct WatchedOrder {
    std::optional<OrderRows> rows;
    SqlValues operations;
    bool operator==(const WatchedOrder&) const = default;
};
}  // namespace

Stream<std::optional<OrderSnapshot>> OrderDao::watchOrder(QString orderId) {
    // Re-read after every commit on the order tables or the outbound queue, whose state the order
    // view shows. Results equal to the one before are dropped before any assembly, so other
    // orders' changes deliver nothing; a change of this order's operations alone delivers the
    // snapshot again.
    QStringList tables = allTables();
    tables << tableName<OutboundOperationTableData>();
    auto rows = _db.watch<WatchedOrder>(tables, [orderId](Sql& sql) {
        return sql.readTransaction([&] {
            WatchedOrder out;
            Query ops = sql.query(QStringLiteral("SELECT * FROM outbound_operations WHERE entity_id = ? AND kind IN "
                                                 "('orderCreate', 'orderEdit', 'orderDelete') ORDER BY operation_id, rowid"),
                                  {orderId});
            while (ops.next())
                for (int c = 0; c < ops.columnCount(); ++c) out.operations.push_back(ops.value(c));
            auto found = selectRows<OrderTableData>(sql, QStringLiteral("WHERE id = ?"), {orderId});
            if (!found.empty()) out.rows = OrderDao::ownedBy(sql, std::move(found));
            return out;
        });
    });
    return rows.map([](const WatchedOrder& r) -> std::optional<OrderSnapshot> {
        if (!r.rows) return std::nullopt;
        return r.rows->assemble().front();
    });
}

Stream<QSet<QString>> OrderDao::watchChanges() {
    const QStringList tables = allTables();
    const QSet<QString> watched(tables.begin(), tables.end());
    // filter: map to the changed order tables, empty sets are dropped by the listeners' guard.
    return _db.tableChanges().map([watched](const QSet<QString>& changed) { return changed & watched; });
}

QCoro::Task<std::vector<OrderTableData>> OrderDao::searchOrderRows(OrderSearch query) {
    return _db.read([query](Sql& sql) { return OrderDao::searchOrderRows(sql, query); });
}

QCoro::Task<std::vector<OrderListRow>> OrderDao::searchOrderList(OrderSearch query) {
    return _db.read([query](Sql& sql) { return OrderDao::searchOrderList(sql, query); });
}

namespace {

// The figures of a search as the main connection reads them: the kept tables and the text index
// made first when missing, and the range's changed days kept again.
OrderListFigures keepAndSumFigures(Sql& sql, const OrderSearch& query) {
    // The changed days of the range are summed here anyway: kept, they need not be next time.
    // Only the figures' speed depends on it.
    try {
        order_kept_days::ensure(sql);
        order_search_text::ensure(sql);
        OrderDao::keepDayFigures(sql, query);
    } catch (const std::exception& e) {
        const QString message = QStringLiteral("OrderDao: the sales days' figures were not kept: ") + QString::fromUtf8(e.what());
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [message] { Log::w(message); }, Qt::QueuedConnection);
    }
    return OrderDao::searchOrderFigures(sql, query);
}

// The figures of a search when reading them writes nothing (the kept tables and the text index are
// there, and no day of the range waits to be kept again); none otherwise, and none for a search of
// the rows held in memory once those held here are not current (after any write of the main
// connection). One read. (A typed text is then always read from the search's copy of the rows:
// textReadOf().)
std::optional<OrderListFigures> figuresAsKept(Sql& sql, const OrderSearch& query) {
    return sql.readTransaction([&]() -> std::optional<OrderListFigures> {
        if (!order_kept_days::present(sql) || !order_search_text::present(sql)) return std::nullopt;
        if (readsKeptDays(query) && !changedDays(sql, query).isEmpty()) return std::nullopt;
        // Left to the main connection when the rows held here are no longer current: it follows
        // its own writes, where this connection would read them all again.
        bool declined = false;
        if (auto kept = figuresInMemory(sql, query, true, &declined)) return kept;
        if (declined) return std::nullopt;
        const bool typed = !OrderDao::searchText(query.search).isEmpty() || !OrderDao::searchText(query.scannedNumber).isEmpty();
        const TextRead read = textReadOf(sql, query);
        if (typed && read == TextRead::eachOrder) return std::nullopt;
        return figuresOf(sql, query, read);
    });
}

}  // namespace

// The figures are asked of both connections at once (raceRead), so they are read beside a page
// read on the main connection, and do not wait behind a long read on the second one (a step of the
// catalogue's making) either. The second connection takes them only as kept: anything to write
// first, and the main connection reads them as it always does.
QCoro::Task<OrderListFigures> OrderDao::searchOrderFigures(OrderSearch query) {
    std::function<std::optional<OrderListFigures>(Sql&)> aside = [query](Sql& sql) { return figuresAsKept(sql, query); };
    std::function<OrderListFigures(Sql&)> onMain = [query](Sql& sql) { return keepAndSumFigures(sql, query); };
    return raceRead<OrderListFigures>(_db, DbJobKind::readAside, _db.writesPosted(), std::move(aside), std::move(onMain));
}

QCoro::Task<std::vector<OrderTableData>> OrderDao::draftPostponeRows(QString companyId, QString customerId, bool drafts,
                                                                    QStringList parkStatuses, QString scannedNumber,
                                                                    std::optional<QString> shopId) {
    return _db.read([=](Sql& sql) {
        return OrderDao::draftPostponeRows(sql, companyId, customerId, drafts, parkStatuses, scannedNumber, shopId);
    });
}

QCoro::Task<std::vector<OrderTableData>> OrderDao::returnExchangeRows(QString companyId,
                                                                     std::optional<QString> customerId,
                                                                     QString scannedNumber, QString search) {
    return _db.read([=](Sql& sql) {
        return OrderDao::returnExchangeRows(sql, companyId, customerId, scannedNumber, search);
    });
}

QCoro::Task<std::vector<ReturnListRow>> OrderDao::returnExchangeList(QString companyId, std::optional<QString> customerId,
                                                                    QString scannedNumber, QString search) {
    return _db.read([companyId, customerId, scannedNumber, search](Sql& sql) {
        return OrderDao::returnExchangeList(sql, companyId, customerId, scannedNumber, search);
    });
}

std::vector<OrderSnapshot> OrderDao::paidReturnsOf(Sql& sql, const QString& parentId) {
    return whereRows(sql, QStringLiteral("parent_id = ? AND is_paid = 1 AND ") + notDeleted, {parentId});
}

std::vector<OrderSnapshot> OrderDao::openReturnsOf(Sql& sql, const QString& parentId) {
    return whereRows(sql,
                     QStringLiteral("parent_id = ? AND is_paid = 0 AND order_type IN ('RETURN', 'EXCHANGE') AND ") + notDeleted,
                     {parentId});
}

QCoro::Task<std::vector<OrderSnapshot>> OrderDao::getReturnsByParentId(QString parentId) {
    return _db.read([parentId](Sql& sql) { return OrderDao::paidReturnsOf(sql, parentId); });
}

QCoro::Task<std::vector<OrderSnapshot>> OrderDao::getOpenReturnsByParentId(QString parentId) {
    return _db.read([parentId](Sql& sql) { return OrderDao::openReturnsOf(sql, parentId); });
}

QCoro::Task<std::vector<OrderSnapshot>> OrderDao::getByNumber(QString orderNumber) {
    try {
        auto task = _db.read([orderNumber](Sql& sql) {
            return whereRows(sql, QStringLiteral("order_number = ?"), {orderNumber});
        });
        auto found = co_await task;
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get order by number error"), e);
        co_return std::vector<OrderSnapshot>{};
    }
}

QStringList OrderDao::getChildIds(Sql& sql, const QString& parentId) {
    QStringList ids;
    Query q = sql.query(QStringLiteral("SELECT id FROM orders WHERE parent_id = ? AND ") + notDeleted +
                            QStringLiteral(" AND (is_paid = 1 OR is_paid IS NULL)"),
                        {parentId});
    while (q.next()) ids << sqlValueText(q.value(0));
    return ids;
}

QCoro::Task<QStringList> OrderDao::getChildIds(QString parentId) {
    return _db.read([parentId](Sql& sql) { return OrderDao::getChildIds(sql, parentId); });
}

namespace {
// Appends the origin of every row of a query over "id, created_offline, server_confirmed_at_ms".
void appendOrigins(Query& q, std::vector<OrderOrigin>& out) {
    while (q.next())
        out.push_back({SqlTraits<bool>::read(q.value(1), "created_offline").value_or(false), sqlValueText(q.value(0)),
                       SqlTraits<qint64>::read(q.value(2), "server_confirmed_at_ms")});
}
}  // namespace

QCoro::Task<std::vector<OrderOrigin>> OrderDao::getOrigins(QString companyId, std::optional<QString> shopId) {
    try {
        auto task = _db.read([companyId, shopId](Sql& sql) {
            SqlValues values{companyId};
            QString text = QStringLiteral("SELECT id, created_offline, server_confirmed_at_ms FROM orders WHERE company_id = ? AND ") +
                           notDeleted + QStringLiteral(" AND (is_paid = 1 OR is_paid IS NULL)");
            if (shopId) {
                text += QStringLiteral(" AND shop_id = ?");
                values.emplace_back(*shopId);
            }
            std::vector<OrderOrigin> out;
            Query q = sql.query(text, values);
            appendOrigins(q, out);
            return out;
        });
        auto found = co_await task;
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get order origins error"), e);
        co_return std::vector<OrderOrigin>{};
    }
}

QCoro::Task<QStringList> OrderDao::getParkedBasketIds() {
    return _db.read([](Sql& sql) {
        QStringList ids;
        Query q = sql.query(QStringLiteral("SELECT id FROM orders WHERE future_time IS NOT NULL AND NOT (future_time = '') "
                                           "AND is_paid = 0 AND ") +
                            notDeleted);
        while (q.next()) ids << sqlValueText(q.value(0));
        return ids;
    });
}

namespace {
const QString parkedBasket =
    QStringLiteral("(future_time IS NOT NULL AND NOT (future_time = '') AND is_paid = 0 AND ") + notDeleted +
    QStringLiteral(")");

// Non-empty ids without repeats, first position kept.
QStringList distinctIds(const QStringList& ids) {
    const auto kept = distinctTexts(ids, EmptyTexts::drop);
    return QStringList(kept.begin(), kept.end());
}
}  // namespace

QCoro::Task<std::vector<OrderSnapshot>> OrderDao::getParkStatusCandidates() {
    return _db.read([](Sql& sql) {
        return whereRows(sql, QStringLiteral("is_paid IS NOT NULL AND future_time IS NOT NULL AND NOT (future_time = '')"),
                         {});
    });
}

QCoro::Task<std::vector<OrderOrigin>> OrderDao::getOriginsOf(QStringList orderIds) {
    try {
        auto task = _db.read([ids = distinctIds(orderIds)](Sql& sql) {
            std::vector<OrderOrigin> out;
            for (const InList& in : InList::chunks(ids)) {
                Query q = sql.query(QStringLiteral("SELECT id, created_offline, server_confirmed_at_ms FROM orders WHERE id IN ") +
                                        in.sql(),
                                    in.values());
                appendOrigins(q, out);
            }
            return out;
        });
        auto found = co_await task;
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get order origins error"), e);
        co_return std::vector<OrderOrigin>{};
    }
}

std::vector<OrderSnapshot> OrderDao::getUnsentOfShift(Sql& sql, const std::optional<QString>& cashboxHistoryId,
                                                     const QSet<QString>& unsentIds) {
    const QString text = QStringLiteral("SELECT id, ") + parkedBasket + QStringLiteral(" FROM orders WHERE ") +
                         (cashboxHistoryId ? QStringLiteral("cashbox_history_id = ?") : QStringLiteral("cashbox_history_id IS NULL"));
    SqlValues values;
    if (cashboxHistoryId) values.emplace_back(*cashboxHistoryId);
    QStringList ids;
    {
        Query q = sql.query(text, values);
        while (q.next()) {
            const QString id = sqlValueText(q.value(0));
            const bool parked = SqlTraits<bool>::read(q.value(1), "parked").value_or(false);
            if (parked || unsentIds.contains(id)) ids << id;
        }
    }
    return OrderDao::hydrateIds(sql, ids);
}

QCoro::Task<std::vector<OrderSnapshot>> OrderDao::getUnsentOfShift(std::optional<QString> cashboxHistoryId,
                                                                   QSet<QString> unsentIds) {
    return _db.read([cashboxHistoryId, unsentIds](Sql& sql) { return getUnsentOfShift(sql, cashboxHistoryId, unsentIds); });
}

QCoro::Task<QStringList> OrderDao::getParkedIds() {
    return _db.read([](Sql& sql) {
        QStringList ids;
        Query q = sql.query(QStringLiteral("SELECT id FROM orders WHERE ") + parkedBasket +
                            QStringLiteral(" OR NOT (error_type = '' OR error_type IS NULL)"));
        while (q.next()) ids << sqlValueText(q.value(0));
        return ids;
    });
}

QCoro::Task<QStringList> OrderDao::getUnpaidIds() {
    return _db.read([](Sql& sql) {
        QStringList ids;
        Query q = sql.query(QStringLiteral("SELECT id FROM orders WHERE (is_paid = 0 OR is_paid IS NULL) AND ") + notDeleted);
        while (q.next()) ids << sqlValueText(q.value(0));
        return ids;
    });
}

QCoro::Task<QSet<QString>> OrderDao::getCustomerIdsOf(QSet<QString> orderIds) {
    return _db.read([ids = distinctIds(QStringList(orderIds.begin(), orderIds.end()))](Sql& sql) {
        QSet<QString> customers;
        for (const InList& in : InList::chunks(ids)) {
            Query q = sql.query(QStringLiteral("SELECT DISTINCT customer_id FROM orders WHERE id IN ") + in.sql() +
                                    QStringLiteral(" AND customer_id IS NOT NULL AND customer_id <> ''"),
                                in.values());
            while (q.next()) customers.insert(sqlValueText(q.value(0)));
        }
        return customers;
    });
}

QCoro::Task<std::vector<OrderSnapshot>> OrderDao::getOrdersWithErrorType(QString companyId) {
    return _db.read([companyId](Sql& sql) {
        return whereRows(sql, QStringLiteral("company_id = ? AND error_type = 'retry limit reached'"), {companyId});
    });
}

QCoro::Task<std::vector<SoldLine>> OrderDao::getSoldLines() {
    return _db.read([](Sql& sql) {
        std::vector<SoldLine> out;
        Query q = sql.query(QStringLiteral(
            "select o.sold_at_utc, i.product_id from orders o join order_items i on i.order_id = o.id where "
            "o.detail_order_id is not null and i.product_id is not null order by o.rowid, i.rowid"));
        while (q.next()) {
            const auto soldAt = q.value(0);
            out.push_back({sqlValueText(q.value(1)), isNull(soldAt) ? std::nullopt : std::optional(sqlValueText(soldAt))});
        }
        return out;
    });
}

void OrderDao::deleteOrderIn(Sql& sql, const QString& orderId, const DeleteHooks& hooks) {
    auto found = hydrateIds(sql, QStringList{orderId});
    if (found.empty()) return;
    const OrderSnapshot before = found.front();
    OrderSnapshot gone = before;
    gone.deleted = true;
    gone.localRevision += 1;
    putAll(sql, {gone});
    if (hooks.creationFailedForGood(sql, orderId)) return;
    // What a deleted order took has already been given back once.
    if (before.deleted == true) return;
    moveWhatItTook(sql, before, 1.0, *hooks.stockLedger);
}

void OrderDao::restoreOrderIn(Sql& sql, const QString& orderId, const DeleteHooks& hooks) {
    auto found = hydrateIds(sql, QStringList{orderId});
    if (found.empty()) return;
    const OrderSnapshot before = found.front();
    OrderSnapshot back = before;
    back.deleted = false;
    putAll(sql, {back});
    // Only a deleted order gave anything back, and only when its deletion did (see deleteOrderIn).
    if (before.deleted != true || hooks.creationFailedForGood(sql, orderId)) return;
    moveWhatItTook(sql, before, -1.0, *hooks.stockLedger);
}

namespace {

// Collects the stock moves of several orders and writes each product's net move once.
class NetStockMoves final : public OrderStockLedger {
public:
    explicit NetStockMoves(OrderStockLedger& ledger) : _ledger(ledger) {}
    std::optional<Product> product(Sql& sql, const QString& productId) override { return _ledger.product(sql, productId); }
    void addStock(Sql&, const QString& productId, const QString& shopId, double activeDelta, double inactiveDelta) override {
        auto& move = _moves[{productId, shopId}];
        move.first += activeDelta;
        move.second += inactiveDelta;
    }
    void apply(Sql& sql) {
        for (const auto& [where, move] : _moves)
            if (move.first != 0 || move.second != 0) _ledger.addStock(sql, where.first, where.second, move.first, move.second);
    }

private:
    OrderStockLedger& _ledger;
    std::map<std::pair<QString, QString>, std::pair<double, double>> _moves;
};

}  // namespace

void OrderDao::replaceOrderIn(Sql& sql, const OrderSnapshot& copy, const DeleteHooks& hooks) {
    const QString orderId = copy.id.value_or(QString());
    const auto found = hydrateIds(sql, QStringList{orderId});
    // A deleted order gave its stock back unless its create stood refused for good (deleteOrderIn).
    const bool held = !found.empty() && (found.front().deleted != true || hooks.creationFailedForGood(sql, orderId));
    putAll(sql, {copy});
    if (found.empty()) return;
    NetStockMoves net(*hooks.stockLedger);
    if (held) moveWhatItTook(sql, found.front(), 1.0, net);
    if (copy.deleted != true) moveWhatItTook(sql, copy, -1.0, net);
    net.apply(sql);
}

// direction 1 gives back what the order took (its deletion), -1 takes it again (the deletion
// withdrawn): the returned quantities on its parent's lines and the stock of what it sold.
void OrderDao::moveWhatItTook(Sql& sql, const OrderSnapshot& order, double direction, OrderStockLedger& stockLedger) {
    const auto& lines = order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems
                                                                           : std::vector<OrderItemRecord>{};
    if (order.orderType != QStringLiteral("SALE") && order.parentId) {
        auto parents = hydrateIds(sql, QStringList{*order.parentId});
        if (!parents.empty()) {
            const auto restored = parents.front().mapItems([&](const OrderItemRecord& parentLine) {
                OrderItemRecord next = parentLine;
                std::optional<double> running = parentLine.returnedMeasurementValue;
                for (const auto& line : lines)
                    if (line.productId == parentLine.productId)
                        running = orZero(running) - direction * orZero(line.returnedMeasurementValue);
                next.returnedMeasurementValue = running;
                return next;
            });
            putAll(sql, {restored});
        }
    }

    if (!tookStock(order)) return;
    const QString shopId = order.orderDetail ? order.orderDetail->shopId.value_or(QString()) : QString();
    const bool withComponents = isEmptyText(order.futureTime);
    // Parking moved each line's quantity from the active to the inactive stock; until the payment
    // takes it out of the inactive stock, deleting the order moves it back.
    const bool parked = stillParked(order);
    for (const auto& line : lines) {
        const QString productId = line.productId.value_or(QString());
        const auto product = stockLedger.product(sql, productId);
        if (!product) continue;
        const double quantity = orZero(line.measurementValue) - orZero(line.returnedMeasurementValue);
        stockLedger.addStock(sql, productId, shopId, direction * quantity,
                             parked ? -direction * orZero(line.measurementValue) : 0.0);
        if (!withComponents || product->productTypeId != QLatin1String(kitProductType) || quantity == 0) continue;
        QSet<QString> met;
        for (const auto& part : product->setProducts) {
            if (isEmptyText(part.productId) || met.contains(*part.productId)) continue;
            met.insert(*part.productId);
            const auto component = stockLedger.product(sql, *part.productId);
            if (!component || component->productTypeId != QLatin1String(stockKeepingProductType)) continue;
            const double d = orZero(part.measurementValue) * quantity;
            if (d != 0) stockLedger.addStock(sql, *part.productId, shopId, direction * d, 0.0);
        }
    }
}

QStringList OrderDao::deleteTables() {
    QStringList tables = allTables();
    tables << tablesOf<ProductTableData, ProductShopStockTableData>();
    return tables;
}

std::function<void(Sql&, const QString&)> OrderDao::deleterInTransaction() const {
    return [hooks = DeleteHooks{_creationFailedForGood, _stockLedger}](Sql& sql, const QString& orderId) {
        deleteOrderIn(sql, orderId, hooks);
    };
}

std::function<void(Sql&, const OrderSnapshot&)> OrderDao::replacerInTransaction() const {
    return [hooks = DeleteHooks{_creationFailedForGood, _stockLedger}](Sql& sql, const OrderSnapshot& copy) {
        replaceOrderIn(sql, copy, hooks);
    };
}

std::function<void(Sql&, const QString&)> OrderDao::restorerInTransaction() const {
    return [hooks = DeleteHooks{_creationFailedForGood, _stockLedger}](Sql& sql, const QString& orderId) {
        restoreOrderIn(sql, orderId, hooks);
    };
}

QCoro::Task<> OrderDao::deleteOrder(QString orderId) {
    // One transaction: the soft delete and the stock it gives back stand or fall together.
    auto task = _db.write(deleteTables(), [orderId, hooks = DeleteHooks{_creationFailedForGood, _stockLedger}](Sql& sql) {
        deleteOrderIn(sql, orderId, hooks);
    });
    co_await task;
}

QCoro::Task<std::optional<int>> OrderDao::deleteBulk(QStringList ids) {
    if (ids.isEmpty()) co_return 0;
    try {
        auto task = _db.write(allTables(), [ids](Sql& sql) { return OrderDao::deleteByIds(sql, ids); });
        const int deleted = co_await task;
        co_return deleted;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("delete order error"), e);
        co_return std::nullopt;
    }
}

QCoro::Task<> OrderDao::deleteById(QString orderId) {
    auto task = _db.write(allTables(), [orderId](Sql& sql) { OrderDao::deleteByIds(sql, QStringList{orderId}); });
    co_await task;
}

// The sales history's copy of the orders on disk goes with them (it holds their customers' names).
QCoro::Task<int> OrderDao::clear() {
    auto wipe = _db.write(allTables(), [](Sql& sql) {
        for (const auto& table : ownedTables()) sql.exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        return sql.exec(QStringLiteral("DELETE FROM orders"));
    });
    const int removed = co_await std::move(wipe);
    OrderKeptRows::dropDiskCopy(_db.path());
    co_return removed;
}

QCoro::Task<> OrderDao::clearExcept(QSet<QString> keep) {
    if (keep.isEmpty()) {
        auto task = clear();
        co_await task;
        co_return;
    }
    auto task = _db.write(allTables(), [keep](Sql& sql) {
        QStringList doomed;
        Query q = sql.query(QStringLiteral("SELECT id FROM orders"));
        while (q.next())
            if (const QString id = sqlValueText(q.value(0)); !keep.contains(id)) doomed << id;
        OrderDao::deleteByIds(sql, doomed);
    });
    co_await task;
    OrderKeptRows::dropDiskCopy(_db.path());
}

// --- Moving unsent orders onto a new cash shift ---

QStringList OrderDao::moveUnsentToShift(Sql& sql, const QString& cashboxId, const QString& newHistoryId,
                                        const std::optional<QString>& oldHistoryId) {
    using Status = OutboundOperationStatus;
    using Kind = OutboundOperationKind;
    return sql.transaction([&] {
        const auto unsent = OutboundOperationDao::getEntityIds(sql, {Kind::orderCreate});
        const QString text = QStringLiteral("SELECT id, ") + parkedBasket + QStringLiteral(" FROM orders WHERE ") +
                             (oldHistoryId ? QStringLiteral("cashbox_history_id = ?") : QStringLiteral("cashbox_history_id IS NULL"));
        SqlValues values;
        if (oldHistoryId) values.emplace_back(*oldHistoryId);
        QStringList ids;
        Query q = sql.query(text, values);
        while (q.next()) {
            const QString id = sqlValueText(q.value(0));
            const bool parked = SqlTraits<bool>::read(q.value(1), "parked").value_or(false);
            if (parked || unsent.contains(id)) ids << id;
        }
        auto orders = hydrateIds(sql, ids);
        for (auto& order : orders) {
            if (order.orderDetail) {
                order.orderDetail->cashboxId = cashboxId;
                order.orderDetail->cashboxHistoryId = newHistoryId;
            }
            order.localRevision += 1;
            order.errorType.reset();
        }
        putAll(sql, orders);
        QStringList moved;
        for (const auto& order : orders) {
            const QString id = order.id.value_or(QString());
            if (id.isEmpty()) continue;
            moved << id;
            OutboundOperationDao::Records follow;
            for (auto r : OutboundOperationDao::getByEntityIds(
                     sql, {id}, {Status::pending, Status::running, Status::blocked, Status::retryWait, Status::failedPermanent})) {
                if (r.kind != Kind::orderCreate && r.kind != Kind::orderEdit && r.kind != Kind::orderDelete) continue;
                if (r.status == Status::running) continue;
                r.sourceRevision = order.localRevision;
                follow.push_back(std::move(r));
            }
            if (!follow.empty()) OutboundOperationDao::saveAll(sql, follow);
        }
        return moved;
    });
}

QCoro::Task<QStringList> OrderDao::moveUnsentToShift(QString cashboxId, QString newHistoryId, std::optional<QString> oldHistoryId) {
    QStringList tables = allTables();
    tables << OutboundOperationDao::queueTables();
    return _db.write(TableNames(tables), [cashboxId, newHistoryId, oldHistoryId](Sql& sql) {
        return moveUnsentToShift(sql, cashboxId, newHistoryId, oldHistoryId);
    });
}

std::optional<OrderLineGlance> lastOrderLineOf(Sql& sql, const QString& orderId, const QSet<QString>& productIds) {
    if (productIds.isEmpty()) return std::nullopt;
    // Lines are read back in row-id order and only under an order with a detail: the last of them
    // is the matching line with the highest row id.
    const InList in = InList::of(productIds);
    Query q = sql.query(QStringLiteral("SELECT i.product_id, i.measurement_value, i.price, i.free_price, "
                                       "p.order_id IS NOT NULL, p.is_marked FROM order_items i "
                                       "LEFT JOIN order_item_products p ON p.order_id = i.order_id AND p.item_id = i.item_id "
                                       "WHERE i.order_id = ? AND i.product_id IN %1 AND EXISTS (SELECT 1 FROM orders o "
                                       "WHERE o.id = i.order_id AND o.detail_order_id IS NOT NULL) "
                                       "ORDER BY i.rowid DESC LIMIT 1")
                            .arg(in.sql()),
                        in.bound({orderId}));
    if (!q.next()) return std::nullopt;
    OrderLineGlance line;
    line.productId = readMember<std::optional<QString>>(q.value(0), "product_id");
    line.measurementValue = readMember<std::optional<double>>(q.value(1), "measurement_value");
    line.price = readMember<std::optional<double>>(q.value(2), "price");
    line.freePrice = readMember<std::optional<bool>>(q.value(3), "free_price");
    line.hasProduct = readMember<bool>(q.value(4), "has_product");
    line.productIsMarked = readMember<std::optional<bool>>(q.value(5), "is_marked");
    return line;
}

std::vector<OrderSnapshot> OrderDao::sheetOrders(Sql& sql, const QStringList& ids) {
    using Text = std::optional<QString>;
    using Number = std::optional<double>;
    std::vector<OrderSnapshot> out;
    out.reserve(std::size_t(ids.size()));
    for (const auto& chunk : chunksOf(ids)) {
        sql.readTransaction([&] {
            const InList in = InList::of(chunk);
            QHash<QString, std::size_t> at;
            std::vector<OrderSnapshot> part;
            part.reserve(std::size_t(chunk.size()));
            // The order with its one-row parts: the detail's columns, the customer and the user.
            Query head = sql.query(
                QStringLiteral("SELECT o.id, o.order_number, o.order_type, o.display_sold_at, o.deleted, o.detail_order_id, "
                               "o.shop_ref_id, o.shop_ref_name, o.comment, o.cashbox_id, c.order_id, c.name, u.order_id, u.name "
                               "FROM orders o LEFT JOIN order_customers c ON c.order_id = o.id "
                               "LEFT JOIN order_users u ON u.order_id = o.id WHERE o.id IN %1")
                    .arg(in.sql()),
                in.values());
            while (head.next()) {
                OrderSnapshot s;
                s.id = readColumn<QString>(head, 0, "id");
                s.orderNumber = readColumn<Text>(head, 1, "order_number");
                s.orderType = readColumn<Text>(head, 2, "order_type");
                s.displaySoldAt = readColumn<Text>(head, 3, "display_sold_at");
                s.deleted = readColumn<std::optional<bool>>(head, 4, "deleted");
                const Text detailOrderId = readColumn<Text>(head, 5, "detail_order_id");
                if (detailOrderId) {
                    OrderDetailRecord d;
                    d.orderId = detailOrderId;
                    const Text shopId = readColumn<Text>(head, 6, "shop_ref_id");
                    const Text shopName = readColumn<Text>(head, 7, "shop_ref_name");
                    if (shopId || shopName) d.shop = OrderShopRecord{shopId, shopName};
                    d.comment = readColumn<Text>(head, 8, "comment");
                    d.cashboxId = readColumn<Text>(head, 9, "cashbox_id");
                    if (readColumn<Text>(head, 10, "order_id")) {
                        d.customer = OrderCustomerRecord{};
                        d.customer->name = readColumn<Text>(head, 11, "name");
                    }
                    if (readColumn<Text>(head, 12, "order_id")) {
                        d.user = OrderUserRecord{};
                        d.user->name = readColumn<Text>(head, 13, "name");
                    }
                    d.orderItems = std::vector<OrderItemRecord>{};
                    s.orderDetail = std::move(d);
                }
                at.insert(*s.id, part.size());
                part.push_back(std::move(s));
            }
            const auto detailOf = [&](const QString& orderId) -> OrderDetailRecord* {
                const auto it = at.constFind(orderId);
                if (it == at.cend() || !part[*it].orderDetail) return nullptr;
                return &*part[*it].orderDetail;
            };
            Query phones = sql.query(
                QStringLiteral("SELECT order_id, phone_number FROM order_customer_phone_numbers WHERE order_id IN %1 ORDER BY rowid")
                    .arg(in.sql()),
                in.values());
            while (phones.next()) {
                OrderDetailRecord* d = detailOf(readColumn<QString>(phones, 0, "order_id"));
                if (!d || !d->customer) continue;
                if (!d->customer->phoneNumbers) d->customer->phoneNumbers = std::vector<QString>{};
                d->customer->phoneNumbers->push_back(readColumn<QString>(phones, 1, "phone_number"));
            }
            // The lines in the order they were stored, each with its product, if any.
            Query lines = sql.query(
                QStringLiteral("SELECT i.order_id, i.item_id, i.price, i.measurement_value, i.returned_measurement_value, "
                               "p.order_id, p.name, p.sku, p.barcode, p.measurement_unit_id, p.measurement_unit_name, "
                               "p.measurement_unit_company_id, p.measurement_unit_short_name, p.measurement_unit_precision, "
                               "p.measurement_unit_is_default, i.total_price FROM order_items i LEFT JOIN order_item_products p "
                               "ON p.order_id = i.order_id AND p.item_id = i.item_id WHERE i.order_id IN %1 ORDER BY i.rowid")
                    .arg(in.sql()),
                in.values());
            while (lines.next()) {
                OrderDetailRecord* d = detailOf(readColumn<QString>(lines, 0, "order_id"));
                if (!d) continue;
                OrderItemRecord line;
                line.id = readColumn<Text>(lines, 1, "item_id");
                line.price = readColumn<Number>(lines, 2, "price");
                line.measurementValue = readColumn<Number>(lines, 3, "measurement_value");
                line.returnedMeasurementValue = readColumn<Number>(lines, 4, "returned_measurement_value");
                line.totalPrice = readColumn<Number>(lines, 15, "total_price");
                if (readColumn<Text>(lines, 5, "order_id")) {
                    OrderProductRecord p;
                    p.name = readColumn<Text>(lines, 6, "name");
                    p.sku = readColumn<Text>(lines, 7, "sku");
                    p.barcode = readColumn<Text>(lines, 8, "barcode");
                    OrderMeasurementUnitRecord unit;
                    unit.id = readColumn<Text>(lines, 9, "measurement_unit_id");
                    unit.name = readColumn<Text>(lines, 10, "measurement_unit_name");
                    unit.companyId = readColumn<Text>(lines, 11, "measurement_unit_company_id");
                    unit.shortName = readColumn<Text>(lines, 12, "measurement_unit_short_name");
                    unit.precision = readColumn<Text>(lines, 13, "measurement_unit_precision");
                    unit.isDefault = readColumn<std::optional<bool>>(lines, 14, "measurement_unit_is_default");
                    if (unit.id || unit.name || unit.companyId || unit.shortName || unit.precision || unit.isDefault)
                        p.measurementUnit = std::move(unit);
                    line.product = std::move(p);
                }
                d->orderItems->push_back(std::move(line));
            }
            for (const auto& id : chunk)
                if (const auto it = at.constFind(id); it != at.cend()) out.push_back(std::move(part[*it]));
        });
    }
    return out;
}

}  // namespace marvo
