#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <time.h>

#include <algorithm>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/http/answer_bounds.h"
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_failure_classifier.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/public/legacy_outbound_migration.h"
#include "inbound_bootstrap/bootstrap_fixture.h"
#include "outbound/outbound_test_support.h"
#include "support/loop_gaps.h"
#include "support/peak_memory.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

using Token = std::shared_ptr<SyncCancellationToken>;
Token freshToken() { return std::make_shared<SyncCancellationToken>(); }

PagePersistResult page(InboundStack& s, SyncResource r, qint64 size = 500, std::optional<QDateTime> since = std::nullopt,
                       Token token = freshToken()) {
    return runSync(s.facade->persistDeltaPage(r, token, size, 1, since, std::nullopt));
}

Json orderRow(const char* id, const char* number) {
    return {{"id", id}, {"company_id", "c-1"}, {"order_number", number}, {"updated_at", "2024-05-02T09:30:00"}};
}

void serveOrders(FakeBackOffice& server, std::vector<std::vector<Json>> groups) {
    Json list = Json::array();
    int day = 1;
    std::size_t total = 0;
    for (auto& g : groups) {
        list.push_back({{"date", "2024-05-0" + std::to_string(day++)}, {"orders", g}});
        total += g.size();
    }
    server.json("GET", QStringLiteral("/v3/order-search"), {{"count", total}, {"orders_sorted_by_date_list", list}});
}

}  // namespace

// A row whose local changes have not reached the server yet keeps its local content when a page
// brings the server's copy; it still counts as handed to the store. Other rows are written.
TEST(PagePersistence, rowsWithUnsentLocalChangesStayAsTheyAre) {
    BootstrapRig rig;
    auto s = rig.open();
    rig.serveProductPages({productRow(1, QStringLiteral("Local name"))});
    ASSERT_EQ(page(s, SyncResource::productsDelta).persisted, 1);
    serveOrders(rig.server, {{orderRow("o-1", "LOCAL-1")}});
    ASSERT_EQ(page(s, SyncResource::ordersDelta).persisted, 1);

    runSync(s.db->dao<OutboundOperationDao>().saveAll(
        {operation(QStringLiteral("p-0001"), OutboundOperationKind::productCreate),
         operation(QStringLiteral("o-1"), OutboundOperationKind::orderEdit, OutboundOperationStatus::retryWait)}));

    rig.serveProductPages({productRow(1, QStringLiteral("Server name")), productRow(2, QStringLiteral("New"))});
    const auto products = page(s, SyncResource::productsDelta);
    EXPECT_EQ(products.fetched, 2);
    EXPECT_EQ(products.persisted, 2);
    serveOrders(rig.server, {{orderRow("o-1", "SERVER-1"), orderRow("o-2", "SERVER-2")}});
    EXPECT_EQ(page(s, SyncResource::ordersDelta).persisted, 2);

    auto& productStore = s.db->dao<ProductDao>();
    EXPECT_EQ(runSync(productStore.get(QStringLiteral("p-0001")))->product().name, QStringLiteral("Local name"));
    EXPECT_EQ(runSync(productStore.get(QStringLiteral("p-0002")))->product().name, QStringLiteral("New"));
    auto& orderStore = s.db->dao<OrderDao>();
    EXPECT_EQ(runSync(orderStore.get(QStringLiteral("o-1")))->orderNumber, QStringLiteral("LOCAL-1"));
    EXPECT_EQ(runSync(orderStore.get(QStringLiteral("o-2")))->orderNumber, QStringLiteral("SERVER-2"));
}

// The orders of every date group go into one upsert; the newest update time is the page's.
TEST(PagePersistence, ordersOfAllDateGroupsAreWrittenTogether) {
    BootstrapRig rig;
    auto s = rig.open();
    serveOrders(rig.server, {{orderRow("a1", "1"), orderRow("a2", "2"), orderRow("a3", "3")},
                             {orderRow("b1", "4"), orderRow("b2", "5"), orderRow("b3", "6"), orderRow("b4", "7")}});
    const auto result = page(s, SyncResource::ordersDelta, 100, QDateTime(QDate(2024, 3, 1), QTime(10, 5, 7), Qt::UTC));
    EXPECT_EQ(result.fetched, 7);
    EXPECT_EQ(result.persisted, 7);
    EXPECT_EQ(result.total, 7);
    EXPECT_EQ(result.latestUpdatedAt, QDateTime(QDate(2024, 5, 2), QTime(9, 30), Qt::UTC));
    const auto seen = rig.server.requests(QStringLiteral("/v3/order-search")).at(0).query;
    EXPECT_EQ(seen.queryItemValue(QStringLiteral("last_update"), QUrl::FullyDecoded), QStringLiteral("2024-03-01 10:05:07"));
    EXPECT_EQ(seen.queryItemValue(QStringLiteral("company_id")), QStringLiteral("c-1"));
    EXPECT_EQ(seen.queryItemValue(QStringLiteral("with_deleted")), QStringLiteral("true"));
    EXPECT_FALSE(seen.hasQueryItem(QStringLiteral("start_date")));

    rig.session.company.clear();
    EXPECT_THROW(page(s, SyncResource::ordersDelta), InboundSyncPreconditionException);
    EXPECT_EQ(rig.server.hits(QStringLiteral("/v3/order-search")), 1) << "no request without a company";
    EXPECT_THROW(page(s, SyncResource::productsBootstrap), std::invalid_argument);
}

// Debts: live ones written, deleted ones removed, in one transaction; an empty page writes nothing.
TEST(PagePersistence, debtsPageSplitsLiveAndDeletedDebts) {
    BootstrapRig rig;
    auto s = rig.open();
    DebtsApiClient debts{*rig.client, rig.urls.baseUrlFor()};
    InboundSyncPersistenceCoordinator::Services services;
    services.session = &rig.session;
    services.debts = &debts;
    services.clientDebts = &s.db->dao<ClientDebtDao>();
    InboundSyncPersistenceCoordinator coordinator(services);
    auto debtsPage = [&] {
        return runSync(coordinator.persistDeltaPage(SyncResource::clientDebts, freshToken(), 500, *s.local, 1, std::nullopt,
                                                    std::nullopt));
    };
    auto debt = [](const char* id, const char* deletedAt) {
        Json d = {{"id", id}, {"amount", 100}, {"updated_at", "2024-05-01T10:00:00"}};
        if (deletedAt) d["deleted_at"] = deletedAt;
        return d;
    };
    rig.server.json("GET", QStringLiteral("/v1/debt"), {{"data", {debt("d1", nullptr), debt("d2", nullptr)}}, {"count", 2}});
    auto first = debtsPage();
    EXPECT_EQ(first.persisted, 2);
    EXPECT_EQ(runSync(s.db->dao<ClientDebtDao>().getIds()), (QSet<QString>{"d1", "d2"}));

    rig.server.json("GET", QStringLiteral("/v1/debt"),
                    {{"data", {debt("d1", "2024-05-02T10:00:00"), debt("d2", "2024-05-02T10:00:00")}}, {"count", 2}});
    auto removed = debtsPage();
    EXPECT_EQ(removed.persisted, 0);
    EXPECT_EQ(removed.removed, 2);
    EXPECT_TRUE(runSync(s.db->dao<ClientDebtDao>().getIds()).isEmpty());

    rig.server.json("GET", QStringLiteral("/v1/debt"), {{"data", Json::array()}, {"count", 0}});
    EXPECT_EQ(debtsPage().fetched, 0);
}

namespace {

// The store of an earlier release, as far as the debts page uses it: what it was told to forget.
struct ForgettingLegacyStore final : LegacyIsarStore {
    std::vector<QSet<QString>> forgotten;
    bool fails = false;
    QCoro::Task<bool> hasLegacyBacklog() override { co_return false; }
    QCoro::Task<std::vector<LegacyUnsentOrder>> getLegacyUnsentOrders(QString) override { co_return {}; }
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString) override { co_return {}; }
    QCoro::Task<> markLegacyOrdersQueued(QSet<QString>) override { co_return; }
    QCoro::Task<> markLegacyCustomersQueued(QSet<QString>) override { co_return; }
    QCoro::Task<bool> forgetLegacyClientDebts(QSet<QString> ids) override {
        forgotten.push_back(ids);
        co_return !fails;
    }
};

}  // namespace

// A debt the back office removed goes from the legacy store too, after the SQLite write; when the
// legacy store keeps it, the page fails as a failed write does and is fetched again.
TEST(PagePersistence, debtsTheBackOfficeRemovedAreForgottenInTheLegacyStore) {
    BootstrapRig rig;
    auto s = rig.open();
    DebtsApiClient debts{*rig.client, rig.urls.baseUrlFor()};
    ForgettingLegacyStore legacy;
    InboundSyncPersistenceCoordinator::Services services;
    services.session = &rig.session;
    services.debts = &debts;
    services.clientDebts = &s.db->dao<ClientDebtDao>();
    services.legacy = &legacy;
    InboundSyncPersistenceCoordinator coordinator(services);
    auto debtsPage = [&] {
        return runSync(coordinator.persistDeltaPage(SyncResource::clientDebts, freshToken(), 500, *s.local, 1, std::nullopt,
                                                    std::nullopt));
    };
    auto debt = [](const char* id, const char* deletedAt) {
        Json d = {{"id", id}, {"amount", 100}, {"updated_at", "2024-05-01T10:00:00"}};
        if (deletedAt) d["deleted_at"] = deletedAt;
        return d;
    };
    rig.server.json("GET", QStringLiteral("/v1/debt"),
                    {{"data", {debt("d1", nullptr), debt("d2", "2024-05-02T10:00:00"), debt("d3", "2024-05-02T10:00:00")}},
                     {"count", 3}});
    EXPECT_EQ(debtsPage().removed, 2);
    ASSERT_EQ(legacy.forgotten.size(), 1u);
    EXPECT_EQ(legacy.forgotten[0], (QSet<QString>{"d2", "d3"}));

    legacy.fails = true;
    rig.server.json("GET", QStringLiteral("/v1/debt"), {{"data", {debt("d1", "2024-05-03T10:00:00")}}, {"count", 1}});
    EXPECT_THROW(debtsPage(), InboundSyncWriteException);
    EXPECT_EQ(legacy.forgotten.back(), (QSet<QString>{"d1"}));
    EXPECT_TRUE(runSync(s.db->dao<ClientDebtDao>().getIds()).isEmpty()) << "the SQLite write came first";
}

namespace {

qint64 rowsIn(MarvoSqliteDatabase& db, const char* table) {
    return runSync(db.read([table](Sql& sql) {
        const auto n = sql.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
        return n && std::holds_alternative<qint64>(*n) ? std::get<qint64>(*n) : qint64(-1);
    }));
}

}  // namespace

// A page of more rows than its limit asked for is refused whole, before anything of it is
// written, for every paged resource; the same page within its limit is written.
TEST(PagePersistence, aPageLongerThanItsLimitIsRefusedWhole) {
    struct Case {
        const char* name;
        SyncResource resource;
        QString path;
        const char* table;
        std::function<Json(int rows)> answer;
    };
    const auto numbered = [](const char* prefix, int i) { return prefix + std::to_string(i); };
    const std::vector<Case> cases{
        {"products", SyncResource::productsDelta, QStringLiteral("/v2/product-search"), "products",
         [](int rows) { return Json{{"products", productRows(1, rows)}, {"count", rows}}; }},
        {"customers", SyncResource::customersDelta, QStringLiteral("/v1/customer"), "customers",
         [numbered](int rows) {
             Json list = Json::array();
             for (int i = 1; i <= rows; ++i) list.push_back({{"id", numbered("k-", i)}, {"company_id", "c-1"}});
             return Json{{"customers", list}, {"count", rows}};
         }},
        {"orders, counted over their date groups", SyncResource::ordersDelta, QStringLiteral("/v3/order-search"), "orders",
         [numbered](int rows) {
             Json first = Json::array();
             Json second = Json::array();
             for (int i = 1; i <= rows; ++i)
                 (i % 2 ? first : second).push_back(orderRow(numbered("o-", i).c_str(), numbered("", i).c_str()));
             return Json{{"count", rows},
                         {"orders_sorted_by_date_list",
                          {{{"date", "2024-05-01"}, {"orders", first}}, {{"date", "2024-05-02"}, {"orders", second}}}}};
         }},
        {"client debts", SyncResource::clientDebts, QStringLiteral("/v1/debt"), "client_debts",
         [numbered](int rows) {
             Json list = Json::array();
             for (int i = 1; i <= rows; ++i)
                 list.push_back({{"id", numbered("d-", i)}, {"amount", 100}, {"updated_at", "2024-05-01T10:00:00"}});
             return Json{{"data", list}, {"count", rows}};
         }},
    };
    constexpr qint64 limit = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootstrapRig rig;
        auto s = rig.open();
        DebtsApiClient debts{*rig.client, rig.urls.baseUrlFor()};
        InboundSyncPersistenceCoordinator::Services services;
        services.session = &rig.session;
        services.products = &rig.products;
        services.orders = &rig.orders;
        services.customers = &rig.customers;
        services.debts = &debts;
        services.clientDebts = &s.db->dao<ClientDebtDao>();
        services.productDao = &s.db->dao<ProductDao>();
        InboundSyncPersistenceCoordinator coordinator(services);
        auto persist = [&] {
            return runSync(coordinator.persistDeltaPage(c.resource, freshToken(), limit, *s.local, 1, std::nullopt, std::nullopt));
        };

        rig.server.json("GET", c.path, c.answer(limit + 1));
        try {
            persist();
            ADD_FAILURE() << "a page longer than its limit was taken";
        } catch (const InboundSyncBadAnswerException& e) {
            EXPECT_EQ(e.resource(), c.resource);
            EXPECT_EQ(e.message(), QStringLiteral("a page of 5 rows answered a request for 4"));
        }
        EXPECT_EQ(rowsIn(*s.db, c.table), 0) << "nothing of the page is written";
        EXPECT_EQ(rig.server.hits(c.path), 1) << "not asked again at once";

        rig.server.json("GET", c.path, c.answer(limit));
        EXPECT_EQ(persist().fetched, limit);
        EXPECT_EQ(rowsIn(*s.db, c.table), limit);
    }
}

// A sound answer of the smallest rows up to the byte limit, for every page: its rows are counted
// before any of them is built and it is refused whole as a page longer than asked, with reading it
// within the memory bound and the window's thread never held a frame at once.
TEST(PagePersistence, aPageOfTheSmallestRowsAtTheByteLimitIsCountedBeforeAnyRowIsBuilt) {
    struct Case {
        const char* name;
        SyncResource resource;
        QString path;
        const char* table;
        QByteArray head, tail;
    };
    const std::vector<Case> cases{
        {"products", SyncResource::productsDelta, QStringLiteral("/v2/product-search"), "products",
         R"({"count": 1, "products": [)", "]}"},
        {"customers", SyncResource::customersDelta, QStringLiteral("/v1/customer"), "customers",
         R"({"count": 1, "customers": [)", "]}"},
        {"orders", SyncResource::ordersDelta, QStringLiteral("/v3/order-search"), "orders",
         R"({"count": 1, "orders_sorted_by_date_list": [{"date": "2024-05-01", "orders": [)", "]}]}"},
        {"client debts", SyncResource::clientDebts, QStringLiteral("/v1/debt"), "client_debts", R"({"count": 1, "data": [)",
         "]}"},
    };
#if defined(MARVO_TEST_ASAN)
    constexpr qint64 frameMs = 32;  // the same work takes two to three times as long under AddressSanitizer
#else
    constexpr qint64 frameMs = 16;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray body = c.head;
        body.reserve(maxAnswerBytes);
        qint64 rows = 0;
        while (body.size() + 3 + c.tail.size() < maxAnswerBytes) {
            body += "{},";
            ++rows;
        }
        body.chop(1);
        body += c.tail;
        BootstrapRig rig;
        auto s = rig.open();
        DebtsApiClient debts{*rig.client, rig.urls.baseUrlFor()};
        InboundSyncPersistenceCoordinator::Services services;
        services.session = &rig.session;
        services.products = &rig.products;
        services.orders = &rig.orders;
        services.customers = &rig.customers;
        services.debts = &debts;
        services.clientDebts = &s.db->dao<ClientDebtDao>();
        services.productDao = &s.db->dao<ProductDao>();
        InboundSyncPersistenceCoordinator coordinator(services);
        rig.server.route("GET", c.path, [&body](const SeenRequest&) {
            FakeReply reply{200, body};
            reply.streamed = true;
            return reply;
        });

        PeakMemory memory;
        LoopCpuGaps loop;
        try {
            runSync(coordinator.persistDeltaPage(c.resource, freshToken(), 500, *s.local, 1, std::nullopt, std::nullopt));
            ADD_FAILURE() << "a page of " << rows << " rows was taken for 500";
        } catch (const InboundSyncBadAnswerException& e) {
            EXPECT_EQ(e.resource(), c.resource);
            EXPECT_EQ(e.message(), QStringLiteral("a page of %1 rows answered a request for 500").arg(rows));
        }
        const qint64 heldMs = loop.longestMs();
        const qint64 peak = memory.stop();
        EXPECT_LT(peak, maxAnswerMemoryBytes) << "peak memory " << peak;
        EXPECT_LE(heldMs, frameMs) << "the window's thread was held";
        EXPECT_EQ(rowsIn(*s.db, c.table), 0);
    }
}

// An answer longer than any page and a page longer than its limit are both
// a bad answer of the back office: the run fails after its attempts with nothing written, the
// cursor keeps the fault, and the next run, once the back office answers as asked, takes the page.
TEST(PagePersistence, anOversizedAnswerOrPageFailsTheRunAndTheNextRunRetries) {
    struct Case {
        const char* name;
        std::function<FakeReply()> answer;
        const char* fault;
    };
    const std::vector<Case> cases{
        {"a valid page of twice the client's limit",
         [] {
             // An empty page padded with a long text: sound JSON, only too long.
             FakeReply padded{200, {}};
             auto step = std::make_shared<qint64>(0);
             padded.pieces = [step] {
                 const qint64 pieceBytes = 64 * 1024;
                 const qint64 fill = 2 * maxAnswerBytes / pieceBytes;
                 const qint64 n = (*step)++;
                 if (n == 0) return QByteArray(R"({"count": 0, "products": [], "pad": ")");
                 if (n <= fill) return QByteArray(pieceBytes, 'x');
                 if (n == fill + 1) return QByteArray(R"("})");
                 return QByteArray();
             };
             return padded;
         },
         "badData"},
        {"a page of 501 rows for a limit of 500",
         [] { return FakeReply::json({{"products", productRows(1, 501)}, {"count", 501}}); }, "a page of 501 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootstrapRig rig;
        auto s = rig.open();
        const QString path = QStringLiteral("/v2/product-search");
        rig.server.route("GET", path, [&](const SeenRequest&) { return c.answer(); });
        const auto descriptor = BootstrapRig::descriptor(SyncResource::productsDelta);

        const InboundSyncResult failed = runSync(s.delta->run(descriptor, rig.context()));
        ASSERT_TRUE(failed.failure()) << failed.toString().toStdString();
        EXPECT_EQ(failed.failure()->attempts, descriptor.maxRetries + 1);
        EXPECT_EQ(rig.server.hits(path), descriptor.maxRetries + 1) << "each attempt asked once";
        EXPECT_EQ(InboundSyncFailureClassifier::classifyResult(&failed, [](SyncResource) { return QString(); }),
                  InboundSyncFailureReasonEntity(kindReason(InboundSyncFailureKind::badData)));
        EXPECT_TRUE(failed.failure()->message.contains(QLatin1String(c.fault))) << failed.failure()->message.toStdString();
        EXPECT_EQ(storedCatalogue(*s.db).rows, 0);
        const InboundSyncCursor cursor = runSync(s.metadata->read(SyncResource::productsDelta));
        EXPECT_EQ(cursor.consecutiveFailures, 1);
        EXPECT_FALSE(cursor.lastSuccessfulWatermarkUtc);

        rig.serveProductPages(productRows(1, 3));
        const InboundSyncResult retried = runSync(s.delta->run(descriptor, rig.context()));
        ASSERT_TRUE(retried.success()) << retried.toString().toStdString();
        EXPECT_EQ(storedCatalogue(*s.db).rows, 3);
    }
}

// Requests are repeated on socket errors only, and an answer that arrives after the pass was
// cancelled is dropped.
TEST(PagePersistence, requestsAreRetriedOnSocketErrorsOnly) {
    BootstrapRig rig;
    auto s = rig.open();
    rig.serveProductPages(productRows(1, 3));
    rig.server.dropNext(QStringLiteral("/v2/product-search"), 2);
    EXPECT_EQ(page(s, SyncResource::productsDelta).persisted, 3);
    EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/product-search")), 3);

    rig.server.failNext(QStringLiteral("/v2/product-search"), 500);
    try {
        page(s, SyncResource::productsDelta);
        ADD_FAILURE() << "no error";
    } catch (const InboundSyncTransportException& e) {
        EXPECT_EQ(e.statusCode(), 500);
    }
    EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/product-search")), 4) << "a server error is not repeated";

    auto token = freshToken();
    rig.server.route("GET", QStringLiteral("/v2/product-search"), [token](const SeenRequest&) {
        token->cancel();
        return FakeReply::json({{"products", {productRow(9)}}, {"count", 1}});
    });
    EXPECT_THROW(page(s, SyncResource::productsDelta, 500, std::nullopt, token), SyncCancelledException);
    EXPECT_FALSE(runSync(s.db->dao<ProductDao>().get(QStringLiteral("p-0009"))).has_value());
}

// The reconcile asks in chunks; a failed chunk is counted and the others go on; only products the
// server itself reports deleted are flagged.
TEST(PagePersistence, reconcileFlagsServerDeletedProductsChunkByChunk) {
    BootstrapRig rig;
    auto s = rig.open();
    rig.serveProductPages(productRows(1, 1200));
    ASSERT_EQ(runSync(s.facade->persistDeltaPage(SyncResource::productsDelta, freshToken(), 1200, 1, std::nullopt,
                                                 std::nullopt))
                  .persisted,
              1200);
    int calls = 0;
    std::vector<std::size_t> sizes;
    QSet<QString> unanswered;
    rig.server.route("POST", QStringLiteral("/v2/product-search-with-filters"), [&](const SeenRequest& r) {
        ++calls;
        const Json body = r.json();
        sizes.push_back(body["product_ids"].size());
        if (calls == 2) {
            for (const auto& id : body["product_ids"]) unanswered.insert(QString::fromStdString(id.get<std::string>()));
            return FakeReply::json({{"error", "busy"}}, 500);
        }
        Json out = Json::array();
        for (const auto& id : body["product_ids"]) {
            const std::string text = id.get<std::string>();
            if (text == "p-0001" || text == "p-1100") out.push_back({{"id", text}, {"deleted", true}});
            else if (text != "p-0002") out.push_back({{"id", text}, {"deleted", false}});
        }
        return FakeReply::json({{"products", out}});
    });
    const auto result = runSync(s.facade->reconcileDeletedProducts(freshToken(), 500));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 200}));
    EXPECT_EQ(result.checked, 1200);
    EXPECT_EQ(result.failedChunks, 1);
    const qint64 deletedButUnanswered = (unanswered.contains(QStringLiteral("p-0001")) ? 1 : 0) +
                                        (unanswered.contains(QStringLiteral("p-1100")) ? 1 : 0);
    EXPECT_EQ(result.flagged, 2 - deletedButUnanswered);
    auto& store = s.db->dao<ProductDao>();
    EXPECT_EQ(runSync(store.get(QStringLiteral("p-0001")))->product().deleted.value_or(false),
              !unanswered.contains(QStringLiteral("p-0001")));
    EXPECT_FALSE(runSync(store.get(QStringLiteral("p-0002")))->product().deleted.value_or(false));
}

// A reconcile chunk answered with more products than it asked about is a failed chunk: none of
// its answer is flagged.
TEST(PagePersistence, aReconcileChunkLongerThanAskedIsAFailedChunk) {
    BootstrapRig rig;
    auto s = rig.open();
    rig.serveProductPages(productRows(1, 4));
    ASSERT_EQ(runSync(s.facade->persistDeltaPage(SyncResource::productsDelta, freshToken(), 4, 1, std::nullopt, std::nullopt))
                  .persisted,
              4);
    rig.server.route("POST", QStringLiteral("/v2/product-search-with-filters"), [](const SeenRequest& r) {
        const Json body = r.json();
        Json out = Json::array();
        for (const auto& id : body["product_ids"]) out.push_back({{"id", id}, {"deleted", true}});
        out.push_back({{"id", "p-0099"}, {"deleted", true}});
        return FakeReply::json({{"products", out}});
    });
    const auto result = runSync(s.facade->reconcileDeletedProducts(freshToken(), 2));
    EXPECT_EQ(result.checked, 4);
    EXPECT_EQ(result.failedChunks, 2);
    EXPECT_EQ(result.flagged, 0);
    EXPECT_FALSE(runSync(s.db->dao<ProductDao>().get(QStringLiteral("p-0001")))->product().deleted.value_or(false));
}

namespace {

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <typename T>
QCoro::Task<> into(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    startDetached(into(std::move(task), out), QStringLiteral("test"));
    return out;
}

// Runs the loop until `done`, moving virtual time to the next timer whenever no request is on its
// way (so a wait ends exactly when it is due).
template <typename T>
void driveUntilDone(Outcome<T>& outcome, VirtualTime& time, HttpClient& client) {
    QElapsedTimer guard;
    guard.start();
    while (!outcome.done && guard.elapsed() < 60'000) {
        if (client.inFlight() == 0 && time.activeTimers() > 0) time.advanceToNext();
        else QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace

// A busy back office (429) or one at rest (503) that says when to come back is asked again then,
// never sooner and at most fifteen minutes later; without such a word the answer ends the request
// as before, and a cancelled pass does not sit the wait out.
TEST(PagePersistence, aBusyServerIsAskedAgainWhenItSaysSo) {
    struct Case {
        const char* name;
        int status;
        QByteArray retryAfter;  // empty: no header
        std::optional<qint64> askedAgainAfterMs;
    };
    for (const Case& c : {Case{"429 with 120 s", 429, "120", 120'000}, Case{"503 with an hour, capped", 503, "3600", 900'000},
                          Case{"429 without a word", 429, {}, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        BootstrapRig rig;
        auto s = rig.open();
        VirtualTime time;
        std::vector<qint64> askedAt;
        rig.server.route("GET", QStringLiteral("/v2/product-search"), [&](const SeenRequest&) {
            askedAt.push_back(time.elapsedMs());
            if (askedAt.size() == 1) {
                FakeReply busy{c.status, "{}"};
                if (!c.retryAfter.isEmpty()) busy.headers.append({"Retry-After", c.retryAfter});
                return busy;
            }
            return FakeReply::json({{"products", {productRow(1)}}, {"count", 1}});
        });
        auto page = start(s.facade->persistDeltaPage(SyncResource::productsDelta, std::make_shared<SyncCancellationToken>(), 500,
                                                     1, std::nullopt, std::nullopt));
        driveUntilDone(*page, time, *rig.client);
        ASSERT_TRUE(page->done);
        if (!c.askedAgainAfterMs) {
            EXPECT_TRUE(page->error);
            EXPECT_EQ(askedAt.size(), 1u);
            continue;
        }
        ASSERT_FALSE(page->error);
        EXPECT_EQ(page->value->persisted, 1);
        ASSERT_EQ(askedAt.size(), 2u);
        EXPECT_EQ(askedAt[1] - askedAt[0], *c.askedAgainAfterMs);
    }

    BootstrapRig rig;
    auto s = rig.open();
    VirtualTime time;
    rig.server.route("GET", QStringLiteral("/v2/product-search"), [](const SeenRequest&) {
        return FakeReply{503, "{}", "application/json", {{"Retry-After", "900"}}};
    });
    auto token = std::make_shared<SyncCancellationToken>();
    auto page = start(s.facade->persistDeltaPage(SyncResource::productsDelta, token, 500, 1, std::nullopt, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return rig.server.hits(QStringLiteral("/v2/product-search")) == 1 && time.activeTimers() > 0; }));
    time.advance(5s);
    token->cancel();
    time.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return page->done; }, 1000)) << "the wait goes on after the pass was cancelled";
    EXPECT_TRUE(page->error);
    EXPECT_THROW(std::rethrow_exception(page->error), SyncCancelledException);
}

namespace {

// The event loop's longest stand-still while it is watched: a timer of a millisecond notes, between
// two of its ticks, the processor time the loop's thread spent (time the thread itself worked, not
// time another process of this shared machine held the core).
class LoopGapMonitor {
public:
    LoopGapMonitor() {
        _last = threadCpuNs();
        // A timer of no interval would spin the thread between the turns it watches, taking a
        // core from the work itself; idle time between ticks is not the thread's processor time.
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = threadCpuNs();
            _longestNs = std::max(_longestNs, now - _last);
            _last = now;
        });
        _timer.start();
    }
    [[nodiscard]] qint64 longestMs() const { return _longestNs / 1'000'000; }

private:
    static qint64 threadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    QTimer _timer;
    qint64 _last = 0;
    qint64 _longestNs = 0;
};

}  // namespace

// The longest turn of the event loop the till may take: 50 ms. AddressSanitizer makes every turn
// do the same work at two to three times the processor time, and the sanitized test build came
// within a few milliseconds of the bound on a loaded machine (52 ms once in a full run), so that
// build is held to twice the bound. (GCC tells AddressSanitizer by a macro, Clang, which builds
// the tests, by a feature test only.)
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif
constexpr qint64 kLongestTurnMs = underAddressSanitizer ? 100 : 50;

// A page of 100,000 products (a page size the page-size document may set) is decoded, mapped and
// written away from the event loop: the till never stands still for more than 50 ms.
TEST(PagePersistence, aHugeAnswerNeverHoldsTheEventLoop) {
    BootstrapRig rig;
    auto s = rig.open();
    // Rows as small as a product can be: what the loop must never do grows with the rows, while
    // the bytes only cost the transfer.
    Json rows = Json::array();
    for (int i = 1; i <= 100'000; ++i) rows.push_back({{"id", "p-" + std::to_string(i)}, {"updated_at", "2024-04-30T12:00:00"}});
    const QByteArray body = QByteArray::fromStdString(Json{{"products", rows}, {"count", 100'000}}.dump());
    rows = Json();
    rig.server.route("GET", QStringLiteral("/v2/product-search"), [&body](const SeenRequest&) {
        FakeReply reply{200, body};
        reply.streamed = true;
        return reply;
    });

    SyncRunContext context = rig.context();
    context.limits.products = 100'000;
    LoopGapMonitor loop;
    const auto result = runSync(s.delta->run(BootstrapRig::descriptor(SyncResource::productsDelta), context));
    ASSERT_TRUE(result.success()) << result.toString().toStdString();
    EXPECT_EQ(result.success()->fetched, 100'000);
    EXPECT_LT(loop.longestMs(), kLongestTurnMs) << "the event loop stood still";
    EXPECT_EQ(storedCatalogue(*s.db).rows, 100'000);
}
