// The sale screen's shift requests: this device's join and leave, and the move to another cashbox.

#include "boundary/lost_answer_row.h"
#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "features/till/public/di/till_session_ports.h"
#include "shifts_returns/composed_session.h"

namespace marvo::test {
namespace sale_gate_rows {

// The session the sale routes compose, whose back office keeps this device's membership of the
// open shift H-1 and the user's current cashbox.
struct SaleGateWorld {
    ComposedSession session;
    std::optional<bool> membership;  // may this device close the shift; none: no member
    int joins = 0;
    int leaves = 0;
    int cashboxChanges = 0;
    QString currentCashbox = q("CB1");
    // Declared after session, which it is built from, so it is destroyed first.
    std::unique_ptr<RoutedSale> sale;
    QString shownText;  // what the cashbox dialog shows

    SaleGateWorld() {
        session.shiftOpen = true;
        // Matches the device_id 7 that the membership route lists, which is how this device can be
        // recognised as a member there.
        runSync(session.f.kv->put(q("deviceIdBack"), q("7")));
        FakeBackOffice& server = session.server;
        server.route("GET", q("/v1/cashbox-history/H-1/device"), [this](const SeenRequest&) {
            Json devices = Json::array();
            // With no membership the list is empty; after a join it holds one entry with
            // is_closable false, after a leave the same entry with true.
            if (membership) devices.push_back({{"id", "m-7"}, {"device_id", 7}, {"is_closable", *membership}});
            return FakeReply::json(devices);
        });
        server.route("POST", q("/v1/cashbox-history-device"), [this](const SeenRequest& r) {
            const bool closable = r.json().value("is_closable", false);
            // Join and leave come in on the same path and differ by is_closable alone; a body
            // without the field counts as a join.
            ++(closable ? leaves : joins);
            membership = closable;
            // The zero timer runs once control is back in the event loop, so the push follows the
            // handler's return. It carries the same id, c-device, as the reply's message, and is
            // sent apart from that reply.
            QTimer::singleShot(0, [this] {
                session.server.push({{"status_code", 200}, {"correlation_id", "c-device"}, {"data", nullptr}, {"error", nullptr}});
            });
            return FakeReply::json({{"message", "c-device"}});
        });
        server.route("GET", q("/v1/user-self"), [this](const SeenRequest&) {
            return FakeReply::json({{"id", "U1"}, {"first_name", "Anna"}, {"current_shop_id", "S1"},
                                    {"current_cashbox_id", currentCashbox.toStdString()}});
        });
        // Unlike the device route, this one pushes nothing: the move can be seen afterwards in the
        // current_cashbox_id that user-self returns.
        server.route("PUT", q("/v1/change-cashbox/CB2"), [this](const SeenRequest&) {
            ++cashboxChanges;
            currentCashbox = q("CB2");
            return FakeReply::json({{"message", "c-cashbox"}});
        });
    }
    // Needs openSale() first, as sale is null until then. The cashbox change row opens no sale
    // page and so reads shownText instead.
    SaleBloc& bloc() { return sale->page->controller(); }
    // The sale page, started over the open shift: it joins this device unless already a member.
    void openSale() {
        sale = std::make_unique<RoutedSale>(session, true);
        // Waits for success or failure alike, so a failed join reaches joinShown with its message.
        ASSERT_TRUE(waitUntil([&] {
            const auto status = bloc().state().joinCashboxShift;
            return status == RequestStatus::success || status == RequestStatus::failure;
        }, 20000));
    }
};

QString joinShown(SaleGateWorld& w) {
    const auto& s = w.bloc().state();
    if (s.joinCashboxShift == RequestStatus::success) return q("joined");
    return q("join failed: ") + s.errorMessage;
}

}  // namespace sale_gate_rows

std::vector<LostAnswerRow> saleGateRows() {
    using sale_gate_rows::SaleGateWorld;
    return {
        lostAnswerRow<SaleGateWorld>(
            "shiftJoinFromTheSaleScreen",
            [](SaleGateWorld& w) { w.session.server.dropAnswerNext(q("/v1/cashbox-history-device")); },
            [](SaleGateWorld& w) { w.openSale(); }, [](SaleGateWorld& w) { return w.joins; },
            &sale_gate_rows::joinShown, q("joined")),
        lostAnswerRow<SaleGateWorld>(
            "shiftLeaveFromTheSaleScreen",
            [](SaleGateWorld& w) {
                // The join must be finished before the drop is set up. Both requests use the same
                // path, so a drop set earlier would take the join's answer and leave the leave
                // request's answer intact.
                w.openSale();
                ASSERT_EQ(w.bloc().state().joinCashboxShift, RequestStatus::success);
                w.session.server.dropAnswerNext(q("/v1/cashbox-history-device"));
            },
            [](SaleGateWorld& w) {
                // CB1 and H-1 are the cashbox and the open shift that the world's routes serve.
                w.sale->page->shiftGate().add(ExitCashboxShift{q("CB1"), q("H-1")});
                ASSERT_TRUE(waitUntil([&] {
                    const auto status = w.bloc().state().exitCashboxShift;
                    return status == RequestStatus::success || status == RequestStatus::failure;
                }));
            },
            [](SaleGateWorld& w) { return w.leaves; },
            [](SaleGateWorld& w) {
                const auto& s = w.bloc().state();
                if (s.exitCashboxShift != RequestStatus::success) return q("leave failed: ") + s.errorMessage;
                // A successful leave is not enough for this row: the state must also record the
                // closing request. The three texts keep a failed leave, an unrecorded closing and
                // the expected result apart.
                return s.hasClosingRequest ? q("closing requested") : q("left, closing not recorded");
            },
            q("closing requested")),
        lostAnswerRow<SaleGateWorld>(
            "cashboxChangeFromTheSaleScreen",
            [](SaleGateWorld& w) { w.session.server.dropAnswerNext(q("/v1/change-cashbox/CB2")); },
            [](SaleGateWorld& w) {
                // Goes through the session's shift port directly, with no sale page involved.
                auto shift = w.session.locator.get<TillSessionPorts>()->shift;
                auto moving = attempt(shift->moveToCashbox(q("CB2"), std::chrono::seconds(20), CancellationToken()));
                const Attempt<CashboxChange> moved = runSync(std::move(moving));
                // The failure is looked at first, and moved.value is read only when there is none.
                // A move that ended without a failure can still be a refusal, which isSuccess
                // tells, so the text has three forms: "not changed", "changed" and "refused".
                w.shownText = moved.failure ? q("not changed: ") + ParseToErrorObject::errorMessage(moved.failure)
                              : moved.value->isSuccess ? q("changed")
                                                       : q("refused: ") + moved.value->errorMessage;
            },
            [](SaleGateWorld& w) { return w.cashboxChanges; }, [](SaleGateWorld& w) { return w.shownText; },
            q("changed")),
    };
}

}  // namespace marvo::test
