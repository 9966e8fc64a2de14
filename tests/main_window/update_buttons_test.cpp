/*
 * Checks the update button at two levels. AppUpdateButton is built directly from parameters, to
 * see what each phase shows and how progress and version are displayed. DesktopUpdateButton is
 * tied to the update cubit of a test rig, whose scripted answers and progress take it from the
 * offer through the download to a restart or a failure. Clicks on the control start the next step,
 * and the rig's counters show which step that was.
 */
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "features/main_window/presentation/update_buttons.h"
#include "support/run_sync.h"
#include "update/cubit_rig.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Takes the last snack bar in the order of the window's children, or null when there is none,
// which the tests use to show that no message appeared.
SnackBar* lastSnack(QWidget* window) {
    const auto bars = window->findChildren<SnackBar*>();
    return bars.isEmpty() ? nullptr : bars.back();
}

}  // namespace

TEST(AppUpdateControl, eachPhaseHasItsLabelIconAndClickability) {
    using P = AppUpdateButtonPhase;
    // One row is a phase with what the control has to show for it. `text` is the name toText gives
    // and also marks the row in failure messages, `label` is a translation key.
    struct Case {
        P phase;
        const char* text;
        const char* label;
        bool busy;
        const char* icon;
    };
    // The busy phases show a spinner in place of an icon. Available and failed share the download
    // icon, because a click starts a download in both.
    const Case cases[] = {
        {P::available, "AppUpdateButtonPhase.available", "SIDEBAR_UPDATE_DOWNLOAD", false, "download"},
        {P::checking, "AppUpdateButtonPhase.checking", "SIDEBAR_UPDATE_CHECKING", true, ""},
        {P::downloading, "AppUpdateButtonPhase.downloading", "SIDEBAR_UPDATE_DOWNLOADING", true, ""},
        {P::ready, "AppUpdateButtonPhase.ready", "SIDEBAR_UPDATE_RESTART", false, "restart"},
        {P::applying, "AppUpdateButtonPhase.applying", "SIDEBAR_UPDATE_APPLYING", true, ""},
        {P::failed, "AppUpdateButtonPhase.failed", "SIDEBAR_UPDATE_RETRY", false, "download"},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(400, 300);
        int taps = 0;
        // The parameters are phase, version, progress, expanded and the click callback. Progress
        // is left out here, as the next test covers it.
        auto* control = new AppUpdateButton({c.phase, QStringLiteral("2.5.0-build.12"), std::nullopt, true, [&] { ++taps; }}, &window);
        control->resize(256, 56);
        window.show();
        EXPECT_EQ(toText(c.phase), QString::fromLatin1(c.text));
        EXPECT_EQ(control->label(), l10n(c.label)) << c.text;
        EXPECT_NE(control->findChild<QLabel*>(QStringLiteral("updateLabel")), nullptr) << c.text << ": expanded, the label shows";
        EXPECT_EQ(control->busy(), c.busy) << c.text;
        EXPECT_EQ(control->iconName(), QString::fromLatin1(c.icon)) << c.text;
        EXPECT_EQ(control->findChild<QWidget*>(QStringLiteral("updateSpinner")) != nullptr, c.busy) << c.text;
        // The tooltip has the label on its first line and the short version on the second:
        // 2.5.0-build.12 becomes v2.5.0+12.
        EXPECT_EQ(control->toolTip(), l10n(c.label) + QStringLiteral("\nv2.5.0+12")) << c.text;
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_EQ(taps, c.busy ? 0 : 1) << c.text << ": a busy control ignores clicks";
    }
}

TEST(AppUpdateControl, theSpinnerShowsTheProgressHeldToTheWholeAndTheVersionItsShortForm) {
    // `progress` is what goes in and `drawn` is what the spinner has to report. An empty `drawn`
    // stands for two cases: a spinner without a known share, and no spinner at all.
    struct Case {
        AppUpdateButtonPhase phase;
        std::optional<double> progress;
        std::optional<double> drawn;
    };
    // Values outside 0 to 1 are held to the nearer end, so 1.4 draws as 1.0 and -0.2 as 0.0. In
    // the ready phase a progress of 0.5 is ignored.
    const Case cases[] = {
        {AppUpdateButtonPhase::downloading, 0.37, 0.37},
        {AppUpdateButtonPhase::downloading, 1.4, 1.0},
        {AppUpdateButtonPhase::downloading, -0.2, 0.0},
        {AppUpdateButtonPhase::checking, std::nullopt, std::nullopt},  // turns indefinitely
        {AppUpdateButtonPhase::ready, 0.5, std::nullopt},              // not busy: no spinner
    };
    for (const auto& c : cases) {
        AppUpdateButton control({c.phase, QStringLiteral("2.5.0"), c.progress, true, {}});
        EXPECT_EQ(control.spinnerValue(), c.drawn) << toText(c.phase).toStdString();
    }
    EXPECT_EQ(AppUpdateButton({AppUpdateButtonPhase::available, QStringLiteral("2.5.0-build.12")}).versionLine(), "v2.5.0+12");
    // Build 0 is not shortened: the version keeps its -build.0 ending and just gains the v in
    // front.
    EXPECT_EQ(AppUpdateButton({AppUpdateButtonPhase::available, QStringLiteral("2.5.0-build.0")}).versionLine(), "v2.5.0-build.0");
    // The fourth parameter is false here, which makes the control collapsed.
    AppUpdateButton collapsed({AppUpdateButtonPhase::available, QStringLiteral("2.5.0"), std::nullopt, false, {}});
    EXPECT_EQ(collapsed.findChild<QLabel*>(QStringLiteral("updateLabel")), nullptr) << "collapsed: the icon alone";
}

TEST(DesktopUpdateControl, thePhaseOfTheSelfUpdateMapsOntoTheControl) {
    using D = DesktopUpdatePhase;
    using P = AppUpdateButtonPhase;
    // Seven phases map onto six: idle and available both become available. The others keep their
    // names.
    const std::pair<D, P> cases[] = {{D::idle, P::available},      {D::checking, P::checking}, {D::available, P::available},
                                     {D::downloading, P::downloading}, {D::ready, P::ready},       {D::applying, P::applying},
                                     {D::failed, P::failed}};
    for (const auto& [from, to] : cases) EXPECT_EQ(appUpdatePhaseOf(from), to) << nameOf(from).toStdString();
}

TEST(DesktopUpdateControl, followsTheControllerFromOfferToRestart) {
    Rig rig;
    // The rig owns the cubit, so the shared_ptr given to the button has a deleter that does
    // nothing.
    std::shared_ptr<DesktopUpdateCubit> cubit(rig.cubit.get(), [](DesktopUpdateCubit*) {});
    QWidget window;
    window.resize(600, 400);
    auto* adapter = new DesktopUpdateButton(cubit, true, &window);
    adapter->resize(256, 56);
    window.show();
    EXPECT_EQ(adapter->control(), nullptr) << "nothing offered: nothing shown";
    EXPECT_FALSE(adapter->isVisible());

    // Scripts the answer to the next check. The button was made before it, so this also shows that
    // it reacts to a change and does not just read the state once.
    rig.updates->answers = {[] { return std::optional(update("2.3.0-build.12")); }};
    runSync(rig.cubit->check());
    // No wait is needed: the control has to be there by the time the check has run to its end.
    ASSERT_NE(adapter->control(), nullptr);
    EXPECT_TRUE(adapter->isVisible());
    EXPECT_EQ(adapter->control()->params().phase, AppUpdateButtonPhase::available);
    EXPECT_EQ(adapter->control()->versionLine(), QStringLiteral("v2.3.0+12"));

    // A click downloads; the spinner follows the percentage.
    std::vector<std::optional<double>> spun;
    // Listens before the click so that no downloading state is missed. `watch` has to stay in
    // scope, as it holds the subscription.
    auto watch = rig.cubit->stream().listen([&](const DesktopUpdateState& s) {
        if (s.phase == DesktopUpdatePhase::downloading && adapter->control()) spun.push_back(adapter->control()->spinnerValue());
    });
    QTest::mouseClick(adapter->control(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.cubit->state().phase == DesktopUpdatePhase::ready; }));
    EXPECT_EQ(rig.updates->downloads, 1);
    ASSERT_FALSE(spun.empty());
    // The spinner works in fractions, so half of the download is 0.5. The exact comparison holds
    // because a double stores 0.5 without rounding.
    EXPECT_TRUE(std::find(spun.begin(), spun.end(), std::optional<double>(0.5)) != spun.end());
    // The control is asked from the adapter again after each change of phase, not kept in a
    // variable, so the test does not rely on it staying the same object.
    ASSERT_NE(adapter->control(), nullptr);
    EXPECT_EQ(adapter->control()->params().phase, AppUpdateButtonPhase::ready);

    // Ready: a click restarts into the update.
    QTest::mouseClick(adapter->control(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return rig.updates->restarts == 1; }));
    // Still one download: the second click restarted the app and did not fetch the update again.
    EXPECT_EQ(rig.updates->downloads, 1);
    EXPECT_EQ(lastSnack(&window), nullptr);
}

TEST(DesktopUpdateControl, aFailureShowsTheSnackBarUnlessTheForcedUpdateCoversTheWindow) {
    for (const bool forced : {false, true}) {
        Rig rig;
        // The policy is set before the check, so the offer is already forced or optional when the
        // button is made.
        rig.config->setPolicy(policy("2.3.0", false, forced));
        rig.updates->answers = {[] { return std::optional(update("2.3.0")); }};
        runSync(rig.cubit->check());
        std::shared_ptr<DesktopUpdateCubit> cubit(rig.cubit.get(), [](DesktopUpdateCubit*) {});
        QWidget window;
        window.resize(600, 400);
        auto* adapter = new DesktopUpdateButton(cubit, true, &window);
        window.show();
        ASSERT_NE(adapter->control(), nullptr);
        // Set after the check and before the click, as it scripts the download that the click
        // starts. Ending at 62, short of 100, is what makes it fail.
        rig.updates->progress = {0, 62};  // the download stops there: it fails
        QTest::mouseClick(adapter->control(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return rig.cubit->state().phase == DesktopUpdatePhase::failed; })) << forced;
        ASSERT_NE(adapter->control(), nullptr);
        EXPECT_EQ(adapter->control()->label(), l10n("SIDEBAR_UPDATE_RETRY"));
        if (forced) {
            EXPECT_EQ(lastSnack(&window), nullptr) << "the forced update dialog tells it";
        } else {
            ASSERT_NE(lastSnack(&window), nullptr);
            EXPECT_EQ(lastSnack(&window)->text(), l10n("SIDEBAR_UPDATE_ERROR"));
        }
        // A click on the failed control downloads again.
        QTest::mouseClick(adapter->control(), Qt::LeftButton);
        // Counts the start of the retry, one after the failed download. How the second download
        // ends is not checked.
        EXPECT_TRUE(waitUntil([&] { return rig.updates->downloads == 2; })) << forced;
    }
}
