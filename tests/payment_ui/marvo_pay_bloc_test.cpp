/*
 * Drives one QR payment sheet from opening to its end: events go into the bloc, its requests reach
 * a fake back office over loopback, and the tests read the resulting state, the fake's counters
 * and the pending row kept for the order. The poll timer runs on virtual time while answers arrive
 * in real time, so a test first moves the clock and then lets the event loop run. Faults such as a
 * hanging or failing address are set before the event that sends the request. Most waits look at
 * the bloc's current state.
 */
#include <gtest/gtest.h>

#include "features/payment/qr/marvo_pay_bloc.h"
#include "payment_ui_support.h"
#include "support/held_connection.h"
#include "support/virtual_time.h"

#include <QElapsedTimer>

namespace marvo::test {
namespace {

// The QR sheet's controller against the fake back office, its 2 s poll in virtual time.
struct QrSheetController : ::testing::Test, QrFixture {
    // Declared before the bloc that is given it, so it is destroyed after it.
    VirtualTime time;
    std::unique_ptr<MarvoPayBloc> bloc;
    std::vector<MarvoPayState> states;
    Subscription listening;
    int errors = 0;

    // Requests the fake left hanging end as cancelled, so no handler waits past the test.
    ~QrSheetController() override {
        // The bloc goes first so that it no longer reacts, then the client cancels what still
        // hangs. The event loop runs last, while the fixture's members still exist for the
        // coroutines that wake up.
        bloc.reset();
        client->close(true);
        settle(50);
    }

    // The error hook and the listener are in place before the initial event is added, so nothing
    // the sheet does while starting is missed.
    void open(MarvoPayFiscalizationMode mode = MarvoPayFiscalizationMode::viaOfd) {
        bloc = std::make_unique<MarvoPayBloc>(QStringLiteral("o1"), QStringLiteral("s1"), 150000, mode, *repository,
                                              onboarding, time);
        bloc->onError = [this](std::exception_ptr) { ++errors; };
        listening = bloc->stream().listen([this](const MarvoPayState& s) { states.push_back(s); });
        bloc->add(MarvoPayInitialEvent{});
    }
    // Tests the state the bloc has at the moment of each check, so the predicate must describe a
    // state that lasts, not one that is passed through.
    bool reaches(const std::function<bool(const MarvoPayState&)>& pred) {
        return waitUntil([&] { return pred(bloc->state()); });
    }
    // A sheet that is still sending a scanned code does not count, so a true result means the next
    // scan can be accepted.
    bool showing() {
        return reaches([](const MarvoPayState& s) {
            const auto* v = std::get_if<MarvoPayShowing>(&s);
            return v && !v->submitting;
        });
    }
    // Compares the kind of state only, never its fields. When the bloc is already in that kind of
    // state it succeeds at once, so a change within one kind needs reaches() with a predicate.
    template <typename S>
    bool reachesKind() {
        return reaches([](const MarvoPayState& s) { return std::holds_alternative<S>(s); });
    }
    // Lets loopback answers arrive and their handlers run, in real time.
    static void settle(int ms = 150) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // One poll: advance to the tick and let its answer be handled.
    void poll() {
        // Advancing the clock only makes the timer fire. The status answer still has to travel
        // over loopback, hence the real wait after it.
        time.advance(MarvoPayBloc::pollInterval);
        settle();
    }
};

TEST_F(QrSheetController, showsTheInvoiceAndEndsWhenThePollSeesItPaid) {
    open();
    ASSERT_TRUE(showing());
    EXPECT_EQ(std::get<MarvoPayShowing>(bloc->state()).checkoutUrl, QStringLiteral("https://pay.example/inv-1"));
    EXPECT_EQ(pendingInvoice(QStringLiteral("o1")), QStringLiteral("inv-1")) << "the attempt is recorded with its invoice";
    EXPECT_EQ(server.hits(QStringLiteral("/v1/marvo-pay/invoice/inv-1/start-sync")), 1);
    EXPECT_EQ(marvoPay.invoice(QStringLiteral("inv-1")).withOfd, true);
    // The fake keeps the amount in coins: 150000 from open() times 100 is 15000000.
    EXPECT_EQ(marvoPay.invoice(QStringLiteral("inv-1")).amountCoins, 15000000);

    poll();
    EXPECT_TRUE(std::holds_alternative<MarvoPayShowing>(bloc->state())) << "billing: ask again";
    marvoPay.setStatus(QStringLiteral("inv-1"), QStringLiteral("success"));
    poll();
    ASSERT_TRUE(reachesKind<MarvoPaySuccess>());
    EXPECT_EQ(std::get<MarvoPaySuccess>(bloc->state()).invoiceId, QStringLiteral("inv-1"));
    const int reads = marvoPay.statusReads(QStringLiteral("inv-1"));
    time.advance(std::chrono::seconds(10));
    EXPECT_EQ(marvoPay.statusReads(QStringLiteral("inv-1")), reads) << "polling stops once paid";
    // Closing after success keeps the pending row, whereas closing before an invoice exists
    // removes it, as closingBeforeAnyInvoiceForgetsTheAttempt shows.
    bloc->close();
    settle();
    EXPECT_TRUE(hasPending(QStringLiteral("o1"))) << "a paid attempt is cleared by the payment screen, not the sheet";
}

TEST_F(QrSheetController, aRevertedInvoiceFailsAndARetryMakesANewOne) {
    open();
    ASSERT_TRUE(showing());
    marvoPay.setStatus(QStringLiteral("inv-1"), QStringLiteral("revert"));
    poll();
    ASSERT_TRUE(reachesKind<MarvoPayFailed>());
    // The whole state is compared: a revert brings no message text, and the sheet may be retried.
    EXPECT_EQ(bloc->state(), MarvoPayState(MarvoPayFailed{std::nullopt, true}));
    bloc->add(MarvoPayRetryEvent{});
    ASSERT_TRUE(showing());
    // A reverted invoice cannot be paid any more, so the retry creates inv-2, and the order's
    // pending row then points to it instead of inv-1.
    EXPECT_EQ(marvoPay.created(), 2);
    EXPECT_EQ(std::get<MarvoPayShowing>(bloc->state()).checkoutUrl, QStringLiteral("https://pay.example/inv-2"));
    EXPECT_EQ(pendingInvoice(QStringLiteral("o1")), QStringLiteral("inv-2"));
}

TEST_F(QrSheetController, aRetryAfterAFailedSyncReusesTheCreatedInvoice) {
    // Creation succeeds and only the following start-sync call fails, so the sheet fails while
    // inv-1 already exists. The failure must be set before open(), which starts both calls.
    server.failNext(QStringLiteral("/v1/marvo-pay/invoice/inv-1/start-sync"), 500);
    open();
    ASSERT_TRUE(reachesKind<MarvoPayFailed>());
    EXPECT_EQ(bloc->state(), MarvoPayState(MarvoPayFailed{std::nullopt, true}));
    bloc->add(MarvoPayRetryEvent{});
    ASSERT_TRUE(showing());
    EXPECT_EQ(marvoPay.created(), 1) << "no second invoice for the same attempt";
    // Virtual time has not moved, so no poll has run: the one status read comes from the retry,
    // which looks at the existing invoice before showing it again.
    EXPECT_EQ(marvoPay.statusReads(QStringLiteral("inv-1")), 1);
}

TEST_F(QrSheetController, creationFailuresAndTheShopUnknownToTheProvider) {
    // An error body without invoice data fails the creation, and the server's own message becomes
    // the message of the failed state.
    marvoPay.createInvoice = [](const SeenRequest&) {
        return FakeReply::json({{"error", {{"message", "amount too small"}}}});
    };
    open();
    ASSERT_TRUE(reachesKind<MarvoPayFailed>());
    EXPECT_EQ(bloc->state(), MarvoPayState(MarvoPayFailed{QStringLiteral("amount too small"), true}));
    marvoPay.createInvoice = [](const SeenRequest&) {
        return FakeReply::json(
            {{"data", {{"error_code", 8007}, {"data", {{"status_code", 404}, {"error", {{"code", "ERROR_NOT_FOUND"}}}}}}}}, 400);
    };
    bloc->add(MarvoPayRetryEvent{});
    // The bloc is already in MarvoPayFailed from the first attempt, so waiting for the kind alone
    // would pass too early. The cleared retryable flag marks the second failure.
    ASSERT_TRUE(reaches([](const MarvoPayState& s) {
        const auto* f = std::get_if<MarvoPayFailed>(&s);
        return f && !f->retryable;
    }));
    EXPECT_EQ(std::get<MarvoPayFailed>(bloc->state()).message, QStringLiteral("MARVO_PAY_SHOP_UNKNOWN_TO_PROVIDER"));
    EXPECT_GE(errors, 2);
}

TEST_F(QrSheetController, aScannedWalletCodePaysAndThePollEndsTheSheet) {
    open();
    ASSERT_TRUE(showing());
    // The scan call gets no answer, which holds the sheet in its submitting state for the rest of
    // the test.
    server.hangNext(QStringLiteral("/v1/marvo-pay/invoice/scanpay"));
    bloc->add(MarvoPayScanEvent{QStringLiteral("881234567890")});
    ASSERT_TRUE(reaches([](const MarvoPayState& s) {
        const auto* v = std::get_if<MarvoPayShowing>(&s);
        return v && v->submitting;
    }));
    bloc->add(MarvoPayScanEvent{QStringLiteral("second")});
    settle();
    EXPECT_EQ(server.hits(QStringLiteral("/v1/marvo-pay/invoice/scanpay")), 1) << "a scan while one runs is ignored";
    EXPECT_TRUE(std::get<MarvoPayShowing>(bloc->state()).submitting);
    // The scan call is still unanswered here, so the success can only come from the invoice status
    // read by the poll.
    marvoPay.setStatus(QStringLiteral("inv-1"), QStringLiteral("success"));
    poll();
    ASSERT_TRUE(reachesKind<MarvoPaySuccess>()) << "the poll goes on while submitting";
}

TEST_F(QrSheetController, aRefusedCodeShowsTheScanErrorAndKeepsPolling) {
    open();
    ASSERT_TRUE(showing());
    marvoPay.scanPay = [](const SeenRequest&) { return FakeReply::json({{"status", "failed"}}); };
    bloc->add(MarvoPayScanEvent{QStringLiteral("bad")});
    ASSERT_TRUE(reaches([](const MarvoPayState& s) {
        const auto* v = std::get_if<MarvoPayShowing>(&s);
        return v && v->scanFailure;
    }));
    // A plain failed status has no text to show: the error string stays empty, submitting is off
    // again, and the checkout address is unchanged so the QR code can still be paid.
    EXPECT_EQ(bloc->state(), MarvoPayState(MarvoPayShowing{QStringLiteral("https://pay.example/inv-1"), QString(),
                                                           MarvoPayScanFailure::unrecognised, false, true}));
    marvoPay.scanPay = [](const SeenRequest&) {
        return FakeReply::json({{"code", "ERROR_LIMIT"}, {"details", "Daily limit reached"}}, 400);
    };
    bloc->add(MarvoPayScanEvent{QStringLiteral("again")});
    // Waits for the exact reason, because the failure of the first scan would satisfy a check that
    // merely asks whether one is set.
    ASSERT_TRUE(reaches([](const MarvoPayState& s) {
        const auto* v = std::get_if<MarvoPayShowing>(&s);
        return v && v->scanFailure == MarvoPayScanFailure::refused;
    }));
    EXPECT_EQ(std::get<MarvoPayShowing>(bloc->state()).scanError, QStringLiteral("Daily limit reached"));
    const int reads = marvoPay.statusReads(QStringLiteral("inv-1"));
    poll();
    EXPECT_GT(marvoPay.statusReads(QStringLiteral("inv-1")), reads);
}

TEST_F(QrSheetController, scansWhileLoadingAreIgnored) {
    // With the creation call left open the sheet stays in loading, where there is no invoice yet
    // that a scanned code could pay.
    server.hangNext(QStringLiteral("/v1/marvo-pay/invoice"));
    open();
    bloc->add(MarvoPayScanEvent{QStringLiteral("early")});
    settle();
    EXPECT_EQ(server.hits(QStringLiteral("/v1/marvo-pay/invoice/scanpay")), 0);
}

TEST_F(QrSheetController, closingBeforeAnyInvoiceForgetsTheAttempt) {
    server.hangNext(QStringLiteral("/v1/marvo-pay/invoice"));
    open();
    // Once the creation request has reached the server the pending row must already exist: the
    // attempt is registered before the invoice is asked for.
    ASSERT_TRUE(waitUntil([&] { return server.hits(QStringLiteral("/v1/marvo-pay/invoice")) == 1; }));
    EXPECT_TRUE(hasPending(QStringLiteral("o1")));
    bloc->close();
    bloc.reset();
    // The row is removed by a database job that may finish after the bloc is destroyed, so the
    // test waits for it instead of checking once.
    EXPECT_TRUE(waitUntil([&] { return !hasPending(QStringLiteral("o1")); }));
}

// The registration can still be queued behind other writes when the sheet closes and the
// repository's owner goes: its late answer must touch neither, and the attempt is still forgotten.
TEST_F(QrSheetController, closingWhileTheRegistrationIsQueuedTouchesNothingFreed) {
    // Occupies the write connection, so the registration that open() posts has to wait in the
    // queue.
    auto busy = std::make_unique<HeldConnection>(*t.db, DbJobKind::write);
    const quint64 before = t.db->writesPosted();
    open();
    // A counter above the earlier value proves that the registration is queued. Without this wait
    // the bloc could be destroyed before it had posted anything.
    ASSERT_TRUE(waitUntil([&] { return t.db->writesPosted() > before; }));
    // The order matters: bloc and repository are gone before the connection is released, so the
    // queued write completes with neither of them alive.
    bloc.reset();
    repository.reset();
    busy.reset();
    EXPECT_TRUE(waitUntil([&] { return !hasPending(QStringLiteral("o1")); }));
}

TEST_F(QrSheetController, theShopsWalletsFollowItsProviders) {
    struct Case {
        const char* name;
        Json shops;
        bool showAll;
    };
    // Payme as the only provider narrows the wallet list. Multicard shows all wallets, and so does
    // a shop with no provider at all, since that is the default.
    const std::vector<Case> cases{
        {"payme alone", Json::array({{{"shop_id", "s1"}, {"status", "active"}, {"paymego_cashbox_id", "c"}, {"paymego_secret", "k"}}}),
         false},
        {"multicard", Json::array({{{"shop_id", "s1"}, {"status", "active"}, {"multicard_store_id", "m"}}}), true},
        {"no provider keeps the default", Json::array({{{"shop_id", "s1"}, {"status", "active"}}}), true},
    };
    for (const auto& c : cases) {
        marvoPay.setShops(c.shops);
        // A new onboarding repository for each case, so the sheet cannot be served a shop list
        // read for an earlier one.
        MarvoPayOnboardingRepositoryImpl fresh(api);
        MarvoPayBloc sheet(QStringLiteral("o1"), QStringLiteral("s1"), 5000, MarvoPayFiscalizationMode::viaEpos,
                           *repository, fresh, time);
        sheet.add(MarvoPayInitialEvent{});
        ASSERT_TRUE(waitUntil([&] {
            const auto* v = std::get_if<MarvoPayShowing>(&sheet.state());
            return v && server.hits(QStringLiteral("/v1/marvo-pay/onboarding")) > 0;
        }));
        // The sheet can be showing before the onboarding answer has been handled, so the wallet
        // flag is read only after this pause.
        settle();
        EXPECT_EQ(std::get<MarvoPayShowing>(sheet.state()).showAllWallets, c.showAll) << c.name;
        sheet.close();
    }
}

}  // namespace
}  // namespace marvo::test
