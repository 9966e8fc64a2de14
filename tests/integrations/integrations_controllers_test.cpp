/*
 * Drives the integration blocs through fakes whose calls stay pending until a test completes or
 * fails them, so the order in which answers arrive is fixed line by line. Events go in through
 * add; outcomes are read from the bloc's state, from the recorded states and effects, and from the
 * call logs of the fakes. Pending calls are numbered in the order they were made, so reads.at(1)
 * is the second read even when it is answered first. An index may be used after the event that
 * causes that call has been added, not before.
 */
#include <gtest/gtest.h>

#include "controller_fakes.h"
#include "core/services/localization/localization.h"
#include "features/integrations/presentation/application_details_bloc.h"
#include "features/integrations/presentation/applications_bloc.h"
#include "features/integrations/presentation/marvo_pay_onboarding_bloc.h"

namespace marvo::test {
namespace {

using Configs = std::vector<MarvoPayShopConfigEntity>;

// Keeps the states and effects a bloc emits from the moment the recorder is built. The callbacks
// capture this, so a recorder has to stay where it was constructed. The vectors are declared
// before the subscriptions: they exist before listening starts and are destroyed after the
// subscriptions.
template <typename B>
struct Recorded {
    std::vector<typename B::StateType> states;
    std::vector<typename B::EffectType> effects;
    Subscription s, e;
    explicit Recorded(B& bloc)
        : s(bloc.stream().listen([this](const auto& st) { states.push_back(st); })),
          e(bloc.listenEffects([this](const auto& ef) { effects.push_back(ef); })) {}
};

// The catalogue.

TEST(ApplicationsController, twoLoadsAnsweringInReverseOrderEndInTheSecondsOutcome) {
    // The older read is tried with a late success and with a late failure, since either could
    // overwrite the newer outcome by a different path.
    for (const bool olderFails : {false, true}) {
        auto repo = std::make_shared<FakeApplications>();
        ApplicationsBloc bloc(repo);
        bloc.add(ApplicationsLoadEvent{});
        bloc.add(ApplicationsLoadEvent{});
        ASSERT_EQ(repo->reads.calls, 2);
        // The second read answers first, with no application. That counts as a successful load
        // with nothing in it, not as a failure.
        repo->reads.at(1).complete(std::nullopt);
        EXPECT_EQ(bloc.state(), (ApplicationsState{ApplicationsStatus::loaded, {}}));
        if (olderFails)
            repo->reads.at(0).completeError(std::runtime_error("late failure"));
        else
            repo->reads.at(0).complete(anApplication(true));
        // When olderFails is false the late answer carries an application, so a bloc that accepted
        // it would no longer hold the empty loaded state.
        EXPECT_EQ(bloc.state(), (ApplicationsState{ApplicationsStatus::loaded, {}})) << olderFails;
    }
}

TEST(ApplicationsController, aFailureShowsFailedAndAClosedScreenHearsNothing) {
    auto repo = std::make_shared<FakeApplications>();
    ApplicationsBloc bloc(repo);
    bloc.add(ApplicationsLoadEvent{});
    repo->reads.at(0).completeError(ApplicationNotInCatalogue());
    EXPECT_EQ(bloc.state().status, ApplicationsStatus::failed);
    EXPECT_EQ(toString(bloc.state()), QStringLiteral("ApplicationsState.failed()"));

    // The second bloc shares the fake with the first, which has already used read 0, so its own
    // read is number 1.
    ApplicationsBloc closing(repo);
    Recorded<ApplicationsBloc> seen(closing);
    closing.add(ApplicationsLoadEvent{});
    closing.close();
    repo->reads.at(1).complete(anApplication(false));
    // The recorder was listening before the load was added, so an empty list also means that
    // starting the load emits no state of its own.
    EXPECT_TRUE(seen.states.empty());
}

// The details screen.

struct Details : ::testing::Test {
    // Declaration order matters here: the bloc is built from the three fakes, and the recorder
    // subscribes to the bloc. The fixture keeps its own shared pointers to the fakes, so a test
    // can still answer their calls after it has destroyed the bloc.
    std::shared_ptr<FakeOnboarding> onboarding = std::make_shared<FakeOnboarding>();
    std::shared_ptr<FakeApplications> applications = std::make_shared<FakeApplications>();
    std::shared_ptr<FakeShops> shops = std::make_shared<FakeShops>();
    std::unique_ptr<ApplicationDetailsBloc> bloc =
        std::make_unique<ApplicationDetailsBloc>(anApplication(true), onboarding, applications, shops);
    Recorded<ApplicationDetailsBloc> seen{*bloc};
    // Picks the error messages out of the recorded effects in the order they were emitted, repeats
    // included, so a test can count them or look at the latest.
    [[nodiscard]] std::vector<QString> errors() const {
        std::vector<QString> out;
        for (const auto& e : seen.effects)
            if (const auto* err = std::get_if<ShowApplicationError>(&e)) out.push_back(err->message);
        return out;
    }
};

// One running action locks out the others: the first edit starts a shop read, and the second edit,
// the confirmed deletion and the request for a deletion are dropped while it is pending.
TEST_F(Details, aDoubleEditStartsOneWizardLoadAndBlocksTheDeletion) {
    bloc->add(ApplicationDetailsOnboardingRequestedEvent{});
    bloc->add(ApplicationDetailsOnboardingRequestedEvent{});
    bloc->add(ApplicationDetailsDeleteConfirmedEvent{});
    bloc->add(ApplicationDetailsDeleteRequestedEvent{});
    EXPECT_EQ(shops->reads.calls, 1);
    EXPECT_TRUE(applications->deactivated.empty());
    EXPECT_TRUE(bloc->state().isRunning(ApplicationDetailsAction::onboarding));
    shops->reads.at(0).complete(std::vector<ShopEntity>{aShop("s1", "One")});
    // The single effect is the wizard being opened. Had the deletion request got through, its
    // confirmation would be a second effect.
    ASSERT_EQ(seen.effects.size(), 1u) << "no confirmation was asked for while the wizard loaded";
    const auto* open = std::get_if<OpenOnboardingSheet>(&seen.effects[0]);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->applicationId, marvoPayApplicationId);
    EXPECT_EQ(open->shops.size(), 1u);
    EXPECT_TRUE(bloc->state().running.isEmpty());
}

// Messages are sent as effects rather than kept in the state, so an equal message is delivered
// again. The second pass also depends on the first having released the running action, otherwise
// there would be no read number 1 to fail.
TEST_F(Details, theSameFailureTwiceIsShownTwice) {
    for (int i = 0; i < 2; ++i) {
        bloc->add(ApplicationDetailsConnectedShopsRequestedEvent{});
        onboarding->reads.at(i).completeError(std::runtime_error("down"));
    }
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[0], errors()[1]);
    EXPECT_TRUE(bloc->state().running.isEmpty());
}

TEST_F(Details, connectedShopsAreResolvedAgainstTheCompanysShops) {
    bloc->add(ApplicationDetailsConnectedShopsRequestedEvent{});
    // Two configurations come back, but the company's shop list below holds s1 alone. The one for
    // zz finds no shop and gives no row.
    onboarding->reads.at(0).complete(Configs{aConfig("s1", MarvoPayShopStatus::active, "m-1"), aConfig("zz", MarvoPayShopStatus::active, "m-z")});
    shops->reads.at(0).complete(std::vector<ShopEntity>{aShop("s1", "One")});
    ASSERT_EQ(seen.effects.size(), 1u);
    const auto* open = std::get_if<OpenConnectedShopsSheet>(&seen.effects[0]);
    ASSERT_TRUE(open);
    // The row takes its name from the shop and m-1 from the configuration; the two values between
    // them are empty because the configuration has none.
    EXPECT_EQ(open->rows, (std::vector<ConnectedShop>{{QStringLiteral("One"), {}, {}, QStringLiteral("m-1")}}));
}

// Read 0 belongs to the deletion and read 1 to the refresh begun after it. The newer one is
// answered first, and the older answer must then be discarded although it arrives last.
TEST_F(Details, aRefreshStartedDuringADeletionWinsOverTheDeletionsLateReRead) {
    bloc->add(ApplicationDetailsDeleteConfirmedEvent{});
    applications->deactivations.at(0).complete();
    ASSERT_EQ(applications->reads.calls, 1) << "the deletion's re-read";
    // A refresh is allowed while the deletion is still reading back, but a second refresh is
    // dropped while the first is pending, so the count goes from 1 to 2 and not to 3.
    bloc->add(ApplicationDetailsRefreshedEvent{});
    bloc->add(ApplicationDetailsRefreshedEvent{});
    ASSERT_EQ(applications->reads.calls, 2) << "a refresh does not run twice at once";
    applications->reads.at(1).complete(anApplication(false, "refreshed"));
    applications->reads.at(0).complete(anApplication(true, "stale"));
    EXPECT_EQ(bloc->state().application.name, QStringLiteral("refreshed"));
    EXPECT_TRUE(bloc->state().running.isEmpty());

    // This refresh can start because both earlier actions have ended; its read is number 2.
    bloc->add(ApplicationDetailsRefreshedEvent{});
    applications->reads.at(2).complete(std::nullopt);
    EXPECT_EQ(bloc->state().application.name, QStringLiteral("refreshed")) << "none leaves the application as it was";
    bloc->add(ApplicationDetailsRefreshedEvent{});
    applications->reads.at(3).completeError(ApplicationNotInCatalogue());
    EXPECT_TRUE(errors().empty()) << "a catalogue without the application during a refresh shows nothing";
}

// A deletion is two calls in sequence, the deactivation and then a read whose answer replaces the
// application in the state. The action counts as running until the second has ended.
TEST_F(Details, aDeletionReadsTheApplicationBackAndAFailedOneSaysWhy) {
    bloc->add(ApplicationDetailsDeleteConfirmedEvent{});
    // The lock works in this direction as well: with a deletion pending, the wizard's shop read is
    // not started.
    bloc->add(ApplicationDetailsOnboardingRequestedEvent{});
    EXPECT_EQ(shops->reads.calls, 0);
    applications->deactivations.at(0).complete();
    applications->reads.at(0).complete(anApplication(false));
    EXPECT_FALSE(bloc->state().application.isCompanyStatusActive);
    EXPECT_TRUE(bloc->state().running.isEmpty());

    // The two exception types have a text each. They are passed as exception_ptr so that the loop
    // can hold both and the bloc still sees the concrete type.
    for (const auto& [error, key] : {std::pair{std::make_exception_ptr(ApplicationNotInCatalogue()), "APPLICATIONS_MARVO_PAY_NOT_IN_CATALOGUE"},
                                     std::pair{std::make_exception_ptr(ApplicationShopsLeftOff()), "APPLICATIONS_MARVO_PAY_SHOPS_LEFT_OFF"}}) {
        bloc->add(ApplicationDetailsDeleteConfirmedEvent{});
        // Completed calls stay in the list, so the last entry is the deactivation this pass has
        // just started.
        applications->deactivations.pending.back().completeError(error);
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().back(), l10n(key));
    }
}

// The bloc is destroyed while its deactivation is pending. Completing the call afterwards resumes
// work that must no longer touch the bloc: no state is emitted and the read that normally follows
// a deletion is left out.
TEST_F(Details, closingDuringADeletionLetsItFinishAndEmitsNothing) {
    bloc->add(ApplicationDetailsDeleteConfirmedEvent{});
    // Taken after the deletion has started, because marking it as running may already have emitted
    // a state.
    const size_t before = seen.states.size();
    bloc.reset();
    applications->deactivations.at(0).complete();
    EXPECT_EQ(applications->deactivated.size(), 1u);
    EXPECT_EQ(applications->reads.calls, 0) << "nothing more after the removal itself";
    EXPECT_EQ(seen.states.size(), before);
}

// The setup wizard.

struct Wizard : ::testing::Test {
    // The wizard gets the shop list at construction and reads the stored configurations only after
    // its started event, which is why tests call start before they choose shops. Shop C is created
    // with a null name.
    std::shared_ptr<FakeOnboarding> onboarding = std::make_shared<FakeOnboarding>();
    std::shared_ptr<FakeApplications> applications = std::make_shared<FakeApplications>();
    std::vector<ShopEntity> shopList{aShop("A", "Alpha"), aShop("B", "Beta"), aShop("C", nullptr)};
    std::unique_ptr<MarvoPayOnboardingBloc> bloc =
        std::make_unique<MarvoPayOnboardingBloc>(marvoPayApplicationId, onboarding, applications, shopList);
    Recorded<MarvoPayOnboardingBloc> seen{*bloc};
    // The Click/Uzum id the tests type where a step or a submit has to go through.
    const QString uuid = QStringLiteral("6f1c2a44-93b1-4c55-8d1e-0a9b8c7d6e5f");

    // Starts the wizard and answers the read this causes at once. The list passed in stands for
    // what the service has stored; an empty one is a company that has set nothing up.
    void start(std::vector<MarvoPayShopConfigEntity> stored) {
        bloc->add(MarvoPayOnboardingStartedEvent{});
        onboarding->reads.pending.back().complete(std::move(stored));
    }
    [[nodiscard]] const MarvoPayOnboardingState& state() const { return bloc->state(); }
    void select(std::vector<QString> ids) { bloc->add(MarvoPayOnboardingShopsSelectedEvent{std::move(ids)}); }
    void type(const char* shop, MarvoPayIntegrationField f, const QString& v) {
        bloc->add(MarvoPayOnboardingIdChangedEvent{QString::fromLatin1(shop), f, v});
    }
};

// The rows come from the active configurations in the order the service sent them: B, then A. C is
// inactive and gets no row.
TEST_F(Wizard, startsFromTheServicesStateWithTheConnectedShopsChosen) {
    start({aConfig("B", MarvoPayShopStatus::active, "m-b", "", "", " ", ""),
           aConfig("C", MarvoPayShopStatus::inactive, "m-c", "", "", "ikpu-c", "pkg-c"),
           aConfig("A", MarvoPayShopStatus::active, "", "pay-a", "sec-a")});
    EXPECT_EQ(onboarding->invalidations, 1) << "never from a cached read";
    ASSERT_EQ(state().rows.size(), 2u);
    EXPECT_EQ(state().rows[0].shopName, QStringLiteral("Beta"));
    EXPECT_EQ(state().rows[1].paymeSecret, QStringLiteral("sec-a"));
    // B comes first but its code is a single blank, which does not count, so the search goes on to
    // C. An inactive configuration can therefore still supply the default.
    EXPECT_EQ(state().defaultIkpu, QStringLiteral("ikpu-c")) << "from the first configuration that has one";
    EXPECT_FALSE(state().loading);
    // The text form of the state may end up in logs, so the Payme secret must not appear in it.
    EXPECT_FALSE(toString(state()).contains(QStringLiteral("sec-a")));
}

// The shop ghost has a stored configuration but is not in the shop list. It still gets a row, and
// choosing it again must be accepted with its stored id intact.
TEST_F(Wizard, aConfiguredShopMissingFromTheListDoesNotBlockLaterChoices) {
    start({aConfig("ghost", MarvoPayShopStatus::active, "m-g")});
    ASSERT_EQ(state().rows.size(), 1u);
    select({QStringLiteral("ghost"), QStringLiteral("A")});
    EXPECT_FALSE(state().errorMessage);
    ASSERT_EQ(state().rows.size(), 2u);
    EXPECT_EQ(state().rows[0].clickUzumId, QStringLiteral("m-g"));
    // One unknown id refuses the whole choice, even though A is known. Unlike ghost, nowhere has
    // neither a shop nor a configuration.
    select({QStringLiteral("A"), QStringLiteral("nowhere")});
    EXPECT_EQ(state().errorMessage, QStringLiteral("APPLICATIONS_MARVO_PAY_SHOP_NOT_FOUND"));
    EXPECT_EQ(state().rows.size(), 2u) << "the previous choice stays";
}

TEST_F(Wizard, stepsFollowThePaymeIdsAndForwardMovesAreChecked) {
    start({});
    // Jumping to a later step is checked like pressing next, so without a chosen shop it sets an
    // error.
    bloc->add(MarvoPayOnboardingStepSelectedEvent{MarvoPayOnboardingStep::integrations});
    EXPECT_EQ(state().errorMessage, QStringLiteral("APPLICATIONS_MARVO_PAY_SELECT_SHOPS"));
    select({QStringLiteral("B"), QStringLiteral("A")});
    EXPECT_EQ(state().rows[0].shopId, QStringLiteral("B")) << "rows follow the order of choice";
    bloc->add(MarvoPayOnboardingNextEvent{});
    EXPECT_EQ(state().step, MarvoPayOnboardingStep::integrations);
    // With no Payme id entered there are two steps, shops and integrations. The first non-blank
    // Payme id adds fiscalization, so the last step moves while the user types.
    EXPECT_TRUE(state().isLastStep());
    type("A", MarvoPayIntegrationField::paymeId, QStringLiteral("  "));
    EXPECT_EQ(state().steps().size(), 2u) << "blanks are no Payme id";
    type("A", MarvoPayIntegrationField::paymeId, QStringLiteral("pay-a"));
    EXPECT_EQ(state().steps().size(), 3u);
    bloc->add(MarvoPayOnboardingNextEvent{});
    EXPECT_EQ(state().errorMessage, QStringLiteral("APPLICATIONS_MARVO_PAY_ID_INVALID"));
    // B has nothing entered and is marked in its three fields. A has a Payme id without its
    // secret, so only the secret is marked; its empty Click/Uzum id is no error once a Payme id is
    // there.
    EXPECT_EQ(state().rows[0].invalidFields.size(), 3u);
    EXPECT_EQ(state().rows[1].invalidFields, QSet<MarvoPayIntegrationField>{MarvoPayIntegrationField::paymeSecret});
    type("B", MarvoPayIntegrationField::clickUzumId, QStringLiteral("x"));
    EXPECT_TRUE(state().rows[0].invalidFields.isEmpty()) << "an edit clears every mark of its row";
    EXPECT_FALSE(state().rows[1].invalidFields.isEmpty()) << "and only of its row";
    bloc->add(MarvoPayOnboardingApplyToAllEvent{MarvoPayIntegrationField::clickUzumId, uuid});
    EXPECT_TRUE(state().rows[1].invalidFields.isEmpty()) << "apply-to-all clears every row's marks";
    type("A", MarvoPayIntegrationField::paymeSecret, QStringLiteral("sec-a"));
    // Gives B a Payme id as well, which makes a secret necessary for B; without the one typed
    // below, next would be refused again.
    bloc->add(MarvoPayOnboardingApplyToAllEvent{MarvoPayIntegrationField::paymeId, QStringLiteral("pay-all")});
    EXPECT_EQ(state().rows[0].paymeId, QStringLiteral("pay-all"));
    EXPECT_EQ(state().rows[0].paymeSecret, QString()) << "the secrets stay as they were";
    EXPECT_EQ(state().rows[1].paymeSecret, QStringLiteral("sec-a"));
    type("B", MarvoPayIntegrationField::paymeSecret, QStringLiteral("sec-b"));
    bloc->add(MarvoPayOnboardingNextEvent{});
    EXPECT_EQ(state().step, MarvoPayOnboardingStep::fiscalization);
    // Going back skips the checks made on the way forward.
    bloc->add(MarvoPayOnboardingStepSelectedEvent{MarvoPayOnboardingStep::shops});
    EXPECT_EQ(state().step, MarvoPayOnboardingStep::shops) << "backwards is free";
}

// A replaces C as the chosen shop. The write must cover both: A with its new values, and C
// switched off, as leaving it out would not tell the service that it was deselected.
TEST_F(Wizard, theSubmitSavesEveryShopInOneWriteThenActivates) {
    start({aConfig("C", MarvoPayShopStatus::active, "m-c", "", "", "ikpu-c", "pkg-c")});
    select({QStringLiteral("A")});
    type("A", MarvoPayIntegrationField::paymeId, QStringLiteral(" pay-a "));
    type("A", MarvoPayIntegrationField::paymeSecret, QStringLiteral("sec-a"));
    bloc->add(MarvoPayOnboardingFiscalChangedEvent{MarvoPayFiscalField::packageCode, QStringLiteral(" 777 ")});
    bloc->add(MarvoPayOnboardingSubmitEvent{});
    bloc->add(MarvoPayOnboardingSubmitEvent{});
    ASSERT_EQ(onboarding->saved.size(), 1u) << "a second submit while one runs is ignored";
    // The typed values are trimmed, so " pay-a " becomes "pay-a" and " 777 " becomes "777". A
    // takes the default ikpu-c, which came from C, while C keeps its ids and its own pkg-c and
    // changes in status alone.
    EXPECT_EQ(onboarding->saved[0],
              (std::vector<MarvoPayShopConfigEntity>{aConfig("A", MarvoPayShopStatus::active, "", "pay-a", "sec-a", "ikpu-c", "777"),
                                                     aConfig("C", MarvoPayShopStatus::inactive, "m-c", "", "", "ikpu-c", "pkg-c")}));
    EXPECT_TRUE(applications->activated.empty()) << "activation waits for the save";
    onboarding->saves.at(0).complete();
    ASSERT_EQ(applications->activated, std::vector<QString>{marvoPayApplicationId});
    applications->activations.at(0).complete();
    EXPECT_TRUE(state().submitted);
    EXPECT_FALSE(state().submitting);
    // The ignored second submit must not add an effect of its own.
    ASSERT_EQ(seen.effects.size(), 1u);
}

// Saving succeeds and activation is refused. The wizard does not remember the half that worked:
// the next submit runs the save again and then the activation, giving two calls of each.
TEST_F(Wizard, aFailedActivationIsRetriedWithTheSaveByTheNextSubmit) {
    start({});
    select({QStringLiteral("A")});
    type("A", MarvoPayIntegrationField::clickUzumId, uuid);
    bloc->add(MarvoPayOnboardingSubmitEvent{});
    onboarding->saves.at(0).complete();
    applications->activations.at(0).completeError(std::runtime_error("refused"));
    EXPECT_EQ(state().errorMessage, QStringLiteral("APPLICATIONS_MARVO_PAY_SUBMIT_FAILED"));
    EXPECT_FALSE(state().submitted);
    bloc->add(MarvoPayOnboardingSubmitEvent{});
    onboarding->saves.at(1).complete();
    applications->activations.at(1).complete();
    EXPECT_EQ(onboarding->saved.size(), 2u);
    EXPECT_EQ(applications->activated.size(), 2u);
    EXPECT_TRUE(state().submitted);
}

// Without a successful read the wizard does not know what is stored, and writing then could wipe
// ids or leave deselected shops on. The submit therefore repeats the read and goes no further if
// it fails.
TEST_F(Wizard, afterAFailedReadTheSubmitReadsFirstAndSendsNothingWhenThatFailsToo) {
    bloc->add(MarvoPayOnboardingStartedEvent{});
    onboarding->reads.at(0).completeError(std::runtime_error("down"));
    EXPECT_EQ(state().errorMessage, QStringLiteral("APPLICATIONS_MARVO_PAY_LOAD_FAILED"));
    select({QStringLiteral("A")});
    type("A", MarvoPayIntegrationField::clickUzumId, uuid);
    bloc->add(MarvoPayOnboardingSubmitEvent{});
    onboarding->reads.at(1).completeError(std::runtime_error("still down"));
    EXPECT_EQ(state().errorMessage, QStringLiteral("APPLICATIONS_MARVO_PAY_LOAD_FAILED"));
    EXPECT_TRUE(onboarding->saved.empty());

    bloc->add(MarvoPayOnboardingSubmitEvent{});
    // This read succeeds, and the submit continues by itself to the save. The typed uuid replaces
    // "old", whereas A's Payme pair and codes, which were not typed, are taken from the stored
    // configuration.
    onboarding->reads.at(2).complete(Configs{aConfig("A", MarvoPayShopStatus::active, "old", "pay-a", "sec-a", "ikpu-a", "pkg-a"),
                                      aConfig("B", MarvoPayShopStatus::active, "m-b")});
    ASSERT_EQ(onboarding->saved.size(), 1u);
    EXPECT_EQ(onboarding->saved[0],
              (std::vector<MarvoPayShopConfigEntity>{
                  aConfig("A", MarvoPayShopStatus::active, uuid.toLatin1().constData(), "pay-a", "sec-a", "ikpu-a", "pkg-a"),
                  aConfig("B", MarvoPayShopStatus::inactive, "m-b")}))
        << "stored ids not retyped are kept, stored codes too, and the shop left out goes off";
    onboarding->saves.at(0).complete();
    applications->activations.at(0).complete();
    EXPECT_TRUE(state().submitted);
}

// Unlike the deletion on the details screen, a submit runs to its end after the bloc is gone: the
// save is followed by the activation, since shops saved without it would leave the setup half
// done.
TEST_F(Wizard, closingTheWizardMidSubmitStillSavesAndActivatesWithNothingEmitted) {
    start({});
    select({QStringLiteral("A")});
    type("A", MarvoPayIntegrationField::clickUzumId, uuid);
    bloc->add(MarvoPayOnboardingSubmitEvent{});
    // The submit has already emitted by now, so the comparison covers what comes after closing.
    const size_t before = seen.states.size();
    bloc.reset();
    onboarding->saves.at(0).complete();
    ASSERT_EQ(applications->activated.size(), 1u);
    applications->activations.at(0).complete();
    EXPECT_EQ(seen.states.size(), before);
    EXPECT_TRUE(seen.effects.empty());
}

}  // namespace
}  // namespace marvo::test
