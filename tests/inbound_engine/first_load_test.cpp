// The first-load view's controller, labels and widget. The screens are written as PNG with
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_inbound_engine --gtest_filter='FirstLoadScreens.*'

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "core/shared_ui/styles/app_style.h"
#include "core/services/localization/localization.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_transport_exception.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"
#include "inbound_engine/inbound_engine_harness.h"
#include "shared/presentation/buttons/custom_button.h"

using namespace marvo;
using namespace marvo::test;

namespace {

struct English {
    English() {
        Localization::initialize(QStringLiteral("en"));
        Localization::setLocale(QStringLiteral("en"));
    }
    ~English() { Localization::setLocale(QStringLiteral("ru")); }
};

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
        std::optional<QString> text;
    };
    InboundSyncProgress noReason;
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

    InboundSyncProgress p;
    p.isAwaitingServer = true;
    EXPECT_EQ(getInboundSyncStageText(p), "");
    EXPECT_EQ(getInboundSyncAwaitingText(p), "");
    p.currentRequest = QStringLiteral("SYNC_OP_PRODUCTS_BOOTSTRAP");
    EXPECT_EQ(getInboundSyncStageText(p), "Loading: Products (first load)");
    EXPECT_EQ(getInboundSyncAwaitingText(p), "The server is preparing the data, please wait…");
}

TEST(InboundSyncBlocTest, startedTwiceSharesOnePassAndRetryClearsTheFailureAtOnce) {
    InboundEngineHarness h({Desc(R::company).retries(0)});
    h.repo->takes[R::company] = seconds(10);
    h.repo->failures[R::company].push_back(
        std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::rejected, 403)));
    auto bloc = std::make_shared<InboundSyncBloc>(h.engine);
    std::vector<InboundSyncState> states;
    auto subscription = bloc->stream().listen([&](const InboundSyncState& s) { states.push_back(s); });
    bloc->add(InboundSyncStarted{});
    bloc->add(InboundSyncStarted{});
    h.time.advance(seconds(11));
    ASSERT_EQ(h.reports.size(), 1u);  // one pass for both requests
    EXPECT_EQ(bloc->state().progress.failureReason, InboundSyncFailureReasonEntity(InboundSyncRejectedReason{403}));

    bloc->add(InboundSyncRetryRequested{});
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
    EXPECT_EQ(states.size(), 2u);
    bloc->close();
}

TEST(FirstLoadViewTest, showsTheStageThenTheFailureWithAttemptsAndRetries) {
    English en;
    InboundEngineHarness h({Desc(R::productsBootstrap, SyncWritePolicy::bootstrap), Desc(R::company).retries(1)});
    h.repo->awaitServer[R::productsBootstrap] = seconds(30);
    h.repo->takes[R::company] = seconds(1);
    for (int i = 0; i < 2; ++i) {
        h.repo->failures[R::company].push_back(
            std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::server, 503)));
    }
    FirstLoadView view(std::make_shared<InboundSyncBloc>(h.engine));
    view.resize(800, 500);
    view.show();
    h.time.advance(seconds(5));
    QApplication::processEvents();
    EXPECT_EQ(view.stageLabel()->text(), "Loading: Products (first load)");
    EXPECT_EQ(view.awaitingLabel()->text(), "The server is preparing the data, please wait…");
    EXPECT_FALSE(view.retryButton()->isVisible());

    h.time.advance(seconds(40));
    QApplication::processEvents();
    EXPECT_EQ(view.messageLabel()->text(), "Company");
    EXPECT_EQ(view.failureLabel()->text(), "Server error (code 503)");
    EXPECT_EQ(view.attemptsLabel()->text(), "Attempts: 2");
    ASSERT_TRUE(view.retryButton()->isVisible());

    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(view.messageLabel()->isVisible());
    h.time.advance(seconds(5));
    QApplication::processEvents();
    EXPECT_TRUE(h.reports.back().initialSyncFinished);
    EXPECT_EQ(view.bar()->value(), 1000);
}

TEST(FirstLoadScreens, rendersLoadingAndFailureInRussianAndEnglish) {
    if (qEnvironmentVariableIsEmpty("MARVO_SCREENS_DIR")) GTEST_SKIP() << "set MARVO_SCREENS_DIR to write the screens";
    const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
    // Drawn as the program draws them: with the application's stylesheet, put back afterwards.
    struct SheetBack {
        QString sheet;
        ~SheetBack() { qApp->setStyleSheet(sheet); }
    } sheetBack{qApp->styleSheet()};
    AppStyle::install(*qApp);
    Localization::initialize(QStringLiteral("ru"));
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        Localization::setLocale(locale);
        InboundEngineHarness h({Desc(R::productsBootstrap, SyncWritePolicy::bootstrap), Desc(R::company).retries(1),
                                Desc(R::users), Desc(R::shops)});
        h.repo->awaitServer[R::productsBootstrap] = seconds(30);
        h.repo->takes[R::company] = seconds(60);
        for (int i = 0; i < 2; ++i) {
            h.repo->failures[R::company].push_back(
                std::make_exception_ptr(InboundSyncTransportException(InboundSyncTransportFailure::server, 503)));
        }
        FirstLoadView view(std::make_shared<InboundSyncBloc>(h.engine));
        view.resize(900, 560);
        view.show();
        h.time.advance(seconds(5));
        QApplication::processEvents();
        ASSERT_TRUE(view.grab().save(dir + QStringLiteral("/first_load_progress_") + locale + QStringLiteral(".png")));
        h.time.advance(seconds(200));
        QApplication::processEvents();
        ASSERT_TRUE(view.grab().save(dir + QStringLiteral("/first_load_failure_") + locale + QStringLiteral(".png")));
    }
    Localization::setLocale(QStringLiteral("ru"));
}
