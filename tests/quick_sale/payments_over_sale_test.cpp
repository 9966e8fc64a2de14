// The quick sale's cheques paid on the real payment screen, handed over as the sale page hands
// them, over a real database file: a mixed payment split over cash, card and debt, and refunds of
// return cheques against their own parents' fiscal receipts after a restart.
#include <QApplication>
#include <QTest>

#include <memory>

#include "core/async/completer.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/payment/di/make_payment_for_sale.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"
#include "features/payment/public/marvo_pay_repository.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "features/quick_sale/di/quick_sale_route.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "quick_sale_over_sale.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/temp_folders.h"
#include "support/tendered_cash_cases.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "support/window_sizes.h"

namespace marvo::test::payments_over_sale_test {
namespace {

// No QR payment on this till: the screen's QR gate needs a repository, which nothing here calls.
class NoQrPayments final : public MarvoPayRepository {
public:
    QCoro::Task<MarvoPayInvoiceEntity> createInvoice(double, QString, QString, bool) override { throw refused(); }
    QCoro::Task<> attachInvoice(QString, QString) override { throw refused(); }
    QCoro::Task<> startSync(QString) override { throw refused(); }
    QCoro::Task<MarvoPayInvoiceEntity> getInvoiceStatus(QString) override { throw refused(); }
    QCoro::Task<> scanPay(QString, QString) override { throw refused(); }
    QCoro::Task<> registerPending(QString) override { co_return; }
    QCoro::Task<> unregisterPending(QString) override { co_return; }
    QCoro::Task<std::optional<MarvoPayPendingPayment>> findPending(QString) override { co_return std::nullopt; }
    QCoro::Task<> reconcile() override { co_return; }

private:
    static std::runtime_error refused() { return std::runtime_error("no QR payment here"); }
};

class Online final : public MarvoPayConnectivity {
public:
    [[nodiscard]] bool isOnline() const override { return true; }
    [[nodiscard]] Subscription onChange(std::function<void(bool)>) override { return {}; }
};

// The payment screen as the sale page opens it for a hand-over (the same arguments, the payment
// data of the store), with the sale page's context `sale`. The debt sheet gives the whole rest
// as a debt of the screen's customer, due in a week.
struct PaymentScreens {
    QuickSaleOverSale& w;
    FakeTypes types;
    FakeCashboxes cashboxes;
    NoQrPayments qr;
    Online online;
    FakeMarvoPay availability;
    TillSaleContext sale;
    std::vector<MakePaymentPageArgs> opened;

    explicit PaymentScreens(QuickSaleOverSale& world) : w(world) {
        types.types = {cashType(), cardType()};
        sale.shop.id = QStringLiteral("shop-1");
        sale.cashierName = QStringLiteral("Dilnoza Rashidova");
        sale.permissions.insert(QStringLiteral("order-debt"), true);
        sale.financesEnabled = true;
        sale.cashboxId = QStringLiteral("cb-1");
        CashboxEntity till;
        till.id = QStringLiteral("cb-1");
        cashboxes.cashbox = till;
    }
    // A till with a fiscal module.
    void withFiscalModule() {
        cashboxes.cashbox->ePos = Num(1);
    }

    QCoro::Task<PaymentOutcome> open(QWidget* over, TillPaymentOrder handOver) {
        PaymentTypeMap<double> quick;
        if (handOver.preselectedType) quick[*handOver.preselectedType] = handOver.preselectedAmount;
        MakePaymentPageArgs args = paymentArgsForSale(handOver, sale, *w.store.storage, quick);
        opened.push_back(args);
        MakePaymentPageServices s;
        s.payments = w.store.repo.get();
        s.paymentTypes = &types;
        s.cashboxes = &cashboxes;
        s.marvoPay = &qr;
        s.connectivity = &online;
        s.availability = &availability;
        s.openDebtSheet = [](QWidget* screen, DebtSheetArgs a) -> QCoro::Task<std::optional<double>> {
            auto* page = dynamic_cast<MakePaymentPage*>(screen);
            if (!page) co_return std::nullopt;
            const auto& customer = page->controller().state().customer;
            CreatedDebtEntity debt;
            debt.id = QStringLiteral("debt-") + a.orderId;
            debt.orderId = a.orderId;
            debt.amount = a.maxAmount;
            debt.repaymentDate = QDate(2026, 12, 24).toString(QStringLiteral("yyyy-MM-dd"));
            debt.customerId = customer.id.value_or(QString());
            debt.customerFirstName = customer.firstName.value_or(QString());
            debt.createdById = QStringLiteral("user-1");
            page->controller().add(AddDebtEvent{a.maxAmount, QString(), a.orderId, debt.repaymentDate, debt});
            co_return a.maxAmount;
        };
        auto shown = MakePaymentPage::open(over, std::move(args), std::move(s));
        co_return co_await std::move(shown);
    }
    // The payment screen once it offers its payment types.
    MakePaymentPage* screen() {
        MakePaymentPage* found = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            found = nullptr;
            for (auto* widget : w.window->findChildren<QWidget*>())
                if (auto* page = dynamic_cast<MakePaymentPage*>(widget);
                    page && page->isVisible() && !page->isClosed() && !page->grid()->tiles().isEmpty())
                    found = page;
            return found != nullptr;
        }, 10000)) << "no payment screen";
        return found;
    }
    // A tap on the screen's background: the amount being typed is taken.
    static void endTyping(MakePaymentPage* page) {
        auto* body = page->findChild<QWidget*>(QStringLiteral("makePaymentBody"));
        ASSERT_NE(body, nullptr);
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(body->width() - 10, body->height() - 10));
        QApplication::processEvents();
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QApplication::processEvents();
    }
    static PaymentTypeTile* tile(MakePaymentPage* page, const QString& id) {
        for (auto* t : page->grid()->tiles())
            if (t->args().id == id) return t;
        return nullptr;
    }
    static double chosen(MakePaymentPage* page, const QString& id) {
        for (const auto& [type, amount] : page->controller().state().selectedPaymentTypes)
            if (type.id == id) return amount;
        return -1;
    }
    // On the open screen: `cash` in cash, then the card takes the rest.
    void payCashThenCard(double cash) {
        MakePaymentPage* page = screen();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->controller().state().selectedPaymentTypes.empty()) << "something was chosen before the cashier";
        click(tile(page, QStringLiteral("pt-cash")));
        ASSERT_TRUE(waitUntil([&] { return page->chosen()->tile(QStringLiteral("pt-cash")) != nullptr; }));
        auto* field = page->chosen()->tile(QStringLiteral("pt-cash"))->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::number(cash));
        ASSERT_TRUE(waitUntil([&] { return chosen(page, QStringLiteral("pt-cash")) == cash; }));
        endTyping(page);
        click(tile(page, QStringLiteral("pt-card")));
        ASSERT_TRUE(waitUntil([&] { return chosen(page, QStringLiteral("pt-card")) > 0; }));
        pay(page);
    }
    // On the open screen: all of it as the customer's debt.
    void payOnDebt() {
        MakePaymentPage* page = screen();
        ASSERT_NE(page, nullptr);
        click(tile(page, QStringLiteral("debt")));
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().createdDebt && chosen(page, QStringLiteral("debt")) > 0; }));
        pay(page);
    }
    // On the open screen: all of it in cash.
    void payInCash() {
        MakePaymentPage* page = screen();
        ASSERT_NE(page, nullptr);
        click(tile(page, QStringLiteral("pt-cash")));
        ASSERT_TRUE(waitUntil([&] { return chosen(page, QStringLiteral("pt-cash")) != -1; }));
        pay(page);
    }
    void pay(MakePaymentPage* page) {
        ASSERT_TRUE(waitUntil([&] { return !page->buttons()->payButton()->params().isDisabled; }))
            << page->controller().state().payAmount;
        click(page->buttons()->payButton());
    }
};

// What a paid order holds that the back office is sent, without what differs from one order to
// the next (ids, numbers, times): its type and figures, lines, payments, debt and customer, and the
// operations queued for it.
QString paidAs(QuickSaleOverSale& w, const QString& orderId) {
    const OrderSnapshot o = w.store.order(orderId);
    QStringList out;
    out << QStringLiteral("type=%1 paid=%2").arg(o.orderType.value_or(QString()), o.isPaid.value_or(false) ? QStringLiteral("yes") : QStringLiteral("no"));
    const OrderDetailRecord d = o.orderDetail.value_or(OrderDetailRecord{});
    out << QStringLiteral("total=%1 cashbox=%2 shop=%3 customer=%4")
               .arg(d.totalPrice.value_or(0))
               .arg(d.cashboxId.value_or(QString()), d.shopId.value_or(QString()), d.customerId.value_or(QString()));
    for (const auto& line : d.orderItems.value_or(std::vector<OrderItemRecord>{}))
        out << QStringLiteral("line %1 x%2 at %3 = %4")
                   .arg(line.productId.value_or(QString()))
                   .arg(line.measurementValue.value_or(0))
                   .arg(line.price.value_or(0))
                   .arg(line.totalPrice.value_or(0));
    QStringList payments;
    for (const auto& p : d.orderPayments.value_or(std::vector<OrderPaymentRecord>{}))
        payments << QStringLiteral("payment %1 %2").arg(p.companyPaymentTypeId.value_or(QString())).arg(p.paidAmount.value_or(0));
    payments.sort();
    out << payments;
    if (o.debt) out << QStringLiteral("debt %1 due %2").arg(o.debt->amount.value_or(0)).arg(o.debt->repaymentDate.value_or(QString()));
    out << QStringLiteral("client debts %1").arg(w.store.count(QStringLiteral("SELECT count(*) FROM client_debts WHERE order_id = '") +
                                                               orderId + QStringLiteral("'")));
    const auto kinds = runSync(w.store.db->read([orderId](Sql& s) {
        QStringList found;
        Query q = s.query(QStringLiteral("SELECT kind FROM outbound_operations WHERE entity_id = ? ORDER BY kind"), {orderId});
        while (q.next()) found << sqlValueText(q.value(0));
        return found;
    }));
    out << QStringLiteral("queued ") + kinds.join(u',');
    return out.join(u'\n');
}

// The same goods sold on the classic sale: its open order, the lines added as its scans add them,
// the customer set as its customer field sets it.
SaleOrderEntity classicOrder(QuickSaleOverSale& w, const QString& productId, double quantity, const QString& customerId) {
    SaleOrderEntity order = runSync(w.sale->createOrder(QStringLiteral("cb-1"), QString(), QStringLiteral("shop-1")));
    AddItemRequest add;
    add.orderId = order.orderId.value_or(QString());
    add.productId = productId;
    add.quantity = quantity;
    order = runSync(w.sale->addItem(add, {}));
    if (!customerId.isEmpty()) order = runSync(w.sale->setCustomer(customerId, add.orderId, {}));
    return order;
}

void putCustomer(QuickSaleOverSale& w, const QString& id, const QString& name) {
    CustomerSnapshot c;
    c.id = id;
    c.firstName = name;
    runSync(w.store.db->dao<CustomerDao>().put(c));
}

CustomerEntity customerOf(const QString& id, const QString& name) {
    CustomerEntity c;
    c.id = id;
    c.firstName = name;
    return c;
}

// The cart's switch offers the mixed payment after the quick types; it opens the payment screen
// with nothing chosen and the cashier splits the cheque there: half cash, half card. A second
// cheque goes wholly on its customer's debt. Each is stored, and queued for the back office, as
// the classic sale's same payment of the same goods.
TEST(QuickSaleMixedPayment, aSplitAndADebtFromTheQuickSaleAreStoredAsTheClassicSaleStoresThem) {
    QuickSaleOverSale w;
    w.store.put(shelfProduct(QStringLiteral("p-milk"), QStringLiteral("4780100"), 20));
    putCustomer(w, QStringLiteral("c-ali"), QStringLiteral("Ali"));
    FakeTypes quickTypes;
    quickTypes.types = {cashType()};
    w.usePaymentTypes(borrowedBy(quickTypes));
    PaymentScreens screens(w);
    w.hostSetup = [&screens](QuickSaleHost& host) {
        host.pay = [&screens](QWidget* over, TillPaymentOrder order, TillSaleContext) { return screens.open(over, std::move(order)); };
    };
    w.openPage();
    w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cb-1")});
    w.settle();

    struct Case {
        const char* what;
        QString customer;
        std::function<void()> cashier;
    };
    const Case cases[] = {
        {"half cash, half card", QString(), [&] { screens.payCashThenCard(100); }},
        {"on the customer's debt", QStringLiteral("c-ali"), [&] { screens.payOnDebt(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.scan(QStringLiteral("4780100"));
        w.scan(QStringLiteral("4780100"));
        if (!c.customer.isEmpty()) w.bloc->add(GroceryAddClientEvent{customerOf(c.customer, QStringLiteral("Ali"))});
        w.settle();
        const QString chequeId = w.state().activeCheque()->chequeId;
        QWidget* mixed = w.page->cart()->mixedPaymentButton();
        ASSERT_NE(mixed, nullptr) << "the switch offers no mixed payment";
        ASSERT_TRUE(mixed->isVisible());
        const int selected = w.state().selectedPaymentIndex;
        PaymentScreens::click(mixed);
        ASSERT_NO_FATAL_FAILURE(c.cashier());
        ASSERT_TRUE(waitUntil([&] { return !w.state().chequeIndexOf(chequeId); }, 20000)) << "the paid cheque stays open";
        EXPECT_EQ(w.state().selectedPaymentIndex, selected) << "the mixed payment changed the switch's choice";
        ASSERT_FALSE(screens.opened.empty());
        EXPECT_TRUE(screens.opened.back().selectedPaymentTypes.empty()) << "a type was chosen before the screen opened";

        // The classic sale's same payment of the same goods, on the same screen.
        const SaleOrderEntity classic = classicOrder(w, QStringLiteral("p-milk"), 2, c.customer);
        TillPaymentOrder handOver;
        handOver.route = QStringLiteral("/payment");
        handOver.order = classic;
        if (!c.customer.isEmpty()) handOver.customer = customerOf(c.customer, QStringLiteral("Ali"));
        handOver.subtotal = valueOf(classic.totalPrice);
        auto paying = screens.open(w.window.get(), handOver);
        c.cashier();
        const PaymentOutcome result = runSync(std::move(paying));
        ASSERT_EQ(result.kind, PaymentOutcomeKind::paid);
        EXPECT_EQ(paidAs(w, chequeId).toStdString(), paidAs(w, classic.orderId.value_or(QString())).toStdString());
        EXPECT_TRUE(paidAs(w, chequeId).contains(c.customer.isEmpty() ? QStringLiteral("payment pt-card 100") : QStringLiteral("debt 200")))
            << paidAs(w, chequeId).toStdString();
    }
}

// A line of a sold order as the sales history gives it, its product with a fiscal class code.
OrderItemEntity soldOf(const QString& productId, double quantity) {
    OrderItemEntity item = soldLine(productId, quantity, 100);
    item.product.id = productId;
    item.product.name = QStringLiteral("Tea ") + productId;
    CustomFieldEntity code;
    code.customFieldSystemName = QStringLiteral("CLASS_CODE");
    code.customFieldValue = QStringLiteral("10202001001000000");
    item.product.customFields = std::vector<CustomFieldEntity>{code};
    return item;
}

// A sale fiscalised as receipt `seq`, paid partly with loyalty balance, of `customer`.
OrderEntity fiscalisedSale(const QString& id, const QString& productId, const QString& seq, double loyalty, const QString& customer) {
    OrderEntity order;
    order.id = id;
    order.orderNumber = QStringLiteral("N-") + id;
    order.orderType = QStringLiteral("SALE");
    OrderDetailEntity detail;
    detail.cashboxId = QStringLiteral("cb-1");
    detail.customerId = customer;
    detail.loyaltyPayment = Num(loyalty);
    detail.orderItems = std::vector{soldOf(productId, 2)};
    order.orderDetail = detail;
    EposInfoEntity epos;
    epos.terminalId = QStringLiteral("EP000000000") + seq;
    epos.receiptSeq = seq;
    epos.fiscalSign = QStringLiteral("FS-") + seq;
    epos.dateTime = QStringLiteral("2026-12-16 1%1:00:00").arg(seq);
    order.eposInfo = epos;
    return order;
}

void putDebt(QuickSaleOverSale& w, const QString& customer, double amount) {
    ClientDebtSnapshot debt;
    debt.id = QStringLiteral("debt-") + customer;
    debt.companyId = QStringLiteral("company-1");
    debt.customer = ClientDebtCustomerRecord{customer, customer, customer, QString()};
    debt.amount = amount;
    debt.paidAmount = 0;
    debt.createdAt = QStringLiteral("2026-12-01T10:00:00Z");
    debt.status = QStringLiteral("unpaid");
    runSync(w.store.db->dao<ClientDebtDao>().put(debt));
}

// Two return cheques open side by side, kept over a restart, each paid back on a till with a
// fiscal module: each refund goes against its own parent's fiscal receipt, and each payment screen
// gets its own parent's loyalty part and its own customer's debts.
TEST(QuickSaleReturnParents, twoReturnsPaidAfterARestartRefundAgainstTheirOwnParentsReceipts) {
    TempFolders folders;
    const QString dir = folders.documents();
    const OrderEntity first = fiscalisedSale(QStringLiteral("sold-1"), QStringLiteral("p-tea"), QStringLiteral("1"), 30, QStringLiteral("c-ali"));
    const OrderEntity second = fiscalisedSale(QStringLiteral("sold-2"), QStringLiteral("p-coffee"), QStringLiteral("2"), 0, QStringLiteral("c-vali"));
    {
        QuickSaleOverSale before(dir);
        for (const QString& id : {QStringLiteral("p-tea"), QStringLiteral("p-coffee")}) before.store.put(shelfProduct(id, QString(), 5));
        putCustomer(before, QStringLiteral("c-ali"), QStringLiteral("Ali"));
        putCustomer(before, QStringLiteral("c-vali"), QStringLiteral("Vali"));
        putDebt(before, QStringLiteral("c-ali"), 40000);
        putDebt(before, QStringLiteral("c-vali"), 7000);
        before.start();
        before.returns->add(GroceryCreateReturnEvent{{soldOf(QStringLiteral("p-tea"), 2)}, first, {}, true});
        before.settle();
        before.returns->add(GroceryCreateReturnEvent{{soldOf(QStringLiteral("p-coffee"), 1)}, second, {}, true});
        before.settle();
        ASSERT_EQ(before.state().cheques.size(), 2U);
        before.flush();
    }
    QuickSaleOverSale w(dir);
    PaymentScreens screens(w);
    screens.withFiscalModule();
    // The sale page still holds another return: its fiscal receipt, loyalty part and debts are
    // none of these cheques'.
    screens.sale.eposInfo = EposInfoEntity{QStringLiteral("qr"), QStringLiteral("FS-9"), QStringLiteral("EP9"), QStringLiteral("9"),
                                           QStringLiteral("2026-12-01 09:00:00")};
    screens.sale.returnLoyaltyPayment = 0;
    screens.sale.customerDebt.totalActiveDebtAmount = Num(123456);
    w.hostSetup = [&screens](QuickSaleHost& host) {
        host.pay = [&screens](QWidget* over, TillPaymentOrder order, TillSaleContext) { return screens.open(over, std::move(order)); };
    };
    w.openPage();
    ASSERT_EQ(w.state().cheques.size(), 2U) << "the return cheques did not outlive the restart";
    struct Expected {
        QString parent;
        QString seq;
        double loyalty;
        double debts;
    };
    const Expected expected[] = {{QStringLiteral("sold-1"), QStringLiteral("1"), 30, 40000},
                                 {QStringLiteral("sold-2"), QStringLiteral("2"), 0, 7000}};
    // The second cheque is paid first: the screen's order is no guide.
    for (int index : {1, 0}) {
        SCOPED_TRACE(index);
        w.bloc->add(GrocerySwitchChequeEvent{index});
        w.settle();
        const GroceryChequeEntity cheque = *w.state().activeCheque();
        ASSERT_EQ(cheque.saleType, ChequeSaleType::returnSale);
        const Expected& e = expected[index];
        w.pressPay();
        ASSERT_NO_FATAL_FAILURE(screens.payInCash());
        ASSERT_TRUE(waitUntil([&] { return !w.state().chequeIndexOf(cheque.chequeId); }, 20000))
            << "the refunded cheque stays open";
        const MakePaymentPageArgs& got = screens.opened.back();
        EXPECT_DOUBLE_EQ(got.returnLoyaltyPayment, e.loyalty);
        EXPECT_DOUBLE_EQ(valueOf(got.customerDebt.totalActiveDebtAmount), e.debts);
        nlohmann::ordered_json refund;
        for (const auto& request : w.store.fiscal.received)
            if (request.value("method", std::string()) == "refund" &&
                request.value("externalID", std::string()) == cheque.chequeId.toStdString())
                refund = request;
        ASSERT_TRUE(refund.is_object()) << "no refund was fiscalised for " << cheque.chequeId.toStdString();
        EXPECT_EQ(refund["refundInfo"].value("receiptSeq", std::string()), e.seq.toStdString()) << refund.dump();
        EXPECT_EQ(refund["refundInfo"].value("fiscalSign", std::string()), ("FS-" + e.seq).toStdString()) << refund.dump();
        EXPECT_EQ(refund["refundInfo"].value("terminalId", std::string()), ("EP000000000" + e.seq).toStdString()) << refund.dump();
        const OrderSnapshot stored = w.store.order(cheque.chequeId);
        EXPECT_EQ(stored.parentId, e.parent);
        EXPECT_TRUE(stored.isPaid.value_or(false));
    }
}

// A sale cheque's payment screen (and the debt sheet it opens) shows the debts of the cheque's
// own customer, whoever the sale page last looked up: a return picked from the menu tells the
// sale page of the returned order's customer.
TEST(QuickSaleCustomerDebts, aSaleChequesPaymentShowsTheDebtsOfItsOwnCustomer) {
    QuickSaleOverSale w;
    w.store.put(shelfProduct(QStringLiteral("p-tea"), QStringLiteral("4780001"), 10));
    putCustomer(w, QStringLiteral("c-ali"), QStringLiteral("Ali"));
    putCustomer(w, QStringLiteral("c-vali"), QStringLiteral("Vali"));
    putDebt(w, QStringLiteral("c-ali"), 40000);
    putDebt(w, QStringLiteral("c-vali"), 7000);
    PaymentScreens screens(w);
    // What the sale page holds after the return of Ali's order was picked.
    screens.sale.customerDebt.totalActiveDebtAmount = Num(40000);
    w.hostSetup = [&screens](QuickSaleHost& host) {
        host.pay = [&screens](QWidget* over, TillPaymentOrder order, TillSaleContext) { return screens.open(over, std::move(order)); };
    };
    w.openPage();
    struct Case {
        const char* name;
        QString customer;
        double debts;
    };
    const Case cases[] = {{"Vali's cheque", QStringLiteral("c-vali"), 7000}, {"a cheque without a customer", QString(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.scan(QStringLiteral("4780001"));
        if (!c.customer.isEmpty()) {
            w.bloc->add(GroceryAddClientEvent{customerOf(c.customer, c.customer)});
            w.settle();
        }
        const QString chequeId = w.state().activeCheque()->chequeId;
        w.pressPay();
        MakePaymentPage* page = screens.screen();
        ASSERT_NE(page, nullptr);
        EXPECT_DOUBLE_EQ(valueOf(page->controller().state().customerDebt.totalActiveDebtAmount), c.debts);
        ASSERT_NO_FATAL_FAILURE(screens.payInCash());
        ASSERT_TRUE(waitUntil([&] { return !w.state().chequeIndexOf(chequeId); }, 20000)) << "the paid cheque stays open";
        w.settle();
    }
}

QCoro::Task<PaymentOutcome> answerOf(Completer<PaymentOutcome>* answer) {
    auto waiting = answer->future();
    co_return co_await std::move(waiting);
}

// The page goes (the cashier leaves the grocery sale) while its payment screen is still open; the
// screen's answer coming after it touches nothing of the page.
TEST(QuickSalePaymentScreen, anAnswerAfterThePageWentTouchesNothingOfIt) {
    for (const bool paid : {true, false}) {
        SCOPED_TRACE(paid ? "paid" : "left");
        QuickSaleOverSale w;
        w.store.put(shelfProduct(QStringLiteral("p-milk"), QStringLiteral("4780100"), 20));
        Completer<PaymentOutcome> answer;
        int asked = 0;
        w.hostSetup = [&](QuickSaleHost& host) {
            host.pay = [&](QWidget*, TillPaymentOrder, TillSaleContext) {
                ++asked;
                return answerOf(&answer);
            };
        };
        w.openPage();
        w.scan(QStringLiteral("4780100"));
        w.pressPay();
        ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
        // The page goes with its hold on the key gate.
        w.window.reset();
        w.gate.reset();
        answer.complete(paid ? PaymentOutcome::paid() : PaymentOutcome::cancelled());
        w.settle();
        EXPECT_EQ(w.state().cheques.size(), 1U);
    }
}

// The cash the customer hands over for a quick-sale cheque, on the payment screen its mixed payment
// opens: whatever brought the keys to the cash amount (F1, a tap on the cash tile), the first digit
// replaces the amount the screen filled in, the figures follow the field and L pays what it shows.
// A change far above the cheque is asked about first: putting it right pays nothing, paying pays.
struct QuickSaleCash {
    QuickSaleOverSale w;
    FakeTypes quickTypes;
    std::unique_ptr<PaymentScreens> screens;
    static constexpr double total = 200;  // two of a product at 100

    QuickSaleCash() {
        w.store.put(shelfProduct(QStringLiteral("p-milk"), QStringLiteral("4780100"), 1000));
        quickTypes.types = {cashType()};
        w.usePaymentTypes(borrowedBy(quickTypes));
        screens = std::make_unique<PaymentScreens>(w);
        w.hostSetup = [this](QuickSaleHost& host) {
            host.pay = [this](QWidget* over, TillPaymentOrder order, TillSaleContext) { return screens->open(over, std::move(order)); };
        };
        w.openPage();
        w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cb-1")});
        w.settle();
    }
    // The payment screen of the open cheque (two of the product, put in when it is empty).
    MakePaymentPage* openScreen() {
        if (!w.state().activeCheque() || w.state().activeCheque()->items.empty()) {
            w.scan(QStringLiteral("4780100"));
            w.scan(QStringLiteral("4780100"));
        }
        // The screen left with Back hands the page back once the payment's run has ended.
        EXPECT_TRUE(waitUntil([&] { return !w.page->checkout().state().busy(); })) << "the last payment never ended";
        QWidget* mixed = w.page->cart()->mixedPaymentButton();
        EXPECT_NE(mixed, nullptr);
        if (!mixed) return nullptr;
        PaymentScreens::click(mixed);
        MakePaymentPage* page = screens->screen();
        if (page) EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == w.window.get(); }));
        return page;
    }
    static void key(MakePaymentPage* page, Qt::Key k) {
        QTest::keyClick(page, k);
        QApplication::processEvents();
    }
    // The cash amount once it holds the keys.
    static SelectedPaymentTypeTile* cashHoldingTheKeys(MakePaymentPage* page) {
        SelectedPaymentTypeTile* cash = nullptr;
        const bool holds = waitUntil([&] {
            cash = page->chosen()->tile(QStringLiteral("pt-cash"));
            return cash && QApplication::focusWidget() == cash->field();
        });
        return holds ? cash : nullptr;
    }
    [[nodiscard]] bool paid(const QString& chequeId) { return waitUntil([&] { return !w.state().chequeIndexOf(chequeId); }, 20000); }
    // The question about the change, while it stands.
    [[nodiscard]] CommonAlertDialog* asked() const {
        auto* dialog = w.window->findChild<CommonAlertDialog*>(QStringLiteral("makePaymentLargeChangeDialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
};

TEST(QuickSalePaymentScreen, theTenderedCashReplacesTheAmountShownAndTheChangeFollowsIt) {
    QuickSaleCash q;
    const std::pair<const char*, std::function<void(MakePaymentPage*)>> ways[] = {
        {"F1", [](MakePaymentPage* page) { QuickSaleCash::key(page, Qt::Key_F1); }},
        {"a tap on the cash tile", [](MakePaymentPage* page) { PaymentScreens::click(PaymentScreens::tile(page, QStringLiteral("pt-cash"))); }},
    };
    for (const auto& [way, comeToCash] : ways)
        for (const auto& c : tenderedCashCases()) {
            SCOPED_TRACE(std::string(way) + ", " + c.name);
            MakePaymentPage* page = q.openScreen();
            ASSERT_NE(page, nullptr);
            const QString chequeId = q.w.state().activeCheque()->chequeId;
            comeToCash(page);
            SelectedPaymentTypeTile* cash = QuickSaleCash::cashHoldingTheKeys(page);
            ASSERT_NE(cash, nullptr) << "the keys go to the cash amount";
            EXPECT_EQ(cash->field()->text(), QStringLiteral("200"));
            for (const auto& step : c.steps) {
                ASSERT_TRUE(sendTenderStep(step));
                QApplication::processEvents();
            }
            EXPECT_EQ(cash->field()->text(), c.text);
            ASSERT_TRUE(waitUntil([&] { return page->controller().state().payAmount == c.amount; })) << page->controller().state().payAmount;
            EXPECT_EQ(page->prices()->restText(), FormatNumber::formatWithCurrency(std::abs(QuickSaleCash::total - c.amount), QStringLiteral("UZS")));
            if (c.amount < QuickSaleCash::total) {
                QuickSaleCash::key(page, Qt::Key_L);
                q.w.settle();
                EXPECT_TRUE(q.w.state().chequeIndexOf(chequeId)) << "short of the total nothing is paid";
                page->requestBack();
                q.w.settle();
                continue;
            }
            QuickSaleCash::key(page, Qt::Key_L);
            ASSERT_TRUE(q.paid(chequeId)) << "the paid cheque stays open";
            EXPECT_TRUE(paidAs(q.w, chequeId).contains(QStringLiteral("payment pt-cash %1").arg(c.amount))) << paidAs(q.w, chequeId).toStdString();
        }
}

TEST(QuickSalePaymentScreen, aChangeFarAboveTheChequeIsAskedAboutBeforeAnythingIsPaid) {
    QuickSaleCash q;
    for (const bool payIt : {false, true}) {
        SCOPED_TRACE(payIt ? "the cashier pays the change" : "the cashier puts the amount right");
        MakePaymentPage* page = q.openScreen();
        ASSERT_NE(page, nullptr);
        const QString chequeId = q.w.state().activeCheque()->chequeId;
        QuickSaleCash::key(page, Qt::Key_F1);
        SelectedPaymentTypeTile* cash = QuickSaleCash::cashHoldingTheKeys(page);
        ASSERT_NE(cash, nullptr);
        ASSERT_TRUE(sendTenderStep(typed("1000000")));
        QApplication::processEvents();
        QuickSaleCash::key(page, Qt::Key_L);
        ASSERT_TRUE(waitUntil([&] { return q.asked() != nullptr; })) << "paid without asking";
        if (payIt) {
            PaymentScreens::click(q.asked()->confirmButton());
            ASSERT_TRUE(q.paid(chequeId));
            EXPECT_TRUE(paidAs(q.w, chequeId).contains(QStringLiteral("payment pt-cash %1").arg(1000000.0))) << paidAs(q.w, chequeId).toStdString();
            continue;
        }
        PaymentScreens::click(q.asked()->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return q.asked() == nullptr && !page->isPaymentRunning(); }));
        q.w.window->activateWindow();
        ASSERT_EQ(QuickSaleCash::cashHoldingTheKeys(page), cash) << "the keys are back on the cash amount";
        EXPECT_EQ(cash->field()->selectedText(), cash->field()->text());
        q.w.settle();
        EXPECT_TRUE(q.w.state().chequeIndexOf(chequeId)) << "putting it right pays nothing";
        ASSERT_TRUE(sendTenderStep(typed("500")));
        QApplication::processEvents();
        QuickSaleCash::key(page, Qt::Key_L);
        ASSERT_TRUE(q.paid(chequeId));
        EXPECT_TRUE(paidAs(q.w, chequeId).contains(QStringLiteral("payment pt-cash 500"))) << paidAs(q.w, chequeId).toStdString();
    }
}

// The mixed-payment choice as the cashier sees it: the switch's last option beside the quick
// types, and the payment screen it opens with nothing chosen, then split over cash and card.
TEST(QuickSaleMixedPaymentScreens, readableInRussianAndEnglishAtBothSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() {
            qApp->setStyleSheet(QString());
            Localization::initialize(QStringLiteral("en"));
        }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        QuickSaleOverSale w;
        Localization::initialize(QString::fromLatin1(locale));
        const QString tail = QString::fromLatin1(locale);
        ProductSnapshot milk = shelfProduct(QStringLiteral("p-milk"), QStringLiteral("4780100"), 20);
        w.store.put(milk);
        FakeTypes quickTypes;
        PaymentTypeEntity uzcard = cardType();
        uzcard.paymentTypeId = QStringLiteral("a0ed9cff-9576-432f-849b-7bbcc2fed641");
        quickTypes.types = {cashType(), uzcard};
        w.usePaymentTypes(borrowedBy(quickTypes));
        PaymentScreens screens(w);
        screens.types.types = {cashType(), uzcard};
        bool refuse = false;  // the payment fails, as when the fiscal module refuses the lines
        w.hostSetup = [&screens, &refuse](QuickSaleHost& host) {
            host.pay = [&screens, &refuse](QWidget* over, TillPaymentOrder order, TillSaleContext) -> QCoro::Task<PaymentOutcome> {
                // The cheque's lines carry no fiscal code: the payment screen's own refusal.
                if (refuse) co_return PaymentOutcome::failed(MakePaymentBloc::fiscalCodesError(order.order.items).value_or(QString()));
                auto shown = screens.open(over, std::move(order));
                co_return co_await std::move(shown);
            };
        };
        w.openPage();
        w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cb-1")});
        for (int i = 0; i < 3; ++i) w.scan(QStringLiteral("4780100"));
        ASSERT_NE(w.page->cart()->mixedPaymentButton(), nullptr);
        expectReadableAtBothSizes(*w.window, QStringLiteral("quick_sale_mixed_payment_switch_") + tail);
        PaymentScreens::click(w.page->cart()->mixedPaymentButton());
        MakePaymentPage* page = screens.screen();
        ASSERT_NE(page, nullptr);
        expectReadableAtBothSizes(*w.window, QStringLiteral("quick_sale_mixed_payment_screen_") + tail);
        PaymentScreens::click(PaymentScreens::tile(page, QStringLiteral("pt-cash")));
        ASSERT_TRUE(waitUntil([&] { return page->chosen()->tile(QStringLiteral("pt-cash")) != nullptr; }));
        auto* field = page->chosen()->tile(QStringLiteral("pt-cash"))->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("100"));
        PaymentScreens::endTyping(page);
        PaymentScreens::click(PaymentScreens::tile(page, QStringLiteral("pt-card")));
        ASSERT_TRUE(waitUntil([&] { return PaymentScreens::chosen(page, QStringLiteral("pt-card")) == 200; }));
        page->setFocus();
        expectReadableAtBothSizes(*w.window, QStringLiteral("quick_sale_mixed_payment_split_") + tail);
        page->requestBack();
        w.settle();
        // A payment that failed says why over the page, and the cheque stays.
        refuse = true;
        ASSERT_TRUE(waitUntil([&] { return w.page->checkout().state().phase == CheckoutPhase::idle; }));
        PaymentScreens::click(w.page->cart()->mixedPaymentButton());
        ASSERT_TRUE(waitUntil([&] { return w.page->checkout().state().phase == CheckoutPhase::idle && w.window->findChild<AppFlashBar*>(); }))
            << "the failure is not said";
        expectReadableAtBothSizes(*w.window, QStringLiteral("quick_sale_payment_failed_") + tail);
        EXPECT_EQ(w.state().activeCheque()->items.size(), 1u) << "the failed payment took the cheque";
    }
}

}  // namespace
}  // namespace marvo::test::payments_over_sale_test
