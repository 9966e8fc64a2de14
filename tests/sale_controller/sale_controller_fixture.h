#pragma once

#include <memory>

#include <QElapsedTimer>

#include "../sale/sale_test_support.h"
#include "core/network/websocket/early_answer_cache.h"
#include "core/services/localization/localization.h"
#include "fake_sale_services.h"
#include "sale_controller_support.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_controllers.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

namespace marvo::test {

// A sale controller in virtual time over arranged services, with real settings (a real file).
struct FakeSale {
    SaleFixture f;
    VirtualTime time;
    FakeSaleServices services{time};
    std::unique_ptr<SaleBloc> bloc;
    std::unique_ptr<SalePromotionsBloc> promotions;  // tied to bloc, the cart
    std::unique_ptr<SaleShiftGateBloc> gate;         // tied to bloc, the cart
    std::unique_ptr<SaleCustomerBloc> customers;     // tied to bloc, the cart
    std::unique_ptr<SaleReturnsBloc> returns;        // tied to bloc, the cart

    explicit FakeSale(bool financeEnabled = true, Stream<Json> websocket = {},
                      std::shared_ptr<EarlyAnswerCache> answers = nullptr) {
        Localization::initialize(QStringLiteral("en"));
        services.shiftAnswers = std::make_unique<ShiftAnswerWaiter>(std::move(websocket), std::move(answers), time);
        bloc = std::make_unique<SaleBloc>(
            SaleBloc::Inputs{services.lookups, services.orders, services.references, services.shift, *f.storage, *f.kv,
                             financeEnabled, false, &time});
        promotions = makeSalePromotions(*bloc, services.orders, &time);
        gate = makeSaleShiftGate(*bloc, services.shift, *f.storage, *f.kv, &time);
        customers = makeSaleCustomers(*bloc, services.lookups, services.orders, services.references, &time);
        returns = makeSaleReturns(*bloc, services.orders, services.references, &time);
    }
    ~FakeSale() {
        returns.reset();
        customers.reset();
        promotions.reset();
        gate.reset();
        bloc.reset();
    }
    const SaleState& state() const { return bloc->state(); }
    // Lets settings writes (real database) land.
    static void spin(int ms = 50) { waitUntil([] { return false; }, ms); }
    template <typename E>
    void act(E event) {
        actOn(*bloc, std::move(event));
    }
    // An event to the shift gate.
    template <typename E>
    void gateAct(E event) {
        actOn(*gate, std::move(event));
    }
    // An event to the promotions controller.
    template <typename E>
    void promote(E event) {
        actOn(*promotions, std::move(event));
    }
    // An event to the customer and sellers controller.
    template <typename E>
    void customerAct(E event) {
        actOn(*customers, std::move(event));
    }
    // An event to the returns and postponing controller.
    template <typename E>
    void returnAct(E event) {
        actOn(*returns, std::move(event));
    }
    [[nodiscard]] int runningHandlers() const {
        return bloc->runningHandlers() + promotions->runningHandlers() + (gate ? gate->runningHandlers() : 0) +
               (customers ? customers->runningHandlers() : 0) + (returns ? returns->runningHandlers() : 0);
    }
    // What the session's live sources tell, as when it changes there.
    void tell(const TillSwitches& switches) {
        services.switchesStream.add(switches);
        settle();
    }
    void tell(const std::vector<ChequeEntity>& cheques) {
        services.chequesStream.add(cheques);
        settle();
    }
    template <typename C, typename E>
    void actOn(C& controller, E event) {
        controller.add(std::move(event));
        settle();
    }
    void settle() {
        time.flush();
        // Handlers wait on the real settings database: let the started ones end (a fixed pause is
        // too short on a loaded machine), unless they wait for virtual time, which the test moves.
        QElapsedTimer waited;
        waited.start();
        while (runningHandlers() > 0 && time.activeTimers() == 0 && waited.elapsed() < 5000) {
            spin(5);
            time.flush();
        }
        spin();
    }
};

}  // namespace marvo::test
