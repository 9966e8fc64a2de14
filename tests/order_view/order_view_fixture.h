/*
 * Builds the order repository on a temporary database, with a fixed session, a fixed clock and a
 * local back office, so that a test can run it without the rest of the app. The free functions
 * make records in memory, and the fixture writes them through the DAOs and reads the outcome back
 * by DAO or plain SQL. Orders, queued operations and stock are set up separately: storing a sale
 * here leaves the stock row alone, so the seeded 10 of PR0 already stands for the shop after the
 * sale. The two legacy-store callbacks only record what they were asked to do and report success.
 */
#pragma once

#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <tuple>

#include <gtest/gtest.h>

#include "../database/database_test_support.h"
#include "../orders/order_test_support.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/http/http_client.h"
#include "features/order_view/data/order_repository_impl.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "support/back_office_api.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

namespace marvo::test {

struct OrderViewSession final : SyncSessionContext {
    [[nodiscard]] QString companyId() const override { return QStringLiteral("C1"); }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("device-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return QStringLiteral("2026-12-17T09:00:00.000Z"); }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

// A sold order of company C1 with one line of product PR0 (3 sold, none returned) in shop S1.
inline OrderSnapshot soldOrder(const QString& id, bool confirmed) {
    OrderSnapshot s = fullOrder(id, 1);
    // Starts from a complete order and clears what would make it a return: no parent sale and
    // nothing returned on its line.
    s.parentId.reset();
    s.eposLogQty = 0.0;
    // An empty value means the server has not confirmed the order yet, as for a sale whose create
    // is still queued.
    s.serverConfirmedAtMs = confirmed ? std::optional<qint64>(1700000000000) : std::nullopt;
    // The debt's id derives from the order's, so two sold orders in one database do not share a
    // debt: O1 gets D-O1 and P1 gets D-P1.
    s.debt->id = QStringLiteral("D-") + id;
    s.debt->orderId = id;
    s.orderDetail->shopId = QStringLiteral("S1");
    auto& line = (*s.orderDetail->orderItems)[0];
    line.productId = QStringLiteral("PR0");
    line.measurementValue = 3;
    line.returnedMeasurementValue = 0;
    return s;
}

// One queued operation on order `orderId`.
inline OutboundOperationRecord anOperation(const QString& orderId, OutboundOperationKind kind,
                                           OutboundOperationStatus status, qint64 updatedAtMs,
                                           std::optional<QString> errorData = std::nullopt) {
    OutboundOperationRecord op;
    op.operationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Any kind other than create and edit is named "delete", so this helper suits the three order
    // kinds only.
    const QString kindName = kind == OutboundOperationKind::orderCreate ? QStringLiteral("create")
                             : kind == OutboundOperationKind::orderEdit ? QStringLiteral("edit")
                                                                        : QStringLiteral("delete");
    // For a delete of O1 the key is order:delete:O1.
    op.deduplicationKey = QStringLiteral("order:") + kindName + u':' + orderId;
    op.companyId = QStringLiteral("C1");
    op.kind = kind;
    op.entityId = orderId;
    op.historyRootId = orderId;
    op.status = status;
    op.sourceRevision = 3;
    // A pending operation has not been tried yet. Any other status implies at least one attempt.
    op.attemptCount = status == OutboundOperationStatus::pending ? 0 : 1;
    op.lastErrorData = errorData;
    if (status == OutboundOperationStatus::failedPermanent) op.lastFailureClass = OutboundFailureClass::terminal;
    op.createdAtMs = 1700000000000;
    op.updatedAtMs = updatedAtMs;
    return op;
}

// The order view's repository over a real database file with the outbound queue tables, the
// session's intent service and the fake back office on loopback for debt reads.
struct OrderViewFixture {
    // Members are destroyed in reverse order, so the database, declared first, outlives the
    // clients, the intent service and the fixture's handle to the repository.
    TempDatabase t;
    BackOfficeApi api;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<DebtsApiClient> debtsApi;
    OrderViewSession session;
    FakeClock clock{QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc())};
    OutboundIntentService intents{*t.db, session,
                                  OutboundIntentFactory(clock, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
                                  [] { return QStringLiteral("U1"); }};
    QSet<QString> forgotten;  // debt ids the legacy store was told to forget
    // Legacy debts moved: old id, new id and the new debtor's id.
    std::vector<std::tuple<QString, QString, QString>> movedLegacy;
    std::shared_ptr<order_view::OrderRepositoryImpl> repo;

    explicit OrderViewFixture(int receiveTimeoutMs = 5000) {
        // Joins the order store to the outbound queue before any test stores or deletes an order,
        // so that a deletion can take the queued operations into account.
        connectOutboundQueueToStores(*t.db);
        HttpClientOptions options;
        // One argument sets both timeouts, so a test can shorten the wait for a silent server.
        options.connectTimeoutMs = receiveTimeoutMs;
        options.receiveTimeoutMs = receiveTimeoutMs;
        options.defaultHeaders = {{"Authorization", "Bearer access-1"}};
        http = std::make_unique<HttpClient>(options);
        debtsApi = std::make_unique<DebtsApiClient>(*http, api.urls.baseUrlFor());
        repo = std::make_shared<order_view::OrderRepositoryImpl>(order_view::OrderRepositoryImpl::Parts{
            *t.db, intents, *debtsApi, clock,
            [this](QSet<QString> ids) -> QCoro::Task<bool> {
                // Both callbacks capture this fixture, so it must stay in place and outlive any
                // work of the repository that may call them.
                forgotten.unite(ids);
                co_return true;
            },
            [this](QString oldId, QString newId, CustomerEntity debtor) -> QCoro::Task<bool> {
                movedLegacy.emplace_back(oldId, newId, debtor.id.value_or(QString()));
                co_return true;
            }});
        t.exec("INSERT INTO products (id, product_type_id) VALUES ('PR0', '69e939aa-9b8f-46a9-b605-8b2675475b7b');"
               "INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value, "
               "total_inactive_measurement_value) VALUES ('PR0', 'S1', 10, 0)");
    }

    void store(const OrderSnapshot& order) { runSync(t.db->dao<OrderDao>().put(order)); }
    // The records are moved into the DAO; the caller keeps none of them.
    void queue(std::vector<OutboundOperationRecord> ops) { runSync(t.db->dao<OutboundOperationDao>().appendAll(std::move(ops))); }
    void storeDebt(const QString& id, const QString& orderId) {
        ClientDebtSnapshot d;
        d.id = id;
        d.companyId = QStringLiteral("C1");
        d.orderId = orderId;
        d.amount = 50;
        runSync(t.db->dao<ClientDebtDao>().addBulk({d}));
    }
    std::optional<OrderSnapshot> stored(const QString& id) { return runSync(t.db->dao<OrderDao>().get(id)); }
    std::vector<OutboundOperationRecord> ops(const QString& id) {
        return runSync(t.db->dao<OutboundOperationDao>().getByEntityId(id));
    }
    double stock() {
        // std::get throws if the scalar holds another type, so a missing or non-real value fails
        // the test instead of reading as zero.
        return std::get<double>(
            t.scalar(QStringLiteral("SELECT total_active_measurement_value FROM product_shop_stocks WHERE product_id = 'PR0'")));
    }
    qint64 count(const QString& sql) { return std::get<qint64>(t.scalar(sql)); }
};

}  // namespace marvo::test
