// The cash-shift gate: the user load, the status read, the device look-up, the join with its
// answer over a real websocket from the fake back office (early, late, never, refused), the
// rebinding of the cashbox and the leave.

#include <gtest/gtest.h>

#include "core/network/api_urls.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/network/errors/server_exception.h"
#include "core/network/http/http_types.h"
#include "core/network/websocket/websocket_service.h"
#include "sale_controller_fixture.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// A connected websocket to the fake back office, made before the controller's virtual time so
// that the socket keeps its own timers.
struct Socket {
    // Members are built in this order and destroyed in reverse: urls reads the addresses of the
    // running server, and service takes credentials, urls and reachability, so all of them have to
    // stand before it and outlive it.
    FakeBackOffice server;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeReachability reachability;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    WebSocketService service{credentials, urls, reachability, nullptr};
    Socket() {
        // Connecting finishes later, so the constructor waits for it. EXPECT is used because a
        // fatal ASSERT cannot return from a constructor; a failed connection is reported and the
        // test still runs on.
        service.connect();
        EXPECT_TRUE(waitUntil([&] { return service.isConnected(); }));
    }
};

// Serves both as the answer the fake services give to a status read and as the value the state is
// compared with.
CashBoxStatusEntity openShift(const char* historyId) {
    CashBoxStatusEntity status;
    status.history.id = s(historyId);
    status.history.actionType = ActionType::open;
    return status;
}

struct GateSale {
    // Has to stay above sale, which takes the stream and the early answers of this service while
    // it is being built and is destroyed before it.
    Socket socket;
    FakeSale sale{true, socket.service.stream(), socket.service.earlyAnswers()};
    GateSale() {
        // The join later reports this stored number as the device of the shift: joinAnswers
        // expects deviceId 77.
        runSync(sale.f.storage->setDeviceIdBack(77));
        // The user has to be filled in before GetUserSelfEvent, since the load copies it into the
        // state. From then on CB1 is the bound cashbox, and joining CB2 means a rebinding.
        sale.services.user.id = s("U1");
        sale.services.user.currentCashboxId = s("CB1");
        sale.services.user.currentShopId = s("S1");
        sale.gateAct(GetUserSelfEvent{false});
        // The load above does not read the status itself, so setting the open shift afterwards is
        // early enough for the first real read.
        sale.services.status = openShift("H-9");
    }
    void join(const char* cashbox = "CB1") { sale.gateAct(JoinCashboxShift{s(cashbox)}); }
    // A join waits under its correlation id, and the first join of a fresh GateSale gets c-1. The
    // tests therefore make one join per GateSale.
    bool waiting() const { return sale.services.shiftAnswers->awaited().contains(s("c-1")); }
    // Call it only while a join is in progress; otherwise the wait is over at once and the message
    // may still be on its way. The message crosses a real socket, so the wait runs in real time,
    // and the spin afterwards lets the remaining queued work finish.
    void answer(const Json& message) {
        socket.server.push(message);
        EXPECT_TRUE(waitUntil([&] { return sale.state().joinCashboxShift != RequestStatus::inProgress; }));
        FakeSale::spin(100);
    }
    // Reads the key-value store beneath the storage class, so a setting that was never written or
    // was removed comes back as nullopt.
    std::optional<QString> setting(const char* key) const { return sale.f.kv->get(s(key)); }
};

TEST(SaleCashShiftGate, joinAnswers) {
    // Each case drives one join to its end in run. The message is a function so that l10n and the
    // error parser are called when a failed case is checked, not while the table is built.
    struct Case {
        const char* name;
        std::function<void(GateSale&)> run;
        RequestStatus outcome;
        std::function<QString()> message;
    };
    const auto ok = Json{{"status_code", 200}, {"correlation_id", "c-1"}};
    const Case cases[] = {
        {"answer before anybody waits",
         [ok](GateSale& g) {
             // Pushed before the join exists, so the answer is kept among the early answers under
             // c-1. Waiting until it is there makes sure the join finds it instead of receiving it
             // live.
             g.socket.server.push(ok);
             ASSERT_TRUE(waitUntil([&] { return g.socket.service.earlyAnswers()->contains(s("c-1")); }));
             g.join();
             FakeSale::spin(100);
             EXPECT_EQ(g.sale.time.activeTimers(), 0u) << "answered at once, no timer left";
         },
         RequestStatus::success, [] { return QString(); }},
        {"answer after five seconds",
         [ok](GateSale& g) {
             g.join();
             ASSERT_TRUE(g.waiting());
             // Moves only the controller's virtual clock. Five of the twenty seconds are used up,
             // so the join must still be waiting when the real answer arrives.
             g.sale.time.advance(5s);
             EXPECT_EQ(g.sale.state().joinCashboxShift, RequestStatus::inProgress);
             g.answer(ok);
         },
         RequestStatus::success, [] { return QString(); }},
        {"no answer within 20 s",
         [](GateSale& g) {
             g.join();
             // Checks the limit from both sides: at 19 s the join is still in progress, and one
             // more second makes 20 and ends it as a failure.
             g.sale.time.advance(19s);
             EXPECT_EQ(g.sale.state().joinCashboxShift, RequestStatus::inProgress);
             g.sale.time.advance(1s);
             FakeSale::spin();
         },
         RequestStatus::failure, [] { return l10n("CASHBOX_JOIN_FAILED"); }},
        {"refused with a message",
         [](GateSale& g) {
             g.join();
             g.answer({{"status_code", 403}, {"correlation_id", "c-1"}, {"error", {{"message", "Shift is closing"}}}});
         },
         RequestStatus::failure, [] { return s("Shift is closing"); }},
        {"refused without an error",
         [](GateSale& g) {
             g.join();
             g.answer({{"status_code", 500}, {"correlation_id", "c-1"}});
         },
         RequestStatus::failure, [] { return l10n("CASHBOX_JOIN_FAILED"); }},
        {"status code as text counts as refused",
         [](GateSale& g) {
             g.join();
             g.answer({{"status_code", "200"}, {"correlation_id", "c-1"}});
         },
         RequestStatus::failure, [] { return l10n("CASHBOX_JOIN_FAILED"); }},
        {"an answer for another request is ignored",
         [](GateSale& g) {
             g.join();
             // The id c-2 matches no waiting join. The spin gives the message time to arrive, so
             // the unchanged status shows it was passed over, and only the 20 s limit ends the
             // wait.
             g.socket.server.push({{"status_code", 200}, {"correlation_id", "c-2"}});
             FakeSale::spin(200);
             EXPECT_EQ(g.sale.state().joinCashboxShift, RequestStatus::inProgress);
             g.sale.time.advance(20s);
             FakeSale::spin();
         },
         RequestStatus::failure, [] { return l10n("CASHBOX_JOIN_FAILED"); }},
        {"accepted but the shift reads closed afterwards",
         [ok](GateSale& g) {
             g.join();
             // Changed while the join waits: an accepted join reads the status again, finds this
             // closed shift and fails with a text of its own, although the answer was 200.
             g.sale.services.status.history.actionType = ActionType::close;
             g.answer(ok);
         },
         RequestStatus::failure, [] { return l10n("CASHBOX_OPEN_SHIFT_LOAD_FAILED"); }},
        {"accepted, but the cashbox cannot be rebound",
         [ok](GateSale& g) {
             // The fake throws the exception stored under a call's name. CB2 differs from the
             // user's CB1, so the accepted join goes on to the rebinding and fails there.
             g.sale.services.failure[s("changeCashBox")] = std::make_exception_ptr(std::runtime_error("rebind refused"));
             g.join("CB2");
             g.answer(ok);
         },
         RequestStatus::failure,
         [] {
             return ParseToErrorObject::errorMessage(std::make_exception_ptr(std::runtime_error("rebind refused")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps the settings, the call counts and the id c-1 from carrying
        // over.
        GateSale g;
        // Both settings are given values a success has to change, so the checks below can tell a
        // join that cleaned up from one that touched nothing. H-OLD is not the joined shift H-9,
        // yet a success removes it too.
        runSync(g.sale.f.storage->setClosingRequestedHistoryId(s("H-OLD")));
        runSync(g.sale.f.storage->setCashboxReconnectRequired(true));
        c.run(g);
        EXPECT_EQ(g.sale.state().joinCashboxShift, c.outcome);
        // Holds for every ending, whether answered early, answered late, refused or timed out. An
        // id left here would mean a wait that nobody finishes.
        EXPECT_TRUE(g.sale.services.shiftAnswers->awaited().isEmpty()) << "the wait leaves nothing behind";
        if (c.outcome == RequestStatus::success) {
            EXPECT_EQ(g.setting("historyId"), s("H-9"));
            EXPECT_FALSE(g.setting("closingRequestedHistoryId"));
            EXPECT_EQ(g.setting("cashboxReconnectRequired"), s("false"));
            // The join fills in this record without a device look-up: isClosable false marks the
            // device as a member of the shift, and the id is the stored 77.
            ASSERT_TRUE(g.sale.state().historyDevice);
            EXPECT_EQ(g.sale.state().historyDevice->isClosable, false);
            EXPECT_EQ(g.sale.state().historyDevice->deviceId, 77);
            EXPECT_FALSE(g.sale.state().hasClosingRequest);
        } else {
            EXPECT_EQ(g.sale.state().errorMessage, c.message());
            // Covers also the two cases where the back office accepted the join but the status
            // read or the rebinding failed afterwards.
            EXPECT_FALSE(g.setting("historyId")) << "a failed join stores nothing";
            EXPECT_EQ(g.setting("closingRequestedHistoryId"), s("H-OLD"));
            EXPECT_EQ(g.setting("cashboxReconnectRequired"), s("true"));
        }
    }
}

// The start of the sale is one event: the controller reads the user, the shift and this device's
// place in it, joins when it has none and opens the order; nothing outside sends the next step.
TEST(SaleCashShiftGate, theStartOfTheSaleRunsFromOneEvent) {
    // In the gate's terms isClosable false means the device takes part in the open shift, and true
    // means it has left and has to join again.
    HistoryDeviceEntity member;
    member.isClosable = false;
    HistoryDeviceEntity gone;
    gone.isClosable = true;
    // The numbers count calls made after the start event. statusReads leaves out the extra read
    // each join makes, which the check adds back.
    struct Case {
        const char* name;
        std::function<void(GateSale&)> arrange;
        StartSaleEvent start;
        int statusReads;
        int deviceLookups;
        int joins;
        bool sells;
    };
    // The chain ends at the first step that settles it. A closed shift stops after the status
    // read, so there is no look-up. The stored closing request names H-9, the same shift the
    // status shows, so the look-up still runs but no join follows.
    const Case cases[] = {
        {"a device in the open shift sells at once", [member](GateSale& g) { g.sale.services.device = member; },
         {false, std::nullopt}, 1, 1, 0, true},
        {"a device that left the shift joins, then sells", [gone](GateSale& g) { g.sale.services.device = gone; },
         {false, std::nullopt}, 1, 1, 1, true},
        {"a closed shift stops at the gate",
         [](GateSale& g) { g.sale.services.status.history.actionType = ActionType::close; }, {true, std::nullopt}, 1, 0,
         0, false},
        {"a closing request leaves the shift to the shift page",
         [](GateSale& g) { runSync(g.sale.f.storage->setClosingRequestedHistoryId(s("H-9"))); }, {false, std::nullopt},
         1, 1, 0, false},
        {"the shift page's join starts at the join", [](GateSale&) {}, {false, s("CB1")}, 0, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GateSale g;
        // The order the fake hands out; its id in the state shows that the start got as far as
        // opening the order.
        g.sale.services.cart.orderId = s("O-1");
        c.arrange(g);
        // The fixture's constructor has already loaded the user, so only the difference from this
        // count belongs to the start.
        const int userLoads = g.sale.services.count("getUserSelf");
        g.sale.act(c.start);
        // A start that joins stays parked until its answer comes, so the answer has to be pushed
        // before the wait below can end.
        if (c.joins > 0) {
            ASSERT_TRUE(g.waiting());
            g.answer({{"status_code", 200}, {"correlation_id", "c-1"}});
        }
        // The steps use both virtual timers and real events, so every poll flushes the virtual
        // clock, and the checks begin only when no handler is running.
        ASSERT_TRUE(waitUntil([&] {
            g.sale.time.flush();
            return g.sale.bloc->runningHandlers() == 0;
        }));
        FakeSale::spin();
        // A start that carries a cashbox id goes straight to the join and skips the user load.
        EXPECT_EQ(g.sale.services.count("getUserSelf") - userLoads, c.start.joinCashboxId ? 0 : 1);
        // For the device that left the shift this is 1 + 1 = 2 reads; for the shift page's join it
        // is 0 + 1 = 1.
        EXPECT_EQ(g.sale.services.count("getCashBoxStatus"), c.statusReads + c.joins) << "a join reads the status it joined";
        EXPECT_EQ(g.sale.services.count("getCashboxHistory"), c.deviceLookups);
        EXPECT_EQ(g.sale.services.count("join"), c.joins);
        EXPECT_EQ(g.sale.services.count("createOrder"), c.sells ? 1 : 0);
        EXPECT_EQ(g.sale.state().order.orderId, c.sells ? std::optional<QString>(s("O-1")) : std::nullopt);
    }
}

TEST(SaleCashShiftGate, joiningAnotherCashboxRebindsItEverywhere) {
    GateSale g;
    g.join("CB2");
    g.answer({{"status_code", 200}, {"correlation_id", "c-1"}});
    EXPECT_EQ(g.sale.state().joinCashboxShift, RequestStatus::success);
    // The new cashbox has to reach three places, each once: the user in the state, the back office
    // and the saved id.
    EXPECT_EQ(g.sale.state().user.currentCashboxId, s("CB2"));
    EXPECT_EQ(g.sale.services.count("changeCashBox"), 1);
    EXPECT_EQ(g.sale.services.count("saveCurrentCashboxId"), 1);
}

TEST(SaleCashShiftGate, userLoadStatusReadAndDeviceLookup) {
    GateSale g;
    auto& sale = g.sale;
    // The user load sent the integration, payment-type and cashbox-list events.
    EXPECT_EQ(sale.state().getUserSelfStatus, RequestStatus::success);
    // The user load only marks the status as in progress; the read itself waits for the
    // GetCashboxStatus event sent below.
    EXPECT_EQ(sale.state().getCashboxStatus, RequestStatus::inProgress) << "online, finances on, a cashbox";
    EXPECT_EQ(sale.services.count("getCompanyPaymentTypes"), 1);
    EXPECT_EQ(sale.services.count("getCashBoxes"), 1);
    EXPECT_EQ(sale.f.kv->get(s("currentShopId")), s("S1"));

    sale.gateAct(GetCashboxStatus{s("CB1")});
    EXPECT_EQ(sale.state().getCashboxStatus, RequestStatus::success);
    EXPECT_EQ(sale.state().cashBoxStatus, openShift("H-9"));
    EXPECT_EQ(sale.f.kv->get(s("historyId")), s("H-9"));

    HistoryDeviceEntity member;
    member.isClosable = false;
    sale.services.device = member;
    sale.gateAct(GetHistoryDevice{s("H-9"), 77});
    EXPECT_EQ(sale.state().historyDevice, member);
    sale.services.device.reset();
    sale.gateAct(GetHistoryDevice{s("H-9"), 77});
    EXPECT_EQ(sale.state().historyDevice, member) << "nothing found keeps the last record";

    // A failing status read clears the status while online, keeps it offline.
    sale.services.failure[s("getCashBoxStatus")] = std::make_exception_ptr(std::runtime_error("timeout"));
    runSync(sale.f.storage->setInternetConnection(false));
    sale.gateAct(GetCashboxStatus{s("CB1")});
    EXPECT_EQ(sale.state().getCashboxStatus, RequestStatus::failure);
    EXPECT_TRUE(sale.state().cashBoxStatus);
    runSync(sale.f.storage->setInternetConnection(true));
    sale.gateAct(GetCashboxStatus{s("CB1")});
    EXPECT_FALSE(sale.state().cashBoxStatus);
}

// The connection is up but the back office does not answer the status read: the shift last known
// stays and the sale goes on offline; an answer of the back office itself still clears it.
TEST(SaleCashShiftGate, aBackOfficeThatDoesNotAnswerKeepsTheShiftAndSellsOffline) {
    // Needed only to build a RequestFailure; no request is sent with it.
    HttpRequest request;
    request.path = QStringLiteral("/v1/cashbox/CB1/status");
    // Without a status the failure carries no response at all; with one it carries a response
    // holding just that code.
    const auto failure = [&](RequestFailure::Kind kind, std::optional<int> status) {
        std::optional<HttpResponse> answer;
        if (status) answer = HttpResponse{*status, {}, {}};
        return std::make_exception_ptr(RequestFailure(kind, request, answer, QStringLiteral("test")));
    };
    struct Case {
        const char* what;
        std::exception_ptr error;
        bool sellsOffline;
    };
    // What counts is whether the back office itself spoke. A 502 comes from the gateway and counts
    // as no answer, while 403 does not. A ServerException without a status code is no answer, and
    // one with 500 is.
    const Case cases[] = {
        {"connection refused", failure(RequestFailure::Kind::connectionError, std::nullopt), true},
        {"no answer in time", failure(RequestFailure::Kind::receiveTimeout, std::nullopt), true},
        {"gateway without its back office", failure(RequestFailure::Kind::badResponse, 502), true},
        {"read through the repository, no answer", std::make_exception_ptr(ServerException(QStringLiteral("no answer"))), true},
        {"the back office's own refusal", failure(RequestFailure::Kind::badResponse, 403), false},
        {"the back office's own error", std::make_exception_ptr(ServerException(QStringLiteral("boom"), std::nullopt, 500)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSale sale;
        // An ASSERT inside a lambda leaves only the lambda, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        const auto readStatus = [&] {
            sale.gateAct(GetCashboxStatus{s("CB1")});
            ASSERT_TRUE(waitUntil([&] { return sale.gate->runningHandlers() == 0; }));
        };
        // The first read succeeds so that there is a known shift to keep or clear; without it an
        // empty status after the failure would prove nothing.
        sale.services.status = openShift("H-9");
        ASSERT_NO_FATAL_FAILURE(readStatus());
        ASSERT_TRUE(sale.state().cashBoxStatus);
        sale.services.failure[s("getCashBoxStatus")] = c.error;
        ASSERT_NO_FATAL_FAILURE(readStatus());
        EXPECT_EQ(sale.state().getCashboxStatus, RequestStatus::failure);
        // Going offline and keeping the shift belong together, so one flag decides both checks.
        EXPECT_EQ(sale.state().isOnline, !c.sellsOffline);
        EXPECT_EQ(sale.state().cashBoxStatus.has_value(), c.sellsOffline);
    }
}

TEST(SaleCashShiftGate, leaveReportsItsRealOutcome) {
    struct Case {
        const char* name;
        bool fails;
        RequestStatus outcome;
        bool requestStored;
    };
    const Case cases[] = {
        {"request accepted", false, RequestStatus::success, true},
        {"request failed", true, RequestStatus::failure, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSale sale;
        if (c.fails) sale.services.failure[s("leave")] = std::make_exception_ptr(std::runtime_error("offline"));
        sale.gateAct(ExitCashboxShift{s("CB1"), s("H-9")});
        EXPECT_EQ(sale.state().exitCashboxShift, c.outcome);
        // The closing request appears in the state and in the storage only once the back office
        // has accepted the leave, so a failed leave does not look like one in progress.
        EXPECT_EQ(sale.state().hasClosingRequest, c.requestStored);
        EXPECT_EQ(sale.f.kv->get(s("closingRequestedHistoryId")).has_value(), c.requestStored);
        if (c.fails) {
            EXPECT_FALSE(sale.state().errorMessage.isEmpty());
        }
    }
}

// The cart shows the gate's fields as the gate changes them: a new sale starts the cart's copies
// of the statuses over, a later change of another field does not bring them back, and a failure
// brings its text also when the gate's last failure read the same.
TEST(SaleCashShiftGate, theCartFollowsWhatTheGateChanges) {
    FakeSale sale;
    sale.services.failure[s("leave")] = std::make_exception_ptr(std::runtime_error("offline"));
    sale.gateAct(ExitCashboxShift{s("CB1"), s("H-9")});
    ASSERT_EQ(sale.state().exitCashboxShift, RequestStatus::failure);
    const QString failure = sale.state().errorMessage;
    ASSERT_FALSE(failure.isEmpty());

    // Sent to the cart and not to the gate, so the gate still holds the failure while the cart's
    // copy goes back to initial.
    sale.act(ClearStateEvent{});
    EXPECT_EQ(sale.state().exitCashboxShift, RequestStatus::initial);
    EXPECT_TRUE(sale.state().errorMessage.isEmpty());

    CashboxEntity till;
    till.id = s("CB1");
    sale.services.cashboxes = {till};
    // Changes the cashbox list and nothing about the leave. A cart that copied all of the gate's
    // fields on every change would show the old failure again here.
    sale.gateAct(GetCashBoxesEvent{s("S1")});
    ASSERT_EQ(sale.state().cashBoxes.size(), 1u) << "the gate's change reaches the cart";
    EXPECT_EQ(sale.state().exitCashboxShift, RequestStatus::initial) << "the old failure stays behind";
    EXPECT_TRUE(sale.state().errorMessage.isEmpty());

    // The stored failure still applies, so the gate ends with the same status and text as the
    // first time. Comparing only its old and new text would miss this failure.
    sale.gateAct(ExitCashboxShift{s("CB1"), s("H-9")});
    EXPECT_EQ(sale.state().exitCashboxShift, RequestStatus::failure);
    EXPECT_EQ(sale.state().errorMessage, failure);
}

// The page's controllers go in any order: a start the cart is asked for once the gate has gone
// reads nothing and opens nothing.
TEST(SaleCashShiftGate, aStartAfterTheGateHasGoneDoesNothing) {
    FakeSale sale;
    const int userLoads = sale.services.count("getUserSelf");
    // Destroys the gate while the cart's controller lives on, as when a page closes its
    // controllers one after the other.
    sale.gate.reset();
    sale.bloc->add(StartSaleEvent{true, std::nullopt});
    // The counts mean something only after the start has run to its end; read earlier, they would
    // be unchanged in any case.
    ASSERT_TRUE(waitUntil([&] {
        sale.time.flush();
        return sale.bloc->runningHandlers() == 0;
    }));
    EXPECT_EQ(sale.services.count("getUserSelf"), userLoads);
    EXPECT_EQ(sale.services.count("createOrder"), 0);
}

}  // namespace
