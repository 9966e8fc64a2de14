/*
 * Sets up tests that carry queued outbound operations from a local SQLite database to a fake back
 * office and back. Small builders make sales, customers and products with fixed values, and the
 * answer helpers register routes that reply over HTTP or push a verdict through the websocket.
 * DeliveryFixture joins the database, the API clients, the socket and the deliveries, so a test
 * can queue an operation and send it directly. EngineFixture adds the sync engine on top, routing
 * operation kinds to those same deliveries. Members refer to earlier members, so declaration order
 * in both fixtures matters.
 */
#pragma once

#include <QString>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <vector>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/logs/logs_api_client.h"
#include "core/network/clients/product_import/product_import_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/websocket/websocket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "features/sync_engine/outbound_sync/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"
#include "features/sync_engine/outbound_sync/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/outbound_sync/data/repositories/customer_outbound_repository_impl.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_import_remote_data_source.h"
#include "features/sync_engine/outbound_sync/data/repositories/order_outbound_repository_impl.h"
#include "features/sync_engine/outbound_sync/data/repositories/product_import_outbound_repository_impl.h"
#include "features/sync_engine/outbound_sync/data/repositories/product_outbound_repository_impl.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "features/sync_engine/outbound_sync/data/repositories/outbound_queue_repository_impl.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"
#include "support/back_office_api.h"
#include "support/fake_random.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"
#include "support/virtual_time.h"

namespace marvo::test {

// The three QString fields are plain and mutable, so a test can change the company, device or last
// online time in the middle of a run. isAdmin, orderPrefix and orderSequence are constant answers.
struct FixedSession final : SyncSessionContext {
    QString company = QStringLiteral("company-1");
    QString device = QStringLiteral("device-1");
    // Half an hour before the 09:30Z sale that aSale builds, so by these strings a default sale
    // falls after the last online moment.
    QString lastOnline = QStringLiteral("2026-12-17T09:00:00.000Z");
    [[nodiscard]] QString companyId() const override { return company; }
    [[nodiscard]] QString deviceId() const override { return device; }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return lastOnline; }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

// Connectivity under test control, readable both as a current state and as a stream of changes.
class SwitchableConnectivity final : public OutboundConnectivity {
public:
    bool online = true;
    Stream<bool> stream;
    [[nodiscard]] bool isOnline() const override { return online; }
    [[nodiscard]] Stream<bool> changes() const override { return stream; }
    // The flag is stored before the event goes out, so a listener that calls isOnline() while
    // handling the change sees the new value. Assigning online directly changes the state without
    // any event, which suits setting it up before a test begins.
    void set(bool value) {
        online = value;
        stream.add(value);
    }
};

// The program's whole database in a per-test folder.
struct FullDatabase {
    // Declared before db so that it is destroyed after it: the database object goes away while its
    // folder object still exists.
    TempFolders folders;
    std::unique_ptr<MarvoSqliteDatabase> db;
    FullDatabase() {
        // Opening finishes inside the constructor, so exec, scalar and queue can dereference db
        // without a check.
        DatabaseOpenOptions options;
        options.path = folders.documents() + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
    }
    // The script itself is not examined for table names; write is told what the caller lists. The
    // default names just the queue table, so a script that changes other tables needs them passed
    // in.
    void exec(const QString& sql, QStringList tables = {QStringLiteral("outbound_operations")}) {
        runSync(db->write(TableNames(tables), [sql](Sql& s) { s.execScript(sql); }));
    }
    // A query that yields no value gives a default SqlValue instead of an empty optional.
    SqlValue scalar(const QString& sql) {
        return runSync(db->read([sql](Sql& s) { return s.scalar(sql).value_or(SqlValue{}); }));
    }
    // The query must yield an integer, as SELECT COUNT(*) does. std::get throws
    // std::bad_variant_access when the scalar holds another type, such as text or a real number.
    qint64 count(const QString& sql) { return std::get<qint64>(scalar(sql)); }
    OutboundOperationDao& queue() { return db->dao<OutboundOperationDao>(); }
    // Looks the row up and maps it to the domain type that the deliveries take. An empty result
    // means no operation is stored under that key, which lets a test assert absence.
    std::optional<OutboundOperation> byKey(const QString& key) {
        const auto r = runSync(queue().getByDeduplicationKey(key));
        if (!r) return std::nullopt;
        return StoredOutboundOperationMapper::toDomain(*r);
    }
};

// One sale line of product `productId`: quantity 2 at 50.
inline OrderItemRecord saleLine(const QString& productId, const QString& sellerId = {}) {
    OrderItemRecord line;
    // Built from the arguments alone: product p-1 with seller s-1 gives "line-p-1s-1". Two sales
    // that use the default line therefore carry the same line id.
    line.id = QStringLiteral("line-") + productId + sellerId;
    line.productId = productId;
    line.name = QStringLiteral("Product ") + productId;
    line.price = 50;
    // Set by hand as 50 * 2, so change it together with the price and the quantity; aSale sums
    // this field and does not multiply.
    line.totalPrice = 100;
    line.measurementValue = 2;
    // Without a seller the field stays unset, which differs from an empty list.
    if (!sellerId.isEmpty()) {
        OrderSellersRecord seller;
        seller.sellerId = sellerId;
        line.sellers = std::vector<OrderSellersRecord>{seller};
    }
    return line;
}

// A complete sale paid exactly in cash. Two default-priced lines give a total of 200, a payment of
// 200 and nothing returned. An empty list of lines gives a total of 0 and still attaches one
// payment of 0.
inline OrderSnapshot aSale(const QString& id, std::vector<OrderItemRecord> lines = {saleLine(QStringLiteral("p-1"))},
                           std::optional<QString> customerId = std::nullopt) {
    OrderSnapshot order;
    order.id = id;
    order.companyId = QStringLiteral("company-1");
    order.orderNumber = QStringLiteral("N-") + id;
    order.orderType = QStringLiteral("SALE");
    // Wall-clock time with no zone suffix, five hours ahead of the UTC string below; both are
    // meant as one moment, so move them together.
    order.createdAt = QStringLiteral("2026-12-17T14:30:00.000");
    order.createdAtUtc = QStringLiteral("2026-12-17T09:30:00.000Z");
    order.soldAtUtc = order.createdAtUtc;
    OrderDetailRecord detail;
    detail.orderId = id;
    detail.shopId = QStringLiteral("shop-1");
    detail.userId = QStringLiteral("user-1");
    detail.cashboxId = QStringLiteral("cb-1");
    detail.cashboxHistoryId = QStringLiteral("hist-1");
    detail.customerId = customerId;
    double total = 0;
    // Has to run before lines is moved into the detail, since the moved-from vector can no longer
    // be relied on for the sum. A line without a total counts as 0.
    for (const auto& l : lines) total += l.totalPrice.value_or(0);
    detail.totalPrice = total;
    detail.orderItems = std::move(lines);
    OrderPaymentRecord cash;
    cash.id = QStringLiteral("pay-") + id;
    cash.companyPaymentTypeId = QStringLiteral("cash");
    cash.paidAmount = total;
    cash.returnedAmount = 0;
    OrderCompanyPaymentTypeRecord type;
    type.name = QStringLiteral("Cash");
    cash.companyPaymentType = type;
    detail.orderPayments = std::vector<OrderPaymentRecord>{cash};
    order.orderDetail = detail;
    return order;
}

// The offline-order endpoint as the back office answers it: each order's verdict in the body.
inline Json offlineVerdict(const QString& orderId, const char* type = "success", Json errors = nullptr) {
    Json order = {{"order_id", orderId.toStdString()}, {"type", type}};
    // The key is present just when errors were given, so an accepted order has no "Errors" entry
    // at all. The outer status_code stays 200 even for a refused order; the refusal shows in
    // "type".
    if (!errors.is_null()) order["Errors"] = errors;
    return Json{{"data", {{"orders", Json::array({order})}}}, {"status_code", 200}};
}

// A websocket-answered write: {"message": <correlation id>} over HTTP, then the verdict pushed.
inline void answerOverSocket(FakeBackOffice& server, const QByteArray& method, const QString& path, int statusCode,
                             Json data = nullptr, Json error = nullptr) {
    // Held by shared pointer so that copies of the handler share one count and the non-mutable
    // lambda can still raise it. For path "/x" the first request gets "/x#1" and the second
    // "/x#2", which keeps the answers to repeated writes apart.
    auto counter = std::make_shared<int>(0);
    // The values are captured by copy because requests arrive after this function has returned.
    // The server is captured by reference and must outlive its pending timers.
    server.route(method, path, [&server, counter, statusCode, data, error, path](const SeenRequest&) {
        const std::string id = path.toStdString() + "#" + std::to_string(++*counter);
        // The zero timer defers the push to the event loop, so the handler returns its reply with
        // the correlation id before the verdict is pushed. The chosen statusCode travels in the
        // pushed message, not in the HTTP reply.
        QTimer::singleShot(0, [&server, id, statusCode, data, error] {
            server.push({{"status_code", statusCode}, {"data", data}, {"error", error}, {"correlation_id", id}});
        });
        return FakeReply::json({{"message", id}});
    });
}

// Leaving confirmedAt out gives a customer with no server confirmation time. The id is part of the
// last name, while the phones come straight from the caller, so a shared number between two
// customers is set up on purpose.
inline CustomerSnapshot aCustomer(const QString& id, QStringList phones, std::optional<qint64> confirmedAt = std::nullopt) {
    CustomerSnapshot c;
    c.id = id;
    c.firstName = QStringLiteral("Ali");
    c.lastName = QStringLiteral("Karimov ") + id;
    c.phoneNumbers = std::move(phones);
    c.serverConfirmedAtMs = confirmedAt;
    c.registeredShop = CustomerRegisteredShopRecord{QStringLiteral("shop-1"), QStringLiteral("Main")};
    return c;
}

inline const QString importPath = QStringLiteral("/v2/product-import/create-with-products");

// A service product (sent with a stock of 1) made at the till.
inline ProductSnapshot aProduct(const QString& id, const QString& sku, const QString& barcode, const QString& name = {}) {
    ProductTableData row;
    row.id = id;
    row.name = name.isEmpty() ? QStringLiteral("Product ") + id : name;
    row.sku = sku;
    row.barcode = barcode;
    row.productTypeId = QStringLiteral("5a0e556a-15f8-47ac-ae07-46972f3c6ab4");
    row.retailPrice = 50;
    return ProductSnapshot(row);
}

// The import endpoint: every "create" line is created, unless `refuse` answers a line error for it.
inline void serveImports(FakeBackOffice& server, std::function<Json(const Json& line, int index)> refuse = {}) {
    server.route("POST", importPath, [refuse](const SeenRequest& r) {
        Json products = Json::array();
        Json errors = Json::array();
        const Json body = r.json();
        int i = 0;
        for (const auto& line : body["products"]) {
            // With no refuse callback the error is null and the line is accepted. A callback must
            // return null to accept or a JSON object to refuse, because the line number is added
            // to it below.
            Json error = refuse ? refuse(line, i) : Json();
            if (!error.is_null()) {
                error["line"] = i;
                errors.push_back(error);
            } else {
                products.push_back({{"id", line["id"]}, {"name", line["name"]}, {"sku", line["sku"]}, {"barcode", line["barcode"]}});
            }
            ++i;
        }
        return FakeReply::json({{"data", {{"products", products}, {"service_products", Json::array()}, {"skipped", Json::array()},
                                          {"errors", errors}}},
                                {"status_code", 200}});
    });
}

// A session against the fake back office: HTTP clients, the websocket with its answer matching,
// the order delivery and the intent service over the program's whole database.
struct DeliveryFixture {
    // First member, so it is built before the DAOs are taken from it and destroyed after
    // everything that uses them.
    FullDatabase d;
    FixedSession session;
    BackOfficeApi api;
    FakeReachability reachability;
    WebSocketService socket{api.credentials, api.urls, reachability, nullptr};
    std::unique_ptr<WsRpcClient> rpc = makeWsRpcClient(socket);
    OrdersApiClient orders{*api.client, api.urls.baseUrlFor()};
    LogsApiClient logs{*api.client, api.urls.baseUrlFor()};
    std::shared_ptr<OrderOutboundRemoteDataSource> remote =
        std::make_shared<OrderOutboundRemoteDataSource>(orders, logs, *rpc, session);
    std::shared_ptr<OrderOutboundRepositoryImpl> orderDelivery = std::make_shared<OrderOutboundRepositoryImpl>(
        d.db->dao<OrderDao>(), d.queue(), remote);
    // One clock for the intents, the customer delivery and, in EngineFixture, the engine, so they
    // all follow the same virtual time.
    VirtualTime time{false};
    OutboundIntentService intents{*d.db, session,
                                  OutboundIntentFactory(time.clock(), [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
                                  [] { return QStringLiteral("user-1"); }};
    CustomersApiClient customersApi{*api.client, api.urls.baseUrlFor()};
    std::shared_ptr<CustomerOutboundLocalDataSource> customerLocal = std::make_shared<CustomerOutboundLocalDataSource>(*d.db);
    std::shared_ptr<CustomerOutboundRepositoryImpl> customerDelivery =
        std::make_shared<CustomerOutboundRepositoryImpl>(customersApi, *rpc, customerLocal, time.clock());
    ProductImportApiClient importApi{*api.client, api.urls.baseUrlFor()};
    ProductsApiClient productsApi{*api.client, api.urls.baseUrlFor()};
    // Takes the address of productsApi, which must therefore stay declared above. Product and
    // receipt deliveries share this one remote.
    std::shared_ptr<ProductImportRemoteDataSource> importRemote =
        std::make_shared<ProductImportRemoteDataSource>(importApi, *rpc, &productsApi);
    std::shared_ptr<ProductOutboundRepositoryImpl> productDelivery =
        std::make_shared<ProductOutboundRepositoryImpl>(d.db->dao<ProductDao>(), importRemote);
    std::shared_ptr<ProductImportOutboundRepositoryImpl> receiptDelivery = std::make_shared<ProductImportOutboundRepositoryImpl>(
        d.db->dao<ProductImportDao>(), d.db->dao<ProductDao>(), importRemote);

    DeliveryFixture() {
        // Waits for the connection before any test body runs, so verdicts pushed over the
        // websocket have an open channel from the first send.
        socket.connect();
        waitUntil([&] { return socket.isConnected(); });
    }
    ~DeliveryFixture() {
        // The RPC client works on the socket, so it is shut down first, while the socket is still
        // alive. Both steps run before any member is destroyed.
        disposeWsRpcClient(*rpc);
        runSync(socket.dispose());
    }

    // Goes straight to the order delivery, bypassing the engine and its routers, so it suits order
    // operations such as the one returned by complete().
    OutboundSendOutcome send(const OutboundOperation& operation) { return runSync(orderDelivery->send(operation)); }
    OutboundOperation complete(const OrderSnapshot& order) { return runSync(intents.completeOrder(session.company, order)); }
};

// The fixture with an engine over the real deliveries (engine timers in virtual time).
struct EngineFixture : DeliveryFixture {
    ScriptedRandom random{{0.5}};
    std::shared_ptr<SwitchableConnectivity> connectivity = std::make_shared<SwitchableConnectivity>();
    std::shared_ptr<OutboundKindRouter> transactions = std::make_shared<OutboundKindRouter>();
    std::shared_ptr<OutboundKindRouter> entities = std::make_shared<OutboundKindRouter>();
    std::shared_ptr<OutboundSyncEngine> engine;
    std::vector<OutboundEngineNotice> notices;
    // Declared after notices so that it is destroyed first, because its listener appends to that
    // vector.
    Subscription noticeSubscription;

    EngineFixture() {
        transactions->add(OutboundOperationKind::orderCreate, orderDelivery);
        transactions->add(OutboundOperationKind::orderEdit, orderDelivery);
        transactions->add(OutboundOperationKind::orderDelete, orderDelivery);
        // Log uploads are handled by the order delivery too, but are routed with the entities
        // rather than the transactions. Products need no router and go to the engine directly.
        entities->add(OutboundOperationKind::eposLogUpload, orderDelivery);
        entities->add(OutboundOperationKind::customerCreate, customerDelivery);
        entities->add(OutboundOperationKind::productImportAccept, receiptDelivery);
        auto repo = std::make_shared<OutboundQueueRepositoryImpl>(d.queue(), d.db->dao<OutboundLeaseDao>());
        engine = std::make_shared<OutboundSyncEngine>(repo, OutboundDeliveries{productDelivery, entities, transactions}, connectivity,
                                                      [this] { return session.company; }, time.clock(), time, random,
                                                      OutboundSyncEngine::Settings{}, time);
        // Conflicts are resolved by the same customer delivery object that sends customerCreate
        // operations.
        engine->setCustomerConflictResolver([this](OutboundOperation op, CustomerConflictResolution r) {
            return customerDelivery->resolveConflict(std::move(op), r);
        });
        noticeSubscription = engine->notices().listen([this](const OutboundEngineNotice& n) { notices.push_back(n); });
    }
    ~EngineFixture() {
        // A test may dispose of the engine itself, hence the check. This runs before the base
        // destructor, so the engine stops while the socket, the deliveries and the database still
        // exist.
        if (!engine->isDisposed()) runSync(engine->dispose());
    }
    // Runs one pass on demand and hands back the engine's optional report, so callers must check
    // that there is one before reading it.
    std::optional<OutboundPassReport> pass() { return runSync(engine->runPass()); }
};

}  // namespace marvo::test
