// The customer and returns controllers write on the cart's state and order from their own
// handlers, in virtual time over arranged services: what such a handler writes lasts only as long
// as its own controller, and the payment waits for their order writes as for the cart's own.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

#include "sale_controller_fixture.h"

namespace sale_controller_ties_test {

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

OrderItemEntity soldLine(double quantity) {
    OrderItemEntity line;
    line.id = s("R1-P1");
    line.productId = s("P1");
    line.price = Num(100);
    line.measurementValue = Num(0);
    line.returnedMeasurementValue = Num(quantity);
    line.totalPrice = Num(100 * quantity);
    return line;
}

ReturnOrderEvent returnOfTwo() {
    OrderEntity parent;
    parent.id = s("PARENT");
    parent.orderNumber = s("N-5");
    OrderItemEntity chosen;
    chosen.productId = s("P1");
    chosen.measurementValue = Num(2);
    chosen.totalPrice = Num(200);
    return ReturnOrderEvent{s("CB1"), s("S1"), {chosen}, parent, {}};
}

CustomerEntity aziz() {
    CustomerEntity customer;
    customer.id = s("C1");
    customer.firstName = s("Aziz");
    return customer;
}

// A write another controller than the cart runs on the cart's order: the service it waits for
// (held back by the test), how the test starts it, and what the cart shows once it has landed.
struct TiedWrite {
    const char* name;
    const char* service;
    std::function<void(FakeSale&)> arrange;
    std::function<void(FakeSale&)> start;
    std::function<bool(const SaleState&)> landed;
    bool paymentWaits = true;  // a write of the order's lines, customer or sellers
};

std::vector<TiedWrite> tiedWrites() {
    return {
        {"the customer set", "setCustomer", [](FakeSale&) {},
         [](FakeSale& sale) { sale.customerAct(SetCustomerEvent{aziz(), false, std::nullopt, std::nullopt, std::nullopt}); },
         [](const SaleState& state) { return state.customer == aziz(); }},
        {"a return opened", "returnOrder", [](FakeSale& sale) {
             sale.services.writtenReturn = {s("R1"), s("N-8"), s("RETURN"), {soldLine(2)}};
         },
         [](FakeSale& sale) { sale.returnAct(returnOfTwo()); },
         [](const SaleState& state) { return state.returnItems.size() == 1u; },
         false},
        {"a returned line's quantity", "putReturnItem",
         [](FakeSale& sale) {
             sale.services.writtenReturn = {s("R1"), s("N-8"), s("RETURN"), {soldLine(2)}};
             sale.returnAct(returnOfTwo());
             ASSERT_EQ(sale.state().returnItems.size(), 1u);
             sale.services.changedReturn = {{soldLine(1)}, std::nullopt};
         },
         [](FakeSale& sale) { sale.returnAct(PutReturnItemEvent{s("P1"), s("R1-P1"), Num(1)}); },
         [](const SaleState& state) {
             return state.returnItems.size() == 1u && state.returnItems[0].returnedMeasurementValue == Num(1);
         }},
    };
}

}  // namespace

// The page goes while a customer or return write still waits for the store: the controller that
// started it is closed before the cart, and what the write answers afterwards changes nothing the
// cart shows.
TEST(SaleControllerTies, aWriteOfAClosedControllerLeavesTheCartAlone) {
    for (const TiedWrite& c : tiedWrites()) {
        SCOPED_TRACE(c.name);
        FakeSale sale;
        c.arrange(sale);
        sale.services.delay[s(c.service)] = 1s;
        c.start(sale);
        const SaleState before = sale.state();
        ASSERT_FALSE(c.landed(before)) << "the write waits for the store";
        sale.customers->close();
        sale.returns->close();
        sale.time.advance(2s);
        sale.settle();
        EXPECT_EQ(sale.state(), before);
        EXPECT_EQ(sale.runningHandlers(), 0) << "the write has ended";
    }
}

// The payment takes the order once every write of the cart has reached the store: a customer or
// return write the other controllers run counts with the cart's own.
TEST(SaleControllerTies, thePaymentWaitsForTheCustomerAndReturnWrites) {
    for (const TiedWrite& c : tiedWrites()) {
        if (!c.paymentWaits) continue;
        SCOPED_TRACE(c.name);
        FakeSale sale;
        c.arrange(sale);
        sale.services.delay[s(c.service)] = 1s;
        c.start(sale);
        bool settled = false;
        auto waitForWrites = [&]() -> QCoro::Task<> {
            auto writes = sale.bloc->cartWritesSettled();
            co_await std::move(writes);
            settled = true;
        };
        startDetached(waitForWrites(), s("test: cart writes settled"));
        sale.time.advance(500ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(settled) << "the write still waits for the store";
        sale.time.advance(600ms);
        ASSERT_TRUE(waitUntil([&] { return settled; }));
        EXPECT_TRUE(c.landed(sale.state())) << "what is paid is what the write left";
    }
}

}  // namespace sale_controller_ties_test
