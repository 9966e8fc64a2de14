/*
 * Builds a payment repository over a SQLite database in a file, with a fake fiscal service, a
 * fixed clock and predictable ids. A test puts products and orders into the database, pays through
 * repo, then reads orders, stock and queued operations back from the same database. The builders
 * at the top share the ids company-1, shop-1 and user-1 with the session and the stored settings,
 * so what they make belongs to one till. The constructor wires the parts in dependency order, and
 * useBackOffice rebuilds only those that reach the back office.
 */
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/async/id_generator.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/api_urls.h"
#include "core/network/clients/epos/epos_api_clients.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/http/http_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/till/public/fiscal_transaction_journal.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/payment/data/make_payment_repository_impl.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "payment/payment_fakes.h"
#include "support/fake_clock.h"
#include "support/fake_fiscal_service.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

namespace marvo::test {

// A sale line of `quantity` of `productId` at `price`, its product with a barcode and (with
// `withCode`) the class code a fiscal receipt needs.
inline SaleOrderItemEntity fiscalSaleLine(const QString& productId, double quantity, double price, bool withCode = true) {
    SaleOrderItemEntity line;
    line.productId = productId;
    line.measurementValue = quantity;
    line.price = price;
    line.totalPrice = price * quantity;
    SaleProductEntity product;
    product.id = productId;
    product.name = QStringLiteral("Product ") + productId;
    product.barcode = QStringLiteral("478") + productId;
    // Without the code customFields stays unset, which gives a test a product that lacks its class
    // code.
    if (withCode) {
        CustomFieldEntity code;
        code.customFieldSystemName = QStringLiteral("CLASS_CODE");
        code.customFieldValue = QStringLiteral("10202001001000000");
        product.customFields = std::vector<CustomFieldEntity>{code};
    }
    line.product = product;
    return line;
}

// Predictable ids: the counter goes up before use, so the prefix "op-" gives op-1, then op-2. Each
// instance counts on its own and starts again with every new store.
class SequentialIds final : public IdGenerator {
public:
    explicit SequentialIds(QString prefix) : _prefix(std::move(prefix)) {}
    QString newId() override { return _prefix + QString::number(++_n); }

private:
    QString _prefix;
    int _n = 0;
};

// A fixed session of a user who is not an admin. Its company is the one openOrder writes and the
// constructor stores in the settings.
struct PaymentSession final : SyncSessionContext {
    [[nodiscard]] QString companyId() const override { return QStringLiteral("company-1"); }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("device-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return {}; }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

// A product at retail price 100 with a single stock row, in shop-1. The stock queries of
// PaymentStore filter by product only, so one row per product keeps their answer unambiguous.
// Active and inactive amounts are set apart, so a test can start with goods already taken off the
// active shelf.
inline ProductSnapshot stockedProduct(const QString& id, double active, double inactive = 0,
                                      const QString& type = QStringLiteral("69e939aa-9b8f-46a9-b605-8b2675475b7b"),
                                      std::vector<ProductSetProductTableData> parts = {}) {
    ProductTableData row;
    row.id = id;
    row.name = QStringLiteral("Product ") + id;
    row.productTypeId = type;
    row.retailPrice = 100;
    ProductShopStockTableData stock;
    stock.productId = id;
    stock.shopId = QStringLiteral("shop-1");
    stock.totalActiveMeasurementValue = active;
    stock.totalInactiveMeasurementValue = inactive;
    return ProductSnapshot(row, {}, {stock}, {}, {}, {}, {}, {}, {}, {}, {}, std::move(parts));
}

inline OrderItemRecord orderLine(const QString& productId, double quantity, double price, double returned = 0) {
    OrderItemRecord line;
    // The id joins product and quantity: 3 units of p-1 give line-p-13. Two lines of the same
    // product and quantity in one order would share an id, so such a test must set its own.
    line.id = QStringLiteral("line-") + productId + QString::number(quantity);
    line.productId = productId;
    line.name = QStringLiteral("Product ") + productId;
    line.price = price;
    line.totalPrice = price * quantity;
    line.measurementValue = quantity;
    // Zero leaves the field unset rather than stored as 0, so readers need value_or(0).
    if (returned != 0) line.returnedMeasurementValue = returned;
    return line;
}

// An open sale as the sale screen leaves it before payment.
inline OrderSnapshot openOrder(const QString& id, std::vector<OrderItemRecord> lines, const QString& type = "SALE") {
    OrderSnapshot order;
    order.id = id;
    order.companyId = QStringLiteral("company-1");
    order.orderNumber = QStringLiteral("N-") + id;
    order.orderType = type;
    order.createdAt = QStringLiteral("2026-12-17 14:30:00");
    // Five hours behind createdAt, in step with the +05:00 time zone the constructor stores.
    order.createdAtUtc = QStringLiteral("2026-12-17 09:30:00");
    OrderDetailRecord detail;
    detail.orderId = id;
    detail.shopId = QStringLiteral("shop-1");
    detail.userId = QStringLiteral("user-1");
    detail.cashboxId = QStringLiteral("cb-1");
    double total = 0;
    // The total is summed before the lines are moved into the detail below, since the vector must
    // not be read after the move. Two lines of 3 and 1 units at 100 give 400; a line without a
    // total counts as 0.
    for (const auto& l : lines) total += l.totalPrice.value_or(0);
    detail.totalPrice = total;
    detail.orderItems = std::move(lines);
    order.orderDetail = detail;
    return order;
}

// The program's database, settings, outbound intents, fiscal service and payment data over them.
struct PaymentStore {
    // Members are built from those declared above them and destroyed in reverse, so repo goes
    // first, then the clients, and the database goes before the folders that hold its file. Keep
    // this order when adding a member.
    TempFolders folders;
    std::unique_ptr<MarvoSqliteDatabase> db;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    // Half an hour after the creation time openOrder writes, on the same day.
    FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(15, 0))};
    SequentialIds operationIds{QStringLiteral("op-")};
    SequentialIds ids{QStringLiteral("id-")};
    PaymentSession session;
    std::unique_ptr<OutboundIntentService> intents;
    std::unique_ptr<MakePaymentDbClient> client;
    FakeFiscalService fiscal;
    FakeServerConfig config;
    EnvConfig env;
    std::unique_ptr<ApiUrls> urls;
    std::unique_ptr<HttpClient> eposHttp;
    std::unique_ptr<EposTransactionsApiClient> epos;
    std::unique_ptr<HttpClient> backOfficeHttp;
    std::unique_ptr<OrdersApiClient> orders;
    std::unique_ptr<FiscalTransactionJournal> journal;
    std::unique_ptr<MakePaymentRepositoryImpl> repo;

    // `fiscalPort`: the fiscal service to use instead of this store's own (a test's other process).
    explicit PaymentStore(QString documents = {}, int fiscalTimeoutMs = 3000, quint16 fiscalPort = 0) {
        DatabaseOpenOptions options;
        // Passing the documents folder of another store opens the same database file, so a test
        // can look at the data through a second store.
        options.path = (documents.isEmpty() ? folders.documents() : documents) + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
        auto& kvDao = db->dao<LocalStorageDao>();
        // Must finish before LocalStorage is created below, because the settings go through this
        // table.
        runSync(kvDao.initialize());
        kv = std::make_unique<KeyValueStore>(kvDao);
        storage = runSync(LocalStorage::create(*kv, secure));
        // The defaults are written only when no company is stored yet; otherwise the settings
        // found are kept as they are.
        if (storage->companyId().isEmpty()) {
            runSync(storage->setCompanyId(QStringLiteral("company-1")));
            runSync(storage->setUserId(QStringLiteral("user-1")));
            runSync(storage->setRetailPrecision(2));
            runSync(storage->setTimeZone(QStringLiteral("+05:00")));
        }
        // The lambda captures this and draws from operationIds at each call, so the store must
        // stay where it was constructed. Operation ids come from their own counter and do not
        // shift the ids handed to the payment client.
        intents = std::make_unique<OutboundIntentService>(
            *db, session, OutboundIntentFactory(clock, [this] { return operationIds.newId(); }));
        client = std::make_unique<MakePaymentDbClient>(*db, *storage, *intents, clock, ids);
        config.env = ServerEnvironment::production;
        // Port 0 means no override, and the calls then go to this store's own fake fiscal service.
        // The values must be in place before ApiUrls is built, as the base URL is read from it
        // just below.
        env = EnvConfig(std::map<QString, QString>{{QStringLiteral("MARVO_EPOS_LOCAL_PORT"), QString::number(fiscalPort ? fiscalPort : fiscal.port())},
                                                   {QStringLiteral("MARVO_EPOS_TOKEN"), QStringLiteral("QWPLM85TR4073911KZVB6")}});
        urls = std::make_unique<ApiUrls>(config, env);
        HttpClientOptions eposOptions;
        eposOptions.baseUrl = urls->eposBaseUrl();
        // One limit serves both connecting and receiving, so a test of a silent fiscal service can
        // pass a small value and not wait the default 3 seconds.
        eposOptions.connectTimeoutMs = fiscalTimeoutMs;
        eposOptions.receiveTimeoutMs = fiscalTimeoutMs;
        eposHttp = std::make_unique<HttpClient>(eposOptions);
        epos = std::make_unique<EposTransactionsApiClient>(*eposHttp, *urls, eposTokenFrom(env));
        HttpClientOptions boOptions;
        boOptions.baseUrl = QStringLiteral("http://127.0.0.1:9");
        // Short limits keep a payment from waiting long on a back office that does not answer. A
        // test that needs answers calls useBackOffice.
        boOptions.connectTimeoutMs = 1000;
        boOptions.receiveTimeoutMs = 1000;
        backOfficeHttp = std::make_unique<HttpClient>(boOptions);
        orders = std::make_unique<OrdersApiClient>(*backOfficeHttp, boOptions.baseUrl);
        journal = std::make_unique<FiscalTransactionJournal>(*kv);
        repo = std::make_unique<MakePaymentRepositoryImpl>(*client, *epos, *journal, *orders, *storage,
                                                           TimerSource::instance());
    }

    // Points the back-office calls at `baseUrl` (a fake back office's API base).
    void useBackOffice(const QString& baseUrl) {
        HttpClientOptions boOptions;
        boOptions.baseUrl = baseUrl;
        boOptions.connectTimeoutMs = 20000;
        boOptions.receiveTimeoutMs = 20000;
        // The repository is dropped before the orders client, and that before its HTTP client,
        // because each was built over the next. The database, journal and fiscal client stay, so
        // stored orders and payments survive the switch. A pointer to the former repo is no longer
        // valid afterwards.
        repo.reset();
        orders.reset();
        backOfficeHttp = std::make_unique<HttpClient>(boOptions);
        orders = std::make_unique<OrdersApiClient>(*backOfficeHttp, baseUrl);
        repo = std::make_unique<MakePaymentRepositoryImpl>(*client, *epos, *journal, *orders, *storage,
                                                           TimerSource::instance());
    }

    void put(const OrderSnapshot& order) { runSync(db->dao<OrderDao>().put(order)); }
    void put(const ProductSnapshot& product) {
        // A refused write throws, so a test stops here and does not go on to check a product that
        // was never stored.
        if (!runSync(db->dao<ProductDao>().addUpdate(product))) throw std::runtime_error("product not stored");
    }
    // Returns a snapshot read at the time of the call. After a payment it has to be read again to
    // see the change, and an unknown id throws.
    OrderSnapshot order(const QString& id) {
        auto found = runSync(db->dao<OrderDao>().get(id));
        if (!found) throw std::runtime_error("order not stored");
        return *found;
    }
    double active(const QString& productId) {
        return number(QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = '") +
                      productId + QStringLiteral("'"));
    }
    double inactive(const QString& productId) {
        return number(QStringLiteral("SELECT total_inactive_measurement_value FROM product_shop_stocks WHERE product_id = '") +
                      productId + QStringLiteral("'"));
    }
    qint64 count(const QString& sql) {
        const auto v = runSync(db->read([sql](Sql& s) { return s.scalar(sql).value_or(SqlValue{}); }));
        // Only for queries that yield an integer, such as count(*); std::get throws on a value of
        // another type.
        return std::get<qint64>(v);
    }
    qint64 operations(const QString& orderId) {
        // Matches the order id anywhere in the key, so counting for o-1 would include the keys of
        // o-12. Ids within one test should not contain one another.
        return count(QStringLiteral("SELECT count(*) FROM outbound_operations WHERE deduplication_key LIKE '%") + orderId +
                     QStringLiteral("%'"));
    }
    double number(const QString& sql) {
        const auto v = runSync(db->read([sql](Sql& s) { return s.scalar(sql).value_or(SqlValue{}); }));
        // SQLite may hand back a whole amount as an integer, so both kinds are accepted and 10
        // compares equal to 10.0. A value that is neither gives -1.
        if (std::holds_alternative<double>(v)) return std::get<double>(v);
        if (std::holds_alternative<qint64>(v)) return static_cast<double>(std::get<qint64>(v));
        return -1;
    }
};

}  // namespace marvo::test
