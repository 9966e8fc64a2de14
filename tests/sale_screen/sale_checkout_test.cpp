// The sale page's checkout over the real database file and the real payment repository, without
// the page: the sale controller as the session makes it, the cashier's two scans, then pay. Paid,
// the receipt prints once and the next sale starts with a new empty order; left, or failed,
// nothing prints and the cart keeps its order and lines.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "features/sale/presentation/pages/sale_checkout_cart.h"
#include "features/till/public/presentation/till_checkout_bloc.h"
#include "payment/cashier_on_payment_screen.h"
#include "payment/payment_store_fixture.h"
#include "sale_screen_fixture.h"

namespace marvo::test {
namespace {

// Wires a sale controller, its shift gate and a checkout to one payment store, with a lambda
// standing in for the payment screen. The constructor seeds the store, starts a sale and returns
// once the order has an id. A test then sets how the cashier pays, scans, pays, and waits for the
// checkout's end to arrive in ended. From there it compares three places: the controller's state,
// the printed receipts and the stored order. Whatever was started has to be settled before the
// parts are taken down.
struct SaleCheckout {
    PaymentStore store;
    OpenOrderWriteQueue queue;
    SequentialIds orderIds{QStringLiteral("sale-")};
    std::shared_ptr<SaleDbClient> client;
    std::unique_ptr<TillSessionLookups> lookups;
    std::unique_ptr<TillSessionOrders> orders;
    std::unique_ptr<ScreenReferences> references;
    std::unique_ptr<ScreenShift> shift;
    // Declared after the parts it is built from, so it is destroyed before them.
    std::shared_ptr<SaleBloc> bloc;
    std::shared_ptr<SaleShiftGateBloc> gate;  // tied to bloc, the cart
    CountedReceipts receipts;
    CashierPays how = CashierPays::inCash;
    // Counts openings of the payment screen. It also limits the second press to the first opening:
    // if that press did open another payment, the count would reach 2 and no further press would
    // follow.
    int opened = 0;
    std::shared_ptr<TillCheckoutBloc> checkout;
    std::vector<CheckoutEnded> ended;
    // Declared after ended, which its listener appends to, so it goes first on destruction.
    Subscription effectsHeard;

    SaleCheckout() {
        Localization::initialize(QStringLiteral("en"));
        runSync(store.storage->setCurrentShopId(QStringLiteral("S1")));
        runSync(store.db->dao<UserDao>().put(saleUser(QStringLiteral("U1"), QStringLiteral("Anna"), QStringLiteral("Karimova"))));
        store.put(saleProduct(QStringLiteral("P1"), 100, 10));
        client = std::make_shared<SaleDbClient>(*store.db, *store.storage, queue, orderIds, store.clock);
        auto reference = std::make_shared<SaleReferenceData>(*store.db, *store.storage);
        auto limits = std::make_shared<DiscountLimitRepository>(*store.db, *store.storage);
        lookups = std::make_unique<TillSessionLookups>(TillSessionLookups::Parts{
            std::make_shared<SaleProductLookup>(*store.db, *store.storage), reference, limits, store.db.get(), store.storage.get()});
        orders = std::make_unique<TillSessionOrders>(
            TillSessionOrders::Parts{std::make_shared<SaleRepositoryImpl>(client), client, store.db.get(), nullptr, reference});
        references = std::make_unique<ScreenReferences>(TillSessionReferences::Parts{reference, limits, store.storage.get()});
        shift = std::make_unique<ScreenShift>(TillSessionShift::Parts{
            nullptr, reference,
            std::make_shared<ShiftAnswerWaiter>(Stream<Json>{}, std::make_shared<EarlyAnswerCache>(), TimerSource::instance())});
        bloc = std::make_shared<SaleBloc>(
            SaleBloc::Inputs{*lookups, *orders, *references, *shift, *store.storage, *store.kv, false, false, nullptr});
        gate = makeSaleShiftGate(*bloc, *shift, *store.storage, *store.kv);
        checkout = std::make_shared<TillCheckoutBloc>(
            std::make_shared<SaleCheckoutCart>(SaleCheckoutCart::Parts{bloc, {}}),
            [this](TillPaymentOrder order, TillSaleContext) {
                // The cashier presses pay again while the payment screen is up.
                if (++opened == 1) pay();
                // how is read when the screen opens, not when the fixture is built, so a test can
                // set it any time before pay().
                return cashierOnPaymentScreen(*store.repo, std::move(order), how);
            },
            receipts.cubit());
        effectsHeard = checkout->listenEffects([this](const TillCheckoutEffect& e) {
            if (const auto* end = std::get_if<CheckoutEnded>(&e)) ended.push_back(*end);
        });
        bloc->add(StartSaleEvent{false, std::nullopt});
        // EXPECT, because gtest's ASSERT macros return from the function and can't be used in a
        // constructor. A sale that fails to start is reported, and the test body still runs.
        EXPECT_TRUE(waitUntil([&] { return state().createOrderStatus == RequestStatus::success && state().order.orderId; }, 20000));
        settle();
    }
    ~SaleCheckout() {
        // The checkout is closed first and its remaining work is waited out while bloc and gate
        // still exist, because settle() reads both. The gate then goes before the cart it is tied
        // to.
        checkout->close();
        settle();
        gate.reset();
        bloc.reset();
    }
    [[nodiscard]] const SaleState& state() const { return bloc->state(); }
    void settle() {
        // Idle means no running handler in the cart or the gate and no order write in the queue.
        // Any one of them alone could be at rest while another still works.
        EXPECT_TRUE(waitUntil([&] { return bloc->runningHandlers() == 0 && gate->runningHandlers() == 0 && queue.busyOrders() == 0; }, 20000));
        QCoreApplication::processEvents();
    }
    void scan() {
        bloc->add(AddByBarcode{QStringLiteral("BC-P1")});
        settle();
    }
    void pay() { checkout->add(CheckoutPayEvent{}); }
};

TEST(SaleCheckout, paidPrintsOnceAndStartsANewEmptySaleLeftOrFailedKeepsTheCartUnprinted) {
    for (const CheckoutCase& c : kCheckoutCases) {
        SCOPED_TRACE(c.name);
        SaleCheckout t;
        t.how = c.how;
        t.scan();
        t.scan();
        // Taken before paying, since a paid sale replaces the order in the state and its id would
        // be lost.
        const QString orderId = t.state().order.orderId.value_or(QString());
        ASSERT_DOUBLE_EQ(t.state().order.quantityOf(QStringLiteral("P1")), 2);
        t.pay();
        // Waits for the end to be heard and for the checkout to stop being busy, so a checkout
        // still at work isn't judged early.
        ASSERT_TRUE(waitUntil([&] { return !t.ended.empty() && !t.checkout->state().busy(); }, 20000));
        t.settle();
        EXPECT_EQ(t.opened, 1) << "the second press opened another payment";
        ASSERT_EQ(t.ended.size(), 1U);
        EXPECT_EQ(t.ended[0].orderId, orderId);
        EXPECT_EQ(t.ended[0].outcome.kind, c.outcome);
        if (c.outcome == PaymentOutcomeKind::paid) {
            EXPECT_EQ(t.receipts.printed(), std::vector<QString>{orderId});
            // The id must be present as well as different, so a moment without an order doesn't
            // count as the next sale.
            ASSERT_TRUE(waitUntil([&] { return t.state().order.orderId && *t.state().order.orderId != orderId; }, 20000))
                << "no next sale";
            EXPECT_TRUE(t.state().order.items.empty());
            // Read from the store by the old id, as the controller already holds the next order.
            EXPECT_TRUE(t.store.order(orderId).isPaid.value_or(false));
            continue;
        }
        EXPECT_TRUE(t.receipts.printed().empty()) << "an unpaid order was printed";
        EXPECT_EQ(t.state().order.orderId, orderId);
        EXPECT_DOUBLE_EQ(t.state().order.quantityOf(QStringLiteral("P1")), 2);
        EXPECT_FALSE(t.store.order(orderId).isPaid.value_or(false));
        // A failed payment has to name the product concerned: the barcode scanned above appears in
        // its message.
        if (c.outcome == PaymentOutcomeKind::failed)
            EXPECT_TRUE(t.ended[0].outcome.message.contains(QStringLiteral("BC-P1"))) << t.ended[0].outcome.message.toStdString();
    }
}

}  // namespace
}  // namespace marvo::test
