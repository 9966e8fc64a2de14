// The first-load view's controller, labels and widget. The screens are written as PNG with
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_inbound_engine --gtest_filter='FirstLoadScreens.*'

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "core/debugging/diagnostic_export_cubit.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/services/localization/localization.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_transport_exception.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"
#include "inbound_engine/inbound_engine_harness.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/debugging/diagnostic_export_dialog.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/readable_text.h"
#include "support/run_sync.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Switches the texts to English for the length of a test. The destructor goes back to Russian even
// when an ASSERT leaves the test early, so later tests do not inherit the language.
struct English {
    English() {
        Localization::initialize(QStringLiteral("en"));
        Localization::setLocale(QStringLiteral("en"));
    }
    ~English() { Localization::setLocale(QStringLiteral("ru")); }
};

// Builds a load that stopped at 4 of 10 requests. The message is a key of its own beside the
// reason, because the two together decide which failure text is shown.
InboundSyncProgress failedWith(InboundSyncFailureReasonEntity reason, QString message = QStringLiteral("SYNC_OP_COMPANY")) {
    InboundSyncProgress p;
    p.totalRequests = 10;
    p.completedRequests = 4;
    p.currentRequest = QStringLiteral("SYNC_OP_COMPANY");
    p.errorMessage = std::move(message);
    p.failureReason = std::move(reason);
    return p;
}

}  // namespace

TEST(InboundSyncLabels, failureTextsByReason) {
    English en;
    using K = InboundSyncFailureKind;
    struct Case {
        const char* name;
        InboundSyncProgress progress;
        // No value means that the view shows no failure text at all, which is different from an
        // empty text.
        std::optional<QString> text;
    };
    InboundSyncProgress noReason;
    // The two offline rows have the same reason and differ only in the message. When the message
    // is already the no-connection key, a second line would repeat it, so the text is left out;
    // with an operation as the message, the text is needed. The stale and blocked rows carry a key
    // that has to be translated before it goes into the sentence.
    const Case cases[] = {
        {"no reason", noReason, "Internal synchronisation error"},
        {"offline pass", failedWith(kindReason(K::offline), "NO_INTERNET_CONNECTION"), std::nullopt},
        {"timeout while offline", failedWith(kindReason(K::offline)), "No internet connection"},
        {"rejected 403", failedWith(InboundSyncRejectedReason{403}), "The server refused the request (code 403)"},
        {"forbidden", failedWith(kindReason(K::forbidden)), "Not enough permissions"},
        {"server 502", failedWith(InboundSyncServerErrorReason{502}), "Server error (code 502)"},
        {"stale", failedWith(InboundSyncStaleReason{"SYNC_OP_SHOPS"}), "The data of “Shops” is out of date"},
        {"blocked", failedWith(InboundSyncBlockedReason{"SYNC_OP_COMPANY"}), "“Company” has to be loaded first"},
        {"still running", failedWith(kindReason(K::stillRunning)), "The previous download has not finished yet"},
    };
    for (const auto& c : cases) EXPECT_EQ(getInboundSyncFailureText(c.progress), c.text) << c.name;

    // The server is being waited for, but no request is named yet. Both texts must then stay empty
    // rather than show a sentence with a gap.
    InboundSyncProgress p;
    p.isAwaitingServer = true;
    EXPECT_EQ(getInboundSyncStageText(p), "");
    EXPECT_EQ(getInboundSyncAwaitingText(p), "");
    p.currentRequest = QStringLiteral("SYNC_OP_PRODUCTS_BOOTSTRAP");
    EXPECT_EQ(getInboundSyncStageText(p), "Loading: Products (first load)");
    EXPECT_EQ(getInboundSyncAwaitingText(p), "The server is preparing the data, please wait.");
}

TEST(InboundSyncBlocTest, startedTwiceSharesOnePassAndRetryClearsTheFailureAtOnce) {
    // With retries(0) the one queued failure ends the first pass, and the retry finds the queue
    // empty and succeeds.
    InboundEngineHarness h({Desc(R::company).retries(0)});
    h.repo->takes[R::company] = seconds(10);
    h.repo->failures[R::company].push_back(
        std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::rejected, 403)));
    auto bloc = std::make_shared<InboundSyncBloc>(h.engine);
    std::vector<InboundSyncState> states;
    auto subscription = bloc->stream().listen([&](const InboundSyncState& s) { states.push_back(s); });
    bloc->add(InboundSyncStarted{});
    bloc->add(InboundSyncStarted{});
    // One second more than the run takes, so the pass has ended and its report has been delivered.
    h.time.advance(seconds(11));
    ASSERT_EQ(h.reports.size(), 1u);  // one pass for both requests
    EXPECT_EQ(bloc->state().progress.failureReason, InboundSyncFailureReasonEntity(InboundSyncRejectedReason{403}));

    bloc->add(InboundSyncRetryRequested{});
    // Checked before the clock moves: the controller clears the failure itself and does not wait
    // for the first progress of the new pass.
    EXPECT_FALSE(bloc->state().progress.hasFailed());  // the failure goes from the view at once
    h.time.advance(seconds(11));
    EXPECT_EQ(h.reports.size(), 2u);
    EXPECT_TRUE(h.reports.back().initialSyncFinished);
    EXPECT_TRUE(bloc->state().progress.isCompleted);
    EXPECT_EQ(bloc->state().progress.progress(), 1.0);

    // A periodic pass publishes nothing, so the view keeps what the initial pass left.
    const std::size_t seen = states.size();
    h.time.advance(seconds(120));
    h.periodic();
    EXPECT_EQ(states.size(), seen);
    bloc->close();
}

// The controller drops a state equal to the current one. The comparison therefore has to include
// the request's url, or a change of the url alone would never reach the view.
TEST(InboundSyncBlocTest, progressValuesThatDifferOnlyInTheUrlAreBothEmitted) {
    InboundEngineHarness h({Desc(R::company)});
    auto bloc = std::make_shared<InboundSyncBloc>(h.engine);
    std::vector<InboundSyncState> states;
    auto subscription = bloc->stream().listen([&](const InboundSyncState& s) { states.push_back(s); });
    InboundSyncProgress a = failedWith(kindReason(InboundSyncFailureKind::timeout));
    InboundSyncProgress b = a;
    b.currentRequestUrl = QStringLiteral("/v1/company");
    bloc->add(InboundSyncProgressReceived{{}, a});
    bloc->add(InboundSyncProgressReceived{{}, a});
    bloc->add(InboundSyncProgressReceived{{}, b});
    // Three events give two states: the first a, then b. The repeated a is dropped.
    EXPECT_EQ(states.size(), 2u);
    bloc->close();
}

namespace first_load_test {
// The colour the bar's filled part is drawn in, read from its picture.
QColor barChunkColour(FirstLoadView& view) {
    // Taking a picture of the bar gives the colour as it is really painted, with the stylesheet
    // applied, and not a value stored in the widget.
    const QImage picture = view.bar()->grab().toImage();
    // Three pixels from the left edge, at half height, lies in the filled part once the bar has
    // some progress. The caller therefore has to make sure that the value is above zero first.
    return picture.pixelColor(3, picture.height() / 2);
}
}  // namespace first_load_test
using first_load_test::barChunkColour;

TEST(FirstLoadViewTest, showsTheStageThenTheFailureWithAttemptsAndRetries) {
    English en;
    // With the application's stylesheet, which colours the bar; put back afterwards.
    struct SheetBack {
        QString sheet;
        // Runs on an early return from an ASSERT as well, so the stylesheet does not leak into
        // other tests.
        ~SheetBack() { qApp->setStyleSheet(sheet); }
    } sheetBack{qApp->styleSheet()};
    AppStyle::install(*qApp);
    // Two resources make up this load, and retries(1) lets company fail twice before it gives up.
    InboundEngineHarness h({Desc(R::productsBootstrap, SyncWritePolicy::bootstrap), Desc(R::company).retries(1)});
    // The products request waits much longer than the first check at 5 s, so the view is seen
    // while the server is still preparing the data.
    h.repo->awaitServer[R::productsBootstrap] = seconds(30);
    h.repo->takes[R::company] = seconds(1);
    for (int i = 0; i < 2; ++i) {
        h.repo->failures[R::company].push_back(
            std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::server, 503)));
    }
    int startedWork = 0;
    // The test sends the controller no event; the view starts the load on its own. The callback
    // counts how often the cashier's start of work is reported.
    FirstLoadView view(std::make_shared<InboundSyncBloc>(h.engine), nullptr, [&] { ++startedWork; });
    view.resize(800, 500);
    view.show();
    h.time.advance(seconds(5));
    QApplication::processEvents();
    EXPECT_EQ(view.stageLabel()->text(), "Loading: Products (first load)");
    EXPECT_EQ(view.awaitingLabel()->text(), "The server is preparing the data, please wait.");
    EXPECT_FALSE(view.retryButton()->isVisible());

    // At 45 s the wait of 30 s and both attempts of company are over, so the view shows the end of
    // the failed pass.
    h.time.advance(seconds(40));
    QApplication::processEvents();
    EXPECT_EQ(view.messageLabel()->text(), "Company");
    EXPECT_EQ(view.failureLabel()->text(), "Server error (code 503)");
    EXPECT_EQ(view.attemptsLabel()->text(), "Attempts: 2");
    ASSERT_TRUE(view.retryButton()->isVisible());
    // The bar turns red with the failure and tells the share done beside it: what was loaded,
    // never a full bar with "100 %" for a load that failed at its last request.
    ASSERT_GT(view.bar()->value(), 0);
    // The bar counts in thousandths. One of two resources gives 1 / 2 = 500, and 500 / 10 is the
    // 50 % of the label.
    EXPECT_EQ(view.bar()->value(), 500) << "products loaded, the company not";
    EXPECT_EQ(view.percentLabel()->text(), "50 %");
    // Ties the label to the bar's own value, so the two cannot drift apart even if the numbers of
    // this case change.
    EXPECT_EQ(view.percentLabel()->text(), QString::number(view.bar()->value() / 10) + " %");
    EXPECT_EQ(barChunkColour(view), QColor::fromRgba(AppColors::error));

    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    QApplication::processEvents();
    // The clock has not moved since the press, so the old failure has to go at once and not with
    // the first answer of the new pass.
    EXPECT_FALSE(view.messageLabel()->isVisible());
    EXPECT_FALSE(view.bar()->property("failed").toBool()) << "the bar stays red after the retry";
    // Five seconds are enough because the retry runs company alone, which takes 1 s. The products
    // already succeeded, so their wait of 30 s does not come again.
    h.time.advance(seconds(5));
    QApplication::processEvents();
    EXPECT_TRUE(h.reports.back().initialSyncFinished);
    // The completed load tells that work can start, without a full bar drawn first; the
    // cashier's press ends the view.
    ASSERT_TRUE(view.showsDone());
    // 1000 would be the full bar.
    EXPECT_LT(view.bar()->value(), 1000);
    EXPECT_FALSE(view.retryButton()->isVisible());
    ASSERT_TRUE(view.startWorkButton()->isVisible());
    // The end of the load alone must not report the start of work; only the press below does.
    EXPECT_EQ(startedWork, 0);
    QTest::mouseClick(view.startWorkButton(), Qt::LeftButton);
    EXPECT_EQ(startedWork, 1);
}

namespace {

// The export choice open over `view`, once it is.
DiagnosticExportDialog* exportDialogOver(QWidget& view) {
    // Stays null when no dialog opens within the wait, so callers have to check the result before
    // they use it.
    DiagnosticExportDialog* dialog = nullptr;
    waitUntil([&] {
        // The search starts at the view, so the dialog has to be among its descendants. Visibility
        // is checked too, because a dialog closed earlier may still exist as a child.
        const auto open = view.findChildren<DiagnosticExportDialog*>();
        for (auto* d : open)
            if (d->isVisible()) dialog = d;
        return dialog != nullptr;
    });
    return dialog;
}

// Counts only visible dialogs, so one that was closed but not yet deleted does not add to the
// number.
int openExportDialogs(QWidget& view) {
    int n = 0;
    for (auto* d : view.findChildren<DiagnosticExportDialog*>()) n += d->isVisible() ? 1 : 0;
    return n;
}

}  // namespace

// On a failed load the logs can be exported: one export however often the button is pressed, a
// cancelled choice exports nothing and frees the button, a failed export is announced.
TEST(FirstLoadViewTest, failedLoadExportsTheLogsOnceAndAnnouncesAFailure) {
    English en;
    InboundEngineHarness h({Desc(R::company).retries(1)});
    // Two failures match retries(1): the first try and one retry both fail, and the load ends as
    // failed.
    for (int i = 0; i < 2; ++i) {
        h.repo->failures[R::company].push_back(
            std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::server, 503)));
    }
    // Without the environment file the archive has no password: the export fails.
    DiagnosticExportService service(DiagnosticExportService::Dependencies{});
    // The test keeps its own reference to the exporter, so it can read the export's state apart
    // from what the view shows.
    auto exporter = std::make_shared<DiagnosticExportCubit>(service);
    QWidget window;
    // The view belongs to the window as its Qt parent, which deletes it; the test must not do so.
    auto* view = new FirstLoadView(std::make_shared<InboundSyncBloc>(h.engine), exporter, {}, {}, &window);
    layout::Column{view}.attachTo(&window);
    window.resize(900, 600);
    window.show();
    h.time.advance(seconds(60));
    ASSERT_TRUE(waitUntil([&] { return view->logsButton()->isVisible(); }));
    EXPECT_EQ(view->logsButton()->params().text, "Download logs");

    // Two presses in a row. The first disables the button until the choice is closed, so the
    // second must open no other dialog.
    QTest::mouseClick(view->logsButton(), Qt::LeftButton);
    QTest::mouseClick(view->logsButton(), Qt::LeftButton);
    DiagnosticExportDialog* dialog = exportDialogOver(*view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(openExportDialogs(*view), 1) << "a second press while the first export runs does nothing";
    EXPECT_EQ(view->logsButton()->params().text, "Downloading…");
    EXPECT_TRUE(view->logsButton()->params().isDisabled);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Closing the dialog frees the button through the event loop, so the test waits for it instead
    // of checking right after the click.
    ASSERT_TRUE(waitUntil([&] { return !view->logsButton()->params().isDisabled; }));
    EXPECT_EQ(view->logsButton()->params().text, "Download logs");
    // The exporter is still idle, so cancelling ended the matter in the view and no export was
    // begun.
    EXPECT_EQ(exporter->state().status, DiagnosticExportStatus::idle) << "nothing exported";

    // Opens the choice again, which also shows that a cancelled export leaves the button usable.
    QTest::mouseClick(view->logsButton(), Qt::LeftButton);
    dialog = exportDialogOver(*view);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    // The failure is awaited in two steps: first the exporter reports it, then the view reacts and
    // frees the button. By then the message has to be on the window.
    ASSERT_TRUE(waitUntil([&] { return exporter->state().status == DiagnosticExportStatus::failure; }));
    ASSERT_TRUE(waitUntil([&] { return !view->logsButton()->params().isDisabled; }));
    QStringList shown;
    for (auto* bar : window.findChildren<AppFlashBar*>()) shown << bar->message();
    // The whole list is compared, so a second message for the same failure would be an error too.
    EXPECT_EQ(shown, QStringList{"Could not export the diagnostics. Please try again."}) << shown.join(" | ").toStdString();
}

// The first-load view inside `root`, if any (the view has no meta-object of its own).
FirstLoadView* firstLoadIn(QWidget* root) {
    // Goes through the descendants at any depth and returns the first match. Callers also use the
    // null result as the sign that the view has been removed.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<FirstLoadView*>(w)) return view;
    return nullptr;
}

// The gate in front of the dashboard holds the session's inbound engine and controller while the
// first load runs; at the session's end it lets go of both and leaves the dashboard in place.
TEST(FirstLoadGateTest, theSessionsEndTakesTheFirstLoadAwayAndKeepsNothingOfTheSession) {
    InboundEngineHarness h({Desc(R::company)});
    h.repo->takes[R::company] = seconds(30);
    auto bloc = std::make_shared<InboundSyncBloc>(h.engine);
    // A weak pointer watches the controller without keeping it alive.
    std::weak_ptr<InboundSyncBloc> watched = bloc;
    auto* dashboard = new QWidget;
    // The controller is moved in, so the test keeps no strong reference. Otherwise the check for
    // its release below could not succeed.
    FirstLoadGate gate(h.engine, std::move(bloc), dashboard);
    gate.resize(800, 500);
    gate.show();
    QApplication::processEvents();
    // Moves the clock by the gate's own delay, so the test still fits if that delay is changed.
    h.time.advance(milliseconds(FirstLoadGate::dialogDelayMs));
    ASSERT_TRUE(waitUntil([&] { return gate.showsFirstLoad(); }));
    auto* view = firstLoadIn(&gate);
    ASSERT_NE(view, nullptr);
    // Makes sure that a pass is requested. If the view has already asked for one, this request
    // joins it and does no harm.
    view->controller().add(InboundSyncStarted{});
    h.time.advance(seconds(1));  // the pass is running

    // Counted while the first load is open, when the gate still holds its share. The harness keeps
    // a reference of its own, so the later check asks for fewer holders and not for none.
    const long engineHolders = h.engine.use_count();
    // Called in the middle of the 30 s run, the hardest moment: the pass is still busy while its
    // view and controller are taken away.
    gate.endSession();
    EXPECT_FALSE(gate.showsFirstLoad());
    EXPECT_EQ(firstLoadIn(&gate), nullptr);
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_TRUE(watched.expired()) << "the first-load controller outlived the session";
    EXPECT_LT(h.engine.use_count(), engineHolders) << "the gate still holds the engine";
    // Gives the interrupted run time to reach its end, when its late progress finds neither view
    // nor controller.
    h.time.advance(seconds(60));
}

// The first load opens as a dialog half a second after the dashboard's place is shown, over a page
// that stays empty until the dialog closes: the dashboard reads its counts only after the load. A
// click beside the dialog or Escape does not close it; the cashier's start of work does. A load
// already done shows the dashboard at once.
TEST(FirstLoadGateTest, theDialogOpensHalfASecondInAndTheDashboardComesWhenItCloses) {
    struct SheetBack {
        QString sheet;
        ~SheetBack() { qApp->setStyleSheet(sheet); }
    } sheetBack{qApp->styleSheet()};
    AppStyle::install(*qApp);
    Localization::initialize(QStringLiteral("ru"));
    // The dialog is checked in both languages, as texts of different length need different room.
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        // Adds the language to the message of any failed check in this turn.
        SCOPED_TRACE(locale.toStdString());
        Localization::setLocale(locale);
        InboundEngineHarness h({Desc(R::company)});
        h.repo->takes[R::company] = seconds(3);
        auto* dashboard = new QWidget;
        QWidget window;
        auto* gate = new FirstLoadGate(h.engine, std::make_shared<InboundSyncBloc>(h.engine), dashboard);
        layout::Column{gate}.attachTo(&window);
        window.resize(smallWindow);
        window.show();
        QApplication::processEvents();
        // One millisecond before the delay ends nothing may be open. The single millisecond added
        // below then opens the dialog, which fixes the limit from both sides.
        h.time.advance(milliseconds(FirstLoadGate::dialogDelayMs - 1));
        QApplication::processEvents();
        EXPECT_FALSE(gate->showsFirstLoad()) << "opened before half a second";
        EXPECT_FALSE(dashboard->isVisible()) << "the dashboard read its counts before the first load";
        h.time.advance(milliseconds(1));
        ASSERT_TRUE(waitUntil([&] { return gate->showsFirstLoad(); }));
        // The search starts at the window and not at the gate, because the dialog is a window of
        // its own.
        auto* view = firstLoadIn(&window);
        ASSERT_NE(view, nullptr);
        auto* dialog = qobject_cast<QDialog*>(view->window());
        ASSERT_NE(dialog, nullptr) << "the first load is not a dialog";
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        // One second into a run of three, so the dialog is checked with a load in progress.
        h.time.advance(seconds(1));  // the pass is under way
        expectReadableAtBothSizes(window, QStringLiteral("first_load_dialog_") + locale);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // The click goes to the dialog's own corner, outside the first-load view, where a press
        // must not count as closing it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        QApplication::processEvents();
        EXPECT_TRUE(gate->showsFirstLoad()) << "Escape or a click beside it closed the dialog";
        EXPECT_FALSE(dashboard->isVisible());

        // Together with the second before, this is more than the 3 s that company takes.
        h.time.advance(seconds(5));  // the pass ends
        ASSERT_TRUE(waitUntil([&] { return view->showsDone(); }));
        // The press is what closes the dialog. The end of the load by itself leaves it open with
        // the done state.
        QTest::mouseClick(view->startWorkButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !gate->showsFirstLoad(); }));
        EXPECT_TRUE(dashboard->isVisible());
    }
    // Russian is what the other tests expect to find, so the language is put back once the loop is
    // over.
    Localization::setLocale(QStringLiteral("ru"));

    InboundEngineHarness again({Desc(R::company)});
    // Set before the gate is built, so the gate finds the first load done from the beginning.
    again.metadata->firstLoadDone = true;
    auto* shown = new QWidget;
    FirstLoadGate done(again.engine, std::make_shared<InboundSyncBloc>(again.engine), shown);
    done.show();
    ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); })) << "a load done before kept the dashboard away";
    // Goes well past the half second after which the dialog would open, to show that it does not
    // come late either.
    again.time.advance(seconds(1));
    QApplication::processEvents();
    EXPECT_FALSE(done.showsFirstLoad());
}

TEST(FirstLoadScreens, loadingFailureAndDoneReadableInBothLanguagesAtBothSizes) {
    // Drawn as the program draws them: with the application's stylesheet, put back afterwards.
    struct SheetBack {
        QString sheet;
        ~SheetBack() { qApp->setStyleSheet(sheet); }
    } sheetBack{qApp->styleSheet()};
    AppStyle::install(*qApp);
    Localization::initialize(QStringLiteral("ru"));
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(locale.toStdString());
        Localization::setLocale(locale);
        // The waiting bootstrap gives the progress picture and the failing company the failure
        // picture. users and shops have no scripted failure.
        InboundEngineHarness h({Desc(R::productsBootstrap, SyncWritePolicy::bootstrap), Desc(R::company).retries(1),
                                Desc(R::users), Desc(R::shops)});
        h.repo->awaitServer[R::productsBootstrap] = seconds(30);
        // Long enough that company cannot have failed yet when the progress picture is taken at 5
        // s.
        h.repo->takes[R::company] = seconds(60);
        for (int i = 0; i < 2; ++i) {
            h.repo->failures[R::company].push_back(
                std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::server, 503)));
        }
        DiagnosticExportService service(DiagnosticExportService::Dependencies{});
        QWidget window;
        setSurface(&window, Surface::card);  // the view stands in the first load's white dialog
        auto* view = new FirstLoadView(std::make_shared<InboundSyncBloc>(h.engine),
                                       std::make_shared<DiagnosticExportCubit>(service), {}, {}, &window);
        layout::Column{view}.attachTo(&window);
        // Checks and photographs the current state at both window sizes. A readability problem is
        // recorded without stopping, so the picture that shows it is still saved.
        const auto shoot = [&](const QString& name) {
            for (const QSize size : {smallWindow, largeWindow}) {
                const QStringList problems = expectReadableAt(window, size);
                EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " " << size.width() << ": "
                                                << problems.join(QStringLiteral("; ")).toStdString();
                // Builds names such as first_load_progress_ru_1366, so that state, language and
                // size do not overwrite each other.
                saveScreen(window, QStringLiteral("first_load_") + name + QLatin1Char('_') + locale +
                                       (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
            }
        };
        window.show();
        h.time.advance(seconds(5));
        QApplication::processEvents();
        shoot(QStringLiteral("progress"));
        // Covers two attempts of 60 s each and the pause between them, after which the load counts
        // as failed.
        h.time.advance(seconds(200));
        QApplication::processEvents();
        ASSERT_TRUE(view->logsButton()->isVisible());
        shoot(QStringLiteral("failure"));
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        // The queued failures are used up, so company now succeeds after its 60 s and the done
        // state can be drawn.
        h.time.advance(seconds(200));
        ASSERT_TRUE(waitUntil([&] { return view->showsDone(); }));
        shoot(QStringLiteral("done"));
    }
    Localization::setLocale(QStringLiteral("ru"));
}
