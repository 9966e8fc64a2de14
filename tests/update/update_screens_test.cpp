// The update screens over a controller of fakes. With MARVO_SCREENS_DIR set they are also
// written as PNG in Russian and English:
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_update --gtest_filter='UpdateScreens.*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>

#include "features/desktop_update/public/desktop_update_controller.h"
#include "app/startup.h"
#include "app/startup_error_app.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/desktop_update/public/presentation/desktop_update_screens.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/run_sync.h"
#include "support/window_sizes.h"
#include "update/cubit_rig.h"

namespace marvo {
namespace {

using test::policy;
using test::Rig;
using test::runSync;
using test::update;

// Each pass lets the event loop run work that a handler queued in the pass before. It waits for no
// condition, so steps that end at an unknown time use test::waitUntil instead.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

CustomButton* buttonOf(QWidget* view) { return view->findChild<CustomButton*>(QStringLiteral("updateButton")); }
// Tests isHidden() rather than isVisible(), because a child of a window that has not been shown is
// not visible even when the view wants it seen, and some tests here never show their dialog or
// panel. A missing widget counts as not shown.
bool shown(QWidget* view, const char* name) {
    auto* w = view->findChild<QWidget*>(QString::fromLatin1(name));
    return w && !w->isHidden();
}

// A window whose root view is under the updater, as start-up builds it.
struct Window {
    explicit Window(Rig& rig) {
        // The deleter does nothing because the rig keeps ownership of the cubit. The rig must
        // therefore outlive the window, which holds where it is declared first, since locals are
        // destroyed in reverse order.
        std::shared_ptr<DesktopUpdateCubit> cubit(rig.cubit.get(), [](DesktopUpdateCubit*) {});
        window.setCentralWidget(withDesktopUpdater(cubit, new QLabel(QStringLiteral("root view"))));
        window.resize(900, 600);
        window.show();
        settle();
    }
    [[nodiscard]] DesktopForceUpdateDialog* dialog() const { return window.findChild<DesktopForceUpdateDialog*>(); }
    // Counts every match, as findChild() would hide a second dialog. Hidden dialogs count too, so
    // zero means that the dialog has left the window's children, not just closed.
    [[nodiscard]] int dialogs() const { return static_cast<int>(window.findChildren<DesktopForceUpdateDialog*>().size()); }
    QMainWindow window;
};

TEST(UpdateScreens, theForcedUpdateDialogFollowsTheFirstChecksForcedRelease) {
    Localization::initialize(QStringLiteral("en"));
    Rig rig;
    rig.cubit->start();
    Window window(rig);
    EXPECT_EQ(window.dialogs(), 0);
    // The third argument is what forces the release: the end of this test passes false for the
    // same version and expects the dialog to go.
    rig.config->setPolicy(policy("2.0.0", false, true));
    rig.updates->answers = {[] { return std::optional(update("2.0.0")); }};
    runSync(rig.cubit->check());
    settle();
    ASSERT_EQ(window.dialogs(), 1);
    DesktopForceUpdateDialog* dialog = window.dialog();
    EXPECT_TRUE(dialog->isModal());
    // A plain QDialog rejects itself on Escape and hides, so the dialog has to block this key on
    // its own.
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(dialog->isVisible()) << "escape must not leave the forced update";
    EXPECT_EQ(buttonOf(dialog)->params().text, l10n("UPDATE_NOW"));

    // A failed download shows the error and a retry that downloads again.
    rig.updates->progress = {0, 40};
    // The press only starts the download, so the test waits for the phase. Progress that ends at
    // 40, short of 100, makes the fake download fail.
    buttonOf(dialog)->params().onPressed();
    ASSERT_TRUE(test::waitUntil([&] { return rig.cubit->state().phase == DesktopUpdatePhase::failed; }));
    settle();
    // The failure must update the dialog already open, not push another one over it.
    EXPECT_EQ(window.dialogs(), 1);
    EXPECT_TRUE(shown(dialog, "updateError"));
    EXPECT_EQ(buttonOf(dialog)->params().text, l10n("SIDEBAR_UPDATE_RETRY"));
    rig.updates->progress = {0, 100};
    // Taken before the press, so the later comparison proves that the retry ran exactly one more
    // download and did not just change the phase.
    const int downloads = rig.updates->downloads;
    buttonOf(dialog)->params().onPressed();
    ASSERT_TRUE(test::waitUntil([&] { return rig.cubit->state().phase == DesktopUpdatePhase::ready; }));
    settle();
    EXPECT_EQ(rig.updates->downloads, downloads + 1);
    EXPECT_EQ(buttonOf(dialog)->params().text, l10n("SIDEBAR_UPDATE_RESTART"));

    // The policy stops forcing that version: the dialog goes.
    rig.config->setPolicy(policy("2.0.0", false, false));
    // The notice comes after the new policy is in place, so whoever reacts to it reads the policy
    // that no longer forces.
    rig.config->notices.add(true);
    settle();
    settle();
    EXPECT_EQ(window.dialogs(), 0);
}

TEST(UpdateScreens, twoChangesInOneTurnPushOneDialog) {
    Rig rig;
    Window window(rig);
    rig.config->setPolicy(policy("2.0.0", false, true));
    rig.updates->answers = {[] { return std::optional(update("2.0.0")); }};
    runSync(rig.cubit->check());
    // There is no settle() between the two checks, so both find the forced release before the
    // window has had its turn to push a dialog.
    runSync(rig.cubit->check());  // more states before the next turn
    settle();
    EXPECT_EQ(window.dialogs(), 1);
}

TEST(UpdateScreens, whileDownloadingTheButtonsAreDisabled) {
    Rig rig;
    rig.config->setPolicy(policy("2.0.0", false, true));
    rig.updates->answers = {[] { return std::optional(update("2.0.0")); }};
    runSync(rig.cubit->check());
    DesktopForceUpdateDialog dialog(*rig.cubit);
    DesktopUpdateRecoveryPanel panel(*rig.cubit);
    DesktopUpdateState downloading = rig.cubit->state();
    bool sawDownloading = false;
    // The 50 % state is gone once download() returns, so the views are checked from inside the
    // stream. The listener is added after both views are built, since the checks count on them
    // having taken in the state already.
    auto watch = rig.cubit->stream().listen([&](const DesktopUpdateState& s) {
        if (s.phase != DesktopUpdatePhase::downloading || s.progress != 50) return;
        sawDownloading = true;
        EXPECT_TRUE(buttonOf(&dialog)->params().isDisabled);
        EXPECT_TRUE(buttonOf(&dialog)->params().isLoading);
        EXPECT_TRUE(buttonOf(&panel)->params().isDisabled);
        EXPECT_TRUE(shown(&panel, "updateBusy"));
        EXPECT_TRUE(shown(&dialog, "updateProgress"));
        EXPECT_EQ(dialog.findChild<QProgressBar*>()->value(), 50);
    });
    runSync(rig.cubit->download());
    // The expectations above sit in a callback; without this line the test would pass even if no
    // 50 % state came.
    EXPECT_TRUE(sawDownloading);
}

TEST(UpdateScreens, theRecoveryPanelChecksAndDownloadsThenRestarts) {
    Localization::initialize(QStringLiteral("en"));
    Rig rig;
    rig.updates->answers = {[] { return std::optional(update("2.3.0-build.12")); }};
    rig.config->setPolicy(policy("2.3.0-build.12"));
    DesktopUpdateRecoveryPanel panel(*rig.cubit);
    EXPECT_FALSE(shown(&panel, "updateVersion"));
    EXPECT_EQ(buttonOf(&panel)->params().text, l10n("UPDATE_RECOVERY_CHECK_DOWNLOAD"));
    // One press does both steps: no check has run yet, and the phase must reach ready without a
    // second press.
    buttonOf(&panel)->params().onPressed();
    ASSERT_TRUE(test::waitUntil([&] { return rig.cubit->state().phase == DesktopUpdatePhase::ready; }));
    // The build suffix is shortened for display: 2.3.0-build.12 becomes v2.3.0+12.
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("updateVersion"))->text(), QStringLiteral("v2.3.0+12"));
    EXPECT_EQ(buttonOf(&panel)->params().text, l10n("SIDEBAR_UPDATE_RESTART"));
    buttonOf(&panel)->params().onPressed();
    ASSERT_TRUE(test::waitUntil([&] { return rig.shutdown->terminated == 1; }));
}

TEST(UpdateScreens, theTrackSwitchNeedsAControllerAndTheDebugPermission) {
    Localization::initialize(QStringLiteral("en"));
    Rig rig;
    // Each of these two switches lacks one condition: this one has the permission but no
    // controller, the next a controller but no permission. toggle() must be null as well, so there
    // is no hidden control left to operate.
    DesktopUpdateTrackSwitch none(nullptr, true);
    EXPECT_TRUE(none.isHidden());
    EXPECT_FALSE(none.toggle());
    DesktopUpdateTrackSwitch cashier(rig.cubit.get(), false);
    EXPECT_TRUE(cashier.isHidden()) << "a cashier without the debug permission must not reach the track switch";
    EXPECT_FALSE(cashier.toggle());

    QMainWindow window;
    auto* view = new DesktopUpdateTrackSwitch(rig.cubit.get(), true);
    window.setCentralWidget(view);
    window.show();
    EXPECT_FALSE(view->toggle()->isChecked());
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("trackSubtitle"))->text(), l10n("UPDATE_INTERNAL_TRACK_DISABLED"));

    // A failed switch leaves the old value and says so.
    rig.store->fails = true;
    view->toggle()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !window.findChildren<AppFlashBar*>().isEmpty(); }));
    EXPECT_EQ(window.findChildren<AppFlashBar*>().front()->message(), l10n("UPDATE_INTERNAL_TRACK_ERROR"));
    EXPECT_FALSE(view->toggle()->isChecked()) << toText(rig.cubit->state()).toStdString();

    rig.store->fails = false;
    rig.config->setPolicy(policy("3.0.0", false, false, "internal"));
    rig.updates->gate = Completer<>();  // the check after the switch waits: the switch is disabled
    view->toggle()->click();
    // The new track shows in the state while the check is still held at the gate, so the disabled
    // switch can be seen before complete() lets the check end.
    ASSERT_TRUE(test::waitUntil([&] { return rig.cubit->state().internalUpdates; }));
    EXPECT_FALSE(view->toggle()->isEnabled());
    rig.updates->gate->complete();
    ASSERT_TRUE(test::waitUntil([&] { return view->toggle()->isEnabled(); }));
    EXPECT_TRUE(view->toggle()->isChecked());
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("trackSubtitle"))->text(), l10n("UPDATE_INTERNAL_TRACK_ENABLED"));
}

TEST(UpdateScreens, theStartupErrorViewOffersTheUpdateOnlyWithAController) {
    Rig rig;
    // The controller is shared by the whole process, so the pass without it goes first; in the
    // other order it would still be set.
    for (const bool withController : {false, true}) {
        if (withController) desktopUpdateController().reset(rig.cubit.get(), [](DesktopUpdateCubit*) {});
        QMainWindow window;
        startup::showStartupError(&window, std::make_exception_ptr(std::runtime_error("broken")), QStringLiteral("test"));
        EXPECT_EQ(window.findChild<DesktopUpdateRecoveryPanel*>() != nullptr, withController);
        EXPECT_EQ(DesktopUpdaterHost::of(window.findChild<StartupErrorApp*>()) != nullptr, withController);
        EXPECT_TRUE(window.findChild<StartupErrorApp*>());
    }
    // Drops the pointer before the rig destroys the cubit, so later tests do not find a dangling
    // controller.
    desktopUpdateController().reset();
}

// The forced-update dialog (a dialog of its own size, whatever the window's) and the recovery panel
// under the start-up error at both till window sizes, ru and en, every text readable whole;
// written to PNG when MARVO_SCREENS_DIR is set.
TEST(UpdateScreens, renderTheForcedUpdateDialogAndTheRecoveryPanel) {
    // The style sheet belongs to the application and would carry over into other tests, so the old
    // one is kept and put back at the end.
    const QString plainSheet = qApp->styleSheet();
    qApp->setStyleSheet(AppStyle::styleSheet());
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        Rig rig;
        rig.config->setPolicy(policy("2.3.0-build.12", false, true));
        rig.updates->answers = {[] { return std::optional(update("2.3.0-build.12")); }};
        runSync(rig.cubit->check());
        rig.updates->progress = {0, 62};  // the download stops there and fails
        // Downloading: the dialog with its progress.
        bool seen = false;
        auto keep = rig.cubit->stream().listen([&](const DesktopUpdateState& s) {
            if (s.phase == DesktopUpdatePhase::downloading && s.progress == 62) {
                // Built in the middle of the download, so the dialog has to draw the current state
                // at construction instead of waiting for the next change.
                DesktopForceUpdateDialog dialog(*rig.cubit);
                dialog.adjustSize();
                test::expectReadableAt(dialog, dialog.size());
                test::saveScreen(dialog, QStringLiteral("desktop_force_update_") + QLatin1String(locale));
                seen = true;
            }
        });
        runSync(rig.cubit->download());
        keep.cancel();
        EXPECT_TRUE(seen) << "the download reported 62 %";
        // The failed download under the start-up error.
        StartupErrorApp error(QStringLiteral("Opening marvo.sqlite failed: file is not a database"), QLocale(QString::fromLatin1(locale)));
        // Set again after the error view is built, so the panel created next takes its texts in
        // this locale.
        Localization::initialize(QString::fromLatin1(locale));
        // The cubit is still in the state the download left, stopped at 62, so the panel is drawn
        // with the failure.
        error.addBelowMessage(new DesktopUpdateRecoveryPanel(*rig.cubit));
        test::expectReadableAtBothSizes(error, QStringLiteral("desktop_update_recovery_") + QLatin1String(locale));
    }
    qApp->setStyleSheet(plainSheet);
}

}  // namespace
}  // namespace marvo
