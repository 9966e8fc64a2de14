// The quick sale's checkout over the real database file and the real payment repository: the
// cashier presses pay on a cheque of two scanned units. Paid, the receipt prints once and the
// cheque closes; left, or failed, nothing prints and the cheque stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "features/quick_sale/presentation/quick_sale_checkout_cart.h"
#include "features/till/public/presentation/till_checkout_bloc.h"
#include "payment/cashier_on_payment_screen.h"
#include "quick_sale_over_sale.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/print_question.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

namespace marvo::test {
namespace {

const QString kBarcode = QStringLiteral("4780001");

struct QuickSaleCheckout {
    QuickSaleOverSale w;
    CashierPays how = CashierPays::inCash;
    int opened = 0;
    std::shared_ptr<TillCheckoutBloc> checkout;
    std::vector<CheckoutPhase> phases;
    std::vector<CheckoutEnded> ended;
    Subscription phasesHeard;
    Subscription effectsHeard;

    QuickSaleCheckout() {
        w.store.put(shelfProduct(QStringLiteral("p-1"), kBarcode, 10));
        w.start();
        auto cart = std::make_shared<QuickSaleCheckoutCart>(QuickSaleCheckoutCart::Parts{
            w.bloc, [] { return std::pair{QStringLiteral("cb-1"), QStringLiteral("Till 1")}; }, {}});
        checkout = std::make_shared<TillCheckoutBloc>(
            cart,
            [this](TillPaymentOrder order, TillSaleContext) {
                // The cashier presses pay again while the payment screen is up.
                if (++opened == 1) pay();
                return cashierOnPaymentScreen(*w.store.repo, std::move(order), how);
            },
            w.receipts.cubit());
        phasesHeard = checkout->stream().listen([this](const TillCheckoutState& s) { phases.push_back(s.phase); });
        effectsHeard = checkout->listenEffects([this](const TillCheckoutEffect& e) {
            if (const auto* end = std::get_if<CheckoutEnded>(&e)) ended.push_back(*end);
        });
    }
    ~QuickSaleCheckout() { checkout->close(); }
    void pay() { checkout->add(CheckoutPayEvent{CheckoutRequest{.quickCash = false, .preselect = true}}); }
};

TEST(QuickSaleCheckout, paidPrintsOnceAndClosesTheChequeLeftOrFailedKeepsItUnprinted) {
    for (const CheckoutCase& c : kCheckoutCases) {
        SCOPED_TRACE(c.name);
        QuickSaleCheckout t;
        t.how = c.how;
        t.w.scan(kBarcode);
        t.w.scan(kBarcode);
        const QString chequeId = t.w.state().activeCheque()->chequeId;
        t.pay();
        ASSERT_TRUE(waitUntil([&] { return !t.ended.empty() && !t.checkout->state().busy(); }, 20000));
        t.w.settle();
        EXPECT_EQ(t.opened, 1) << "the second press opened another payment";
        ASSERT_EQ(t.ended.size(), 1U);
        EXPECT_EQ(t.ended[0].outcome.kind, c.outcome);
        const QString orderId = t.ended[0].orderId;
        EXPECT_EQ(orderId, chequeId);
        const OrderSnapshot stored = t.w.store.order(orderId);
        if (c.outcome == PaymentOutcomeKind::paid) {
            EXPECT_EQ(t.w.receipts.printed(), std::vector<QString>{orderId});
            EXPECT_FALSE(t.w.state().chequeIndexOf(chequeId)) << "the paid cheque is still open";
            EXPECT_TRUE(stored.isPaid.value_or(false));
            EXPECT_EQ(t.phases, (std::vector<CheckoutPhase>{CheckoutPhase::writing, CheckoutPhase::paying, CheckoutPhase::printing,
                                                            CheckoutPhase::closing, CheckoutPhase::idle}));
            continue;
        }
        EXPECT_TRUE(t.w.receipts.printed().empty()) << "an unpaid cheque was printed";
        ASSERT_TRUE(t.w.state().chequeIndexOf(chequeId)) << "the unpaid cheque was closed";
        EXPECT_EQ(t.w.state().activeCheque()->chequeId, chequeId);
        ASSERT_EQ(t.w.state().activeCheque()->items.size(), 1U);
        EXPECT_DOUBLE_EQ(valueOf(t.w.state().activeCheque()->items.front().measurementValue), 2);
        EXPECT_FALSE(stored.isPaid.value_or(false));
        if (c.outcome == PaymentOutcomeKind::failed) {
            // Said with the lines the fiscal module lacks a code for.
            EXPECT_TRUE(t.ended[0].outcome.message.contains(kBarcode)) << t.ended[0].outcome.message.toStdString();
        }
        // The cheque can be paid once the cashier has put it right.
        t.how = CashierPays::inCash;
        t.pay();
        ASSERT_TRUE(waitUntil([&] { return t.ended.size() == 2 && !t.checkout->state().busy(); }, 20000));
        t.w.settle();
        EXPECT_EQ(t.ended[1].outcome.kind, PaymentOutcomeKind::paid);
        EXPECT_EQ(t.w.receipts.printed(), std::vector<QString>{orderId});
        EXPECT_FALSE(t.w.state().chequeIndexOf(chequeId));
    }
}

// A receipt that does not print leaves the paid cheque closed all the same, and says so once.
TEST(QuickSaleCheckout, aReceiptThatDoesNotPrintStillClosesThePaidCheque) {
    QuickSaleCheckout t;
    t.w.receipts.printer->prints = false;
    std::vector<QString> failures;
    const Subscription heard = t.checkout->listenEffects([&](const TillCheckoutEffect& e) {
        if (const auto* failed = std::get_if<CheckoutPrintFailed>(&e)) failures.push_back(failed->failureKey);
    });
    t.w.scan(kBarcode);
    const QString chequeId = t.w.state().activeCheque()->chequeId;
    t.pay();
    ASSERT_TRUE(waitUntil([&] { return !t.ended.empty() && !t.checkout->state().busy(); }, 20000));
    t.w.settle();
    EXPECT_EQ(t.ended[0].outcome.kind, PaymentOutcomeKind::paid);
    EXPECT_FALSE(t.w.state().chequeIndexOf(chequeId));
    ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("PRINT_FAILED")});
}

// The question's focused button, once the question is up with the focus on its confirm.
QWidget* questionFocus() {
    CommonAlertDialog* question = shownPrintQuestion();
    if (!question) return nullptr;
    QWidget* window = question->window();
    return waitUntil([&] { return window->focusWidget() == question->confirmButton(); }) ? window->focusWidget() : nullptr;
}

// In "ask" print mode a scanner's code sent while "print the receipt?" stands answers nothing (its
// Enter is no "yes"): it is scanned onto the cheque that takes the paid one's place. The cashier's
// own Enter still prints.
TEST(QuickSaleCheckout, codesScannedWhileThePrintQuestionStandsGoToTheNextChequeAndTheirEnterAnswersNothing) {
    const QString other = QStringLiteral("4780002");
    QuickSaleOverSale w;
    w.store.put(shelfProduct(QStringLiteral("p-1"), kBarcode, 10));
    w.store.put(shelfProduct(QStringLiteral("p-2"), other, 10));
    w.receipts.settings.mode = ReceiptPrintMode::ask;
    w.openPage();
    w.scan(kBarcode);
    const QString paid = w.state().activeCheque()->chequeId;
    w.pressPay();
    ASSERT_TRUE(waitUntil([] { return shownPrintQuestion() != nullptr; }, 20000));
    QWidget* focus = questionFocus();
    ASSERT_NE(focus, nullptr);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClicks(focus, other);
        QTest::keyClick(focus, Qt::Key_Return);
    }
    w.settle();
    ASSERT_NE(shownPrintQuestion(), nullptr) << "the scanner's Enter answered the question";
    EXPECT_TRUE(w.receipts.printed().empty());
    QTest::keyClick(questionFocus(), Qt::Key_Return);  // the cashier's
    ASSERT_TRUE(waitUntil([&] {
        const auto* cheque = w.state().activeCheque();
        return w.receipts.printed().size() == 1 && cheque && cheque->chequeId != paid && !cheque->items.empty() &&
               w.bloc->runningHandlers() == 0;
    }, 20000));
    w.settle();
    EXPECT_EQ(w.receipts.printed(), std::vector<QString>{paid});
    EXPECT_FALSE(w.state().chequeIndexOf(paid));
    const auto* next = w.state().activeCheque();
    ASSERT_EQ(next->items.size(), 1U);
    EXPECT_EQ(next->items[0].id.value_or(QString()), QStringLiteral("p-2"));
    EXPECT_DOUBLE_EQ(valueOf(next->items[0].measurementValue), 2) << "a code scanned during the question was lost";
}

// A line of a sold order as the sales history gives it: its product with it.
OrderItemEntity soldOf(const QString& productId, double quantity) {
    OrderItemEntity item = soldLine(productId, quantity, 100);
    item.product.id = productId;
    item.product.name = QStringLiteral("Tea");
    return item;
}

// Yesterday's sale of three packs of tea, brought back.
OrderEntity soldTea() {
    OrderEntity order;
    order.id = QStringLiteral("parent-tea");
    order.orderNumber = QStringLiteral("P-1");
    OrderDetailEntity detail;
    detail.cashboxId = QStringLiteral("cb-1");
    detail.orderItems = std::vector{soldOf(QStringLiteral("p-tea"), 3)};
    order.orderDetail = detail;
    return order;
}

// The notices shown over the page's window, oldest first.
QStringList notices(QWidget* window) {
    QStringList out;
    for (auto* bar : window->findChildren<AppFlashBar*>()) out << bar->message();
    return out;
}

// A return cheque is open in another tab when a sale is paid: the return cheque takes the paid
// one's place, but what was scanned during "print the receipt?" is the next customer's. It goes
// into a sale cheque of its own, the return untouched; a code that no cheque takes (nothing of
// it left on the shelf) is said to be not added, by its code.
TEST(QuickSaleCheckout, codesScannedWhileThePrintQuestionStandsGoToANewSaleChequeWhenAReturnIsOpen) {
    const QString other = QStringLiteral("4780002");
    const QString empty = QStringLiteral("4780009");
    for (const char* language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        QuickSaleOverSale w;
        Localization::initialize(QString::fromLatin1(language));
        w.store.put(shelfProduct(QStringLiteral("p-1"), kBarcode, 10));
        w.store.put(shelfProduct(QStringLiteral("p-2"), other, 10));
        w.store.put(shelfProduct(QStringLiteral("p-tea"), QStringLiteral("4780300"), 5));
        w.store.put(shelfProduct(QStringLiteral("p-9"), empty, 0));
        w.receipts.settings.mode = ReceiptPrintMode::ask;
        w.openPage();
        w.returns->add(GroceryCreateReturnEvent{{soldOf(QStringLiteral("p-tea"), 2)}, soldTea(), {}, false});
        w.settle();
        ASSERT_EQ(w.state().activeCheque()->saleType, ChequeSaleType::returnSale);
        const QString returned = w.state().activeCheque()->chequeId;
        w.bloc->add(GroceryCreateChequeEvent{});
        w.settle();
        w.scan(kBarcode);
        const QString paid = w.state().activeCheque()->chequeId;
        ASSERT_NE(paid, returned);
        w.pressPay();
        ASSERT_TRUE(waitUntil([] { return shownPrintQuestion() != nullptr; }, 20000));
        QWidget* focus = questionFocus();
        ASSERT_NE(focus, nullptr);
        for (const QString& code : {other, other, empty}) {
            QTest::keyClicks(focus, code);
            QTest::keyClick(focus, Qt::Key_Return);
        }
        QTest::keyClick(questionFocus(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return w.receipts.printed().size() == 1 && w.bloc->runningHandlers() == 0; }, 20000));
        w.settle();
        EXPECT_FALSE(w.state().chequeIndexOf(paid));
        const auto returnIndex = w.state().chequeIndexOf(returned);
        ASSERT_TRUE(returnIndex) << "the return cheque was closed";
        EXPECT_TRUE(w.state().cheques[*returnIndex].items.empty()) << "the next customer's goods went into the return";
        const auto* next = w.state().activeCheque();
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next->chequeId, returned);
        EXPECT_EQ(next->saleType, ChequeSaleType::sale);
        ASSERT_EQ(next->items.size(), 1U) << "the codes scanned during the question are in no cheque";
        EXPECT_EQ(next->items[0].id.value_or(QString()), QStringLiteral("p-2"));
        EXPECT_DOUBLE_EQ(valueOf(next->items[0].measurementValue), 2);
        const QStringList said = notices(w.window.get());
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const QString& text) {
            return text.startsWith(Localization::text(QStringLiteral("GROCERY_SCAN_NOT_ADDED"), {{QStringLiteral("code"), empty}}));
        })) << "the code no cheque took was not said: " << said.join(u'|').toStdString();
        waitForSlides(*w.window);
        EXPECT_TRUE(expectReadableAt(*w.window, w.window->size(), overlaysOf(*w.window)).isEmpty());
        saveScreen(*w.window, QStringLiteral("quick_sale_held_scan_not_added_%1").arg(QString::fromLatin1(language)));
    }
}

}  // namespace
}  // namespace marvo::test
