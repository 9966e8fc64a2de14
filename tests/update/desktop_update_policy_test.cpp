/*
 * Checks how the policy text held by the remote configuration becomes an update offer for one
 * installation. A test sets the text on a fake configuration, and the repository under test reads
 * it through a source fixed to macos, x64 and pilot. The outcome is a policy, an empty optional
 * for "no offer", or an exception when the text is malformed or not known yet. The last test
 * covers the move to the internal track, which must reach the track store before the repository
 * acts on it.
 */
#include <gtest/gtest.h>

#include "core/utils/ordered_json.h"
#include "features/desktop_update/data/desktop_update_policy_repository.h"
#include "support/run_sync.h"
#include "update/update_test_support.h"

namespace marvo {
namespace {

using Json = nlohmann::ordered_json;
using test::FakeRemoteConfig;

// One entry aimed at this installation (macos, x64, pilot), with `change` applied.
Json entry(const std::function<void(Json&)>& change = {}) {
    // The baseline yields an offer by itself: it matches the installation, is enabled, and a
    // rollout of 100 lets in every bucket from 0 to 99. A test that changes one key therefore sees
    // the effect of that key alone.
    Json e = {{"platform", "macos"},       {"channel", "pilot"},       {"architecture", "x64"},
              {"updatesEnabled", true},    {"isAutoDownload", false},  {"isForceUpdate", false},
              {"allowDowngrade", false},   {"targetVersion", "2.0.0"}, {"rollout", 100}};
    // A default-constructed std::function tests false; calling it would throw
    // std::bad_function_call, so plain entry() depends on this check.
    if (change) change(e);
    return e;
}

// The configuration holds the policy as a string, not as a JSON value, so the entries are
// serialized before they are set.
QString text(const Json& json) { return QString::fromStdString(json.dump()); }

// The fields are initialized in the order they are declared: the source takes config and the
// repository takes source. Moving a field up would hand a still empty pointer to the next
// constructor.
struct Installation {
    // The device id takes part in the rollout bucket. With internal set, the repository looks for
    // entries of the internal channel although the source is built for pilot. Without a store the
    // track can be read but not switched.
    explicit Installation(QString deviceId = QStringLiteral("device-1"), bool internal = false,
                          std::shared_ptr<DesktopUpdateTrackStore> store = nullptr)
        : config(std::make_shared<FakeRemoteConfig>()),
          source(std::make_shared<FirebaseUpdatePolicySource>(config, DesktopUpdatePlatform::macos,
                                                              DesktopUpdateArchitecture::x64, DesktopUpdateChannel::pilot,
                                                              std::move(deviceId))),
          repository(source, std::move(store), internal) {}
    // Shared with the source, so a policy set here after construction is what the next read()
    // sees.
    std::shared_ptr<FakeRemoteConfig> config;
    std::shared_ptr<FirebaseUpdatePolicySource> source;
    DesktopUpdatePolicyRepositoryImpl repository;
};

// The error text of reading `policy`, or "" when it reads.
std::string readError(const QString& policy) {
    // The installation is a fresh one on each call, so no policy carries over from an earlier
    // case.
    Installation installation;
    installation.config->setPolicy(policy);
    try {
        (void)installation.repository.read();
        // The result of read() is dropped: a policy that reads well but offers nothing also gives
        // "".
        return {};
    } catch (const DesktopUpdateError& error) {
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and would not
        // compile in a function that returns a string.
        EXPECT_EQ(error.kind(), DesktopUpdateFailure::invalidPolicy);
        return error.causeText().toStdString();
    }
}

// An update is offered when the bucket is below the rollout, so devices are probed at the edge of
// their bucket: device-24 in bucket 50 is refused at 50 and offered at 51.
TEST(DesktopUpdatePolicy, rolloutBucketsFollowTheSha256OfTheInstallation) {
    // Buckets of "macos/x64/pilot/2.0.0/<device>" (first four digest bytes, big-endian, mod 100):
    // device-97 → 0, device-6 → 1, device-174 → 49, device-24 → 50, device-14 → 99.
    struct Case {
        const char* device;
        int rollout;
        bool offered;
    };
    // An installation without a device id takes part only in a full rollout: it is offered the
    // update at 100 and refused at 50 and at 0.
    const Case cases[] = {
        {"device-97", 0, false},  {"device-97", 1, true},    {"device-6", 1, false},   {"device-6", 2, true},
        {"device-174", 50, true}, {"device-24", 50, false},  {"device-24", 51, true},  {"device-14", 99, false},
        {"device-14", 100, true}, {"", 100, true},           {"", 50, false},          {"", 0, false},
    };
    for (const auto& c : cases) {
        Installation installation(QString::fromLatin1(c.device));
        installation.config->setPolicy(text(Json::array({entry([&](Json& e) { e["rollout"] = c.rollout; })})));
        EXPECT_EQ(installation.repository.read().has_value(), c.offered) << c.device << " at " << c.rollout << "%";
    }
}

// Version and channel are part of the hashed text, so a device that came early in one rollout need
// not come early in the next: device-97 needs a rollout of 1 for 2.0.0 but of 65 for 2.1.0.
TEST(DesktopUpdatePolicy, aNewTargetVersionOrChannelDrawsTheBucketsAnew) {
    // device-97 sits in bucket 0 for 2.0.0 on pilot, 64 for 2.1.0 and 25 on internal.
    struct Case {
        const char* version;
        bool internal;
        int rollout;
        bool offered;
    };
    const Case cases[] = {{"2.0.0", false, 1, true}, {"2.1.0", false, 64, false}, {"2.1.0", false, 65, true},
                          {"2.0.0", true, 25, false}, {"2.0.0", true, 26, true}};
    for (const auto& c : cases) {
        // The installation's track and the channel of the entry change together. If only one
        // changed, the entry would not match and the result would say nothing about the bucket.
        Installation installation(QStringLiteral("device-97"), c.internal);
        installation.config->setPolicy(text(Json::array({entry([&](Json& e) {
            e["targetVersion"] = c.version;
            e["rollout"] = c.rollout;
            e["channel"] = c.internal ? "internal" : "pilot";
        })})));
        EXPECT_EQ(installation.repository.read().has_value(), c.offered) << c.version << " at " << c.rollout;
    }
}

TEST(DesktopUpdatePolicy, readsTheSwitchesOfTheMatchingEntry) {
    Installation installation;
    // Only the third entry applies. The second and third both name arm64, yet this is no
    // duplicate, since just one of them covers x64. The trailing string shows that an element that
    // is no object is passed over without failing the read.
    installation.config->setPolicy(text(Json::array({
        entry([](Json& e) { e["platform"] = "windows"; }),
        entry([](Json& e) { e["architecture"] = Json::array({"arm64"}); }),
        entry([](Json& e) {
            // The architecture may be a single string, as in the baseline, or a list that contains
            // the installation's own.
            e["architecture"] = Json::array({"arm64", "x64"});
            e["isForceUpdate"] = true;
            e["isAutoDownload"] = true;
            e["allowDowngrade"] = true;
            e["targetVersion"] = "2.3.0-build.12";
        }),
        entry([](Json& e) { e["platform"] = "linux"; }),  // outside the enumeration: no match, no error
        "not an object",
    })));
    const auto policy = installation.repository.read();
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(policy);
    EXPECT_EQ(*policy, (DesktopUpdatePolicy{"2.3.0-build.12", true, true, true}));
}

TEST(DesktopUpdatePolicy, noOfferWithoutAnApplyingEnabledEntry) {
    // The blank text at the end means "no offer" only because a fetch counts as completed; before
    // one, the same text makes read() throw, as aBlankPolicyIsPendingUntilAFetchCompleted checks.
    const QString cases[] = {
        "[]",
        text(Json::array({entry([](Json& e) { e["channel"] = "internal"; })})),
        text(Json::array({entry([](Json& e) { e["channel"] = "beta"; })})),
        text(Json::array({entry([](Json& e) { e["updatesEnabled"] = false; })})),
        "  ",
    };
    for (const QString& policy : cases) {
        Installation installation;
        installation.config->setPolicy(policy);
        EXPECT_FALSE(installation.repository.read()) << policy.toStdString();
    }
}

TEST(DesktopUpdatePolicy, malformedPoliciesAreInvalidPolicyErrors) {
    struct Case {
        QString policy;
        std::string error;
    };
    // The second duplicate is disabled and still counts, so duplicates are judged before
    // updatesEnabled. A list with an empty string is refused although it also holds the matching
    // x64. The rollouts 101 and -1 lie just outside the range of 0 to 100, and the string "50" is
    // not converted.
    const Case cases[] = {
        {"{}", "desktop_update_policy must be a JSON array"},
        {text(Json::array({entry(), entry([](Json& e) { e["updatesEnabled"] = false; })})),
         "Duplicate desktop update policy"},
        {text(Json::array({entry([](Json& e) { e["architecture"] = Json::array(); })})),
         "architecture must be a non-empty list of strings"},
        {text(Json::array({entry([](Json& e) { e["architecture"] = Json::array({"x64", ""}); })})),
         "architecture must be a non-empty list of strings"},
        {text(Json::array({entry([](Json& e) { e["rollout"] = 101; })})), "Invalid rollout"},
        {text(Json::array({entry([](Json& e) { e["rollout"] = -1; })})), "Invalid rollout"},
        {text(Json::array({entry([](Json& e) { e["rollout"] = "50"; })})), "Invalid rollout"},
        {text(Json::array({entry([](Json& e) { e["targetVersion"] = "2.0"; })})), "Invalid targetVersion"},
        {text(Json::array({entry([](Json& e) { e["targetVersion"] = "v2.0.0"; })})), "Invalid targetVersion"},
        {text(Json::array({entry([](Json& e) { e["isForceUpdate"] = "true"; })})),
         "Invalid desktop update policy: isForceUpdate must be a boolean"},
    };
    for (const auto& c : cases) EXPECT_EQ(readError(c.policy), c.error) << c.policy.toStdString();
    // This text stems from the JSON parser, so the test asks only that there is one.
    EXPECT_FALSE(readError("[").empty());
    // A prerelease part may hold dots and hyphens; the empty result means that the policy was
    // read.
    EXPECT_EQ(readError(text(Json::array({entry([](Json& e) { e["targetVersion"] = "2.0.0-rc.1-x.y"; })}))), "");
}

// A blank text has two meanings: before a fetch the policy is still unknown, which is an
// exception, and after one it is known to offer nothing.
TEST(DesktopUpdatePolicy, aBlankPolicyIsPendingUntilAFetchCompleted) {
    Installation installation;
    installation.config->fetched = false;
    EXPECT_THROW((void)installation.repository.read(), DesktopUpdatePolicyPending);
    installation.config->fetched = true;
    EXPECT_FALSE(installation.repository.read());
    // A kept policy text is read even before this run's first fetch.
    installation.config->fetched = false;
    installation.config->setPolicy(text(Json::array({entry()})));
    EXPECT_TRUE(installation.repository.read());
}

class FailingTrackStore final : public DesktopUpdateTrackStore {
public:
    QCoro::Task<bool> read() override { co_return false; }
    QCoro::Task<> write(bool) override {
        throw std::runtime_error("disk full");
        // Never reached, but its presence makes write a coroutine, so the exception is kept in the
        // returned task and appears when the task is awaited, not at the call.
        co_return;
    }
};

class MemoryTrackStore final : public DesktopUpdateTrackStore {
public:
    bool value = false;
    QCoro::Task<bool> read() override { co_return value; }
    QCoro::Task<> write(bool v) override {
        value = v;
        co_return;
    }
};

TEST(DesktopUpdatePolicy, theInternalTrackIsStoredBeforeItIsUsed) {
    auto store = std::make_shared<MemoryTrackStore>();
    Installation installation(QStringLiteral("device-1"), false, store);
    // The entry is for the internal channel only, so the same text gives no offer on pilot and one
    // after the switch.
    installation.config->setPolicy(text(Json::array({entry([](Json& e) {
        e["channel"] = "internal";
        e["targetVersion"] = "3.0.0-internal.1";
    })})));
    EXPECT_FALSE(installation.repository.read());
    test::runSync(installation.repository.setInternalUpdates(true));
    EXPECT_TRUE(store->value);
    ASSERT_TRUE(installation.repository.read());
    EXPECT_EQ(installation.repository.read()->targetVersion, QStringLiteral("3.0.0-internal.1"));

    // A store that throws and no store at all must end alike: a trackStorage error and a
    // repository that stays on its old track.
    for (auto failing : {std::shared_ptr<DesktopUpdateTrackStore>(std::make_shared<FailingTrackStore>()),
                         std::shared_ptr<DesktopUpdateTrackStore>()}) {
        Installation broken(QStringLiteral("device-1"), false, failing);
        try {
            test::runSync(broken.repository.setInternalUpdates(true));
            FAIL() << "the switch should fail";
        } catch (const DesktopUpdateError& error) {
            EXPECT_EQ(error.kind(), DesktopUpdateFailure::trackStorage);
        }
        // The track in memory changes only after a successful write; otherwise this run would
        // follow a track that the next start does not know.
        EXPECT_FALSE(broken.repository.internalUpdates());
    }
}

}  // namespace
}  // namespace marvo
