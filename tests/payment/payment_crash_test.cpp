// The program is killed at each step between "pay" and the committed outbound operation; after a
// restart the cashier pays again. Whatever the step, there is one paid order, one fiscal receipt,
// one queued order create and one stock move.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <functional>

#include "core/services/localization/localization.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_controllers.h"
#include "features/till/data/till_session_lookups.h"
#include "features/till/data/till_session_orders.h"
#include "features/till/data/till_session_references.h"
#include "features/till/data/till_session_shift.h"
#include "payment/payment_store_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace {

constexpr auto kDirVar = "MARVO_PAY_CRASH_DIR";
constexpr auto kStepVar = "MARVO_PAY_CRASH_AT";
constexpr auto kPortVar = "MARVO_PAY_CRASH_FISCAL_PORT";

SaleOrderItemEntity fiscalLine() {
    SaleOrderItemEntity line;
    line.productId = QStringLiteral("p-1");
    line.measurementValue = 2;
    line.price = 100;
    line.totalPrice = 200;
    SaleProductEntity product;
    product.barcode = QStringLiteral("4780001");
    CustomFieldEntity code;
    code.customFieldSystemName = QStringLiteral("CLASS_CODE");
    code.customFieldValue = QStringLiteral("10202001001000000");
    product.customFields = std::vector<CustomFieldEntity>{code};
    line.product = product;
    return line;
}

// The cashier's press of "pay" on a screen just opened: cash for the whole order, fiscalised.
Progress payOnce(PaymentStore& store) {
    FakeTypes types;
    FakeCashboxes cashboxes;
    MakePaymentInputs in;
    in.totalPrice = 200;
    in.retailPrecision = 2;
    in.financesEnabled = true;
    MakePaymentBloc bloc(in, MakePaymentServices{*store.repo, types, cashboxes, nullptr});
    bloc.add(SelectPaymentEvent{cashType()});
    DoMakePaymentEvent e;
    e.order.orderId = QStringLiteral("o-1");
    e.order.orderNumber = QStringLiteral("N-o-1");
    e.order.items = {fiscalLine()};
    e.orderType = QStringLiteral("SALE");
    e.sendEpos = true;
    bloc.add(e);
    waitUntil([&] {
        const auto s = bloc.state().makePaymentStatus;
        return s == Progress::success || s == Progress::failure;
    }, 20000);
    return bloc.state().makePaymentStatus;
}

// Starts this test program again as a child that runs `filter` and dies at `step`, and waits for
// it to end. `whileRunning` is called as it runs: the fake fiscal service answers on this
// process's event loop, and a step the child cannot reach by itself is killed from here.
QProcess::ExitStatus runChild(const char* filter, const QString& dir, const char* step, quint16 fiscalPort,
                              const std::function<void(QProcess&)>& whileRunning = {}) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDirVar), dir);
    env.insert(QString::fromLatin1(kStepVar), QString::fromLatin1(step));
    env.insert(QString::fromLatin1(kPortVar), QString::number(fiscalPort));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    EXPECT_TRUE(child.waitForStarted());
    EXPECT_TRUE(waitUntil([&] {
        if (whileRunning) whileRunning(child);
        return child.state() == QProcess::NotRunning;
    }, 60000));
    return child.exitStatus();
}

// The signed-in cashier of shop-1 at cashbox cb-1 (the account calls need the back office).
class RoadShift final : public TillSessionShift {
public:
    using TillSessionShift::TillSessionShift;
    QCoro::Task<UserEntity> getUserSelf(bool) override {
        UserEntity u;
        u.id = QStringLiteral("user-1");
        u.currentShopId = QStringLiteral("shop-1");
        u.currentCashboxId = QStringLiteral("cb-1");
        co_return u;
    }
};

// The sale road of one run of the program over the database file in `dir`: the sale controller
// with the session's cart services and fiscal journal, and the payment over the same file.
struct SaleRoad {
    PaymentStore store;
    OpenOrderWriteQueue queue;
    // Order ids unique to this process, as a real id generator gives them.
    SequentialIds orderIds{QStringLiteral("o%1-").arg(QCoreApplication::applicationPid())};
    std::unique_ptr<TillSessionLookups> lookups;
    std::unique_ptr<TillSessionOrders> orders;
    std::unique_ptr<TillSessionReferences> references;
    std::unique_ptr<RoadShift> shift;
    std::unique_ptr<SaleBloc> bloc;
    std::unique_ptr<SaleShiftGateBloc> gate;  // tied to bloc, the cart

    SaleRoad(const QString& dir, quint16 fiscalPort) : store(dir, 5000, fiscalPort) {
        Localization::initialize(QStringLiteral("en"));
        auto client = std::make_shared<SaleDbClient>(*store.db, *store.storage, queue, orderIds, store.clock);
        auto reference = std::make_shared<SaleReferenceData>(*store.db, *store.storage);
        auto discountLimits = std::make_shared<DiscountLimitRepository>(*store.db, *store.storage);
        lookups = std::make_unique<TillSessionLookups>(TillSessionLookups::Parts{
            std::make_shared<SaleProductLookup>(*store.db, *store.storage), reference, discountLimits, store.db.get(),
            store.storage.get()});
        orders = std::make_unique<TillSessionOrders>(TillSessionOrders::Parts{
            std::make_shared<SaleRepositoryImpl>(client), client, store.db.get(),
            std::make_shared<FiscalTransactionJournal>(*store.kv), reference});
        references = std::make_unique<TillSessionReferences>(TillSessionReferences::Parts{reference, discountLimits, store.storage.get()});
        shift = std::make_unique<RoadShift>(TillSessionShift::Parts{nullptr, reference, nullptr});
        bloc = std::make_unique<SaleBloc>(
            SaleBloc::Inputs{*lookups, *orders, *references, *shift, *store.storage, *store.kv, false, false, nullptr});
        gate = makeSaleShiftGate(*bloc, *shift, *store.storage, *store.kv);
    }
    ~SaleRoad() {
        settle();
        gate.reset();
        bloc.reset();
    }
    const SaleState& state() const { return bloc->state(); }
    void settle() {
        for (int round = 0; round < 3; ++round) {
            waitUntil([&] { return bloc->runningHandlers() == 0 && gate->runningHandlers() == 0 && queue.busyOrders() == 0; }, 20000);
            waitUntil([] { return false; }, 20);
        }
    }
    // What the sale page does when it opens: the user, then the sale's order.
    void start() {
        gate->add(GetUserSelfEvent{false});
        ASSERT_TRUE(waitUntil([&] { return state().getUserSelfStatus == RequestStatus::success; }));
        bloc->add(CreateOrderEvent{QStringLiteral("cb-1"), QStringLiteral("shop-1"), QStringLiteral("h-1")});
        ASSERT_TRUE(waitUntil([&] { return state().createOrderStatus == RequestStatus::success; }));
        settle();
    }
    void scan(const QString& productId, double quantity) {
        bloc->add(AddItemEvent{productId, Num(quantity), Num(1000), std::nullopt, std::nullopt, std::nullopt, false,
                               std::nullopt});
        settle();
    }
    // The cashier pays the cart in cash, as the payment sheet sends it.
    Progress pay(bool sendEpos = true) {
        const SaleOrderEntity order = state().order;
        FakeTypes types;
        FakeCashboxes cashboxes;
        MakePaymentInputs in;
        in.totalPrice = order.totalPrice.value_or(Num(0)).toDouble();
        in.retailPrecision = 2;
        in.financesEnabled = true;
        MakePaymentBloc payment(in, MakePaymentServices{*store.repo, types, cashboxes, nullptr});
        payment.add(SelectPaymentEvent{cashType()});
        DoMakePaymentEvent e;
        e.order = order;
        e.orderType = QStringLiteral("SALE");
        e.sendEpos = sendEpos;
        payment.add(e);
        waitUntil([&] {
            const auto s = payment.state().makePaymentStatus;
            return s == Progress::success || s == Progress::failure;
        }, 20000);
        return payment.state().makePaymentStatus;
    }
};

// A product of shop-1 with a price, ten in stock and its fiscal class code.
ProductSnapshot fiscalProduct(const QString& id) {
    ProductTableData row;
    row.id = id;
    row.name = QStringLiteral("Product ") + id;
    row.barcode = QStringLiteral("4780001");
    ProductShopPriceTableData price;
    price.productId = id;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = 100;
    ProductShopStockTableData stock;
    stock.productId = id;
    stock.shopId = QStringLiteral("shop-1");
    stock.totalActiveMeasurementValue = 10;
    ProductCustomFieldTableData code;
    code.productId = id;
    code.customFieldSystemName = QStringLiteral("CLASS_CODE");
    code.customFieldValue = QStringLiteral("10202001001000000");
    return ProductSnapshot(row, {}, {stock}, {price}, {}, {}, {}, {}, {}, {}, {code});
}

int saleSends(const FakeFiscalService& fiscal) {
    int n = 0;
    for (const auto& body : fiscal.received) n += body.value("method", std::string()) == "sale" ? 1 : 0;
    return n;
}

}  // namespace

// Runs only inside the child process that PaymentCrash starts.
TEST(PaymentCrashChild, payAndDieAtTheStep) {
    const QString dir = qEnvironmentVariable(kDirVar);
    if (dir.isEmpty()) GTEST_SKIP() << "started by PaymentCrash only";
    const QByteArray step = qgetenv(kStepVar);
    PaymentStore store(dir, 5000, static_cast<quint16>(qEnvironmentVariableIntValue(kPortVar)));
    store.client->setFaultPoint([step](const char* at) {
        if (step == at) std::raise(SIGKILL);
    });
    payOnce(store);
    ADD_FAILURE() << "the process was not killed at " << step.constData();
}

TEST(PaymentCrash, killedAtEachStepThenPaidAgainGivesExactlyOneOfEverything) {
    for (const char* step : {"fiscal:before-send", "fiscal:answered", "write:before-commit", "write:committed"}) {
        SCOPED_TRACE(step);
        TempFolders folders;
        // Taken once: every store below points the program's folders elsewhere for its life.
        const QString dir = folders.documents();
        FakeFiscalService fiscal;
        {
            PaymentStore seed(dir);
            seed.put(stockedProduct("p-1", 10));
            seed.put(openOrder("o-1", {orderLine("p-1", 2, 100)}));
        }

        EXPECT_EQ(runChild("PaymentCrashChild.payAndDieAtTheStep", dir, step, fiscal.port()), QProcess::CrashExit);

        PaymentStore restarted(dir, 5000, fiscal.port());
        EXPECT_EQ(payOnce(restarted), Progress::success);
        const auto paid = restarted.order("o-1");
        EXPECT_EQ(paid.isPaid, true);
        EXPECT_EQ(fiscal.receipts.size(), 1u);
        ASSERT_TRUE(paid.eposInfo);
        EXPECT_EQ(paid.eposInfo->receiptSeq, "45");
        EXPECT_EQ(restarted.count("SELECT count(*) FROM outbound_operations WHERE deduplication_key = 'order:create:o-1'"), 1);
        EXPECT_EQ(restarted.active("p-1"), 8);
        // A second press after success changes nothing.
        EXPECT_EQ(payOnce(restarted), Progress::success);
        EXPECT_EQ(fiscal.receipts.size(), 1u);
        EXPECT_EQ(restarted.active("p-1"), 8);
    }
}

// Runs only inside the child process that PaymentCrash starts: the sale page opens, the cashier
// scans two units and pays in cash with a fiscal receipt; the program dies at the step.
TEST(PaymentCrashChild, sellAndDieAtTheStep) {
    const QString dir = qEnvironmentVariable(kDirVar);
    if (dir.isEmpty()) GTEST_SKIP() << "started by PaymentCrash only";
    const QByteArray step = qgetenv(kStepVar);
    SaleRoad road(dir, static_cast<quint16>(qEnvironmentVariableIntValue(kPortVar)));
    road.store.client->setFaultPoint([step](const char* at) {
        if (step == at) std::raise(SIGKILL);
    });
    road.start();
    road.scan(QStringLiteral("p-1"), 2);
    road.pay();
    ADD_FAILURE() << "the process was not killed at " << step.constData();
}

// After a restart the sale page continues with the sale whose payment the program died in, instead
// of a new order the cashier would scan the same goods into: one receipt for the sale, paid once.
TEST(PaymentCrash, theSalePageContinuesTheSaleWhosePaymentWasInterrupted) {
    struct Case {
        const char* step;
        bool receiptKnown;   // the journal holds the fiscal answer: no second send
        bool paid;           // the paid write was committed before the kill
        bool tickedOnRetry;  // the fiscal box on the payment that finishes the sale
    };
    const Case cases[] = {
        {"fiscal:before-send", false, false, true},
        {"fiscal:sending", false, false, true},  // killed from here while the module holds its answer
        {"fiscal:answered", false, false, true},
        {"fiscal:journalled", true, false, true},
        {"fiscal:journalled", true, false, false},
        {"write:before-commit", true, false, true},
        {"write:committed", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.tickedOnRetry ? "" : " unticked"));
        TempFolders folders;
        const QString dir = folders.documents();
        FakeFiscalService fiscal;
        {
            PaymentStore seed(dir);
            seed.put(fiscalProduct(QStringLiteral("p-1")));
        }
        const bool killFromHere = QByteArray(c.step) == "fiscal:sending";
        if (killFromHere) fiscal.nextFault = FakeFiscalService::Fault::stallAfterRegistering;
        const auto ended = runChild("PaymentCrashChild.sellAndDieAtTheStep", dir, c.step, fiscal.port(), [&](QProcess& child) {
            if (killFromHere && !fiscal.receipts.empty() && child.state() == QProcess::Running) child.kill();
        });
        EXPECT_EQ(ended, QProcess::CrashExit);

        SaleRoad restarted(dir, fiscal.port());
        ASSERT_EQ(restarted.store.count(QStringLiteral("SELECT count(*) FROM orders")), 1);
        const QString sold = std::get<QString>(runSync(restarted.store.db->read(
            [](Sql& sql) { return sql.scalar(QStringLiteral("SELECT id FROM orders")).value_or(SqlValue{}); })));
        restarted.start();
        const SaleState& opened = restarted.state();
        if (c.paid) {
            // Nothing to finish: the page starts a new, empty sale.
            EXPECT_NE(opened.order.orderId, sold);
            EXPECT_TRUE(opened.order.items.empty());
            EXPECT_FALSE(opened.resumedPayment);
        } else {
            // The cart holds the interrupted sale again, and the cashier finishes its payment.
            EXPECT_EQ(opened.order.orderId, sold);
            ASSERT_TRUE(opened.resumedPayment);
            EXPECT_EQ(opened.resumedPayment->orderNumber, opened.order.orderNumber.value_or(QString()));
            EXPECT_EQ(opened.resumedPayment->receiptIssued, c.receiptKnown);
            // The cashier scans only when the cart is empty, as on the shop floor.
            if (opened.order.items.empty()) restarted.scan(QStringLiteral("p-1"), 2);
            EXPECT_EQ(restarted.state().order.quantityOf(QStringLiteral("p-1")), 2);
            EXPECT_EQ(restarted.pay(c.tickedOnRetry), Progress::success);
        }

        EXPECT_EQ(fiscal.receipts.size(), 1u);
        for (const auto& body : fiscal.received) EXPECT_EQ(body.value("externalID", std::string()), sold.toStdString());
        if (c.receiptKnown) {
            EXPECT_EQ(saleSends(fiscal), 1);
        }
        EXPECT_EQ(restarted.store.count(QStringLiteral("SELECT count(*) FROM orders WHERE is_paid = 1")), 1);
        const auto paid = restarted.store.order(sold);
        EXPECT_EQ(paid.isPaid, true);
        ASSERT_TRUE(paid.eposInfo);
        EXPECT_EQ(paid.eposInfo->receiptSeq, "45");
        EXPECT_EQ(restarted.store.count(QStringLiteral("SELECT count(*) FROM outbound_operations WHERE deduplication_key LIKE 'order:create:%'")), 1);
        EXPECT_EQ(restarted.store.active("p-1"), 8);
        EXPECT_TRUE(restarted.store.journal->orderIds().isEmpty());
    }
}
