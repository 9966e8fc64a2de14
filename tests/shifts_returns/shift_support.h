/*
 * Assembles the shift controller with its real repository, API clients and websocket, and points
 * them at fake servers on this machine. A test sets the servers' replies with cashboxes() and
 * status(), sends events through act(), loadList() or select(), and reads the result from state().
 * Opening and joining a shift are answered in two parts: HTTP returns a correlation id, and the
 * test then delivers the outcome over the websocket with answer() or answerEarly().
 */
#pragma once

#include <QString>

#include <memory>

#include "../sale/sale_test_support.h"
#include "core/config/env_config.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/epos/epos_api_clients.h"
#include "core/network/websocket/early_answer_cache.h"
#include "core/network/websocket/websocket_service.h"
#include "features/open_cashbox/data/repositories/open_cashbox_repository_impl.h"
#include "features/open_cashbox/presentation/blocs/open_cashbox_bloc.h"
#include "shared/data/command_answer_waiter.h"
#include "support/fake_back_office.h"
#include "support/fake_fiscal_service.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

namespace marvo::test {

inline QString q(const char* text) { return QString::fromUtf8(text); }

// The shift controller against the fake back office (HTTP and a real websocket) and the fake
// fiscal service, with real settings in a real file. Its 20 s answer wait runs in virtual time;
// the network keeps real timers.
struct ShiftRig {
    // The members build on one another in the order of declaration: `env` asks the running servers
    // for their addresses, `urls` takes `env`, the factory takes `urls`, and so on down to the
    // repository. Reordering them would use a member before it is constructed.
    SaleFixture f;
    FakeBackOffice server;
    FakeFiscalService fiscal;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    FakeReachability reachability;
    EnvConfig env = envFor(server.apiBase(), server.wsUrl(), fiscal.port());
    ApiUrls urls{config, env};
    ApiTransportFactory factory{device, language, urls, q("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::unique_ptr<HttpClient> http = factory.createApi(&credentials);
    std::unique_ptr<HttpClient> eposHttp = factory.createEpos();
    CashboxApiClient api{*http, urls.baseUrlFor()};
    EposCashboxApiClient epos{*eposHttp, ServerEnvironment::production, env};
    WebSocketService socket{credentials, urls, reachability, nullptr};
    VirtualTime time{false};
    CommandAnswerWaiter answers{socket.stream(), socket.earlyAnswers(), time};
    OpenCashboxRepositoryImpl repository{api, epos, f.t.db->dao<CashboxDao>(), q("QWPLM85TR4073911KZVB6"), answers};
    std::unique_ptr<open_cashbox::OpenCashboxBloc> bloc;

    // Answers of the two writes: their correlation ids are fixed so that tests can answer them.
    static constexpr const char* openId = "c-open";
    static constexpr const char* joinId = "c-join";

    // Waits for the websocket to connect before anything else, since a push reaches only the
    // clients connected at that moment. The settings and routes are in place before the bloc is
    // created.
    ShiftRig() {
        runSync(f.storage->setCompanyId(q("CO1")));
        runSync(f.storage->setUserId(q("U1")));
        socket.connect();
        EXPECT_TRUE(waitUntil([&] { return socket.isConnected(); }));
        server.json("POST", q("/v1/cashbox-history"), {{"message", openId}});
        server.json("POST", q("/v1/cashbox-history-device"), {{"message", joinId}});
        cashboxes({{{"id", "CB1"}, {"name", "Front"}, {"e_pos", 1}}, {{"id", "CB2"}, {"name", "Back"}, {"e_pos", 0}}});
        status("close");
        bloc = std::make_unique<open_cashbox::OpenCashboxBloc>(repository, *f.storage, time);
    }
    // The bloc works on the repository, the storage and the virtual time, so it goes before them.
    ~ShiftRig() { bloc.reset(); }

    void cashboxes(const Json& list) { server.json("GET", q("/v1/cash-box"), {{"cash_boxes", list}, {"count", list.size()}}); }
    // With a null action the reply has no "history" key at all, as opposed to a history that is
    // closed. The balance of 1500 is sent in either case.
    void status(const char* action, const char* historyId = "H-1") {
        Json history = action ? Json{{"id", historyId}, {"action_type", action}, {"comment", "night"}} : Json(nullptr);
        Json body{{"balances", {{{"currency_id", "UZS-ID"}, {"currency_name", "UZS"}, {"cash_amount", 1500}}}}};
        if (action) body["history"] = history;
        server.json("GET", q("/v1/cashbox-current-status"), body);
    }
    const open_cashbox::OpenCashboxState& state() const { return bloc->state(); }
    static void spin(int ms = 50) { waitUntil([] { return false; }, ms); }
    template <typename E>
    void act(E event) {
        bloc->add(std::move(event));
        spin();
    }
    void loadList() {
        act(open_cashbox::GetCashBoxesEvent{q("S1")});
        ASSERT_TRUE(waitUntil([&] { return state().getCashBoxesStatus == Progress::success; }));
    }
    // Waits for the end of loading, not for success, so a test can also select a cashbox whose
    // status request fails.
    void select(const char* id) {
        act(open_cashbox::GetCashBoxStatusEvent{q(id)});
        ASSERT_TRUE(waitUntil([&] { return state().getCashboxStatus != Progress::inProgress; }));
    }
    void answer(const char* id, int statusCode, Json error = nullptr) {
        server.push({{"status_code", statusCode}, {"correlation_id", id}, {"data", nullptr}, {"error", error}});
    }
    // Returns once the answer lies in the early answer cache, the case where the outcome arrives
    // before anyone waits for its correlation id.
    void answerEarly(const char* id, int statusCode, Json error = nullptr) {
        answer(id, statusCode, std::move(error));
        ASSERT_TRUE(waitUntil([&] { return socket.earlyAnswers()->contains(q(id)); }));
    }
    [[nodiscard]] bool awaiting(const char* id) const { return answers.awaited().contains(q(id)); }
    std::optional<QString> setting(const char* key) const { return f.kv->get(q(key)); }
    // The event is filled by position, and the amount comes late: opening("CB1", 300) gives CB1,
    // "morning", the currency, "till-7", 300 and the shop.
    static open_cashbox::DoOpenCashBoxEvent opening(const char* cashbox, double amount = 250, const char* comment = "morning") {
        return {q(cashbox), q(comment), q("UZS-ID"), q("till-7"), amount, q("S1")};
    }
};

}  // namespace marvo::test
