#include <gtest/gtest.h>

#include <memory>

#include "app/di/app_modules.h"
#include "composition/core_registrations.h"
#include "composition/root_composition.h"
#include "app/startup.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/presentation/hydrated_storage.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/local_data_handover.h"
#include "core/services/session/local_data_wiper.h"
#include "features/auth/data/auth_repositories.h"
#include "features/auth/presentation/auth_blocs.h"
#include "outbound_deliveries/delivery_fixture.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::test;

namespace {

const QString companyA = QStringLiteral("company-A");
const QString companyB = QStringLiteral("company-B");
const QString barcodeOfA = QStringLiteral("4780000000017");

// The program's root composition over one documents folder, started as often as a test asks.
// Company A worked here; its secrets did not survive the restart (they lived in memory, as an
// earlier release kept them without a secret service), so the login page opens over its data.
struct CompanySwitch : ::testing::Test {
    TempFolders folders;
    FakeBackOffice server;
    std::unique_ptr<ServiceLocator> locator;

    void SetUp() override {
        Log::shutdown();
        Log::init();
        Localization::initialize("en");
    }
    void TearDown() override {
        locator.reset();
        Log::shutdown();
    }

    void start() {
        locator.reset();
        locator = std::make_unique<ServiceLocator>();
        RootCompositionOptions options;
        options.env = envFor(server.apiBase(), server.wsUrl());
        options.appVersion = QStringLiteral("2.0.0");
        options.buildNumber = QStringLiteral("1");
        options.secureStore = std::make_shared<InMemorySecureStore>();
        runSync(configureDependencies(std::move(options), *locator, appModules()));
        runSync(startup::installSavedScreenState(*locator));
    }
    MarvoSqliteDatabase& db() { return *locator->get<MarvoSqliteDatabase>(); }

    // Company A's session: its profile, a product, the cursors of a finished first load and, when
    // asked, a sale that has not reached the server.
    void workAsCompanyA(bool unsentSale) {
        auto settings = locator->get<LocalStorage>();
        runSync(settings->setServerType(QStringLiteral("STAGING")));
        runSync(settings->setProfile(QStringLiteral("access-A"), companyA, QStringLiteral("Company A"),
                                     QStringLiteral("refresh-A"), QStringLiteral("a"), QStringLiteral("user-A")));
        QStringList tables = ProductDao::tables();
        tables << OutboundOperationDao::queueTables();
        runSync(db().write(TableNames(tables), [unsentSale](Sql& sql) {
            ProductTableData row = aProduct(QStringLiteral("p-A"), QStringLiteral("SKU-A"), barcodeOfA).product();
            row.companyId = companyA;
            ProductDao::put(sql, ProductSnapshot(row));
            if (!unsentSale) return;
            OutboundOperation op;
            op.operationId = QStringLiteral("op-A");
            op.kind = OutboundOperationKind::orderCreate;
            op.deduplicationKey = OutboundDeduplicationKeys::orderCreate(QStringLiteral("o-A"));
            op.status = OutboundOperationStatus::pending;
            op.companyId = companyA;
            op.entityId = QStringLiteral("o-A");
            op.createdAtUtc = QDateTime::currentDateTimeUtc();
            op.updatedAtUtc = op.createdAtUtc;
            OutboundOperationDao::appendAll(sql, {OutboundOperationRecordMapper::toRecord(op)});
        }));
        auto cursors = locator->get<SyncMetadataDao>();
        SyncMetadataTableCompanion cursor;
        cursor.set(&SyncMetadataTableData::resource, QStringLiteral("products"));
        cursor.set(&SyncMetadataTableData::lastSuccessfulWatermarkUtc, std::optional<QString>(QStringLiteral("2026-01-01T00:00:00Z")));
        runSync(cursors->upsert(cursor));
        runSync(cursors->writeInitialSyncCompleted());
    }

    // The sign-in step exactly as its page builds it, against the fake back office.
    AuthPasswordState signIn(const QString& companyId) {
        auto urls = locator->get<ApiUrls>();
        auto http = locator->get<HttpClient>(instanceName<PublicClient>());
        auto storage = locator->get<LocalStorage>();
        auto repository = std::make_shared<AuthPasswordRepositoryImpl>(*http, *urls);
        AuthPasswordBloc bloc(repository, QStringLiteral("guid-1"), QStringLiteral("Till"), *storage,
                              locator->get<LocalDataHandover>());
        bloc.add(RequestSignInEvent{companyId, QStringLiteral("Company"), QStringLiteral("+998901234567"),
                                    QStringLiteral("secret"), QStringLiteral("shop1")});
        EXPECT_TRUE(waitUntil([&] {
            return bloc.state().signInStatus == SubmissionStatus::success || bloc.state().signInStatus == SubmissionStatus::failure;
        }, 20000));
        return bloc.state();
    }

    // Company A's cashier leaves open work behind: a quick-sale cheque on the screen and a sale
    // draft written to the database. Then the server ends the session (its refresh refused), and
    // the till wipes as that end does.
    void leaveOpenWorkThenTheServerEndsTheSession(bool withDraft = true) {
        runSync(locator->get<LocalStorage>()->setServerType(QStringLiteral("STAGING")));
        const AuthPasswordState signedIn = signIn(companyA);
        ASSERT_EQ(signedIn.signInStatus, SubmissionStatus::success) << signedIn.errorMessage.toStdString();
        ASSERT_NE(HydratedStorage::instance(), nullptr);
        runSync(HydratedStorage::instance()->write(QStringLiteral("GroceryBloc"), nlohmann::ordered_json{{"cheques", 1}}));
        if (withDraft) {
            OrderSnapshot draft;
            draft.id = QStringLiteral("o-draft-A");
            draft.companyId = companyA;
            draft.isPaid = false;
            runSync(db().dao<OrderDao>().put(draft));
        }
        const QStringList failed = runSync(locator->get<LocalDataWiper>()->wipe(OutboundRetentionPolicy::keepUnresolved));
        ASSERT_TRUE(failed.isEmpty()) << failed.join(u',').toStdString();
        // The login page's environment, which the wipe took with the settings.
        runSync(locator->get<LocalStorage>()->setServerType(QStringLiteral("STAGING")));
    }
    bool openChequeKept() { return HydratedStorage::instance()->read(QStringLiteral("GroceryBloc")).has_value(); }
    bool draftKept() { return runSync(db().dao<OrderDao>().getIds()).contains(QStringLiteral("o-draft-A")); }

    bool productOfAFound() { return !runSync(db().dao<ProductDao>().barcodeSearch(barcodeOfA)).empty(); }
    bool firstLoadDone() {
        const auto global = runSync(locator->get<SyncMetadataDao>()->readGlobalState());
        return global && global->initialSyncCompleted;
    }
    size_t cursorCount() { return runSync(locator->get<SyncMetadataDao>()->readAll()).size(); }
    qint64 unsentOperations() {
        return std::get<qint64>(runSync(db().read([](Sql& s) {
            return s.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")).value_or(SqlValue{qint64(-1)});
        })));
    }
};

TEST_F(CompanySwitch, anotherCompanySignsInOverAFullLoadWithoutTheFirstCompanysRows) {
    start();
    workAsCompanyA(false);
    start();  // restart: the secrets are gone, the login page opens
    ASSERT_TRUE(locator->get<LocalStorage>()->marvoAccessToken().isEmpty());

    const AuthPasswordState state = signIn(companyB);

    ASSERT_EQ(state.signInStatus, SubmissionStatus::success) << state.errorMessage.toStdString();
    EXPECT_FALSE(productOfAFound()) << "company B's sale finds company A's product";
    EXPECT_EQ(cursorCount(), 0u) << "company B would load from company A's cursors";
    EXPECT_FALSE(firstLoadDone());
    auto settings = locator->get<LocalStorage>();
    EXPECT_EQ(settings->companyId(), companyB);
    EXPECT_EQ(settings->marvoAccessToken(), QStringLiteral("access-1"));
    EXPECT_EQ(settings->serverType(), QStringLiteral("STAGING")) << "the login's environment was lost";
}

TEST_F(CompanySwitch, anotherCompanysSignInIsRefusedWithTheCountWhileTheFirstCompanysSaleIsUnsent) {
    start();
    workAsCompanyA(true);
    start();

    const AuthPasswordState state = signIn(companyB);

    ASSERT_EQ(state.signInStatus, SubmissionStatus::failure);
    EXPECT_TRUE(state.errorMessage.contains(QStringLiteral("1 unsent"))) << state.errorMessage.toStdString();
    EXPECT_EQ(unsentOperations(), 1) << "company A's unsent sale was lost";
    EXPECT_TRUE(productOfAFound());
    EXPECT_EQ(locator->get<LocalStorage>()->companyId(), companyA) << "company B's session facts were stored";
    EXPECT_TRUE(locator->get<LocalStorage>()->marvoAccessToken().isEmpty());

    // The same company signs in over its own rows and keeps them.
    const AuthPasswordState again = signIn(companyA);
    ASSERT_EQ(again.signInStatus, SubmissionStatus::success) << again.errorMessage.toStdString();
    EXPECT_EQ(unsentOperations(), 1);
    EXPECT_TRUE(productOfAFound());
    EXPECT_TRUE(firstLoadDone());
    EXPECT_EQ(cursorCount(), 1u);
}

// The login tells a cashier whose session the server ended that nothing was lost: the open
// cheques and the drafts wait for the same company's next sign-in, and go only when another
// company signs in on this till.
TEST_F(CompanySwitch, aSessionTheServerEndedLeavesItsOpenChequesAndDraftsToItsOwnCompanyOnly) {
    start();
    ASSERT_NO_FATAL_FAILURE(leaveOpenWorkThenTheServerEndsTheSession());
    EXPECT_TRUE(openChequeKept()) << "the session's end wiped the open cheque";
    EXPECT_TRUE(draftKept()) << "the session's end wiped the draft";

    ASSERT_EQ(signIn(companyA).signInStatus, SubmissionStatus::success);
    EXPECT_TRUE(openChequeKept()) << "the same company's sign-in lost its open cheque";
    EXPECT_TRUE(draftKept()) << "the same company's sign-in lost its draft";
}

// Only the saved screens tell whose they are here: no row of company A is left in the database.
TEST_F(CompanySwitch, anotherCompanysSignInClearsTheOpenChequesASessionTheServerEndedLeft) {
    start();
    ASSERT_NO_FATAL_FAILURE(leaveOpenWorkThenTheServerEndsTheSession(false));
    start();  // and a restart, which keeps what the saved screens hold
    ASSERT_TRUE(openChequeKept());

    ASSERT_EQ(signIn(companyB).signInStatus, SubmissionStatus::success);
    EXPECT_FALSE(openChequeKept()) << "company B inherits company A's open cheque";
}

}  // namespace
