// The program is killed at each step between "pay" and the committed outbound operation; after a
// restart the cashier pays again. Whatever the step, there is one paid order, one fiscal receipt,
// one queued order create and one stock move.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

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

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kDirVar), dir);
        env.insert(QString::fromLatin1(kStepVar), QString::fromLatin1(step));
        env.insert(QString::fromLatin1(kPortVar), QString::number(fiscal.port()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PaymentCrashChild.payAndDieAtTheStep")});
        ASSERT_TRUE(child.waitForStarted());
        // The fake fiscal service answers on this process's event loop: spin it while waiting.
        ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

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
