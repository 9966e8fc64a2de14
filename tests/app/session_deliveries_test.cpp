/*
 * Runs whole sessions against a fake back office and a temporary database, and judges them by what
 * arrives at the server and what stays in the outbound queue. The fixture stores the login
 * settings, installs the server's answers and begins the session through its controller. Tests
 * then queue work through the intent service or write rows straight into the queue, and wait for
 * the running session to deliver it. Others use the same composed services to open windows,
 * resolve printing or end the session. Ends go through the controller with its current generation,
 * and the locator is reset after the controller is released.
 */
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QTemporaryDir>

#include "app/di/app_modules.h"
#include "composition/core_registrations.h"
#include "composition/root_composition.h"
#include "app/marvo_app.h"
#include "core/presentation/app_router.h"
#include "core/presentation/route_arguments.h"
#include "features/catalog/public/di/product_details_flow.h"
#include "core/services/localization/localization.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/domain/repositories/price_tag_choices.h"
#include "features/price_tags/domain/repositories/price_tag_repository.h"
#include "features/printer_settings/data/data_source/demo_receipt_local_source.h"
#include "features/printer_settings/data/data_source/printer_device_local_source.h"
#include "features/printer_settings/data/repository/printer_settings_repository_impl.h"
#include "features/printer_settings/presentation/printer_settings_page.h"
#include "features/printing/public/app_files.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/pdf_printer_service.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "outbound_deliveries/delivery_fixture.h"
#include "printing/test_cups_server.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The program's own root composition over a fresh database file, signed in to the fake back
// office, with a session begun the way a login begins it.
struct ComposedSession : ::testing::Test {
    // Members are destroyed in reverse order, so the folders outlast the server, the locator and
    // the controller declared below.
    TempFolders folders;
    FakeBackOffice server;
    ServiceLocator locator;
    std::shared_ptr<SessionScopeController> controller;
    std::vector<QString> arrivals;  // what reached the back office, in order

    void SetUp() override {
        Log::shutdown();
        Log::init();
        RootCompositionOptions options;
        options.env = envFor(server.apiBase(), server.wsUrl());
        options.appVersion = QStringLiteral("2.0.0");
        options.buildNumber = QStringLiteral("1");
        options.secureStore = std::make_shared<InMemorySecureStore>();
        runSync(configureDependencies(std::move(options), locator, appModules()));
        auto settings = locator.get<LocalStorage>();
        runSync(settings->setServerType(QStringLiteral("STAGING")));
        runSync(settings->setProfile(server.accessToken, QStringLiteral("company-1"), QStringLiteral("Company"),
                                     server.refreshToken, QStringLiteral("company"), QStringLiteral("user-1")));

        // The answers are in place before begin(), because a running session may send as soon as
        // it finds work.
        server.route("POST", QStringLiteral("/v2/order-offline"), [this](const SeenRequest& r) {
            const QString id = QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>());
            arrivals.push_back(QStringLiteral("order ") + id);
            return FakeReply::json(offlineVerdict(id));
        });
        // Shared ownership because the handler keeps counting after SetUp has returned. The ids
        // run customer#1, customer#2 and so on.
        auto correlation = std::make_shared<int>(0);
        server.route("POST", QStringLiteral("/v1/customer"), [this, correlation](const SeenRequest& r) {
            arrivals.push_back(QStringLiteral("customer ") + QString::fromStdString(r.json()["id"].get<std::string>()));
            const std::string id = "customer#" + std::to_string(++*correlation);
            // The verdict on a customer comes by push, matched by correlation id. The zero timer
            // fires only when control is back in the event loop, so the handler has returned the
            // reply carrying that id before the push goes out.
            QTimer::singleShot(0, [this, id] {
                server.push({{"status_code", 200}, {"data", nullptr}, {"error", nullptr}, {"correlation_id", id}});
            });
            return FakeReply::json({{"message", id}});
        });

        controller = locator.get<SessionScopeController>();
        // Begins last, when the server type, the tokens and the company are already stored.
        runSync(controller->begin());
        ASSERT_EQ(controller->state(), SessionState::active);
    }
    void TearDown() override {
        // Skipped when a test has ended the session itself, or when SetUp stopped before it had a
        // controller. Passing true lets the session end even if a test left work in the queue.
        if (controller && controller->state() == SessionState::active)
            (void)runSync(controller->end(controller->generation(), true));
        controller.reset();
        locator.reset();
        Log::shutdown();
    }

    // Counts each row that is neither succeeded nor cancelled, so a permanently failed one counts
    // too. A query without a value gives -1, which cannot be mistaken for an empty queue.
    qint64 unresolved() {
        auto db = locator.get<MarvoSqliteDatabase>();
        return runSync(db->read([](Sql& s) {
            return std::get<qint64>(
                s.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE status NOT IN ('succeeded', 'cancelled')"))
                    .value_or(SqlValue{qint64(-1)}));
        }));
    }
    // Counts rows in every status. Next to unresolved() == 0 it tells a finished queue from one
    // that never received anything.
    qint64 operations() {
        auto db = locator.get<MarvoSqliteDatabase>();
        return runSync(db->read([](Sql& s) {
            return std::get<qint64>(s.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")).value_or(SqlValue{qint64(-1)}));
        }));
    }
    // A little longer than it takes, so a second delivery would be seen.
    void settle() {
        // The condition never holds, so the wait lasts the full 1500 ms, and its result does not
        // matter.
        waitUntil([] { return false; }, 1500);
    }
};

TEST_F(ComposedSession, aCompletedSaleReachesTheBackOfficeOnceAndTheQueueEndsEmpty) {
    auto intents = locator.get<OutboundIntentService>();
    const OutboundOperation create = runSync(intents->completeOrder(QStringLiteral("company-1"), aSale(QStringLiteral("o-1"))));
    EXPECT_EQ(create.kind, OutboundOperationKind::orderCreate);

    // Both conditions are needed: the arrival is noted while the server is still handling the
    // request, before the client can have recorded the verdict in its queue.
    ASSERT_TRUE(waitUntil([&] { return !arrivals.empty() && unresolved() == 0; }, 20000))
        << "arrived: " << arrivals.size() << ", unresolved: " << unresolved();
    settle();
    // Comparing the whole list catches a missing, a repeated and an unexpected delivery at once.
    EXPECT_EQ(arrivals, (std::vector<QString>{QStringLiteral("order o-1")}));
    EXPECT_EQ(server.hits(QStringLiteral("/v2/order-offline")), 1);
    EXPECT_EQ(unresolved(), 0);
    EXPECT_GT(operations(), 0);
}

TEST_F(ComposedSession, aNewCustomerAndTheSaleMadeForItArriveOnceEachCustomerFirst) {
    auto intents = locator.get<OutboundIntentService>();
    const auto existing = runSync(intents->createOfflineCustomer(
        QStringLiteral("company-1"), aCustomer(QStringLiteral("c-1"), {QStringLiteral("+998 90 123 45 67")})));
    // The result must be empty, since the rest of the test depends on c-1 itself being queued and
    // sent.
    ASSERT_FALSE(existing.has_value());
    // The sale names c-1 as its customer, which is why the order of arrival matters: the back
    // office has to know the customer before a sale refers to it.
    runSync(intents->completeOrder(QStringLiteral("company-1"),
                                   aSale(QStringLiteral("o-2"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-1"))));

    ASSERT_TRUE(waitUntil([&] { return arrivals.size() >= 2 && unresolved() == 0; }, 20000))
        << "arrived: " << arrivals.size() << ", unresolved: " << unresolved();
    settle();
    EXPECT_EQ(arrivals, (std::vector<QString>{QStringLiteral("customer c-1"), QStringLiteral("order o-2")}));
    EXPECT_EQ(unresolved(), 0);
}

// The end stops the engine before the scope goes: a sale whose send hangs at the back office is
// given back (no lease, not running) and nothing of the session outlives the scope.
TEST_F(ComposedSession, theEndStopsTheEngineBeforeTheScopeGoesAndGivesBackASendInFlight) {
    // Set before the sale is queued, otherwise the send could be answered before the hang is in
    // place.
    server.hangNext(QStringLiteral("/v2/order-offline"));
    auto intents = locator.get<OutboundIntentService>();
    runSync(intents->completeOrder(QStringLiteral("company-1"), aSale(QStringLiteral("o-3"))));
    // Released before the end, because a reference kept here could show up among the services
    // still held after the session's scope is popped.
    intents.reset();
    // One hit means the request has reached the server and is hanging there, so the end below
    // really meets a send in flight.
    ASSERT_TRUE(waitUntil([&] { return server.hits(QStringLiteral("/v2/order-offline")) == 1; }, 20000));

    EXPECT_EQ(runSync(controller->end(controller->generation(), true)), SessionEndResult::ended);
    EXPECT_TRUE(locator.stillHeldAfterLastPop().isEmpty()) << locator.stillHeldAfterLastPop().join(", ").toStdString();
    // Asked for after the session has ended: the database belongs to the scope that outlives it,
    // so the queue can still be read.
    auto db = locator.get<MarvoSqliteDatabase>();
    const qint64 held = runSync(db->read([](Sql& s) {
        return std::get<qint64>(s.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations "
                                                         "WHERE lease_owner IS NOT NULL OR status = 'running'"))
                                    .value_or(SqlValue{qint64(-1)}));
    }));
    EXPECT_EQ(held, 0);
    EXPECT_EQ(unresolved(), 1);  // the sale waits for the next session
}

// The session's product lane plans the whole pass: of 102 cards queued together, the oldest and
// the newest carry the same SKU and barcode, 101 cards apart; neither reaches the back office and
// the other 100 go out in one request.
TEST_F(ComposedSession, productCardsArePlannedOverThePassSoDuplicatesFarApartStayHome) {
    // The import answer must exist before the rows do, as the session can pick them up the moment
    // they are committed.
    serveImports(server);
    auto db = locator.get<MarvoSqliteDatabase>();
    // The write names the tables it touches. The transaction below fills both the products and the
    // queue, so both sets are listed.
    QStringList tables = ProductDao::tables();
    tables << OutboundOperationDao::queueTables();
    runSync(db->write(TableNames(tables), [](Sql& sql) {
        // One transaction makes the 102 cards visible together. Committed one by one, a pass could
        // start on the first few and never see the twins side by side.
        sql.transaction([&] {
            const QDateTime start = QDateTime::currentDateTimeUtc();
            for (int i = 0; i < 102; ++i) {
                const QString id = QStringLiteral("p-%1").arg(i, 3, 10, QLatin1Char('0'));
                // Card 101 takes number 0, so p-101 carries S0 and B0 just like p-000. Every other
                // card keeps its own number: p-007 has S7 and B7.
                const int pair = i == 101 ? 0 : i;
                ProductTableData row = aProduct(id, QStringLiteral("S%1").arg(pair), QStringLiteral("B%1").arg(pair)).product();
                row.companyId = QStringLiteral("company-1");
                row.createdOffline = true;
                row.outboundShopId = QStringLiteral("shop-1");
                ProductDao::put(sql, ProductSnapshot(row));
                OutboundOperation op;
                op.operationId = QStringLiteral("op-") + id;
                op.kind = OutboundOperationKind::productCreate;
                // The key is built from the card's id, not from its SKU or barcode, so the twins
                // enter the queue as two separate operations.
                op.deduplicationKey = OutboundDeduplicationKeys::productCreate(id);
                op.status = OutboundOperationStatus::pending;
                op.companyId = QStringLiteral("company-1");
                op.shopId = QStringLiteral("shop-1");
                op.entityId = id;
                // One millisecond apart, so the age order is definite: p-000 is the oldest and
                // p-101 the newest, 101 ms later.
                op.createdAtUtc = start.addMSecs(i);
                op.updatedAtUtc = op.createdAtUtc;
                OutboundOperationDao::appendAll(sql, {OutboundOperationRecordMapper::toRecord(op)});
            }
        });
    }));

    // 102 cards less the 100 that go out leaves the two twins, which stay unresolved.
    ASSERT_TRUE(waitUntil([&] { return unresolved() == 2; }, 20000)) << "unresolved: " << unresolved();
    settle();
    QStringList sent;
    // Collects ids over all import requests, so the count of 100 does not itself depend on there
    // being one request; the hit count checks that separately.
    for (const auto& r : server.requests(importPath)) {
        const Json body = r.json();
        for (const auto& line : body["products"]) sent << QString::fromStdString(line["id"].get<std::string>());
    }
    EXPECT_EQ(server.hits(importPath), 1);
    EXPECT_EQ(sent.size(), 100);
    EXPECT_FALSE(sent.contains(QStringLiteral("p-000")));
    EXPECT_FALSE(sent.contains(QStringLiteral("p-101")));
}

// Every printing service resolves from the composed root and session scopes, as the one the
// pages need: the receipt side from the root, the price tags over the session's client.
TEST_F(ComposedSession, everyPrintingServiceIsRegisteredAsTheOneThePagesNeed) {
    EXPECT_NE(locator.get<PrintJobGuard>(), nullptr);
    // Looked up by interface and then cast, because a non-null result alone would not show which
    // implementation was registered.
    EXPECT_NE(std::dynamic_pointer_cast<CupsPrintService>(locator.get<SystemPrintService>()), nullptr);
    EXPECT_NE(locator.get<ReceiptLogoLoader>(), nullptr);
    EXPECT_NE(locator.get<ReceiptDataSource>(), nullptr);
    EXPECT_NE(locator.get<AppFiles>(), nullptr);
    auto printer = locator.get<PrinterService>();
    EXPECT_NE(std::dynamic_pointer_cast<PdfPrinterService>(printer), nullptr);
    // Compares pointers: the resolver must hand out the very instance the locator gives, not a
    // second service of the same type.
    EXPECT_EQ(runSync(locator.get<PrinterServiceResolver>()->resolve()), printer);
    EXPECT_NE(locator.get<PrinterCapabilitiesService>(), nullptr);
    EXPECT_NE(locator.get<PrinterDeviceLocalSource>(), nullptr);
    EXPECT_NE(locator.get<DemoReceiptLocalSource>(), nullptr);
    auto settings = locator.get<PrinterSettingsRepository>();
    EXPECT_NE(std::dynamic_pointer_cast<PrinterSettingsRepositoryImpl>(settings), nullptr);
    // The settings are the full form: they render the demo receipt (the one-store form has none).
    const std::optional<QByteArray> demo = runSync(settings->buildDemoReceipt(80));
    // Stops the test when there is no value, since the next line dereferences it.
    ASSERT_TRUE(demo.has_value());
    EXPECT_TRUE(demo->startsWith("%PDF"));

    EXPECT_NE(locator.get<PriceTagRepository>(), nullptr);
    EXPECT_NE(locator.get<PriceTagChoices>(), nullptr);
    EXPECT_NE(locator.get<TemplateImageFetcher>(), nullptr);
    EXPECT_NE(locator.get<PriceTagPrinter>(), nullptr);
}

// A screen opened over a page (the single order view) reaches the catalogue through the window's
// router: the root scope's way there leads to "/catalog" with the argument it is given.
TEST_F(ComposedSession, screensWithoutTheRouterOpenTheCatalogueThroughTheWindowsRoutes) {
    Localization::initialize("en");
    MarvoApp app(controller, [this](AppRouter& router) { installRoutes(router, locator, appModules()); });
    app.resize(1366, 768);
    app.show();
    // Taken from the locator, not from the window, so canGo() being true shows that the root's
    // navigation has been connected to this window's router.
    auto navigation = locator.get<CatalogNavigation>();
    ASSERT_TRUE(navigation->canGo());
    const CatalogPageArgument refused({CatalogSyncStatus::syncError});
    navigation->go(refused);
    ASSERT_TRUE(waitUntil([&] { return app.router().currentRoute() == QStringLiteral("/catalog"); }, 10000))
        << app.router().currentRoute().toStdString();
    // Checked first because value() returns a default-constructed argument when the type does not
    // match, which would make the comparison below harder to read.
    ASSERT_TRUE(app.router().currentArgument().canConvert<CatalogPageArgument>());
    EXPECT_EQ(app.router().currentArgument().value<CatalogPageArgument>(), refused);
}

// "/equipmentSettings" shows the printer settings page over the registered services: the
// printers of the system's CUPS, and a test receipt printed from it reaches the chosen queue. With
// MARVO_SCREENS_DIR set the pictures are kept there (docs/screens).
TEST_F(ComposedSession, theEquipmentRouteShowsThePrinterSettingsPageThatPrintsOnTheChosenQueue) {
    TestCupsServer cups;
    // A machine without CUPS skips the test, while an installed CUPS that does not start fails it.
    if (!cups.installed()) GTEST_SKIP() << cups.problem().toStdString();
    ASSERT_TRUE(cups.running()) << cups.problem().toStdString();
    cups.addQueue(QStringLiteral("Receipts_80"), QStringLiteral("Receipt printer"), true);
    cups.addQueue(QStringLiteral("Labels"), QStringLiteral("Label printer"));

    // Removed with its contents when the test ends, so without the variable no pictures are left
    // behind.
    QTemporaryDir scratch;
    const QString target = qEnvironmentVariableIsSet("MARVO_SCREENS_DIR") ? qEnvironmentVariable("MARVO_SCREENS_DIR")
                                                                          : scratch.path();
    QDir().mkpath(target);
    for (const char* code : {"ru", "en"}) {
        // The language is set before the window is built, and each language gets a new window.
        Localization::initialize(code);
        MarvoApp app(controller, [this](AppRouter& router) { installRoutes(router, locator, appModules()); });
        app.resize(1280, 1100);
        app.show();
        app.router().go(QStringLiteral("/equipmentSettings"));
        PrinterSettingsPage* page = nullptr;
        // Reads page by reference, so it follows the pointer found by the search below. A preview
        // is required as well as an idle state, so a page that has not yet rendered anything does
        // not count as settled.
        const auto settled = [&] {
            return page && !page->cubit().state().isBusy() && page->cubit().state().preview.has_value();
        };
        ASSERT_TRUE(waitUntil([&] {
            // Looked up again on every poll, so a pointer to a page the router has since replaced
            // is not kept.
            page = nullptr;  // the page has no meta-object of its own
            for (QWidget* w : app.findChildren<QWidget*>())
                if (auto* p = dynamic_cast<PrinterSettingsPage*>(w)) page = p;
            return settled();
        }, 20000)) << code;
        EXPECT_EQ(app.router().currentRoute(), "/equipmentSettings");
        // A copy on purpose: the iterator below points into it, and later cubit calls may replace
        // the state's own list.
        const std::vector<PrinterDeviceEntity> printers = page->cubit().state().printers;
        ASSERT_EQ(printers.size(), 2u);
        const auto receipts = std::find_if(printers.begin(), printers.end(),
                                           [](const PrinterDeviceEntity& p) { return p.url.contains(QLatin1String("Receipts_80")) || p.name.contains(QLatin1String("Receipt")); });
        ASSERT_NE(receipts, printers.end());
        const QString receiptUrl = receipts->url;

        // Choosing and printing happen in the first pass only; the second just opens the page and
        // takes its picture.
        if (QLatin1String(code) == QLatin1String("ru")) {
            runSync(page->cubit().selectReceiptPrinter(receiptUrl));
            // Choosing a printer can make the page busy again, so it has to settle before the test
            // receipt is printed.
            ASSERT_TRUE(waitUntil(settled, 20000));
            EXPECT_EQ(runSync(locator.get<PrinterSettingsRepository>()->getPreferences()).receiptPrinterUrl, receiptUrl);
            runSync(page->cubit().printDemoReceipt());
            EXPECT_TRUE(cups.waitForOutput(QStringLiteral("Receipts_80")).startsWith("%PDF"));
        }
        // Waits once more so that the picture shows the finished page, not one still busy with the
        // print.
        ASSERT_TRUE(waitUntil(settled, 20000));
        const QPixmap shot = app.grab();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(target + "/equipment_settings_route_" + code + ".png"));
    }
}

}  // namespace

namespace {

// Every kind of unsent work the logout dialog counts keeps a logout that was not confirmed from
// discarding it; the confirmed one goes ahead.
TEST_F(ComposedSession, aLogoutIsRefusedForEveryUnsentKindUntilTheUserConfirms) {
    const std::pair<const char*, OutboundOperationKind> kinds[] = {
        {"new customer", OutboundOperationKind::customerCreate},
        {"new product", OutboundOperationKind::productCreate},
        {"goods-receipt acceptance", OutboundOperationKind::productImportAccept},
        {"log upload", OutboundOperationKind::eposLogUpload},
    };
    auto db = locator.get<MarvoSqliteDatabase>();
    for (const auto& [label, kind] : kinds) {
        // The kind is copied into a new name because C++17 does not let a lambda capture a
        // structured binding directly.
        runSync(db->write(TableNames(OutboundOperationDao::queueTables()), [kind = kind](Sql& sql) {
            // Emptying the queue first leaves exactly one row per round, so a refusal is due to
            // this kind alone, and the same operation id and key can be used again.
            sql.exec(QStringLiteral("DELETE FROM outbound_operations"));
            OutboundOperation op;
            op.operationId = QStringLiteral("op-1");
            op.kind = kind;
            op.deduplicationKey = QStringLiteral("unsent:1");
            op.status = OutboundOperationStatus::failedPermanent;  // no pass takes it: it stays unsent
            op.companyId = QStringLiteral("company-1");
            op.entityId = QStringLiteral("entity-1");
            op.createdAtUtc = QDateTime::currentDateTimeUtc();
            op.updatedAtUtc = op.createdAtUtc;
            OutboundOperationDao::appendAll(sql, {OutboundOperationRecordMapper::toRecord(op)});
        }));
        // The refusal must change nothing: the session stays active and the row stays queued,
        // which lets the next round use the same session.
        EXPECT_EQ(runSync(controller->end(controller->generation(), false)), SessionEndResult::refusedUnsentWork) << label;
        EXPECT_EQ(controller->state(), SessionState::active) << label;
        EXPECT_EQ(unresolved(), 1) << label;
    }
    // The log upload of the last round is still queued and the flag is still false, so the consent
    // alone turns the refusal into an end.
    EXPECT_EQ(runSync(controller->end(controller->generation(), false, UnsentWorkConsent::discardConfirmed)),
              SessionEndResult::ended);
    EXPECT_EQ(controller->state(), SessionState::inactive);
}

}  // namespace
