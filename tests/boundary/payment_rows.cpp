// The payment screen's requests: the fiscal receipt on the fiscal module, and the registration and
// precheck of the order before a QR payment.

#include "boundary/lost_answer_row.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"
#include "payment/payment_store_fixture.h"
#include "support/fake_back_office.h"

namespace marvo::test {
namespace payment_rows {

// The payment screen's controller over a real database file, the fake fiscal module and the
// fake back office, with order o-1 open: two of p-1 at 100, part by card, the rest in cash.
struct PaymentWorld {
    FakeBackOffice server;
    PaymentStore store{QString(), 1500};
    FakeTypes types;
    FakeCashboxes cashboxes;
    std::unique_ptr<MakePaymentBloc> bloc;
    int registrations = 0;
    int prechecks = 0;
    QString outcome;

    PaymentWorld() {
        server.requireAuth = false;
        server.route("POST", QStringLiteral("/v2/order-offline"), [this](const SeenRequest&) {
            ++registrations;
            return FakeReply::json({{"data", {{"orders", Json::array()}}}});
        });
        server.route("POST", QStringLiteral("/v1/order-precheck/o-1"), [this](const SeenRequest&) {
            ++prechecks;
            return FakeReply::json(Json::object());
        });
        store.useBackOffice(server.apiBase());
        store.put(stockedProduct("p-1", 10));
        store.put(openOrder("o-1", {orderLine("p-1", 2, 100)}));
        MakePaymentInputs in;
        in.totalPrice = 200;
        in.retailPrecision = 2;
        in.financesEnabled = true;
        in.companyName = QStringLiteral("Shop One");
        bloc = std::make_unique<MakePaymentBloc>(in, MakePaymentServices{*store.repo, types, cashboxes, nullptr});
        bloc->add(SelectPaymentEvent{cardType()});
        bloc->add(UpdatePaymentEvent{cardType(), 50});
        bloc->add(SelectPaymentEvent{cashType()});
    }
    void pay() {
        DoMakePaymentEvent e;
        e.order.orderId = QStringLiteral("o-1");
        e.order.orderNumber = QStringLiteral("N-o-1");
        e.order.items = {fiscalSaleLine(QStringLiteral("p-1"), 2, 100)};
        e.orderType = QStringLiteral("SALE");
        e.sendEpos = true;
        e.cashierName = QStringLiteral("Anna Karimova");
        e.nds = 12;
        e.inn = QStringLiteral("123456789");
        bloc->add(e);
        ASSERT_TRUE(waitUntil([&] {
            const auto s = bloc->state().makePaymentStatus;
            return s == Progress::success || s == Progress::failure;
        }, 10000));
        const MakePaymentState& s = bloc->state();
        outcome = s.makePaymentStatus == Progress::success ? QStringLiteral("paid") : QStringLiteral("failed: ") + s.errorMessage;
    }
    void precheck() {
        PaymentTypeMap<double> card;
        card.insert({cardType(), 200});
        try {
            auto checking = bloc->precheckOrder(QStringLiteral("note"), false, QStringLiteral("o-1"), card, true, false);
            const std::optional<qint64> code = runSync(std::move(checking));
            outcome = code ? QStringLiteral("code %1").arg(*code) : QStringLiteral("accepted");
        } catch (const OrderPrecheckUnavailable&) {
            outcome = QStringLiteral("unavailable");
        }
    }
};

}  // namespace payment_rows

std::vector<LostAnswerRow> paymentRows() {
    using payment_rows::PaymentWorld;
    return {
        lostAnswerRow<PaymentWorld>(
            "fiscalSaleReceipt",
            [](PaymentWorld& w) { w.store.fiscal.nextFault = FakeFiscalService::Fault::dropAfterRegistering; },
            [](PaymentWorld& w) { w.pay(); }, [](PaymentWorld& w) { return static_cast<int>(w.store.fiscal.receipts.size()); },
            [](PaymentWorld& w) {
                const auto paid = w.store.order(QStringLiteral("o-1"));
                return w.outcome + QStringLiteral(" / receipt ") +
                       (paid.eposInfo ? paid.eposInfo->receiptSeq.value_or(QString()) : QStringLiteral("none"));
            },
            QStringLiteral("paid / receipt 45")),
        // Registering the order again on a new press is harmless: the back office keeps one order
        // per id (the queue sends it again with the payment anyway); the precheck only checks.
        lostAnswerRow<PaymentWorld>(
            "orderRegistrationBeforeTheQrPrecheck",
            [](PaymentWorld& w) { w.server.dropAnswerNext(QStringLiteral("/v2/order-offline")); },
            [](PaymentWorld& w) { w.precheck(); }, [](PaymentWorld& w) { return w.registrations; },
            [](PaymentWorld& w) { return w.outcome; }, QStringLiteral("unavailable")),
        lostAnswerRow<PaymentWorld>(
            "orderPrecheck",
            [](PaymentWorld& w) { w.server.dropAnswerNext(QStringLiteral("/v1/order-precheck/o-1")); },
            [](PaymentWorld& w) { w.precheck(); }, [](PaymentWorld& w) { return w.prechecks; },
            [](PaymentWorld& w) { return w.outcome; }, QStringLiteral("unavailable")),
    };
}

}  // namespace marvo::test
