/*
 * Sets up what the debt tests run on: a temporary database, local settings, a fake back office
 * reached over HTTP and websocket, and the debt repository on top of them. DebtsFixture wires
 * these together partly through the order of its members and partly in its constructor, and lets a
 * test write and read rows beneath the repository. The free helpers build one debt in the shape
 * each layer uses, as a stored snapshot or as back office JSON, around the same customer and shop.
 * OfflineSale adds a sale still waiting for upload, and ForwardingDebtRepository wraps a
 * repository so that a test can change single calls.
 */
#pragma once

#include <QUuid>

#include <memory>

#include <gtest/gtest.h>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/http/http_client.h"
#include "core/network/websocket/websocket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/debts/data/client_debt_repository_impl.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "support/back_office_api.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

namespace marvo::test {

using Json = nlohmann::ordered_json;

// The identity handed to OutboundIntentService. Company C1 is also what the fixture writes to
// LocalStorage and what aDebt puts on its rows, so these have to change together.
struct DebtSession final : SyncSessionContext {
    [[nodiscard]] QString companyId() const override { return QStringLiteral("C1"); }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("device-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    // In Tashkent this is 14:00 on 17 December, 20 hours before the fixture's fixed clock.
    [[nodiscard]] QString lastDateTimeOnline() const override { return QStringLiteral("2026-12-17T09:00:00.000Z"); }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

// The workstation runs in Tashkent (+05:00, no summer time) for every debt test, so a local day
// and a UTC day differ.
struct TashkentTime {
    // Member initialisers run before the constructor body, so this holds the zone as it was before
    // the change.
    QByteArray saved = qgetenv("TZ");
    TashkentTime() { qputenv("TZ", "Asia/Tashkent"); }
    ~TashkentTime() {
        // TZ belongs to the whole process, so it has to go back before another test runs. qgetenv
        // gives an empty array for an unset variable; in that case the variable is removed again,
        // not set to an empty value.
        if (saved.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", saved);
    }
};

// One stored debt of company C1.
inline ClientDebtSnapshot aDebt(const QString& id, double amount, std::optional<double> paid,
                                const QString& createdAt = QStringLiteral("2026-12-10T09:00:00.000Z")) {
    ClientDebtSnapshot d;
    // One id feeds the related keys: d1 becomes order-d1, N-d1 and E-d1, so debts with different
    // ids differ in these as well.
    d.id = id;
    d.companyId = QStringLiteral("C1");
    d.orderId = QStringLiteral("order-") + id;
    d.orderNumber = QStringLiteral("N-") + id;
    d.externalId = QStringLiteral("E-") + id;
    d.amount = amount;
    d.paidAmount = paid;
    d.createdAt = createdAt;
    // The status follows from the amounts: 100 paid of 100 gives fully_paid, 150 of 200 gives
    // unpaid, as there is no value for a part payment. An absent paid amount also gives unpaid,
    // while 0 paid of 0 counts as fully paid.
    d.status = paid && *paid >= amount ? QStringLiteral("fully_paid") : QStringLiteral("unpaid");
    // Customer and shop are the same for each debt made here, so a test that searches or counts by
    // either has to overwrite them before storing.
    d.customer = ClientDebtCustomerRecord{QStringLiteral("cu-1"), QStringLiteral("Dilnoza Karimova"), QStringLiteral("Dilnoza"),
                                          QStringLiteral("Karimova")};
    d.shop = ClientDebtShopRecord{QStringLiteral("shop-1"), QStringLiteral("Chilanzar")};
    d.createdBy = ClientDebtCreatedByRecord{QStringLiteral("U1"), QStringLiteral("Aziz"), QStringLiteral("Aziz"), std::nullopt};
    return d;
}

// The debt repository over a real database file, real settings, the fake back office on
// loopback with its websocket, and a fixed clock (18 December 2026, 10:00 in Tashkent).
struct DebtsFixture {
    // Has to stay the first member: the zone is then set before the clock below builds its local
    // time, and put back only after the other members are gone.
    TashkentTime zone;
    TempDatabase t;
    // A reference into the database of the member above, so that member must be declared, and thus
    // built, first.
    LocalStorageDao& kvDao = t.db->dao<LocalStorageDao>();
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    BackOfficeApi api;
    FakeReachability reachability;
    WebSocketService socket{api.credentials, api.urls, reachability, nullptr};
    // Built on the socket, so it has to follow it; the destructor takes the two down in the
    // opposite order.
    std::unique_ptr<WsRpcClient> rpc = makeWsRpcClient(socket);
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<DebtsApiClient> debtsApi;
    DebtSession session;
    // A QDateTime made without a zone is local time, so 10:00 here means 05:00 UTC while TZ is
    // Tashkent.
    FakeClock clock{QDateTime(QDate(2026, 12, 18), QTime(10, 0))};
    // Intent ids are fresh random UUIDs on each run, so a test cannot expect a fixed one. The user
    // id U1 matches the one stored in the settings.
    OutboundIntentService intents{*t.db, session,
                                  OutboundIntentFactory(clock, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
                                  [] { return QStringLiteral("U1"); }};
    std::shared_ptr<debts::ClientDebtRepositoryImpl> repo;

    // Members that need finished asynchronous work or the timeout are created in this body, the
    // others by their initialisers. A short receiveTimeoutMs lets a test reach a timeout quickly,
    // and withSocket opens the websocket before the test body starts.
    explicit DebtsFixture(int receiveTimeoutMs = 5000, bool withSocket = false) {
        // Comes first, so the link is in place before a test queues an upload or stores a debt.
        connectOutboundQueueToStores(*t.db);
        // The key value store is built on this DAO and LocalStorage on that store, so the three
        // steps keep this order.
        runSync(kvDao.initialize());
        kv = std::make_unique<KeyValueStore>(kvDao);
        storage = runSync(LocalStorage::create(*kv, secure));
        runSync(storage->setCompanyId(QStringLiteral("C1")));
        runSync(storage->setUserId(QStringLiteral("U1")));
        HttpClientOptions options;
        // One value serves both limits, so a test that shortens the wait for an answer also
        // shortens the wait for a connection.
        options.connectTimeoutMs = receiveTimeoutMs;
        options.receiveTimeoutMs = receiveTimeoutMs;
        options.defaultHeaders = {{"Authorization", "Bearer access-1"}};
        http = std::make_unique<HttpClient>(options);
        debtsApi = std::make_unique<DebtsApiClient>(*http, api.urls.baseUrlFor());
        // The repository gets the websocket client as a raw pointer and the fixture keeps
        // ownership, so a test must not use the repository after the fixture has ended.
        repo = std::make_shared<debts::ClientDebtRepositoryImpl>(
            debts::ClientDebtRepositoryImpl::Parts{*t.db, *debtsApi, rpc.get(), *storage, intents, clock});
        if (withSocket) {
            socket.connect();
            waitUntil([&] { return socket.isConnected(); });
        }
    }
    // This body runs while the members still exist: the client that uses the socket is shut down
    // first, then the socket itself, and only then are the members destroyed in reverse order.
    ~DebtsFixture() {
        disposeWsRpcClient(*rpc);
        runSync(socket.dispose());
    }

    // Writes through the DAO and bypasses the repository. Storing an id again is how a test
    // changes a debt, as when d1 goes from 0 to 100 paid.
    void store(std::vector<ClientDebtSnapshot> debts) { runSync(t.db->dao<ClientDebtDao>().addBulk(std::move(debts))); }
    std::optional<ClientDebtSnapshot> stored(const QString& id) { return runSync(t.db->dao<ClientDebtDao>().find(id)); }
    // The query must yield one integer, such as a count(*); with another type in the result
    // std::get throws.
    qint64 count(const QString& sql) { return std::get<qint64>(t.scalar(sql)); }
};

// Passes every call on; a test overrides the ones it breaks or slows.
class ForwardingDebtRepository : public debts::ClientDebtRepository {
public:
    explicit ForwardingDebtRepository(std::shared_ptr<debts::ClientDebtRepository> inner) : _i(std::move(inner)) {}
    Stream<QSet<QString>> watchDebtChanges() override { return _i->watchDebtChanges(); }
    QCoro::Task<debts::ClientDebtPage> getClientDebts(debts::ClientDebtsFilterEntity f, std::optional<QDateTime> s,
                                                      std::optional<QDateTime> e, int p, int l, bool w) override {
        // These overrides are plain functions, not coroutines: they hand back the inner task
        // itself. The interface takes its arguments by value, so the inner call has its own copies
        // once this function has returned.
        return _i->getClientDebts(std::move(f), s, e, p, l, w);
    }
    QCoro::Task<debts::ClientDebtStatsEntity> getClientDebtStats(debts::ClientDebtsFilterEntity f, std::optional<QDateTime> s,
                                                                 std::optional<QDateTime> e) override {
        return _i->getClientDebtStats(std::move(f), s, e);
    }
    QCoro::Task<std::vector<debts::ClientDebtEntity>> getDebtsByIds(QStringList ids) override { return _i->getDebtsByIds(ids); }
    QCoro::Task<std::optional<debts::ClientDebtEntity>> getDebtById(QString id) override { return _i->getDebtById(id); }
    QCoro::Task<debts::DebtFilterChoices> getFilterChoices() override { return _i->getFilterChoices(); }
    QCoro::Task<QSet<QString>> getPermissions() override { return _i->getPermissions(); }
    QCoro::Task<std::vector<PaymentTypeEntity>> getRepaymentTypes() override { return _i->getRepaymentTypes(); }
    QCoro::Task<std::optional<UserEntity>> getUser(QString id) override { return _i->getUser(id); }
    QCoro::Task<std::vector<UserEntity>> getCompanyUsers() override { return _i->getCompanyUsers(); }
    QString currentUserId() const override { return _i->currentUserId(); }
    QString currentCompanyId() const override { return _i->currentCompanyId(); }
    QCoro::Task<bool> updateCurrentDebt(debts::ClientDebtEntity d) override { return _i->updateCurrentDebt(d); }
    QCoro::Task<bool> updateLastDebtChanges(std::vector<debts::ClientDebtEntity> d) override { return _i->updateLastDebtChanges(d); }
    QCoro::Task<bool> updateDebtTransaction(debts::ClientDebtEntity d, QString o) override { return _i->updateDebtTransaction(d, o); }
    QCoro::Task<debts::ClientDebtEntity> getOnlineDebtDetails(QString id) override { return _i->getOnlineDebtDetails(id); }
    QCoro::Task<debts::DatedDebt> getOnlineDebtDetailsDated(QString id) override { return _i->getOnlineDebtDetailsDated(id); }
    QCoro::Task<std::vector<debts::ClientDebtEntity>> getLastDebts() override { return _i->getLastDebts(); }
    QCoro::Task<debts::DebtOperationEntity> makePaymentForDebt(QString id, debts::PaymentForDebtEntity p) override {
        return _i->makePaymentForDebt(id, p);
    }
    QCoro::Task<debts::DebtOperationEntity> bulkRepayDebts(debts::BulkRepaymentEntity p) override { return _i->bulkRepayDebts(p); }
    QCoro::Task<debts::DebtOperationEntity> updateDebt(QString id, debts::UpdateClientDebtEntity u) override {
        return _i->updateDebt(id, u);
    }
    QCoro::Task<debts::DebtUpdateAnswer> awaitDebtUpdate(QString c, std::chrono::milliseconds l) override {
        return _i->awaitDebtUpdate(c, l);
    }
    QCoro::Task<debts::CustomerDebtStatisticsEntity> getCustomerDebtStatus(QString c) override { return _i->getCustomerDebtStatus(c); }
    QCoro::Task<debts::CustomersWithDebtPage> getCustomersWithDebtList(int p, QString s) override {
        return _i->getCustomersWithDebtList(p, s);
    }
    QCoro::Task<std::vector<debts::ClientDebtEntity>> getOnlineDebtsChangedSince(QDateTime s) override {
        return _i->getOnlineDebtsChangedSince(s);
    }
    QCoro::Task<std::optional<debts::RepaymentInDoubt>> repaymentInDoubt(QString c, QString k) override {
        return _i->repaymentInDoubt(c, k);
    }
    QCoro::Task<std::vector<debts::RepaymentInDoubt>> repaymentsInDoubt(QString c) override { return _i->repaymentsInDoubt(c); }
    QCoro::Task<> keepRepaymentInDoubt(debts::RepaymentInDoubt r) override { return _i->keepRepaymentInDoubt(r); }
    QCoro::Task<> forgetRepaymentInDoubt(QString c, QString k) override { return _i->forgetRepaymentInDoubt(c, k); }
    QCoro::Task<> noteOwnRepayment(QString c, QString k, debts::OwnRepaymentNote n) override { return _i->noteOwnRepayment(c, k, n); }
protected:
    // Protected so that an override can still reach the real answer and then delay, change or
    // replace it.
    std::shared_ptr<debts::ClientDebtRepository> _i;
};

// A sale made offline whose debt is on the customer's account; its upload is queued.
struct OfflineSale {
    QString orderId = QStringLiteral("order-s1");
    // Queues the order first, then stores the debt row that belongs to it. Both carry debt id s1,
    // order id order-s1, amount 800 and the same comment, so they describe one debt and must be
    // changed together.
    explicit OfflineSale(DebtsFixture& f) {
        OrderSnapshot order;
        order.id = orderId;
        order.companyId = QStringLiteral("C1");
        order.createdOffline = true;
        order.orderNumber = QStringLiteral("S-1");
        OrderDetailRecord detail;
        detail.id = QStringLiteral("detail-s1");
        detail.orderId = orderId;
        detail.userId = QStringLiteral("U1");
        order.orderDetail = detail;
        OrderDebtRecord debt;
        debt.id = QStringLiteral("s1");
        debt.orderId = orderId;
        debt.amount = 800;
        debt.comment = QStringLiteral("till");
        debt.createdBy = OrderCreatedByRecord{QStringLiteral("U1"), QStringLiteral("Aziz"), std::nullopt, std::nullopt};
        order.debt = debt;
        runSync(f.intents.completeOrder(QStringLiteral("C1"), order));
        // With 0 of 800 paid, aDebt marks the row unpaid.
        auto stored = aDebt(QStringLiteral("s1"), 800, 0.0);
        stored.orderId = orderId;
        stored.comment = QStringLiteral("till");
        f.store({stored});
    }
};

// Needs an OfflineSale built on the same fixture beforehand: the optional is dereferenced
// unchecked, and s1 has to be in the store.
inline debts::ClientDebtEntity offlineDebt(DebtsFixture& f) { return *runSync(f.repo->getDebtById(QStringLiteral("s1"))); }

// A debt as the back office sends it.
inline Json apiDebt(const QString& id, Json amount, Json paid, Json transactions = Json::array()) {
    // Amounts come in as Json and not as double, so 5 stays an integer and 1250.75 a real number,
    // as a test may need to tell them apart. The status is unpaid whatever the paid amount is, and
    // order number and external id are the same for each debt.
    return Json{{"id", id.toStdString()},
                {"order_id", ("order-" + id).toStdString()},
                {"order_number", "N-1"},
                {"external_id", "1001"},
                {"amount", amount},
                {"comment", "till"},
                {"repayment_date", "2026-12-25"},
                {"created_by", {{"id", "U1"}, {"name", "Aziz"}, {"first_name", "Aziz"}, {"last_name", nullptr}}},
                {"created_at", "2026-12-10T09:00:00.000Z"},
                {"status", "unpaid"},
                {"customer", {{"id", "cu-1"}, {"name", "Dilnoza Karimova"}, {"first_name", "Dilnoza"}, {"last_name", "Karimova"}}},
                {"paid_amount", paid},
                {"shop", {{"id", "shop-1"}, {"name", "Chilanzar"}}},
                {"updated_at", "2026-12-10T09:00:00.000Z"},
                {"deleted_at", nullptr},
                {"payments", Json::array()},
                {"created_at_tz", nullptr},
                {"repayment_at_tz", nullptr},
                {"contact_phones", Json::array({"+998901234567"})},
                {"transactions", transactions}};
}

// A repayment's payment of `amount` by a payment type (none when neither id nor name), and a
// repayment of those payments (their ids made from its own).
inline ClientDebtPaymentRecord debtPayment(std::optional<QString> typeId, std::optional<QString> name, std::optional<double> amount) {
    ClientDebtPaymentRecord p;
    p.amount = amount;
    // Either value is enough to create the type, so a payment can have a name without an id or the
    // reverse. The payment's own id stays unset until debtRepayment fills it.
    if (typeId || name) p.paymentType = ClientDebtPaymentTypeRecord{typeId, name, std::nullopt};
    return p;
}

inline ClientDebtTransactionRecord debtRepayment(const QString& id, std::vector<ClientDebtPaymentRecord> payments) {
    ClientDebtTransactionRecord t;
    t.id = id;
    t.createdAt = QStringLiteral("2026-12-16T08:00:00.000Z");
    int n = 0;
    // Counting starts at 1, so repayment t1 with two payments gets t1-p1 and t1-p2; an id set
    // earlier is overwritten. The vector is a copy, which leaves the caller's payments as they
    // were.
    for (auto& p : payments) p.id = id + QStringLiteral("-p") + QString::number(++n);
    t.payments = std::move(payments);
    return t;
}

}  // namespace marvo::test
