/*
 * Checks the repositories, and the payment availability service built on them, by the requests
 * that reach the fake back office and by when the cached shop configurations are read again. The
 * calls are coroutines that runSync drives to their end; two tests start a pair before awaiting
 * either, to make the calls overlap. Request counts add up over a test and include refused
 * requests, so an expected number covers the earlier calls as well.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "core/debugging/file_log_worker.h"
#include "core/debugging/http_logging_interceptor.h"
#include "core/debugging/network_log_service.h"
#include "features/payment/qr/marvo_pay_gate.h"
#include "integrations_fixture.h"
#include "support/temp_folders.h"

namespace marvo::test {
namespace {

// Every test here gets its own server and database, with the catalogue the fixture sets up by
// default.
struct Catalogue : ::testing::Test, IntegrationsFixture {
    std::optional<ApplicationEntity> read() { return runSync(applications.getMarvoPayApplication()); }
};

TEST_F(Catalogue, thePaymentApplicationIsFoundOnlyForACompanyTradingInSum) {
    struct Case {
        const char* name;
        std::optional<QString> currency;
        bool found;
        int requests;
    };
    // The currency is compared exactly and before the catalogue is asked for, so a company that
    // does not qualify costs no request: "uzs" gives no application and 0 hits.
    const Case cases[] = {{"UZS", QStringLiteral("UZS"), true, 1},
                          {"lower case is not the sum", QStringLiteral("uzs"), false, 0},
                          {"no currency record", std::nullopt, false, 0}};
    for (const auto& c : cases) {
        // A fixture per case starts the request count from zero.
        IntegrationsFixture f;
        f.setCurrency(c.currency);
        const auto app = runSync(f.applications.getMarvoPayApplication());
        EXPECT_EQ(app.has_value(), c.found) << c.name;
        EXPECT_EQ(f.server.hits(catalogue), c.requests) << c.name;
        if (app) {
            EXPECT_EQ(app->id, marvoPayApplicationId);
            EXPECT_EQ(app->name, QStringLiteral("MarvoPay"));
            EXPECT_EQ(f.server.requests(catalogue)[0].query.queryItemValue(QStringLiteral("limit")), "1000");
        }
    }
}

// The matching entry is third in the list, behind one without an id and one with a different id,
// both of which must be passed over without an error. Both matches are active, so it is the name
// that shows which one was taken.
TEST_F(Catalogue, theFirstOfTwoEntriesWithTheIdIsTakenAndAnAbsentOneIsAFailure) {
    Json other = marvoPayEntry();
    other["id"] = "another";
    Json second = marvoPayEntry(1);
    second["name"] = "second";
    Json noId = marvoPayEntry();
    noId.erase("id");
    setCatalogue({noId, other, marvoPayEntry(1), second});
    const auto app = read();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, QStringLiteral("MarvoPay"));
    EXPECT_TRUE(app->isCompanyStatusActive);

    setCatalogue({other});
    EXPECT_THROW(read(), ApplicationNotInCatalogue);
    server.json("GET", catalogue, Json::object());
    EXPECT_THROW(read(), ApplicationNotInCatalogue) << "an answer without a list is an empty catalogue";
}

// The two faults apply to one answer each. The third read gets the normal catalogue again, which
// shows that a failure is not remembered.
TEST_F(Catalogue, aBrokenOrRefusedCatalogueReachesTheCaller) {
    server.badJsonNext(catalogue);
    EXPECT_ANY_THROW(read());
    server.failNext(catalogue, 500);
    EXPECT_ANY_THROW(read());
    EXPECT_TRUE(read()) << "the next read asks again";
}

TEST_F(Catalogue, activateSendsTheIdAndFindsThePaymentApplicationForAnEmptyOne) {
    runSync(applications.activate(QStringLiteral("app-7")));
    // An empty id makes the repository look the application up in the catalogue and send the id
    // found there.
    runSync(applications.activate(QString()));
    const auto sent = server.requests(activatePath);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].json(), Json({{"application_id", "app-7"}}));
    EXPECT_EQ(sent[1].json(), Json({{"application_id", marvoPayApplicationId.toStdString()}}));

    setCatalogue({});
    // Here the lookup fails before anything is sent. The total of 3 below is therefore the two
    // activations above and the refused one that follows.
    EXPECT_THROW(runSync(applications.activate(QString())), ApplicationNotInCatalogue);
    server.failNext(activatePath, 500);
    EXPECT_ANY_THROW(runSync(applications.activate(QStringLiteral("app-7"))));
    EXPECT_EQ(server.hits(activatePath), 3);
}

// One shop of each kind: s1 is active with a Click/Uzum id, s2 is inactive with a complete Payme
// pair, and s3 is active but has a blank id and a Payme id without a secret, so it does not count
// as configured.
struct Removal : ::testing::Test, IntegrationsFixture {
    Removal() {
        setShops(Json::array({shopConfig("s1", "active", "6f1c2a44-93b1-4c55-8d1e-0a9b8c7d6e5f"),
                              shopConfig("s2", "inactive", "", "cash-2", "pass-2", "ikpu-2", "pkg-2"),
                              shopConfig("s3", "active", "  ", "only-id")}));
    }
};

TEST_F(Removal, switchesTheConfiguredShopsOffThenRemovesTheApplication) {
    // Fills the cache first, so that the two GETs expected below prove that the switch-off did not
    // rely on it.
    runSync(onboarding.getMarvoPayShops());
    runSync(applications.deactivate(marvoPayApplicationId));
    ASSERT_EQ(puts().size(), 1u);
    const Json body = puts()[0];
    ASSERT_EQ(body["shops"].size(), 2u) << "s3 has half a Payme pair only";
    EXPECT_EQ(body["shops"][0]["shop_id"], "s1");
    EXPECT_EQ(body["shops"][0]["status"], "inactive");
    EXPECT_EQ(body["shops"][1]["shop_id"], "s2");
    EXPECT_EQ(body["shops"][1]["status"], "inactive") << "an inactive but configured shop is sent again";
    // A write carries the whole configuration and not just the status, otherwise switching a shop
    // off would lose its codes.
    EXPECT_EQ(body["shops"][1]["default_ikpu"], "ikpu-2");
    EXPECT_EQ(server.requests(deactivatePath).at(0).json(), Json({{"application_id", marvoPayApplicationId.toStdString()}}));
    EXPECT_EQ(gets(), 2) << "the switch-off reads the server afresh";
    runSync(onboarding.getMarvoPayShops());
    EXPECT_EQ(gets(), 3) << "and the cache is empty afterwards";
}

// The empty id forces a catalogue lookup. It must come before the switch-off, or a failed lookup
// would leave the shops off with the application still in place.
TEST_F(Removal, anIdThatCannotBeFoundSwitchesNothingOff) {
    setCatalogue({});
    EXPECT_THROW(runSync(applications.deactivate(QString())), ApplicationNotInCatalogue);
    EXPECT_TRUE(puts().empty());
    EXPECT_EQ(server.hits(deactivatePath), 0);
}

// The switch-off is the first PUT and the restore the second. The restore uses the former status
// of each shop: s1 becomes active again while s2 stays inactive, and s2's secret is sent back with
// it.
TEST_F(Removal, aRefusedRemovalPutsTheShopsBackAsTheyWere) {
    server.failNext(deactivatePath, 500);
    EXPECT_ANY_THROW(runSync(applications.deactivate(marvoPayApplicationId)));
    const auto sent = puts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["shops"][0]["status"], "active");
    EXPECT_EQ(sent[1]["shops"][1]["status"], "inactive");
    EXPECT_EQ(sent[1]["shops"][1]["paymego_secret"], "pass-2");
}

TEST_F(Removal, whenPuttingTheShopsBackFailsTooTheCallerIsToldTheyStayOff) {
    server.failNext(deactivatePath, 500);
    // The first PUT switches off; the second, putting them back, is refused (by the service
    // itself: a gateway's 503 would be no verdict, and the shops would be read back instead).
    bool first = true;
    server.route("PUT", onboardingPath, [&first](const SeenRequest&) {
        const bool ok = first;
        first = false;
        return ok ? FakeReply::json(Json::object()) : FakeReply::json({{"message", "down"}}, 500);
    });
    // The exception names the state the shops are left in rather than the refusal that started it,
    // so the caller can tell this from a removal that changed nothing.
    EXPECT_THROW(runSync(applications.deactivate(marvoPayApplicationId)), ApplicationShopsLeftOff);
}

// Covers both points at which the switch-off can fail, the read and the write. In either case the
// removal request must not follow.
TEST_F(Removal, aFailedSwitchOffSendsNoRemovalAndLeavesTheCacheEmpty) {
    server.failNext(onboardingPath, 500);  // the fresh read
    EXPECT_ANY_THROW(runSync(applications.deactivate(marvoPayApplicationId)));
    server.route("PUT", onboardingPath, [](const SeenRequest&) { return FakeReply::json({{"message", "no"}}, 500); });
    EXPECT_ANY_THROW(runSync(applications.deactivate(marvoPayApplicationId)));
    EXPECT_EQ(server.hits(deactivatePath), 0);
    // The reads made so far include the refused one, so the check is relative: one more GET means
    // that the read before the failed write was not kept.
    const int before = gets();
    runSync(onboarding.getMarvoPayShops());
    EXPECT_EQ(gets(), before + 1);
}

// The last test here uses kept as the service's memory: its PUT route stores the shops in it and
// its GET route returns them.
struct Onboarding : ::testing::Test, IntegrationsFixture {
    Json kept = Json::array();
};

TEST_F(Onboarding, twoCallersWhileTheReadRunsShareOneGet) {
    setShops(Json::array({shopConfig("s1", "active", "id-1")}));
    std::optional<std::vector<MarvoPayShopConfigEntity>> a, b;
    // A QCoro task starts running when it is called, so both reads are under way before the first
    // co_await. The closure is a named local because the coroutine reaches its captures through it
    // until it ends.
    auto both = [&]() -> QCoro::Task<> {
        auto first = onboarding.getMarvoPayShops();
        auto second = onboarding.getMarvoPayShops();
        a = co_await std::move(first);
        b = co_await std::move(second);
    };
    runSync(both());
    EXPECT_EQ(gets(), 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    ASSERT_EQ(a->size(), 1u);
    runSync(onboarding.getMarvoPayShops());
    EXPECT_EQ(gets(), 1) << "a finished read is kept";
    onboarding.invalidateShops();
    runSync(onboarding.getMarvoPayShops());
    EXPECT_EQ(gets(), 2);
}

// Neither a refusal nor an unreadable body may stay in the cache, so each call sends its own GET:
// refused, broken, then good.
TEST_F(Onboarding, aFailedReadIsNotKept) {
    server.failNext(onboardingPath, 500);
    EXPECT_ANY_THROW(runSync(onboarding.getMarvoPayShops()));
    server.badJsonNext(onboardingPath);
    EXPECT_ANY_THROW(runSync(onboarding.getMarvoPayShops()));
    EXPECT_NO_THROW(runSync(onboarding.getMarvoPayShops()));
    EXPECT_EQ(gets(), 3);
}

TEST_F(Onboarding, anInvalidationDuringAReadLetsItsWaitersHaveItAndStartsAFreshOne) {
    setShops(Json::array({shopConfig("s1", "active", "id-1")}));
    std::optional<std::vector<MarvoPayShopConfigEntity>> early, late;
    auto run = [&]() -> QCoro::Task<> {
        auto first = onboarding.getMarvoPayShops();
        // Invalidating while the first read is pending must not cancel it, yet the second caller
        // must not join it either, since its answer may predate the change. Hence two GETs, and
        // both callers get a list.
        onboarding.invalidateShops();
        auto second = onboarding.getMarvoPayShops();
        early = co_await std::move(first);
        late = co_await std::move(second);
    };
    runSync(run());
    EXPECT_EQ(gets(), 2);
    EXPECT_TRUE(early && late);
}

TEST_F(Onboarding, theAnswerIsMappedKeyByKey) {
    // A status outside the known ones, with one key missing.
    Json odd = shopConfig("s2", "suspended", "", "");
    odd.erase("default_ikpu");
    Json noStatus = shopConfig("s3", "active", "x");
    noStatus.erase("status");
    // The third entry has a null shop id and no status at all. It is still mapped and not dropped.
    noStatus["shop_id"] = nullptr;
    setShops(Json::array({shopConfig("s1", "active", "m-1", "p-1", "sec-1", "ikpu-1", "pkg-1"), odd, noStatus}));
    const auto shops = runSync(onboarding.getMarvoPayShops());
    ASSERT_EQ(shops.size(), 3u);
    const MarvoPayShopConfigEntity want{QStringLiteral("s1"),    QStringLiteral("m-1"),    MarvoPayShopStatus::active,
                                        QStringLiteral("p-1"),   QStringLiteral("sec-1"),  QStringLiteral("ikpu-1"),
                                        QStringLiteral("pkg-1")};
    EXPECT_EQ(shops[0], want);
    // An unrecognised status and a missing one both become unknown, and a missing key reads the
    // same as an empty string, so one odd entry does not fail the whole answer.
    EXPECT_EQ(shops[1].status, MarvoPayShopStatus::unknown);
    EXPECT_EQ(shops[1].defaultIkpu, QString());
    EXPECT_EQ(shops[2].status, MarvoPayShopStatus::unknown);
    EXPECT_EQ(shops[2].shopId, QString());
    server.json("GET", onboardingPath, Json::object());
    // Without this the three shops read above would be answered from the cache.
    onboarding.invalidateShops();
    EXPECT_TRUE(runSync(onboarding.getMarvoPayShops()).empty()) << "{} is an empty list";
}

// The shop id is the key the service finds a shop by, so it goes back exactly as it came, blanks
// included; the typed values lose theirs.
TEST_F(Onboarding, aSaveSendsAllSevenKeysTrimmedButTheShopIdAndEmptiesTheCache) {
    runSync(onboarding.getMarvoPayShops());
    MarvoPayShopConfigEntity c{QStringLiteral(" s1 "),       QStringLiteral(" m-1 "),   MarvoPayShopStatus::inactive,
                               QStringLiteral("  p-1\t"),    QStringLiteral(" sec "), QStringLiteral(" 123 "),
                               QStringLiteral(" 456 ")};
    MarvoPayShopConfigEntity bare;
    bare.shopId = QStringLiteral("s2");
    bare.status = MarvoPayShopStatus::active;
    runSync(onboarding.saveMarvoPayOnboarding({c, bare}));
    // Saving an empty list is still sent, as a PUT with an empty array.
    runSync(onboarding.saveMarvoPayOnboarding({}));
    const auto sent = puts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["shops"][0], Json({{"shop_id", " s1 "},
                                         {"status", "inactive"},
                                         {"multicard_store_id", "m-1"},
                                         {"paymego_cashbox_id", "p-1"},
                                         {"paymego_secret", "sec"},
                                         {"default_ikpu", "123"},
                                         {"default_package_code", "456"}}));
    // Fields that were not set go out as empty strings with their keys present. The comparison
    // covers the whole object, so an additional key would fail it too.
    EXPECT_EQ(sent[0]["shops"][1], Json({{"shop_id", "s2"},
                                         {"status", "active"},
                                         {"multicard_store_id", ""},
                                         {"paymego_cashbox_id", ""},
                                         {"paymego_secret", ""},
                                         {"default_ikpu", ""},
                                         {"default_package_code", ""}}));
    EXPECT_EQ(sent[1], Json({{"shops", Json::array()}}));
    runSync(onboarding.getMarvoPayShops());
    EXPECT_EQ(gets(), 2) << "the save emptied the cache";

    // The PUT is the next request on this path and takes the failure; the GET after it is answered
    // normally. After a failed write the client cannot know what the service holds, so the cache
    // has to go as well.
    server.failNext(onboardingPath, 500);
    EXPECT_ANY_THROW(runSync(onboarding.saveMarvoPayOnboarding({bare})));
    runSync(onboarding.getMarvoPayShops());
    EXPECT_EQ(gets(), 3) << "a failed save empties it too";
}

TEST_F(Onboarding, deactivatingWithNoConfiguredShopSendsNothingButReadsAfresh) {
    // A blank Click/Uzum id and a secret without a Payme id do not make a configured shop,
    // although its status is active.
    setShops(Json::array({shopConfig("s1", "active", " ", "  ", "sec")}));
    runSync(onboarding.getMarvoPayShops());
    EXPECT_TRUE(runSync(onboarding.deactivateConfiguredShops()).empty());
    EXPECT_EQ(gets(), 2);
    EXPECT_TRUE(puts().empty());
}

// Checks the status as well, so a text form that hid everything would not pass.
TEST(OnboardingText, theTextFormOfAConfigurationHidesTheSecret) {
    const MarvoPayShopConfigEntity c{QStringLiteral("s1"), QStringLiteral("m"), MarvoPayShopStatus::active,
                                     QStringLiteral("p"), QStringLiteral("TOP-SECRET-42"), {}, {}};
    EXPECT_FALSE(toString(c).contains(QStringLiteral("TOP-SECRET-42")));
    EXPECT_TRUE(toString(c).contains(QStringLiteral("status: active")));
}

// The secret crosses the wire in both directions; the capture files never hold it.
TEST_F(Onboarding, theNetworkCaptureFilesHoldNoSecret) {
    TempFolders folders;
    const QString root = folders.documents() + QStringLiteral("/network_logs");
    // The interceptor passes the traffic to the debugger, which writes through the worker, so they
    // are built in the opposite order.
    FileLogWorker worker(root);
    NetworkDebugger capture(worker);
    runSync(capture.start());
    client->addInterceptor(std::make_shared<HttpLoggingInterceptor>(&capture, urls.baseUrlFor()));
    // Different secrets for the two directions show whether a leak came from the answer or from
    // the request.
    setShops(Json::array({shopConfig("s1", "active", "", "cash-1", "GET-SECRET-991")}));
    auto shops = runSync(onboarding.getMarvoPayShops());
    shops[0].paymegoSecret = QStringLiteral("PUT-SECRET-772");
    runSync(onboarding.saveMarvoPayOnboarding(shops));
    // The files are read from disk below, so what the worker still holds has to be written first.
    ASSERT_TRUE(runSync(worker.flush()));
    QByteArray written;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) written += file.readAll();
    }
    // Guards the two checks below, which would hold trivially if nothing had been captured.
    ASSERT_TRUE(written.contains("marvo-pay/onboarding")) << "both calls were captured";
    EXPECT_FALSE(written.contains("GET-SECRET-991"));
    EXPECT_FALSE(written.contains("PUT-SECRET-772"));
}

}  // namespace
}  // namespace marvo::test

namespace marvo::test {
namespace {

// Takes connectivity out of the decision, so the availability depends on the shop configurations
// alone. The callback is not kept, as the state does not change.
class AlwaysOnline final : public MarvoPayConnectivity {
public:
    [[nodiscard]] bool isOnline() const override { return true; }
    [[nodiscard]] Subscription onChange(std::function<void(bool)>) override { return {}; }
};

// The payment screen decides from the shared cache: once the wizard has saved, or the application
// was removed, it sees the service's new state and not the read it made before.
TEST_F(Onboarding, thePaymentScreenSeesTheShopsTheWizardSavedAndRemoved) {
    AlwaysOnline online;
    MarvoPayAvailabilityService availability(onboarding, online);
    // The two routes make the fake stateful: a PUT replaces the stored list and the next GET
    // returns it, so the test sees the effect of real writes.
    server.route("GET", onboardingPath, [this](const SeenRequest&) { return FakeReply::json({{"shops", kept}}); });
    server.route("PUT", onboardingPath, [this](const SeenRequest& r) {
        kept = r.json()["shops"];
        return FakeReply::json(Json::object());
    });
    // Nothing is stored yet. This read also comes before the save, so a service that held on to it
    // would still answer notOnboarded below.
    EXPECT_EQ(runSync(availability.resolve(QStringLiteral("s1"))), MarvoPayAvailability::notOnboarded);
    MarvoPayShopConfigEntity s1;
    s1.shopId = QStringLiteral("s1");
    s1.multicardStoreId = QStringLiteral("6f1c2a44-93b1-4c55-8d1e-0a9b8c7d6e5f");
    s1.status = MarvoPayShopStatus::active;
    runSync(onboarding.saveMarvoPayOnboarding({s1}));
    EXPECT_EQ(runSync(availability.resolve(QStringLiteral("s1"))), MarvoPayAvailability::available);
    // The removal stores s1 as inactive and keeps its id, so the id alone does not make a shop
    // available.
    runSync(applications.deactivate(marvoPayApplicationId));
    EXPECT_EQ(runSync(availability.resolve(QStringLiteral("s1"))), MarvoPayAvailability::notOnboarded);

    // A change made elsewhere (another till, the back office) is seen at the next decision too.
    runSync(onboarding.getMarvoPayShops());  // the sale screen's prefetch
    // Changes the service's list behind the repository's back, with no save and no invalidation.
    // The prefetch has just read s1 as inactive, so available can come only from a fresh read.
    kept[0]["status"] = "active";
    EXPECT_EQ(runSync(availability.resolve(QStringLiteral("s1"))), MarvoPayAvailability::available);
}

}  // namespace
}  // namespace marvo::test
